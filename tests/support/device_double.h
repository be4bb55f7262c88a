// A host device whose only working method is GetPaletteEntries, returning a palette the test
// chooses (Wine's own device never returns a palette).
#pragma once

#include <d3d8.h>

#include <array>

using Palette = std::array<PALETTEENTRY, 256>;

// A palette of all-grey entries (128, 128, 128): neither black nor white anywhere.
Palette GreyPalette();

class PaletteDevice {
public:
    explicit PaletteDevice(const Palette &palette, HRESULT result = D3D_OK);
    ~PaletteDevice();
    PaletteDevice(const PaletteDevice &) = delete;
    PaletteDevice &operator=(const PaletteDevice &) = delete;

    IDirect3DDevice8 *Device() const { return device_; }
    unsigned PaletteReads() const;

private:
    IDirect3DDevice8 *device_;
};
