// The frame-pair painter shared by both display hooks.
#pragma once

#include <windows.h>

#include "plugin/plugin.h"

// Marks the last row of each image's rectangle: a run of marker colour from the left edge (a
// quarter or three quarters of the width, by eye order), black for the rest of the row.
ResultCode PaintFramePairMarker(uint32_t leftLongWhite, IDirect3DDevice8 *device,
                                IDirect3DSurface8 *leftSurface, const RECT *leftRect,
                                IDirect3DSurface8 *rightSurface, const RECT *rightRect);

// PaintFramePairMarker on the whole of both surfaces, each rectangle {0, 0, Width, Height} from
// the same GetDesc that the fills then use.
ResultCode PaintWholeSurfacePair(uint32_t leftLongWhite, IDirect3DDevice8 *device,
                                 IDirect3DSurface8 *leftSurface, IDirect3DSurface8 *rightSurface);
