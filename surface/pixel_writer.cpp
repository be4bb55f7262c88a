// The surface pixel writer: every format the plug-in knows, how a colour is packed into it, and
// the span fill and palette search built on that.
#include <intrin.h>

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

// 32- and 16-bit stores at any address: the marker's spans start wherever the rectangle does.
typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedDword;
typedef uint16_t __attribute__((may_alias, aligned(1))) UnalignedWord;

// How many 3-byte pixels are stored directly before the rest of the span is copied from them.
// The copy runs at the speed of a string fill only when its source lies a whole number of
// 64-byte lines behind it (measured: 96, 144 and 192 bytes are fast, 66, 72 and 120 bytes four
// times slower), so 64 pixels, 192 bytes.
const uint32_t THREE_BYTE_SEED_PIXELS = 64;

// Four 3-byte pixels are three 32-bit words; the first THREE_BYTE_SEED_PIXELS are stored that
// way and the rest of the span is a forward copy of the bytes 192 back, which repeats them.
// Kept out of line: inlined, its set-up was hoisted in front of every span of every pixel size.
__attribute__((noinline)) void WriteThreeBytePixels(uint8_t *first, uint32_t count,
                                                     uint32_t pixel)
{
    const uint32_t words[3] = {pixel | (pixel << 24), (pixel >> 8) | (pixel << 16),
                               (pixel >> 16) | (pixel << 8)};
    uint32_t seeded = count < THREE_BYTE_SEED_PIXELS ? count : THREE_BYTE_SEED_PIXELS;
    uint32_t i = 0;
    for (; i + 4 <= seeded; i += 4) {
        UnalignedDword *group = reinterpret_cast<UnalignedDword *>(first + 3 * size_t(i));
        group[0] = words[0];
        group[1] = words[1];
        group[2] = words[2];
    }
    for (; i < seeded; ++i) {
        first[3 * size_t(i)] = uint8_t(pixel);
        first[3 * size_t(i) + 1] = uint8_t(pixel >> 8);
        first[3 * size_t(i) + 2] = uint8_t(pixel >> 16);
    }
    if (count > seeded) __movsb(first + 3 * size_t(seeded), first, 3 * size_t(count - seeded));
}

// Writes count pixels from first on, each stored little-endian in pixelSize bytes (a 3-byte
// pixel as its low, middle and high byte). Every size runs at about the speed of a string fill
// of the same bytes; plain store loops measured two to four times slower for 2 and 3 bytes.
void WritePixels(uint8_t *first, uint32_t count, uint32_t pixelSize, uint32_t pixel)
{
    switch (pixelSize) {
    case 1:
        __stosb(first, uint8_t(pixel), count);
        break;
    case 2:
        // Two pixels a 32-bit word, and the odd one last.
        __stosd(reinterpret_cast<unsigned long *>(first), (pixel & 0xFFFF) * 0x10001u, count / 2);
        if (count & 1) *reinterpret_cast<UnalignedWord *>(first + 2 * size_t(count - 1)) = uint16_t(pixel);
        break;
    case 3:
        WriteThreeBytePixels(first, count, pixel);
        break;
    case 4:
        __stosd(reinterpret_cast<unsigned long *>(first), pixel, count);
        break;
    }
}

// The lowest palette index holding exactly the colour; 256 when none does. An entry is read
// as one 32-bit word, red in its low byte, peFlags (not looked at) in its high byte.
uint32_t FindExactIndex(const PALETTEENTRY palette[256], const uint8_t colour[3])
{
    const UnalignedDword *entries = reinterpret_cast<const UnalignedDword *>(palette);
    uint32_t wanted = colour[0] | (uint32_t(colour[1]) << 8) | (uint32_t(colour[2]) << 16);
    for (uint32_t j = 0; j < 256; ++j)
        if ((entries[j] & 0x00FFFFFF) == wanted) return j;
    return 256;
}

// The palette index nearest to the colour by squared distance; ties go to the lowest index.
uint32_t FindNearestIndex(const PALETTEENTRY palette[256], const uint8_t colour[3])
{
    uint32_t bestDistance = 0xFFFFFFFF, nearest = 0;
    for (uint32_t j = 0; j < 256; ++j) {
        int32_t dr = int32_t(colour[0]) - palette[j].peRed;
        int32_t dg = int32_t(colour[1]) - palette[j].peGreen;
        int32_t db = int32_t(colour[2]) - palette[j].peBlue;
        uint32_t distance = uint32_t(dr * dr + dg * dg + db * db);
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = j;
        }
    }
    return nearest;
}

} // namespace

D3DSURFACE_DESC DescribeSurface(IDirect3DSurface8 *surface)
{
    D3DSURFACE_DESC desc = D3DSURFACE_DESC();
    // A surface that cannot describe itself may still have written a size into desc: that
    // size is not to be believed, so it reads as unknown.
    if (surface->GetDesc(&desc) != D3D_OK) desc = D3DSURFACE_DESC();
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
    return FillDescribedSpan(surface, DescribeSurface(surface), colour, xStart, yStart, xEnd, yEnd);
}

ResultCode FillDescribedSpan(IDirect3DSurface8 *surface, const D3DSURFACE_DESC &desc,
                             ColourValue colour, uint32_t xStart, uint32_t yStart, uint32_t xEnd,
                             uint32_t yEnd)
{
    // One table look-up serves the checks, the packing and the clipping.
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
    // A lock without pixel memory would put the rows at Pitch x y from address 0, which may be
    // the host's own memory; rows closer together than a row of pixels would make the last row
    // run past the locked memory. Such a lock is handed back unused. A bottom-up surface's
    // negative pitch is fine.
    uint32_t rowDistance = locked.Pitch < 0 ? 0u - uint32_t(locked.Pitch) : uint32_t(locked.Pitch);
    if (!locked.pBits || uint64_t(rowDistance) < uint64_t(desc.Width) * pixelSize) {
        surface->UnlockRect();
        return RESULT_LOCK_FAILED;
    }

    // All bounds are unsigned: the painter hands in no column left of the surface, and a row
    // above it is huge, so it clips like one below.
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
    __stosd(reinterpret_cast<unsigned long *>(palette), 0, 256);
    if (device->GetPaletteEntries(0, palette) != D3D_OK) return RESULT_PALETTE_MISMATCH;

    for (uint32_t i = 0; i < REFERENCE_COLOUR_COUNT; ++i) {
        if (!wanted[i]) continue;
        // The lowest exact index is what the nearest-colour search with ties to the lowest
        // index finds too, at a fraction of the cost; the search runs only when there is none.
        uint32_t exact = FindExactIndex(palette, ReferenceColours[i]);
        if (exact < 256) {
            indices[i] = exact;
            continue;
        }
        indices[i] = FindNearestIndex(palette, ReferenceColours[i]);
        return RESULT_PALETTE_MISMATCH;
    }
    return RESULT_OK;
}
