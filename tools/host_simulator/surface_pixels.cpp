// The host simulator's colours, surface read-back and test picture, on the shared format model.
#include "surface_pixels.h"

#include <cstdio>
#include <cstring>

namespace {

// Red goes in the lowest byte, the layout StoredPixel and ShownColour work with: {0, 0, 255}
// becomes 0x00FF0000, which is COLOUR_BLUE.
uint32_t ColourValue(Rgb c) { return c.r | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }
Rgb RgbOf(uint32_t colour) { return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)}; }

// A pixel of the test picture: the colour as the format stores it, or on a format without colour
// components (A8 and the palette formats) a grey level.
uint32_t PicturePixel(const FormatRule &format, Rgb c)
{
    // StoredPixel would give 0 on A8 and A8P8 and the bare red on P8, so the average is stored
    // instead: {40, 40, 90} gives 56.
    return format.redBits ? StoredPixel(format, ColourValue(c)) : (c.r + c.g + c.b) / 3;
}

// Visits the rows from the top while the surface is locked, so a row pointer is dead once this
// returns. If the lock fails, visit is not called and the result is false.
template <typename Visit> bool ForEachRow(IDirect3DSurface8 *surface, DWORD lockFlags, Visit visit)
{
    D3DSURFACE_DESC desc;
    // Should GetDesc fill nothing in, Height stays 0 and no row is visited.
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

Rgb Quantize(const FormatRule &format, Rgb colour)
{
    // On R5G6B5 a red of 100 is cut to 12 and comes back as 99, a green of 100 to 25 and comes
    // back as 101.
    return RgbOf(ShownColour(format, PicturePixel(format, colour), nullptr));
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
    // Neither the coordinates nor format are checked: the image must have been read successfully,
    // with x below width and y below height.
    const uint8_t *p = bytes.data() + (size_t(y) * width + x) * format->size;
    uint32_t value = 0;
    for (uint32_t b = 0; b < format->size; ++b) value |= uint32_t(p[b]) << (8 * b);
    return value;
}

Rgb SurfaceImage::Colour(uint32_t x, uint32_t y, const PALETTEENTRY *palette) const
{
    return RgbOf(ShownColour(*format, Pixel(x, y), palette));
}

std::vector<Rgb> SurfaceImage::Colours(const PALETTEENTRY *palette) const
{
    std::vector<Rgb> colours;
    colours.reserve(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) colours.push_back(Colour(x, y, palette));
    return colours;
}

bool ReadSurfaceImage(IDirect3DSurface8 *surface, const FormatRule &format, SurfaceImage &image, DWORD lockFlags)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // Keeps a pointer, so the rule must outlive the image; a temporary from RuleFor would not.
    image.format = &format;
    image.width = desc.Width;
    image.height = desc.Height;
    // After a failed lock the image has its new size but no bytes, so its pixels must not be asked
    // for.
    image.bytes.clear();
    const uint32_t rowBytes = desc.Width * format.size;
    // Leaves out the padding that Pitch may add, which is why Pixel can step by width alone.
    return ForEachRow(surface, lockFlags, [&](uint32_t, uint8_t *row) { image.bytes.insert(image.bytes.end(), row, row + rowBytes); });
}

bool FillWithTestPicture(IDirect3DSurface8 *surface, const FormatRule &format)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    return ForEachRow(surface, 0, [&](uint32_t y, uint8_t *row) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // Red and green run from 40 up to at most 219: at width 640, column 320 gets red 130.
            // Blue changes between 90 and 160 in squares of 32 pixels.
            Rgb colour = {uint8_t(40 + 180 * x / desc.Width), uint8_t(40 + 180 * y / desc.Height),
                          uint8_t(((x / 32 + y / 32) & 1) ? 160 : 90)};
            uint32_t pixel = PicturePixel(format, colour);
            for (uint32_t b = 0; b < format.size; ++b) row[x * format.size + b] = uint8_t(pixel >> (8 * b));
        }
    });
}

DecodedRow DecodeRow(const std::vector<Rgb> &row)
{
    const Rgb black = {0, 0, 0};
    // A black or empty row keeps these values and counts as a marker with run 0; callers that need
    // a visible run must test for it.
    DecodedRow decoded = {true, 0, black};
    if (!row.empty() && !(row[0] == black)) {
        decoded.colour = row[0];
        while (decoded.run < row.size() && row[decoded.run] == decoded.colour) ++decoded.run;
    }
    // With 160 blue pixels and then black the row is a marker of run 160; one more blue pixel at
    // 300 clears isMarker but leaves run at 160.
    for (size_t x = decoded.run; x < row.size(); ++x)
        if (!(row[x] == black)) decoded.isMarker = false;
    return decoded;
}
