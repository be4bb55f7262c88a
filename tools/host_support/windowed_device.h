// A window of the host's own with a windowed Direct3D 8 device on it, as a windowed host has it:
// the one way the tests, the host simulator and the benchmarks make a real device.
#pragma once

#include <windows.h>

#include <d3d8.h>
#include <stdint.h>

#include <string>

// The device's window, at the screen's top left: WS_OVERLAPPEDWINDOW and never shown for a
// device that only makes surfaces, a visible WS_POPUP of the picture's size for one that presents.
struct DeviceWindow {
    const char *title;
    DWORD exStyle, style;
    int width, height;
};

// "" when this desktop can carry a windowed Direct3D 8 device, else why not: Direct3D 8 makes no
// windowed device on a palettized (8 bits per pixel) desktop, whose format is no render target.
// Any other failure is left for the device itself to report.
std::string WindowedDeviceUnavailable();

class WindowedDevice {
public:
    WindowedDevice() = default;
    ~WindowedDevice();
    WindowedDevice(const WindowedDevice &) = delete;
    WindowedDevice &operator=(const WindowedDevice &) = delete;

    // Opens the window and a device whose one back buffer (backBufferWidth x backBufferHeight, or
    // the window's client area for 0 x 0, in the display's format) Present copies to the window.
    // Software vertex processing; the x87 unit keeps its precision (D3DCREATE_FPU_PRESERVE).
    // presentFlags: D3DPRESENTFLAG_LOCKABLE_BACKBUFFER or 0. False with a message on failure.
    bool Open(const DeviceWindow &window, uint32_t backBufferWidth, uint32_t backBufferHeight, DWORD presentFlags,
              std::string &error);

    HWND Window() const { return window_; }
    // Null until Open has succeeded.
    IDirect3DDevice8 *Device() const { return device_; }
    // The display's format, which the back buffer has.
    D3DFORMAT DisplayFormat() const { return displayFormat_; }

private:
    HWND window_ = nullptr;
    IDirect3D8 *d3d_ = nullptr;
    IDirect3DDevice8 *device_ = nullptr;
    D3DFORMAT displayFormat_ = D3DFMT_UNKNOWN;
};
