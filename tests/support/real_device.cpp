// The real-device fixture: a windowed device on a window that is never shown.
#include "support/real_device.h"

#include <cstring>
#include <string>

#include "support/surface_double.h"

// Opens a small windowed Direct3D 8 device and moves bytes in and out of surfaces row by row. A
// failed open does not stop the program: Device() is then null and CreateImageSurface returns
// null. ReadSurface and FillSurfaceWithPattern share ForEachRow, which does the locking.
RealDevice::RealDevice()
{
    std::string error; // Device() stays null, and the tests that need it say so
    device_.Open({"d3d8 test", 0, WS_OVERLAPPEDWINDOW, 64, 64}, 0, 0, 0, error);
}

IDirect3DSurface8 *RealDevice::CreateImageSurface(uint32_t width, uint32_t height,
                                                  D3DFORMAT format) const
{
    IDirect3DSurface8 *surface = nullptr;
    if (!Device() || FAILED(Device()->CreateImageSurface(width, height, format, &surface)))
        return nullptr;
    return surface;
}

namespace {
template <typename Visit> void ForEachRow(IDirect3DSurface8 *surface, Visit visit)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    // When the lock fails no row is visited, so ReadSurface returns an empty vector and a fill
    // changes nothing.
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) return;
    for (uint32_t y = 0; y < desc.Height; ++y)
        visit(y, static_cast<uint8_t *>(locked.pBits) + size_t(y) * locked.Pitch);
    surface->UnlockRect();
}
} // namespace

std::vector<uint8_t> ReadSurface(IDirect3DSurface8 *surface, uint32_t rowBytes)
{
    std::vector<uint8_t> bytes;
    ForEachRow(surface, [&](uint32_t, uint8_t *row) { bytes.insert(bytes.end(), row, row + rowBytes); });
    return bytes;
}

void FillSurfaceWithPattern(IDirect3DSurface8 *surface, uint32_t rowBytes)
{
    ForEachRow(surface, [&](uint32_t y, uint8_t *row) {
        // The index counts pixel bytes only, not the pitch: with rowBytes 32, row 1 starts at
        // pattern index 32 whatever padding the driver adds.
        for (uint32_t i = 0; i < rowBytes; ++i) row[i] = PatternByte(size_t(y) * rowBytes + i);
    });
}
