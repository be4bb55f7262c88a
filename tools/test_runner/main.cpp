// The test bundle's runner, called by run-tests.cmd: runs one test program of the bundle at a
// time and tallies what they came to. It lives in the bundle's tools\ folder; the programs and
// the module are in the folder above, and everything it and the programs write goes to
// results\ there (the programs run in that folder).
//   test_runner run gtest|check|output NAME [ARGUMENTS...]
//       gtest:  a GoogleTest program; its XML report goes to results\NAME.xml
//       check:  a program whose exit status 0 means its checks hold (one case)
//       output: a program run for what it prints, kept in results\ (one case: it ran to the end)
//     NAME.exe's output goes to results\NAME.log. The registry places the tests write are put
//     back when it has ended, however it ended; it prints the program's line.
//   test_runner summary
//       prints the last line, "N passed, N failed, N skipped", over every program run; exits 0
//       only when none failed.
// Each program's line, and the last one, also go to results\summary.txt.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "registry_snapshot.h"
#include "test_results.h"

namespace {

// Longer than any program takes under Wine's software renderer; a program that hangs on a
// real desktop is stopped so that the others still run.
const int TIME_LIMIT_SECONDS = 900;

// The runner is in the bundle's tools\ folder.
std::string BundleFolder()
{
    const std::string tools = ProgramFolder();
    return tools.substr(0, tools.find_last_of("\\/", tools.size() - 2));
}

std::string ResultsFolder() { return BundleFolder() + "\\results"; }

// Prints a line and keeps it in results\summary.txt.
void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::ofstream(ResultsFolder() + "\\summary.txt", std::ios::app) << line << "\r\n";
}

// One program's run as results\programs.txt records it: "KIND NAME STARTED TIMED_OUT EXIT_CODE".
struct Run {
    std::string kind, name;
    ProgramEnd end;
};

ProgramOutcome OutcomeOf(const Run &run, GoogleTestReport *reportOut = nullptr)
{
    if (run.kind != "gtest") return ExitStatusOutcome(run.end);
    GoogleTestReport report = ReadGoogleTestXml(ResultsFolder() + "\\" + run.name + ".xml");
    if (reportOut) *reportOut = report;
    return GoogleTestOutcome(report, run.end);
}

std::string CountsText(const TestCounts &counts)
{
    return std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed, " +
           std::to_string(counts.skipped) + " skipped";
}

int RunCommand(const std::string &kind, const std::string &name, const std::vector<std::string> &extra)
{
    if (kind != "gtest" && kind != "check" && kind != "output") {
        std::fprintf(stderr, "test_runner: the kinds are gtest, check and output, not %s\n", kind.c_str());
        return 2;
    }
    const std::string results = ResultsFolder();
    CreateDirectoryA(results.c_str(), nullptr);
    const std::string xml = results + "\\" + name + ".xml";
    DeleteFileA(xml.c_str());
    std::vector<std::string> arguments;
    if (kind == "gtest") arguments.push_back("--gtest_output=xml:" + xml);
    arguments.insert(arguments.end(), extra.begin(), extra.end());

    const RegistrySnapshot before = TakeRegistrySnapshot();
    const DWORD started = GetTickCount();
    Run run{kind, name,
            RunChildProgram(BundleFolder() + "\\" + name + ".exe", arguments, results, results + "\\" + name + ".log",
                            TIME_LIMIT_SECONDS)};
    const DWORD seconds = (GetTickCount() - started + 500) / 1000;
    const std::vector<std::string> putBack = RestoreRegistrySnapshot(before);

    std::ofstream(results + "\\programs.txt", std::ios::app)
        << run.kind << " " << run.name << " " << run.end.started << " " << run.end.timedOut << " " << run.end.exitCode
        << "\r\n";

    GoogleTestReport report;
    const ProgramOutcome outcome = OutcomeOf(run, &report);
    std::string line = name + ": ";
    if (kind == "gtest") line += CountsText(outcome.counts);
    else line += outcome.counts.failed ? "failed" : kind == "check" ? "passed" : "ran";
    line += " in " + std::to_string(seconds) + " s";
    const ProgramEnd &end = run.end;
    if (!end.started || end.timedOut || end.exitCode != 0) line += " (" + DescribeEnd(end, TIME_LIMIT_SECONDS) + ")";
    if (!outcome.note.empty()) line += "; " + outcome.note;
    if (kind != "gtest") line += "; output in results\\" + name + ".log";
    Say(line);
    for (const std::string &failed : report.failedCases) Say("    failed  " + failed);
    for (const std::string &skipped : report.skippedCases) Say("    skipped " + skipped);
    for (const std::string &change : putBack) Say("    registry: " + change);
    return outcome.counts.failed ? 1 : 0;
}

int SummaryCommand()
{
    std::ifstream in(ResultsFolder() + "\\programs.txt");
    TestCounts total;
    int programs = 0;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        Run run;
        if (!(fields >> run.kind >> run.name >> run.end.started >> run.end.timedOut >> run.end.exitCode)) continue;
        const TestCounts counts = OutcomeOf(run).counts;
        total.passed += counts.passed;
        total.failed += counts.failed;
        total.skipped += counts.skipped;
        ++programs;
    }
    if (programs == 0) {
        Say("no program ran");
        return 1;
    }
    Say(CountsText(total));
    return total.failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // No error dialog may hold the run: a program that crashes ends at once and counts as
    // failed. The programs inherit this error mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0)
        return RunCommand(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (argc == 2 && std::strcmp(argv[1], "summary") == 0) return SummaryCommand();
    std::fprintf(stderr, "usage: test_runner run gtest|check|output NAME [ARGUMENTS...]\n"
                         "       test_runner summary\n");
    return 2;
}
