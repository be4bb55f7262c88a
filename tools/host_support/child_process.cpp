// Child processes with their output in a file, in a job object, and the command-line quoting
// the C runtime of the child reads back; and the imports a program would miss on this system.
#include "tools/host_support/child_process.h"

#include <cstring>

namespace {

// An empty argument comes out as a pair of quotes; returned bare, it would vanish from the command
// line and shift the arguments after it.
std::wstring Quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows how many to write. One backslash
    // before a quote becomes three and the quote; one before a letter stays one.
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows directly, so trailing backslashes are doubled: a folder with a
    // space in its name and one backslash at its end gets two there, and the quote still closes
    // the argument.
    return quoted.append(2 * backslashes, L'\\') + L"\"";
}

// The import table of a 32-bit program file, read from the file (the loader would not map it).
class ImportTable {
public:
    // Holds a reference, not a copy: the bytes must outlive the table and the strings it finds in
    // them.
    explicit ImportTable(const std::vector<char> &image) : image_(image) {}

    // Calls visit(dll, function) for every import; an import by ordinal is "#N".
    template <typename Visit> void ForEach(Visit visit) const
    {
        const IMAGE_NT_HEADERS32 *nt = Headers();
        if (!nt) return;
        const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The list has no count; it ends at an entry without a name or at an address no section
        // holds. A program without imports has directory address 0 and normally ends here at once.
        for (DWORD at = directory.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto *entry = At<IMAGE_IMPORT_DESCRIPTOR>(at);
            if (!entry || entry->Name == 0) return;
            const char *dll = String(entry->Name);
            // In a file bound to its DLLs the FirstThunk list may already hold addresses, so the
            // original list of names comes first and the other serves when there is none.
            DWORD thunks = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
            for (;; thunks += sizeof(DWORD)) {
                const DWORD *thunk = At<DWORD>(thunks);
                // Leaves this DLL's list; the outer loop goes on with the next DLL.
                if (!dll || !thunk || *thunk == 0) break;
                // The top bit marks an import by ordinal: 0x80000011 is "#17". Otherwise the value
                // is the address of a two-byte hint with the name behind it, hence the added WORD.
                if (*thunk & IMAGE_ORDINAL_FLAG32) visit(dll, "#" + std::to_string(*thunk & 0xFFFF));
                else if (const char *name = String(*thunk + sizeof(WORD))) visit(dll, std::string(name));
            }
        }
    }

private:
    const IMAGE_NT_HEADERS32 *Headers() const
    {
        if (image_.size() < sizeof(IMAGE_DOS_HEADER)) return nullptr;
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image_.data());
        // The sign is tested before the cast, since a negative e_lfanew would become a huge
        // size_t.
        if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
            size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > image_.size())
            return nullptr;
        const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(image_.data() + dos->e_lfanew);
        return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
    }

    // The file offset of an address in the image; 0 when no section holds it.
    size_t Offset(DWORD rva) const
    {
        // Headers is not tested for null here: ForEach has done so before anything reaches At or
        // String.
        const IMAGE_NT_HEADERS32 *nt = Headers();
        const auto *section = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            if (reinterpret_cast<const char *>(section + 1) > image_.data() + image_.size()) return 0;
            // Measured against the bytes in the file, so an address in a section's zero-filled
            // tail is not found. With a section at 0x2000 stored from 0x800, address 0x2010 gives
            // offset 0x810.
            if (rva >= section->VirtualAddress && rva - section->VirtualAddress < section->SizeOfRawData)
                return section->PointerToRawData + (rva - section->VirtualAddress);
        }
        return 0;
    }

    template <typename T> const T *At(DWORD rva) const
    {
        const size_t offset = Offset(rva);
        // Offset 0 can stand for "not found" because the DOS header is there, never an import
        // entry.
        return offset && offset + sizeof(T) <= image_.size() ? reinterpret_cast<const T *>(image_.data() + offset)
                                                             : nullptr;
    }

    const char *String(DWORD rva) const
    {
        const size_t offset = Offset(rva);
        if (!offset || offset >= image_.size()) return nullptr;
        // The terminator must lie inside the image, or a reader of the string would run past the
        // buffer.
        const void *end = std::memchr(image_.data() + offset, 0, image_.size() - offset);
        return end ? image_.data() + offset : nullptr;
    }

    const std::vector<char> &image_;
};

} // namespace

std::wstring Utf16(const std::string &utf8)
{
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminator is counted and embedded nulls survive; an empty string gives 0 and stays empty.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], int(wide.size()));
    return wide;
}

std::string Utf8(const std::wstring &utf16)
{
    std::string narrow(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr),
                       '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), &narrow[0], int(narrow.size()), nullptr, nullptr);
    return narrow;
}

HANDLE CreateKillOnCloseJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // A job without the limit would let its processes live on, so the caller gets either one that
    // stops them or null. The caller closes the handle.
    if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        job = nullptr;
    }
    return job;
}

ProgramEnd RunChildProgram(const std::string &program, const std::vector<std::string> &arguments,
                           const std::string &folder, const std::string &log, int timeLimitSeconds, HANDLE job,
                           const std::function<void(int minutes)> &everyMinute)
{
    ProgramEnd end;
    // The child can use the log and NUL handles only if they are inheritable and CreateProcessW is
    // told to inherit.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE output = CreateFileW(Utf16(log).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               0, nullptr);
    const std::wstring programPath = Utf16(program), folderPath = Utf16(folder);
    std::wstring commandLine = Quoted(programPath);
    for (const std::string &argument : arguments) commandLine += L" " + Quoted(Utf16(argument));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    // ownJob remembers whether there is a job to close at the end; a job passed in stays open for
    // its owner.
    HANDLE ownJob = job ? nullptr : CreateKillOnCloseJob();
    if (!job) job = ownJob;
    // Started suspended, so that it is in the job before it can start anything. Windows 7 does
    // not nest jobs: where this runner is already in one, the child breaks away from it.
    const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    // Without a log file nothing is started. The breakaway attempt fails where the surrounding job
    // forbids it, and the second attempt goes without. CreateProcessW may write to the command
    // line, so it gets a modifiable buffer.
    end.started = output != INVALID_HANDLE_VALUE &&
                  (CreateProcessW(programPath.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                  flags | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                                  folder.empty() ? nullptr : folderPath.c_str(), &startup, &process) ||
                   CreateProcessW(programPath.c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr,
                                  folder.empty() ? nullptr : folderPath.c_str(), &startup, &process));
    if (end.started) {
        if (job) AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        DWORD waited = 0;
        const DWORD limit = DWORD(timeLimitSeconds) * 1000;
        while (waited < limit) {
            // Waits a minute at most, so that everyMinute gets its turn. A limit of 150 seconds
            // gives steps of 60, 60 and 30, with calls for minutes 1 and 2 and none at the limit.
            const DWORD step = limit - waited < 60000 ? limit - waited : 60000;
            if (WaitForSingleObject(process.hProcess, step) == WAIT_OBJECT_0) break;
            waited += step;
            if (waited < limit && everyMinute) everyMinute(int(waited / 60000));
        }
        // Looks once more without waiting, so a program that ended during the last callback or
        // right at the limit is not reported as timed out.
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
            end.timedOut = true;
            // Stopping the job takes the child's own children along; the single process is the
            // fallback when there is no job or it cannot be stopped.
            if (!job || !TerminateJobObject(job, 1)) TerminateProcess(process.hProcess, 1);
            // Termination is only requested above; the exit code is not final until the process
            // has ended.
            WaitForSingleObject(process.hProcess, 30000);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        end.exitCode = code;
        // What it started and left running would hold its files in results\ open.
        if (job) TerminateJobObject(job, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (end.exitCode == 0xC0000135u || end.exitCode == 0xC0000139u) end.missingImports = MissingImports(program);
    }
    if (ownJob) CloseHandle(ownJob);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    return end;
}

std::string MissingImports(const std::string &program)
{
    const std::vector<char> image = ReadFileBytes(program);
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the folder is empty.
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
    std::string missing, dllNow;
    HMODULE module = nullptr;
    bool listed = false; // a function of dllNow is in `missing`
    ImportTable(image).ForEach([&](const std::string &dll, const std::string &function) {
        // Imports arrive grouped by DLL, so one module is held at a time: freed when the name
        // changes, and the last one after the walk.
        if (dll != dllNow) {
            if (module) FreeLibrary(module);
            // As the loader looks: beside the program first, then the system's folders.
            module = LoadLibraryExW(Utf16(folder + dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (!module) module = LoadLibraryW(Utf16(dll).c_str());
            if (!module) missing += (missing.empty() ? "" : "; ") + dll + " (the DLL itself)";
            dllNow = dll;
            listed = false;
        }
        // A DLL that did not load has been listed once already; its functions are not listed as
        // well.
        if (!module) return;
        // "#17" becomes the number 17 in pointer form, which GetProcAddress takes as an ordinal.
        const char *name = function[0] == '#' ? MAKEINTRESOURCEA(std::stoi(function.substr(1))) : function.c_str();
        if (GetProcAddress(module, name)) return;
        // Functions of one DLL are joined by commas and DLLs by semicolons, as in "A.dll: F, G;
        // B.dll: H"; listed tells whether the DLL's name is already written.
        missing += listed ? ", " + function : (missing.empty() ? "" : "; ") + dll + ": " + function;
        listed = true;
    });
    if (module) FreeLibrary(module);
    return missing;
}

std::string FullPath(const std::string &path)
{
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(Utf16(path).c_str(), 32768, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so a length of 32768 or
    // more is a failure just as 0 is.
    return length && length < 32768 ? Utf8(std::wstring(full, length)) : "";
}

std::string ProgramFolder()
{
    wchar_t path[32768];
    // The path is filled in while the constructor's arguments are evaluated, before the string
    // copies from it.
    std::string self = Utf8(std::wstring(path, GetModuleFileNameW(nullptr, path, 32768)));
    return self.substr(0, self.find_last_of("\\/") + 1);
}

std::vector<char> ReadFileBytes(const std::string &path)
{
    std::vector<char> bytes;
    // Sharing for writing lets this read a log that a running child still holds open.
    HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.insert(bytes.end(), buffer, buffer + read);
    CloseHandle(file);
    return bytes;
}

std::string ReadTextFile(const std::string &path)
{
    std::string kept;
    // Drops each carriage return, including one that has no line feed after it.
    for (char c : ReadFileBytes(path))
        if (c != '\r') kept += c;
    return kept;
}
