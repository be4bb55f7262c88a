// A slot's settings key in the real registry, created for one test and deleted with everything
// under it when the test ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ScopedSettingsKey {
public:
    explicit ScopedSettingsKey(unsigned slot);
    ~ScopedSettingsKey();
    ScopedSettingsKey(const ScopedSettingsKey &) = delete;
    ScopedSettingsKey &operator=(const ScopedSettingsKey &) = delete;

    void SetDword(const std::string &name, DWORD value);
    void SetBinary(const std::string &name, const std::vector<BYTE> &data);
    void SetString(const std::string &name, const std::string &value);

private:
    void Set(const std::string &name, DWORD type, const BYTE *data, DWORD size);
    unsigned slot_;
    std::string path_;
    HKEY key_ = nullptr;
};

std::string SettingsKeyPath(unsigned slot);
// Deletes the slot's key if a test left one behind.
void RemoveSettingsKey(unsigned slot);
