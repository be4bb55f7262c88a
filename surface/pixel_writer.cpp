// The surface pixel writer: every format the plug-in knows, how a colour is packed into it, and
// the span fill and palette search built on that.
#include <intrin.h>
#include <string.h>

#include "surface/surface.h"

namespace {

enum Packing { PACK_NONE, PACK_888, PACK_565, PACK_555, PACK_444, PACK_332, PACK_INDEX };

struct SurfaceFormat {
    uint32_t code;
    uint8_t depth;
    uint8_t pixelSize;
    Packing packing;
};

// Alpha and unused bits are always written as 0. The 5-5-5 formats report depth 15, and A8P8
// has a depth but no pixel size: it passes the palette search and is then refused by the fill.
const SurfaceFormat SurfaceFormats[] = {
    {D3DFMT_R8G8B8, 24, 3, PACK_888},   {D3DFMT_A8R8G8B8, 32, 4, PACK_888},
    {D3DFMT_X8R8G8B8, 32, 4, PACK_888}, {D3DFMT_R5G6B5, 16, 2, PACK_565},
    {D3DFMT_X1R5G5B5, 15, 2, PACK_555}, {D3DFMT_A1R5G5B5, 15, 2, PACK_555},
    {D3DFMT_A4R4G4B4, 16, 2, PACK_444}, {D3DFMT_R3G3B2, 8, 1, PACK_332},
    {D3DFMT_A8, 0, 0, PACK_NONE},       {D3DFMT_A8R3G3B2, 16, 2, PACK_332},
    {D3DFMT_X4R4G4B4, 16, 2, PACK_444}, {D3DFMT_A8P8, 8, 0, PACK_NONE},
    {D3DFMT_P8, 8, 1, PACK_INDEX},
};

const uint8_t ReferenceColours[REFERENCE_COLOUR_COUNT][3] = {
    {0, 0, 0},   {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
    {255, 255, 255}, {0, 0, 255}, {0, 255, 255},
};

const SurfaceFormat *FindSurfaceFormat(uint32_t code)
{
    for (const SurfaceFormat &format : SurfaceFormats)
        if (format.code == code) return &format;
    return NULL;
}

uint32_t PackComponents(Packing packing, uint32_t r, uint32_t g, uint32_t b)
{
    switch (packing) {
    case PACK_888: return (r << 16) | (g << 8) | b;
    case PACK_565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PACK_555: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PACK_444: return ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case PACK_332: return ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6);
    case PACK_INDEX: return r;
    case PACK_NONE: break;
    }
    return 0;
}

// Writes count pixels from first on, each stored little-endian in pixelSize bytes (a 3-byte
// pixel as its low, middle and high byte). One fill per size, so that a marker row costs about
// what a plain fill does. Four-byte pixels use the string store: a plain store loop runs at a
// speed that depends on where the linker happens to place it.
void WritePixels(uint8_t *first, uint32_t count, uint32_t pixelSize, uint32_t pixel)
{
    switch (pixelSize) {
    case 1:
        memset(first, int(pixel & 0xFF), count);
        break;
    case 2: {
        uint16_t value = uint16_t(pixel);
        for (uint32_t i = 0; i < count; ++i) memcpy(first + 2 * size_t(i), &value, 2);
        break;
    }
    case 3:
        for (uint32_t i = 0; i < count; ++i) {
            first[3 * size_t(i)] = uint8_t(pixel);
            first[3 * size_t(i) + 1] = uint8_t(pixel >> 8);
            first[3 * size_t(i) + 2] = uint8_t(pixel >> 16);
        }
        break;
    case 4:
        __stosd(reinterpret_cast<unsigned long *>(first), pixel, count);
        break;
    }
}

} // namespace

D3DSURFACE_DESC DescribeSurface(IDirect3DSurface8 *surface)
{
    D3DSURFACE_DESC desc;
    memset(&desc, 0, sizeof(desc));
    surface->GetDesc(&desc);
    return desc;
}

uint32_t FormatBitsPerPixel(uint32_t format)
{
    const SurfaceFormat *known = FindSurfaceFormat(format);
    return known ? known->depth : 0;
}

uint32_t PackColour(IDirect3DSurface8 *surface, uint32_t *pixelSize, uint8_t red, uint8_t green,
                    uint8_t blue)
{
    if (!surface) return 0;
    *pixelSize = 0;
    const SurfaceFormat *format = FindSurfaceFormat(DescribeSurface(surface).Format);
    if (!format || format->pixelSize == 0) return 0;
    *pixelSize = format->pixelSize;
    return PackComponents(format->packing, red, green, blue);
}

ResultCode FillSpan(IDirect3DSurface8 *surface, ColourValue colour, uint32_t xStart,
                    uint32_t yStart, uint32_t xEnd, uint32_t yEnd)
{
    if (!surface) return RESULT_BAD_ARGUMENT;
    // One GetDesc and one table look-up serve the checks, the packing and the clipping.
    D3DSURFACE_DESC desc = DescribeSurface(surface);
    const SurfaceFormat *format = FindSurfaceFormat(desc.Format);
    if (!format || format->depth == 0) return RESULT_BAD_ARGUMENT;
    if (format->depth == 8 && desc.Format != D3DFMT_R3G3B2 && desc.Format != D3DFMT_P8)
        return RESULT_BAD_ARGUMENT;

    // What PackColour gives for this surface; every format left here has a pixel size.
    uint32_t pixelSize = format->pixelSize;
    uint32_t pixel = PackComponents(format->packing, colour & 0xFF, (colour >> 8) & 0xFF,
                                    (colour >> 16) & 0xFF);

    D3DLOCKED_RECT locked;
    if (surface->LockRect(&locked, NULL, 0) != D3D_OK) return RESULT_LOCK_FAILED;

    // All bounds are unsigned: coordinates left of or above the surface are huge, so they clip.
    uint32_t columnEnd = xEnd < desc.Width ? xEnd : desc.Width;
    if (xStart < columnEnd) {
        for (uint32_t y = yStart; y < yEnd && y < desc.Height; ++y) {
            uint8_t *row = static_cast<uint8_t *>(locked.pBits) + ptrdiff_t(locked.Pitch) * ptrdiff_t(y);
            WritePixels(row + pixelSize * xStart, columnEnd - xStart, pixelSize, pixel);
        }
    }

    surface->UnlockRect();
    return RESULT_OK;
}

ResultCode MatchPaletteColours(IDirect3DDevice8 *device,
                               const uint32_t wanted[REFERENCE_COLOUR_COUNT],
                               uint32_t indices[REFERENCE_COLOUR_COUNT])
{
    // Without a device there is no palette to read: the same answer as a failing read.
    if (!device) return RESULT_PALETTE_MISMATCH;
    PALETTEENTRY palette[256];
    memset(palette, 0, sizeof(palette));
    if (device->GetPaletteEntries(0, palette) != D3D_OK) return RESULT_PALETTE_MISMATCH;

    for (uint32_t i = 0; i < REFERENCE_COLOUR_COUNT; ++i) {
        if (!wanted[i]) continue;
        const uint8_t *reference = ReferenceColours[i];
        uint32_t bestDistance = 0xFFFFFFFF;
        indices[i] = 0;
        for (uint32_t j = 0; j < 256; ++j) {
            int32_t dr = int32_t(reference[0]) - palette[j].peRed;
            int32_t dg = int32_t(reference[1]) - palette[j].peGreen;
            int32_t db = int32_t(reference[2]) - palette[j].peBlue;
            uint32_t distance = uint32_t(dr * dr + dg * dg + db * db);
            // Strictly less: ties go to the lowest index.
            if (distance < bestDistance) {
                bestDistance = distance;
                indices[i] = j;
            }
        }
        if (bestDistance != 0) return RESULT_PALETTE_MISMATCH;
    }
    return RESULT_OK;
}
