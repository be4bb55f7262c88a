// The built plug-in as a host sees it: loaded with LoadLibrary from the programs' folder, its
// hooks resolved by name into __cdecl pointers.
#pragma once

#include <windows.h>

#include "plugin/hooks.h"

struct PluginModule {
    HMODULE module = nullptr;
    PFN_QEL_DD8PostInitialize PostInitialize = nullptr;
    PFN_QEL_DD8PreDeinitialize PreDeinitialize = nullptr;
    PFN_QEL_DD8PreStart PreStart = nullptr;
    PFN_QEL_DD8PostStart PostStart = nullptr;
    PFN_QEL_DD8PreQueue PreQueue = nullptr;
    PFN_QEL_DD8PostQueue PostQueue = nullptr;
    PFN_QEL_DD8PreDisplay PreDisplay = nullptr;
    PFN_QEL_DD8PostDisplay PostDisplay = nullptr;
    PFN_QEL_DD8PrePause PrePause = nullptr;
    PFN_QEL_DD8PostPause PostPause = nullptr;
    PFN_QEL_DD8Configure Configure = nullptr;
    PFN_QEL_DD8InterlaceStart InterlaceStart = nullptr;
    PFN_QEL_DD8InterlaceStop InterlaceStop = nullptr;
    PFN_QEL_DD8InterlaceReversed InterlaceReversed = nullptr;
    PFN_QEL_DD8PreDisplayRect PreDisplayRect = nullptr;
    PFN_QEL_DD8PostInitializeEx PostInitializeEx = nullptr;
};

// Loads QELSIM_DD8.dll (or the module at `path`) afresh, so its slot table starts zeroed, and
// resolves every hook; a hook the module lacks stays null. Aborts the test program if the
// module does not load.
PluginModule LoadPlugin(const char *path = "QELSIM_DD8.dll");
void UnloadPlugin(PluginModule &plugin);

// A dummy object for the hooks' required non-null object argument.
extern int RequiredObject;
