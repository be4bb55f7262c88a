// Drives every exported hook of a loaded plug-in, round robin, with valid arguments: the
// workload behind the allocation count.
#pragma once

#include "support/plugin_module.h"

// Makes about `calls` hook calls in all, every export among them (the frame-pair hook also on a
// palettized pair), and returns how many did not give the result that call should.
long RunEveryHook(const PluginModule &plugin, long calls);
