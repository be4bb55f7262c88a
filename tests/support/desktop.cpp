// The desktop's size, depth and monitors as the system reports them, and the skip reasons for
// cases that need another kind.
#include "support/desktop.h"

#include "tools/host_support/windowed_device.h"

// Asks Windows for the desktop's properties at each call and turns them into skip reasons, where
// an empty string means that the need is met. The DPI-awareness functions are instead looked up
// once and kept for the life of the process.
int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int ScreenDepth()
{
    HDC screen = GetDC(nullptr);
    int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return depth;
}

int MonitorCount() { return GetSystemMetrics(SM_CMONITORS); }

std::string NeedsScreenDepth(int bitsPerPixel)
{
    const int depth = ScreenDepth();
    // Depth must match exactly, whereas NeedsMonitors accepts more than it asks for.
    if (depth == bitsPerPixel) return "";
    return "desktop is " + std::to_string(depth) + " bits per pixel; this case needs " + std::to_string(bitsPerPixel);
}

std::string NeedsMonitors(int count)
{
    const int monitors = MonitorCount();
    if (monitors >= count) return "";
    return "desktop has " + std::to_string(monitors) + (monitors == 1 ? " monitor" : " monitors") +
           "; this case needs " + std::to_string(count);
}

std::string NeedsWindowedDevice() { return WindowedDeviceUnavailable(); }

namespace {
template <typename Function> void LookUp(HMODULE module, const char *name, Function &function)
{
    // The signature is deduced from the member passed in, so it must be declared correctly there.
    // A name that is not exported leaves the member null.
    function = reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}
} // namespace

const DpiAwarenessFunctions &DpiAwareness()
{
    static const DpiAwarenessFunctions functions = [] {
        // This takes no reference on user32.dll, which is already loaded because this code calls
        // its functions directly.
        HMODULE user32 = GetModuleHandleA("user32.dll");
        // The members start uninitialised, so each one needs a LookUp below, and a place in the
        // test in NeedsDpiAwarenessContexts.
        DpiAwarenessFunctions found;
        LookUp(user32, "SetThreadDpiAwarenessContext", found.SetThreadContext);
        LookUp(user32, "GetThreadDpiAwarenessContext", found.GetThreadContext);
        LookUp(user32, "GetWindowDpiAwarenessContext", found.GetWindowContext);
        LookUp(user32, "GetAwarenessFromDpiAwarenessContext", found.AwarenessOf);
        return found;
    }();
    return functions;
}

std::string NeedsDpiAwarenessContexts()
{
    const DpiAwarenessFunctions &dpi = DpiAwareness();
    if (dpi.SetThreadContext && dpi.GetThreadContext && dpi.GetWindowContext && dpi.AwarenessOf) return "";
    return "needs Windows 10 1607 or later";
}
