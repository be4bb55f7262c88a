// The two display hooks: a pair of whole surfaces, or a pair of rectangles of surfaces.
#include <d3d8.h>

#include "marker/marker.h"
#include "settings/settings.h"

extern "C" ResultCode __cdecl QEL_DD8PreDisplay(uint32_t, uint32_t slotIndex,
                                                IDirect3DDevice8 *device,
                                                IDirect3DSurface8 *leftSurface,
                                                IDirect3DSurface8 *rightSurface)
{
    if (slotIndex >= SLOT_COUNT) return RESULT_BAD_ARGUMENT;
    // Uses the eye order as the slot holds it; this hook never loads settings.
    return PaintWholeSurfacePair(SlotEyeOrder(slotIndex), device, leftSurface,
                                 rightSurface);
}

extern "C" ResultCode __cdecl QEL_DD8PreDisplayRect(uint32_t, uint32_t slotIndex,
                                                    IDirect3DDevice8 *device,
                                                    IDirect3DSurface8 *leftSurface,
                                                    const RECT *leftRect,
                                                    IDirect3DSurface8 *rightSurface,
                                                    const RECT *rightRect)
{
    if (slotIndex >= SLOT_COUNT) return RESULT_BAD_ARGUMENT;
    if (!SlotSettingsLoaded(slotIndex)) LoadSlotSettings(slotIndex);
    return PaintFramePairMarker(SlotEyeOrder(slotIndex), device, leftSurface,
                                leftRect, rightSurface, rightRect);
}
