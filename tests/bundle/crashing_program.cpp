// Test programs that go wrong in the worst ways for the bundle's runner. Both change every
// registry place the tests write (a slot's eye order, the settings tree's other keys, the
// display scale) and never write a report. crashing_program then crashes: the runner must count
// it as failed and put the registry back. stuck_program (built with STUCK) starts a copy of
// itself that keeps a file of results\ open and writes to it, and both hang: the runner must
// stop both at its time limit, and a run killed meanwhile must leave the registry for the next
// run to put back.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void ChangeRegistry()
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
    // Where a killed run finds it, not only in the process's memory.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CURRENT_USER);
}

#ifdef STUCK
// The child: writes a line into stuck_child.log (in the folder it runs in, results\) every
// tenth of a second, holding the file open, until it is stopped.
void WriteForever()
{
    HANDLE file = CreateFileA("stuck_child.log", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    for (;;) {
        DWORD written = 0;
        WriteFile(file, "still here\r\n", 12, &written, nullptr);
        FlushFileBuffers(file);
        Sleep(100);
    }
}

void StartChild()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char command[MAX_PATH + 16];
    std::snprintf(command, sizeof(command), "\"%s\" child", self);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(self, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef STUCK
    if (argc == 2 && std::strcmp(argv[1], "child") == 0) WriteForever();
    ChangeRegistry();
    StartChild();
    std::printf("registry changed; hanging now\n");
    std::fflush(stdout);
    Sleep(INFINITE);
#else
    (void)argc;
    (void)argv;
    ChangeRegistry();
    std::printf("registry changed; crashing now\n");
    std::fflush(stdout);
    *static_cast<volatile int *>(nullptr) = 0;
#endif
    return 0;
}
