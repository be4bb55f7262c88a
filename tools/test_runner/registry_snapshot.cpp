// Snapshot and restore of the registry places the tests write, through the wide-character
// registry functions (an ANSI name or string would lose what the code page cannot spell). Keys
// and values are compared by name without regard to case, as the registry compares them.
#include "registry_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/host_support/child_process.h"

namespace {

// Copies one registry tree under HKEY_LOCAL_MACHINE and one desktop value under HKEY_CURRENT_USER
// into memory, and later makes the registry match that copy again. The copy travels as text:
// saving writes it line by line with an end line that counts the lines, and loading refuses text
// that does not add up. Restoring first reads the present state, then deletes what the copy lacks,
// and only after that writes back what is missing or changed, returning a line of text for each
// change. No state is kept between calls, so the caller holds the snapshot and does the locking.
const char SETTINGS_ROOT[] = "SOFTWARE\\QEL";
const char DESKTOP_KEY[] = "Control Panel\\Desktop";
const char LOG_PIXELS[] = "LogPixels";
// The first line of a snapshot must equal this exactly. If it changes, a file left by an earlier
// run can no longer be read, and the start command then stops without running anything.
const char TEXT_HEADING[] = "QEL registry snapshot 1";

// Both names become UTF-16 first, so that case is also ignored for letters outside ASCII, which
// comparing UTF-8 bytes would not do.
bool SameName(const std::string &a, const std::string &b)
{
    return lstrcmpiW(Utf16(a).c_str(), Utf16(b).c_str()) == 0;
}

// Null stands for any failure, a missing key and a refused access alike. The caller closes a
// handle it gets.
HKEY OpenKey(HKEY root, const std::string &path, REGSAM access)
{
    HKEY key;
    return RegOpenKeyExW(root, Utf16(path).c_str(), 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
}

// Asks twice: without a buffer for the size, then for the data. Type and bytes are kept raw,
// whatever the type, so a value can be written back exactly. On false, `value` may be partly
// filled.
bool QueryValue(HKEY key, const std::wstring &name, RegistryValue &value)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return false;
    value.name = Utf8(name);
    value.data.resize(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size) != ERROR_SUCCESS)
        return false;
    // The second call reports the size it really copied, which is smaller if the value shrank
    // between the calls.
    value.data.resize(size);
    return true;
}

std::vector<RegistryValue> ReadValues(HKEY key)
{
    std::vector<RegistryValue> values;
    for (DWORD index = 0;; ++index) {
        // A value name has at most 16383 characters, plus the terminator. The length is set again
        // in each round because the call replaces it with the length of the name found.
        wchar_t name[16384];
        DWORD nameLength = 16384;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RegistryValue value;
        // The enumeration gives names only. A value that cannot be read is left out of the list.
        if (QueryValue(key, std::wstring(name, nameLength), value)) values.push_back(value);
    }
    return values;
}

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        // A key name has at most 255 characters, plus the terminator.
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(Utf8(std::wstring(name, length)));
    }
    return names;
}

// The key and everything under it, parents before children.
void ReadTree(HKEY root, const std::string &path, std::vector<RegistryKeyState> &tree)
{
    HKEY key = OpenKey(root, path, KEY_READ);
    // A key that does not open is left out with all below it, so a missing root gives an empty
    // tree.
    if (!key) return;
    tree.push_back(RegistryKeyState{path, ReadValues(key)});
    for (const std::string &name : SubkeyNames(key)) ReadTree(root, path + "\\" + name, tree);
    RegCloseKey(key);
}

// RegDeleteTree needs Windows Vista; the plug-in's oldest system is XP.
void DeleteTree(HKEY root, const std::string &path)
{
    if (HKEY key = OpenKey(root, path, KEY_READ)) {
        // RegDeleteKeyW refuses a key that has subkeys, so the children go first. Their names are
        // all collected before the first deletion, since deleting during an enumeration by index
        // would shift the indexes.
        for (const std::string &name : SubkeyNames(key)) DeleteTree(root, path + "\\" + name);
        RegCloseKey(key);
    }
    RegDeleteKeyW(root, Utf16(path).c_str());
}

// The pointer leads into `tree` and holds only while that vector is unchanged.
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

// The type counts too: the same bytes as REG_SZ and as REG_EXPAND_SZ are different values.
bool SameValue(const RegistryValue &a, const RegistryValue &b) { return a.type == b.type && a.data == b.data; }

void WriteValue(HKEY key, const RegistryValue &value)
{
    RegSetValueExW(key, Utf16(value.name).c_str(), 0, value.type, value.data.data(), DWORD(value.data.size()));
}

// The name shown for a key of the settings tree, in the view this Windows has.
std::string ShownName(const std::string &path)
{
    const std::string root = SettingsKeyName();
    // sizeof counts the terminator, hence the 1 taken off. `path` has to begin with SETTINGS_ROOT:
    // "SOFTWARE\QEL\A" leaves "\A", which is added to the root's shown name.
    return root + path.substr(sizeof(SETTINGS_ROOT) - 1);
}

const char WAS_NOT_THERE[] = ": removed; it was not there before the run";
const char PUT_BACK[] = ": put back as it was before the run";

// Names and paths in the text: bytes outside printable ASCII, '%' and '"' as %XX, in quotes.
std::string Escaped(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        char code[4];
        std::snprintf(code, sizeof(code), "%%%02X", c);
        // A space is escaped as well, so a field contains neither spaces nor line breaks and a
        // line can be split at its spaces: A b becomes "A%20b".
        out += c > 0x20 && c < 0x7F && c != '%' && c != '"' ? std::string(1, char(c)) : std::string(code);
    }
    return out + "\"";
}

std::string Hex(const std::vector<BYTE> &data)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped field at `at` and moves past it.
bool ReadEscaped(const std::string &line, size_t &at, std::string &text)
{
    if (at >= line.size() || line[at] != '"') return false;
    // The next quote surely ends the field, because Escaped writes a quote inside a name as %22.
    const size_t end = line.find('"', at + 1);
    if (end == std::string::npos) return false;
    text.clear();
    for (size_t i = at + 1; i < end; ++i) {
        if (line[i] != '%') {
            text += line[i];
            continue;
        }
        // Both digits must lie before the closing quote, so a field ending in "%2" is refused.
        if (i + 2 >= end || HexDigit(line[i + 1]) < 0 || HexDigit(line[i + 2]) < 0) return false;
        text += char(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
        i += 2;
    }
    // `at` moves only on success; after a failure `text` may hold part of the field.
    at = end + 1;
    return true;
}

// Two digits make a byte, high half first: "2f" gives 2 * 16 + 15 = 47. Empty text is valid and
// gives no data, while an odd length is refused.
bool ReadHex(const std::string &text, std::vector<BYTE> &data)
{
    if (text.size() % 2) return false;
    data.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        data.push_back(BYTE(high * 16 + low));
    }
    return true;
}

std::string ValueText(const RegistryValue &value)
{
    // A REG_DWORD (type 4) named LogPixels that holds 96 becomes 4 "LogPixels" 60000000, the bytes
    // in the order they are stored.
    return std::to_string(value.type) + " " + Escaped(value.name) + " " + Hex(value.data);
}

// "TYPE "NAME" HEX"
bool ReadValueText(const std::string &line, size_t at, RegistryValue &value)
{
    char *end = nullptr;
    value.type = std::strtoul(line.c_str() + at, &end, 10);
    at = size_t(end - line.c_str());
    if (end == line.c_str() || at >= line.size() || line[at] != ' ') return false;
    ++at;
    if (!ReadEscaped(line, at, value.name) || at >= line.size() || line[at] != ' ') return false;
    // All that follows the second space is data. ValueText writes that space even for a value
    // without data, which then reads back as empty.
    return ReadHex(line.substr(at + 1), value.data);
}

} // namespace

// For messages: a 32-bit process on 64-bit Windows is redirected to WOW6432Node when it opens the
// plain SETTINGS_ROOT path, and this gives the place where the keys really are. Without
// IsWow64Process the flag stays FALSE and the plain name is returned.
std::string SettingsKeyName()
{
    BOOL wow64 = FALSE;
    using IsWow64ProcessFunction = BOOL(WINAPI *)(HANDLE, PBOOL);
    // Looked up: Windows XP before SP2 has no IsWow64Process.
    auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    if (isWow64Process) isWow64Process(GetCurrentProcess(), &wow64);
    return wow64 ? "HKLM\\SOFTWARE\\WOW6432Node\\QEL" : "HKLM\\SOFTWARE\\QEL";
}

// An absent tree or value is a state of its own: the tree is then empty or hadLogPixels false, and
// a restore removes what has appeared since.
RegistrySnapshot TakeRegistrySnapshot()
{
    RegistrySnapshot snapshot;
    ReadTree(HKEY_LOCAL_MACHINE, SETTINGS_ROOT, snapshot.settingsTree);
    if (HKEY desktop = OpenKey(HKEY_CURRENT_USER, DESKTOP_KEY, KEY_QUERY_VALUE)) {
        snapshot.hadLogPixels = QueryValue(desktop, Utf16(LOG_PIXELS), snapshot.logPixels);
        RegCloseKey(desktop);
    }
    return snapshot;
}

std::vector<std::string> RestoreRegistrySnapshot(const RegistrySnapshot &snapshot)
{
    std::vector<std::string> changes;
    std::vector<RegistryKeyState> now;
    // Read once, before anything is deleted, so `now` goes on describing the registry as the
    // restore found it.
    ReadTree(HKEY_LOCAL_MACHINE, SETTINGS_ROOT, now);

    // Keys that were not there go with everything under them, then values that were not there.
    for (const RegistryKeyState &key : now) {
        if (FindKey(snapshot.settingsTree, key.path)) continue;
        std::string parent = key.path.substr(0, key.path.find_last_of('\\'));
        // Only the topmost new key is deleted and reported. With A and A\B both new under the
        // root, A takes B along, and B is skipped here because its parent is in `now` but not in
        // the snapshot.
        if (key.path != SETTINGS_ROOT && !FindKey(snapshot.settingsTree, parent) && FindKey(now, parent))
            continue; // goes with its parent
        DeleteTree(HKEY_LOCAL_MACHINE, key.path);
        changes.push_back(ShownName(key.path) + WAS_NOT_THERE);
    }
    for (const RegistryKeyState &key : now) {
        const RegistryKeyState *was = FindKey(snapshot.settingsTree, key.path);
        // The loop above has dealt with this key already.
        if (!was) continue;
        HKEY handle = OpenKey(HKEY_LOCAL_MACHINE, key.path, KEY_SET_VALUE);
        if (!handle) continue;
        // This goes through the list read earlier, not the live key, so deleting values cannot
        // disturb the loop.
        for (const RegistryValue &value : key.values)
            if (!FindValue(was->values, value.name)) {
                RegDeleteValueW(handle, Utf16(value.name).c_str());
                changes.push_back(ShownName(key.path) + " value " + value.name + WAS_NOT_THERE);
            }
        RegCloseKey(handle);
    }

    // Then every key and value of the snapshot that is missing or differs is written back.
    for (const RegistryKeyState &key : snapshot.settingsTree) {
        const RegistryKeyState *present = FindKey(now, key.path);
        HKEY handle;
        // Opens the key if it exists and creates it otherwise. The query right is needed for
        // ReadValues below.
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Utf16(key.path).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
            changes.push_back(ShownName(key.path) + ": could not be put back");
            continue;
        }
        if (!present) changes.push_back(ShownName(key.path) + PUT_BACK);
        // Read afresh: the values that were not there have just gone.
        const std::vector<RegistryValue> current = ReadValues(handle);
        for (const RegistryValue &value : key.values) {
            const RegistryValue *found = FindValue(current, value.name);
            if (found && SameValue(*found, value)) continue;
            WriteValue(handle, value);
            // A key that had to be created is reported once as a whole, without a line for each of
            // its values.
            if (present) changes.push_back(ShownName(key.path) + " value " + value.name + PUT_BACK);
        }
        RegCloseKey(handle);
    }

    RegistryValue logPixels;
    bool hasLogPixels = false;
    if (HKEY desktop = OpenKey(HKEY_CURRENT_USER, DESKTOP_KEY, KEY_QUERY_VALUE)) {
        hasLogPixels = QueryValue(desktop, Utf16(LOG_PIXELS), logPixels);
        RegCloseKey(desktop);
    }
    // Acts when the value exists on one side only, or on both with a different type or data: 96 in
    // the snapshot and 120 now is written back, while absent from both changes nothing.
    if (hasLogPixels != snapshot.hadLogPixels || (hasLogPixels && !SameValue(logPixels, snapshot.logPixels))) {
        HKEY desktop;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Utf16(DESKTOP_KEY).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &desktop, nullptr) == ERROR_SUCCESS) {
            if (snapshot.hadLogPixels) WriteValue(desktop, snapshot.logPixels);
            else RegDeleteValueW(desktop, Utf16(LOG_PIXELS).c_str());
            RegCloseKey(desktop);
        }
        changes.push_back(std::string("HKCU\\") + DESKTOP_KEY + " value " + LOG_PIXELS +
                          (snapshot.hadLogPixels ? PUT_BACK : WAS_NOT_THERE));
    }
    return changes;
}

std::string SnapshotText(const RegistrySnapshot &snapshot)
{
    std::string text = std::string(TEXT_HEADING) + "\n";
    size_t lines = 0;
    for (const RegistryKeyState &key : snapshot.settingsTree) {
        text += "key " + Escaped(key.path) + "\n";
        for (const RegistryValue &value : key.values) text += "value " + ValueText(value) + "\n";
        // Counts the key's line and its value lines; the logpixels line is the 1 added at the end.
        // One key with two values gives "end 4", as the heading and the end line do not count.
        lines += 1 + key.values.size();
    }
    text += snapshot.hadLogPixels ? "logpixels " + ValueText(snapshot.logPixels) + "\n" : "logpixels none\n";
    return text + "end " + std::to_string(lines + 1) + "\n";
}

// Parses into `read` and copies it out only after a valid end line, so `snapshot` is untouched
// when this returns false.
bool ReadSnapshotText(const std::string &text, RegistrySnapshot &snapshot)
{
    RegistrySnapshot read;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != TEXT_HEADING) return false;
    size_t count = 0;
    bool ended = false, logPixelsRead = false;
    while (std::getline(lines, line)) {
        // Nothing may follow the end line.
        if (ended) return false;
        if (line.compare(0, 4, "key ") == 0) {
            size_t at = 4;
            RegistryKeyState key;
            if (!ReadEscaped(line, at, key.path) || at != line.size()) return false;
            read.settingsTree.push_back(key);
        } else if (line.compare(0, 6, "value ") == 0) {
            RegistryValue value;
            // A value belongs to the last key line before it, so one that comes before any key is
            // refused.
            if (read.settingsTree.empty() || !ReadValueText(line, 6, value)) return false;
            read.settingsTree.back().values.push_back(value);
        } else if (line == "logpixels none") {
            logPixelsRead = true;
        } else if (line.compare(0, 10, "logpixels ") == 0) {
            if (!ReadValueText(line, 10, read.logPixels)) return false;
            read.hadLogPixels = logPixelsRead = true;
        } else if (line.compare(0, 4, "end ") == 0) {
            // The count must match the lines read since the heading, which catches lines lost from
            // the middle; text cut off before this line fails the check after the loop.
            if (!logPixelsRead || line != "end " + std::to_string(count)) return false;
            ended = true;
            continue;
        } else {
            return false;
        }
        ++count;
    }
    if (!ended) return false;
    snapshot = read;
    return true;
}

bool SaveSnapshot(const RegistrySnapshot &snapshot, const std::string &path)
{
    // The text goes to a second file that takes the real name only once it is complete and
    // flushed, so an interrupted save leaves no half-written snapshot under `path`.
    const std::string text = SnapshotText(snapshot), partial = path + ".partial";
    HANDLE file = CreateFileW(Utf16(partial).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
                       FlushFileBuffers(file);
    // The file was opened without sharing, so it has to be closed before it can be renamed.
    CloseHandle(file);
    return whole && MoveFileExW(Utf16(partial).c_str(), Utf16(path).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// False covers a text that is damaged, incomplete or has another heading, and `snapshot` then
// keeps what it held.
bool LoadSnapshot(const std::string &path, RegistrySnapshot &snapshot)
{
    return ReadSnapshotText(ReadTextFile(path), snapshot);
}
