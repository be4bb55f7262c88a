// The host's own model of surface pixels: the formats it can ask for, packing and unpacking
// colours, reading a surface back, and what the plug-in's marker must look like on it.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <string>
#include <vector>

struct HostFormat {
    const char *name;
    D3DFORMAT code;
    uint32_t bytes; // per pixel as stored
};

const HostFormat *FindHostFormat(const std::string &name);
const HostFormat *FindHostFormat(D3DFORMAT code); // null for a format outside the table
bool IsPalettized(const HostFormat &format);
std::string HostFormatNames();

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::string ColourName(const Rgb &colour);
// The colour as a surface of this format stores it and shows it again, so that a screen
// capture of a 16-bit display compares equal to the surface it shows.
Rgb Quantize(const HostFormat &format, Rgb colour);

// A copy of a surface's pixels, row by row without padding.
struct SurfaceImage {
    const HostFormat *format = nullptr;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    uint32_t Pixel(uint32_t x, uint32_t y) const;
    Rgb Colour(uint32_t x, uint32_t y, const PALETTEENTRY *palette) const;
    std::vector<Rgb> Colours(const PALETTEENTRY *palette) const; // every pixel, for a picture
};

// lockFlags: D3DLOCK_READONLY for a surface whose copy on the device must stay the one shown.
bool ReadSurfaceImage(IDirect3DSurface8 *surface, const HostFormat &format, SurfaceImage &image,
                      DWORD lockFlags = 0);
// Paints a recognisable picture (colour gradients) over the whole surface.
bool FillWithTestPicture(IDirect3DSurface8 *surface, const HostFormat &format);

// What a correct plug-in does to an image of this format, given the device's palette (null when
// the device gives none): its result and, if it marks, the stored marker and black pixels.
struct MarkerExpectation {
    uint32_t result;
    bool marked;
    uint32_t markerPixel, blackPixel;
};
MarkerExpectation ExpectedMarker(const HostFormat &format, const PALETTEENTRY *palette);

// A row read as a marker: a run of one non-black colour from the left edge and black after it.
struct DecodedRow {
    bool isMarker; // false: the row is not run-then-black
    uint32_t run;
    Rgb colour;
};
DecodedRow DecodeRow(const std::vector<Rgb> &row);
