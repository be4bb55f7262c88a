// Loading the plug-in and resolving its export table.
#include "plugin_hooks.h"

namespace {
// Ordinal i + 1 is ExportNames[i].
const char *const ExportNames[HOOK_COUNT] = {
    "QEL_DD8PostInitialize", "QEL_DD8PreDeinitialize", "QEL_DD8PreStart",
    "QEL_DD8PostStart",      "QEL_DD8PreQueue",        "QEL_DD8PostQueue",
    "QEL_DD8PreDisplay",     "QEL_DD8PostDisplay",     "QEL_DD8PrePause",
    "QEL_DD8PostPause",      "QEL_DD8Configure",       "QEL_DD8InterlaceStart",
    "QEL_DD8InterlaceStop",  "QEL_DD8InterlaceReversed", "QEL_DD8PreDisplayRect",
    "QEL_DD8PostInitializeEx",
};

const HookExport *FindExport(const Plugin &plugin, const std::string &name)
{
    for (const HookExport &hook : plugin.exports)
        if (name == hook.name) return &hook;
    return nullptr;
}

// The export's address as the hook's own pointer type.
template <typename Pointer> void Resolve(const Plugin &plugin, const char *name, Pointer &hook)
{
    const HookExport *found = FindExport(plugin, name);
    hook = reinterpret_cast<Pointer>(reinterpret_cast<void *>(found ? found->address : nullptr));
}

std::string SystemMessage(DWORD code)
{
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof(text), nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}
} // namespace

bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error)
{
    char full[MAX_PATH];
    plugin.path = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr) ? full : path;
    if (GetFileAttributesA(plugin.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "no plug-in at " + plugin.path;
        return false;
    }
    // No "cannot find DLL" dialog boxes for a broken plug-in: the error comes back here.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    plugin.module = LoadLibraryA(plugin.path.c_str());
    DWORD code = GetLastError();
    SetErrorMode(oldMode);
    if (!plugin.module) {
        error = "cannot load " + plugin.path + " as a 32-bit DLL: " + SystemMessage(code);
        return false;
    }
    for (int i = 0; i < HOOK_COUNT; ++i) {
        HookExport &hook = plugin.exports[i];
        hook.name = ExportNames[i];
        hook.ordinal = WORD(i + 1);
        FARPROC byName = GetProcAddress(plugin.module, hook.name);
        FARPROC byOrdinal = GetProcAddress(plugin.module, MAKEINTRESOURCEA(hook.ordinal));
        hook.byName = byName != nullptr;
        hook.byOrdinal = byOrdinal != nullptr && byOrdinal == byName;
        hook.address = hook.byName && hook.byOrdinal ? byName : nullptr;
    }
    // Name and type come from one word, so a hook cannot be given another hook's type.
#define QEL_RESOLVE(hook) Resolve(plugin, "QEL_DD8" #hook, plugin.hooks.hook)
    QEL_RESOLVE(PostInitialize);
    QEL_RESOLVE(PreDeinitialize);
    QEL_RESOLVE(PreStart);
    QEL_RESOLVE(PostStart);
    QEL_RESOLVE(PreQueue);
    QEL_RESOLVE(PostQueue);
    QEL_RESOLVE(PreDisplay);
    QEL_RESOLVE(PostDisplay);
    QEL_RESOLVE(PrePause);
    QEL_RESOLVE(PostPause);
    QEL_RESOLVE(Configure);
    QEL_RESOLVE(InterlaceStart);
    QEL_RESOLVE(InterlaceStop);
    QEL_RESOLVE(InterlaceReversed);
    QEL_RESOLVE(PreDisplayRect);
    QEL_RESOLVE(PostInitializeEx);
#undef QEL_RESOLVE
    return true;
}

std::vector<std::string> MissingHooks(const Plugin &plugin, const std::vector<std::string> &needed)
{
    std::vector<std::string> missing;
    for (const std::string &name : needed) {
        const HookExport *hook = FindExport(plugin, name);
        if (!hook || !hook->address) missing.push_back(name);
    }
    return missing;
}

const char *ResultName(uint32_t result)
{
    switch (result) {
    case 0x00000000: return "RESULT_OK";
    case 0x00000001: return "RESULT_BAD_GEOMETRY";
    case 0x00060001: return "RESULT_BAD_ARGUMENT";
    case 0x00060005: return "RESULT_WINDOW_FAILED";
    case 0x00060013: return "RESULT_LOCK_FAILED";
    case 0x00060025: return "RESULT_PALETTE_MISMATCH";
    }
    return "unknown result";
}
