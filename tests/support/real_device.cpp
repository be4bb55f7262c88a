// The real-device fixture: a plain window, Direct3DCreate8, a windowed device.
#include "support/real_device.h"

#include <cstring>

#include "support/surface_double.h"

RealDevice::RealDevice()
{
    window_ = CreateWindowA("static", "d3d8 test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (!window_ || !d3d_) return;
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return;
    D3DPRESENT_PARAMETERS present = {};
    present.Windowed = TRUE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.BackBufferFormat = mode.Format;
    present.hDeviceWindow = window_;
    d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device_);
}

RealDevice::~RealDevice()
{
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
}

IDirect3DSurface8 *RealDevice::CreateImageSurface(uint32_t width, uint32_t height,
                                                  D3DFORMAT format) const
{
    IDirect3DSurface8 *surface = nullptr;
    if (!device_ || FAILED(device_->CreateImageSurface(width, height, format, &surface)))
        return nullptr;
    return surface;
}

namespace {
template <typename Visit> void ForEachRow(IDirect3DSurface8 *surface, Visit visit)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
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
        for (uint32_t i = 0; i < rowBytes; ++i) row[i] = PatternByte(size_t(y) * rowBytes + i);
    });
}
