// What every surface format holds, written from the format rules rather than from the plug-in
// (its own table in surface/pixel_writer.cpp is never read here): each format's depth, its pixel
// size, whether the marker can draw on it, where red, green and blue sit in its pixels, and what
// the marker must look like on it. The tests, the host simulator and the benchmarks take their
// expected pixels from here.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <string>

#include "plugin/hooks.h"

struct FormatRule {
    D3DFORMAT code;
    const char *name;
    uint32_t depth;     // the depth the plug-in reports; 0 for a format it cannot draw on
    uint32_t size;      // bytes a pixel takes on a surface of this format
    bool drawable;      // a span fill writes on it (and PackColour gives it a pixel size)
    bool palettized;    // a colour's red component is stored as a palette index
    // Bit counts and lowest bit positions of red, green and blue in a pixel; alpha and unused
    // bits are always 0.
    uint8_t redBits, redShift, greenBits, greenShift, blueBits, blueShift;
};

// Every format the plug-in knows, in code order.
extern const FormatRule FormatRules[13];
// The rule for a format code; null for a code the plug-in does not know.
const FormatRule *FindFormatRule(D3DFORMAT code);
// The rule for a format's name in any case ("x8r8g8b8"); null for a name outside the table.
const FormatRule *FindFormatRule(const std::string &name);
// Every format's name in table order, comma separated.
std::string FormatRuleNames();
// The rule for a code; a code the plug-in does not know gets depth 0, nothing drawable, and
// 2-byte pixels for the surfaces a test makes of it.
FormatRule RuleFor(D3DFORMAT code);

// The 8-bit depths (P8, A8P8 and R3G3B2): the marker's colours are the palette's indices of
// exact white and black, each stored as StoredPixel stores a colour whose red is the index.
inline bool TakesPaletteIndices(const FormatRule &format) { return format.depth == 8; }

// The pixel a colour (red in bits 0-7, green 8-15, blue 16-23) is stored as: each component
// cut to its top bits and moved to its place; on a palettized format the red component itself.
// Formats that are not drawable store nothing: 0.
uint32_t StoredPixel(const FormatRule &format, uint32_t colour);
// The colour (as above) a stored pixel shows: each component scaled back to 8 bits; on a
// palettized format the palette's entry, or the index as a grey level without a palette; on a
// format without colour components (A8) its value as a grey level.
uint32_t ShownColour(const FormatRule &format, uint32_t pixel, const PALETTEENTRY *palette);

const uint32_t COLOUR_BLUE = 0x00FF0000;
const uint32_t COLOUR_WHITE = 0x00FFFFFF;

// What a correct plug-in does to an image of this format, given the device's palette (null when
// the device gives none): its result and, if it marks, the stored marker and black pixels.
struct MarkerExpectation {
    ResultCode result;
    bool marked;
    uint32_t markerPixel, blackPixel;
};
MarkerExpectation ExpectedMarker(const FormatRule &format, const PALETTEENTRY *palette);
