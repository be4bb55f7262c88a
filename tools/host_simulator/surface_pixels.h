// The host's view of surface pixels: colours as it shows them, reading a surface back, its test
// picture, and reading a row as a marker. What each format holds and what the marker must look
// like on it is the shared format model (tools/host_support/format_rules.h).
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/host_support/format_rules.h"

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::string ColourName(const Rgb &colour);
// The colour as a surface of this format stores it and shows it again, so that a screen
// capture of a 16-bit display compares equal to the surface it shows.
Rgb Quantize(const FormatRule &format, Rgb colour);

// A copy of a surface's pixels, row by row without padding.
struct SurfaceImage {
    const FormatRule *format = nullptr;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    uint32_t Pixel(uint32_t x, uint32_t y) const;
    Rgb Colour(uint32_t x, uint32_t y, const PALETTEENTRY *palette) const;
    std::vector<Rgb> Colours(const PALETTEENTRY *palette) const; // every pixel, for a picture
};

// lockFlags: D3DLOCK_READONLY for a surface whose copy on the device must stay the one shown.
bool ReadSurfaceImage(IDirect3DSurface8 *surface, const FormatRule &format, SurfaceImage &image,
                      DWORD lockFlags = 0);
// Paints a recognisable picture (colour gradients) over the whole surface.
bool FillWithTestPicture(IDirect3DSurface8 *surface, const FormatRule &format);

// A row read as a marker: a run of one non-black colour from the left edge and black after it.
struct DecodedRow {
    bool isMarker; // false: the row is not run-then-black
    uint32_t run;
    Rgb colour;
};
DecodedRow DecodeRow(const std::vector<Rgb> &row);
