// The test bundle's runner, called by run-tests.cmd: runs one test program of the bundle at a
// time and tallies what they came to. It lives in the bundle's tools\ folder; the programs and
// the module are in the folder above, and everything it and the programs write goes to
// results\ there (the programs run in that folder).
//   test_runner start
//       begins a run: stops unless this is an administrator prompt; puts back the registry an
//       interrupted run left its snapshot of; empties results\; keeps the registry places the
//       tests write in results\registry-snapshot.txt; writes results\system.txt.
//   test_runner run [--needs-device] gtest|check|output NAME [ARGUMENTS...]
//       gtest:  a GoogleTest program; its XML report goes to results\NAME.xml
//       check:  a program whose exit status 0 means its checks hold (one case)
//       output: a program run for what it prints, kept in results\ (one case: it ran to the end)
//       --needs-device: skipped, with the reason, on a desktop without windowed Direct3D 8
//     NAME.exe's output goes to results\NAME.log. It runs in a job object: at the time limit
//     (900 s; QEL_TIME_LIMIT_SECONDS to change it) it and every program it started are stopped.
//     The registry is put back to the snapshot when it has ended, however it ended, and when
//     the run is stopped (Ctrl+C, the console closed, logoff); it prints the program's line.
//   test_runner summary
//       lists the failed cases with their first failure and log, says what to send, and prints
//       the last line, "N passed, N failed, N skipped", over every program run; removes the
//       snapshot; exits 0 only when none failed.
//   test_runner own-console
//       exits 0 when the console is this script's own (started from Explorer), so that the
//       script waits before its window closes.
// Each program's line, and the last one, also go to results\summary.txt. Text is UTF-8 in
// files and UTF-16 on a console, so that any folder name shows as it is.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "registry_snapshot.h"
#include "system_report.h"
#include "test_results.h"
#include "tools/host_support/windowed_device.h"

namespace {

// Longer than any program takes under Wine's software renderer; a program that hangs on a
// real desktop is stopped so that the others still run.
const int DEFAULT_TIME_LIMIT_SECONDS = 900;

int TimeLimitSeconds()
{
    const char *limit = std::getenv("QEL_TIME_LIMIT_SECONDS");
    const int seconds = limit ? std::atoi(limit) : 0;
    return seconds > 0 ? seconds : DEFAULT_TIME_LIMIT_SECONDS;
}

// The runner is in the bundle's tools\ folder.
std::string BundleFolder()
{
    const std::string tools = ProgramFolder();
    return tools.substr(0, tools.find_last_of("\\/", tools.size() - 2));
}

std::string ResultsFolder() { return BundleFolder() + "\\results"; }
std::string SnapshotPath() { return ResultsFolder() + "\\registry-snapshot.txt"; }

void AppendToFile(const std::string &path, const std::string &text)
{
    HANDLE file = CreateFileW(Utf16(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Prints a line: UTF-16 on a console, UTF-8 into a file or a pipe.
void Print(const std::string &line)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Utf16(line + "\r\n");
        WriteConsoleW(out, wide.data(), DWORD(wide.size()), &written, nullptr);
    } else {
        const std::string text = line + "\r\n";
        WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr);
    }
}

// Prints a line and keeps it in results\summary.txt.
void Say(const std::string &line)
{
    Print(line);
    AppendToFile(ResultsFolder() + "\\summary.txt", line + "\r\n");
}

void SayChanges(const std::vector<std::string> &changes)
{
    for (const std::string &change : changes) Say("    registry: " + change);
}

// The registry snapshot the run puts back, and the job of the program running, for the console
// handler, which runs on a thread of its own.
struct RunState {
    CRITICAL_SECTION lock;
    RegistrySnapshot snapshot;
    bool haveSnapshot = false;
    HANDLE job = nullptr;
};
RunState state;

// Ctrl+C, Ctrl+Break, the console window closed, logoff or shutdown: the program and what it
// started are stopped and the registry is put back before this process goes (Windows allows a
// few seconds for it). The snapshot file goes too: the registry is as it was.
BOOL WINAPI StopTheRun(DWORD event)
{
    EnterCriticalSection(&state.lock);
    if (state.job) TerminateJobObject(state.job, 0xC000013Au);
    if (state.haveSnapshot) {
        SayChanges(RestoreRegistrySnapshot(state.snapshot));
        DeleteFileW(Utf16(SnapshotPath()).c_str());
        Say(std::string("run stopped (") + (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? "Ctrl+C" : "closed") +
            "): the registry places the tests write are as they were before the run");
    }
    ExitProcess(0xC000013Au);
}

// A run's record of one program in results\programs.txt, one line of tab-separated fields.
struct Run {
    std::string kind, name;
    ProgramEnd end;
    std::string skipReason; // not run: the desktop lacks what it needs
};

std::string RunRecord(const Run &run)
{
    return run.kind + "\t" + run.name + "\t" + std::to_string(run.end.started) + "\t" +
           std::to_string(run.end.timedOut) + "\t" + std::to_string(run.end.exitCode) + "\t" + run.skipReason + "\t" +
           run.end.missingImports + "\r\n";
}

bool ReadRunRecord(const std::string &line, Run &run)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() < 5) return false;
    run.kind = fields[0];
    run.name = fields[1];
    run.end.started = fields[2] == "1";
    run.end.timedOut = fields[3] == "1";
    run.end.exitCode = uint32_t(std::strtoul(fields[4].c_str(), nullptr, 10));
    if (fields.size() > 5) run.skipReason = fields[5];
    if (fields.size() > 6) run.end.missingImports = fields[6];
    return true;
}

ProgramOutcome OutcomeOf(const Run &run, GoogleTestReport *reportOut = nullptr)
{
    if (!run.skipReason.empty()) {
        ProgramOutcome skipped;
        skipped.counts.skipped = 1;
        return skipped;
    }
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

std::string LogPath(const Run &run) { return ResultsFolder() + "\\" + run.name + ".log"; }

// How the program ended, when that is not plain: "(crashed with exception 0xC0000005); no complete ...".
std::string EndNote(const Run &run, const ProgramOutcome &outcome)
{
    const ProgramEnd &end = run.end;
    std::string note;
    if (!end.started || end.timedOut || end.exitCode != 0) note += " (" + DescribeEnd(end, TimeLimitSeconds()) + ")";
    if (!outcome.note.empty()) note += "; " + outcome.note;
    if (!end.missingImports.empty()) note += "; the test program could not start on this Windows, not the plug-in";
    return note;
}

bool AnsiSpells(const std::wstring &path)
{
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lost);
    return !lost;
}

// Where a GoogleTest program can write its report: GoogleTest opens the file through the ANSI
// functions, which cannot spell every folder. The results folder itself, else its short name,
// else the Windows folder's Temp (`moved`: the report is to be moved into results\ after).
std::string ReportPath(const std::string &name, bool &moved)
{
    moved = false;
    const std::string results = ResultsFolder(), file = name + ".xml";
    if (AnsiSpells(Utf16(results))) return results + "\\" + file;
    wchar_t shortName[32768];
    const DWORD length = GetShortPathNameW(Utf16(results).c_str(), shortName, 32768);
    if (length && length < 32768 && AnsiSpells(shortName)) return Utf8(shortName) + "\\" + file;
    wchar_t windows[MAX_PATH];
    const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
    moved = true;
    return Utf8(std::wstring(windows, windowsLength)) + "\\Temp\\QELSIM_DD8 test report " + file;
}

bool Elevated()
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    BOOL member = FALSE;
    // A prompt that is not elevated has the group only for denying: the check fails there.
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &administrators)) {
        if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
        FreeSid(administrators);
    }
    return member != FALSE;
}

// Deletes the folder's contents; the path of the first thing that would not go, or "".
std::string EmptyFolder(const std::string &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Utf16(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "";
    std::string stuck;
    do {
        const std::string name = Utf8(found.cFileName), path = folder + "\\" + name;
        if (name == "." || name == "..") continue;
        std::string left;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            left = EmptyFolder(path);
            if (left.empty() && !RemoveDirectoryW(Utf16(path).c_str())) left = path;
        } else {
            SetFileAttributesW(Utf16(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(Utf16(path).c_str())) left = path;
        }
        if (stuck.empty()) stuck = left;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return stuck;
}

int StartCommand()
{
    const std::string results = ResultsFolder();
    if (!Elevated()) {
        Print("run-tests.cmd needs an administrator prompt: the settings tests write HKEY_LOCAL_MACHINE.");
        Print("Open the Start menu, type cmd, right-click Command Prompt and choose \"Run as administrator\",");
        Print("then run: \"" + BundleFolder() + "\\run-tests.cmd\"");
        return 2;
    }
    // Said before results\ is emptied, and kept in the new summary after.
    std::vector<std::string> lines;
    RegistrySnapshot left;
    if (GetFileAttributesW(Utf16(SnapshotPath()).c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (!LoadSnapshot(SnapshotPath(), left)) {
            Print("An earlier run left " + SnapshotPath() + ", which cannot be read: nothing was run or changed.");
            Print("Keep that file and send it with the results folder.");
            return 2;
        }
        lines.push_back("An earlier run was stopped before it could put the registry back; from the snapshot it left "
                        "in results\\:");
        const std::vector<std::string> changes = RestoreRegistrySnapshot(left);
        for (const std::string &change : changes) lines.push_back("    registry: " + change);
        if (changes.empty()) lines.push_back("    registry: already as it was before that run");
    }
    for (const std::string &line : lines) Print(line);

    // A program the last run left would hold its files open; it may take a moment to end.
    std::string stuck;
    for (int tries = 0; tries < 20; ++tries) {
        stuck = EmptyFolder(results);
        if (stuck.empty()) break;
        Sleep(500);
    }
    if (!stuck.empty()) {
        Print("Cannot empty " + results + ": " + stuck + " is in use. Close the program that holds it and run again.");
        return 2;
    }
    CreateDirectoryW(Utf16(results).c_str(), nullptr);
    for (const std::string &line : lines) AppendToFile(results + "\\summary.txt", line + "\r\n");
    if (!SaveSnapshot(TakeRegistrySnapshot(), SnapshotPath())) {
        Print("Cannot write " + SnapshotPath() + ": nothing was run.");
        return 2;
    }
    AppendToFile(results + "\\system.txt", "bundle folder: " + BundleFolder() + "\r\n");
    std::string report = SystemReport();
    for (size_t at = 0; (at = report.find('\n', at)) != std::string::npos; at += 2) report.insert(at, "\r");
    AppendToFile(results + "\\system.txt", report);

    Say("QELSIM_DD8 tests in " + BundleFolder());
    Say("Results go to " + results + ". The registry places the tests write (" + SettingsKeyName() +
        " and HKCU\\Control Panel\\Desktop LogPixels) are saved there first and put back after every program, "
        "also when the run is stopped; a run that was killed has them put back by the next one.");
    Say("Some tests open windows for a few seconds, and two move the mouse and click: leave the desktop alone "
        "until the last line.");
    return 0;
}

int RunCommand(std::vector<std::string> arguments)
{
    const bool needsDevice = !arguments.empty() && arguments[0] == "--needs-device";
    if (needsDevice) arguments.erase(arguments.begin());
    if (arguments.size() < 2 || (arguments[0] != "gtest" && arguments[0] != "check" && arguments[0] != "output")) {
        Print("test_runner: run [--needs-device] gtest|check|output NAME [ARGUMENTS...]");
        return 2;
    }
    Run run;
    run.kind = arguments[0];
    run.name = arguments[1];
    const std::string results = ResultsFolder();
    CreateDirectoryW(Utf16(results).c_str(), nullptr);
    bool reportMoved = false;
    const std::string xml = results + "\\" + run.name + ".xml", reportPath = ReportPath(run.name, reportMoved);
    DeleteFileW(Utf16(xml).c_str());
    DeleteFileW(Utf16(reportPath).c_str());
    std::vector<std::string> programArguments;
    if (run.kind == "gtest") programArguments.push_back("--gtest_output=xml:" + reportPath);
    programArguments.insert(programArguments.end(), arguments.begin() + 2, arguments.end());

    // The run's snapshot, or one taken now when this program runs on its own.
    EnterCriticalSection(&state.lock);
    if (!LoadSnapshot(SnapshotPath(), state.snapshot)) {
        state.snapshot = TakeRegistrySnapshot();
        SaveSnapshot(state.snapshot, SnapshotPath());
    }
    state.haveSnapshot = true;
    state.job = CreateKillOnCloseJob();
    LeaveCriticalSection(&state.lock);
    SetConsoleCtrlHandler(StopTheRun, TRUE);

    const int limit = TimeLimitSeconds();
    if (needsDevice) run.skipReason = WindowedDeviceUnavailable();
    const DWORD started = GetTickCount();
    if (run.skipReason.empty())
        run.end = RunChildProgram(BundleFolder() + "\\" + run.name + ".exe", programArguments, results, LogPath(run),
                                  limit, state.job, [&](int minutes) {
                                      Print("    " + run.name + " still running after " + std::to_string(minutes) +
                                            " min (stopped at " + std::to_string(limit / 60) + " min)");
                                  });
    const DWORD seconds = (GetTickCount() - started + 500) / 1000;
    if (reportMoved)
        MoveFileExW(Utf16(reportPath).c_str(), Utf16(xml).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    EnterCriticalSection(&state.lock);
    const std::vector<std::string> putBack = RestoreRegistrySnapshot(state.snapshot);
    LeaveCriticalSection(&state.lock);

    AppendToFile(results + "\\programs.txt", RunRecord(run));
    GoogleTestReport report;
    const ProgramOutcome outcome = OutcomeOf(run, &report);
    std::string line = run.name + ": ";
    if (!run.skipReason.empty()) line += "skipped: " + run.skipReason;
    else if (run.kind == "gtest") line += CountsText(outcome.counts);
    else line += outcome.counts.failed ? "failed" : run.kind == "check" ? "passed" : "ran";
    if (run.skipReason.empty()) line += " in " + std::to_string(seconds) + " s" + EndNote(run, outcome);
    if (run.kind != "gtest" && run.skipReason.empty()) line += "; output in results\\" + run.name + ".log";
    Say(line);
    for (const std::string &failed : report.failedCases) Say("    failed  " + failed);
    for (const std::string &skipped : report.skippedCases) Say("    skipped " + skipped);
    SayChanges(putBack);
    return outcome.counts.failed ? 1 : 0;
}

int SummaryCommand()
{
    std::istringstream records(ReadTextFile(ResultsFolder() + "\\programs.txt"));
    TestCounts total;
    int programs = 0;
    std::vector<std::string> failures;
    for (std::string text; std::getline(records, text);) {
        Run run;
        if (!ReadRunRecord(text, run)) continue;
        GoogleTestReport report;
        const ProgramOutcome outcome = OutcomeOf(run, &report);
        total.passed += outcome.counts.passed;
        total.failed += outcome.counts.failed;
        total.skipped += outcome.counts.skipped;
        ++programs;
        if (!outcome.counts.failed) continue;
        const std::string log = "; output in " + LogPath(run);
        for (size_t i = 0; i < report.failedCases.size(); ++i)
            failures.push_back(run.name + " " + report.failedCases[i] + ": " + report.firstFailures[i] + log);
        if (report.failedCases.empty() || !outcome.note.empty()) {
            const std::string note = EndNote(run, outcome);
            failures.push_back(run.name + (note.empty() ? ": failed" : note) + log);
        }
    }

    // Nothing should differ by now; the snapshot's file goes only once the registry is as it says.
    RegistrySnapshot snapshot;
    if (LoadSnapshot(SnapshotPath(), snapshot)) {
        SayChanges(RestoreRegistrySnapshot(snapshot));
        DeleteFileW(Utf16(SnapshotPath()).c_str());
    }
    if (programs == 0) {
        Say("no program ran");
        return 1;
    }
    if (!failures.empty()) {
        Say("Failed:");
        for (const std::string &failure : failures) Say("    " + failure);
    }
    Say("To send the results: zip the folder " + ResultsFolder() +
        " and attach it (its system.txt names this machine's Windows, display adapter, scale and monitors).");
    Say(CountsText(total));
    return total.failed == 0 ? 0 : 1;
}

// Started from Explorer, the console holds only the script and this runner; from a prompt, the
// prompt as well. Input or output elsewhere than the console: nobody is reading the window.
int OwnConsoleCommand()
{
    DWORD processes[4];
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
    const DWORD count = GetConsoleProcessList(processes, 4);
    return console && count > 0 && count <= 2 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // No error dialog may hold the run: a program that crashes ends at once and counts as
    // failed. The programs inherit this error mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    InitializeCriticalSection(&state.lock);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "start" && arguments.size() == 1) return StartCommand();
    if (command == "run") return RunCommand(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (command == "summary" && arguments.size() == 1) return SummaryCommand();
    if (command == "own-console" && arguments.size() == 1) return OwnConsoleCommand();
    Print("usage: test_runner start");
    Print("       test_runner run [--needs-device] gtest|check|output NAME [ARGUMENTS...]");
    Print("       test_runner summary");
    Print("       test_runner own-console");
    return 2;
}
