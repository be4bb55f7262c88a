// Drawing on the host's Direct3D 8 surfaces: format depths, colour packing, span fills straight
// into pixel memory, and the palette search a palettized display needs.
#pragma once

#include <d3d8.h>

#include "plugin/plugin.h"

const uint32_t REFERENCE_COLOUR_COUNT = 7;
const uint32_t REFERENCE_BLACK = 0;
const uint32_t REFERENCE_WHITE = 4;

// The surface's format and size. A surface whose GetDesc fails reads as format 0, size 0,
// whatever it wrote before failing, so it is refused and never locked or drawn on.
D3DSURFACE_DESC DescribeSurface(IDirect3DSurface8 *surface);

// Depth in bits of a D3DFORMAT code; 0 for a format the plug-in cannot draw on.
uint32_t FormatBitsPerPixel(uint32_t format);

// The pixel value of (red, green, blue) in the surface's format, and its size in bytes.
uint32_t PackColour(IDirect3DSurface8 *surface, uint32_t *pixelSize, uint8_t red, uint8_t green,
                    uint8_t blue);

// Paints xStart <= x < xEnd, yStart <= y < yEnd, clipped to the surface, under one lock. The
// lock is handed back unused, RESULT_LOCK_FAILED, when it gives no pixel memory (a null pBits)
// or its rows are closer together than a row of pixels; a negative (bottom-up) pitch is drawn
// on like any other.
ResultCode FillSpan(IDirect3DSurface8 *surface, ColourValue colour, uint32_t xStart,
                    uint32_t yStart, uint32_t xEnd, uint32_t yEnd);

// FillSpan on a surface that DescribeSurface has just described, so that the marker's two fills
// of one image share one GetDesc. The surface is not null.
ResultCode FillDescribedSpan(IDirect3DSurface8 *surface, const D3DSURFACE_DESC &desc,
                             ColourValue colour, uint32_t xStart, uint32_t yStart, uint32_t xEnd,
                             uint32_t yEnd);

// For each wanted entry of the reference colours (black, red, green, yellow, white, blue, cyan),
// the palette index of the device's palette 0 that holds exactly that colour.
ResultCode MatchPaletteColours(IDirect3DDevice8 *device,
                               const uint32_t wanted[REFERENCE_COLOUR_COUNT],
                               uint32_t indices[REFERENCE_COLOUR_COUNT]);
