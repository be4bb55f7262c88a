// The pixel writer's primitives called directly: format depths, colour packing, span fills on
// guard-paged surface doubles, and the palette search on a palette device double.
#include <gtest/gtest.h>

#include <map>

#include "support/device_double.h"
#include "support/surface_double.h"
#include "support/surface_image.h"
#include "surface/surface.h"

namespace {

TEST(FormatBitsPerPixel, KnowsExactlyTheFormatTable)
{
    const std::map<uint32_t, uint32_t> depths = {{20, 24}, {21, 32}, {22, 32}, {23, 16},
                                                 {24, 15}, {25, 15}, {26, 16}, {27, 8},
                                                 {28, 0},  {29, 16}, {30, 16}, {40, 8},
                                                 {41, 8}};
    for (uint32_t code = 0; code < 64; ++code) {
        auto known = depths.find(code);
        EXPECT_EQ(FormatBitsPerPixel(code), known == depths.end() ? 0u : known->second)
            << "format " << code;
    }
    EXPECT_EQ(FormatBitsPerPixel(0xFFFFFFFF), 0u);
    EXPECT_EQ(FormatBitsPerPixel(MAKEFOURCC('D', 'X', 'T', '1')), 0u);
}

struct PackCase {
    D3DFORMAT format;
    uint32_t size;
    uint32_t blue, white;
};

TEST(PackColour, PacksBlueAndWhitePerFormat)
{
    const PackCase cases[] = {
        {D3DFMT_R8G8B8, 3, 0x0000FF, 0xFFFFFF},   {D3DFMT_A8R8G8B8, 4, 0x0000FF, 0x00FFFFFF},
        {D3DFMT_X8R8G8B8, 4, 0x0000FF, 0xFFFFFF}, {D3DFMT_R5G6B5, 2, 0x001F, 0xFFFF},
        {D3DFMT_X1R5G5B5, 2, 0x001F, 0x7FFF},     {D3DFMT_A1R5G5B5, 2, 0x001F, 0x7FFF},
        {D3DFMT_A4R4G4B4, 2, 0x000F, 0x0FFF},     {D3DFMT_X4R4G4B4, 2, 0x000F, 0x0FFF},
        {D3DFMT_R3G3B2, 1, 0x03, 0xFF},           {D3DFMT_A8R3G3B2, 2, 0x03, 0xFF},
        {D3DFMT_P8, 1, 0x00, 0xFF},
    };
    for (const PackCase &c : cases) {
        SurfaceDouble surface(c.format, 4, 4, c.size);
        uint32_t size = 99;
        EXPECT_EQ(PackColour(&surface, &size, 0, 0, 255), c.blue) << "format " << c.format;
        EXPECT_EQ(size, c.size) << "format " << c.format;
        EXPECT_EQ(PackColour(&surface, &size, 255, 255, 255), c.white) << "format " << c.format;
    }
    // A P8 colour is its red component, taken as a palette index.
    SurfaceDouble p8(D3DFMT_P8, 4, 4, 1);
    uint32_t size = 0;
    EXPECT_EQ(PackColour(&p8, &size, 0x37, 0xFF, 0xFF), 0x37u);
}

TEST(PackColour, UnknownOrSizelessFormatGivesNothing)
{
    for (D3DFORMAT format : {D3DFMT_A8, D3DFMT_A8P8, D3DFORMAT(19), D3DFMT_DXT1}) {
        SurfaceDouble surface(format, 4, 4, 1);
        uint32_t size = 99;
        EXPECT_EQ(PackColour(&surface, &size, 255, 255, 255), 0u) << "format " << format;
        EXPECT_EQ(size, 0u) << "format " << format;
    }
    uint32_t untouched = 99;
    EXPECT_EQ(PackColour(nullptr, &untouched, 255, 255, 255), 0u);
    EXPECT_EQ(untouched, 99u);
}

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
        SurfaceDouble surface(D3DFMT_X8R8G8B8, width, height, 4, /*rowPadding=*/12);
        ExpectedMemory expected(surface);
        for (uint32_t y = c.paintY0; y < c.paintY1; ++y)
            expected.Paint(y, c.paintX0, c.paintX1, 0x000000FF, 4);

        EXPECT_EQ(FillSpan(&surface, 0x00FF0000, c.xStart, c.yStart, c.xEnd, c.yEnd), RESULT_OK);
        EXPECT_TRUE(expected.Matches());
        EXPECT_EQ(surface.Locks(), 1u);
        EXPECT_EQ(surface.Unlocks(), 1u);
        EXPECT_TRUE(surface.UsedAsExpected());
    }
}

TEST(FillSpan, StoresEachPixelSizeLittleEndian)
{
    struct {
        D3DFORMAT format;
        uint32_t size;
        ColourValue colour;
        uint32_t pixel;
    } const cases[] = {
        {D3DFMT_R8G8B8, 3, 0x00FF0000, 0x0000FF},  // stored FF 00 00: B, G, R
        {D3DFMT_R8G8B8, 3, 0x000000FF, 0xFF0000},  // red: stored 00 00 FF
        {D3DFMT_R5G6B5, 2, 0x00FF0000, 0x001F},
        {D3DFMT_P8, 1, 0x000000FF, 0xFF},
        {D3DFMT_R3G3B2, 1, 0x00FF0000, 0x03},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " colour " << c.colour);
        SurfaceDouble surface(c.format, 7, 3, c.size, 1);
        ExpectedMemory expected(surface);
        expected.Paint(2, 1, 6, c.pixel, c.size);
        EXPECT_EQ(FillSpan(&surface, c.colour, 1, 2, 6, 3), RESULT_OK);
        EXPECT_TRUE(expected.Matches());
    }
}

TEST(FillSpan, RefusesWhatItCannotDrawOnWithoutLocking)
{
    EXPECT_EQ(FillSpan(nullptr, 0, 0, 0, 4, 4), RESULT_BAD_ARGUMENT);
    for (D3DFORMAT format : {D3DFMT_A8, D3DFMT_A8P8, D3DFORMAT(19), D3DFORMAT(42)}) {
        SurfaceDouble surface(format, 4, 4, 1);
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
    EXPECT_EQ(surface.Locks(), 1u);
    EXPECT_EQ(surface.Unlocks(), 0u);
    EXPECT_TRUE(untouched.Matches());
}

Palette PaletteWith(std::initializer_list<std::pair<int, PALETTEENTRY>> entries)
{
    Palette palette = GreyPalette();
    for (const auto &entry : entries) palette[entry.first] = entry.second;
    return palette;
}

const PALETTEENTRY Black = {0, 0, 0, 0};
const PALETTEENTRY White = {255, 255, 255, 0};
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

    PaletteDevice failing(PaletteWith({{0, Black}, {1, White}}), D3DERR_INVALIDCALL);
    EXPECT_EQ(MatchPaletteColours(failing.Device(), none, indices), RESULT_PALETTE_MISMATCH);
    EXPECT_EQ(MatchPaletteColours(failing.Device(), WantBlackAndWhite, indices),
              RESULT_PALETTE_MISMATCH);
    EXPECT_EQ(MatchPaletteColours(nullptr, WantBlackAndWhite, indices), RESULT_PALETTE_MISMATCH);
    for (uint32_t index : indices) EXPECT_EQ(index, 0xAAu);
}

} // namespace
