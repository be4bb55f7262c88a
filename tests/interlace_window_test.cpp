// The interlace marker window on a real display: how the window the start hook opens looks, its
// repaint messages, its place at the bottom edge and on top, focus, DPI awareness, display-mode
// changes, the colours at each desktop depth, and a soak for leaks. Runs on a depth-24 and a
// depth-8 screen, and on any desktop in the test bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/import_hooks.h"
#include "support/click.h"
#include "support/interlace_fixture.h"
#include "support/marker_rows.h"

namespace {

class InterlaceWindow : public InterlaceFixture {};

// The strip across the bottom of a screen of the given size.
RECT BottomStrip(int width, int height) { return RECT{0, height - 2, width, height}; }

TEST_F(InterlaceWindow, StartOpensATwoRowTopmostWindowAtTheBottomOfTheScreen)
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
    EXPECT_EQ(rect, BottomStrip(ScreenWidth(), ScreenHeight()));

    EXPECT_EQ(GetClassLongA(window, GCL_STYLE), DWORD(0x200B));
    EXPECT_EQ(HCURSOR(GetClassLongPtrA(window, GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(HBRUSH(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(HMODULE(GetClassLongPtrA(window, GCLP_HMODULE)), GetModuleHandleA(nullptr));
    EXPECT_EQ(GetClassLongA(window, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongA(window, GCL_CBWNDEXTRA), 0u);

    EXPECT_TRUE(ShowsRows(window, EyeOrder0));
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(InterlaceWindow, RepaintsOnItsMessages)
{
    HWND window = Start();
    const UINT messages[] = {WM_MOVE, WM_ACTIVATE, 9, WM_WINDOWPOSCHANGED, WM_DISPLAYCHANGE, WM_PAINT};
    for (UINT message : messages) {
        SCOPED_TRACE(testing::Message() << "message " << message);
        // Scribble over the rows, then let the window repaint itself.
        HDC dc = GetDC(window);
        RECT all = {0, 0, ScreenWidth(), 2};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        ReleaseDC(window, dc);
        ASSERT_NE(ReadRows(window), EyeOrder0);
        if (message == WM_PAINT) {
            InvalidateRect(window, nullptr, FALSE);
        } else {
            WINDOWPOS position = {window, HWND_TOPMOST, 0, ScreenHeight() - 2, ScreenWidth(), 2, 0};
            SendMessageA(window, message, 0,
                         message == WM_WINDOWPOSCHANGED ? reinterpret_cast<LPARAM>(&position) : 0);
        }
        EXPECT_TRUE(ShowsRows(window, EyeOrder0));
    }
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
TEST_F(InterlaceWindow, RepaintMessagesGetTheDefaultProcessing)
{
    HWND window = Start();
    std::vector<UINT> messages;
    recordedMessages = &messages;
    markerProcedure = WNDPROC(SetWindowLongPtrA(window, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(RecordingWindowProc)));
    WINDOWPOS position = {window, HWND_TOPMOST, 0, ScreenHeight() - 2, ScreenWidth(), 2, SWP_NOACTIVATE};
    EXPECT_EQ(SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position)), 0);
    EXPECT_TRUE(Contains(messages, WM_MOVE));
    EXPECT_TRUE(Contains(messages, WM_SIZE));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(markerProcedure));
    EXPECT_TRUE(ShowsRows(window, EyeOrder0));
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

TEST_F(InterlaceWindow, ComesBackToTheBottomEdgeAndOnTopWhenItRepaints)
{
    HWND window = Start();
    // Moved and shrunk by someone else: the move itself is one of its repaint messages.
    SetWindowPos(window, HWND_TOPMOST, 100, 200, 300, 2, SWP_NOACTIVATE);
    PumpMessages(50);
    EXPECT_EQ(WindowRect(window), BottomStrip(ScreenWidth(), ScreenHeight()));
    EXPECT_TRUE(ShowsRows(window, EyeOrder0));

    // Covered by another topmost window, then repainted.
    HWND cover = OpenPlainWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                 WS_POPUP, RECT{0, ScreenHeight() - 10, ScreenWidth(), ScreenHeight()});
    SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    PumpMessages(50);
    ASSERT_TRUE(IsAbove(cover, window));
    InvalidateRect(window, nullptr, FALSE);
    PumpMessages(50);
    EXPECT_TRUE(IsAbove(window, cover)) << "the marker stayed under the other topmost window";
    DestroyWindow(cover);
}

TEST_F(InterlaceWindow, NeverTakesTheFocusFromTheHost)
{
    HWND host = OpenPlainWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    SetForegroundWindow(host);
    SetFocus(host);
    PumpUntil([host] { return GetActiveWindow() == host && GetFocus() == host && GetForegroundWindow() == host; });
    ASSERT_EQ(GetActiveWindow(), host);
    ASSERT_EQ(GetFocus(), host);
    ASSERT_EQ(GetForegroundWindow(), host);

    HWND window = nullptr;
    struct Step {
        const char *what;
        std::function<void()> action;
    };
    const Step steps[] = {
        // Each waits until what it set off has reached the windows.
        {"start",
         [&] {
             window = Start();
             EXPECT_TRUE(ShowsRows(window, EyeOrder0));
         }},
        {"reversal",
         [&] {
             EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
             EXPECT_TRUE(ShowsRows(window, EyeOrder1));
         }},
        {"repaint",
         [&] {
             InvalidateRect(window, nullptr, FALSE);
             EXPECT_TRUE(PumpUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); })) << "never repainted";
         }},
        {"click on the strip", [&] {
             const POINT onTheStrip = {ScreenWidth() / 2, ScreenHeight() - 1};
             ASSERT_EQ(WindowFromPoint(onTheStrip), window);
             EXPECT_TRUE(ClickAt(onTheStrip.x, onTheStrip.y));
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "after the " << step.what);
        step.action();
        EXPECT_EQ(GetActiveWindow(), host);
        EXPECT_EQ(GetFocus(), host);
        EXPECT_EQ(GetForegroundWindow(), host);
    }
    DestroyWindow(host);
}

DPI_AWARENESS ThreadAwareness()
{
    return DpiAwareness().AwarenessOf(DpiAwareness().GetThreadContext());
}

TEST_F(InterlaceWindow, WindowIsPerMonitorDpiAwareWhateverTheHostThreadIs)
{
    SKIP_UNLESS(NeedsDpiAwarenessContexts());
    const DpiAwarenessFunctions &dpi = DpiAwareness();
    for (DPI_AWARENESS_CONTEXT host : {DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE}) {
        const DPI_AWARENESS hostAwareness = dpi.AwarenessOf(host);
        SCOPED_TRACE(testing::Message() << "host thread awareness " << hostAwareness);
        DPI_AWARENESS_CONTEXT original = dpi.SetThreadContext(host);
        ASSERT_NE(original, nullptr);

        HWND window = Start();
        EXPECT_EQ(dpi.AwarenessOf(dpi.GetWindowContext(window)), DPI_AWARENESS_PER_MONITOR_AWARE);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the start";
        EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the reversal";
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        EXPECT_EQ(ThreadAwareness(), hostAwareness) << "after the stop";

        dpi.SetThreadContext(original);
    }
}

TEST_F(InterlaceWindow, FollowsADisplayModeChange)
{
    struct ModeChange {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    // The screen itself stays as it is; the plug-in's screen metrics stand in for the modes: the
    // screen's own size, 640x480 and 400x300, which fit on any screen, so that the whole window
    // can be read back.
    const int width = ScreenWidth(), height = ScreenHeight();
    for (ModeChange change : {ModeChange{width, height, 640, 480}, ModeChange{640, 480, width, height},
                              ModeChange{640, 480, 400, 300}}) {
        SCOPED_TRACE(testing::Message() << change.fromWidth << "x" << change.fromHeight << " to "
                                        << change.toWidth << "x" << change.toHeight);
        StandInScreenSize(plugin.module, change.fromWidth, change.fromHeight);
        HWND window = Start();
        EXPECT_EQ(WindowRect(window), BottomStrip(change.fromWidth, change.fromHeight));
        EXPECT_TRUE(ShowsRows(window, ExpectedRows(0, change.fromWidth), change.fromWidth));

        StandInScreenSize(plugin.module, change.toWidth, change.toHeight);
        SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(change.toWidth, change.toHeight));
        EXPECT_EQ(WindowRect(window), BottomStrip(change.toWidth, change.toHeight));
        EXPECT_TRUE(ShowsRows(window, ExpectedRows(0, change.toWidth), change.toWidth));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    }
}

// The colours the window paints, as this screen shows them, for each depth of desktop: the
// palette's white where the desktop is palettized, pure blue from 16 bits per pixel up, and black
// after each run. Each depth's case runs on a desktop of that depth and skips on the others.
void ExpectRunsOfColourThenBlack(HWND window, COLORREF painted)
{
    PumpMessages(100);
    HDC dc = GetDC(window);
    // The screen may keep fewer bits of a colour than it was painted with (16 bits per pixel).
    const COLORREF marker = GetNearestColor(dc, painted), black = GetNearestColor(dc, RGB(0, 0, 0));
    const int width = ScreenWidth();
    for (int row : {0, 1}) {
        const int run = row == 0 ? width / 4 : 3 * width / 4;
        SCOPED_TRACE(testing::Message() << "row " << row << ", run " << run << " of " << width);
        EXPECT_EQ(GetPixel(dc, 0, row), marker);
        EXPECT_EQ(GetPixel(dc, run - 1, row), marker);
        EXPECT_EQ(GetPixel(dc, run, row), black);
        EXPECT_EQ(GetPixel(dc, width - 1, row), black);
    }
    ReleaseDC(window, dc);
}

TEST_F(InterlaceWindow, PaletteWhiteOnAn8BitDesktop)
{
    SKIP_UNLESS_DESKTOP(NeedsScreenDepth(8));
    ExpectRunsOfColourThenBlack(Start(), RGB(255, 255, 255));
}

TEST_F(InterlaceWindow, BlueOnA16BitDesktop)
{
    SKIP_UNLESS_DESKTOP(NeedsScreenDepth(16));
    ExpectRunsOfColourThenBlack(Start(), RGB(0, 0, 255));
}

TEST_F(InterlaceWindow, BlueOnA32BitDesktop)
{
    SKIP_UNLESS_DESKTOP(NeedsScreenDepth(32));
    ExpectRunsOfColourThenBlack(Start(), RGB(0, 0, 255));
}

// Soak: a thousand start / reversed / stop cycles and a thousand repaints. The leak checks count
// what the plug-in itself asks for: every paint it begins must end, every device context it takes
// be released and every brush it creates be deleted, and no window of its class may be left.
TEST_F(InterlaceWindow, SoakLeavesNoWindowAndNoBrushBehind)
{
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
    EXPECT_TRUE(ShowsRows(window, EyeOrder0));
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    PumpMessages(20);

    const ImportCounts after = CurrentImportCounts();
    EXPECT_TRUE(MarkerWindows().empty());
    const long paints = after.paintsBegun - before.paintsBegun;
    EXPECT_GE(paints, 3000) << "each start and reversal paints, and so does each repaint";
    EXPECT_EQ(after.paintsEnded - before.paintsEnded, paints);
    EXPECT_EQ(after.dcsReleased - before.dcsReleased, after.dcsTaken - before.dcsTaken);
    EXPECT_EQ(after.brushesDeleted - before.brushesDeleted, after.brushesCreated - before.brushesCreated);
    EXPECT_EQ(after.liveBrushes, 0);
    // The marker colour is the device context's own brush (the stock white one at 8 bits): no
    // paint creates a brush.
    EXPECT_EQ(after.brushesCreated - before.brushesCreated, 0);
}

} // namespace
