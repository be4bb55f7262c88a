// A minimal interlacing host for the screenshot check: opens the marker window, keeps
// dispatching its messages until the script has taken its pictures, then closes it.
// Talks to the script through two files in the current folder: "ready" and "done".
#include <windows.h>

#include <cstdio>

#include "support/plugin_module.h"
#include "support/settings_registry.h"

int main()
{
    RemoveSettingsKey(0);
    PluginModule plugin = LoadPlugin();
    if (!plugin.InterlaceStart || plugin.InterlaceStart(0, 0) != RESULT_OK) {
        std::fputs("interlace probe: the marker window did not open\n", stderr);
        return 1;
    }
    // The window is open: the script takes pictures until the X server shows its paint, while
    // this keeps dispatching.
    std::fclose(std::fopen("ready", "w"));
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(10);
        if (GetFileAttributesA("done") != INVALID_FILE_ATTRIBUTES) break;
    }
    plugin.InterlaceStop(0, 0);
    return 0;
}
