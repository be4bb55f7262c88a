// Presenting marked frames as a host does, on a window of the display's format, and reading each
// presented frame back from the screen: page flipping (two lockable render targets copied to the
// back buffer, one Present per eye) and side by side (both eyes in a lockable back buffer).
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "options.h"
#include "pictures.h"
#include "plugin_hooks.h"
#include "report.h"

// Runs both paths for options.frames pairs under the eye order, adds a table row per eye of
// every frame, and prints each path's eye sequence. Captures go to subfolders of outFolder.
void PresentFramePairs(const Options &options, const PluginHooks &hooks, uint32_t eyeOrder,
                       const std::string &outFolder, Report &report);

// The screen's pixels in `area` (virtual-screen coordinates), copied with GDI as the presented
// frames are, in 8-bit RGB. False when the copy fails.
bool CaptureScreen(RECT area, Picture &picture);
