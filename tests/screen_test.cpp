// The screens the tests run on, as a Windows program sees them: each kind (QEL_TEST_SCREEN) has
// the size, depth and monitors its name promises, so a test that asks for one gets it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/marker_rows.h"

namespace {

// One monitor as Windows reports it, in virtual-screen coordinates; the device name only labels
// failures.
struct Monitor {
    RECT rect, work;
    bool primary;
    std::string device;
};

// Gets the address of the caller's vector through the LPARAM. A monitor whose information cannot
// be read is left out while the enumeration goes on, so it shows up as a wrong count in the test.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFOEXA info = {};
    // The size tells GetMonitorInfoA that this is the extended structure, with room for the device
    // name; it must be set before the call.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info)) {
        reinterpret_cast<std::vector<Monitor> *>(list)->push_back(
            {info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0, info.szDevice});
    }
    return TRUE;
}

std::vector<Monitor> Monitors()
{
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// What one value of QEL_TEST_SCREEN promises. Right and bottom edges are exclusive: a monitor from
// 800 to 1824 is 1024 pixels wide.
struct Kind {
    const char *name;
    int bitsPerPixel;
    std::vector<RECT> monitors; // the primary first
};

const Kind Kinds[] = {
    {"depth24", 32, {{0, 0, 800, 600}}},
    {"depth16", 16, {{0, 0, 800, 600}}},
    {"depth8", 8, {{0, 0, 800, 600}}},
    {"two_monitors", 32, {{0, 0, 800, 600}, {800, 0, 1824, 768}}},
    // Left of the primary: negative coordinates.
    {"two_monitors_left", 32, {{0, 0, 800, 600}, {-1024, 0, 0, 768}}},
};

// The virtual screen: the smallest rectangle around every monitor.
RECT Around(const std::vector<RECT> &monitors)
{
    // Needs at least one monitor. For two_monitors_left the union is {-1024, 0, 800, 768}: origin
    // -1024, 0 and size 1824 by 768.
    RECT all = monitors[0];
    for (const RECT &monitor : monitors) UnionRect(&all, &all, &monitor);
    return all;
}

// Null when the variable is unset or matches no name exactly; both tests stop there rather than
// assume a screen.
const Kind *ThisKind()
{
    const char *name = std::getenv("QEL_TEST_SCREEN");
    for (const Kind &kind : Kinds) {
        if (name && std::strcmp(name, kind.name) == 0) return &kind;
    }
    return nullptr;
}

TEST(TestScreen, HasTheSizeDepthAndMonitorsOfItsKind)
{
    const Kind *kind = ThisKind();
    ASSERT_NE(kind, nullptr) << "QEL_TEST_SCREEN names no screen kind";

    EXPECT_EQ(ScreenDepth(), kind->bitsPerPixel);
    EXPECT_EQ(ScreenWidth(), 800) << "the primary monitor's width";
    EXPECT_EQ(ScreenHeight(), 600);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), int(kind->monitors.size()));
    const RECT virtualScreen = Around(kind->monitors);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), virtualScreen.left);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), virtualScreen.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), virtualScreen.right - virtualScreen.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), virtualScreen.bottom - virtualScreen.top);

    std::vector<Monitor> monitors = Monitors();
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(monitors.size(), kind->monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        SCOPED_TRACE("monitor " + std::to_string(i) + " " + monitors[i].device);
        // The enumeration order has to match the table's, with the primary at index 0.
        EXPECT_EQ(monitors[i].primary, i == 0);
        EXPECT_EQ(monitors[i].rect, kind->monitors[i]);
        EXPECT_EQ(monitors[i].work, kind->monitors[i]) << "no task bar takes a work area";
    }
}

LRESULT CALLBACK PaintBlue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &paint.rcPaint, blue);
    DeleteObject(blue);
    EndPaint(window, &paint);
    return 0;
}

// A window at the bottom right of the last monitor belongs to that monitor, and what it paints
// there reads back from the screen's device context.
TEST(TestScreen, AWindowOnTheLastMonitorIsThereAndReadsBack)
{
    const Kind *kind = ThisKind();
    ASSERT_NE(kind, nullptr) << "QEL_TEST_SCREEN names no screen kind";
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PaintBlue;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TestScreenBlue";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const RECT &last = kind->monitors.back();
    // A 100 by 50 window in the corner: {1724, 718, 1824, 768} on two_monitors.
    const RECT wanted = {last.right - 100, last.bottom - 50, last.right, last.bottom};
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TestScreenBlue", "",
                                  WS_POPUP, wanted.left, wanted.top, wanted.right - wanted.left,
                                  wanted.bottom - wanted.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNA);
    HDC screen = GetDC(nullptr);
    // At 16 or 8 bits per pixel the screen may not hold pure blue, so pixels are compared with the
    // colour the device really shows for it.
    const COLORREF blue = GetNearestColor(screen, RGB(0, 0, 255));
    // The screen shows the window once the X server has drawn it.
    PumpUntil([&] { return GetPixel(screen, last.right - 1, last.bottom - 1) == blue; });

    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // With MONITOR_DEFAULTTONULL a window outside every monitor gives null and fails here, instead
    // of being credited to the nearest one.
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor, last);
    EXPECT_EQ(WindowRect(window), wanted);
    EXPECT_EQ(GetPixel(screen, last.right - 1, last.bottom - 1), blue) << "the last monitor's last pixel";
    // Shows that the blue ends at the window's left edge, so the match above does not come from an
    // entirely blue screen.
    EXPECT_NE(GetPixel(screen, wanted.left - 1, last.bottom - 1), blue)
        << "the pixel left of the window";
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
}

} // namespace
