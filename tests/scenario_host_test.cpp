// The plug-in under hosts that unload it with or without a stop, reload it at the same or
// another address, load two copies, or run DPI unaware on a scaled display: each case runs
// scenario_host.exe in a process of its own, so that a crash fails only that case.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tools/host_support/child_process.h"

namespace {

struct HostRun {
    ProgramEnd end;
    std::string output, lastLine;
};

// Runs one scenario of the host program beside this one; a host that does not end by itself
// within a minute is stopped.
HostRun RunHostScenario(const std::string &scenario)
{
    const std::string log = "scenario_host-" + scenario + "-" + std::to_string(GetCurrentProcessId()) + ".log";
    HostRun run;
    run.end = RunChildProgram(ProgramFolder() + "scenario_host.exe", {scenario}, "", log, 60);
    run.output = ReadTextFile(log);
    DeleteFileW(Utf16(log).c_str());
    std::string output = run.output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    run.lastLine = output.substr(output.find_last_of('\n') + 1);
    return run;
}

// The host's verdict is its last line, with an exit status that agrees; a skip gives its reason.
void ExpectHostScenarioHolds(const std::string &scenario, const HostRun &run)
{
    const std::string skipped = "scenario " + scenario + ": skipped: ";
    if (run.lastLine.compare(0, skipped.size(), skipped) == 0 && run.end.exitCode == 4)
        GTEST_SKIP() << run.lastLine.substr(skipped.size());
    EXPECT_TRUE(run.end.started) << "cannot start scenario_host.exe beside this program";
    EXPECT_FALSE(run.end.timedOut) << "the host did not end within a minute";
    EXPECT_EQ(run.lastLine, "scenario " + scenario + ": held")
        << "exit status 0x" << std::hex << run.end.exitCode
        << (run.end.missingImports.empty() ? "" : "; this Windows lacks " + run.end.missingImports) << "; output:\n"
        << run.output;
    EXPECT_EQ(run.end.exitCode, 0u) << run.output;
}

void ExpectHostScenarioHolds(const std::string &scenario) { ExpectHostScenarioHolds(scenario, RunHostScenario(scenario)); }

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
    const HostRun run = RunHostScenario("UnawareHostOnAScaledDisplay");
    if (hadValue)
        RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&original), sizeof(original));
    else
        RegDeleteValueA(desktop, "LogPixels");
    RegCloseKey(desktop);
    ExpectHostScenarioHolds("UnawareHostOnAScaledDisplay", run);
}

} // namespace
