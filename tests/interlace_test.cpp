// The interlace marker window on a real display: the window the start hook opens, the two rows
// it paints for each eye order, reversal, stopping, the repaint messages, focus, display-mode
// and DPI changes, and calls from other threads. Runs on a depth-24 and a depth-8 screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "support/import_hooks.h"
#include "support/marker_rows.h"
#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"

namespace {

const Rows EyeOrder0 = {200, 600}; // left image short (row 0), right image long (row 1)
const Rows EyeOrder1 = {600, 200};

class Interlace : public testing::Test {
protected:
    // Loaded once and kept: the window class stays registered for the process's life.
    static void SetUpTestSuite() { plugin = LoadPlugin(); }
    void SetUp() override
    {
        ASSERT_NE(plugin.InterlaceStart, nullptr);
        ASSERT_EQ(ScreenWidth(), 800);
        ASSERT_EQ(ScreenHeight(), 600);
        const char *screen = std::getenv("QEL_TEST_SCREEN");
        if (screen && std::string(screen) == "depth8") {
            ASSERT_EQ(ScreenDepth(), 8);
        }
        RemoveSettingsKey(0);
    }
    void TearDown() override
    {
        StandInScreenSize(plugin.module, 0, 0);
        plugin.InterlaceStop(0, 0);
        PumpMessages(20);
        EXPECT_TRUE(MarkerWindows().empty()) << "a marker window was left open";
        RemoveSettingsKey(0);
    }

    HWND Start()
    {
        EXPECT_EQ(plugin.InterlaceStart(0, 0), RESULT_OK);
        std::vector<HWND> windows = MarkerWindows();
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? nullptr : windows[0];
    }

    // Slot 0's eye order as QEL_DD8PreDisplay paints it: 2 for 0, 6 for 1.
    int PreDisplayLeftRun() { return PaintedLeftRun(plugin, 0); }

    static PluginModule plugin;
};
PluginModule Interlace::plugin;

TEST_F(Interlace, StartOpensATwoRowTopmostWindowAtTheBottomOfTheScreen)
{
    HWND window = Start();
    ASSERT_NE(window, nullptr);

    char title[16] = {};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, "SI");
    LONG style = GetWindowLongA(window, GWL_STYLE), exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_EQ(style & ~WS_VISIBLE & ~WS_CLIPSIBLINGS, LONG(WS_POPUP));
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(exStyle, 0x08000088) << "no-activate, topmost tool window";
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 598);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);

    EXPECT_EQ(GetClassLongA(window, GCL_STYLE), DWORD(0x200B));
    EXPECT_EQ(HCURSOR(GetClassLongPtrA(window, GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(HBRUSH(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(HMODULE(GetClassLongPtrA(window, GCLP_HMODULE)), GetModuleHandleA(nullptr));
    EXPECT_EQ(GetClassLongA(window, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongA(window, GCL_CBWNDEXTRA), 0u);

    EXPECT_EQ(ReadRows(window), EyeOrder0);
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Interlace, RowsFollowTheRegistryEyeOrder)
{
    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 1);
    HWND window = Start();
    EXPECT_EQ(ReadRows(window), EyeOrder1);
}

TEST_F(Interlace, ReversedInvertsTheStoredSettingWithoutAccumulating)
{
    for (DWORD stored : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "stored LeftLongWhite " << stored);
        ScopedSettingsKey key(0);
        key.SetDword("LeftLongWhite", stored);
        const Rows normal = stored ? EyeOrder1 : EyeOrder0, swapped = stored ? EyeOrder0 : EyeOrder1;
        HWND window = Start();
        EXPECT_EQ(ReadRows(window), normal);
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
        EXPECT_EQ(ReadRows(window), swapped);
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0xFFFFFFFF), RESULT_OK);
        EXPECT_EQ(ReadRows(window), swapped) << "a second reversal still inverts the setting";
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK);
        EXPECT_EQ(ReadRows(window), normal);
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    }
}

TEST_F(Interlace, ReversalReachesTheFramePairHookOfSlot0)
{
    EXPECT_EQ(PreDisplayLeftRun(), 2);
    HWND window = Start();
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    EXPECT_EQ(PreDisplayLeftRun(), 6);
    // Repaints of the window use the reversed order too.
    InvalidateRect(window, nullptr, TRUE);
    EXPECT_EQ(ReadRows(window), EyeOrder1);
}

TEST_F(Interlace, OnlySlot0ServesInterlacedOutput)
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

TEST_F(Interlace, StopWithoutAWindowSucceeds)
{
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
}

TEST_F(Interlace, StartStopStartOpensAFreshWindow)
{
    HWND first = Start();
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty());
    HWND second = Start();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(ReadRows(second), EyeOrder0);
}

TEST_F(Interlace, StartWhileOpenReplacesTheWindow)
{
    HWND first = Start();
    HWND second = Start(); // exactly one marker window afterwards
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(ReadRows(second), EyeOrder0);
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

TEST_F(Interlace, ReversedWithoutAWindowPaintsNothing)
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

TEST_F(Interlace, WindowClosedFromElsewhereIsForgotten)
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

    EXPECT_EQ(ReadRows(Start()), EyeOrder0) << "a new start reads the setting again";
}

TEST_F(Interlace, RepaintsOnItsMessages)
{
    HWND window = Start();
    const UINT messages[] = {WM_MOVE, WM_ACTIVATE, 9, WM_WINDOWPOSCHANGED, WM_DISPLAYCHANGE, WM_PAINT};
    for (UINT message : messages) {
        SCOPED_TRACE(testing::Message() << "message " << message);
        // Scribble over the rows, then let the window repaint itself.
        HDC dc = GetDC(window);
        RECT all = {0, 0, 800, 2};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        ReleaseDC(window, dc);
        ASSERT_NE(ReadRows(window), EyeOrder0);
        if (message == WM_PAINT) {
            InvalidateRect(window, nullptr, FALSE);
        } else {
            WINDOWPOS position = {window, HWND_TOPMOST, 0, 598, 800, 2, 0};
            SendMessageA(window, message, 0,
                         message == WM_WINDOWPOSCHANGED ? reinterpret_cast<LPARAM>(&position) : 0);
        }
        EXPECT_EQ(ReadRows(window), EyeOrder0);
    }
}

// Soak: a thousand start / reversed / stop cycles and a thousand repaints. The leak checks count
// what the plug-in itself asks for: every brush it creates must be deleted and every device
// context released, and no window of its class may be left.
TEST_F(Interlace, SoakLeavesNoWindowAndNoBrushBehind)
{
    CountImports(plugin.module);
    const ImportCounts before = CurrentImportCounts();

    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_EQ(plugin.InterlaceStart(0, 0), RESULT_OK) << "cycle " << cycle;
        ASSERT_EQ(plugin.InterlaceReversed(0, 0, cycle & 1), RESULT_OK);
        ASSERT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        PumpMessages(0);
    }
    HWND window = Start();
    for (int paint = 0; paint < 1000; ++paint) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    EXPECT_EQ(ReadRows(window), EyeOrder0);
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    PumpMessages(20);

    const ImportCounts after = CurrentImportCounts();
    EXPECT_TRUE(MarkerWindows().empty());
    const long created = after.brushesCreated - before.brushesCreated;
    const long paints = after.dcsTaken - before.dcsTaken;
    EXPECT_GE(paints, 4000) << "each start and reversal paints, and so does each repaint";
    EXPECT_EQ(after.dcsReleased - before.dcsReleased, paints);
    EXPECT_EQ(after.brushesDeleted - before.brushesDeleted, created);
    EXPECT_EQ(after.liveBrushes, 0);
    // A solid brush for every paint at more than 8 bits; the stock white brush at 8 bits.
    if (ScreenDepth() == 8)
        EXPECT_EQ(created, 0);
    else
        EXPECT_EQ(created, paints);
}

TEST_F(Interlace, IgnoresTheHostValue)
{
    EXPECT_EQ(plugin.InterlaceStart(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_EQ(MarkerWindows().size(), 1u);
    EXPECT_EQ(plugin.InterlaceReversed(0xFFFFFFFF, 0, 0xFFFFFFFF), RESULT_OK);
    EXPECT_EQ(plugin.InterlaceStop(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty());
}

// The strip across the bottom of a screen of the given size.
RECT BottomStrip(int width, int height) { return RECT{0, height - 2, width, height}; }

TEST_F(Interlace, FollowsADisplayModeChange)
{
    struct ModeChange {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    // The screen stays 800x600; the plug-in's screen metrics stand in for the modes, all of
    // which fit on it so that the whole window can be read back.
    for (ModeChange change : {ModeChange{800, 600, 640, 480}, ModeChange{640, 480, 800, 600},
                              ModeChange{640, 480, 400, 300}}) {
        SCOPED_TRACE(testing::Message() << change.fromWidth << "x" << change.fromHeight << " to "
                                        << change.toWidth << "x" << change.toHeight);
        StandInScreenSize(plugin.module, change.fromWidth, change.fromHeight);
        HWND window = Start();
        EXPECT_EQ(WindowRect(window), BottomStrip(change.fromWidth, change.fromHeight));
        EXPECT_EQ(ReadRows(window, change.fromWidth), ExpectedRows(0, change.fromWidth));

        StandInScreenSize(plugin.module, change.toWidth, change.toHeight);
        SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(change.toWidth, change.toHeight));
        EXPECT_EQ(WindowRect(window), BottomStrip(change.toWidth, change.toHeight));
        EXPECT_EQ(ReadRows(window, change.toWidth), ExpectedRows(0, change.toWidth));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    }
}

// Is `upper` above `lower` in the window stack?
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND next = GetWindow(upper, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
        if (next == lower) return true;
    return false;
}

HWND OpenPlainWindow(DWORD exStyle, DWORD style, RECT where)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "interlace test plain window";
    RegisterClassA(&windowClass); // fails harmlessly once registered
    return CreateWindowExA(exStyle, windowClass.lpszClassName, "host", style, where.left, where.top,
                           where.right - where.left, where.bottom - where.top, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

TEST_F(Interlace, ComesBackToTheBottomEdgeAndOnTopWhenItRepaints)
{
    HWND window = Start();
    // Moved and shrunk by someone else: the move itself is one of its repaint messages.
    SetWindowPos(window, HWND_TOPMOST, 100, 200, 300, 2, SWP_NOACTIVATE);
    PumpMessages(50);
    EXPECT_EQ(WindowRect(window), BottomStrip(800, 600));
    EXPECT_EQ(ReadRows(window), EyeOrder0);

    // Covered by another topmost window, then repainted.
    HWND cover = OpenPlainWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                 WS_POPUP, RECT{0, 590, 800, 600});
    SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    PumpMessages(50);
    ASSERT_TRUE(IsAbove(cover, window));
    InvalidateRect(window, nullptr, FALSE);
    PumpMessages(50);
    EXPECT_TRUE(IsAbove(window, cover)) << "the marker stayed under the other topmost window";
    DestroyWindow(cover);
}

WNDPROC markerProcedure;
std::vector<UINT> *recordedMessages;

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    recordedMessages->push_back(message);
    return CallWindowProcA(markerProcedure, window, message, wParam, lParam);
}

bool Contains(const std::vector<UINT> &messages, UINT message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Every repaint message's default result is 0, so the default processing shows in what it does:
// for WM_WINDOWPOSCHANGED it sends WM_MOVE and WM_SIZE for a move and a size change.
TEST_F(Interlace, RepaintMessagesGetTheDefaultProcessing)
{
    HWND window = Start();
    std::vector<UINT> messages;
    recordedMessages = &messages;
    markerProcedure = WNDPROC(SetWindowLongPtrA(window, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(RecordingWindowProc)));
    WINDOWPOS position = {window, HWND_TOPMOST, 0, 598, 800, 2, SWP_NOACTIVATE};
    EXPECT_EQ(SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position)), 0);
    EXPECT_TRUE(Contains(messages, WM_MOVE));
    EXPECT_TRUE(Contains(messages, WM_SIZE));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(markerProcedure));
    EXPECT_EQ(ReadRows(window), EyeOrder0);
}

// A real click: an absolute move to the point, the left button down and up.
void ClickAt(int x, int y)
{
    INPUT input[3] = {};
    for (INPUT &event : input) event.type = INPUT_MOUSE;
    input[0].mi.dx = x * 65535 / (ScreenWidth() - 1);
    input[0].mi.dy = y * 65535 / (ScreenHeight() - 1);
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, input, sizeof(INPUT));
}

TEST_F(Interlace, NeverTakesTheFocusFromTheHost)
{
    HWND host = OpenPlainWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    SetForegroundWindow(host);
    SetFocus(host);
    PumpMessages(200);
    ASSERT_EQ(GetActiveWindow(), host);
    ASSERT_EQ(GetFocus(), host);
    ASSERT_EQ(GetForegroundWindow(), host);

    HWND window = nullptr;
    struct Step {
        const char *what;
        std::function<void()> action;
    };
    const Step steps[] = {
        {"start", [&] { window = Start(); }},
        {"reversal", [&] { EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK); }},
        {"repaint", [&] { InvalidateRect(window, nullptr, FALSE); }},
        {"click on the strip", [&] {
             ASSERT_EQ(WindowFromPoint(POINT{400, 599}), window);
             ClickAt(400, 599);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "after the " << step.what);
        step.action();
        PumpMessages(300);
        EXPECT_EQ(GetActiveWindow(), host);
        EXPECT_EQ(GetFocus(), host);
        EXPECT_EQ(GetForegroundWindow(), host);
    }
    DestroyWindow(host);
}

DPI_AWARENESS ThreadAwareness()
{
    return GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
}

TEST_F(Interlace, WindowIsPerMonitorDpiAwareWhateverTheHostThreadIs)
{
    for (DPI_AWARENESS_CONTEXT host : {DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE}) {
        const DPI_AWARENESS hostAwareness = GetAwarenessFromDpiAwarenessContext(host);
        SCOPED_TRACE(testing::Message() << "host thread awareness " << hostAwareness);
        DPI_AWARENESS_CONTEXT original = SetThreadDpiAwarenessContext(host);
        ASSERT_NE(original, nullptr);

        HWND window = Start();
        EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)),
                  DPI_AWARENESS_PER_MONITOR_AWARE);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the start";
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the reversal";
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the stop";

        SetThreadDpiAwarenessContext(original);
    }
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

// The registry says eye order 0 and every reversal asks for its inverse: a display hook reading
// slot 0 meanwhile must only ever see 1 (the left image's long run).
TEST_F(Interlace, DisplayHookNeverSeesTheStoredSettingDuringReversals)
{
    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 0);
    ASSERT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    ReversingThread work = {&plugin, 0, 0};
    HANDLE thread = CreateThread(nullptr, 0, ReverseUntilStopped, &work, 0, nullptr);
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
    HANDLE started, release;
    ResultCode startResult;
};

// Opens the marker window, then stays busy (dispatching nothing) until released, then closes it.
DWORD WINAPI OwnWindowWhileBusy(void *context)
{
    auto *owner = static_cast<WindowOwner *>(context);
    owner->startResult = owner->plugin->InterlaceStart(0, 0);
    SetEvent(owner->started);
    WaitForSingleObject(owner->release, INFINITE);
    owner->plugin->InterlaceStop(0, 0);
    return 0;
}

DWORD WINAPI ReverseOnce(void *context)
{
    return static_cast<PluginModule *>(context)->InterlaceReversed(0, 0, 1);
}

TEST_F(Interlace, ReversalFromAnotherThreadNeverWaitsForTheWindowsThread)
{
    WindowOwner owner = {&plugin, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr), 0xFFFFFFFF};
    HANDLE ownerThread = CreateThread(nullptr, 0, OwnWindowWhileBusy, &owner, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(owner.started, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(owner.startResult, RESULT_OK);
    std::vector<HWND> windows = MarkerWindows();

    // The owner dispatches nothing until released: a reversal that waits for it never returns.
    HANDLE reverser = CreateThread(nullptr, 0, ReverseOnce, &plugin, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(reverser, 10000), WAIT_OBJECT_0)
        << "the reversal waited for the window's thread";
    if (windows.size() == 1) {
        EXPECT_EQ(ReadRows(windows[0]), EyeOrder1);
    }

    SetEvent(owner.release);
    WaitForSingleObject(reverser, INFINITE);
    DWORD reversal = 0;
    GetExitCodeThread(reverser, &reversal);
    EXPECT_EQ(reversal, RESULT_OK);
    WaitForSingleObject(ownerThread, INFINITE);
    for (HANDLE handle : {ownerThread, reverser, owner.started, owner.release}) CloseHandle(handle);
}

} // namespace
