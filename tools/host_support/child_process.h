// Running another program of ours as a child process and waiting for it, for the test bundle's
// runner and the tests that drive a program beside them: its output into a file, a time limit
// over it and everything it starts, and how it ended. Paths and arguments are UTF-8 and reach
// the system as UTF-16, so that any folder works whatever the ANSI code page.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct ProgramEnd {
    bool started = true;   // false: it could not be started at all
    bool timedOut = false; // still running at the time limit, and stopped
    uint32_t exitCode = 0;
    // When the loader refused it (a DLL or an imported function missing): what this Windows
    // lacks, "USER32.dll: SetThreadDpiAwarenessContext, ..."; else "".
    std::string missingImports;
};

// Runs `program` with `arguments` in `folder` (empty: this process's current folder), its input
// from NUL and its output and errors into the file `log`, and waits up to `timeLimitSeconds`.
// It runs in `job` (a job object; null: one of its own), which is stopped at the time limit, so
// that the programs it started stop with it, and when the wait ends. `everyMinute`, if set, is
// called each minute the program is still running, with the minutes so far.
ProgramEnd RunChildProgram(const std::string &program, const std::vector<std::string> &arguments,
                           const std::string &folder, const std::string &log, int timeLimitSeconds,
                           HANDLE job = nullptr, const std::function<void(int minutes)> &everyMinute = nullptr);

// The imports of the program file that this system's DLLs do not have (see ProgramEnd).
std::string MissingImports(const std::string &program);

// A job object whose processes are stopped when its last handle closes; null where the system
// refuses one.
HANDLE CreateKillOnCloseJob();

// The folder this program's file is in, with a trailing backslash: the module and the other
// programs of ours are there.
std::string ProgramFolder();

// A file's whole contents as they are; empty when it cannot be read.
std::vector<char> ReadFileBytes(const std::string &path);
// A file's whole contents, carriage returns dropped; "" when it cannot be read.
std::string ReadTextFile(const std::string &path);

// A path made absolute against the current folder; "" when it cannot be.
std::string FullPath(const std::string &path);

std::wstring Utf16(const std::string &utf8);
std::string Utf8(const std::wstring &utf16);
