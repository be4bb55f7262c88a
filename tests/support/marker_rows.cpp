// Reading the interlace marker window back through its device context.
#include "support/marker_rows.h"

#include <cstring>

void PumpMessages(DWORD milliseconds)
{
    DWORD start = GetTickCount();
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

namespace {
BOOL CALLBACK CollectMarkerWindow(HWND window, LPARAM list)
{
    char name[64] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof(name)) &&
        std::strcmp(name, "QEL_SIM_CLASS_STRING") == 0)
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

COLORREF MarkerColour() { return ScreenDepth() == 8 ? RGB(255, 255, 255) : RGB(0, 0, 255); }

int RunLength(HDC dc, int row, int width)
{
    int run = 0;
    COLORREF marker = MarkerColour();
    while (run < width && GetPixel(dc, run, row) == marker) ++run;
    for (int x = run; x < width; ++x)
        if (GetPixel(dc, x, row) != RGB(0, 0, 0)) return -1;
    return run;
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
    PumpMessages(100);
    HDC dc = GetDC(window);
    Rows rows = {RunLength(dc, 0, width), RunLength(dc, 1, width)};
    ReleaseDC(window, dc);
    return rows;
}

Rows ExpectedRows(unsigned eyeOrder, int width)
{
    Rows leftShort = {width / 4, 3 * width / 4};
    return eyeOrder ? Rows{leftShort.row1, leftShort.row0} : leftShort;
}
