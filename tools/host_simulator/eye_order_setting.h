// Setting a slot's "LeftLongWhite" for a run and putting the administrator's value back after,
// removing the keys the run created.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

class EyeOrderSetting {
public:
    explicit EyeOrderSetting(uint32_t slot);
    ~EyeOrderSetting(); // restores what was stored before the first Set
    EyeOrderSetting(const EyeOrderSetting &) = delete;
    EyeOrderSetting &operator=(const EyeOrderSetting &) = delete;

    bool Set(uint32_t eyeOrder, std::string &error);
    // The eye order the stored value gives: 0 when it is missing or zero, 1 otherwise.
    uint32_t Stored() const;

private:
    std::string keyPath_;
    bool saved_ = false, keyExisted_ = false, valueExisted_ = false;
    std::vector<std::string> createdKeys_; // the slot's key and the parents it needed, deepest last
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};
