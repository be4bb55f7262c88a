// The registry side of the host simulator.
#include "eye_order_setting.h"

namespace {
// Writes a slot's eye order to the registry for a run and undoes it afterwards. The first Set
// records the missing keys and the old value's type and bytes before it writes; later ones just
// overwrite, and the destructor restores from that record, or does nothing if no Set succeeded.
// CanSet asks for the access Set will need, so that a caller can find out beforehand, and the
// passes tell the run which orders to set or find stored.
const char VALUE_NAME[] = "LeftLongWhite";

// Why a write failed, and the two ways on.
std::string WriteRefused(const std::string &keyPath, LONG status)
{
    return "cannot write HKLM\\" + keyPath + " (error " + std::to_string(status) +
           (status == ERROR_ACCESS_DENIED ? ", access denied" : "") +
           "), which setting LeftLongWhite needs. Run qelsim_host from an elevated command prompt "
           "(Run as administrator), or use --eye-order registry to check the stored setting "
           "without writing it";
}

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
    // Starting at 1 makes a failed query look like a key in use, which is then kept.
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    if (subkeys == 0 && values == 0) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

// The stored value's number: its first four data bytes, little-endian, as the plug-in takes it.
// False when there is no value.
bool ReadStoredValue(const std::string &keyPath, uint32_t &value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // The zeros fill in for a value shorter than four bytes: the single byte 01 reads as 1. The
    // type is not looked at, and data over 256 bytes fails the query and so counts as no value.
    BYTE data[256] = {};
    DWORD size = sizeof(data);
    LONG status = RegQueryValueExA(key, VALUE_NAME, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    return status == ERROR_SUCCESS;
}
} // namespace

EyeOrderSetting::EyeOrderSetting(uint32_t slot)
    : keyPath_("SOFTWARE\\QEL\\FENNOCK\\ZARBO\\" + std::to_string(slot))
{
}

uint32_t EyeOrderSetting::Stored() const
{
    uint32_t value = 0;
    return ReadStoredValue(keyPath_, value) && value ? 1 : 0;
}

std::string EyeOrderSetting::Describe() const
{
    std::string slot = "slot " + keyPath_.substr(keyPath_.rfind('\\') + 1) + ": " + VALUE_NAME + " ";
    uint32_t value = 0;
    if (!ReadStoredValue(keyPath_, value)) return slot + "not set (0)";
    return slot + std::to_string(value) + (value > 1 ? " (stored; eye order 1)" : " (stored)");
}

bool EyeOrderSetting::CanSet(std::string &error) const
{
    // The slot's key needs its value set; when it is missing, the deepest key there is needs
    // the keys below it created.
    std::string path = keyPath_;
    REGSAM access = KEY_SET_VALUE;
    while (!KeyExists(path) && path.find('\\') != std::string::npos) {
        // With SOFTWARE\QEL there but FENNOCK missing, the loop stops at SOFTWARE\QEL and asks to
        // create a subkey in it.
        path.erase(path.rfind('\\'));
        access = KEY_CREATE_SUB_KEY;
    }
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(key);
        return true;
    }
    error = WriteRefused(path, status) + "; nothing was changed";
    return false;
}

std::vector<EyeOrderPass> EyeOrderPasses(const std::string &option, uint32_t stored)
{
    // The stored order has to run first, as the later passes overwrite it.
    if (option == "both") return {{stored, false}, {0, true}, {1, true}};
    if (option == "registry") return {{stored, false}};
    return {{uint32_t(option[0] - '0'), true}};
}

bool EyeOrderSetting::Set(uint32_t eyeOrder, std::string &error)
{
    HKEY key;
    // A later Set must not get in here: it would record the run's own value as the one to restore.
    if (!saved_) {
        // Goes from the shortest path down, so parents stand before their children; the last
        // round, at npos, takes the whole path. This must come before RegCreateKeyExA, which
        // creates the missing parents as well.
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
        error = WriteRefused(keyPath_, status);
        return false;
    }
    saved_ = true;
    return true;
}

EyeOrderSetting::~EyeOrderSetting()
{
    if (!saved_) return;
    if (!keyExisted_) {
        // The slot's key still holds the value, so it is deleted without the test for emptiness.
        // The parents follow from the deepest up, because a key with subkeys cannot be deleted;
        // the slot's own entry in the list, once deleted, no longer opens and is passed over.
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
