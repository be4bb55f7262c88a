// Loading the plug-in and resolving its export table.
#include "plugin_hooks.h"

namespace {
const struct {
    const char *name;
    WORD ordinal;
} ExportTable[HOOK_COUNT] = {
    {"QEL_DD8PostInitialize", 1},  {"QEL_DD8PreDeinitialize", 2}, {"QEL_DD8PreStart", 3},
    {"QEL_DD8PostStart", 4},       {"QEL_DD8PreQueue", 5},        {"QEL_DD8PostQueue", 6},
    {"QEL_DD8PreDisplay", 7},      {"QEL_DD8PostDisplay", 8},     {"QEL_DD8PrePause", 9},
    {"QEL_DD8PostPause", 10},      {"QEL_DD8Configure", 11},      {"QEL_DD8InterlaceStart", 12},
    {"QEL_DD8InterlaceStop", 13},  {"QEL_DD8InterlaceReversed", 14},
    {"QEL_DD8PreDisplayRect", 15}, {"QEL_DD8PostInitializeEx", 16},
};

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
        HookExport &hook = plugin.hooks[i];
        hook.name = ExportTable[i].name;
        hook.ordinal = ExportTable[i].ordinal;
        FARPROC byName = GetProcAddress(plugin.module, hook.name);
        FARPROC byOrdinal = GetProcAddress(plugin.module, MAKEINTRESOURCEA(hook.ordinal));
        hook.byName = byName != nullptr;
        hook.byOrdinal = byOrdinal != nullptr && byOrdinal == byName;
        hook.address = hook.byName && hook.byOrdinal ? byName : nullptr;
    }
    return true;
}

std::vector<std::string> MissingHooks(const Plugin &plugin, const std::vector<HookId> &needed)
{
    std::vector<std::string> missing;
    for (HookId id : needed)
        if (!plugin.hooks[id].address) missing.push_back(plugin.hooks[id].name);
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
