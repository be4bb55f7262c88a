// The interlace marker's parts, as its hooks (interlace_hooks.cpp) use them: the window
// (marker_window.cpp), the choice of the monitor it goes to (host_monitor.cpp), and what keeps
// the module and the window class as long as a window needs them (marker_lifetime.cpp).
#pragma once

#include <windows.h>

#include "plugin/plugin.h"

// marker_window.cpp
// Registers the marker class on `instance` (the host's module) and returns its atom; 0 when a
// class of that name is registered already and cannot be taken back (another copy's, with a
// window open). Sends no message: it runs under the marker window's lock.
ATOM RegisterMarkerClass(HINSTANCE instance, HCURSOR arrow);
// Opens a marker window of the registered class on this thread at the bottom of the host's
// monitor, shown without activation and painted; NULL when it cannot be created.
HWND CreateMarkerWindow(HINSTANCE instance);
// Closes the window on its own thread, waiting until that thread dispatches; NULL: nothing.
void CloseMarkerWindow(HWND window);
// Has the window drawn in slot 0's eye order as it is now: at once on its own thread; from
// another thread at the owner's next dispatch, since only the owner paints it.
void RepaintMarkerWindow(HWND window);

// host_monitor.cpp
// The last two rows of the monitor that shows the host, in physical pixels, for a marker window
// owned by `ownerThread`; the primary monitor's when the process shows no window but markers.
RECT MarkerStripOnHostMonitor(DWORD ownerThread);

// marker_lifetime.cpp
// Every interlace hook that opens or closes a window runs between these two: the module's
// reference is given back only once no window exists and no such hook runs. Ends gives it back
// (or has a thread do so, when a window is still on its way out).
void MarkerHookBegins();
void MarkerHookEnds(HINSTANCE instance);
// Holds the module's reference and makes the class this module's, for a start about to open a
// window; false when the class cannot be made this module's.
bool HoldModuleAndClass(HINSTANCE instance);
// Publishes `window` (of this thread, or NULL) as the open marker window and returns the one it
// replaces (NULL: none).
HWND PublishMarkerWindow(HWND window);
// The open marker window (NULL: none).
HWND OpenMarkerWindow();
// The class's atom while it is this module's, else 0.
ATOM MarkerClassAtom();
// Called by the window procedure at WM_NCDESTROY, however the window goes.
void MarkerWindowDestroyed(HWND window);
// Called by the module's entry point when a thread ends (DLL_THREAD_DETACH, under the loader's
// lock): the thread's windows go with it, and get no message.
void MarkerWindowThreadEnds();
