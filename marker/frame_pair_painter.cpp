// The frame-pair painter: picks the marker colours from the left surface's depth and writes the
// marker row of both images with four span fills.
#include "marker/marker.h"
#include "surface/surface.h"

namespace {

const ColourValue MARKER_BLUE = 0x00FF0000;
const ColourValue MARKER_BLACK = 0x00000000;

struct MarkerColours {
    ColourValue run;
    ColourValue rest;
};

// Widths and heights are unsigned differences, so they are only meaningful for rectangles
// that are not inverted.
bool IsInverted(const RECT *rect) { return rect->right < rect->left || rect->bottom < rect->top; }
uint32_t RectWidth(const RECT *rect) { return uint32_t(rect->right) - uint32_t(rect->left); }
uint32_t RectHeight(const RECT *rect) { return uint32_t(rect->bottom) - uint32_t(rect->top); }

ResultCode ChooseColours(IDirect3DDevice8 *device, uint32_t leftFormat, MarkerColours *colours)
{
    switch (FormatBitsPerPixel(leftFormat)) {
    case 8: {
        const uint32_t wanted[REFERENCE_COLOUR_COUNT] = {1, 0, 0, 0, 1, 0, 0};
        uint32_t indices[REFERENCE_COLOUR_COUNT] = {};
        ResultCode result = MatchPaletteColours(device, wanted, indices);
        if (result != RESULT_OK) return result;
        colours->run = indices[REFERENCE_WHITE];
        colours->rest = indices[REFERENCE_BLACK];
        return RESULT_OK;
    }
    case 15:
    case 16:
    case 24:
    case 32:
        colours->run = MARKER_BLUE;
        colours->rest = MARKER_BLACK;
        return RESULT_OK;
    default:
        // Unknown format: nothing to choose; the first fill refuses the surface.
        return RESULT_OK;
    }
}

// A column of the rectangle as the fills take it: one left of the surface is cut at its left
// edge, as the fill cuts one past the right edge. (The rectangle is upright, so left + width is
// its right edge, within 32 bits.)
uint32_t ColumnOnSurface(int64_t x) { return x < 0 ? 0 : uint32_t(x); }

// Two fills on the image's last row: the run, then black to the rectangle's right edge; both
// work from one description of the surface. The run and the row are the rectangle's as given,
// so the part of the run left of the surface is simply not drawn.
ResultCode MarkImage(IDirect3DSurface8 *surface, const D3DSURFACE_DESC &desc, const RECT *rect,
                     uint32_t width, uint32_t height, uint32_t runLength,
                     const MarkerColours &colours)
{
    const int64_t left = rect->left;
    uint32_t runStart = ColumnOnSurface(left);
    uint32_t runEnd = ColumnOnSurface(left + runLength);
    uint32_t imageEnd = ColumnOnSurface(left + width);
    // A marker row above the surface is a huge unsigned row, which the fill clips.
    uint32_t markerRow = uint32_t(rect->top) + height - 1;
    // An image of height 0 has no last row: its fills cover no row at all.
    uint32_t rowEnd = height == 0 ? markerRow : markerRow + 1;

    ResultCode result =
        FillDescribedSpan(surface, desc, colours.run, runStart, markerRow, runEnd, rowEnd);
    if (result != RESULT_OK) return result;
    return FillDescribedSpan(surface, desc, colours.rest, runEnd, markerRow, imageEnd, rowEnd);
}

// Both images exist and their rectangles are upright and of one size.
bool IsValidPair(IDirect3DSurface8 *leftSurface, const RECT *leftRect,
                 IDirect3DSurface8 *rightSurface, const RECT *rightRect)
{
    if (!leftSurface || !rightSurface || !leftRect || !rightRect) return false;
    if (IsInverted(leftRect) || IsInverted(rightRect)) return false;
    return RectWidth(rightRect) == RectWidth(leftRect) &&
           RectHeight(rightRect) == RectHeight(leftRect);
}

// The painter once the pair is known to be valid, on surfaces already described.
ResultCode PaintValidPair(uint32_t leftLongWhite, IDirect3DDevice8 *device,
                          IDirect3DSurface8 *leftSurface, const D3DSURFACE_DESC &leftDesc,
                          const RECT *leftRect, IDirect3DSurface8 *rightSurface,
                          const D3DSURFACE_DESC &rightDesc, const RECT *rightRect)
{
    MarkerColours colours = {MARKER_BLACK, MARKER_BLACK};
    ResultCode result = ChooseColours(device, leftDesc.Format, &colours);
    if (result != RESULT_OK) return result;

    // The product is formed in 32 bits on purpose: the run lengths are defined that way.
    uint32_t width = RectWidth(leftRect);
    uint32_t height = RectHeight(leftRect);
    uint32_t shortRun = width / 4;
    uint32_t longRun = (3 * width) / 4;
    uint32_t leftRun = leftLongWhite ? longRun : shortRun;
    uint32_t rightRun = leftLongWhite ? shortRun : longRun;

    result = MarkImage(leftSurface, leftDesc, leftRect, width, height, leftRun, colours);
    if (result != RESULT_OK) return result;
    return MarkImage(rightSurface, rightDesc, rightRect, width, height, rightRun, colours);
}

} // namespace

ResultCode PaintFramePairMarker(uint32_t leftLongWhite, IDirect3DDevice8 *device,
                                IDirect3DSurface8 *leftSurface, const RECT *leftRect,
                                IDirect3DSurface8 *rightSurface, const RECT *rightRect)
{
    // Nothing is queried before the geometry is known to be good.
    if (!IsValidPair(leftSurface, leftRect, rightSurface, rightRect)) return RESULT_BAD_GEOMETRY;
    return PaintValidPair(leftLongWhite, device, leftSurface, DescribeSurface(leftSurface),
                          leftRect, rightSurface, DescribeSurface(rightSurface), rightRect);
}

ResultCode PaintWholeSurfacePair(uint32_t leftLongWhite, IDirect3DDevice8 *device,
                                 IDirect3DSurface8 *leftSurface, IDirect3DSurface8 *rightSurface)
{
    if (!leftSurface || !rightSurface) return RESULT_BAD_GEOMETRY;
    // One description of each surface gives both its rectangle and what the fills need.
    D3DSURFACE_DESC leftDesc = DescribeSurface(leftSurface);
    D3DSURFACE_DESC rightDesc = DescribeSurface(rightSurface);
    RECT leftRect = {0, 0, LONG(leftDesc.Width), LONG(leftDesc.Height)};
    RECT rightRect = {0, 0, LONG(rightDesc.Width), LONG(rightDesc.Height)};
    if (!IsValidPair(leftSurface, &leftRect, rightSurface, &rightRect)) return RESULT_BAD_GEOMETRY;
    return PaintValidPair(leftLongWhite, device, leftSurface, leftDesc, &leftRect, rightSurface,
                          rightDesc, &rightRect);
}
