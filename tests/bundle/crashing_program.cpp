// A test program that goes wrong in the worst way for the bundle's runner: it changes every
// registry place the tests write (a slot's eye order, the settings tree's other keys, the
// display scale) and crashes before it writes any report. The runner must count it as failed and
// put the registry back.
#include <windows.h>

#include <cstdio>

int main()
{
    HKEY key;
    const DWORD one = 1, scaled = 144;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\0", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, "LeftLongWhite", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof(one));
        RegCloseKey(key);
    }
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\2\\left behind", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\2", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        RegSetValueExA(key, "LeftLongWhite", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&scaled), sizeof(scaled));
        RegCloseKey(key);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\3");
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&scaled), sizeof(scaled));
        RegCloseKey(key);
    }
    std::printf("registry changed; crashing now\n");
    std::fflush(stdout);
    *static_cast<volatile int *>(nullptr) = 0;
    return 0;
}
