// Loading the plug-in the user named.
#include "plugin_hooks.h"

bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error)
{
    char full[MAX_PATH];
    plugin.path = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr) ? full : path;
    if (GetFileAttributesA(plugin.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "no plug-in at " + plugin.path;
        return false;
    }
    plugin.module = LoadPluginLibrary(plugin.path, error);
    if (!plugin.module) return false;
    plugin.hooks = ResolveHooks(plugin.module, plugin.exports);
    return true;
}
