// What every part of the plug-in shares: the hooks and result codes, and the whole of the
// plug-in's state (the exports' names and ordinals are in QELSIM_DD8.def).
#pragma once

#include <windows.h>

#include <stdint.h>

#include "plugin/hooks.h"

// A colour in the COLORREF layout (red in bits 0-7, blue in bits 16-23); on a palettized
// surface bits 0-7 carry a palette index instead.
typedef uint32_t ColourValue;

// Hooks may run on several host threads at once, and the marker window's repaints run on the
// thread that opened it: both fields are read and written whole, only with the functions
// further down, so that no compiler may split, repeat or cache a store.
struct SlotRecord {
    // Set by the initialisation hooks and the rectangle display hook, cleared by
    // QEL_DD8PreDeinitialize, on whichever host thread calls. 1: the slot's settings were read;
    // 0: read them on next use.
    volatile LONG SettingsLoaded;
    // Written by every settings read and by a reversal (slot 0), on whichever host thread
    // calls; read by the display hooks and the marker window's paints. 0: left image short
    // run, right image long run; anything else: the reverse.
    volatile LONG LeftLongWhite;
};

const uint32_t SLOT_COUNT = QEL_DD8_SLOT_COUNT;

typedef DPI_AWARENESS_CONTEXT(WINAPI *SetThreadDpiAwarenessContextFunction)(DPI_AWARENESS_CONTEXT);

// The interlace marker window and what keeps it working: one object, guarded by one spin lock.
// Every field but Lock is read and written only while Lock is held, and Lock is held only
// across calls that send no message and do not take the loader's lock (so never across
// CreateWindowExA, SendMessageA, DestroyWindow, SetWindowPos, GetModuleHandleExA, CreateThread
// or FreeLibrary): a window procedure, or a thread ending under the loader's lock, can then
// always take it. Whenever the lock is free:
// - Reference is held while ClassAtom is non-zero, and while a start that took it runs: the
//   class is registered from this module's code only while the module keeps itself loaded.
// - ClassAtom is non-zero while a window of the class exists, since the system refuses to
//   unregister a class that has windows; so the module holds its reference while a window
//   exists. Once no window is left and no interlace hook runs, the hook that ends last, or a
//   thread started where a window went outside any hook, unregisters the class and gives the
//   reference back (a window cannot free the code it returns into).
// - Window is NULL or a window of the class that exists, owned by OwnerThread: it is forgotten
//   when it is destroyed, and when its thread ends, which takes the window without a message.
struct MarkerWindowState {
    volatile LONG Lock; // 0: free; 1: held
    // The open marker window: the one that the last start to finish opened; NULL: none.
    HWND Window;
    DWORD OwnerThread; // the thread that opened it
    // Starts and stops between MarkerHookBegins and MarkerHookEnds.
    LONG HooksRunning;
    // The module's one reference to itself; NULL: none held.
    HMODULE Reference;
    // The class on the host's instance, registered by this module; 0: not registered by it.
    ATOM ClassAtom;
    // SetThreadDpiAwarenessContext, once looked up (NULL where the system has none).
    SetThreadDpiAwarenessContextFunction SetThreadDpiAwareness;
    bool DpiAwarenessLookedUp;
};

// The plug-in's whole state, zero at load (plugin_state.cpp).
// One record per host slot; zero: eye order 0, nothing loaded.
extern SlotRecord SlotTable[SLOT_COUNT];
// Zero: no window, no reference, no class, lock free, nothing looked up.
extern MarkerWindowState MarkerWindow;

// A slot's eye order and loaded flag, read and written whole.
inline uint32_t SlotEyeOrder(uint32_t slot) { return uint32_t(SlotTable[slot].LeftLongWhite); }
inline void SetSlotEyeOrder(uint32_t slot, uint32_t leftLongWhite)
{
    InterlockedExchange(&SlotTable[slot].LeftLongWhite, LONG(leftLongWhite));
}
inline bool SlotSettingsLoaded(uint32_t slot) { return SlotTable[slot].SettingsLoaded != 0; }
inline void SetSlotSettingsLoaded(uint32_t slot, bool loaded)
{
    InterlockedExchange(&SlotTable[slot].SettingsLoaded, loaded ? 1 : 0);
}

// Takes and frees MarkerWindow.Lock (plugin_state.cpp).
void LockMarkerWindow();
void UnlockMarkerWindow();
