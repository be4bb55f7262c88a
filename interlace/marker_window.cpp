// The interlace marker: a topmost window two pixels high across the bottom of the screen whose
// rows carry the short and the long run for slot 0's eye order.
#include <windows.h>

#include "plugin/plugin.h"
#include "settings/settings.h"

namespace {

const char MARKER_CLASS_NAME[] = "QEL_SIM_CLASS_STRING";
const char MARKER_WINDOW_TITLE[] = "SI";
const UINT MARKER_CLASS_STYLE = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW;
const DWORD MARKER_WINDOW_EX_STYLE = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
const COLORREF MARKER_BLUE = 0x00FF0000;
const int MARKER_HEIGHT = 2;
// Message 9 has no name in the headers; the window repaints on it like on the others.
const UINT MESSAGE_9 = 9;

// The open marker window; NULL: none (never created, closed, or creation failed).
HWND MarkerWindowHandle;
// The registered window class; 0: not registered yet (or registration failed), try again.
ATOM MarkerClassAtom;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// One window row: the run of quarters/4 of the screen width in the marker brush, black after it.
void FillMarkerRow(HDC dc, int row, int quarters, HBRUSH marker, HBRUSH black)
{
    int runEnd = quarters * ScreenWidth() / 4;
    RECT run = {0, row, runEnd, row + 1};
    FillRect(dc, &run, marker);
    RECT rest = {runEnd, row, ScreenWidth(), row + 1};
    FillRect(dc, &rest, black);
}

void PaintMarkerRows(HWND window, uint32_t leftLongWhite)
{
    // Never paint through an empty handle: GetDC(NULL) is the whole screen.
    if (!window) return;
    // Back on top at the bottom edge (which moves with the display mode), never resized.
    SetWindowPos(window, HWND_TOPMOST, 0, ScreenHeight() - MARKER_HEIGHT, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
    HDC dc = GetDC(window);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    bool palettized = GetDeviceCaps(dc, BITSPIXEL) == 8;
    HBRUSH marker = palettized ? HBRUSH(GetStockObject(WHITE_BRUSH)) : CreateSolidBrush(MARKER_BLUE);

    // Row 0 belongs to the left image, row 1 to the right one.
    int shortRow = leftLongWhite ? 1 : 0;
    int longRow = leftLongWhite ? 0 : 1;
    FillMarkerRow(dc, shortRow, 1, marker, black);
    FillMarkerRow(dc, longRow, 3, marker, black);

    ReleaseDC(window, dc);
    if (!palettized) DeleteObject(marker);
}

LRESULT CALLBACK MarkerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOVE:
    case WM_ACTIVATE:
    case MESSAGE_9:
    case WM_WINDOWPOSCHANGED:
    case WM_DISPLAYCHANGE:
        PaintMarkerRows(window, SlotTable[0].LeftLongWhite);
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        PaintMarkerRows(window, SlotTable[0].LeftLongWhite);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        break;
    case WM_NCDESTROY:
        // However the window goes, forget it: the system may hand its handle to another window.
        if (window == MarkerWindowHandle) MarkerWindowHandle = NULL;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateMarkerWindow(HINSTANCE instance)
{
    if (!MarkerClassAtom) {
        WNDCLASSA windowClass = {};
        windowClass.style = MARKER_CLASS_STYLE;
        windowClass.lpfnWndProc = MarkerWindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
        windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = MARKER_CLASS_NAME;
        MarkerClassAtom = RegisterClassA(&windowClass);
    }
    HWND window = CreateWindowExA(MARKER_WINDOW_EX_STYLE, MARKER_CLASS_NAME, MARKER_WINDOW_TITLE,
                                  WS_POPUP, 0, ScreenHeight() - MARKER_HEIGHT, ScreenWidth(),
                                  MARKER_HEIGHT, NULL, NULL, instance, NULL);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        PaintMarkerRows(window, SlotTable[0].LeftLongWhite);
    }
    return window;
}

void CloseMarkerWindow()
{
    // The window procedure destroys the window, and so forgets the handle, before this returns.
    if (MarkerWindowHandle) SendMessageA(MarkerWindowHandle, WM_CLOSE, 0, 0);
}

} // namespace

extern "C" ResultCode __cdecl QEL_DD8InterlaceStart(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    ReadLeftLongWhite(0);
    // One marker window at a time: a second one would stay on top with nothing to close it.
    CloseMarkerWindow();
    MarkerWindowHandle = CreateMarkerWindow(GetModuleHandleA(NULL));
    return MarkerWindowHandle ? RESULT_OK : RESULT_WINDOW_FAILED;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceStop(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    CloseMarkerWindow();
    return RESULT_OK;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceReversed(uint32_t, uint32_t slotIndex,
                                                       uint32_t reversed)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    // Inverts the value just read, so repeated calls do not accumulate.
    ReadLeftLongWhite(0);
    if (reversed) SlotTable[0].LeftLongWhite = SlotTable[0].LeftLongWhite == 0 ? 1 : 0;
    PaintMarkerRows(MarkerWindowHandle, SlotTable[0].LeftLongWhite);
    return RESULT_OK;
}
