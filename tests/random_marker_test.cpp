// Many thousands of random frame pairs against a model of the marker written here from the
// rules, not from the painter's code: formats, sizes, pitch padding, bottom-up rows, rectangles
// of every kind, eye orders, missing arguments, palettes, refused locks and surfaces that lie
// about their pitch or their pixels or fail to describe themselves, on guard-paged doubles.
// Every case checks the exact result code and every byte of both surfaces' memory.
//
// Seeded and reproducible: QEL_RANDOM_SEED=S picks the run, QEL_RANDOM_CASES=N its length; a
// failure prints the seed of its case.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <iterator>
#include <random>
#include <vector>

#include "marker/marker.h"
#include "support/device_double.h"
#include "support/surface_double.h"
#include "support/surface_image.h"
#include "tools/host_support/format_rules.h"

namespace {

// Every format the plug-in knows, and one it does not.
std::vector<FormatRule> ModelFormats()
{
    std::vector<FormatRule> formats(std::begin(FormatRules), std::end(FormatRules));
    formats.push_back(RuleFor(D3DFORMAT(19)));
    return formats;
}

enum PaletteKind { NO_DEVICE, GOOD, NO_WHITE, NO_BLACK, UNREADABLE };

// How a lock describes the rows: honestly (with padding), bottom-up, closer together than a
// row of pixels, or with no pixels at all (a null pBits); or GetDesc fails.
enum SurfaceLie { HONEST, BOTTOM_UP, SHORT_PITCH, NO_PIXELS, FAILED_DESCRIPTION };

struct Image {
    FormatRule format;
    SurfaceLie lie;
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

Image RandomImage(std::mt19937 &random, const FormatRule &format)
{
    Image image;
    image.format = format;
    image.width = random() % 5 == 0 ? random() % 4 : random() % 70;
    image.height = random() % 5 == 0 ? random() % 3 : random() % 24;
    const int32_t row = int32_t(image.width * format.size), padding = int32_t(random() % 10);
    switch (random() % 16) {
    case 0: image.lie = BOTTOM_UP; break;
    case 1: image.lie = row > 0 ? SHORT_PITCH : HONEST; break;
    case 2: image.lie = FAILED_DESCRIPTION; break;
    case 3: image.lie = NO_PIXELS; break;
    default: image.lie = HONEST;
    }
    int32_t pitch = row + padding;
    if (image.lie == BOTTOM_UP) pitch = -pitch;
    if (image.lie == SHORT_PITCH) pitch = int32_t(random() % uint32_t(row)) * (random() % 2 ? 1 : -1);
    image.surface.reset(new SurfaceDouble(format.code, image.width, image.height, SurfaceDouble::LockPitch{pitch}));
    // A failing GetDesc first writes a size far beyond the memory.
    if (image.lie == FAILED_DESCRIPTION) image.surface->FailDescriptions(format.code, 4096, 4097);
    if (image.lie == NO_PIXELS) image.surface->LockWithoutPixels();
    image.refuseFrom = random() % 6 == 0 ? random() % 3 : UINT32_MAX;
    image.surface->RefuseLocksFrom(image.refuseFrom);
    return image;
}

Case RandomCase(std::mt19937 &random)
{
    static const std::vector<FormatRule> formats = ModelFormats();
    Case c;
    const FormatRule &leftFormat = formats[random() % formats.size()];
    c.left = RandomImage(random, leftFormat);
    c.sameSurface = random() % 8 == 0;
    if (!c.sameSurface) c.right = RandomImage(random, random() % 4 ? leftFormat : formats[random() % formats.size()]);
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

// The format a surface reports: none when its description fails.
FormatRule ReportedFormat(const Image &image)
{
    return image.lie == FAILED_DESCRIPTION ? RuleFor(D3DFMT_UNKNOWN) : image.format;
}

// One span fill as the rules describe it: refuse, lock, refuse a lock without pixels or whose
// rows are closer than a row of pixels, write the clipped pixels, unlock.
ResultCode ModelFill(Image &image, int &locksSoFar, ExpectedMemory &expected, uint32_t pixel,
                     uint64_t xStart, uint64_t xEnd, uint64_t y, bool hasRow)
{
    if (!ReportedFormat(image).drawable) return RESULT_BAD_ARGUMENT;
    if (uint32_t(locksSoFar++) >= image.refuseFrom) return RESULT_LOCK_FAILED;
    if (image.lie == SHORT_PITCH || image.lie == NO_PIXELS) return RESULT_LOCK_FAILED;
    if (hasRow && y < image.height)
        for (uint64_t x = xStart; x < xEnd && x < image.width; ++x)
            expected.Paint(uint32_t(y), uint32_t(x), uint32_t(x + 1), pixel, image.format.size);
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
    const bool palettized = ReportedFormat(c.left).depth == 8;
    if (palettized) {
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
        // An 8-bit left surface's palette indices are packed as colours whose red is the index.
        const FormatRule &f = t.image->format;
        uint32_t marker = StoredPixel(f, palettized ? uint32_t(c.whiteIndex) : COLOUR_BLUE);
        uint32_t black = StoredPixel(f, palettized ? uint32_t(c.blackIndex) : 0);
        // Columns as the rectangle gives them, cut at the surface's left edge; the row as the
        // surface sees it, unsigned 32-bit (a row above the surface is huge).
        auto column = [](int64_t x) { return uint64_t(x < 0 ? 0 : x); };
        const int64_t x0 = t.rect->left;
        uint64_t runStart = column(x0), runEnd = column(x0 + t.run), imageEnd = column(x0 + w);
        uint32_t y = Mod32(int64_t(t.rect->top) + h - 1);
        bool hasRow = h > 0 && y != UINT32_MAX;
        ResultCode result = ModelFill(*t.image, locks, *t.expected, marker, runStart, runEnd, y, hasRow);
        if (result != RESULT_OK) return result;
        result = ModelFill(*t.image, locks, *t.expected, black, runEnd, imageEnd, y, hasRow);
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
