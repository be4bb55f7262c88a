// The registry side of the host simulator.
#include "eye_order_setting.h"

namespace {
const char VALUE_NAME[] = "LeftLongWhite";

bool KeyExists(const std::string &path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Deletes a key only when nothing was put in it since (by this run or anyone else).
void DeleteKeyIfEmpty(const std::string &path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    if (subkeys == 0 && values == 0) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}
} // namespace

EyeOrderSetting::EyeOrderSetting(uint32_t slot)
    : keyPath_("SOFTWARE\\QEL\\FENNOCK\\ZARBO\\" + std::to_string(slot))
{
}

uint32_t EyeOrderSetting::Stored() const
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    BYTE data[256] = {};
    DWORD size = sizeof(data);
    LONG status = RegQueryValueExA(key, VALUE_NAME, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return 0;
    return (data[0] | data[1] | data[2] | data[3]) ? 1 : 0;
}

bool EyeOrderSetting::Set(uint32_t eyeOrder, std::string &error)
{
    HKEY key;
    if (!saved_) {
        for (size_t at = keyPath_.find('\\'); ; at = keyPath_.find('\\', at + 1)) {
            std::string path = keyPath_.substr(0, at);
            if (!KeyExists(path)) createdKeys_.push_back(path);
            if (at == std::string::npos) break;
        }
        keyExisted_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExisted_) {
            DWORD size = 0;
            valueExisted_ = RegQueryValueExA(key, VALUE_NAME, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
            data_.resize(size);
            if (valueExisted_ && size)
                RegQueryValueExA(key, VALUE_NAME, nullptr, &type_, data_.data(), &size);
            RegCloseKey(key);
        }
    }
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        DWORD value = eyeOrder;
        status = RegSetValueExA(key, VALUE_NAME, 0, REG_DWORD, reinterpret_cast<BYTE *>(&value), sizeof(value));
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        error = "cannot set HKLM\\" + keyPath_ + "\\" + VALUE_NAME + " (error " + std::to_string(status) +
                "; writing HKEY_LOCAL_MACHINE needs an administrator)";
        return false;
    }
    saved_ = true;
    return true;
}

EyeOrderSetting::~EyeOrderSetting()
{
    if (!saved_) return;
    if (!keyExisted_) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath_.c_str());
        for (size_t i = createdKeys_.size(); i-- > 0;) DeleteKeyIfEmpty(createdKeys_[i]);
        return;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    if (valueExisted_)
        RegSetValueExA(key, VALUE_NAME, 0, type_, data_.data(), DWORD(data_.size()));
    else
        RegDeleteValueA(key, VALUE_NAME);
    RegCloseKey(key);
}
