// The interlace hooks on a real display: what QEL_DD8InterlaceStart, Stop and Reversed do with
// the marker window and with slot 0's eye order, the slot and host-value checks, a window
// closed by someone else, and calls from other threads. Runs on a depth-24 and a depth-8 screen,
// and on any desktop in the test bundle.
#include <gtest/gtest.h>

#include <vector>

#include "support/interlace_fixture.h"
#include "support/marker_rows.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"

namespace {

class InterlaceHooks : public InterlaceFixture {};

TEST_F(InterlaceHooks, RowsFollowTheRegistryEyeOrder)
{
    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 1);
    HWND window = Start();
    EXPECT_TRUE(ShowsRows(window, EyeOrder1));
}

TEST_F(InterlaceHooks, ReversedInvertsTheStoredSettingWithoutAccumulating)
{
    for (DWORD stored : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "stored LeftLongWhite " << stored);
        ScopedSettingsKey key(0);
        key.SetDword("LeftLongWhite", stored);
        const Rows normal = stored ? EyeOrder1 : EyeOrder0, swapped = stored ? EyeOrder0 : EyeOrder1;
        HWND window = Start();
        EXPECT_TRUE(ShowsRows(window, normal));
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
        EXPECT_TRUE(ShowsRows(window, swapped));
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0xFFFFFFFF), RESULT_OK);
        EXPECT_TRUE(ShowsRows(window, swapped)) << "a second reversal still inverts the setting";
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK);
        EXPECT_TRUE(ShowsRows(window, normal));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    }
}

TEST_F(InterlaceHooks, ReversalReachesTheFramePairHookOfSlot0)
{
    EXPECT_EQ(PreDisplayLeftRun(), 2);
    HWND window = Start();
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    EXPECT_EQ(PreDisplayLeftRun(), 6);
    // Repaints of the window use the reversed order too.
    InvalidateRect(window, nullptr, TRUE);
    EXPECT_TRUE(ShowsRows(window, EyeOrder1));
}

TEST_F(InterlaceHooks, OnlySlot0ServesInterlacedOutput)
{
    for (uint32_t slot : {1u, 3u, 4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(plugin.InterlaceStart(0, slot), RESULT_BAD_ARGUMENT);
        EXPECT_TRUE(MarkerWindows().empty());
        EXPECT_EQ(plugin.InterlaceReversed(0, slot, 1), RESULT_BAD_ARGUMENT);
    }
    EXPECT_EQ(PreDisplayLeftRun(), 2) << "a refused reversal changes nothing";
    HWND window = Start();
    EXPECT_EQ(plugin.InterlaceStop(0, 1), RESULT_BAD_ARGUMENT);
    EXPECT_TRUE(IsWindow(window)) << "a refused stop leaves the window open";
}

TEST_F(InterlaceHooks, StopWithoutAWindowSucceeds)
{
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
}

TEST_F(InterlaceHooks, StartStopStartOpensAFreshWindow)
{
    HWND first = Start();
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty());
    HWND second = Start();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(ShowsRows(second, EyeOrder0));
}

TEST_F(InterlaceHooks, StartWhileOpenReplacesTheWindow)
{
    HWND first = Start();
    HWND second = Start(); // exactly one marker window afterwards
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(ShowsRows(second, EyeOrder0));
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty()) << "one stop closes everything a start opened";
}

// The top two rows of the whole screen as the screen's own device context holds them.
std::vector<COLORREF> TopOfScreen()
{
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < ScreenWidth(); x += 7) pixels.push_back(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(InterlaceHooks, ReversedWithoutAWindowPaintsNothing)
{
    std::vector<COLORREF> before = TopOfScreen();
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    PumpMessages(50);
    EXPECT_EQ(TopOfScreen(), before) << "the marker was painted over the desktop";
    EXPECT_EQ(PreDisplayLeftRun(), 6) << "the eye order is still inverted";
}

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        ++*reinterpret_cast<int *>(GetWindowLongPtrA(window, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(InterlaceHooks, WindowClosedFromElsewhereIsForgotten)
{
    HWND window = Start();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(MarkerWindows().empty());

    // A window opened afterwards (which may be handed the old handle) gets no message meant
    // for the marker window.
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "interlace test window";
    RegisterClassA(&windowClass);
    int closes = 0;
    HWND other = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrA(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&closes));
    std::vector<COLORREF> before = TopOfScreen();
    // A call through the destroyed window's handle would fail with ERROR_INVALID_WINDOW_HANDLE
    // in the host thread's last error; a forgotten handle is never used.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    EXPECT_NE(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_NE(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(TopOfScreen(), before);
    DestroyWindow(other);

    EXPECT_TRUE(ShowsRows(Start(), EyeOrder0)) << "a new start reads the setting again";
}

TEST_F(InterlaceHooks, IgnoresTheHostValue)
{
    EXPECT_EQ(plugin.InterlaceStart(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_EQ(MarkerWindows().size(), 1u);
    EXPECT_EQ(plugin.InterlaceReversed(0xFFFFFFFF, 0, 0xFFFFFFFF), RESULT_OK);
    EXPECT_EQ(plugin.InterlaceStop(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty());
}

struct ReversingThread {
    PluginModule *plugin;
    volatile LONG stop;
    long reversals;
};

DWORD WINAPI ReverseUntilStopped(void *context)
{
    auto *work = static_cast<ReversingThread *>(context);
    while (!work->stop) {
        work->plugin->InterlaceReversed(0, 0, 1);
        ++work->reversals;
    }
    return 0;
}

// The lowest processor core of a set of them (a bit each), 0 for none.
DWORD_PTR LowestCore(DWORD_PTR cores) { return cores & (0 - cores); }

// This thread on one core until the end of the scope.
struct ThreadOnCore {
    explicit ThreadOnCore(DWORD_PTR core) : previous(SetThreadAffinityMask(GetCurrentThread(), core)) {}
    ~ThreadOnCore()
    {
        if (previous) SetThreadAffinityMask(GetCurrentThread(), previous);
    }
    DWORD_PTR previous;
};

// The registry says eye order 0 and every reversal asks for its inverse: a display hook reading
// slot 0 meanwhile must only ever see 1 (the left image's long run). The reading thread and the
// reversing one each get a core of their own: on one core they take turns, and a reversal that
// stores the setting before its inverse is almost never caught in between.
TEST_F(InterlaceHooks, DisplayHookNeverSeesTheStoredSettingDuringReversals)
{
    DWORD_PTR processCores = 0, systemCores = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processCores, &systemCores));
    const DWORD_PTR readerCore = LowestCore(processCores), reverserCore = LowestCore(processCores & ~readerCore);
    if (!reverserCore) GTEST_SKIP() << "this process may use one processor core; the case needs two at once";
    ThreadOnCore reader(readerCore);
    ASSERT_NE(reader.previous, 0u);

    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 0);
    ASSERT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    ReversingThread work = {&plugin, 0, 0};
    HANDLE thread = CreateThread(nullptr, 0, ReverseUntilStopped, &work, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(SetThreadAffinityMask(thread, reverserCore), 0u);
    ResumeThread(thread);
    // Four pixels wide: the left image's pixel 1 is marker blue for the long run only.
    SurfaceDouble left(D3DFMT_X8R8G8B8, 4, 1, 4), right(D3DFMT_X8R8G8B8, 4, 1, 4);
    long wrong = 0, reads = 0;
    for (; work.reversals < 20000; ++reads) {
        ASSERT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, &right), RESULT_OK);
        if (left.Memory()[left.RowOffset(0) + 4] != 0xFF) ++wrong;
    }
    work.stop = 1;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads during " << work.reversals << " reversals";
}

struct WindowOwner {
    PluginModule *plugin;
    HANDLE started, release, dispatched, stop;
    ResultCode startResult;
    DWORD dispatchFor;
};

// Opens the marker window, then stays busy (dispatching nothing) until released, then
// dispatches for a while, and closes the window when told to stop.
DWORD WINAPI OwnWindowWhileBusy(void *context)
{
    auto *owner = static_cast<WindowOwner *>(context);
    owner->startResult = owner->plugin->InterlaceStart(0, 0);
    SetEvent(owner->started);
    WaitForSingleObject(owner->release, INFINITE);
    PumpMessages(owner->dispatchFor);
    SetEvent(owner->dispatched);
    WaitForSingleObject(owner->stop, INFINITE);
    owner->plugin->InterlaceStop(0, 0);
    return 0;
}

DWORD WINAPI ReverseOnce(void *context)
{
    return static_cast<PluginModule *>(context)->InterlaceReversed(0, 0, 1);
}

TEST_F(InterlaceHooks, ReversalFromAnotherThreadNeverWaitsForTheWindowsThread)
{
    WindowOwner owner = {&plugin, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr), 0xFFFFFFFF, 0};
    HANDLE ownerThread = CreateThread(nullptr, 0, OwnWindowWhileBusy, &owner, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(owner.started, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(owner.startResult, RESULT_OK);
    std::vector<HWND> windows = MarkerWindows();

    // The owner dispatches nothing until released: a reversal that waits for it never returns.
    HANDLE reverser = CreateThread(nullptr, 0, ReverseOnce, &plugin, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(reverser, 10000), WAIT_OBJECT_0)
        << "the reversal waited for the window's thread";
    EXPECT_EQ(PreDisplayLeftRun(), 6) << "the display hooks have the new order at once";
    // Not an assertion: returning here would leave the owner waiting for its release.
    EXPECT_EQ(windows.size(), 1u) << "the other thread's start opened no single marker window";

    // Only the owner paints its window: it shows the new order once it has dispatched.
    owner.dispatchFor = 300;
    SetEvent(owner.release);
    WaitForSingleObject(owner.dispatched, INFINITE);
    if (windows.size() == 1) {
        EXPECT_TRUE(ShowsRows(windows[0], EyeOrder1));
    }
    SetEvent(owner.stop);
    WaitForSingleObject(reverser, INFINITE);
    DWORD reversal = 0;
    GetExitCodeThread(reverser, &reversal);
    EXPECT_EQ(reversal, RESULT_OK);
    WaitForSingleObject(ownerThread, INFINITE);
    for (HANDLE handle : {ownerThread, reverser, owner.started, owner.release, owner.dispatched, owner.stop})
        CloseHandle(handle);
}

} // namespace
