// The frame-pair painter called directly on guard-paged surface doubles: the marker pixels of
// every format, the run arithmetic, the failures and what each leaves drawn, and that nothing
// outside the marker spans changes (every test compares the doubles' whole memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "marker/marker.h"
#include "support/device_double.h"
#include "support/surface_double.h"
#include "support/surface_image.h"
#include "tools/host_support/format_rules.h"

namespace {

// Entries 0 and 255 are overwritten so that exact black and exact white exist at known indices.
// The 8-bit expectations below rely on this: marker pixels are index 255 and the rest of the row
// is index 0.
Palette BlackAt0WhiteAt255()
{
    Palette palette = GreyPalette();
    palette[0] = {0, 0, 0, 0};
    palette[255] = {255, 255, 255, 0};
    return palette;
}

// Runs the rectangle painter with each rectangle covering its whole surface and checks both
// images' last rows: blue on black, or on an 8-bit format the palette's white and black indices
// (255 and 0), each packed for the surface as a colour whose red is the index.
void ExpectMarkerInWholeSurfaceRectangles(const FormatRule &format, uint32_t leftLongWhite)
{
    SCOPED_TRACE(testing::Message() << format.name << ", LeftLongWhite " << leftLongWhite);
    const uint32_t width = 64, height = 8;
    const uint32_t size = format.size;
    // On an 8-bit format 255 is a palette index, not a colour. Passed on as 0x000000FF it has red
    // 255 and no green or blue, which is the form StoredPixel packs for the surface.
    uint32_t marker = StoredPixel(format, format.depth == 8 ? 255 : COLOUR_BLUE);
    uint32_t black = StoredPixel(format, 0);
    SurfaceDouble left(format.code, width, height, size, 5), right(format.code, width, height, size, 5);
    PaletteDevice device(BlackAt0WhiteAt255());
    // The expectations are built from the doubles before the painter runs and then edited span by
    // span, so a stray write anywhere else shows up as a mismatch.
    ExpectedMemory expectedLeft(left), expectedRight(right);
    // A width of 64 gives a short run of 64 / 4 = 16 and a long run of 3 * 64 / 4 = 48. The two
    // images always get opposite runs; a nonzero flag gives the long one to the left.
    uint32_t leftRun = leftLongWhite ? 48 : 16, rightRun = leftLongWhite ? 16 : 48;
    expectedLeft.Paint(height - 1, 0, leftRun, marker, size);
    // The rest of the row is expected to be written black, not left as it was: with a run of 16,
    // columns 16 to 63 of row 7 change as well.
    expectedLeft.Paint(height - 1, leftRun, width, black, size);
    expectedRight.Paint(height - 1, 0, rightRun, marker, size);
    expectedRight.Paint(height - 1, rightRun, width, black, size);

    RECT rect = {0, 0, LONG(width), LONG(height)};
    EXPECT_EQ(PaintFramePairMarker(leftLongWhite, device.Device(), &left, &rect, &right, &rect),
              RESULT_OK);
    EXPECT_TRUE(expectedLeft.Matches());
    EXPECT_TRUE(expectedRight.Matches());
    // Each surface is locked once per span, first for the marker run and then for the black rest.
    // The failure cases further down depend on this count when they refuse lock 0 or lock 1.
    EXPECT_EQ(left.Locks(), 2u);
    EXPECT_EQ(right.Locks(), 2u);
    EXPECT_EQ(right.Unlocks(), 2u);
    EXPECT_TRUE(left.UsedAsExpected() && right.UsedAsExpected());
}

// Formats that are not drawable are skipped here; A8 and A8P8 are covered as refusals in the
// failure test. The flag 0x80000000 makes sure that any nonzero value counts as set, not just bit
// 0.
TEST(FramePairMarker, MarkerPixelsForEveryDrawableFormat)
{
    for (const FormatRule &format : FormatRules)
        if (format.drawable)
            for (uint32_t leftLongWhite : {0u, 1u, 0x80000000u}) ExpectMarkerInWholeSurfaceRectangles(format, leftLongWhite);
}

// Both rectangles of a case have the same width, because the test takes the width from the left
// one alone. The runs are pixel counts for the rectangle as given, before any clipping to the
// surface.
struct RunCase {
    const char *label;
    RECT leftRect, rightRect;
    uint32_t shortRun, longRun;
};

TEST(FramePairMarker, RunsAreAQuarterAndThreeQuartersOfTheRectangle)
{
    // The runs are rounded down separately, with the multiplication before the division. Width 7
    // gives 7 / 4 = 1 and 21 / 4 = 5, and width 3 gives 0 and 9 / 4 = 2. The long run is therefore
    // neither three times the short one nor the width minus it.
    const RunCase cases[] = {
        {"rectangle inside the surface", {10, 20, 110, 70}, {10, 20, 110, 70}, 25, 75},
        {"rectangles at different places", {0, 0, 100, 50}, {20, 25, 120, 75}, 25, 75},
        {"width 3: short run 0", {4, 0, 7, 9}, {4, 0, 7, 9}, 0, 2},
        {"width 7", {0, 70, 7, 80}, {0, 70, 7, 80}, 1, 5},
        {"whole surface", {0, 0, 128, 80}, {0, 0, 128, 80}, 32, 96},
        {"rectangle wider than the surface is clipped", {100, 10, 200, 11}, {100, 10, 200, 11}, 25, 75},
        // Clipped at the left and top edges alike: the runs and the marker row still come from
        // the rectangle as given, so the short run of this one lies wholly left of the surface.
        {"rectangle starting left of the surface is clipped", {-40, 10, 60, 11}, {-40, 10, 60, 11}, 25, 75},
        {"rectangle starting above the surface", {10, -30, 110, 11}, {10, -30, 110, 11}, 25, 75},
        {"rectangles past the left and the right edge", {-50, -5, 50, 80}, {78, -5, 178, 80}, 25, 75},
    };
    for (const RunCase &c : cases)
        for (uint32_t leftLongWhite : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << c.label << ", LeftLongWhite " << leftLongWhite);
            SurfaceDouble left(D3DFMT_X8R8G8B8, 128, 80, 4), right(D3DFMT_X8R8G8B8, 128, 80, 4);
            ExpectedMemory expectedLeft(left), expectedRight(right);
            uint32_t width = c.leftRect.right - c.leftRect.left;
            // Clamping both ends of a span to 0..128 makes a span that lies wholly outside the
            // surface empty. For the rectangle from -40 to 60 the short run covers -40 to -15, so
            // both ends become 0 and only black is expected, in columns 0 to 59.
            auto column = [](int64_t x) { return uint32_t(std::clamp<int64_t>(x, 0, 128)); };
            auto expect = [&](ExpectedMemory &expected, const RECT &rect, uint32_t run) {
                // The row is not clamped, so a new case needs a bottom between 1 and 80, the
                // height of the surfaces.
                uint32_t row = rect.bottom - 1;
                // The 64-bit type matters for negative edges. With a 32-bit LONG, -40 plus an
                // unsigned run of 25 would wrap to 4294967281 and clamp to 128 instead of 0.
                int64_t x = rect.left;
                expected.Paint(row, column(x), column(x + run), 0x000000FF, 4);
                expected.Paint(row, column(x + run), column(x + width), 0, 4);
            };
            expect(expectedLeft, c.leftRect, leftLongWhite ? c.longRun : c.shortRun);
            expect(expectedRight, c.rightRect, leftLongWhite ? c.shortRun : c.longRun);

            // No device is passed, since a 32-bit format needs no palette; the same call on P8
            // surfaces would return RESULT_PALETTE_MISMATCH.
            EXPECT_EQ(PaintFramePairMarker(leftLongWhite, nullptr, &left, &c.leftRect, &right,
                                           &c.rightRect),
                      RESULT_OK);
            EXPECT_TRUE(expectedLeft.Matches());
            EXPECT_TRUE(expectedRight.Matches());
        }
}

TEST(FramePairMarker, RectanglesWithoutARowOnTheSurfaceLockButWriteNothing)
{
    // Some of these fail by column and some by row. The first has its last row, 39, on the surface
    // but no width; the last one has row 47 on the surface but ends at column -37.
    const RECT cases[] = {
        {10, 5, 10, 40},     // width 0
        {10, 5, 60, 5},      // height 0: there is no last row, so not the row above either
        {0, 0, 0, 0},
        {0, 0, 64, 49},      // last row is Height
        {0, 400, 64, 900},   // far below
        {-30, -10, 34, -2},  // above the surface
        {-100, 47, -36, 48}, // left of the surface
    };
    for (const RECT &rect : cases) {
        SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << ","
                                        << rect.bottom);
        SurfaceDouble left(D3DFMT_X8R8G8B8, 64, 48, 4), right(D3DFMT_X8R8G8B8, 64, 48, 4);
        ExpectedMemory untouchedLeft(left), untouchedRight(right);
        // An empty or off-surface rectangle counts as success. Only a negative width or height is
        // bad geometry, so the zero-sized cases must not be refused.
        EXPECT_EQ(PaintFramePairMarker(0, nullptr, &left, &rect, &right, &rect), RESULT_OK);
        EXPECT_TRUE(untouchedLeft.Matches());
        EXPECT_TRUE(untouchedRight.Matches());
        // Both spans still take their lock although neither has a pixel to write.
        EXPECT_EQ(left.Locks(), 2u);
        EXPECT_EQ(right.Unlocks(), 2u);
    }
}

TEST(FramePairMarker, MissingOrMismatchedGeometryIsRefusedBeforeAnyLock)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 128, 64, 4), right(D3DFMT_X8R8G8B8, 128, 64, 4);
    PaletteDevice device(BlackAt0WhiteAt255());
    ExpectedMemory untouchedLeft(left), untouchedRight(right);
    // The sizes differ by a single pixel, so the comparison has to be exact in each direction.
    const RECT r100 = {0, 0, 100, 50}, r101 = {0, 0, 101, 50}, taller = {0, 0, 100, 51};
    const RECT invertedX = {100, 0, 0, 50}, invertedY = {0, 50, 100, 0};
    // Both sides use the same inverted rectangle, so their sizes match and comparing left with
    // right cannot catch it. The sign of width and height must be tested separately, as -100 times
    // -50 is a positive area.
    const RECT invertedBoth = {100, 50, 0, 0};

    struct {
        const char *label;
        IDirect3DSurface8 *left;
        const RECT *leftRect;
        IDirect3DSurface8 *right;
        const RECT *rightRect;
    } const cases[] = {
        {"null left surface", nullptr, &r100, &right, &r100},
        {"null right surface", &left, &r100, nullptr, &r100},
        {"null left rectangle", &left, nullptr, &right, &r100},
        {"null right rectangle", &left, &r100, &right, nullptr},
        {"widths 100 and 101", &left, &r100, &right, &r101},
        {"heights 50 and 51", &left, &r100, &right, &taller},
        {"right before left", &left, &invertedX, &right, &invertedX},
        {"bottom above top", &left, &invertedY, &right, &invertedY},
        {"both inverted", &left, &invertedBoth, &right, &invertedBoth},
        {"only the right one inverted", &left, &r100, &right, &invertedX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PaintFramePairMarker(0, device.Device(), c.left, c.leftRect, c.right, c.rightRect),
                  RESULT_BAD_GEOMETRY);
    }
    // The surfaces and the device are shared by all the cases, so these totals cover the whole
    // loop: a single lock in any case makes the sum nonzero.
    EXPECT_EQ(left.Locks() + right.Locks(), 0u);
    EXPECT_EQ(device.PaletteReads(), 0u);
    EXPECT_TRUE(untouchedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

// NO_DEVICE passes a null device to the painter. The other kinds build a device whose palette has
// exact white, lacks it, or answers the read with an error.
enum DeviceKind { NO_DEVICE, GOOD_PALETTE, PALETTE_WITHOUT_WHITE, FAILING_PALETTE };

struct FailureCase {
    const char *label;
    D3DFORMAT leftFormat, rightFormat;
    // Lock numbers start at 0. Refusing from 0 leaves that surface untouched, and refusing from 1
    // lets its marker run through but not the black rest.
    uint32_t leftRefuseFrom, rightRefuseFrom; // lock number refused first (UINT32_MAX: none)
    DeviceKind device;
    ResultCode result;
    int spansDrawn; // the fills that completed, in order: left run, left rest, right run, right rest
};

// A lock number that a painter taking two locks per surface cannot reach.
const uint32_t NEVER = UINT32_MAX;

TEST(FramePairMarker, FailuresReturnTheFirstFailingResultAndKeepEarlierSpans)
{
    // The span counts pin the order of work. Palette failures leave nothing drawn, and the left
    // surface is finished before the right one's format is refused, which is why a right A8
    // surface leaves 2 spans. The last case succeeds and shows that the left format alone picks
    // the colours for both.
    const FailureCase cases[] = {
        {"P8 palette without exact white", D3DFMT_P8, D3DFMT_P8, NEVER, NEVER,
         PALETTE_WITHOUT_WHITE, RESULT_PALETTE_MISMATCH, 0},
        {"P8 palette that cannot be read", D3DFMT_P8, D3DFMT_P8, NEVER, NEVER, FAILING_PALETTE,
         RESULT_PALETTE_MISMATCH, 0},
        {"P8 with no device", D3DFMT_P8, D3DFMT_P8, NEVER, NEVER, NO_DEVICE,
         RESULT_PALETTE_MISMATCH, 0},
        {"R3G3B2 palette without exact white", D3DFMT_R3G3B2, D3DFMT_R3G3B2, NEVER, NEVER,
         PALETTE_WITHOUT_WHITE, RESULT_PALETTE_MISMATCH, 0},
        {"A8P8 passes the palette search, then is refused", D3DFMT_A8P8, D3DFMT_A8P8, NEVER,
         NEVER, GOOD_PALETTE, RESULT_BAD_ARGUMENT, 0},
        {"left format unknown", D3DFORMAT(19), D3DFMT_X8R8G8B8, NEVER, NEVER, NO_DEVICE,
         RESULT_BAD_ARGUMENT, 0},
        {"left format A8", D3DFMT_A8, D3DFMT_X8R8G8B8, NEVER, NEVER, NO_DEVICE,
         RESULT_BAD_ARGUMENT, 0},
        {"left lock refused", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0, NEVER, NO_DEVICE,
         RESULT_LOCK_FAILED, 0},
        {"left second lock refused", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 1, NEVER, NO_DEVICE,
         RESULT_LOCK_FAILED, 1},
        {"right surface refused", D3DFMT_X8R8G8B8, D3DFMT_A8, NEVER, NEVER, NO_DEVICE,
         RESULT_BAD_ARGUMENT, 2},
        {"right lock refused", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, NEVER, 0, NO_DEVICE,
         RESULT_LOCK_FAILED, 2},
        {"right second lock refused", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, NEVER, 1, NO_DEVICE,
         RESULT_LOCK_FAILED, 3},
        {"P8 left decides the colours for an X8R8G8B8 right", D3DFMT_P8, D3DFMT_X8R8G8B8, NEVER,
         NEVER, GOOD_PALETTE, RESULT_OK, 4},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.label);
        const uint32_t width = 40, height = 6;
        const FormatRule &leftRule = RuleFor(c.leftFormat), &rightRule = RuleFor(c.rightFormat);
        SurfaceDouble left(c.leftFormat, width, height, leftRule.size);
        SurfaceDouble right(c.rightFormat, width, height, rightRule.size);
        left.RefuseLocksFrom(c.leftRefuseFrom);
        right.RefuseLocksFrom(c.rightRefuseFrom);
        Palette withoutWhite = BlackAt0WhiteAt255();
        // Red is one step short of white, so a search that settled for the nearest colour would
        // accept this entry. The painter must find an exact match.
        withoutWhite[255] = {254, 255, 255, 0};
        std::unique_ptr<PaletteDevice> device;
        if (c.device == GOOD_PALETTE) device.reset(new PaletteDevice(BlackAt0WhiteAt255()));
        if (c.device == PALETTE_WITHOUT_WHITE) device.reset(new PaletteDevice(withoutWhite));
        if (c.device == FAILING_PALETTE)
            device.reset(new PaletteDevice(BlackAt0WhiteAt255(), D3DERR_INVALIDCALL));

        // Completed spans hold blue or, for an 8-bit left surface, white's index 255, which an
        // X8R8G8B8 right surface packs as a colour whose red is 255.
        uint32_t markerColour = leftRule.depth == 8 ? 255 : COLOUR_BLUE;
        ExpectedMemory expectedLeft(left), expectedRight(right);
        // A quarter and three quarters of 40. The call passes flag 0, so the left image has the
        // short run and the right image the long one.
        const uint32_t row = height - 1, shortRun = 10, longRun = 30;
        // The conditions are cumulative: a count of 3 expects both left spans and the right marker
        // run, with the right surface's remaining pixels unchanged.
        if (c.spansDrawn >= 1) expectedLeft.Paint(row, 0, shortRun, StoredPixel(leftRule, markerColour), leftRule.size);
        if (c.spansDrawn >= 2) expectedLeft.Paint(row, shortRun, width, 0, leftRule.size);
        if (c.spansDrawn >= 3) expectedRight.Paint(row, 0, longRun, StoredPixel(rightRule, markerColour), rightRule.size);
        if (c.spansDrawn >= 4) expectedRight.Paint(row, longRun, width, 0, rightRule.size);

        RECT rect = {0, 0, LONG(width), LONG(height)};
        EXPECT_EQ(PaintFramePairMarker(0, device ? device->Device() : nullptr, &left, &rect, &right,
                                       &rect),
                  c.result);
        EXPECT_TRUE(expectedLeft.Matches());
        EXPECT_TRUE(expectedRight.Matches());
        // This holds for the refused cases too: an early return must still release whatever lock
        // it holds.
        EXPECT_FALSE(left.Locked() || right.Locked()) << "a surface was left locked";
        EXPECT_TRUE(left.UsedAsExpected() && right.UsedAsExpected());
    }
}

} // namespace
