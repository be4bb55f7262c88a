// The format rules table, the packing of a colour into a stored pixel and back, and the marker
// a correct plug-in paints.
#include "tools/host_support/format_rules.h"

#include <string.h>

// Depth, size, drawable, palettized, then red, green and blue as (bits, lowest bit).
const FormatRule FormatRules[13] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24, 3, true, false, 8, 16, 8, 8, 8, 0},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, 4, true, false, 8, 16, 8, 8, 8, 0},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, 4, true, false, 8, 16, 8, 8, 8, 0},
    {D3DFMT_R5G6B5, "R5G6B5", 16, 2, true, false, 5, 11, 6, 5, 5, 0},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 15, 2, true, false, 5, 10, 5, 5, 5, 0},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 15, 2, true, false, 5, 10, 5, 5, 5, 0},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16, 2, true, false, 4, 8, 4, 4, 4, 0},
    {D3DFMT_R3G3B2, "R3G3B2", 8, 1, true, false, 3, 5, 3, 2, 2, 0},
    {D3DFMT_A8, "A8", 0, 1, false, false, 0, 0, 0, 0, 0, 0},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16, 2, true, false, 3, 5, 3, 2, 2, 0},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 16, 2, true, false, 4, 8, 4, 4, 4, 0},
    // A8P8 has a depth, so it takes the palette path, but a fill refuses it.
    {D3DFMT_A8P8, "A8P8", 8, 2, false, true, 0, 0, 0, 0, 0, 0},
    {D3DFMT_P8, "P8", 8, 1, true, true, 0, 0, 0, 0, 0, 0},
};

const FormatRule *FindFormatRule(D3DFORMAT code)
{
    for (const FormatRule &rule : FormatRules)
        if (rule.code == code) return &rule;
    return nullptr;
}

const FormatRule *FindFormatRule(const std::string &name)
{
    for (const FormatRule &rule : FormatRules)
        if (_stricmp(rule.name, name.c_str()) == 0) return &rule;
    return nullptr;
}

std::string FormatRuleNames()
{
    std::string names;
    for (const FormatRule &rule : FormatRules) names += std::string(names.empty() ? "" : ", ") + rule.name;
    return names;
}

FormatRule RuleFor(D3DFORMAT code)
{
    const FormatRule *rule = FindFormatRule(code);
    if (rule) return *rule;
    return FormatRule{code, "unknown", 0, 2, false, false, 0, 0, 0, 0, 0, 0};
}

namespace {

uint32_t Component(uint32_t value, uint8_t bits, uint8_t shift)
{
    return bits == 0 ? 0 : (value >> (8 - bits)) << shift;
}

// A component's stored bits scaled to 0-255, rounded to the nearest.
uint32_t ShownComponent(uint32_t pixel, uint8_t bits, uint8_t shift)
{
    const uint32_t maximum = (1u << bits) - 1;
    return (((pixel >> shift) & maximum) * 255 + maximum / 2) / maximum;
}

uint32_t Grey(uint32_t level) { return level * 0x00010101u; }

// The lowest palette index holding exactly this colour, or -1.
int ExactIndex(const PALETTEENTRY *palette, uint8_t red, uint8_t green, uint8_t blue)
{
    for (int i = 0; i < 256; ++i)
        if (palette[i].peRed == red && palette[i].peGreen == green && palette[i].peBlue == blue) return i;
    return -1;
}

} // namespace

uint32_t StoredPixel(const FormatRule &format, uint32_t colour)
{
    if (!format.drawable) return 0;
    uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    if (format.palettized) return red;
    return Component(red, format.redBits, format.redShift) |
           Component(green, format.greenBits, format.greenShift) |
           Component(blue, format.blueBits, format.blueShift);
}

uint32_t ShownColour(const FormatRule &format, uint32_t pixel, const PALETTEENTRY *palette)
{
    if (format.palettized) {
        if (!palette) return Grey(pixel & 0xFF);
        const PALETTEENTRY &entry = palette[pixel & 0xFF];
        return entry.peRed | uint32_t(entry.peGreen) << 8 | uint32_t(entry.peBlue) << 16;
    }
    if (format.redBits == 0) return Grey(pixel & 0xFF);
    return ShownComponent(pixel, format.redBits, format.redShift) |
           ShownComponent(pixel, format.greenBits, format.greenShift) << 8 |
           ShownComponent(pixel, format.blueBits, format.blueShift) << 16;
}

MarkerExpectation ExpectedMarker(const FormatRule &format, const PALETTEENTRY *palette)
{
    if (TakesPaletteIndices(format)) {
        // 8-bit images take their colours from the palette's exact white and black.
        int white = palette ? ExactIndex(palette, 255, 255, 255) : -1;
        int black = palette ? ExactIndex(palette, 0, 0, 0) : -1;
        if (white < 0 || black < 0) return {RESULT_PALETTE_MISMATCH, false, 0, 0};
        if (!format.drawable) return {RESULT_BAD_ARGUMENT, false, 0, 0};
        return {RESULT_OK, true, StoredPixel(format, uint32_t(white)), StoredPixel(format, uint32_t(black))};
    }
    if (format.depth == 0) return {RESULT_BAD_ARGUMENT, false, 0, 0};
    return {RESULT_OK, true, StoredPixel(format, COLOUR_BLUE), 0};
}
