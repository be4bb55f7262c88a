// What every part of the plug-in shares: the public hook declarations and result codes, and the
// per-slot settings table (the exports' names and ordinals are in QELSIM_DD8.def).
#pragma once

#include <stdint.h>

// The result codes and the hooks' prototypes, as hosts see them.
#include "QELSIM_DD8.h"

// A colour in the COLORREF layout (red in bits 0-7, blue in bits 16-23); on a palettized
// surface bits 0-7 carry a palette index instead.
typedef uint32_t ColourValue;

struct SlotRecord {
    uint32_t SettingsLoaded; // 1 once the slot's settings were read; 0: read them on next use
    uint32_t LeftLongWhite;  // 0: left image short run, right image long run; else the reverse
};

const uint32_t SLOT_COUNT = QEL_DD8_SLOT_COUNT;

// One record per host slot, zero at load: eye order 0, nothing loaded.
extern SlotRecord SlotTable[SLOT_COUNT];
