// What this machine's desktop is: its primary screen's size and bits per pixel and its monitor
// count, read from the system, and the skip for a case that needs a desktop of another kind
// (which a test cannot set up on someone's machine); a test that depends on the screen's size
// reads it rather than needing one. Such a case skips, naming what the desktop
// has and what it needs; it never fails for it and never passes without running.
#pragma once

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
std::string NeedsMonitors(int count);

// In a test body or fixture SetUp: skips the case, with the reason, when `need` is not met.
#define SKIP_UNLESS_DESKTOP(need)                                                                  \
    do {                                                                                           \
        const std::string unmet_desktop_need_ = (need);                                            \
        if (!unmet_desktop_need_.empty()) GTEST_SKIP() << unmet_desktop_need_;                     \
    } while (0)
