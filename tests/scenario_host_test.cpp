// The plug-in under hosts that unload it with or without a stop, reload it at the same or
// another address, load two copies, or run DPI unaware on a scaled display: each case runs
// scenario_host.exe in a process of its own, so that a crash fails only that case.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The host program's exit status when a scenario's conditions were not met and nothing was
// checked.
const DWORD SCENARIO_SKIPPED = 4;

// Runs one scenario of the host program and returns its exit status; a host that does not end
// by itself within a minute fails the test and is ended.
DWORD RunHostScenario(const char *scenario)
{
    char path[MAX_PATH];
    std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    program = program.substr(0, program.find_last_of('\\') + 1) + "scenario_host.exe";
    std::string commandLine = "\"" + program + "\" " + scenario;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return 0xFFFFFFFF;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the host hung";
        TerminateProcess(process.hProcess, 3);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

void ExpectExitStatus0(DWORD exitCode)
{
    EXPECT_EQ(exitCode, 0u) << "exit status 0x" << std::hex << exitCode
                            << " (1: a check failed, printed above; 4: skipped, the reason printed "
                               "above; 0xC0000005: it crashed)";
}

// Runs one scenario of the host program and expects it to end by itself with status 0.
void ExpectHostScenarioHolds(const char *scenario) { ExpectExitStatus0(RunHostScenario(scenario)); }

TEST(PluginLifetime, ReloadAtTheSameAndAnotherAddress) { ExpectHostScenarioHolds("ReloadAtTheSameAndAnotherAddress"); }
TEST(PluginLifetime, TwoCopies) { ExpectHostScenarioHolds("TwoCopies"); }
TEST(PluginLifetime, UnloadWithTheWindowOpen) { ExpectHostScenarioHolds("UnloadWithTheWindowOpen"); }
TEST(PluginLifetime, StartsAndStopsOnSeveralThreadsAtOnce) { ExpectHostScenarioHolds("StartsAndStopsOnSeveralThreadsAtOnce"); }
TEST(PluginLifetime, UnloadWhileAnotherThreadDispatchesTheWindow)
{
    ExpectHostScenarioHolds("UnloadWhileAnotherThreadDispatchesTheWindow");
}
TEST(PluginLifetime, ClassGoesWithTheLastFreeLibrary) { ExpectHostScenarioHolds("ClassGoesWithTheLastFreeLibrary"); }
TEST(PluginLifetime, OwnerThreadEndsWithoutAStop) { ExpectHostScenarioHolds("OwnerThreadEndsWithoutAStop"); }
TEST(PluginLifetime, StopBetweenCreationAndPublication) { ExpectHostScenarioHolds("StopBetweenCreationAndPublication"); }

// The system DPI of a new process comes from the user's LogPixels value (under Wine at once;
// Windows applies it at the next sign-in, and the test then says it was skipped).
TEST(DisplayScale, UnawareHostAt150PercentGetsExactRows)
{
    HKEY desktop;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            &desktop),
              ERROR_SUCCESS);
    DWORD original = 0, size = sizeof(original);
    const bool hadValue =
        RegQueryValueExA(desktop, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE *>(&original), &size) ==
        ERROR_SUCCESS;
    const DWORD scaled = 144;
    ASSERT_EQ(RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&scaled),
                             sizeof(scaled)),
              ERROR_SUCCESS);
    const DWORD exitCode = RunHostScenario("UnawareHostOnAScaledDisplay");
    if (hadValue)
        RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&original), sizeof(original));
    else
        RegDeleteValueA(desktop, "LogPixels");
    RegCloseKey(desktop);
    if (exitCode == SCENARIO_SKIPPED)
        GTEST_SKIP() << "a DPI-unaware host's screen metrics were not scaled at LogPixels 144: "
                        "there was no scaled display to test";
    ExpectExitStatus0(exitCode);
}

} // namespace
