// Reading the interlace marker window back through its device context, or from the screen.
#include "support/marker_rows.h"

#include <algorithm>
#include <cstring>

// Waits for the interlace marker window and measures what it shows as run lengths of marker
// colour. PumpMessages dispatches the thread's queue and PumpUntil repeats that until a condition
// holds; ShowsRows polls ReadRows this way, because a repaint happens only when its message is
// dispatched. Pixels come either from the window's own device context or from a copy of the
// screen, and both paths end in RunLength, so their results can be compared with ExpectedRows.
// Call these from the thread that owns the window, since only its own messages are dispatched.
void PumpMessages(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    // The elapsed time is unsigned and so never below 0: with 0 milliseconds the body runs exactly
    // once.
    do {
        MSG message;
        // Bounded by the time too: a window whose paint faults is never validated, and its
        // WM_PAINT messages never stop.
        while ((milliseconds == 0 || GetTickCount() - start <= milliseconds) &&
               PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

bool PumpUntil(const std::function<bool()> &holds, DWORD deadlineMilliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages(0);
        // Tested after dispatching and before the deadline check, so the condition is tried at
        // least once, even with a deadline of 0.
        if (holds()) return true;
        if (GetTickCount() - start >= deadlineMilliseconds) return false;
        // Wakes early for new input, and after 10 ms at the latest, so a condition that changes
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {
BOOL CALLBACK CollectMarkerWindow(HWND window, LPARAM list)
{
    char name[64] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Enumeration covers every process's top-level windows, so a marker window of another running
    // test program has to be filtered out by process.
    if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof(name)) &&
        std::strcmp(name, "QEL_SIM_CLASS_STRING") == 0)
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

COLORREF MarkerColour() { return ScreenDepth() == 8 ? RGB(255, 255, 255) : RGB(0, 0, 255); }

// For an 8-pixel row, 2 marker pixels and 6 black give 2, and an all-black row gives 0. A marker
// pixel after the first black one, or any third colour, gives -1.
int RunLength(const std::vector<COLORREF> &row)
{
    size_t run = 0;
    COLORREF marker = MarkerColour();
    while (run < row.size() && row[run] == marker) ++run;
    for (size_t x = run; x < row.size(); ++x)
        if (row[x] != RGB(0, 0, 0)) return -1;
    return int(run);
}

std::vector<COLORREF> DcRow(HDC dc, int row, int width)
{
    std::vector<COLORREF> pixels(size_t(width > 0 ? width : 0));
    // GetPixel returns CLR_INVALID outside the clipping region. That is neither marker colour nor
    // black, so RunLength reports such a row as -1.
    for (int x = 0; x < width; ++x) pixels[size_t(x)] = GetPixel(dc, x, row);
    return pixels;
}
} // namespace

std::vector<HWND> MarkerWindows()
{
    std::vector<HWND> found;
    EnumWindows(CollectMarkerWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool operator==(const Rows &a, const Rows &b) { return a.row0 == b.row0 && a.row1 == b.row1; }
bool operator!=(const Rows &a, const Rows &b) { return !(a == b); }
std::ostream &operator<<(std::ostream &out, const Rows &rows)
{
    return out << "{row 0 run " << rows.row0 << ", row 1 run " << rows.row1 << "}";
}

bool operator==(const RECT &a, const RECT &b) { return EqualRect(&a, &b) != FALSE; }
std::ostream &operator<<(std::ostream &out, const RECT &rect)
{
    return out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

Rows ReadRows(HWND window, int width)
{
    HDC dc = GetDC(window);
    Rows rows = {RunLength(DcRow(dc, 0, width)), RunLength(DcRow(dc, 1, width))};
    ReleaseDC(window, dc);
    return rows;
}

testing::AssertionResult ShowsRows(HWND window, Rows expected, int width)
{
    Rows shown = {};
    // Each poll stores its reading in `shown`, so the failure message prints the last rows
    // compared.
    if (PumpUntil([&] { return (shown = ReadRows(window, width)) == expected; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window shows " << shown << " after " << WINDOW_SYSTEM_DEADLINE_MS
                                       << " ms of dispatching, not " << expected;
}

namespace {
// Copied in one blit: a pixel read at a time from the screen is slow.
std::vector<COLORREF> ScreenPixels(RECT area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC screen = GetDC(nullptr), copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<COLORREF> pixels;
    // Without a bitmap the result stays empty, which ReadScreenRows reports as -1 for both rows
    // and CountMarkerPixels as 0.
    if (bitmap) {
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GDI may batch the blit; it has to be finished before the bitmap's memory is read
        // directly.
        GdiFlush();
        const DWORD *pixel = static_cast<const DWORD *>(bits);
        // A 32-bit DIB pixel holds red in bits 16 to 23 and blue in the lowest byte, the reverse
        // of COLORREF. 0x000000FF therefore becomes RGB(0, 0, 255), which compares equal to the
        // blue marker.
        for (int i = 0; i < width * height; ++i)
            pixels.push_back(RGB((pixel[i] >> 16) & 0xFF, (pixel[i] >> 8) & 0xFF, pixel[i] & 0xFF));
        // A bitmap still selected into a device context cannot be deleted, so the former one goes
        // back first.
        SelectObject(copy, old);
        DeleteObject(bitmap);
    }
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return pixels;
}
} // namespace

Rows ReadScreenRows(RECT area)
{
    const LONG width = area.right - area.left;
    std::vector<COLORREF> pixels =
        ScreenPixels(RECT{area.left, area.bottom - 2, area.right, area.bottom});
    // The bottom edge is exclusive: an area ending at 600 is read as rows 598 and 599. Any size
    // but two full rows means the copy failed.
    if (pixels.size() != size_t(2 * width)) return Rows{-1, -1};
    return Rows{RunLength(std::vector<COLORREF>(pixels.begin(), pixels.begin() + width)),
                RunLength(std::vector<COLORREF>(pixels.begin() + width, pixels.end()))};
}

int CountMarkerPixels(RECT area)
{
    std::vector<COLORREF> pixels = ScreenPixels(area);
    return int(std::count(pixels.begin(), pixels.end(), MarkerColour()));
}

Rows ExpectedRows(unsigned eyeOrder, int width)
{
    // At width 640 eye order 0 gives runs of 160 and 480; any other eye order swaps them.
    Rows leftShort = {width / 4, 3 * width / 4};
    return eyeOrder ? Rows{leftShort.row1, leftShort.row0} : leftShort;
}
