// The interlace marker window on a real display: the window the start hook opens, the two rows
// it paints for each eye order, reversal, stopping, and the repaint messages. Runs on a
// depth-24 and a depth-8 screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/import_hooks.h"
#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"

namespace {

const char MARKER_CLASS[] = "QEL_SIM_CLASS_STRING";

void PumpMessages(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

BOOL CALLBACK CollectMarkerWindow(HWND window, LPARAM list)
{
    char name[64] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof(name)) &&
        std::strcmp(name, MARKER_CLASS) == 0)
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

// This process's top-level windows of the marker class.
std::vector<HWND> MarkerWindows()
{
    std::vector<HWND> found;
    EnumWindows(CollectMarkerWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int ScreenDepth()
{
    HDC screen = GetDC(nullptr);
    int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return depth;
}

COLORREF MarkerColour() { return ScreenDepth() == 8 ? RGB(255, 255, 255) : RGB(0, 0, 255); }

// Each row of the window as the length of its marker run from the left edge, or -1 when the
// row is not a run of marker colour followed by black up to the screen width.
struct Rows {
    int row0, row1;
};

int RunLength(HDC dc, int row)
{
    int width = ScreenWidth(), run = 0;
    COLORREF marker = MarkerColour();
    while (run < width && GetPixel(dc, run, row) == marker) ++run;
    for (int x = run; x < width; ++x)
        if (GetPixel(dc, x, row) != RGB(0, 0, 0)) return -1;
    return run;
}

Rows ReadRows(HWND window)
{
    PumpMessages(100);
    HDC dc = GetDC(window);
    Rows rows = {RunLength(dc, 0), RunLength(dc, 1)};
    ReleaseDC(window, dc);
    return rows;
}

bool operator==(const Rows &a, const Rows &b) { return a.row0 == b.row0 && a.row1 == b.row1; }
bool operator!=(const Rows &a, const Rows &b) { return !(a == b); }
std::ostream &operator<<(std::ostream &out, const Rows &r)
{
    return out << "{row 0 run " << r.row0 << ", row 1 run " << r.row1 << "}";
}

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
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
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

// Soak: a thousand start / reversed / stop cycles and a thousand repaints. Wine does not count
// GDI and USER objects per process (GetGuiResources answers 0), so the leak checks count what
// the plug-in itself asks for: every brush it creates must be deleted and every device context
// released, and no window of its class may be left.
TEST_F(Interlace, SoakLeavesNoWindowAndNoBrushBehind)
{
    CountImports(plugin.module);
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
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
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore);
}

TEST_F(Interlace, IgnoresTheHostValue)
{
    EXPECT_EQ(plugin.InterlaceStart(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_EQ(MarkerWindows().size(), 1u);
    EXPECT_EQ(plugin.InterlaceReversed(0xFFFFFFFF, 0, 0xFFFFFFFF), RESULT_OK);
    EXPECT_EQ(plugin.InterlaceStop(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_TRUE(MarkerWindows().empty());
}

} // namespace
