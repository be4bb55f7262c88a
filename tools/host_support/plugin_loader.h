// Loading the plug-in as a host does, for the host simulator, the tests and the benchmarks: every
// hook of the one list (plugin/hooks.h) resolved by name and by ordinal into its own pointer type.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "plugin/hooks.h"

// Each hook with its own type, so that a call with the wrong arguments does not compile; a
// member is null when the hook does not resolve both ways.
struct PluginHooks {
#define QEL_HOOK_POINTER(name, ordinal) PFN_QEL_DD8##name name = nullptr;
    QEL_DD8_HOOKS(QEL_HOOK_POINTER)
#undef QEL_HOOK_POINTER
};

#define QEL_COUNT_HOOK(name, ordinal) +1
const int HOOK_COUNT = 0 QEL_DD8_HOOKS(QEL_COUNT_HOOK);
#undef QEL_COUNT_HOOK

// One export as the loader found it.
struct HookExport {
    const char *name; // the export's full name
    WORD ordinal;
    bool byName;      // resolves by name
    bool byOrdinal;   // resolves by ordinal, to the same code as by name
    FARPROC address;  // null unless it resolves both ways
};

// A choice of hooks, one flag each, named as in PluginHooks; every hook is chosen until its flag
// is cleared.
struct HookSelection {
#define QEL_HOOK_FLAG(name, ordinal) bool name = true;
    QEL_DD8_HOOKS(QEL_HOOK_FLAG)
#undef QEL_HOOK_FLAG
};

// LoadLibrary without the system's error dialog boxes; null and a message naming the path on
// failure.
HMODULE LoadPluginLibrary(const std::string &path, std::string &error);

// Looks every hook up in the loaded module and fills `exports` in ordinal order.
PluginHooks ResolveHooks(HMODULE module, HookExport exports[HOOK_COUNT]);

// The full names of the selected hooks that do not resolve both ways, in ordinal order.
std::vector<std::string> MissingHooks(const HookExport exports[HOOK_COUNT], const HookSelection &needed);

// A result code's name as the public header has it (QEL_DD8_RESULT_OK...), or "unknown result".
const char *ResultName(uint32_t result);
