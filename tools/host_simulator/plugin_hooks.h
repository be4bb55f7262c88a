// The plug-in as the host simulator sees it: a DLL loaded by path whose 16 hooks are resolved by
// name and by ordinal, and called through the public header's pointer types.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "plugin/hooks.h"

struct HookExport {
    const char *name;
    WORD ordinal;
    bool byName;     // resolves by name
    bool byOrdinal;  // resolves by ordinal, to the same code as by name
    FARPROC address; // null unless it resolves both ways
};

// Each hook with its own type, so that a call with the wrong arguments does not compile.
// A member is null when the hook does not resolve both ways.
struct PluginHooks {
    PFN_QEL_DD8PostInitialize PostInitialize;
    PFN_QEL_DD8PreDeinitialize PreDeinitialize;
    PFN_QEL_DD8PreStart PreStart;
    PFN_QEL_DD8PostStart PostStart;
    PFN_QEL_DD8PreQueue PreQueue;
    PFN_QEL_DD8PostQueue PostQueue;
    PFN_QEL_DD8PreDisplay PreDisplay;
    PFN_QEL_DD8PostDisplay PostDisplay;
    PFN_QEL_DD8PrePause PrePause;
    PFN_QEL_DD8PostPause PostPause;
    PFN_QEL_DD8Configure Configure;
    PFN_QEL_DD8InterlaceStart InterlaceStart;
    PFN_QEL_DD8InterlaceStop InterlaceStop;
    PFN_QEL_DD8InterlaceReversed InterlaceReversed;
    PFN_QEL_DD8PreDisplayRect PreDisplayRect;
    PFN_QEL_DD8PostInitializeEx PostInitializeEx;
};

const int HOOK_COUNT = 16;

struct Plugin {
    HMODULE module = nullptr;
    std::string path;
    HookExport exports[HOOK_COUNT]; // in ordinal order
    PluginHooks hooks = {};
};

// Loads the DLL and resolves every hook; on failure returns false with a message.
bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error);

// The names of the given hooks (full export names) that do not resolve both ways.
std::vector<std::string> MissingHooks(const Plugin &plugin, const std::vector<std::string> &needed);

const char *ResultName(uint32_t result);
