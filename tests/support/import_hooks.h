// Counting what a loaded module calls from other DLLs: its import address table entries are
// pointed at counting stand-ins that forward to the real functions.
#pragma once

#include <windows.h>

// Replaces the module's import of `function` from `dll` (case-insensitive) with `replacement`
// and returns the original address, or null when the module does not import it.
void *HookImport(HMODULE module, const char *dll, const char *function, void *replacement);

// Counts the module's calls to the heap functions it imports (the C runtime's malloc family
// and the Win32 heap, local, global and virtual allocators), and its brush and device-context
// calls, so that allocations and GDI leaks can be seen. Install once per loaded module.
struct ImportCounts {
    long allocations;   // malloc, calloc, realloc, _strdup, HeapAlloc, HeapReAlloc, LocalAlloc,
                        // GlobalAlloc, VirtualAlloc
    long brushesCreated, brushesDeleted, liveBrushes;
    long dcsTaken, dcsReleased;   // GetDC, ReleaseDC
    long paintsBegun, paintsEnded; // BeginPaint, EndPaint
};
void CountImports(HMODULE module);
ImportCounts CurrentImportCounts();

// Makes the module's GetSystemMetrics answer `width` and `height` for SM_CXSCREEN and
// SM_CYSCREEN (everything else as the system does), as after a display-mode change; width 0
// puts the system's answers back.
void StandInScreenSize(HMODULE module, int width, int height);

// Makes the module's GetMonitorInfoA answer `rect` (as rcMonitor and rcWork) for every monitor
// but the primary, as after a display-mode change of that monitor; null puts the system's
// answers back. False when the module does not import GetMonitorInfoA.
bool StandInMonitorRect(HMODULE module, const RECT *rect);
// Makes the module's GetMonitorInfoA answer, for every monitor, a work area `taskBarHeight`
// pixels shorter than the monitor, as with a task bar along its bottom edge (the suite's
// screens have none); 0 puts the system's work areas back. Combines with StandInMonitorRect.
bool StandInTaskBar(HMODULE module, int taskBarHeight);
