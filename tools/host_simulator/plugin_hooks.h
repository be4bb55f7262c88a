// The plug-in as the host simulator sees it: a DLL loaded by path whose 16 hooks are resolved by
// name and by ordinal and called through __cdecl pointers.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

typedef uint32_t(__cdecl *Hook0)(void);
typedef uint32_t(__cdecl *Hook2)(uint32_t, uint32_t);
typedef uint32_t(__cdecl *Hook3)(uint32_t, uint32_t, uint32_t);
typedef uint32_t(__cdecl *Hook5)(uint32_t, uint32_t, uint32_t, void *, uint32_t);
typedef uint32_t(__cdecl *HookQueue)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t, uint32_t *);
typedef uint32_t(__cdecl *HookDisplay)(uint32_t, uint32_t, void *, void *, void *);
typedef uint32_t(__cdecl *HookDisplayRect)(uint32_t, uint32_t, void *, void *, const RECT *,
                                           void *, const RECT *);

enum HookId {
    POST_INITIALIZE, PRE_DEINITIALIZE, PRE_START, POST_START, PRE_QUEUE, POST_QUEUE,
    PRE_DISPLAY, POST_DISPLAY, PRE_PAUSE, POST_PAUSE, CONFIGURE, INTERLACE_START,
    INTERLACE_STOP, INTERLACE_REVERSED, PRE_DISPLAY_RECT, POST_INITIALIZE_EX, HOOK_COUNT
};

struct HookExport {
    const char *name;
    WORD ordinal;
    bool byName;     // resolves by name
    bool byOrdinal;  // resolves by ordinal, to the same code as by name
    FARPROC address; // null unless it resolves both ways
};

struct Plugin {
    HMODULE module = nullptr;
    std::string path;
    HookExport hooks[HOOK_COUNT];

    template <typename T> T Get(HookId id) const
    {
        return reinterpret_cast<T>(reinterpret_cast<void *>(hooks[id].address));
    }
};

// Loads the DLL and resolves every hook; on failure returns false with a message.
bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error);

// The names of the given hooks that do not resolve both ways.
std::vector<std::string> MissingHooks(const Plugin &plugin, const std::vector<HookId> &needed);

const char *ResultName(uint32_t result);
