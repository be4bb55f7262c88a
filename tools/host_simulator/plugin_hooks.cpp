// Loading the plug-in the user named.
#include "plugin_hooks.h"

#include "tools/host_support/child_process.h"

bool LoadPluginHooks(const std::string &path, Plugin &plugin, std::string &error)
{
    // If the full path cannot be found, the path is used as given, so the messages still name
    // something.
    plugin.path = FullPath(path);
    if (plugin.path.empty()) plugin.path = path;
    if (GetFileAttributesW(Utf16(plugin.path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "no plug-in at " + plugin.path;
        return false;
    }
    plugin.module = LoadPluginLibrary(plugin.path, error);
    if (!plugin.module) return false;
    // Resolving does not affect the result here: true means the DLL was loaded.
    plugin.hooks = ResolveHooks(plugin.module, plugin.exports);
    return true;
}
