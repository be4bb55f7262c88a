// What one test program's run came to: its GoogleTest XML report read back (cases passed,
// failed and skipped, with the names of failed cases and the reasons of skipped ones), and how
// the program ended. A program that ended badly without saying why in its report counts as a
// failed case of its own, so that no crash is ever tallied as a pass.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/host_support/child_process.h"

struct TestCounts {
    int passed = 0, failed = 0, skipped = 0;
};

struct GoogleTestReport {
    bool read = false; // false: no file, or not a complete report
    TestCounts counts;
    std::vector<std::string> failedCases;  // "Suite.Case"
    std::vector<std::string> firstFailures; // each failed case's first failure message, on one line
    std::vector<std::string> skippedCases; // "Suite.Case: reason"
};

// Reads a report that GoogleTest's --gtest_output=xml wrote.
GoogleTestReport ParseGoogleTestXml(const std::string &xml);
GoogleTestReport ReadGoogleTestXml(const std::string &path);

// A program's outcome: its counts and a note on how it ended when that is not plain.
struct ProgramOutcome {
    TestCounts counts;
    std::string note; // "" when the program ended as its report says
};

// A GoogleTest program: its report's counts, plus one failed case when it ended with no report
// or with a failing exit status its report does not explain.
ProgramOutcome GoogleTestOutcome(const GoogleTestReport &report, const ProgramEnd &end);
// A program that checks something and says so by its exit status: one case, passed on 0.
ProgramOutcome ExitStatusOutcome(const ProgramEnd &end);

// "exit status 1", "crashed with exception 0xC0000005", "did not finish in 900 s", ...
std::string DescribeEnd(const ProgramEnd &end, int timeLimitSeconds);
