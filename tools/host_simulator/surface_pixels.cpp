// Pixel formats and marker expectations of the host simulator, written from the marker's rules
// rather than from the plug-in's code.
#include "surface_pixels.h"

#include <cstdio>
#include <cstring>

namespace {

const HostFormat HostFormats[] = {
    {"R8G8B8", D3DFMT_R8G8B8, 3},     {"A8R8G8B8", D3DFMT_A8R8G8B8, 4},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4}, {"R5G6B5", D3DFMT_R5G6B5, 2},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 2}, {"A1R5G5B5", D3DFMT_A1R5G5B5, 2},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2}, {"R3G3B2", D3DFMT_R3G3B2, 1},
    {"A8", D3DFMT_A8, 1},             {"A8R3G3B2", D3DFMT_A8R3G3B2, 2},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, 2}, {"A8P8", D3DFMT_A8P8, 2},
    {"P8", D3DFMT_P8, 1},
};

uint32_t Scale(uint32_t value, uint32_t maximum) { return (value * 255 + maximum / 2) / maximum; }

uint32_t Pack(D3DFORMAT format, Rgb c)
{
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return uint32_t(c.r) << 16 | c.g << 8 | c.b;
    case D3DFMT_R5G6B5: return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return (c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6;
    default: return (c.r + c.g + c.b) / 3; // A8, and palette indices: a grey level
    }
}

Rgb Unpack(D3DFORMAT format, uint32_t v, const PALETTEENTRY *palette)
{
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    case D3DFMT_R5G6B5:
        return {uint8_t(Scale(v >> 11 & 31, 31)), uint8_t(Scale(v >> 5 & 63, 63)), uint8_t(Scale(v & 31, 31))};
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return {uint8_t(Scale(v >> 10 & 31, 31)), uint8_t(Scale(v >> 5 & 31, 31)), uint8_t(Scale(v & 31, 31))};
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return {uint8_t(Scale(v >> 8 & 15, 15)), uint8_t(Scale(v >> 4 & 15, 15)), uint8_t(Scale(v & 15, 15))};
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
        return {uint8_t(Scale(v >> 5 & 7, 7)), uint8_t(Scale(v >> 2 & 7, 7)), uint8_t(Scale(v & 3, 3))};
    case D3DFMT_P8:
    case D3DFMT_A8P8:
        if (palette) return {palette[v & 0xFF].peRed, palette[v & 0xFF].peGreen, palette[v & 0xFF].peBlue};
        return {uint8_t(v), uint8_t(v), uint8_t(v)}; // no palette to show it with: grey levels
    default: return {uint8_t(v), uint8_t(v), uint8_t(v)};
    }
}

// The lowest palette index holding exactly this colour, or -1.
int ExactIndex(const PALETTEENTRY *palette, Rgb colour)
{
    for (int i = 0; i < 256; ++i)
        if (palette[i].peRed == colour.r && palette[i].peGreen == colour.g && palette[i].peBlue == colour.b)
            return i;
    return -1;
}

template <typename Visit> bool ForEachRow(IDirect3DSurface8 *surface, DWORD lockFlags, Visit visit)
{
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, lockFlags))) return false;
    for (uint32_t y = 0; y < desc.Height; ++y)
        visit(y, static_cast<uint8_t *>(locked.pBits) + size_t(y) * locked.Pitch);
    surface->UnlockRect();
    return true;
}

} // namespace

const HostFormat *FindHostFormat(const std::string &name)
{
    for (const HostFormat &format : HostFormats)
        if (_stricmp(format.name, name.c_str()) == 0) return &format;
    return nullptr;
}

const HostFormat *FindHostFormat(D3DFORMAT code)
{
    for (const HostFormat &format : HostFormats)
        if (format.code == code) return &format;
    return nullptr;
}

bool IsPalettized(const HostFormat &format)
{
    return format.code == D3DFMT_P8 || format.code == D3DFMT_A8P8 || format.code == D3DFMT_R3G3B2;
}

Rgb Quantize(const HostFormat &format, Rgb colour) { return Unpack(format.code, Pack(format.code, colour), nullptr); }

std::string HostFormatNames()
{
    std::string names;
    for (const HostFormat &format : HostFormats) names += std::string(names.empty() ? "" : ", ") + format.name;
    return names;
}

std::string ColourName(const Rgb &c)
{
    if (c == Rgb{0, 0, 255}) return "blue";
    if (c == Rgb{255, 255, 255}) return "white";
    if (c == Rgb{0, 0, 0}) return "black";
    if (c == Rgb{255, 0, 0}) return "red";
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

uint32_t SurfaceImage::Pixel(uint32_t x, uint32_t y) const
{
    const uint8_t *p = bytes.data() + (size_t(y) * width + x) * format->bytes;
    uint32_t value = 0;
    for (uint32_t b = 0; b < format->bytes; ++b) value |= uint32_t(p[b]) << (8 * b);
    return value;
}

Rgb SurfaceImage::Colour(uint32_t x, uint32_t y, const PALETTEENTRY *palette) const
{
    return Unpack(format->code, Pixel(x, y), palette);
}

std::vector<Rgb> SurfaceImage::Colours(const PALETTEENTRY *palette) const
{
    std::vector<Rgb> colours;
    colours.reserve(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) colours.push_back(Colour(x, y, palette));
    return colours;
}

bool ReadSurfaceImage(IDirect3DSurface8 *surface, const HostFormat &format, SurfaceImage &image, DWORD lockFlags)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    image.format = &format;
    image.width = desc.Width;
    image.height = desc.Height;
    image.bytes.clear();
    const uint32_t rowBytes = desc.Width * format.bytes;
    return ForEachRow(surface, lockFlags, [&](uint32_t, uint8_t *row) { image.bytes.insert(image.bytes.end(), row, row + rowBytes); });
}

bool FillWithTestPicture(IDirect3DSurface8 *surface, const HostFormat &format)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    return ForEachRow(surface, 0, [&](uint32_t y, uint8_t *row) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            Rgb colour = {uint8_t(40 + 180 * x / desc.Width), uint8_t(40 + 180 * y / desc.Height),
                          uint8_t(((x / 32 + y / 32) & 1) ? 160 : 90)};
            uint32_t pixel = Pack(format.code, colour);
            for (uint32_t b = 0; b < format.bytes; ++b) row[x * format.bytes + b] = uint8_t(pixel >> (8 * b));
        }
    });
}

MarkerExpectation ExpectedMarker(const HostFormat &format, const PALETTEENTRY *palette)
{
    const uint32_t OK = 0, BAD_ARGUMENT = 0x00060001, PALETTE_MISMATCH = 0x00060025;
    if (IsPalettized(format)) {
        // 8-bit images take their colours from the palette's exact white and black.
        int white = palette ? ExactIndex(palette, {255, 255, 255}) : -1;
        int black = palette ? ExactIndex(palette, {0, 0, 0}) : -1;
        if (white < 0 || black < 0) return {PALETTE_MISMATCH, false, 0, 0};
        if (format.code == D3DFMT_A8P8) return {BAD_ARGUMENT, false, 0, 0};
        // R3G3B2 gets each index packed as a colour whose red is the index.
        if (format.code == D3DFMT_R3G3B2)
            return {OK, true, Pack(format.code, {uint8_t(white), 0, 0}), Pack(format.code, {uint8_t(black), 0, 0})};
        return {OK, true, uint32_t(white), uint32_t(black)};
    }
    if (format.code == D3DFMT_A8) return {BAD_ARGUMENT, false, 0, 0};
    return {OK, true, Pack(format.code, {0, 0, 255}), 0};
}

DecodedRow DecodeRow(const std::vector<Rgb> &row)
{
    const Rgb black = {0, 0, 0};
    DecodedRow decoded = {true, 0, black};
    if (!row.empty() && !(row[0] == black)) {
        decoded.colour = row[0];
        while (decoded.run < row.size() && row[decoded.run] == decoded.colour) ++decoded.run;
    }
    for (size_t x = decoded.run; x < row.size(); ++x)
        if (!(row[x] == black)) decoded.isMarker = false;
    return decoded;
}
