// Snapshot and restore of the registry places the tests write. Keys and values are compared
// by name without regard to case, as the registry compares them.
#include "registry_snapshot.h"

#include <algorithm>
#include <cstring>

namespace {

const char SETTINGS_ROOT[] = "SOFTWARE\\QEL";
const char DESKTOP_KEY[] = "Control Panel\\Desktop";
const char LOG_PIXELS[] = "LogPixels";

bool SameName(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::vector<RegistryValue> ReadValues(HKEY key)
{
    std::vector<RegistryValue> values;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof(name), type = 0, size = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        RegistryValue value;
        value.name.assign(name, nameLength);
        value.type = type;
        value.data.resize(size);
        DWORD read = size;
        if (RegQueryValueExA(key, value.name.c_str(), nullptr, &type, value.data.data(), &read) == ERROR_SUCCESS)
            value.data.resize(read);
        values.push_back(value);
    }
    return values;
}

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

// The key and everything under it, parents before children.
void ReadTree(HKEY root, const std::string &path, std::vector<RegistryKeyState> &tree)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    tree.push_back(RegistryKeyState{path, ReadValues(key)});
    for (const std::string &name : SubkeyNames(key)) ReadTree(root, path + "\\" + name, tree);
    RegCloseKey(key);
}

// RegDeleteTree needs Windows Vista; the plug-in's oldest system is XP.
void DeleteTree(HKEY root, const std::string &path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (const std::string &name : SubkeyNames(key)) DeleteTree(root, path + "\\" + name);
        RegCloseKey(key);
    }
    RegDeleteKeyA(root, path.c_str());
}

const RegistryKeyState *FindKey(const std::vector<RegistryKeyState> &tree, const std::string &path)
{
    for (const RegistryKeyState &key : tree)
        if (SameName(key.path, path)) return &key;
    return nullptr;
}

const RegistryValue *FindValue(const std::vector<RegistryValue> &values, const std::string &name)
{
    for (const RegistryValue &value : values)
        if (SameName(value.name, name)) return &value;
    return nullptr;
}

bool SameValue(const RegistryValue &a, const RegistryValue &b) { return a.type == b.type && a.data == b.data; }

bool ReadValue(HKEY root, const char *path, const char *name, RegistryValue &value)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    bool found = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS;
    if (found) {
        value.name = name;
        value.data.resize(size);
        found = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
        value.data.resize(size);
    }
    RegCloseKey(key);
    return found;
}

void WriteValue(HKEY key, const RegistryValue &value)
{
    RegSetValueExA(key, value.name.c_str(), 0, value.type, value.data.data(), DWORD(value.data.size()));
}

} // namespace

RegistrySnapshot TakeRegistrySnapshot()
{
    RegistrySnapshot snapshot;
    ReadTree(HKEY_LOCAL_MACHINE, SETTINGS_ROOT, snapshot.settingsTree);
    snapshot.hadLogPixels = ReadValue(HKEY_CURRENT_USER, DESKTOP_KEY, LOG_PIXELS, snapshot.logPixels);
    return snapshot;
}

std::vector<std::string> RestoreRegistrySnapshot(const RegistrySnapshot &snapshot)
{
    std::vector<std::string> changes;
    std::vector<RegistryKeyState> now;
    ReadTree(HKEY_LOCAL_MACHINE, SETTINGS_ROOT, now);

    // Keys that were not there go with everything under them, then values that were not there.
    for (const RegistryKeyState &key : now) {
        if (FindKey(snapshot.settingsTree, key.path)) continue;
        std::string parent = key.path.substr(0, key.path.find_last_of('\\'));
        if (key.path != SETTINGS_ROOT && !FindKey(snapshot.settingsTree, parent) && FindKey(now, parent))
            continue; // goes with its parent
        DeleteTree(HKEY_LOCAL_MACHINE, key.path);
        changes.push_back("HKLM\\" + key.path + " removed");
    }
    for (const RegistryKeyState &key : now) {
        const RegistryKeyState *was = FindKey(snapshot.settingsTree, key.path);
        if (!was) continue;
        HKEY handle;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.path.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) continue;
        for (const RegistryValue &value : key.values)
            if (!FindValue(was->values, value.name)) {
                RegDeleteValueA(handle, value.name.c_str());
                changes.push_back("HKLM\\" + key.path + " value " + value.name + " removed");
            }
        RegCloseKey(handle);
    }

    // Then every key and value of the snapshot that is missing or differs is written back.
    for (const RegistryKeyState &key : snapshot.settingsTree) {
        const RegistryKeyState *present = FindKey(now, key.path);
        HKEY handle;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                            nullptr, &handle, nullptr) != ERROR_SUCCESS) {
            changes.push_back("HKLM\\" + key.path + " could not be put back");
            continue;
        }
        if (!present) changes.push_back("HKLM\\" + key.path + " put back");
        // Read afresh: the values that were not there have just gone.
        const std::vector<RegistryValue> current = ReadValues(handle);
        for (const RegistryValue &value : key.values) {
            const RegistryValue *found = FindValue(current, value.name);
            if (found && SameValue(*found, value)) continue;
            WriteValue(handle, value);
            if (present) changes.push_back("HKLM\\" + key.path + " value " + value.name + " put back");
        }
        RegCloseKey(handle);
    }

    RegistryValue logPixels;
    const bool hasLogPixels = ReadValue(HKEY_CURRENT_USER, DESKTOP_KEY, LOG_PIXELS, logPixels);
    if (hasLogPixels != snapshot.hadLogPixels || (hasLogPixels && !SameValue(logPixels, snapshot.logPixels))) {
        HKEY desktop;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, DESKTOP_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &desktop, nullptr) ==
            ERROR_SUCCESS) {
            if (snapshot.hadLogPixels) WriteValue(desktop, snapshot.logPixels);
            else RegDeleteValueA(desktop, LOG_PIXELS);
            RegCloseKey(desktop);
        }
        changes.push_back(std::string("HKCU\\") + DESKTOP_KEY + " value " + LOG_PIXELS + " put back");
    }
    return changes;
}
