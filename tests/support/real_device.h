// A real Direct3D 8 device on a window of the test's own, and image surfaces created on it.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <vector>

#include "tools/host_support/windowed_device.h"

class RealDevice {
public:
    RealDevice();

    // Null when the platform offers no Direct3D 8 device.
    IDirect3DDevice8 *Device() const { return device_.Device(); }
    // A system-memory image surface; the caller releases it. Null on failure.
    IDirect3DSurface8 *CreateImageSurface(uint32_t width, uint32_t height, D3DFORMAT format) const;

private:
    WindowedDevice device_;
};

// The surface's rows as bytes, rowBytes of each (not the padding up to the pitch).
std::vector<uint8_t> ReadSurface(IDirect3DSurface8 *surface, uint32_t rowBytes);
// Fills every row's first rowBytes with a pattern, so that untouched pixels can be told apart.
void FillSurfaceWithPattern(IDirect3DSurface8 *surface, uint32_t rowBytes);
