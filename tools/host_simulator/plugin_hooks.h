// The plug-in as the host simulator sees it: a DLL loaded by path whose 16 hooks are resolved by
// name and by ordinal (tools/host_support/plugin_loader.h), and called through the public
// header's pointer types.
#pragma once

#include <windows.h>

#include <string>

#include "tools/host_support/plugin_loader.h"

struct Plugin {
    HMODULE module = nullptr;
    std::string path;
    HookExport exports[HOOK_COUNT]; // in ordinal order
    PluginHooks hooks;
};

// Loads the DLL and resolves every hook; on failure returns false with a message.
bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error);
