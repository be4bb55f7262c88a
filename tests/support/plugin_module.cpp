// Loading the plug-in the way a host does.
#include "support/plugin_module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Loads the plug-in and resolves its hooks into one PluginModule, which UnloadPlugin frees and
// resets.
int RequiredObject;

PluginModule LoadPlugin(const char *path)
{
    PluginModule plugin;
    std::string error;
    plugin.module = LoadPluginLibrary(path, error);
    if (!plugin.module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    HookExport exports[HOOK_COUNT];
    // Assigns only the PluginHooks base, so the module handle stored above is kept.
    static_cast<PluginHooks &>(plugin) = ResolveHooks(plugin.module, exports);
    return plugin;
}

void UnloadPlugin(PluginModule &plugin)
{
    if (plugin.module) FreeLibrary(plugin.module);
    // Clears the handle and hooks together, so a second unload does nothing.
    plugin = PluginModule();
}
