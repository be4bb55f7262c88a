// The registry places the tests write, taken before the first test program runs and put back
// after each, whatever the program did or however it ended: the plug-in's settings tree
// HKLM\SOFTWARE\QEL (this 32-bit program sees the 32-bit view, as the tests and the plug-in do:
// HKLM\SOFTWARE\WOW6432Node\QEL on 64-bit Windows) and the user's display scale,
// HKCU\Control Panel\Desktop value LogPixels. The snapshot is also kept in a file, so that a run
// that was killed before it could put the registry back leaves it for the next run.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Names are UTF-8; data are the value's bytes as the wide-character registry functions give them.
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
// line for each thing it had to put back ("HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0: removed; it was
// not there").
std::vector<std::string> RestoreRegistrySnapshot(const RegistrySnapshot &snapshot);

// The settings tree's name as this Windows shows it in the registry editor.
std::string SettingsKeyName();

// The snapshot as text and back: every key, value name, type and byte exactly; a text that was
// cut short or altered does not read.
std::string SnapshotText(const RegistrySnapshot &snapshot);
bool ReadSnapshotText(const std::string &text, RegistrySnapshot &snapshot);
// Written whole or not at all (a new file moved over the old one).
bool SaveSnapshot(const RegistrySnapshot &snapshot, const std::string &path);
// False when there is no such file or it does not read.
bool LoadSnapshot(const std::string &path, RegistrySnapshot &snapshot);
