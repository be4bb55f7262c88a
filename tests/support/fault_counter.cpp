// The plug-in's faults, counted by a vectored exception handler that finds the faulting module by
// the name its export table gives itself, so that a copy under another file name counts too.
#include "support/fault_counter.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char PLUGIN_NAME[] = "QELSIM_DD8.dll";

struct Fault {
    DWORD code;
    DWORD offset; // from the module's base, as a map file or debugger names it
};
// The first faults are kept to be named; every one is counted.
Fault recorded[16];
volatile LONG faults;

// The offset of `address` in a loaded copy of the plug-in, or -1. It runs inside the handler,
// perhaps on a thread out of stack: no locks (the loader's among them), no allocation.
long OffsetInPlugin(const void *address)
{
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(address, &region, sizeof region) || region.Type != MEM_IMAGE) return -1;
    const BYTE *base = static_cast<const BYTE *>(region.AllocationBase);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT || exports.Size == 0) return -1;
    const auto *directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + exports.VirtualAddress);
    if (_stricmp(reinterpret_cast<const char *>(base + directory->Name), PLUGIN_NAME) != 0) return -1;
    return long(static_cast<const BYTE *>(address) - base);
}

LONG CALLBACK CountFault(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD &record = *exception->ExceptionRecord;
    // Warnings and errors; informational exceptions (a debug string, a thread's name) are no faults.
    if (record.ExceptionCode < 0x80000000u) return EXCEPTION_CONTINUE_SEARCH;
    long offset = OffsetInPlugin(record.ExceptionAddress);
    if (offset < 0) return EXCEPTION_CONTINUE_SEARCH;
    LONG number = InterlockedIncrement(&faults) - 1;
    if (number < LONG(sizeof recorded / sizeof recorded[0])) recorded[number] = {record.ExceptionCode, DWORD(offset)};
    if (record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        // No thread comes back from this: Windows would end the process, while Wine may leave
        // the thread hanging and the test waiting for it. The program ends here, leaving no
        // report, and says where.
        char line[128];
        int length = wsprintfA(line, "the plug-in overflowed its stack: exception 0x%08lX at %s+0x%lX; ending the program\n",
                               record.ExceptionCode, PLUGIN_NAME, offset);
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
        TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void CountPluginFaults()
{
    static PVOID handler = AddVectoredExceptionHandler(1, CountFault);
    (void)handler;
}

long PluginFaults() { return faults; }

std::string DescribePluginFaults(long from)
{
    std::string text;
    long kept = sizeof recorded / sizeof recorded[0], to = PluginFaults();
    for (long number = from; number < to && number < kept; ++number) {
        char fault[64];
        std::snprintf(fault, sizeof fault, "exception 0x%08lX at %s+0x%lX", recorded[number].code, PLUGIN_NAME,
                      recorded[number].offset);
        text += (text.empty() ? "" : ", ") + std::string(fault);
    }
    if (to > kept && from < to) text += (text.empty() ? "" : ", ") + std::string("... (only the first ") +
                                        std::to_string(kept) + " faults are kept)";
    return text;
}
