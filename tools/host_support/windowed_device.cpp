// The window and the windowed Direct3D 8 device on it.
#include "tools/host_support/windowed_device.h"

std::string WindowedDeviceUnavailable()
{
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    const std::string palettized =
        "desktop is " + std::to_string(bits) + " bits per pixel, on which Direct3D 8 makes no windowed device";
    // Windows makes the Direct3D object and refuses the device type; Wine makes no object there.
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return bits <= 8 ? palettized : "";
    D3DDISPLAYMODE mode;
    const bool refused = SUCCEEDED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) &&
                         FAILED(d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, mode.Format, TRUE));
    d3d->Release();
    return refused && bits <= 8 ? palettized : "";
}

bool WindowedDevice::Open(const DeviceWindow &window, uint32_t backBufferWidth, uint32_t backBufferHeight,
                          DWORD presentFlags, std::string &error)
{
    window_ = CreateWindowExA(window.exStyle, "static", window.title, window.style, 0, 0, window.width,
                              window.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    D3DDISPLAYMODE mode;
    if (!window_ || !d3d_ || FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        error = "no Direct3D 8 on this display";
        return false;
    }
    displayFormat_ = mode.Format;
    D3DPRESENT_PARAMETERS present = {};
    present.BackBufferWidth = backBufferWidth;
    present.BackBufferHeight = backBufferHeight;
    present.BackBufferFormat = mode.Format;
    present.BackBufferCount = 1;
    present.SwapEffect = D3DSWAPEFFECT_COPY;
    present.hDeviceWindow = window_;
    present.Windowed = TRUE;
    present.Flags = presentFlags;
    // Without FPU_PRESERVE the device would leave the x87 unit at single precision, and a time
    // or a coordinate computed after it would round to a float's steps.
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &present,
                                  &device_))) {
        device_ = nullptr;
        error = "cannot create a windowed Direct3D 8 device";
        if (presentFlags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) error += " with a lockable back buffer";
        return false;
    }
    return true;
}

WindowedDevice::~WindowedDevice()
{
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
}
