// The desktop's size, depth and monitors as the system reports them, and the skip reasons for
// cases that need another kind.
#include "support/desktop.h"

#include <windows.h>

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
    if (depth == bitsPerPixel) return "";
    return "desktop is " + std::to_string(depth) + " bits per pixel; this case needs " + std::to_string(bitsPerPixel);
}

std::string NeedsMonitors(int count)
{
    const int monitors = MonitorCount();
    if (monitors == count) return "";
    return "desktop has " + std::to_string(monitors) + (monitors == 1 ? " monitor" : " monitors") +
           "; this case needs " + std::to_string(count);
}
