// The built plug-in as a host sees it: loaded with LoadLibrary from the programs' folder, its
// hooks resolved by name into __cdecl pointers.
#pragma once

#include <windows.h>

#include "plugin/plugin.h"

struct PluginModule {
    HMODULE module = nullptr;
    decltype(&QEL_DD8PostInitialize) PostInitialize = nullptr;
    decltype(&QEL_DD8PreDeinitialize) PreDeinitialize = nullptr;
    decltype(&QEL_DD8PreStart) PreStart = nullptr;
    decltype(&QEL_DD8PostStart) PostStart = nullptr;
    decltype(&QEL_DD8PreQueue) PreQueue = nullptr;
    decltype(&QEL_DD8PostQueue) PostQueue = nullptr;
    decltype(&QEL_DD8PreDisplay) PreDisplay = nullptr;
    decltype(&QEL_DD8PostDisplay) PostDisplay = nullptr;
    decltype(&QEL_DD8PrePause) PrePause = nullptr;
    decltype(&QEL_DD8PostPause) PostPause = nullptr;
    decltype(&QEL_DD8Configure) Configure = nullptr;
    decltype(&QEL_DD8InterlaceStart) InterlaceStart = nullptr;
    decltype(&QEL_DD8InterlaceStop) InterlaceStop = nullptr;
    decltype(&QEL_DD8InterlaceReversed) InterlaceReversed = nullptr;
    decltype(&QEL_DD8PreDisplayRect) PreDisplayRect = nullptr;
    decltype(&QEL_DD8PostInitializeEx) PostInitializeEx = nullptr;
};

// Loads QELSIM_DD8.dll afresh (so its slot table starts zeroed) and resolves every hook;
// a hook the module lacks stays null. Aborts the test program if the module does not load.
PluginModule LoadPlugin();
void UnloadPlugin(PluginModule &plugin);

// A dummy object for the hooks' required non-null object argument.
extern int RequiredObject;
