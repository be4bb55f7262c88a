// Setting a slot's "LeftLongWhite" for a run and putting the administrator's value back after,
// removing the keys the run created; what is stored, and the passes a run makes.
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
    // What is stored, as the plug-in reads it: "slot 0: LeftLongWhite 1 (stored)", or
    // "slot 0: LeftLongWhite not set (0)".
    std::string Describe() const;
    // Whether Set may write the slot's key (or create it): false, with a message naming the ways
    // on, when the registry denies it. Writes nothing.
    bool CanSet(std::string &error) const;

private:
    std::string keyPath_;
    bool saved_ = false, keyExisted_ = false, valueExisted_ = false;
    std::vector<std::string> createdKeys_; // the slot's key and the parents it needed, deepest last
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// One pass of the host's cycle with an eye order, which the run sets first or finds stored.
struct EyeOrderPass {
    uint32_t eyeOrder;
    bool set;
};
// The passes for --eye-order: "both" runs the stored order, then sets 0 and 1; "registry" runs
// the stored order only; "0" or "1" sets that one.
std::vector<EyeOrderPass> EyeOrderPasses(const std::string &option, uint32_t stored);
