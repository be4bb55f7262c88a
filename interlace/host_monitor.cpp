// Which monitor the marker window goes to: the one that shows the host's window, chosen again at
// every start, reversal and repaint.
#include "interlace/interlace.h"

namespace {

const int MARKER_HEIGHT = 2;

// Never the host: a marker window is a visible window of its thread too, and a start's new
// window exists beside the one it replaces for a moment.
bool IsMarkerWindow(HWND window, ATOM markerClass)
{
    return markerClass && GetClassLongA(window, GCW_ATOM) == markerClass;
}

struct ThreadWindowSearch {
    ATOM markerClass;
    HWND found;
};

BOOL CALLBACK TakeFirstVisibleWindow(HWND window, LPARAM context)
{
    ThreadWindowSearch *search = reinterpret_cast<ThreadWindowSearch *>(context);
    if (IsMarkerWindow(window, search->markerClass) || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The window that shows the host: the active window of the thread that owns the marker, else
// that thread's first visible top-level window, else the foreground window when it is this
// process's; a marker window at none of these steps (the system activates one when the host's
// last window goes); NULL when the process shows no other window. Asked about the owner thread,
// whichever thread calls.
HWND HostWindow(DWORD ownerThread)
{
    const ATOM markerClass = MarkerClassAtom();
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(ownerThread, &thread) && thread.hwndActive &&
        !IsMarkerWindow(thread.hwndActive, markerClass))
        return thread.hwndActive;
    ThreadWindowSearch search = {markerClass, NULL};
    EnumThreadWindows(ownerThread, TakeFirstVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground && !IsMarkerWindow(foreground, markerClass))
        GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId() ? foreground : NULL;
}

} // namespace

// The hooks ask per-monitor DPI aware, and the window procedure runs with the window's
// awareness, which is the same: physical pixels. The primary monitor's rectangle is
// {0, 0, SM_CXSCREEN, SM_CYSCREEN} by definition and is read from the screen metrics, as on a
// desktop of one monitor; another monitor's is its whole rectangle (not its work area: the
// marker covers the screen's last rows, task bar or not).
RECT MarkerStripOnHostMonitor(DWORD ownerThread)
{
    HWND host = HostWindow(ownerThread);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (host && GetMonitorInfoA(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor) &&
        !(monitor.dwFlags & MONITORINFOF_PRIMARY))
        area = monitor.rcMonitor;
    RECT strip = {area.left, area.bottom - MARKER_HEIGHT, area.right, area.bottom};
    return strip;
}
