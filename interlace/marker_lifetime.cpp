// What keeps the marker window's code and class as long as a window needs them: the module's
// one reference to itself and the class registration, both held from the first start until no
// window is left, and the published window, all in the MarkerWindow state (plugin/plugin.h).
#include "interlace/interlace.h"

namespace {

// A new reference to this module, or NULL. Takes the loader's lock, so never under the marker
// window's.
HMODULE NewModuleReference()
{
    HMODULE reference;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCSTR>(&NewModuleReference), &reference)
               ? reference
               : NULL;
}

// Unregisters the class and gives the module's reference back, once no window of the class
// exists and no interlace hook runs. False when no window is published and none runs, but the
// class still has a window, which can only be one on its way out: the reference is then kept
// with the class, for another try. Never called from code that this may unload: the caller
// holds a reference of its own.
bool GiveBackOnceWindowsGone(HINSTANCE instance)
{
    HMODULE reference = NULL;
    LockMarkerWindow();
    if (MarkerWindow.HooksRunning == 0 && !MarkerWindow.Window && MarkerWindow.Reference) {
        if (MarkerWindow.ClassAtom && UnregisterClassA(MAKEINTATOM(MarkerWindow.ClassAtom), instance))
            MarkerWindow.ClassAtom = 0;
        if (!MarkerWindow.ClassAtom) {
            reference = MarkerWindow.Reference;
            MarkerWindow.Reference = NULL;
        }
    }
    bool windowOnItsWay = MarkerWindow.Reference && !reference && MarkerWindow.HooksRunning == 0 &&
                          !MarkerWindow.Window;
    UnlockMarkerWindow();
    if (reference) FreeLibrary(reference);
    return !windowOnItsWay;
}

const int GIVE_BACK_TRIES = 2000; // a millisecond apart

// The thread that gives the reference back for a window that went outside any hook: it holds
// a reference of its own while it runs this code, and lets go of it only in the call that ends
// the thread, which never returns here.
DWORD WINAPI GiveBackFromThread(void *ownReference)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    for (int tries = 0; tries < GIVE_BACK_TRIES && !GiveBackOnceWindowsGone(instance); ++tries)
        Sleep(1);
    FreeLibraryAndExitThread(HMODULE(ownReference), 0);
}

// For a window that went where no hook will give the reference back: with its thread, or
// closed by someone other than a hook. A window procedure cannot free the code it returns into,
// so a thread of the module's own does. That is also safe where a thread ends: the loader
// holds its lock then, which taking a reference takes again (the loader allows that), and the
// new thread only runs once the loader has let go of it, after the ending thread's windows are
// gone; nothing here waits for it.
void GiveBackFromNewThread()
{
    HMODULE own = NewModuleReference();
    if (!own) return;
    HANDLE thread = CreateThread(NULL, 0, GiveBackFromThread, own, 0, NULL);
    if (thread)
        CloseHandle(thread);
    else
        FreeLibrary(own); // not the last: the module still holds its own reference
}

} // namespace

void MarkerHookBegins()
{
    LockMarkerWindow();
    ++MarkerWindow.HooksRunning;
    UnlockMarkerWindow();
}

void MarkerHookEnds(HINSTANCE instance)
{
    LockMarkerWindow();
    --MarkerWindow.HooksRunning;
    UnlockMarkerWindow();
    // The host holds its own reference while it calls in: giving this one back never unloads
    // the code this runs in.
    if (!GiveBackOnceWindowsGone(instance)) GiveBackFromNewThread();
}

bool HoldModuleAndClass(HINSTANCE instance)
{
    // Both outside the lock: they take the loader's lock.
    HMODULE own = NewModuleReference();
    HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
    LockMarkerWindow();
    if (!MarkerWindow.Reference) {
        MarkerWindow.Reference = own;
        own = NULL;
    }
    // Registered under the lock: of two first starts at once, the second finds the first's
    // class rather than meeting its registration half done.
    if (MarkerWindow.Reference && !MarkerWindow.ClassAtom)
        MarkerWindow.ClassAtom = RegisterMarkerClass(instance, arrow);
    bool ready = MarkerWindow.ClassAtom != 0;
    UnlockMarkerWindow();
    if (own) FreeLibrary(own); // one is held already, and the host holds its own
    return ready;
}

HWND PublishMarkerWindow(HWND window)
{
    LockMarkerWindow();
    HWND replaced = MarkerWindow.Window;
    MarkerWindow.Window = window;
    MarkerWindow.OwnerThread = GetCurrentThreadId();
    UnlockMarkerWindow();
    return replaced;
}

HWND OpenMarkerWindow()
{
    LockMarkerWindow();
    HWND window = MarkerWindow.Window;
    UnlockMarkerWindow();
    return window;
}

ATOM MarkerClassAtom()
{
    LockMarkerWindow();
    ATOM atom = MarkerWindow.ClassAtom;
    UnlockMarkerWindow();
    return atom;
}

void MarkerWindowDestroyed(HWND window)
{
    LockMarkerWindow();
    // Forgotten however it goes: the system may hand its handle to another window.
    if (MarkerWindow.Window == window) MarkerWindow.Window = NULL;
    bool outsideHooks = MarkerWindow.HooksRunning == 0 && MarkerWindow.Reference;
    UnlockMarkerWindow();
    if (outsideHooks) GiveBackFromNewThread();
}

void MarkerWindowThreadEnds()
{
    LockMarkerWindow();
    bool ownerEnds = MarkerWindow.Window && MarkerWindow.OwnerThread == GetCurrentThreadId();
    if (ownerEnds) MarkerWindow.Window = NULL;
    UnlockMarkerWindow();
    if (ownerEnds) GiveBackFromNewThread();
}
