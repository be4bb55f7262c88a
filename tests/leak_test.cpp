// 100,000 hook calls in all, every export among them, leave nothing behind. What is counted is
// what the plug-in can leave: kernel handles (a registry key left open), top-level windows,
// brushes and device contexts, and its own module reference. That it never calls a heap
// allocator is held by the module test's exact import list: it imports none.
#include <gtest/gtest.h>

#include <memory>

#include "support/desktop.h"
#include "support/hook_workout.h"
#include "support/import_hooks.h"
#include "support/marker_rows.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"

namespace {

// The process's open kernel handles: the handle values below 0x10000 the system knows.
// (GetProcessHandleCount answers 0 under Wine 8, so each value is asked about.)
long OpenHandles()
{
    long open = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
    }
    return open;
}

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) ++*reinterpret_cast<long *>(count);
    return TRUE;
}

long OwnTopLevelWindows()
{
    long count = 0;
    EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

class Leaks : public testing::Test {
protected:
    void SetUp() override
    {
        for (unsigned slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot) RemoveSettingsKey(slot);
        // Slot 1 stores eye order 1, so the workout's reads find a value.
        key.reset(new ScopedSettingsKey(1));
        key->SetDword("LeftLongWhite", 1);
        plugin = LoadPlugin();
        ASSERT_NE(plugin.InterlaceStart, nullptr);
    }
    void TearDown() override { UnloadPlugin(plugin); }

    // One short round first: the system makes its own per-thread objects (message queue,
    // window-station handles) at the first window, and those stay.
    void WarmUp() { ASSERT_EQ(RunEveryHook(plugin, 100), 0); }

    std::unique_ptr<ScopedSettingsKey> key;
    PluginModule plugin;
};

TEST_F(Leaks, AHundredThousandHookCallsLeaveNoHandleWindowBrushOrModuleReferenceBehind)
{
    CountImports(plugin.module);
    WarmUp();
    const long handlesBefore = OpenHandles(), windowsBefore = OwnTopLevelWindows();
    const ImportCounts before = CurrentImportCounts();

    EXPECT_EQ(RunEveryHook(plugin, 100000), 0) << "hooks that did not succeed";

    const ImportCounts after = CurrentImportCounts();
    EXPECT_EQ(OpenHandles(), handlesBefore) << "open kernel handles";
    EXPECT_EQ(OwnTopLevelWindows(), windowsBefore) << "top-level windows";
    EXPECT_TRUE(MarkerWindows().empty());
    EXPECT_GT(after.paintsBegun - before.paintsBegun, 0) << "the workout should paint the marker window";
    EXPECT_EQ(after.paintsBegun - before.paintsBegun, after.paintsEnded - before.paintsEnded);
    EXPECT_EQ(after.brushesCreated - before.brushesCreated, after.brushesDeleted - before.brushesDeleted);
    EXPECT_EQ(after.liveBrushes, 0);
    EXPECT_EQ(after.dcsTaken - before.dcsTaken, after.dcsReleased - before.dcsReleased);
    // Each start takes a reference to the module for its window; the host's FreeLibrary must
    // now be the last.
    UnloadPlugin(plugin);
    EXPECT_EQ(GetModuleHandleA("QELSIM_DD8.dll"), nullptr) << "the module stayed loaded";
}

// The system's own counts of the process's GDI and USER objects, where it keeps them (Windows);
// Wine 8 does not (GetGuiResources is a stub there), and the test says so.
TEST_F(Leaks, AHundredThousandHookCallsLeaveTheGdiAndUserObjectCountsAsTheyWere)
{
    WarmUp();
    SetLastError(ERROR_SUCCESS);
    // After the warm-up's windows and paints a process that counts has objects to count.
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (gdiBefore == 0)
        GTEST_SKIP() << "this system does not count GDI objects (GetGuiResources: 0, error "
                     << GetLastError() << ")";
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    EXPECT_EQ(RunEveryHook(plugin, 100000), 0) << "hooks that did not succeed";
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore) << "GDI objects";
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore) << "USER objects";
}

} // namespace
