// The registry places the tests write, taken before a test program runs and put back after it,
// whatever the program did or however it ended: the plug-in's settings tree
// HKLM\SOFTWARE\QEL (this 32-bit program sees the 32-bit view, as the tests and the plug-in do)
// and the user's display scale, HKCU\Control Panel\Desktop value LogPixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RegistryValue {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryKeyState {
    std::string path; // under its root, e.g. SOFTWARE\QEL\FENNOCK
    std::vector<RegistryValue> values;
};

struct RegistrySnapshot {
    std::vector<RegistryKeyState> settingsTree; // empty: HKLM\SOFTWARE\QEL did not exist
    bool hadLogPixels = false;
    RegistryValue logPixels;
};

RegistrySnapshot TakeRegistrySnapshot();
// Makes the places as they were in the snapshot, touching only what differs, and returns a
// line for each thing it had to put back ("HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0 removed").
std::vector<std::string> RestoreRegistrySnapshot(const RegistrySnapshot &snapshot);
