// A minimal interlacing host for the screenshot check: opens the marker window, keeps
// dispatching its messages until the script has taken its picture, then closes it.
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
    bool announced = false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(10);
        // Dispatch for a moment before the picture: the X server shows the paint only then.
        if (!announced && GetTickCount() - start > 500) {
            std::fclose(std::fopen("ready", "w"));
            announced = true;
        }
        if (GetFileAttributesA("done") != INVALID_FILE_ATTRIBUTES) break;
    }
    plugin.InterlaceStop(0, 0);
    return 0;
}
