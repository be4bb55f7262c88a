// Running another program of ours as a child process and waiting for it, for the test bundle's
// runner and the tests that drive a program beside them: its output into a file, a time limit,
// and how it ended.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

struct ProgramEnd {
    bool started = true;   // false: it could not be started at all
    bool timedOut = false; // still running at the time limit, and stopped
    uint32_t exitCode = 0;
};

// Runs `program` with `arguments` in `folder` (empty: this process's current folder), its input
// from NUL and its output and errors into the file `log`, and waits up to `timeLimitSeconds`.
ProgramEnd RunChildProgram(const std::string &program, const std::vector<std::string> &arguments,
                           const std::string &folder, const std::string &log, int timeLimitSeconds);

// The folder this program's file is in, with a trailing backslash: the module and the other
// programs of ours are there.
std::string ProgramFolder();

// A file's whole contents, carriage returns dropped; "" when it cannot be read.
std::string ReadTextFile(const std::string &path);
