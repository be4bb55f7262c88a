// The format rules table and the packing of a colour into a stored pixel.
#include "support/format_rules.h"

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
