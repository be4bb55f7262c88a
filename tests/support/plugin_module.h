// The built plug-in as a host sees it: loaded with LoadLibrary from the programs' folder, its
// hooks resolved by name and by ordinal into __cdecl pointers (tools/host_support/plugin_loader.h).
#pragma once

#include <windows.h>

#include "tools/host_support/plugin_loader.h"

// The hooks are PluginHooks' members, so a test calls plugin.PreDisplay(...).
struct PluginModule : PluginHooks {
    HMODULE module = nullptr;
};

// Loads QELSIM_DD8.dll (or the module at `path`) afresh, so its slot table starts zeroed, and
// resolves every hook; a hook that does not resolve both ways stays null. Aborts the test
// program if the module does not load.
PluginModule LoadPlugin(const char *path = "QELSIM_DD8.dll");
void UnloadPlugin(PluginModule &plugin);

// A dummy object for the hooks' required non-null object argument.
extern int RequiredObject;
