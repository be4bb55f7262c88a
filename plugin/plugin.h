// What every part of the plug-in shares: the hooks and result codes, and the whole of the
// plug-in's state (the exports' names and ordinals are in QELSIM_DD8.def).
#pragma once

#include <windows.h>

#include <stdint.h>

#include "plugin/hooks.h"

// A colour in the COLORREF layout (red in bits 0-7, blue in bits 16-23); on a palettized
// surface bits 0-7 carry a palette index instead.
typedef uint32_t ColourValue;

// Hooks may run on several host threads at once and the marker window's repaints run on the
// thread that started it: every field below is read and written whole, with the functions
// further down, so that no compiler may split, repeat or cache a store.
struct SlotRecord {
    // Written by the initialisation hooks and the rectangle display hook, on the host's
    // thread. 1: the slot's settings were read; 0: read them on next use.
    volatile LONG SettingsLoaded;
    // Written by every settings read and by a reversal (slot 0), on whichever host thread
    // calls; read by the display hooks and the marker window's repaints. 0: left image short
    // run, right image long run; anything else: the reverse.
    volatile LONG LeftLongWhite;
};

const uint32_t SLOT_COUNT = QEL_DD8_SLOT_COUNT;

// The plug-in's whole state, zero at load (plugin_state.cpp).
// One record per host slot; zero: eye order 0, nothing loaded.
extern SlotRecord SlotTable[SLOT_COUNT];
// The open marker window, published by the start hook of the thread that owns it and cleared
// by whoever closes it or by its own destruction; NULL: none (never created, closed, or
// creation failed).
extern HWND volatile MarkerWindowHandle;
// One reference to this module, taken by a start before it creates a window and given back by
// a later start or stop once no window exists, so that a host unloading the plug-in cannot take
// the window procedure away; NULL: none held.
extern HMODULE volatile WindowModuleReference;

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

// Takes what a state pointer holds and leaves `replacement` there, in one step: of two threads
// taking the same value, only one gets it.
template <typename Handle> Handle ExchangeState(Handle volatile &state, Handle replacement)
{
    return Handle(InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&state),
                                             PVOID(replacement)));
}

// Stores `replacement` only while the state still holds `expected`; returns what it held.
template <typename Handle>
Handle ExchangeStateIf(Handle volatile &state, Handle replacement, Handle expected)
{
    return Handle(InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile *>(&state),
                                                    PVOID(replacement), PVOID(expected)));
}
