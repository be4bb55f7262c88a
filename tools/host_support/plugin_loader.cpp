// Loading the plug-in and resolving its export table, all from the one list of hooks.
#include "tools/host_support/plugin_loader.h"

#include "tools/host_support/child_process.h"

namespace {

// The export's address as the hook's own pointer type.
template <typename Pointer> Pointer As(FARPROC address)
{
    return reinterpret_cast<Pointer>(reinterpret_cast<void *>(address));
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

HMODULE LoadPluginLibrary(const std::string &path, std::string &error)
{
    // No "cannot find DLL" dialog boxes for a broken plug-in: the error comes back here.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(Utf16(path).c_str());
    DWORD code = GetLastError();
    SetErrorMode(oldMode);
    if (!module) error = "cannot load " + path + " as a 32-bit DLL: " + SystemMessage(code);
    return module;
}

PluginHooks ResolveHooks(HMODULE module, HookExport exports[HOOK_COUNT])
{
    PluginHooks hooks;
    HookExport *hook = exports;
    // Name, ordinal and type come from one list entry, so a hook cannot be given another
    // hook's type or ordinal.
#define QEL_RESOLVE_HOOK(name, ordinal)                                                            \
    {                                                                                              \
        FARPROC byName = GetProcAddress(module, "QEL_DD8" #name);                                  \
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));                     \
        *hook = {"QEL_DD8" #name, WORD(ordinal), byName != nullptr,                                \
                 byOrdinal != nullptr && byOrdinal == byName, nullptr};                            \
        hook->address = hook->byName && hook->byOrdinal ? byName : nullptr;                        \
        hooks.name = As<PFN_QEL_DD8##name>(hook->address);                                         \
        ++hook;                                                                                    \
    }
    QEL_DD8_HOOKS(QEL_RESOLVE_HOOK)
#undef QEL_RESOLVE_HOOK
    return hooks;
}

std::vector<std::string> MissingHooks(const HookExport exports[HOOK_COUNT], const HookSelection &needed)
{
    const bool selected[HOOK_COUNT] = {
#define QEL_HOOK_SELECTED(name, ordinal) needed.name,
        QEL_DD8_HOOKS(QEL_HOOK_SELECTED)
#undef QEL_HOOK_SELECTED
    };
    std::vector<std::string> missing;
    for (int i = 0; i < HOOK_COUNT; ++i)
        if (selected[i] && !exports[i].address) missing.push_back(exports[i].name);
    return missing;
}

const char *ResultName(uint32_t result)
{
    switch (result) {
#define QEL_RESULT_NAME(name)                                                                      \
    case name: return "QEL_DD8_" #name;
        QEL_DD8_RESULT_CODES(QEL_RESULT_NAME)
#undef QEL_RESULT_NAME
    }
    return "unknown result";
}
