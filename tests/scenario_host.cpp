// A host that unloads, reloads and loads the plug-in twice, the ways a real host may, or runs
// DPI unaware on a scaled display; run by scenario_host_test with one scenario per process,
// so that a crash ends only that process.
// Exit status 0: every check held; 1: a check failed (each is printed); 2: unknown scenario;
// 4: the scenario's conditions were not met, nothing was checked (the reason is printed). Its
// last line says the same ("scenario NAME: held", "... failed", "... skipped: REASON"): a
// status alone may be lost.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/desktop.h"
#include "support/fault_counter.h"
#include "support/import_hooks.h"
#include "support/marker_rows.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "tools/host_support/child_process.h"

namespace {

int failures;
const char *skipReason;

void Check(bool holds, const char *what, int line)
{
    if (holds) return;
    ++failures;
    std::fprintf(stderr, "scenario_host.cpp:%d: failed: %s\n", line, what);
}
#define CHECK(condition) Check((condition), #condition, __LINE__)

// Wine catches faults in a window procedure during dispatch and goes on; they are counted here
// before any handler sees them: access violations anywhere (also in a copy of the plug-in that
// is gone), and every kind of fault inside a loaded copy (support/fault_counter.h).
volatile LONG accessViolations;

LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS *exception)
{
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        InterlockedIncrement(&accessViolations);
    return EXCEPTION_CONTINUE_SEARCH;
}

DWORD ImageSize(HMODULE module)
{
    BYTE *base = reinterpret_cast<BYTE *>(module);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

// Does the marker class run code inside this loaded module?
bool MarkerClassRunsCodeOf(HMODULE module)
{
    WNDCLASSA registered;
    if (!GetClassInfoA(GetModuleHandleA(nullptr), "QEL_SIM_CLASS_STRING", &registered)) return false;
    BYTE *procedure = reinterpret_cast<BYTE *>(registered.lpfnWndProc), *base = reinterpret_cast<BYTE *>(module);
    return procedure >= base && procedure < base + ImageSize(module);
}

HWND OnlyMarkerWindow()
{
    std::vector<HWND> windows = MarkerWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
}

// Invalidates the window and counts the WM_PAINT messages this thread dispatches in the given
// time: one or two when the paint validates the window, thousands when it faults.
int RepaintsWithin(HWND window, DWORD milliseconds)
{
    InvalidateRect(window, nullptr, FALSE);
    int paints = 0;
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (GetTickCount() - start <= milliseconds && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT) ++paints;
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
    return paints;
}

const int FEW_REPAINTS = 5;

bool PluginIsLoaded() { return GetModuleHandleA("QELSIM_DD8.dll") != nullptr; }

// After the host's last FreeLibrary: a window that went with its thread has a thread of the
// module's own give the module's reference back, a moment later.
bool PluginGoesAway()
{
    for (int waited = 0; PluginIsLoaded() && waited < 5000; waited += 10) Sleep(10);
    return !PluginIsLoaded();
}

bool MarkerClassRegistered()
{
    WNDCLASSA registered;
    return GetClassInfoA(GetModuleHandleA(nullptr), "QEL_SIM_CLASS_STRING", &registered) != 0;
}

std::string BesideThisProgram(const char *fileName) { return ProgramFolder() + fileName; }

// The window follows a reversal, and a stop closes it before the module is unloaded.
void ReverseStopAndUnload(PluginModule &plugin, HWND window)
{
    CHECK(plugin.InterlaceReversed(0, 0, 1) == RESULT_OK);
    CHECK(window && ShowsRows(window, ExpectedRows(1)));
    CHECK(plugin.InterlaceStop(0, 0) == RESULT_OK);
    CHECK(MarkerWindows().empty());
    UnloadPlugin(plugin);
}

void ReloadAtTheSameAndAnotherAddress()
{
    for (int load = 0; load < 2; ++load) {
        PluginModule plugin = LoadPlugin();
        CHECK(plugin.InterlaceStart(0, 0) == RESULT_OK);
        HWND window = OnlyMarkerWindow();
        CHECK(window && ShowsRows(window, ExpectedRows(0)));
        CHECK(plugin.InterlaceStop(0, 0) == RESULT_OK);
        UnloadPlugin(plugin);
        CHECK(!PluginIsLoaded());
    }

    PluginModule first = LoadPlugin();
    HMODULE oldBase = first.module;
    DWORD size = ImageSize(oldBase);
    UnloadPlugin(first);
    void *reserved = VirtualAlloc(oldBase, size, MEM_RESERVE, PAGE_NOACCESS);
    CHECK(reserved == oldBase);

    PluginModule moved = LoadPlugin();
    CHECK(moved.module != oldBase);
    CHECK(moved.InterlaceStart(0, 0) == RESULT_OK);
    HWND window = OnlyMarkerWindow();
    CHECK(MarkerClassRunsCodeOf(moved.module));
    CHECK(window && ShowsRows(window, ExpectedRows(0)));
    ReverseStopAndUnload(moved, window);
    if (reserved) VirtualFree(reserved, 0, MEM_RELEASE);
}

// The same module under a second file name: two copies, each with its own slot table.
void TwoCopies()
{
    // A file of this process's own: the scenario runs in several prefixes at once from one
    // folder, and a process ID is unique only within its prefix, so the name is taken by
    // creating the file.
    const std::string original = BesideThisProgram("QELSIM_DD8.dll");
    const std::string stem = "QELSIM_DD8_copy_" + std::to_string(GetCurrentProcessId()) + "_";
    std::string copyPath;
    for (int n = 0; n < 100 && copyPath.empty(); ++n) {
        const std::string path = BesideThisProgram((stem + std::to_string(n) + ".dll").c_str());
        if (CopyFileW(Utf16(original).c_str(), Utf16(path).c_str(), TRUE))
            copyPath = path;
        else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    CHECK(!copyPath.empty());
    if (copyPath.empty()) return;
    PluginModule a = LoadPlugin(), b = LoadPlugin(copyPath.c_str());
    CHECK(a.module != b.module);

    CHECK(a.InterlaceStart(0, 0) == RESULT_OK);
    CHECK(a.InterlaceReversed(0, 0, 1) == RESULT_OK);
    HWND windowA = OnlyMarkerWindow();
    CHECK(windowA && ShowsRows(windowA, ExpectedRows(1)));
    // While A's window is open the class cannot become B's: B opens none rather than one that
    // runs A's code.
    CHECK(b.InterlaceStart(0, 0) == RESULT_WINDOW_FAILED);
    CHECK(OnlyMarkerWindow() == windowA);
    CHECK(windowA && ShowsRows(windowA, ExpectedRows(1)));
    CHECK(a.InterlaceStop(0, 0) == RESULT_OK);

    CHECK(b.InterlaceStart(0, 0) == RESULT_OK);
    HWND windowB = OnlyMarkerWindow();
    CHECK(MarkerClassRunsCodeOf(b.module));
    CHECK(windowB && ShowsRows(windowB, ExpectedRows(0))); // B's own eye order, not A's

    UnloadPlugin(a);
    CHECK(windowB && RepaintsWithin(windowB, 100) <= FEW_REPAINTS);
    CHECK(windowB && ShowsRows(windowB, ExpectedRows(0)));
    ReverseStopAndUnload(b, windowB);
    DeleteFileW(Utf16(copyPath).c_str());
}

// After a load that follows the forgotten stop, a start and a stop leave nothing behind:
// the module goes with the host's last FreeLibrary.
void ReloadStartStopUnload()
{
    PluginModule again = LoadPlugin();
    CHECK(again.InterlaceStart(0, 0) == RESULT_OK);
    CHECK(OnlyMarkerWindow() != nullptr);
    CHECK(again.InterlaceStop(0, 0) == RESULT_OK);
    CHECK(MarkerWindows().empty());
    UnloadPlugin(again);
    CHECK(PluginGoesAway());
    CHECK(!MarkerClassRegistered());
}

// A host that forgets the stop: the window keeps working, and the next load cleans up.
void UnloadWithTheWindowOpen()
{
    PluginModule plugin = LoadPlugin();
    CHECK(plugin.InterlaceStart(0, 0) == RESULT_OK);
    HWND window = OnlyMarkerWindow();
    FreeLibrary(plugin.module);
    CHECK(window && RepaintsWithin(window, 300) <= FEW_REPAINTS);
    CHECK(window && ShowsRows(window, ExpectedRows(0)));
    ReloadStartStopUnload();
    CHECK(!IsWindow(window));
}

// Dispatches the thread's messages until `event` is signalled, as a host's window thread does.
void DispatchUntilSignalled(HANDLE event)
{
    while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) PumpMessages(0);
}

struct WindowOwner {
    PluginModule plugin;
    HANDLE started, unloaded;
    ResultCode startResult;
    int repaints;
    bool showsRows;
};

// Opens the marker window and dispatches its messages until the host has unloaded the
// plug-in, then makes it repaint and ends; the window goes with the thread.
DWORD WINAPI OwnAndDispatch(void *context)
{
    auto *owner = static_cast<WindowOwner *>(context);
    owner->startResult = owner->plugin.InterlaceStart(0, 0);
    SetEvent(owner->started);
    DispatchUntilSignalled(owner->unloaded);
    HWND window = OnlyMarkerWindow();
    owner->repaints = window ? RepaintsWithin(window, 300) : -1;
    owner->showsRows = window && ShowsRows(window, ExpectedRows(0));
    return 0;
}

void UnloadWhileAnotherThreadDispatchesTheWindow()
{
    WindowOwner owner = {LoadPlugin(), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr), 0xFFFFFFFF, -1, false};
    HANDLE thread = CreateThread(nullptr, 0, OwnAndDispatch, &owner, 0, nullptr);
    WaitForSingleObject(owner.started, INFINITE);
    FreeLibrary(owner.plugin.module);
    SetEvent(owner.unloaded);
    WaitForSingleObject(thread, INFINITE);
    CHECK(owner.startResult == RESULT_OK);
    CHECK(owner.repaints >= 0 && owner.repaints <= FEW_REPAINTS);
    CHECK(owner.showsRows);
    CHECK(MarkerWindows().empty());
    ReloadStartStopUnload();
    for (HANDLE handle : {thread, owner.started, owner.unloaded}) CloseHandle(handle);
}

// The module's own FreeLibrary made slow, so that a start or stop giving the module reference
// back takes long enough for another thread's to overlap it.
decltype(&FreeLibrary) moduleFreeLibrary;
BOOL WINAPI SlowFreeLibrary(HMODULE module)
{
    Sleep(2);
    return moduleFreeLibrary(module);
}

struct StartStopChurn {
    PluginModule *plugin;
    HANDLE go;
    volatile LONG failedCalls;
};

DWORD WINAPI StartAndStopRepeatedly(void *context)
{
    auto *churn = static_cast<StartStopChurn *>(context);
    WaitForSingleObject(churn->go, INFINITE);
    for (int i = 0; i < 20; ++i) {
        if (churn->plugin->InterlaceStart(0, 0) != RESULT_OK) InterlockedIncrement(&churn->failedCalls);
        PumpMessages(0);
        if (churn->plugin->InterlaceStop(0, 0) != RESULT_OK) InterlockedIncrement(&churn->failedCalls);
        PumpMessages(0);
    }
    return 0;
}

// Starts and stops on several host threads at once: the module reference the window holds is
// given back once, never twice, so the module stays while the host holds it and goes with the
// host's last FreeLibrary.
void StartsAndStopsOnSeveralThreadsAtOnce()
{
    PluginModule plugin = LoadPlugin();
    moduleFreeLibrary = reinterpret_cast<decltype(&FreeLibrary)>(
        HookImport(plugin.module, "kernel32.dll", "FreeLibrary", reinterpret_cast<void *>(SlowFreeLibrary)));
    CHECK(moduleFreeLibrary != nullptr);

    StartStopChurn churn = {&plugin, CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    HANDLE threads[4];
    for (HANDLE &thread : threads) thread = CreateThread(nullptr, 0, StartAndStopRepeatedly, &churn, 0, nullptr);
    SetEvent(churn.go);
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    CHECK(churn.failedCalls == 0);
    CHECK(PluginIsLoaded());

    // The windows went with their threads; this stop gives back the reference they held.
    CHECK(plugin.InterlaceStop(0, 0) == RESULT_OK);
    CHECK(MarkerWindows().empty());
    CHECK(PluginIsLoaded());
    UnloadPlugin(plugin);
    CHECK(PluginGoesAway());
    CHECK(!MarkerClassRegistered());
    for (HANDLE handle : threads) CloseHandle(handle);
    CloseHandle(churn.go);
}

// A host that stops and unloads: the class goes with the module, and a window of that name can no
// longer be created to run code that is gone.
void ClassGoesWithTheLastFreeLibrary()
{
    PluginModule plugin = LoadPlugin();
    CHECK(plugin.InterlaceStart(0, 0) == RESULT_OK);
    CHECK(MarkerClassRegistered());
    ReverseStopAndUnload(plugin, OnlyMarkerWindow());
    CHECK(!PluginIsLoaded());
    CHECK(!MarkerClassRegistered());
}

struct EndingOwner {
    PluginModule *plugin;
    HANDLE started, end;
    ResultCode startResult;
};

// Opens the marker window, dispatches until told to end, and ends without a stop: the window
// goes with the thread.
DWORD WINAPI StartThenEndWithoutAStop(void *context)
{
    auto *owner = static_cast<EndingOwner *>(context);
    owner->startResult = owner->plugin->InterlaceStart(0, 0);
    SetEvent(owner->started);
    DispatchUntilSignalled(owner->end);
    return 0;
}

// The window's thread ends without a stop, before or after the host's last FreeLibrary: either
// way no hook runs again, and the module and its class must still go.
void OwnerThreadEndsWithoutAStop()
{
    for (bool hostFreesFirst : {false, true}) {
        const int failuresBefore = failures;
        PluginModule plugin = LoadPlugin();
        EndingOwner owner = {&plugin, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                             CreateEventA(nullptr, TRUE, FALSE, nullptr), 0xFFFFFFFF};
        HANDLE thread = CreateThread(nullptr, 0, StartThenEndWithoutAStop, &owner, 0, nullptr);
        WaitForSingleObject(owner.started, INFINITE);
        CHECK(owner.startResult == RESULT_OK);
        if (hostFreesFirst) FreeLibrary(plugin.module);
        SetEvent(owner.end);
        WaitForSingleObject(thread, INFINITE);
        CHECK(MarkerWindows().empty());
        if (!hostFreesFirst) FreeLibrary(plugin.module);
        CHECK(PluginGoesAway());
        CHECK(!MarkerClassRegistered());
        if (failures != failuresBefore)
            std::fprintf(stderr, "  (the thread ended %s the host's FreeLibrary)\n", hostFreesFirst ? "after" : "before");
        for (HANDLE handle : {thread, owner.started, owner.end}) CloseHandle(handle);
    }
}

// The module's CreateWindowExA, made to hold the start that calls it once the window exists,
// before the start can publish it.
decltype(&CreateWindowExA) moduleCreateWindowExA;
HANDLE windowCreated, releaseStart;

HWND WINAPI CreateWindowThenHold(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                 int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID data)
{
    HWND window = moduleCreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu,
                                        instance, data);
    SetEvent(windowCreated);
    WaitForSingleObject(releaseStart, INFINITE);
    return window;
}

struct HeldOwner {
    PluginModule *plugin;
    HANDLE started, unloaded;
    ResultCode startResult;
    int repaints;
    Rows rows;
};

// Starts (held inside, between creating the window and publishing it), dispatches until the
// host has unloaded the plug-in, makes the window repaint and ends without a stop.
DWORD WINAPI HeldStartThenRepaintAfterUnload(void *context)
{
    auto *owner = static_cast<HeldOwner *>(context);
    owner->startResult = owner->plugin->InterlaceStart(0, 0);
    SetEvent(owner->started);
    DispatchUntilSignalled(owner->unloaded);
    HWND window = OnlyMarkerWindow();
    owner->repaints = window ? RepaintsWithin(window, 300) : -1;
    owner->rows = window ? ReadRows(window) : Rows{-2, -2};
    return 0;
}

// A stop on another thread lands while a start holds its new window unpublished: the stop has
// no window to close, and must not give back the reference that the new window needs. The host
// then unloads without a stop; the window repaints from the module's code, which must still be
// there, and goes with its thread, after which the module goes too.
void StopBetweenCreationAndPublication()
{
    PluginModule plugin = LoadPlugin();
    windowCreated = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    releaseStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    moduleCreateWindowExA = reinterpret_cast<decltype(&CreateWindowExA)>(HookImport(
        plugin.module, "user32.dll", "CreateWindowExA", reinterpret_cast<void *>(CreateWindowThenHold)));
    CHECK(moduleCreateWindowExA != nullptr);
    HeldOwner owner = {&plugin, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                       CreateEventA(nullptr, TRUE, FALSE, nullptr), 0xFFFFFFFF, -1, {-1, -1}};
    HANDLE thread = CreateThread(nullptr, 0, HeldStartThenRepaintAfterUnload, &owner, 0, nullptr);
    CHECK(WaitForSingleObject(windowCreated, 10000) == WAIT_OBJECT_0);
    // While the start is held:
    CHECK(plugin.InterlaceStop(0, 0) == RESULT_OK);
    CHECK(MarkerWindows().size() == 1);
    SetEvent(releaseStart);
    WaitForSingleObject(owner.started, INFINITE);
    CHECK(owner.startResult == RESULT_OK);
    FreeLibrary(plugin.module);
    SetEvent(owner.unloaded);
    WaitForSingleObject(thread, INFINITE);
    CHECK(owner.repaints >= 0 && owner.repaints <= FEW_REPAINTS);
    CHECK(owner.rows == ExpectedRows(0));
    CHECK(MarkerWindows().empty());
    CHECK(PluginGoesAway());
    CHECK(!MarkerClassRegistered());
    for (HANDLE handle : {thread, owner.started, owner.unloaded, windowCreated, releaseStart}) CloseHandle(handle);
}

// Started with the system DPI raised to 144 (150%): the host thread is DPI unaware and gets
// scaled screen metrics, the marker window must still cover the last two physical rows.
void UnawareHostOnAScaledDisplay()
{
    if (!NeedsDpiAwarenessContexts().empty()) {
        skipReason = "needs Windows 10 1607 or later";
        return;
    }
    const DpiAwarenessFunctions &dpi = DpiAwareness();
    dpi.SetThreadContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    const int physicalWidth = ScreenWidth();
    dpi.SetThreadContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    if (ScreenWidth() == physicalWidth) {
        // An unscaled screen would only repeat the plain interlace tests.
        skipReason = "the screen metrics of a DPI-unaware thread were not scaled";
        return;
    }
    PluginModule plugin = LoadPlugin();
    CHECK(plugin.InterlaceStart(0, 0) == RESULT_OK);
    HWND window = OnlyMarkerWindow();
    CHECK(dpi.AwarenessOf(dpi.GetThreadContext()) == DPI_AWARENESS_UNAWARE);

    dpi.SetThreadContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE); // physical pixels
    CHECK(window && WindowRect(window) == (RECT{0, ScreenHeight() - 2, ScreenWidth(), ScreenHeight()}));
    CHECK(window && ShowsRows(window, ExpectedRows(0)));
    CHECK(plugin.InterlaceStop(0, 0) == RESULT_OK);
    UnloadPlugin(plugin);
}

struct Scenario {
    const char *name;
    void (*run)();
};
const Scenario SCENARIOS[] = {
    {"ReloadAtTheSameAndAnotherAddress", ReloadAtTheSameAndAnotherAddress},
    {"TwoCopies", TwoCopies},
    {"UnloadWithTheWindowOpen", UnloadWithTheWindowOpen},
    {"UnloadWhileAnotherThreadDispatchesTheWindow", UnloadWhileAnotherThreadDispatchesTheWindow},
    {"StartsAndStopsOnSeveralThreadsAtOnce", StartsAndStopsOnSeveralThreadsAtOnce},
    {"UnawareHostOnAScaledDisplay", UnawareHostOnAScaledDisplay},
    {"ClassGoesWithTheLastFreeLibrary", ClassGoesWithTheLastFreeLibrary},
    {"OwnerThreadEndsWithoutAStop", OwnerThreadEndsWithoutAStop},
    {"StopBetweenCreationAndPublication", StopBetweenCreationAndPublication},
};

} // namespace

int main(int argc, char **argv)
{
    for (const Scenario &scenario : SCENARIOS) {
        if (argc != 2 || std::strcmp(argv[1], scenario.name) != 0) continue;
        AddVectoredExceptionHandler(1, CountAccessViolation);
        CountPluginFaults();
        RemoveSettingsKey(0);
        scenario.run();
        CHECK(accessViolations == 0);
        if (PluginFaults() > 0) std::fprintf(stderr, "faults in the plug-in: %s\n", DescribePluginFaults(0).c_str());
        CHECK(PluginFaults() == 0);
        if (failures) {
            std::fprintf(stderr, "scenario %s: failed\n", scenario.name);
            return 1;
        }
        if (skipReason) {
            std::fprintf(stderr, "scenario %s: skipped: %s\n", scenario.name, skipReason);
            return 4;
        }
        std::fprintf(stderr, "scenario %s: held\n", scenario.name);
        return 0;
    }
    std::fprintf(stderr, "usage: scenario_host SCENARIO\n");
    return 2;
}
