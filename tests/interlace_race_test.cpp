// The interlace hooks on several threads at once: a reversal held inside the owner's paint,
// starts on four threads at the same moment, a start held between creating its window and
// publishing it. A thread is held at the point that matters by a stand-in for one of the
// module's imports, and the checks run while it is held. Runs on a depth-24 screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support/import_hooks.h"
#include "support/interlace_fixture.h"
#include "support/marker_rows.h"

namespace {

class InterlaceRace : public InterlaceFixture {};

DWORD WINAPI ReverseOnce(void *context)
{
    return static_cast<PluginModule *>(context)->InterlaceReversed(0, 0, 1);
}

// The owner's paint held in its first fill while a reversal on another thread runs to its end:
// the paint has begun with the order before the reversal, and the window must still come to
// show the reversal's order once the owner has dispatched, the order the display hooks draw.
DWORD paintingThread; // the thread whose next fill lets the reversal in; 0: none
decltype(&FillRect) moduleFillRect;
PluginModule *reversingPlugin;
HANDLE reversalDuringPaint;
bool reversalEndedWhilePaintHeld;

int WINAPI FillRectLettingAReversalIn(HDC dc, const RECT *rect, HBRUSH brush)
{
    if (paintingThread == GetCurrentThreadId()) {
        paintingThread = 0;
        reversalDuringPaint = CreateThread(nullptr, 0, ReverseOnce, reversingPlugin, 0, nullptr);
        reversalEndedWhilePaintHeld = WaitForSingleObject(reversalDuringPaint, 10000) == WAIT_OBJECT_0;
    }
    return moduleFillRect(dc, rect, brush);
}

TEST_F(InterlaceRace, ReversalDuringTheOwnersPaintIsWhatTheWindowShows)
{
    HWND window = Start();
    ASSERT_EQ(ReadRows(window), EyeOrder0);
    moduleFillRect = reinterpret_cast<decltype(&FillRect)>(
        HookImport(plugin.module, "user32.dll", "FillRect", reinterpret_cast<void *>(FillRectLettingAReversalIn)));
    ASSERT_NE(moduleFillRect, nullptr);
    reversingPlugin = &plugin;
    paintingThread = GetCurrentThreadId();
    InvalidateRect(window, nullptr, FALSE);
    PumpMessages(500);
    HookImport(plugin.module, "user32.dll", "FillRect", reinterpret_cast<void *>(moduleFillRect));
    ASSERT_EQ(paintingThread, 0u) << "the window was not painted";
    EXPECT_TRUE(reversalEndedWhilePaintHeld) << "the reversal waited for the painting thread";
    WaitForSingleObject(reversalDuringPaint, INFINITE);
    DWORD reversal = 0;
    GetExitCodeThread(reversalDuringPaint, &reversal);
    CloseHandle(reversalDuringPaint);
    EXPECT_EQ(reversal, RESULT_OK);
    EXPECT_EQ(ReadRows(window), EyeOrder1) << "after 500 ms of dispatching";
    EXPECT_EQ(PreDisplayLeftRun(), 6);
}

// Four host threads call the start at the same moment, each its first since the class went: one
// window is left open, each start says so, and one stop closes it. Each thread dispatches its
// messages until the trial ends, so that a later start can close its window.
struct SimultaneousStart {
    PluginModule *plugin;
    HANDLE go, started, trialOver;
    ResultCode result;
};

DWORD WINAPI StartOnGoThenDispatch(void *context)
{
    auto *start = static_cast<SimultaneousStart *>(context);
    WaitForSingleObject(start->go, INFINITE);
    start->result = start->plugin->InterlaceStart(0, 0);
    SetEvent(start->started);
    while (MsgWaitForMultipleObjects(1, &start->trialOver, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    return 0;
}

TEST_F(InterlaceRace, FourThreadsStartingAtOnceLeaveOneWindowAndEachSaysSo)
{
    const int TRIALS = 1000, THREADS = 4;
    int failedStarts = 0, trialsWithFailedStarts = 0, trialsWithoutOneWindow = 0, trialsLeavingWindows = 0;
    int trials = 0, hungTrial = -1;
    for (int trial = 0; trial < TRIALS && hungTrial < 0; ++trial, ++trials) {
        // Every trial's starts are the first since the class went, whether or not the plug-in
        // unregistered it.
        UnregisterClassA("QEL_SIM_CLASS_STRING", GetModuleHandleA(nullptr));
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr), trialOver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Left to its threads when a trial hangs.
        SimultaneousStart *starts = new SimultaneousStart[THREADS];
        HANDLE threads[THREADS], started[THREADS];
        for (int i = 0; i < THREADS; ++i) {
            starts[i] = {&plugin, go, started[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr), trialOver, 0xFFFFFFFF};
            threads[i] = CreateThread(nullptr, 0, StartOnGoThenDispatch, &starts[i], 0, nullptr);
        }
        SetEvent(go);
        // A start that waits for ever (two starts each waiting for the other's thread) ends the
        // trials rather than hanging the test; its threads are left as they are.
        if (WaitForMultipleObjects(THREADS, started, TRUE, 10000) != WAIT_OBJECT_0) {
            hungTrial = trial;
            break;
        }
        int failed = 0;
        for (int i = 0; i < THREADS; ++i) failed += starts[i].result != RESULT_OK;
        failedStarts += failed;
        trialsWithFailedStarts += failed != 0;
        trialsWithoutOneWindow += MarkerWindows().size() != 1;
        plugin.InterlaceStop(0, 0);
        trialsLeavingWindows += !MarkerWindows().empty();
        SetEvent(trialOver);
        WaitForMultipleObjects(THREADS, threads, TRUE, INFINITE);
        for (int i = 0; i < THREADS; ++i) {
            CloseHandle(threads[i]);
            CloseHandle(started[i]);
        }
        CloseHandle(go);
        CloseHandle(trialOver);
        delete[] starts;
    }
    std::printf("%d trials of %d starts at once: %d trials with a failed start (%d starts), %d without exactly one "
                "window open, %d with a window left after the stop\n",
                trials, THREADS, trialsWithFailedStarts, failedStarts, trialsWithoutOneWindow, trialsLeavingWindows);
    ASSERT_EQ(hungTrial, -1) << "a start of trial " << hungTrial << " did not return within 10 s";
    EXPECT_EQ(trialsWithFailedStarts, 0);
    EXPECT_EQ(trialsWithoutOneWindow, 0);
    EXPECT_EQ(trialsLeavingWindows, 0);
}

} // namespace
