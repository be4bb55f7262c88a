// The interlace hooks: QEL_DD8InterlaceStart opens the marker window for slot 0's eye order,
// QEL_DD8InterlaceReversed inverts that order and has the window show it, QEL_DD8InterlaceStop
// closes the window.
#include "interlace/interlace.h"
#include "settings/settings.h"

namespace {

// Present from Windows 10 1607 on; looked up once, so that the module still loads on older
// systems.
SetThreadDpiAwarenessContextFunction ThreadDpiAwarenessSetter()
{
    LockMarkerWindow();
    bool lookedUp = MarkerWindow.DpiAwarenessLookedUp;
    SetThreadDpiAwarenessContextFunction setter = MarkerWindow.SetThreadDpiAwareness;
    UnlockMarkerWindow();
    if (lookedUp) return setter;
    // Outside the lock: both take the loader's lock.
    HMODULE user32 = GetModuleHandleA("user32.dll");
    setter = user32 ? SetThreadDpiAwarenessContextFunction(reinterpret_cast<void *>(
                          GetProcAddress(user32, "SetThreadDpiAwarenessContext")))
                    : NULL;
    LockMarkerWindow();
    MarkerWindow.SetThreadDpiAwareness = setter;
    MarkerWindow.DpiAwarenessLookedUp = true;
    UnlockMarkerWindow();
    return setter;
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

} // namespace

extern "C" ResultCode __cdecl QEL_DD8InterlaceStart(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    DPI_AWARENESS_CONTEXT hostAwareness = EnterMarkerDpiAwareness();
    ReadLeftLongWhite(0);
    HINSTANCE instance = GetModuleHandleA(NULL);
    MarkerHookBegins();
    // One marker window at a time: a second one would stay on top with nothing to close it.
    // The new window replaces the open one as it is published, so that of starts on several
    // threads at once, each finds a window open when it returns (the last one's), and a start
    // that cannot open one leaves none.
    HWND window = HoldModuleAndClass(instance) ? CreateMarkerWindow(instance) : NULL;
    CloseMarkerWindow(PublishMarkerWindow(window));
    MarkerHookEnds(instance);
    LeaveMarkerDpiAwareness(hostAwareness);
    return window ? RESULT_OK : RESULT_WINDOW_FAILED;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceStop(uint32_t, uint32_t slotIndex)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    HINSTANCE instance = GetModuleHandleA(NULL);
    MarkerHookBegins();
    CloseMarkerWindow(PublishMarkerWindow(NULL));
    MarkerHookEnds(instance);
    return RESULT_OK;
}

extern "C" ResultCode __cdecl QEL_DD8InterlaceReversed(uint32_t, uint32_t slotIndex,
                                                       uint32_t reversed)
{
    if (slotIndex != 0) return RESULT_BAD_ARGUMENT;
    DPI_AWARENESS_CONTEXT hostAwareness = EnterMarkerDpiAwareness();
    // One store of the final value: a display hook reading the slot meanwhile never sees the
    // stored setting when the host asked for its inverse. Inverting the value just read keeps
    // repeated calls from accumulating. Stored before the window is asked to repaint, so that
    // its paint draws this order.
    uint32_t leftLongWhite = ReadLeftLongWhiteSetting(0);
    if (reversed) leftLongWhite = leftLongWhite == 0 ? 1 : 0;
    SetSlotEyeOrder(0, leftLongWhite);
    RepaintMarkerWindow(OpenMarkerWindow());
    LeaveMarkerDpiAwareness(hostAwareness);
    return RESULT_OK;
}
