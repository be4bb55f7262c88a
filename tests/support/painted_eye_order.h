// The eye order a slot holds, as the display hooks paint it: the left image's run on an
// 8-pixel X8R8G8B8 pair.
#pragma once

#include <stdint.h>

#include "support/plugin_module.h"
#include "support/surface_double.h"

// The run of marker blue from the left edge of row 0 of an 8-pixel X8R8G8B8 double, or -1 if
// anything after it is not black.
int PaintedRunLength(const SurfaceDouble &surface);

// 2 for eye order 0, 6 for any other; -1 when the hook failed or the row is not a marker.
// QEL_DD8PreDisplay never loads settings, so it shows what the slot holds;
// QEL_DD8PreDisplayRect loads the slot first if it is not loaded.
int PaintedLeftRun(const PluginModule &plugin, uint32_t slot, bool rectangleHook = false);
