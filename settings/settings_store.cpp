// The settings store: builds a slot's key path and finds "LeftLongWhite" among the key's values
// by enumerating them, comparing names without regard to ASCII case.
#include <string.h>
#include <windows.h>

#include "plugin/plugin.h"
#include "settings/settings.h"

namespace {

const uint32_t SETTINGS_NOT_FOUND = 24;
const size_t KEY_PATH_CAPACITY = 260;
const DWORD VALUE_NAME_CAPACITY = 80;
const DWORD VALUE_DATA_CAPACITY = 256;

const char SETTINGS_KEY_PREFIX[] = "SOFTWARE\\QEL\\FENNOCK\\ZARBO\\";

// The prefix and the slot index in signed decimal; the longest (INT32_MIN) takes 11 characters,
// far inside the capacity.
ResultCode BuildSettingsKeyPath(int32_t slotIndex, char path[KEY_PATH_CAPACITY])
{
    char *end = path;
    for (const char *c = SETTINGS_KEY_PREFIX; *c; ++c) *end++ = *c;
    uint32_t magnitude = slotIndex < 0 ? 0u - uint32_t(slotIndex) : uint32_t(slotIndex);
    if (slotIndex < 0) *end++ = '-';
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (count) *end++ = digits[--count];
    *end = 0;
    return RESULT_OK;
}

// Only a-z are folded; bytes of 0x80 and above compare as they are.
int32_t CompareNoCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        uint8_t ca = uint8_t(*a), cb = uint8_t(*b);
        if (ca >= 'a' && ca <= 'z') ca -= 0x20;
        if (cb >= 'a' && cb <= 'z') cb -= 0x20;
        if (ca != cb || ca == 0) return int32_t(ca) - int32_t(cb);
    }
}

// Stops at the first enumeration error, so a value with an over-long name or over-large data
// hides every value enumerated after it.
uint32_t ReadSettingsValue(HKEY root, const char *subKey, const char *valueName, uint32_t *value,
                           uint32_t defaultValue)
{
    if (!value) return SETTINGS_NOT_FOUND;
    *value = defaultValue;

    HKEY key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return SETTINGS_NOT_FOUND;

    char name[VALUE_NAME_CAPACITY];
    BYTE data[VALUE_DATA_CAPACITY];
    memset(name, 0, sizeof(name));
    memset(data, 0, sizeof(data));
    uint32_t result = SETTINGS_NOT_FOUND;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = VALUE_NAME_CAPACITY;
        DWORD dataLength = VALUE_DATA_CAPACITY;
        DWORD type;
        if (RegEnumValueA(key, index, name, &nameLength, NULL, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        if (CompareNoCase(name, valueName) != 0) continue;
        // Data shorter than four bytes: the bytes present, the rest zero (not whatever an
        // earlier value left in the buffer).
        uint32_t number = 0;
        for (DWORD i = 0; i < 4 && i < dataLength; ++i) number |= uint32_t(data[i]) << (8 * i);
        *value = number;
        result = 0;
        break;
    }
    RegCloseKey(key);
    return result;
}

} // namespace

uint32_t ReadLeftLongWhiteSetting(uint32_t slotIndex)
{
    char path[KEY_PATH_CAPACITY];
    BuildSettingsKeyPath(int32_t(slotIndex), path);
    // Nothing found gives the default 0; that is not an error for the host.
    uint32_t leftLongWhite;
    ReadSettingsValue(HKEY_LOCAL_MACHINE, path, "LeftLongWhite", &leftLongWhite, 0);
    return leftLongWhite;
}

void ReadLeftLongWhite(uint32_t slotIndex)
{
    // One store of the final value: another thread marking this slot's pairs meanwhile sees the
    // old eye order or the new one, never the default the read starts from.
    SetSlotEyeOrder(slotIndex, ReadLeftLongWhiteSetting(slotIndex));
}

void LoadSlotSettings(uint32_t slotIndex)
{
    ReadLeftLongWhite(slotIndex);
    SetSlotSettingsLoaded(slotIndex, true);
}
