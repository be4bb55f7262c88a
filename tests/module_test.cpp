// The built module file itself, read as a host's loader sees it: machine, export table (names
// and ordinals), import table, security flags and version resource; and the host simulator's
// file beside it: manifest, version resource and debug directory.
#include <gtest/gtest.h>
#include <windows.h>

#include "QELSIM_DD8.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/host_support/child_process.h"

namespace {

// A file in this program's folder, where the build puts the module and the tools.
std::string BesideThisProgram(const char *name) { return ProgramFolder() + name; }

std::string ModulePath() { return BesideThisProgram("QELSIM_DD8.dll"); }
std::string HostSimulatorPath() { return BesideThisProgram("qelsim_host.exe"); }

// A PE32 file in memory, with RVAs translated through its section table.
class PeFile {
public:
    explicit PeFile(const std::string &path)
    {
        const std::vector<char> bytes = ReadFileBytes(path);
        bytes_.assign(bytes.begin(), bytes.end());
    }
    bool Valid() const
    {
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return false;
        const IMAGE_DOS_HEADER *dos = At<IMAGE_DOS_HEADER>(0);
        return dos->e_magic == IMAGE_DOS_SIGNATURE &&
               size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) <= bytes_.size() &&
               Nt()->Signature == IMAGE_NT_SIGNATURE;
    }
    size_t Size() const { return bytes_.size(); }
    const IMAGE_NT_HEADERS32 *Nt() const { return At<IMAGE_NT_HEADERS32>(At<IMAGE_DOS_HEADER>(0)->e_lfanew); }
    const IMAGE_DATA_DIRECTORY &Directory(int index) const
    {
        return Nt()->OptionalHeader.DataDirectory[index];
    }
    template <typename T> const T *AtRva(DWORD rva) const { return At<T>(Offset(rva)); }
    std::string StringAtRva(DWORD rva) const { return AtRva<char>(rva); }

private:
    template <typename T> const T *At(size_t offset) const
    {
        return reinterpret_cast<const T *>(bytes_.data() + offset);
    }
    size_t Offset(DWORD rva) const
    {
        const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(Nt());
        for (int i = 0; i < Nt()->FileHeader.NumberOfSections; ++i, ++section)
            if (rva >= section->VirtualAddress &&
                rva < section->VirtualAddress + std::max(section->Misc.VirtualSize, section->SizeOfRawData))
                return rva - section->VirtualAddress + section->PointerToRawData;
        ADD_FAILURE() << "RVA " << rva << " lies in no section";
        return 0;
    }
    std::vector<uint8_t> bytes_;
};

std::string Lower(std::string text)
{
    for (char &c : text) c = char(std::tolower(uint8_t(c)));
    return text;
}

TEST(ModuleFile, IsA32BitDll)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid()) << ModulePath();
    EXPECT_EQ(pe.Nt()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(pe.Nt()->FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(pe.Nt()->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
}

TEST(ModuleFile, ExportsExactlyTheHooksByNameAndOrdinal)
{
    // Written out here on purpose, not taken from the hook list in plugin/hooks.h that the
    // loaders, the type checks and the wrong plug-ins are built from: this test must not trust
    // the code it checks.
    const std::map<std::string, DWORD> expected = {
        {"QEL_DD8PostInitialize", 1},  {"QEL_DD8PreDeinitialize", 2}, {"QEL_DD8PreStart", 3},
        {"QEL_DD8PostStart", 4},       {"QEL_DD8PreQueue", 5},        {"QEL_DD8PostQueue", 6},
        {"QEL_DD8PreDisplay", 7},      {"QEL_DD8PostDisplay", 8},     {"QEL_DD8PrePause", 9},
        {"QEL_DD8PostPause", 10},      {"QEL_DD8Configure", 11},      {"QEL_DD8InterlaceStart", 12},
        {"QEL_DD8InterlaceStop", 13},  {"QEL_DD8InterlaceReversed", 14},
        {"QEL_DD8PreDisplayRect", 15}, {"QEL_DD8PostInitializeEx", 16},
    };
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    const IMAGE_DATA_DIRECTORY &directory = pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(directory.VirtualAddress, 0u);
    const IMAGE_EXPORT_DIRECTORY *exports = pe.AtRva<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
    EXPECT_EQ(pe.StringAtRva(exports->Name), "QELSIM_DD8.dll");

    const DWORD *names = pe.AtRva<DWORD>(exports->AddressOfNames);
    const WORD *nameOrdinals = pe.AtRva<WORD>(exports->AddressOfNameOrdinals);
    const DWORD *functions = pe.AtRva<DWORD>(exports->AddressOfFunctions);
    std::map<std::string, DWORD> actual;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        DWORD ordinal = exports->Base + nameOrdinals[i];
        actual[pe.StringAtRva(names[i])] = ordinal;
        EXPECT_NE(functions[nameOrdinals[i]], 0u) << "ordinal " << ordinal << " has no code";
    }
    EXPECT_EQ(actual, expected);
    // Ordinals count from 1 with no empty entry in the address table, as the .def file has them.
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(exports->NumberOfFunctions, expected.size()) << "entries in the address table";
    std::set<DWORD> usedOrdinals;
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
        if (functions[i]) usedOrdinals.insert(exports->Base + i);
    EXPECT_EQ(usedOrdinals.size(), expected.size()) << "an export without a name";

    // And the loader agrees: every hook resolves by ordinal to the same code as by name.
    HMODULE module = LoadLibraryW(Utf16(ModulePath()).c_str());
    ASSERT_NE(module, nullptr);
    for (const auto &hook : expected)
        EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(hook.second))),
                  reinterpret_cast<void *>(GetProcAddress(module, hook.first.c_str())))
            << hook.first;
    FreeLibrary(module);
}

// Every function the module imports, by DLL. The module carries no C runtime, so a new entry
// here is a new dependency of the plug-in's own code; keep the table sorted.
const std::map<std::string, std::set<std::string>> ExpectedImports = {
    {"advapi32.dll", {"RegCloseKey", "RegEnumValueA", "RegOpenKeyExA"}},
    {"gdi32.dll", {"GetDeviceCaps", "GetStockObject", "SetDCBrushColor"}},
    {"kernel32.dll", {"CloseHandle", "CreateThread", "FreeLibrary", "FreeLibraryAndExitThread",
                      "GetCurrentProcessId", "GetCurrentThreadId", "GetModuleHandleA",
                      "GetModuleHandleExA", "GetProcAddress", "Sleep"}},
    {"user32.dll", {"BeginPaint", "CreateWindowExA", "DefWindowProcA", "DestroyWindow", "EndPaint",
                    "EnumThreadWindows", "EqualRect", "FillRect", "GetClassInfoA", "GetClassLongA",
                    "GetForegroundWindow", "GetGUIThreadInfo", "GetMonitorInfoA", "GetSystemMetrics",
                    "GetWindow", "GetWindowRect", "GetWindowThreadProcessId", "InvalidateRect",
                    "IsWindowVisible", "LoadCursorA", "MonitorFromWindow", "RegisterClassA",
                    "SendMessageA", "SetWindowPos", "ShowWindow", "UnregisterClassA", "UpdateWindow"}},
};

TEST(ModuleFile, ImportsExactlyTheSystemFunctionsThePluginCalls)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    const IMAGE_DATA_DIRECTORY &directory = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(directory.VirtualAddress, 0u);
    std::map<std::string, std::set<std::string>> imported;
    for (const IMAGE_IMPORT_DESCRIPTOR *d = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress);
         d->Name; ++d) {
        std::set<std::string> &functions = imported[Lower(pe.StringAtRva(d->Name))];
        DWORD lookup = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        for (const IMAGE_THUNK_DATA32 *thunk = pe.AtRva<IMAGE_THUNK_DATA32>(lookup);
             thunk->u1.AddressOfData; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                functions.insert("#" + std::to_string(IMAGE_ORDINAL32(thunk->u1.Ordinal)));
            else
                functions.insert(pe.AtRva<IMAGE_IMPORT_BY_NAME>(thunk->u1.AddressOfData)->Name);
        }
    }
    EXPECT_EQ(imported, ExpectedImports);
}

// Loading runs no runtime start-up: no thread-storage callbacks, and an entry point that only
// looks for a thread's end (DLL_THREAD_DETACH, 3: a marker window's thread may end without a
// stop) and otherwise returns TRUE at once. Its first instructions, after at most a stack
// adjustment (83 EC nn): the reason compared with 3 (cmp dword [esp+n], 3), a conditional jump,
// then mov eax, 1, with no call before it.
TEST(ModuleFile, LoadingRunsNothingButAnEntryPointReturningTrue)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    EXPECT_EQ(pe.Directory(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress, 0u) << "a thread-storage directory";
    DWORD entry = pe.Nt()->OptionalHeader.AddressOfEntryPoint;
    if (entry == 0) return; // no entry point at all: the loader calls nothing
    const uint8_t *code = pe.AtRva<uint8_t>(entry);
    size_t at = code[0] == 0x83 && code[1] == 0xEC ? 3 : 0;
    const uint8_t compareWith3[] = {0x83, 0x7C, 0x24};
    ASSERT_TRUE(std::equal(compareWith3, compareWith3 + 3, code + at) && code[at + 4] == 3)
        << "the entry point does not start by comparing its reason with DLL_THREAD_DETACH";
    at += 5;
    const bool shortJump = code[at] >= 0x70 && code[at] <= 0x7F;
    const bool nearJump = code[at] == 0x0F && code[at + 1] >= 0x80 && code[at + 1] <= 0x8F;
    ASSERT_TRUE(shortJump || nearJump) << "no conditional jump after the comparison";
    at += shortJump ? 2 : 6;
    const uint8_t returnTrue[] = {0xB8, 0x01, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(returnTrue, returnTrue + 5, code + at) ||
                std::equal(returnTrue, returnTrue + 5, pe.AtRva<uint8_t>(entry + DWORD(at) +
                                                                        (shortJump ? int8_t(code[at - 1]) : 0))))
        << "TRUE is not what the entry point returns when the reason is not a thread's end";
}

// The system versions the module declares: Windows XP (5.1) loads nothing that asks for more.
TEST(ModuleFile, DeclaresWindowsXpAsItsOldestSystem)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    const IMAGE_OPTIONAL_HEADER32 &header = pe.Nt()->OptionalHeader;
    EXPECT_EQ(header.MajorOperatingSystemVersion * 100 + header.MinorOperatingSystemVersion, 501);
    EXPECT_EQ(header.MajorSubsystemVersion * 100 + header.MinorSubsystemVersion, 501);
}

// What Windows security scanners read in the header: the module may be loaded anywhere
// (DYNAMIC_BASE), its data never runs (NX_COMPAT), and it has no structured exception handlers
// (NO_SEH), so it needs no SafeSEH table.
TEST(ModuleFile, DeclaresRelocatableNonExecutableDataAndNoExceptionHandlers)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    const WORD flags = pe.Nt()->OptionalHeader.DllCharacteristics;
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NO_SEH);
}

// The module ships stripped and small: only the plug-in's own code, data, tables and resource.
TEST(ModuleFile, IsStrippedAndAtMost16KB)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    EXPECT_EQ(pe.Nt()->FileHeader.PointerToSymbolTable, 0u) << "a symbol table";
    EXPECT_EQ(pe.Nt()->FileHeader.NumberOfSymbols, 0u);
    EXPECT_LE(pe.Size(), 16u * 1024) << "bytes";
}

std::string VersionString(const std::vector<char> &info, const char *name)
{
    char *value = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void **>(&value), &length))
        return "";
    return std::string(value, length ? length - 1 : 0);
}

// The file's whole version resource; empty when it has none.
std::vector<char> VersionInfo(const std::string &path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(Utf16(path).c_str(), &handle);
    std::vector<char> info(size);
    if (size && !GetFileVersionInfoW(Utf16(path).c_str(), 0, size, info.data())) info.clear();
    return info;
}

TEST(ModuleFile, VersionResourceDescribesTheModule)
{
    std::vector<char> info = VersionInfo(ModulePath());
    ASSERT_FALSE(info.empty());

    // The numbers a host compiles against (the public header's) are the module's.
    const std::string headerVersion = std::to_string(QEL_DD8_VERSION_MAJOR) + "." +
                                      std::to_string(QEL_DD8_VERSION_MINOR) + "." +
                                      std::to_string(QEL_DD8_VERSION_PATCH);
    EXPECT_EQ(headerVersion, QEL_PROJECT_VERSION);
    EXPECT_EQ(VersionString(info, "FileVersion"), headerVersion);
    EXPECT_EQ(VersionString(info, "ProductVersion"), headerVersion);
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "QELSIM_DD8.dll");
    EXPECT_NE(VersionString(info, "ProductName"), "");
    EXPECT_NE(VersionString(info, "FileDescription").find("Direct3D 8"), std::string::npos);
    // The licence's copyright line (LICENSE).
    EXPECT_EQ(VersionString(info, "LegalCopyright"), "Copyright (c) 2026 The QELSIM_DD8 authors");

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    char numbers[32];
    std::snprintf(numbers, sizeof(numbers), "%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
                  unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)));
    EXPECT_EQ(std::string(numbers), headerVersion);
}

// The PE header's image version is the release's major and minor.
TEST(ModuleFile, ImageVersionIsTheReleasesMajorAndMinor)
{
    PeFile pe(ModulePath());
    ASSERT_TRUE(pe.Valid());
    const IMAGE_OPTIONAL_HEADER32 &header = pe.Nt()->OptionalHeader;
    EXPECT_EQ(header.MajorImageVersion, QEL_DD8_VERSION_MAJOR);
    EXPECT_EQ(header.MinorImageVersion, QEL_DD8_VERSION_MINOR);
}

// The host simulator writes HKEY_LOCAL_MACHINE: its manifest runs it asInvoker, so that Windows
// never redirects those writes to a per-user copy the plug-in does not read, and names the
// systems it was written for.
TEST(HostSimulatorFile, ManifestRunsItAsInvokerOnTheSystemsItNames)
{
    HMODULE file = LoadLibraryExW(Utf16(HostSimulatorPath()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr) << HostSimulatorPath();
    HRSRC resource = FindResourceA(file, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(resource, nullptr) << "no manifest";
    const char *text = static_cast<const char *>(LockResource(LoadResource(file, resource)));
    const std::string manifest(text, SizeofResource(file, resource));
    FreeLibrary(file);

    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    const char *systems[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Windows Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
    };
    for (const char *system : systems)
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + system + "\"/>"), std::string::npos)
            << system;
}

TEST(HostSimulatorFile, HasAVersionResource)
{
    std::vector<char> info = VersionInfo(HostSimulatorPath());
    ASSERT_FALSE(info.empty()) << "no version resource";
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "qelsim_host.exe");
    EXPECT_EQ(VersionString(info, "FileVersion"), QEL_PROJECT_VERSION);
    EXPECT_EQ(VersionString(info, "LegalCopyright"), "Copyright (c) 2026 The QELSIM_DD8 authors");
}

// A CodeView entry names its PDB after the signature, the 16-byte identity and the age; the
// simulator ships without a PDB, so it must have no such entry with an empty name.
TEST(HostSimulatorFile, HasNoDebugEntryWithoutAPdbName)
{
    PeFile pe(HostSimulatorPath());
    ASSERT_TRUE(pe.Valid());
    const IMAGE_DATA_DIRECTORY &directory = pe.Directory(IMAGE_DIRECTORY_ENTRY_DEBUG);
    if (directory.VirtualAddress == 0) return;
    const IMAGE_DEBUG_DIRECTORY *entry = pe.AtRva<IMAGE_DEBUG_DIRECTORY>(directory.VirtualAddress);
    for (DWORD i = 0; i < directory.Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i, ++entry) {
        if (entry->Type != IMAGE_DEBUG_TYPE_CODEVIEW) continue;
        EXPECT_NE(pe.StringAtRva(entry->AddressOfRawData + 24), "") << "a debug entry names no PDB";
    }
}

} // namespace
