// Many thousands of random frame pairs against a model of the marker written here from the
// rules, not from the painter's code: formats, sizes, pitch padding, rectangles of every kind,
// eye orders, missing arguments, palettes and refused locks, on guard-paged doubles. Every case
// checks the exact result code and every byte of both surfaces' memory.
//
// Seeded and reproducible: QEL_RANDOM_SEED=S picks the run, QEL_RANDOM_CASES=N its length; a
// failure prints the seed of its case.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <random>

#include "marker/marker.h"
#include "support/device_double.h"
#include "support/surface_double.h"
#include "support/surface_image.h"

namespace {

struct ModelFormat {
    D3DFORMAT code;
    uint32_t size;    // bytes per pixel as the surface stores them
    int depth;        // 0: the painter cannot draw on it
    bool drawable;    // a fill accepts it
    uint32_t blue;    // blue as stored, when a non-palettized left surface chose the colours
};

const ModelFormat ModelFormats[] = {
    {D3DFMT_R8G8B8, 3, 24, true, 0x0000FF},   {D3DFMT_A8R8G8B8, 4, 32, true, 0x0000FF},
    {D3DFMT_X8R8G8B8, 4, 32, true, 0x0000FF}, {D3DFMT_R5G6B5, 2, 16, true, 0x001F},
    {D3DFMT_X1R5G5B5, 2, 15, true, 0x001F},   {D3DFMT_A1R5G5B5, 2, 15, true, 0x001F},
    {D3DFMT_A4R4G4B4, 2, 16, true, 0x000F},   {D3DFMT_X4R4G4B4, 2, 16, true, 0x000F},
    {D3DFMT_A8R3G3B2, 2, 16, true, 0x0003},   {D3DFMT_R3G3B2, 1, 8, true, 0x03},
    {D3DFMT_P8, 1, 8, true, 0x00}, // blue's red component, 0, taken as an index               {D3DFMT_A8P8, 2, 8, false, 0},
    {D3DFMT_A8, 1, 0, false, 0},              {D3DFORMAT(19), 2, 0, false, 0},
};

enum PaletteKind { NO_DEVICE, GOOD, NO_WHITE, NO_BLACK, UNREADABLE };

// How a palette index is stored on a format when an 8-bit left surface chose the colours:
// as the colour whose red is that index.
uint32_t IndexAsPixel(const ModelFormat &f, uint32_t index)
{
    switch (f.code) {
    case D3DFMT_P8: return index;
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return index << 16;
    case D3DFMT_R5G6B5: return (index >> 3) << 11;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return (index >> 3) << 10;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return (index >> 4) << 8;
    default: return (index >> 5) << 5; // 3-3-2
    }
}

struct Image {
    const ModelFormat *format;
    std::unique_ptr<SurfaceDouble> surface;
    uint32_t width, height, refuseFrom;
};

struct Case {
    Image left, right;
    bool sameSurface;
    RECT leftRect, rightRect;
    bool nullLeft, nullRight, nullLeftRect, nullRightRect;
    uint32_t eyeOrder;
    PaletteKind palette;
    int whiteIndex, blackIndex;
};

LONG RandomCoordinate(std::mt19937 &random, uint32_t extent)
{
    switch (random() % 8) {
    case 0: return LONG(random() % 8) - 8;                         // just off the left/top
    case 1: return LONG(extent + random() % 8);                    // at or past the edge
    case 2: return random() % 2 ? INT_MIN + LONG(random() % 4) : INT_MAX - LONG(random() % 4);
    case 3: return LONG(random());                                 // anything
    default: return LONG(random() % (extent + 1));                 // inside
    }
}

RECT RandomRect(std::mt19937 &random, uint32_t width, uint32_t height)
{
    RECT r;
    r.left = RandomCoordinate(random, width);
    r.top = RandomCoordinate(random, height);
    switch (random() % 6) {
    case 0: // independent corners: often inverted, sometimes huge
        r.right = RandomCoordinate(random, width);
        r.bottom = RandomCoordinate(random, height);
        break;
    case 1: // empty
        r.right = random() % 2 ? r.left : r.left + LONG(random() % 5);
        r.bottom = random() % 2 ? r.top : r.top + LONG(random() % 5);
        break;
    default: // a sensible size from the corner, wrapping where the corner is extreme
        r.right = LONG(uint32_t(r.left) + random() % (width + 6));
        r.bottom = LONG(uint32_t(r.top) + random() % (height + 6));
    }
    return r;
}

Image RandomImage(std::mt19937 &random, const ModelFormat &format)
{
    Image image;
    image.format = &format;
    image.width = random() % 5 == 0 ? random() % 4 : random() % 70;
    image.height = random() % 5 == 0 ? random() % 3 : random() % 24;
    image.surface.reset(new SurfaceDouble(format.code, image.width, image.height, format.size, random() % 10));
    image.refuseFrom = random() % 6 == 0 ? random() % 3 : UINT32_MAX;
    image.surface->RefuseLocksFrom(image.refuseFrom);
    return image;
}

Case RandomCase(std::mt19937 &random)
{
    Case c;
    const size_t formats = sizeof(ModelFormats) / sizeof(ModelFormats[0]);
    const ModelFormat &leftFormat = ModelFormats[random() % formats];
    c.left = RandomImage(random, leftFormat);
    c.sameSurface = random() % 8 == 0;
    if (!c.sameSurface) c.right = RandomImage(random, random() % 4 ? leftFormat : ModelFormats[random() % formats]);
    const Image &right = c.sameSurface ? c.left : c.right;
    c.leftRect = RandomRect(random, c.left.width, c.left.height);
    if (random() % 4) {
        // Usually the same size, somewhere on the right surface.
        c.rightRect.left = RandomCoordinate(random, right.width);
        c.rightRect.top = RandomCoordinate(random, right.height);
        c.rightRect.right = LONG(uint32_t(c.rightRect.left) + uint32_t(c.leftRect.right) - uint32_t(c.leftRect.left));
        c.rightRect.bottom = LONG(uint32_t(c.rightRect.top) + uint32_t(c.leftRect.bottom) - uint32_t(c.leftRect.top));
    } else {
        c.rightRect = RandomRect(random, right.width, right.height);
    }
    c.nullLeft = random() % 40 == 0;
    c.nullRight = random() % 40 == 0;
    c.nullLeftRect = random() % 40 == 0;
    c.nullRightRect = random() % 40 == 0;
    c.eyeOrder = random() % 2 ? 0 : (random() % 2 ? 1 : uint32_t(random()));
    c.palette = random() % 6 < 2 ? PaletteKind(random() % 5) : GOOD;
    c.whiteIndex = int(random() % 256);
    do c.blackIndex = int(random() % 256); while (c.blackIndex == c.whiteIndex);
    return c;
}

// One span fill as the rules describe it: refuse, lock, write the clipped pixels, unlock.
ResultCode ModelFill(Image &image, int &locksSoFar, ExpectedMemory &expected, uint32_t pixel,
                     uint64_t xStart, uint64_t xEnd, uint64_t y, bool hasRow)
{
    if (!image.format->drawable) return RESULT_BAD_ARGUMENT;
    if (uint32_t(locksSoFar++) >= image.refuseFrom) return RESULT_LOCK_FAILED;
    if (hasRow && y < image.height)
        for (uint64_t x = xStart; x < xEnd && x < image.width; ++x)
            expected.Paint(uint32_t(y), uint32_t(x), uint32_t(x + 1), pixel, image.format->size);
    return RESULT_OK;
}

uint32_t Mod32(int64_t value) { return uint32_t(uint64_t(value)); }

// The expected result; paints the expected pixels into the two expectations.
ResultCode Model(Case &c, ExpectedMemory &expectedLeft, ExpectedMemory &expectedRight)
{
    if (c.nullLeft || c.nullRight || c.nullLeftRect || c.nullRightRect) return RESULT_BAD_GEOMETRY;
    const RECT &l = c.leftRect, &r = c.rightRect;
    if (l.right < l.left || l.bottom < l.top || r.right < r.left || r.bottom < r.top) return RESULT_BAD_GEOMETRY;
    int64_t w = int64_t(l.right) - l.left, h = int64_t(l.bottom) - l.top;
    if (int64_t(r.right) - r.left != w || int64_t(r.bottom) - r.top != h) return RESULT_BAD_GEOMETRY;

    Image &right = c.sameSurface ? c.left : c.right;
    uint32_t marker = 0, black = 0;
    if (c.left.format->depth == 8) {
        if (c.palette == NO_DEVICE || c.palette == UNREADABLE || c.palette == NO_WHITE || c.palette == NO_BLACK)
            return RESULT_PALETTE_MISMATCH;
    }
    // Run lengths with the product taken modulo 2^32, as the marker defines them.
    uint32_t width32 = uint32_t(w);
    uint32_t shortRun = width32 / 4, longRun = uint32_t(3u * width32) / 4;
    uint32_t leftRun = c.eyeOrder ? longRun : shortRun, rightRun = c.eyeOrder ? shortRun : longRun;

    struct Target {
        Image *image;
        ExpectedMemory *expected;
        const RECT *rect;
        uint32_t run;
    } targets[2] = {{&c.left, &expectedLeft, &l, leftRun}, {&right, c.sameSurface ? &expectedLeft : &expectedRight, &r, rightRun}};
    int leftLocks = 0, rightLocks = 0;
    for (Target &t : targets) {
        int &locks = t.image == &c.left ? leftLocks : rightLocks;
        const ModelFormat &f = *t.image->format;
        if (c.left.format->depth == 8) {
            marker = IndexAsPixel(f, uint32_t(c.whiteIndex));
            black = IndexAsPixel(f, uint32_t(c.blackIndex));
        } else {
            marker = f.blue;
            black = 0;
        }
        // Coordinates as the surface sees them: unsigned 32-bit.
        uint32_t x0 = Mod32(t.rect->left), y = Mod32(int64_t(t.rect->top) + h - 1);
        uint32_t runEnd = x0 + t.run, rowEnd = x0 + width32;
        bool hasRow = h > 0 && y != UINT32_MAX;
        ResultCode result = ModelFill(*t.image, locks, *t.expected, marker, x0, runEnd, y, hasRow);
        if (result != RESULT_OK) return result;
        result = ModelFill(*t.image, locks, *t.expected, black, runEnd, rowEnd, y, hasRow);
        if (result != RESULT_OK) return result;
    }
    return RESULT_OK;
}

Palette CasePalette(const Case &c)
{
    Palette palette = GreyPalette();
    if (c.palette != NO_BLACK) palette[c.blackIndex] = {0, 0, 0, 0};
    palette[c.whiteIndex] = c.palette == NO_WHITE ? PALETTEENTRY{255, 254, 255, 0} : PALETTEENTRY{255, 255, 255, 0};
    return palette;
}

unsigned long EnvironmentNumber(const char *name, unsigned long fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 0) : fallback;
}

TEST(RandomFramePairs, MatchTheModelByteForByte)
{
    const unsigned long seed = EnvironmentNumber("QEL_RANDOM_SEED", 20261222);
    const unsigned long cases = EnvironmentNumber("QEL_RANDOM_CASES", 20000);
    std::printf("seed %lu, %lu cases (QEL_RANDOM_SEED, QEL_RANDOM_CASES)\n", seed, cases);
    unsigned long failed = 0, marked = 0;
    for (unsigned long i = 0; i < cases && failed < 5; ++i) {
        const unsigned long caseSeed = seed * 1000003UL + i;
        std::mt19937 random(caseSeed);
        Case c = RandomCase(random);
        ExpectedMemory expectedLeft(*c.left.surface);
        std::unique_ptr<ExpectedMemory> expectedRight(new ExpectedMemory(c.sameSurface ? *c.left.surface : *c.right.surface));
        ResultCode want = Model(c, expectedLeft, *expectedRight);

        Palette palette = CasePalette(c);
        PaletteDevice device(palette, c.palette == UNREADABLE ? D3DERR_INVALIDCALL : D3D_OK);
        IDirect3DSurface8 *right = c.sameSurface ? c.left.surface.get() : c.right.surface.get();
        ResultCode got = PaintFramePairMarker(c.eyeOrder, c.palette == NO_DEVICE ? nullptr : device.Device(),
                                              c.nullLeft ? nullptr : c.left.surface.get(),
                                              c.nullLeftRect ? nullptr : &c.leftRect, c.nullRight ? nullptr : right,
                                              c.nullRightRect ? nullptr : &c.rightRect);
        bool locksBalanced = !c.left.surface->Locked() && (c.sameSurface || !c.right.surface->Locked());
        testing::AssertionResult leftOk = expectedLeft.Matches();
        testing::AssertionResult rightOk = c.sameSurface ? testing::AssertionSuccess() : expectedRight->Matches();
        if (got == RESULT_OK) ++marked;
        if (got != want || !leftOk || !rightOk || !locksBalanced) {
            ++failed;
            ADD_FAILURE() << "case seed " << caseSeed << " (case " << i << "): result 0x" << std::hex << got
                          << ", model 0x" << want << std::dec << "; left {" << c.leftRect.left << "," << c.leftRect.top
                          << "," << c.leftRect.right << "," << c.leftRect.bottom << "} right {" << c.rightRect.left
                          << "," << c.rightRect.top << "," << c.rightRect.right << "," << c.rightRect.bottom
                          << "}; left memory: " << leftOk.message() << "; right memory: " << rightOk.message()
                          << (locksBalanced ? "" : "; a surface was left locked");
        }
    }
    std::printf("%lu cases painted RESULT_OK\n", marked);
    EXPECT_GT(marked, cases / 10) << "the generator should reach the drawing paths often";
}

} // namespace
