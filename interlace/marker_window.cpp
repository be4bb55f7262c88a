// The interlace marker window: a topmost window two pixels high across the bottom of the monitor
// that shows the host, whose rows carry the short and the long run for slot 0's eye order. Its
// class, its window procedure and its painting.
#include "interlace/interlace.h"

namespace {

const char MARKER_CLASS_NAME[] = "QEL_SIM_CLASS_STRING";
const char MARKER_WINDOW_TITLE[] = "SI";
const UINT MARKER_CLASS_STYLE = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW;
// Never activated, neither when shown nor when clicked: the host's window keeps the focus.
const DWORD MARKER_WINDOW_EX_STYLE = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
const COLORREF MARKER_BLUE = 0x00FF0000;
// Message 9 has no name in the headers; the window repaints on it like on the others.
const UINT MESSAGE_9 = 9;

int Width(const RECT &rect) { return rect.right - rect.left; }
int Height(const RECT &rect) { return rect.bottom - rect.top; }

// Back on top at the bottom edge of the host's monitor and as wide as it: the host may have
// moved to another monitor, the display mode may have changed, another topmost window may have
// come over it. Moved only when it is not there already, since every move sends the window
// messages of its own. Returns the strip's width, which the runs are measured on.
int PlaceMarkerWindow(HWND window)
{
    RECT strip = MarkerStripOnHostMonitor(GetCurrentThreadId());
    RECT now;
    GetWindowRect(window, &now);
    if (!EqualRect(&now, &strip))
        SetWindowPos(window, HWND_TOPMOST, strip.left, strip.top, Width(strip), Height(strip),
                     SWP_NOACTIVATE);
    else if (GetWindow(window, GW_HWNDPREV))
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return Width(strip);
}

// One window row `width` pixels wide: a run of quarters/4 of it in the marker brush, black after.
void FillMarkerRow(HDC dc, int row, int quarters, int width, HBRUSH marker, HBRUSH black)
{
    int runEnd = quarters * width / 4;
    RECT run = {0, row, runEnd, row + 1};
    FillRect(dc, &run, marker);
    RECT rest = {runEnd, row, width, row + 1};
    FillRect(dc, &rest, black);
}

// WM_PAINT: placed first, never between BeginPaint and EndPaint.
void PaintMarkerRows(HWND window)
{
    int width = PlaceMarkerWindow(window);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    HBRUSH marker = HBRUSH(GetStockObject(WHITE_BRUSH));
    if (GetDeviceCaps(dc, BITSPIXEL) != 8) {
        SetDCBrushColor(dc, MARKER_BLUE);
        marker = HBRUSH(GetStockObject(DC_BRUSH));
    }
    // Read after BeginPaint, as the rows are drawn: a reversal stores its order before it
    // invalidates the window, so one that this read misses invalidates it after BeginPaint
    // validated it, and the next paint draws its order.
    uint32_t leftLongWhite = SlotEyeOrder(0);
    // Row 0 belongs to the left image, row 1 to the right one.
    FillMarkerRow(dc, leftLongWhite ? 1 : 0, 1, width, marker, black);
    FillMarkerRow(dc, leftLongWhite ? 0 : 1, 3, width, marker, black);
    EndPaint(window, &paint);
}

LRESULT CALLBACK MarkerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DISPLAYCHANGE:
        // At the new screen size at once; its move sends the messages below.
        PlaceMarkerWindow(window);
        InvalidateRect(window, NULL, FALSE);
        break;
    case WM_MOVE:
    case WM_ACTIVATE:
    case MESSAGE_9:
    case WM_WINDOWPOSCHANGED:
        // Repainted, and so placed, at the next WM_PAINT: a move from here would send these
        // messages again.
        InvalidateRect(window, NULL, FALSE);
        break;
    case WM_PAINT:
        PaintMarkerRows(window);
        return 0;
    case WM_MOUSEACTIVATE:
        // The default answer activates even a WS_EX_NOACTIVATE window.
        return MA_NOACTIVATE;
    case WM_CLOSE:
        DestroyWindow(window);
        break;
    case WM_NCDESTROY:
        MarkerWindowDestroyed(window);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

ATOM RegisterMarkerClass(HINSTANCE instance, HCURSOR arrow)
{
    // A class of this name that is still registered is another copy's (this module unregisters
    // its own before it lets go of its code): taken back when it has no window, else refused,
    // since a window of it would run that copy's code.
    WNDCLASSA registered;
    if (GetClassInfoA(instance, MARKER_CLASS_NAME, &registered) &&
        !UnregisterClassA(MARKER_CLASS_NAME, instance))
        return 0;
    WNDCLASSA windowClass = {};
    windowClass.style = MARKER_CLASS_STYLE;
    windowClass.lpfnWndProc = MarkerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = arrow;
    windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = MARKER_CLASS_NAME;
    return RegisterClassA(&windowClass);
}

HWND CreateMarkerWindow(HINSTANCE instance)
{
    RECT strip = MarkerStripOnHostMonitor(GetCurrentThreadId());
    HWND window = CreateWindowExA(MARKER_WINDOW_EX_STYLE, MARKER_CLASS_NAME, MARKER_WINDOW_TITLE,
                                  WS_POPUP, strip.left, strip.top, Width(strip), Height(strip),
                                  NULL, NULL, instance, NULL);
    if (window) {
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
    }
    return window;
}

void CloseMarkerWindow(HWND window)
{
    // The window procedure destroys the window before this returns.
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
}

void RepaintMarkerWindow(HWND window)
{
    if (!window) return;
    InvalidateRect(window, NULL, FALSE);
    if (GetWindowThreadProcessId(window, NULL) == GetCurrentThreadId()) UpdateWindow(window);
}
