// The test bundle runner's registry snapshot, which it keeps in results\ so that a run killed
// half-way leaves the user's settings for the next run to put back: its text keeps every key,
// value name, type and byte, a text cut short does not read, and a snapshot of the real
// registry saved, loaded and restored brings back exactly what was there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "registry_snapshot.h"
#include "tools/host_support/child_process.h"

namespace {

// Name, type and bytes must agree, so the same four bytes stored as REG_BINARY and as REG_DWORD
// count as different. Names are compared exactly, case included, although the registry itself
// ignores case in them.
bool operator==(const RegistryValue &a, const RegistryValue &b)
{
    return a.name == b.name && a.type == b.type && a.data == b.data;
}

std::vector<BYTE> Bytes(const void *data, size_t size)
{
    const BYTE *bytes = static_cast<const BYTE *>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}

// Counts from text.size(), so a NUL inside the string is kept; the terminator that c_str()
// guarantees is added only when asked for. L"x" gives the four bytes 78 00 00 00, or 78 00
// unterminated.
std::vector<BYTE> WideText(const std::wstring &text, bool terminated = true)
{
    return Bytes(text.c_str(), (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

// Every kind of value the registry holds, with the names and data that are hardest to keep.
std::vector<RegistryValue> EveryKindOfValue()
{
    std::vector<BYTE> everyByte;
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b) everyByte.push_back(BYTE(b));
    const DWORD dword = 0x80000001u;
    const unsigned long long qword = 0x0123456789ABCDEFull;
    // sizeof takes in the literal's own terminator as well: 3 + 1 + 9 + 1 + 1 + 1 = 16 characters,
    // 32 bytes. A length taken by searching for a NUL would stop after "one".
    const wchar_t multi[] = L"one\0two words\0\0";
    // The names must stay distinct: the registry test writes them all into one key, where a
    // repeated name would overwrite the earlier value. They are UTF-8 here and go through Utf16
    // before they reach the registry.
    return {
        {"", REG_SZ, WideText(L"the key's default value")},
        {"LeftLongWhite", REG_DWORD, Bytes(&dword, sizeof(dword))},
        {"Big endian", REG_DWORD_BIG_ENDIAN, {0x12, 0x34, 0x56, 0x78}},
        {"Quad", REG_QWORD, Bytes(&qword, sizeof(qword))},
        {"Every byte", REG_BINARY, everyByte},
        {"Empty binary", REG_BINARY, {}},
        {"Odd length", REG_BINARY, {0xFF, 0x00, 0x25}},
        {"None", REG_NONE, {0x01}},
        {"Greek \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", REG_SZ, WideText(L"\x03a9\x03bc\x03ad\x03b3\x03b1 & (x86)")},
        {"Not terminated", REG_SZ, WideText(L"no end", false)},
        {"With a NUL inside", REG_SZ, WideText(std::wstring(L"a\0b", 3))},
        {"Expand", REG_EXPAND_SZ, WideText(L"%SystemRoot%\\system32")},
        {"Multi", REG_MULTI_SZ, Bytes(multi, sizeof(multi))},
        {"quote \" percent % equals = tab\tnewline\nend", REG_SZ, WideText(L"x")},
        {"Unknown type", 0x12345678u, {0xDE, 0xAD}},
    };
}

RegistrySnapshot TrickySnapshot()
{
    RegistrySnapshot snapshot;
    // The last key has no values, so a key must survive in the text by its path alone. The DWORD 1
    // of the second key is also what the damaged-text test searches for as " 01000000"; changing
    // it breaks that test.
    snapshot.settingsTree = {
        {"SOFTWARE\\QEL", EveryKindOfValue()},
        {"SOFTWARE\\QEL\\FENNOCK\\ZARBO\\2", {{"LeftLongWhite", REG_DWORD, {1, 0, 0, 0}}}},
        {"SOFTWARE\\QEL\\a key \"with\" 100% of it \xCE\xA9", {}},
    };
    snapshot.hadLogPixels = true;
    snapshot.logPixels = {"LogPixels", REG_DWORD, {96, 0, 0, 0}};
    return snapshot;
}

// Order counts: keys and values are compared index by index. The sizes are asserted first because
// a shorter `read` would otherwise be indexed past its end; a failed assertion leaves this
// function only, not the calling test.
void ExpectSame(const RegistrySnapshot &read, const RegistrySnapshot &written)
{
    ASSERT_EQ(read.settingsTree.size(), written.settingsTree.size());
    for (size_t k = 0; k < written.settingsTree.size(); ++k) {
        SCOPED_TRACE(written.settingsTree[k].path);
        EXPECT_EQ(read.settingsTree[k].path, written.settingsTree[k].path);
        const std::vector<RegistryValue> &values = written.settingsTree[k].values;
        ASSERT_EQ(read.settingsTree[k].values.size(), values.size());
        for (size_t v = 0; v < values.size(); ++v)
            EXPECT_TRUE(read.settingsTree[k].values[v] == values[v]) << "value '" << values[v].name << "'";
    }
    EXPECT_EQ(read.hadLogPixels, written.hadLogPixels);
    // Without the flag the value means nothing, so it is not compared.
    if (written.hadLogPixels) EXPECT_TRUE(read.logPixels == written.logPixels);
}

TEST(RegistrySnapshot, TextKeepsEveryKeyNameTypeAndByte)
{
    // A key that exists but is empty, as against the default snapshot in the list below.
    RegistrySnapshot absent;
    absent.settingsTree = {{"SOFTWARE\\QEL", {}}};
    for (const RegistrySnapshot &written : {TrickySnapshot(), absent, RegistrySnapshot()}) {
        const std::string text = SnapshotText(written);
        SCOPED_TRACE(text);
        RegistrySnapshot read;
        read.hadLogPixels = !written.hadLogPixels; // must be overwritten
        ASSERT_TRUE(ReadSnapshotText(text, read));
        ExpectSame(read, written);
    }
}

TEST(RegistrySnapshot, ATextCutShortOrDamagedDoesNotRead)
{
    const std::string text = SnapshotText(TrickySnapshot());
    RegistrySnapshot read;
    // Cuts after each newline but one that ends the text, since there cut + 1 equals the size and
    // nothing would be missing. The pieces end at a line break, so a half-written line cannot be
    // what gives them away.
    for (size_t cut = text.find('\n'); cut != std::string::npos && cut + 1 < text.size(); cut = text.find('\n', cut + 1)) {
        SCOPED_TRACE(testing::Message() << "cut after byte " << cut + 1 << " of " << text.size());
        EXPECT_FALSE(ReadSnapshotText(text.substr(0, cut + 1), read));
    }
    std::string damaged = text;
    damaged[damaged.find(" 01000000")] = '#';
    EXPECT_FALSE(ReadSnapshotText(damaged, read));
    EXPECT_FALSE(ReadSnapshotText(text + "key \"SOFTWARE\\QEL\\after the end\"\n", read));
    // Reuses the `read` that the refused texts were read into, so leftovers from a failed read
    // must not make a good one fail.
    EXPECT_TRUE(ReadSnapshotText(text, read));
}

// Opens the key if it already exists. A failure is recorded and returned as null, which the caller
// has to check; the caller also closes the handle.
HKEY CreateKey(HKEY root, const std::string &path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, Utf16(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
}

// Looks up the names of EveryKindOfValue in their order and skips those not found, so a missing
// value shows as a smaller count and a missing key as an empty list. Other values in the key go
// unnoticed.
std::vector<RegistryValue> ReadBack(const std::string &path)
{
    std::vector<RegistryValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Utf16(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (const RegistryValue &wanted : EveryKindOfValue()) {
        RegistryValue value;
        value.name = wanted.name;
        DWORD size = 0;
        // With no buffer this call yields just the type and the size in bytes, which the second
        // call then needs as its buffer size.
        if (RegQueryValueExW(key, Utf16(wanted.name).c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
            continue;
        value.data.resize(size);
        RegQueryValueExW(key, Utf16(wanted.name).c_str(), nullptr, &value.type, value.data.data(), &size);
        value.data.resize(size);
        values.push_back(value);
    }
    RegCloseKey(key);
    return values;
}

// Through the file, as a run killed half-way leaves it: the values the next run puts back are
// the ones that were there, byte for byte, and the display scale with them.
TEST(RegistrySnapshot, SavedAndLoadedItPutsBackExactlyWhatWasThere)
{
    // Taken before the test's first write, for the last line to restore from.
    const RegistrySnapshot untouched = TakeRegistrySnapshot();
    const std::string key = "SOFTWARE\\QEL\\snapshot test \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
    HKEY written = CreateKey(HKEY_LOCAL_MACHINE, key);
    ASSERT_NE(written, nullptr);
    for (const RegistryValue &value : EveryKindOfValue())
        ASSERT_EQ(RegSetValueExW(written, Utf16(value.name).c_str(), 0, value.type, value.data.data(),
                                 DWORD(value.data.size())),
                  ERROR_SUCCESS)
            << value.name;
    RegCloseKey(written);
    // As the registry keeps them (it may end a string that was not ended).
    const std::vector<RegistryValue> stored = ReadBack(key);
    // Proves that nothing was skipped in reading back; otherwise a value lost here would be absent
    // from both sides of the later comparison.
    ASSERT_EQ(stored.size(), EveryKindOfValue().size());
    HKEY desktop = CreateKey(HKEY_CURRENT_USER, "Control Panel\\Desktop");
    // Two different scales: 120 is in the snapshot and 144 overwrites it afterwards, so finding
    // 120 at the end shows that the restore wrote it.
    const DWORD dpi = 120, scaled = 144;
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi), sizeof(dpi));

    wchar_t temp[MAX_PATH];
    // GetTempPathW returns the length without the terminator, and its path ends in a backslash, so
    // the file name follows directly. The process ID keeps simultaneous runs apart, and the Greek
    // letter makes the file functions cope with a name outside ASCII.
    const std::string file = Utf8(std::wstring(temp, GetTempPathW(MAX_PATH, temp))) + "snapshot \xCE\xA9 " +
                             std::to_string(GetCurrentProcessId()) + ".txt";
    ASSERT_TRUE(SaveSnapshot(TakeRegistrySnapshot(), file));

    // What a test program may do before it is killed.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, Utf16(key).c_str());
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&scaled), sizeof(scaled));

    RegistrySnapshot loaded;
    ASSERT_TRUE(LoadSnapshot(file, loaded));
    DeleteFileW(Utf16(file).c_str());
    const std::vector<std::string> changes = RestoreRegistrySnapshot(loaded);
    EXPECT_FALSE(changes.empty());
    const std::vector<RegistryValue> back = ReadBack(key);
    ASSERT_EQ(back.size(), stored.size());
    // Compared with what the registry returned before the deletion, not with EveryKindOfValue,
    // whose unterminated string may have gained an ending.
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(back[i] == stored[i]) << "value '" << stored[i].name << "'";
    DWORD logPixels = 0, size = sizeof(logPixels);
    EXPECT_EQ(RegQueryValueExW(desktop, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE *>(&logPixels), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(logPixels, dpi);
    // An empty list of changes means the first restore already reached the snapshot's state.
    EXPECT_TRUE(RestoreRegistrySnapshot(loaded).empty()) << "a second restore found more to put back";

    RegCloseKey(desktop);
    // Uses the first snapshot because `loaded` contains the test's own key and the scale of 120.
    RestoreRegistrySnapshot(untouched);
}

} // namespace
