// What every part of the plug-in shares: the result codes, the per-slot settings table, and the
// hooks the host driver resolves from the module (their names and ordinals are in QELSIM_DD8.def).
#pragma once

#include <stdint.h>

struct IDirect3DDevice8;
struct IDirect3DSurface8;
struct tagRECT;

typedef uint32_t ResultCode;

const ResultCode RESULT_OK = 0x00000000;
const ResultCode RESULT_BAD_GEOMETRY = 0x00000001;
const ResultCode RESULT_BAD_ARGUMENT = 0x00060001;
const ResultCode RESULT_WINDOW_FAILED = 0x00060005;
const ResultCode RESULT_LOCK_FAILED = 0x00060013;
const ResultCode RESULT_PALETTE_MISMATCH = 0x00060025;

// A colour in the COLORREF layout (red in bits 0-7, blue in bits 16-23); on a palettized
// surface bits 0-7 carry a palette index instead.
typedef uint32_t ColourValue;

struct SlotRecord {
    uint32_t SettingsLoaded; // 1 once the slot's settings were read; 0: read them on next use
    uint32_t LeftLongWhite;  // 0: left image short run, right image long run; else the reverse
};

const uint32_t SLOT_COUNT = 4;

// One record per host slot, zero at load: eye order 0, nothing loaded.
extern SlotRecord SlotTable[SLOT_COUNT];

// The exported hooks. All use __cdecl: the caller removes the arguments, so a hook that reads
// none accepts whatever the host pushes.
extern "C" {
ResultCode __cdecl QEL_DD8PostInitialize(uint32_t hostValue, uint32_t slotIndex, uint32_t requiredA,
                                         void *requiredObject, uint32_t requiredB);
ResultCode __cdecl QEL_DD8PreDeinitialize(uint32_t hostValue, uint32_t slotIndex);
ResultCode __cdecl QEL_DD8PreStart(void);
ResultCode __cdecl QEL_DD8PostStart(void);
ResultCode __cdecl QEL_DD8PreQueue(uint32_t ignored1, uint32_t ignored2, uint32_t ignored3,
                                   uint32_t ignored4, uint32_t ignored5, uint32_t ignored6,
                                   uint32_t ignored7, uint32_t *queueOut);
ResultCode __cdecl QEL_DD8PostQueue(void);
ResultCode __cdecl QEL_DD8PreDisplay(uint32_t hostValue, uint32_t slotIndex,
                                     IDirect3DDevice8 *device, IDirect3DSurface8 *leftSurface,
                                     IDirect3DSurface8 *rightSurface);
ResultCode __cdecl QEL_DD8PostDisplay(void);
ResultCode __cdecl QEL_DD8PrePause(void);
ResultCode __cdecl QEL_DD8PostPause(void);
ResultCode __cdecl QEL_DD8Configure(void);
ResultCode __cdecl QEL_DD8InterlaceStart(uint32_t hostValue, uint32_t slotIndex);
ResultCode __cdecl QEL_DD8InterlaceStop(uint32_t hostValue, uint32_t slotIndex);
ResultCode __cdecl QEL_DD8InterlaceReversed(uint32_t hostValue, uint32_t slotIndex,
                                            uint32_t reversed);
ResultCode __cdecl QEL_DD8PreDisplayRect(uint32_t hostValue, uint32_t slotIndex,
                                         IDirect3DDevice8 *device, IDirect3DSurface8 *leftSurface,
                                         const tagRECT *leftRect, IDirect3DSurface8 *rightSurface,
                                         const tagRECT *rightRect);
ResultCode __cdecl QEL_DD8PostInitializeEx(uint32_t hostValue, uint32_t slotIndex,
                                           uint32_t requiredA, void *requiredObject,
                                           uint32_t requiredB);
}
