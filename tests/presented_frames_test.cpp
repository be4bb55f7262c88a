// Frames presented on this desktop and read back from the screen, through the host simulator
// beside this program: both paths (page flipping, side by side), both eye orders, two frame
// pairs each. The back buffer takes the desktop's format, so each case needs a desktop of its
// depth and skips on any other.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "support/desktop.h"
#include "tools/host_support/child_process.h"

namespace {

struct HostRun {
    ProgramEnd end;
    std::string output;
};

// Runs qelsim_host.exe beside this program with the arguments, its output kept in `log`.
HostRun RunHostSimulator(const std::vector<std::string> &arguments, const std::string &log)
{
    HostRun run;
    run.end = RunChildProgram(ProgramFolder() + "qelsim_host.exe", arguments, "", log, 120);
    EXPECT_TRUE(run.end.started) << "cannot start qelsim_host.exe beside this program";
    EXPECT_FALSE(run.end.timedOut) << "the host simulator did not finish in 120 s";
    run.output = ReadTextFile(log);
    return run;
}

bool HasLine(const std::string &output, const std::string &pattern)
{
    return std::regex_search(output, std::regex("(^|\n)" + pattern + "(\n|$)"));
}

// Both eye orders, both paths and both frames of each: every presented eye reads back from the
// screen as the run its eye order gives it, and each path's frames alternate L R L R.
void ExpectPresentedFramesMatch(const char *format)
{
    // A folder of this run's own, in the current folder: the suite runs a program's cases in
    // several processes and prefixes at once, and a process ID is unique only within its prefix,
    // so the name is taken by creating the folder.
    std::string folder;
    for (DWORD n = GetTickCount(); folder.empty(); ++n) {
        const std::string name = std::string("presented-") + format + "-" + std::to_string(n);
        if (CreateDirectoryA(name.c_str(), NULL)) folder = name;
        else if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    ASSERT_FALSE(folder.empty()) << "no folder for the pictures in the current folder: error " << GetLastError();
    HostRun run =
        RunHostSimulator({"--rect", "off", "--interlace", "off", "--frames", "2", "--out", folder}, folder + ".log");
    EXPECT_EQ(run.end.exitCode, 0u) << run.output;
    // A pass with the stored eye order comes first, then eye orders 0 and 1.
    EXPECT_TRUE(HasLine(run.output, "all markers match \\(30 of 30\\)")) << run.output;
    for (int eye : {0, 1}) {
        for (const char *path : {"page flipping", "side by side"}) {
            for (int frame : {1, 2}) {
                const std::string leftRun = eye ? "long" : "short", rightRun = eye ? "short" : "long";
                const std::string start = std::to_string(eye) + " +Present, " + path;
                const std::string frameName = ", frame00" + std::to_string(frame) + " +screen +QEL_DD8_RESULT_OK .* ";
                EXPECT_TRUE(HasLine(run.output, start + " +left eye" + frameName + leftRun + " +match"))
                    << "eye order " << eye << ", " << path << ", left eye, frame " << frame;
                EXPECT_TRUE(HasLine(run.output, start + " +right eye" + frameName + rightRun + " +match"))
                    << "eye order " << eye << ", " << path << ", right eye, frame " << frame;
            }
        }
    }
    // Each path prints its sequence once per pass.
    for (const char *path : {"page flipping", "side by side"}) {
        const std::regex sequence(std::string("\n +") + path + " \\(" + format +
                                  "\\), 4 frames: the eyes alternate; 0 missing, 0 wrong \\(L R L R\\)\n");
        EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), sequence),
                                std::sregex_iterator()),
                  3)
            << path << " in " << format;
    }

    // The captures it saved decode to the same sequence.
    HostRun decoded =
        RunHostSimulator({"--decode", folder + "\\eye1-page-flipping", "--eye-order", "1"}, folder + "-decode.log");
    EXPECT_EQ(decoded.end.exitCode, 0u) << decoded.output;
    EXPECT_NE(decoded.output.find("sequence of 4 frames: the eyes alternate; 0 missing, 0 wrong"), std::string::npos)
        << decoded.output;
}

TEST(PresentedFrames, ReadBackOnA32BitDesktop)
{
    SKIP_UNLESS_DESKTOP(NeedsScreenDepth(32));
    ExpectPresentedFramesMatch("X8R8G8B8");
}

TEST(PresentedFrames, ReadBackOnA16BitDesktop)
{
    SKIP_UNLESS_DESKTOP(NeedsScreenDepth(16));
    ExpectPresentedFramesMatch("R5G6B5");
}

} // namespace
