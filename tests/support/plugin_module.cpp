// Loading the plug-in the way a host does.
#include "support/plugin_module.h"

#include <cstdio>
#include <cstdlib>

int RequiredObject;

namespace {
template <typename Hook> void Resolve(HMODULE module, const char *name, Hook &hook)
{
    hook = reinterpret_cast<Hook>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}
} // namespace

PluginModule LoadPlugin(const char *path)
{
    PluginModule plugin;
    plugin.module = LoadLibraryA(path);
    if (!plugin.module) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", path, GetLastError());
        std::abort();
    }
    HMODULE m = plugin.module;
    Resolve(m, "QEL_DD8PostInitialize", plugin.PostInitialize);
    Resolve(m, "QEL_DD8PreDeinitialize", plugin.PreDeinitialize);
    Resolve(m, "QEL_DD8PreStart", plugin.PreStart);
    Resolve(m, "QEL_DD8PostStart", plugin.PostStart);
    Resolve(m, "QEL_DD8PreQueue", plugin.PreQueue);
    Resolve(m, "QEL_DD8PostQueue", plugin.PostQueue);
    Resolve(m, "QEL_DD8PreDisplay", plugin.PreDisplay);
    Resolve(m, "QEL_DD8PostDisplay", plugin.PostDisplay);
    Resolve(m, "QEL_DD8PrePause", plugin.PrePause);
    Resolve(m, "QEL_DD8PostPause", plugin.PostPause);
    Resolve(m, "QEL_DD8Configure", plugin.Configure);
    Resolve(m, "QEL_DD8InterlaceStart", plugin.InterlaceStart);
    Resolve(m, "QEL_DD8InterlaceStop", plugin.InterlaceStop);
    Resolve(m, "QEL_DD8InterlaceReversed", plugin.InterlaceReversed);
    Resolve(m, "QEL_DD8PreDisplayRect", plugin.PreDisplayRect);
    Resolve(m, "QEL_DD8PostInitializeEx", plugin.PostInitializeEx);
    return plugin;
}

void UnloadPlugin(PluginModule &plugin)
{
    if (plugin.module) FreeLibrary(plugin.module);
    plugin = PluginModule();
}
