// The plug-in under hosts that unload it with or without a stop, reload it at the same or
// another address and load two copies: each case runs plugin_lifetime_host.exe in a process
// of its own, so that a crash fails only that case.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Runs one scenario of the host program and expects it to end by itself with status 0.
void ExpectHostScenarioHolds(const char *scenario)
{
    char path[MAX_PATH];
    std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    program = program.substr(0, program.find_last_of('\\') + 1) + "plugin_lifetime_host.exe";
    std::string commandLine = "\"" + program + "\" " + scenario;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process));
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the host hung";
        TerminateProcess(process.hProcess, 3);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << "exit status 0x" << std::hex << exitCode
                            << " (1: a check failed, printed above; 0xC0000005: it crashed)";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST(PluginLifetime, ReloadAtTheSameAndAnotherAddress) { ExpectHostScenarioHolds("ReloadAtTheSameAndAnotherAddress"); }
TEST(PluginLifetime, TwoCopies) { ExpectHostScenarioHolds("TwoCopies"); }
TEST(PluginLifetime, UnloadWithTheWindowOpen) { ExpectHostScenarioHolds("UnloadWithTheWindowOpen"); }
TEST(PluginLifetime, UnloadWhileAnotherThreadDispatchesTheWindow)
{
    ExpectHostScenarioHolds("UnloadWhileAnotherThreadDispatchesTheWindow");
}

} // namespace
