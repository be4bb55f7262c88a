// What this machine's desktop is: its primary screen's size and bits per pixel and its monitor
// count, read from the system, and the skip for a case that needs a desktop of another kind
// (which a test cannot set up on someone's machine) or a newer Windows; a test that depends on
// the screen's size reads it rather than needing one. Such a case skips, naming what the desktop
// has and what it needs; it never fails for it and never passes without running.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

int ScreenWidth();
int ScreenHeight();
// Bits per pixel of the screen (32 on a 24-bit true-colour desktop, 8 when palettized).
int ScreenDepth();
int MonitorCount();

// Each returns "" when the desktop is of the kind the case needs, else the reason it is not
// ("desktop is 32 bits per pixel; this case needs 16").
std::string NeedsScreenDepth(int bitsPerPixel);
// At least `count` monitors.
std::string NeedsMonitors(int count);
// A windowed Direct3D 8 device, which a palettized desktop cannot carry.
std::string NeedsWindowedDevice();

// The thread DPI-awareness functions of Windows 10 1607 and later, looked up at run time so
// that the programs start on Windows 7; null where this Windows has none.
struct DpiAwarenessFunctions {
    DPI_AWARENESS_CONTEXT(WINAPI *SetThreadContext)(DPI_AWARENESS_CONTEXT);
    DPI_AWARENESS_CONTEXT(WINAPI *GetThreadContext)();
    DPI_AWARENESS_CONTEXT(WINAPI *GetWindowContext)(HWND);
    DPI_AWARENESS(WINAPI *AwarenessOf)(DPI_AWARENESS_CONTEXT);
};
const DpiAwarenessFunctions &DpiAwareness();
// "" where all of them are there, else "needs Windows 10 1607 or later".
std::string NeedsDpiAwarenessContexts();

// In a test body or fixture SetUp: skips the case, with the reason, when `need` is not met.
#define SKIP_UNLESS(need)                                                                  \
    do {                                                                                           \
        const std::string unmet_desktop_need_ = (need);                                            \
        if (!unmet_desktop_need_.empty()) GTEST_SKIP() << unmet_desktop_need_;                     \
    } while (0)
#define SKIP_UNLESS_DESKTOP(need) SKIP_UNLESS(need)
