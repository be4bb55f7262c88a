// The pixel writer's primitives called directly: format depths, colour packing, span fills on
// guard-paged surface doubles, and the palette search on a palette device double.
#include <gtest/gtest.h>

#include "support/device_double.h"
#include "support/surface_double.h"
#include "support/surface_image.h"
#include "surface/surface.h"
#include "tools/host_support/format_rules.h"

namespace {

// Checks the pixel writer's results against the format rule table and against expected memory. A
// fill test builds a fresh SurfaceDouble, takes the ExpectedMemory snapshot before it calls
// FillSpan, paints the wanted pixels on that copy and then compares the whole memory. The double's
// lock counters show whether a refused call touched the surface at all. The palette tests that
// expect untouched slots preset their output array, so a slot left alone can be told from a
// written one.
TEST(FormatBitsPerPixel, KnowsExactlyTheFormatTable)
{
    for (uint32_t code = 0; code < 64; ++code) {
        const FormatRule *rule = FindFormatRule(D3DFORMAT(code));
        EXPECT_EQ(FormatBitsPerPixel(code), rule ? rule->depth : 0u) << "format " << code;
    }
    EXPECT_EQ(FormatBitsPerPixel(0xFFFFFFFF), 0u);
    EXPECT_EQ(FormatBitsPerPixel(MAKEFOURCC('D', 'X', 'T', '1')), 0u);
}

TEST(PackColour, PacksEveryFormatAsTheRulesSay)
{
    const uint32_t colours[] = {COLOUR_BLUE, COLOUR_WHITE, 0x00000000, 0x000000FF, 0x0000FF00,
                                0x00123456, 0xFF808080};
    for (const FormatRule &rule : FormatRules) {
        SurfaceDouble surface(rule.code, 4, 4, rule.size);
        for (uint32_t colour : colours) {
            SCOPED_TRACE(testing::Message() << rule.name << ", colour 0x" << std::hex << colour);
            uint32_t size = 99;
            // The colour holds red in its low byte, then green, then blue: 0x00123456 is passed as
            // 0x56, 0x34, 0x12. The top byte is dropped, so 0xFF808080 packs like 0x00808080.
            EXPECT_EQ(PackColour(&surface, &size, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)),
                      StoredPixel(rule, colour));
            EXPECT_EQ(size, rule.drawable ? rule.size : 0u);
        }
    }
}

TEST(PackColour, UnknownFormatOrNoSurfaceGivesNothing)
{
    for (D3DFORMAT format : {D3DFORMAT(19), D3DFORMAT(31), D3DFORMAT(42), D3DFMT_DXT1}) {
        SurfaceDouble surface(format, 4, 4, 1);
        uint32_t size = 99;
        EXPECT_EQ(PackColour(&surface, &size, 255, 255, 255), 0u) << "format " << format;
        EXPECT_EQ(size, 0u) << "format " << format;
    }
    // Without a surface the size is not written at all, unlike an unknown format, which sets it to
    // 0.
    uint32_t untouched = 99;
    EXPECT_EQ(PackColour(nullptr, &untouched, 255, 255, 255), 0u);
    EXPECT_EQ(untouched, 99u);
}

// Coordinates as passed to FillSpan, with both ends exclusive, beside the part of the span that
// survives clipping; four zeros mean nothing is painted.
struct SpanCase {
    const char *label;
    uint32_t xStart, yStart, xEnd, yEnd;
    // The pixels expected painted: rows [paintY0, paintY1), columns [paintX0, paintX1).
    uint32_t paintX0, paintY0, paintX1, paintY1;
};

TEST(FillSpan, PaintsTheSpanClippedToTheSurfaceUnderOneLock)
{
    const uint32_t width = 16, height = 4;
    const SpanCase cases[] = {
        {"one row inside", 2, 1, 9, 2, 2, 1, 9, 2},
        {"several rows", 0, 0, 3, 3, 0, 0, 3, 3},
        {"xEnd beyond width stops at the last column", 10, 3, 500, 4, 10, 3, 16, 4},
        {"yEnd beyond height stops at the last row", 5, 2, 6, 90, 5, 2, 6, 4},
        {"row at height writes nothing", 0, 4, 16, 5, 0, 0, 0, 0},
        {"row far beyond height writes nothing", 0, 0x7FFFFFFF, 16, 0x80000000, 0, 0, 0, 0},
        {"yStart equal to yEnd writes nothing", 0, 2, 16, 2, 0, 0, 0, 0},
        {"xStart after xEnd writes nothing", 9, 1, 3, 2, 0, 0, 0, 0},
        {"xStart beyond width writes nothing", 16, 1, 40, 2, 0, 0, 0, 0},
        {"huge unsigned coordinates write nothing", 0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFFF,
         0xFFFFFFFF, 0, 0, 0, 0},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.label);
        // The padding makes the pitch 16 * 4 + 12 = 76 bytes, so a writer that stepped rows by
        // width alone would put row 1 at byte 64 and be caught.
        SurfaceDouble surface(D3DFMT_X8R8G8B8, width, height, 4, /*rowPadding=*/12);
        ExpectedMemory expected(surface);
        for (uint32_t y = c.paintY0; y < c.paintY1; ++y)
            expected.Paint(y, c.paintX0, c.paintX1, 0x000000FF, 4);

        EXPECT_EQ(FillSpan(&surface, 0x00FF0000, c.xStart, c.yStart, c.xEnd, c.yEnd), RESULT_OK);
        EXPECT_TRUE(expected.Matches());
        // A span clipped to nothing still succeeds and still takes its one lock.
        EXPECT_EQ(surface.Locks(), 1u);
        EXPECT_EQ(surface.Unlocks(), 1u);
        EXPECT_TRUE(surface.UsedAsExpected());
    }
}

TEST(FillSpan, StoresEveryDrawableFormatAsTheRulesSayAtAnyLength)
{
    // Lengths around the writer's word pairs and groups, and on both sides of 64 pixels, where
    // 3-byte pixels stop being written one by one; starts at odd and even columns.
    const uint32_t lengths[] = {1, 2, 3, 4, 5, 7, 63, 64, 65, 67, 130, 301};
    const uint32_t colours[] = {COLOUR_BLUE, 0x000000FF, 0x00123456};
    for (const FormatRule &rule : FormatRules) {
        if (!rule.drawable) continue;
        for (uint32_t length : lengths)
            for (uint32_t xStart : {0u, 1u})
                for (uint32_t colour : colours) {
                    SCOPED_TRACE(testing::Message() << rule.name << ", " << length << " pixels from column "
                                                    << xStart << ", colour 0x" << std::hex << colour);
                    // One byte of padding makes the pitch odd, so row 1, two pitches before the
                    // page-aligned end, starts 2 bytes off a 4-byte boundary for every pixel size.
                    // The width of 310 leaves room for 301 pixels from column 1, and rows 0 and 2
                    // catch writes that stray either way.
                    SurfaceDouble surface(rule.code, 310, 3, rule.size, 1);
                    ExpectedMemory expected(surface);
                    expected.Paint(1, xStart, xStart + length, StoredPixel(rule, colour), rule.size);
                    EXPECT_EQ(FillSpan(&surface, colour, xStart, 1, xStart + length, 2), RESULT_OK);
                    EXPECT_TRUE(expected.Matches());
                }
    }
}

TEST(FillSpan, RefusesWhatItCannotDrawOnWithoutLocking)
{
    EXPECT_EQ(FillSpan(nullptr, 0, 0, 0, 4, 4), RESULT_BAD_ARGUMENT);
    for (D3DFORMAT format : {D3DFMT_A8, D3DFMT_A8P8, D3DFORMAT(19), D3DFORMAT(42)}) {
        SurfaceDouble surface(format, 4, 4, 2);
        ExpectedMemory untouched(surface);
        EXPECT_EQ(FillSpan(&surface, 0x00FF0000, 0, 0, 4, 4), RESULT_BAD_ARGUMENT)
            << "format " << format;
        EXPECT_EQ(surface.Locks(), 0u) << "format " << format;
        EXPECT_TRUE(untouched.Matches());
    }
}

TEST(FillSpan, RefusedLockIsReportedAndNeverUnlocked)
{
    SurfaceDouble surface(D3DFMT_X8R8G8B8, 8, 2, 4);
    surface.RefuseLocksFrom(0);
    ExpectedMemory untouched(surface);
    EXPECT_EQ(FillSpan(&surface, 0x00FF0000, 0, 0, 8, 2), RESULT_LOCK_FAILED);
    // The double counts the refused attempt too, so 1 lock with 0 unlocks means the failure was
    // seen and no unlock followed it.
    EXPECT_EQ(surface.Locks(), 1u);
    EXPECT_EQ(surface.Unlocks(), 0u);
    EXPECT_TRUE(untouched.Matches());
}

TEST(FillSpan, SurfaceWhoseDescriptionFailsIsNeverLocked)
{
    // The description written before the failure is large enough to send a row 16 MB away.
    SurfaceDouble surface(D3DFMT_X8R8G8B8, 64, 4, 4);
    surface.FailDescriptions(D3DFMT_X8R8G8B8, 4096, 4097);
    ExpectedMemory untouched(surface);
    // This span lies inside the false size and the next inside the real one, so neither can be
    // refused by its coordinates: the failed result of GetDesc has to decide.
    EXPECT_EQ(FillSpan(&surface, 0x00FF0000, 0, 4096, 4096, 4097), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(FillSpan(&surface, 0x00FF0000, 0, 0, 64, 4), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(surface.Locks(), 0u);
    EXPECT_TRUE(untouched.Matches());
    uint32_t size = 99;
    EXPECT_EQ(PackColour(&surface, &size, 0, 0, 255), 0u);
    EXPECT_EQ(size, 0u);
}

struct PitchCase {
    const char *label;
    D3DFORMAT format;
    int32_t pitch; // what the lock reports; the memory holds height rows of |pitch| bytes
    ResultCode result;
};

TEST(FillSpan, LockWhosePitchIsShorterThanARowIsHandedBackUnused)
{
    const uint32_t width = 64, height = 4;
    // A row of 64 pixels needs 256, 192 or 128 bytes at 4, 3 or 2 bytes a pixel. The size of the
    // pitch is what counts, not its sign: -128 is too short and -256 just enough.
    const PitchCase cases[] = {
        {"half a row", D3DFMT_X8R8G8B8, 128, RESULT_LOCK_FAILED},
        {"one byte short", D3DFMT_X8R8G8B8, 255, RESULT_LOCK_FAILED},
        {"zero", D3DFMT_X8R8G8B8, 0, RESULT_LOCK_FAILED},
        {"half a row, bottom-up", D3DFMT_X8R8G8B8, -128, RESULT_LOCK_FAILED},
        {"3-byte pixels, one byte short", D3DFMT_R8G8B8, 191, RESULT_LOCK_FAILED},
        {"2-byte pixels, half a row", D3DFMT_R5G6B5, 64, RESULT_LOCK_FAILED},
        {"exactly a row", D3DFMT_X8R8G8B8, 256, RESULT_OK},
        {"exactly a row of 3-byte pixels", D3DFMT_R8G8B8, 192, RESULT_OK},
        {"bottom-up, exactly a row", D3DFMT_X8R8G8B8, -256, RESULT_OK},
        {"bottom-up with padding", D3DFMT_R8G8B8, -200, RESULT_OK},
    };
    for (const PitchCase &c : cases) {
        SCOPED_TRACE(c.label);
        const FormatRule &rule = RuleFor(c.format);
        SurfaceDouble surface(c.format, width, height, SurfaceDouble::LockPitch{c.pitch});
        ExpectedMemory expected(surface);
        if (c.result == RESULT_OK) {
            // Row 3 is the last in memory for a positive pitch and the first for a negative one,
            // so stepping the wrong way from row 0 leaves the pixels.
            expected.Paint(3, 0, width, StoredPixel(rule, COLOUR_BLUE), rule.size);
            expected.Paint(1, 5, 9, StoredPixel(rule, COLOUR_BLUE), rule.size);
        }
        EXPECT_EQ(FillSpan(&surface, COLOUR_BLUE, 0, 3, width, 4), c.result);
        // At a pitch of 128 these four pixels, bytes 20 to 35 of the row, would fit, yet the call
        // must still fail: the pitch is held against the surface's width, not the span's.
        EXPECT_EQ(FillSpan(&surface, COLOUR_BLUE, 5, 1, 9, 2), c.result);
        EXPECT_TRUE(expected.Matches());
        EXPECT_EQ(surface.Locks(), 2u);
        EXPECT_EQ(surface.Unlocks(), 2u) << "every lock taken is handed back";
        EXPECT_TRUE(surface.UsedAsExpected());
    }
}

Palette PaletteWith(std::initializer_list<std::pair<int, PALETTEENTRY>> entries)
{
    // Entries not listed keep their grey; a test that expects the lowest match relies on that grey
    // holding no exact black or white below its own entry.
    Palette palette = GreyPalette();
    for (const auto &entry : entries) palette[entry.first] = entry.second;
    return palette;
}

const PALETTEENTRY Black = {0, 0, 0, 0};
const PALETTEENTRY White = {255, 255, 255, 0};
// Slots 0 and 4 are asked for, black and white in the order of the reference colours.
const uint32_t WantBlackAndWhite[REFERENCE_COLOUR_COUNT] = {1, 0, 0, 0, 1, 0, 0};

TEST(MatchPaletteColours, FindsTheLowestExactIndex)
{
    PaletteDevice device(PaletteWith({{9, Black}, {7, White}, {200, Black}, {255, White}}));
    uint32_t indices[REFERENCE_COLOUR_COUNT] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(MatchPaletteColours(device.Device(), WantBlackAndWhite, indices), RESULT_OK);
    EXPECT_EQ(indices[REFERENCE_BLACK], 9u);
    EXPECT_EQ(indices[REFERENCE_WHITE], 7u);
    EXPECT_EQ(indices[1], 0xAAu) << "an entry not wanted is left alone";
}

TEST(MatchPaletteColours, AllSevenReferenceColours)
{
    const PALETTEENTRY colours[] = {{0, 0, 0, 0},       {255, 0, 0, 0},   {0, 255, 0, 0},
                                    {255, 255, 0, 0},   {255, 255, 255, 0}, {0, 0, 255, 0},
                                    {0, 255, 255, 0}};
    Palette palette = GreyPalette();
    // Each colour gets its own index in slot order, 100 for black up to 160 for cyan, so two
    // swapped slots would show.
    for (int i = 0; i < 7; ++i) palette[100 + 10 * i] = colours[i];
    PaletteDevice device(palette);
    const uint32_t all[REFERENCE_COLOUR_COUNT] = {1, 1, 1, 1, 1, 1, 1};
    uint32_t indices[REFERENCE_COLOUR_COUNT] = {};
    EXPECT_EQ(MatchPaletteColours(device.Device(), all, indices), RESULT_OK);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(indices[i], 100 + 10 * i) << "entry " << i;
}

TEST(MatchPaletteColours, NoExactMatchStopsWithTheNearestIndex)
{
    // Exact black at 3, only near-white (254, 255, 255) at 40.
    PaletteDevice device(PaletteWith({{3, Black}, {40, {254, 255, 255, 0}}}));
    uint32_t indices[REFERENCE_COLOUR_COUNT] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    const uint32_t whiteThenCyan[REFERENCE_COLOUR_COUNT] = {1, 0, 0, 0, 1, 0, 1};
    // Slots are matched in order: black succeeds, white has no exact entry and gets the closest,
    // 40, one step off in red, and the search ends before cyan in slot 6.
    EXPECT_EQ(MatchPaletteColours(device.Device(), whiteThenCyan, indices),
              RESULT_PALETTE_MISMATCH);
    EXPECT_EQ(indices[REFERENCE_BLACK], 3u);
    EXPECT_EQ(indices[REFERENCE_WHITE], 40u);
    EXPECT_EQ(indices[6], 0xAAu) << "entries after the failing one are not looked at";
}

TEST(MatchPaletteColours, FailingReadLeavesIndicesUntouched)
{
    const uint32_t none[REFERENCE_COLOUR_COUNT] = {};
    uint32_t indices[REFERENCE_COLOUR_COUNT] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

    PaletteDevice readable(GreyPalette());
    EXPECT_EQ(MatchPaletteColours(readable.Device(), none, indices), RESULT_OK);

    // Exact matches sit at 0 and 1, so a 0 or 1 in indices would show that entries of a failed
    // read were used.
    PaletteDevice failing(PaletteWith({{0, Black}, {1, White}}), D3DERR_INVALIDCALL);
    // The palette is read even when no colour is wanted, so a failing read is still reported.
    EXPECT_EQ(MatchPaletteColours(failing.Device(), none, indices), RESULT_PALETTE_MISMATCH);
    EXPECT_EQ(MatchPaletteColours(failing.Device(), WantBlackAndWhite, indices),
              RESULT_PALETTE_MISMATCH);
    EXPECT_EQ(MatchPaletteColours(nullptr, WantBlackAndWhite, indices), RESULT_PALETTE_MISMATCH);
    for (uint32_t index : indices) EXPECT_EQ(index, 0xAAu);
}

} // namespace
