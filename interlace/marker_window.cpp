// The interlace marker: a topmost window two pixels high across the bottom of the monitor that
// shows the host, whose rows carry the short and the long run for slot 0's eye order.
#include <windows.h>

#include "plugin/plugin.h"
#include "settings/settings.h"

namespace {

const char MARKER_CLASS_NAME[] = "QEL_SIM_CLASS_STRING";
const char MARKER_WINDOW_TITLE[] = "SI";
const UINT MARKER_CLASS_STYLE = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW;
// Never activated, neither when shown nor when clicked: the host's window keeps the focus.
const DWORD MARKER_WINDOW_EX_STYLE = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
const COLORREF MARKER_BLUE = 0x00FF0000;
const int MARKER_HEIGHT = 2;
// Message 9 has no name in the headers; the window repaints on it like on the others.
const UINT MESSAGE_9 = 9;

struct ThreadWindowSearch {
    HWND marker; // never the answer: it is a visible window of the thread too
    HWND found;
};

BOOL CALLBACK TakeFirstVisibleWindow(HWND window, LPARAM context)
{
    ThreadWindowSearch *search = reinterpret_cast<ThreadWindowSearch *>(context);
    if (window == search->marker || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The window that shows the host: the active window of the thread that owns the marker, else
// that thread's first visible top-level window, else the foreground window when it is this
// process's; NULL when the process shows none. Asked about the owner thread, whichever thread
// calls: a reversal from another thread places the window where its owner shows the host.
HWND HostWindow(HWND marker, DWORD ownerThread)
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(ownerThread, &thread) && thread.hwndActive) return thread.hwndActive;
    ThreadWindowSearch search = {marker, NULL};
    EnumThreadWindows(ownerThread, TakeFirstVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground) GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId() ? foreground : NULL;
}

// The rectangle of the monitor that shows the host, in physical pixels: the hooks ask per-monitor
// DPI aware, and the window procedure runs with the window's awareness, which is the same. The
// primary monitor's is {0, 0, SM_CXSCREEN, SM_CYSCREEN} by definition and is read from the
// screen metrics, as on a desktop of one monitor; another monitor's comes from its monitor
// information. With no host window the marker goes to the primary.
RECT HostMonitorRect(HWND marker, DWORD ownerThread)
{
    HWND host = HostWindow(marker, ownerThread);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (host && GetMonitorInfoA(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor) &&
        !(monitor.dwFlags & MONITORINFOF_PRIMARY))
        return monitor.rcMonitor;
    RECT primary = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return primary;
}

typedef DPI_AWARENESS_CONTEXT(WINAPI *SetThreadDpiAwarenessContextFunction)(DPI_AWARENESS_CONTEXT);

// Present from Windows 10 1607 on; looked up so that the module still loads on older systems.
SetThreadDpiAwarenessContextFunction ThreadDpiAwarenessSetter()
{
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? SetThreadDpiAwarenessContextFunction(reinterpret_cast<void *>(
                        GetProcAddress(user32, "SetThreadDpiAwarenessContext")))
                  : NULL;
}

// A window created per-monitor aware gets the physical screen size and is never stretched, so
// its rows are exactly the screen's last two. Returns the host thread's own awareness (NULL
// where the system has none) for LeaveMarkerDpiAwareness.
DPI_AWARENESS_CONTEXT EnterMarkerDpiAwareness()
{
    SetThreadDpiAwarenessContextFunction setAwareness = ThreadDpiAwarenessSetter();
    return setAwareness ? setAwareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) : NULL;
}

void LeaveMarkerDpiAwareness(DPI_AWARENESS_CONTEXT hostAwareness)
{
    SetThreadDpiAwarenessContextFunction setAwareness = ThreadDpiAwarenessSetter();
    if (setAwareness && hostAwareness) setAwareness(hostAwareness);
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

void PaintMarkerRows(HWND window, uint32_t leftLongWhite)
{
    // Never paint through an empty handle: GetDC(NULL) is the whole screen.
    if (!window) return;
    // Back on top at the bottom edge of the host's monitor and as wide as it: the host may have
    // moved to another monitor, and the display mode may have changed. Moving another thread's
    // window would wait for that thread to dispatch.
    DWORD owner = GetWindowThreadProcessId(window, NULL);
    RECT monitor = HostMonitorRect(window, owner);
    int width = monitor.right - monitor.left;
    UINT flags = SWP_NOACTIVATE;
    if (owner != GetCurrentThreadId()) flags |= SWP_ASYNCWINDOWPOS;
    SetWindowPos(window, HWND_TOPMOST, monitor.left, monitor.bottom - MARKER_HEIGHT, width,
                 MARKER_HEIGHT, flags);
    HDC dc = GetDC(window);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    bool palettized = GetDeviceCaps(dc, BITSPIXEL) == 8;
    HBRUSH marker = palettized ? HBRUSH(GetStockObject(WHITE_BRUSH)) : CreateSolidBrush(MARKER_BLUE);

    // Row 0 belongs to the left image, row 1 to the right one.
    int shortRow = leftLongWhite ? 1 : 0;
    int longRow = leftLongWhite ? 0 : 1;
    FillMarkerRow(dc, shortRow, 1, width, marker, black);
    FillMarkerRow(dc, longRow, 3, width, marker, black);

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
        PaintMarkerRows(window, SlotEyeOrder(0));
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        PaintMarkerRows(window, SlotEyeOrder(0));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // The default answer activates even a WS_EX_NOACTIVATE window.
        return MA_NOACTIVATE;
    case WM_CLOSE:
        DestroyWindow(window);
        break;
    case WM_NCDESTROY:
        // However the window goes, forget it: the system may hand its handle to another window.
        // The module reference is released by the next hook, never here: this procedure still
        // has to return into the module.
        ExchangeStateIf(MarkerWindowHandle, HWND(NULL), window);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class lives on the host's instance and outlasts this module: a class left behind by an
// earlier load (at another address) or registered by another copy of the plug-in would run
// that code. False when the class cannot be made this module's, which is the case while a
// window of another copy's class is open.
bool RegisterMarkerClass(HINSTANCE instance)
{
    WNDCLASSA registered;
    if (GetClassInfoA(instance, MARKER_CLASS_NAME, &registered)) {
        if (registered.lpfnWndProc == MarkerWindowProc) return true;
        if (!UnregisterClassA(MARKER_CLASS_NAME, instance)) return false;
    }
    WNDCLASSA windowClass = {};
    windowClass.style = MARKER_CLASS_STYLE;
    windowClass.lpfnWndProc = MarkerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = MARKER_CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

// Of two starts taking a reference at once, the second gives its own back: one is held.
bool HoldModuleForWindow()
{
    if (WindowModuleReference) return true;
    HMODULE reference;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&MarkerWindowProc), &reference))
        return false;
    if (ExchangeStateIf(WindowModuleReference, reference, HMODULE(NULL))) FreeLibrary(reference);
    return true;
}

// Only called from a hook: the host holds its own reference while it calls in, so this never
// unloads the code it runs in. A window its thread took along when it ended is gone too. The
// reference is taken out in one exchange, so two hooks at once never give it back twice.
void ReleaseModuleOnceWindowGone()
{
    if (IsWindow(MarkerWindowHandle)) return;
    HMODULE reference = ExchangeState(WindowModuleReference, HMODULE(NULL));
    if (reference) FreeLibrary(reference);
}

HWND CreateMarkerWindow(HINSTANCE instance)
{
    // The reference comes first: the window procedure runs from the creation on.
    if (!RegisterMarkerClass(instance) || !HoldModuleForWindow()) return NULL;
    RECT monitor = HostMonitorRect(NULL, GetCurrentThreadId());
    HWND window = CreateWindowExA(MARKER_WINDOW_EX_STYLE, MARKER_CLASS_NAME, MARKER_WINDOW_TITLE,
                                  WS_POPUP, monitor.left, monitor.bottom - MARKER_HEIGHT,
                                  monitor.right - monitor.left, MARKER_HEIGHT, NULL, NULL,
                                  instance, NULL);
    if (window) {
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
        PaintMarkerRows(window, SlotEyeOrder(0));
    }
    return window;
}

// The window procedure destroys the window before this returns.
void CloseMarkerWindow(HWND window)
{
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
}

} // namespace

extern "C" ResultCode __cdecl QEL_DD8InterlaceStart(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    DPI_AWARENESS_CONTEXT hostAwareness = EnterMarkerDpiAwareness();
    ReadLeftLongWhite(0);
    // One marker window at a time: a second one would stay on top with nothing to close it. A
    // start on another thread may publish its window meanwhile; the later one stays open.
    CloseMarkerWindow(ExchangeState(MarkerWindowHandle, HWND(NULL)));
    HWND window = CreateMarkerWindow(GetModuleHandleA(NULL));
    CloseMarkerWindow(ExchangeState(MarkerWindowHandle, window));
    // A stop on another thread may have given the reference back before the window was
    // published.
    if (window) HoldModuleForWindow();
    ReleaseModuleOnceWindowGone();
    LeaveMarkerDpiAwareness(hostAwareness);
    return window ? RESULT_OK : RESULT_WINDOW_FAILED;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceStop(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    CloseMarkerWindow(ExchangeState(MarkerWindowHandle, HWND(NULL)));
    ReleaseModuleOnceWindowGone();
    return RESULT_OK;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceReversed(uint32_t, uint32_t slotIndex,
                                                       uint32_t reversed)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    DPI_AWARENESS_CONTEXT hostAwareness = EnterMarkerDpiAwareness();
    // One store of the final value: a display hook reading the slot meanwhile never sees the
    // stored setting when the host asked for its inverse. Inverting the value just read keeps
    // repeated calls from accumulating.
    uint32_t leftLongWhite = ReadLeftLongWhiteSetting(0);
    if (reversed) leftLongWhite = leftLongWhite == 0 ? 1 : 0;
    SetSlotEyeOrder(0, leftLongWhite);
    PaintMarkerRows(MarkerWindowHandle, leftLongWhite);
    LeaveMarkerDpiAwareness(hostAwareness);
    return RESULT_OK;
}
