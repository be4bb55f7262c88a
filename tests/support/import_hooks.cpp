// Import table patching for the allocation and GDI counters.
#include "support/import_hooks.h"

#include <cstdlib>
#include <cstring>
#include <set>

void *HookImport(HMODULE module, const char *dll, const char *function, void *replacement)
{
    BYTE *base = reinterpret_cast<BYTE *>(module);
    IMAGE_NT_HEADERS *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
        base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return nullptr;
    // The descriptor array has no length; an entry with a zero Name ends it. A DLL name that does
    // not match, or a match without the function, moves on to the next descriptor.
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<char *>(base + d->Name), dll) != 0) continue;
        // Two parallel arrays: the loader overwrites FirstThunk with resolved addresses, while
        // OriginalFirstThunk still leads to the names. Both pointers advance together, so a name
        // found at index 3 means the address to replace is in slot 3.
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries a number in place of a name offset, so following it as
            // an offset would read an unrelated address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), function) != 0) continue;
            DWORD old;
            // The loader may leave the import table on read-only pages, where the store below
            // would fault, so the slot is made writable for the swap and its former protection is
            // put back afterwards.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
            void *original = reinterpret_cast<void *>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
            return original;
        }
    }
    return nullptr;
}

namespace {

// The liveBrushes field in here stays zero; CurrentImportCounts fills it in on the copy it
// returns.
ImportCounts counts;
std::set<HGDIOBJ> *liveBrushes;

template <typename F> F Original(F replacement, HMODULE module, const char *dll, const char *name)
{
    return reinterpret_cast<F>(HookImport(module, dll, name, reinterpret_cast<void *>(replacement)));
}

// The real functions, filled in when the counters are installed.
void *(__cdecl *realMalloc)(size_t);
void *(__cdecl *realCalloc)(size_t, size_t);
void *(__cdecl *realRealloc)(void *, size_t);
char *(__cdecl *realStrdup)(const char *);
LPVOID(WINAPI *realHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI *realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
HLOCAL(WINAPI *realLocalAlloc)(UINT, SIZE_T);
HGLOBAL(WINAPI *realGlobalAlloc)(UINT, SIZE_T);
LPVOID(WINAPI *realVirtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD);
HBRUSH(WINAPI *realCreateSolidBrush)(COLORREF);
BOOL(WINAPI *realDeleteObject)(HGDIOBJ);
HDC(WINAPI *realGetDC)(HWND);
int(WINAPI *realReleaseDC)(HWND, HDC);
HDC(WINAPI *realBeginPaint)(HWND, PAINTSTRUCT *);
BOOL(WINAPI *realEndPaint)(HWND, const PAINTSTRUCT *);

void *__cdecl CountMalloc(size_t n) { ++counts.allocations; return realMalloc(n); }
void *__cdecl CountCalloc(size_t n, size_t s) { ++counts.allocations; return realCalloc(n, s); }
// Counts calls, not blocks: a realloc that resizes in place adds one, and so does a request that
// fails, because the count rises before the call is forwarded.
void *__cdecl CountRealloc(void *p, size_t n) { ++counts.allocations; return realRealloc(p, n); }
char *__cdecl CountStrdup(const char *s) { ++counts.allocations; return realStrdup(s); }
LPVOID WINAPI CountHeapAlloc(HANDLE h, DWORD f, SIZE_T n) { ++counts.allocations; return realHeapAlloc(h, f, n); }
LPVOID WINAPI CountHeapReAlloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n)
{
    ++counts.allocations;
    return realHeapReAlloc(h, f, p, n);
}
HLOCAL WINAPI CountLocalAlloc(UINT f, SIZE_T n) { ++counts.allocations; return realLocalAlloc(f, n); }
HGLOBAL WINAPI CountGlobalAlloc(UINT f, SIZE_T n) { ++counts.allocations; return realGlobalAlloc(f, n); }
LPVOID WINAPI CountVirtualAlloc(LPVOID a, SIZE_T n, DWORD t, DWORD p)
{
    ++counts.allocations;
    return realVirtualAlloc(a, n, t, p);
}
HBRUSH WINAPI CountCreateSolidBrush(COLORREF colour)
{
    HBRUSH brush = realCreateSolidBrush(colour);
    // A failed creation leaves nothing to delete, so only a non-null handle is counted and
    // remembered.
    if (brush) {
        ++counts.brushesCreated;
        liveBrushes->insert(brush);
    }
    return brush;
}
BOOL WINAPI CountDeleteObject(HGDIOBJ object)
{
    // DeleteObject also takes pens, fonts and bitmaps. Only a handle recorded by
    // CountCreateSolidBrush is erased from the set, so other objects, and a second delete of the
    // same brush, are forwarded without being counted.
    if (liveBrushes->erase(object)) ++counts.brushesDeleted;
    return realDeleteObject(object);
}
HDC WINAPI CountGetDC(HWND window)
{
    ++counts.dcsTaken;
    return realGetDC(window);
}
int WINAPI CountReleaseDC(HWND window, HDC dc)
{
    ++counts.dcsReleased;
    return realReleaseDC(window, dc);
}

HDC WINAPI CountBeginPaint(HWND window, PAINTSTRUCT *paint)
{
    ++counts.paintsBegun;
    return realBeginPaint(window, paint);
}
BOOL WINAPI CountEndPaint(HWND window, const PAINTSTRUCT *paint)
{
    ++counts.paintsEnded;
    return realEndPaint(window, paint);
}

} // namespace

void CountImports(HMODULE m)
{
    if (!liveBrushes) liveBrushes = new std::set<HGDIOBJ>;
    realMalloc = Original(CountMalloc, m, "msvcrt.dll", "malloc");
    realCalloc = Original(CountCalloc, m, "msvcrt.dll", "calloc");
    realRealloc = Original(CountRealloc, m, "msvcrt.dll", "realloc");
    realStrdup = Original(CountStrdup, m, "msvcrt.dll", "_strdup");
    realHeapAlloc = Original(CountHeapAlloc, m, "kernel32.dll", "HeapAlloc");
    realHeapReAlloc = Original(CountHeapReAlloc, m, "kernel32.dll", "HeapReAlloc");
    realLocalAlloc = Original(CountLocalAlloc, m, "kernel32.dll", "LocalAlloc");
    realGlobalAlloc = Original(CountGlobalAlloc, m, "kernel32.dll", "GlobalAlloc");
    realVirtualAlloc = Original(CountVirtualAlloc, m, "kernel32.dll", "VirtualAlloc");
    realCreateSolidBrush = Original(CountCreateSolidBrush, m, "gdi32.dll", "CreateSolidBrush");
    realDeleteObject = Original(CountDeleteObject, m, "gdi32.dll", "DeleteObject");
    realGetDC = Original(CountGetDC, m, "user32.dll", "GetDC");
    realReleaseDC = Original(CountReleaseDC, m, "user32.dll", "ReleaseDC");
    realBeginPaint = Original(CountBeginPaint, m, "user32.dll", "BeginPaint");
    realEndPaint = Original(CountEndPaint, m, "user32.dll", "EndPaint");
}

ImportCounts CurrentImportCounts()
{
    ImportCounts now = counts;
    // Taken from the set's size at the time of the call, and 0 when CountImports has not run yet.
    now.liveBrushes = long(liveBrushes ? liveBrushes->size() : 0);
    return now;
}

namespace {
// Points the module's import of `function` at `standIn`, or back at the real function (kept in
// `real` the first time) when `on` is false. False when the module does not import it.
template <typename F>
bool SwapImport(HMODULE module, const char *dll, const char *function, F standIn, F &real, bool on)
{
    F wanted = on ? standIn : real;
    if (!wanted) return false; // never stood in: the system's function is in place
    F previous = reinterpret_cast<F>(
        HookImport(module, dll, function, reinterpret_cast<void *>(wanted)));
    if (previous && previous != standIn) real = previous;
    return previous != nullptr;
}

int(WINAPI *realGetSystemMetrics)(int);
int standInWidth, standInHeight;

int WINAPI StandInGetSystemMetrics(int index)
{
    if (index == SM_CXSCREEN) return standInWidth;
    if (index == SM_CYSCREEN) return standInHeight;
    // Other indexes still get the system's answer through the pointer SwapImport saved.
    return realGetSystemMetrics(index);
}

BOOL(WINAPI *realGetMonitorInfoA)(HMONITOR, MONITORINFO *);
bool monitorRectStoodIn;
RECT standInMonitor;
int standInTaskBarHeight;

BOOL WINAPI StandInGetMonitorInfoA(HMONITOR monitor, MONITORINFO *info)
{
    // The real call comes first because it fills in dwFlags, which tells the primary monitor
    // apart, and the rectangles adjusted below. When it fails, nothing is adjusted.
    BOOL found = realGetMonitorInfoA(monitor, info);
    if (!found) return found;
    if (monitorRectStoodIn && !(info->dwFlags & MONITORINFOF_PRIMARY))
        info->rcMonitor = info->rcWork = standInMonitor;
    // Measured from rcMonitor after any replacement above, so the two settings combine: a stood-in
    // monitor ending at 1080 with a bar of 40 gives a work area ending at 1040.
    info->rcWork.bottom = info->rcMonitor.bottom - standInTaskBarHeight;
    return found;
}

bool SwapMonitorInfo(HMODULE module)
{
    return SwapImport(module, "user32.dll", "GetMonitorInfoA", &StandInGetMonitorInfoA,
                      realGetMonitorInfoA, monitorRectStoodIn || standInTaskBarHeight != 0);
}
} // namespace

void StandInScreenSize(HMODULE module, int width, int height)
{
    // Stored before the slot is swapped, so the module's first redirected call already sees the
    // new size.
    standInWidth = width;
    standInHeight = height;
    SwapImport(module, "user32.dll", "GetSystemMetrics", &StandInGetSystemMetrics,
               realGetSystemMetrics, width != 0);
}

bool StandInMonitorRect(HMODULE module, const RECT *rect)
{
    monitorRectStoodIn = rect != nullptr;
    // Copied, so the caller's rectangle need not outlive the call.
    if (rect) standInMonitor = *rect;
    return SwapMonitorInfo(module);
}

bool StandInTaskBar(HMODULE module, int taskBarHeight)
{
    standInTaskBarHeight = taskBarHeight;
    return SwapMonitorInfo(module);
}
