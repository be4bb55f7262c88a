// Writing and removing the plug-in's settings keys for tests.
#include "support/settings_registry.h"

#include <cstdio>
#include <cstdlib>

// Gives a test its own settings key for one slot under HKEY_LOCAL_MACHINE. ScopedSettingsKey
// creates the key empty, its setters all write through Set, and its destructor deletes it. A
// failed creation or write aborts the program, so no test runs on settings that were not stored.
std::string SettingsKeyPath(unsigned slot)
{
    return "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\" + std::to_string(slot);
}

void RemoveSettingsKey(unsigned slot)
{
    // The result is ignored because the key is often absent.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, SettingsKeyPath(slot).c_str());
}

ScopedSettingsKey::ScopedSettingsKey(unsigned slot) : slot_(slot), path_(SettingsKeyPath(slot))
{
    // RegCreateKeyExA would open an existing key with its old values, so leftovers are deleted
    // first.
    RemoveSettingsKey(slot);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot create HKLM\\%s\n", path_.c_str());
        std::abort();
    }
}

ScopedSettingsKey::~ScopedSettingsKey()
{
    RegCloseKey(key_);
    RemoveSettingsKey(slot_);
}

void ScopedSettingsKey::Set(const std::string &name, DWORD type, const BYTE *data, DWORD size)
{
    if (RegSetValueExA(key_, name.c_str(), 0, type, data, size) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot set %s under HKLM\\%s\n", name.c_str(), path_.c_str());
        std::abort();
    }
}

void ScopedSettingsKey::SetDword(const std::string &name, DWORD value)
{
    Set(name, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
}

void ScopedSettingsKey::SetBinary(const std::string &name, const std::vector<BYTE> &data)
{
    Set(name, REG_BINARY, data.data(), DWORD(data.size()));
}

void ScopedSettingsKey::SetString(const std::string &name, const std::string &value)
{
    // REG_SZ data includes the terminating null: "abc" is stored as 4 bytes.
    Set(name, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), DWORD(value.size() + 1));
}
