// No hook allocates: the plug-in's calls to every heap function it imports are counted across
// 100,000 hook calls that cover every export, and its brushes and device contexts balance.
#include <gtest/gtest.h>

#include "support/hook_workout.h"
#include "support/import_hooks.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"

namespace {

TEST(Allocations, NoHookAllocatesAcrossAHundredThousandCalls)
{
    for (unsigned slot = 0; slot < 4; ++slot) RemoveSettingsKey(slot);
    ScopedSettingsKey key(1);
    key.SetDword("LeftLongWhite", 1);
    PluginModule plugin = LoadPlugin();
    ASSERT_NE(plugin.InterlaceStart, nullptr);
    CountImports(plugin.module);
    ImportCounts before = CurrentImportCounts();

    EXPECT_EQ(RunEveryHook(plugin, 100000), 0) << "hooks that did not succeed";

    ImportCounts after = CurrentImportCounts();
    EXPECT_EQ(after.allocations - before.allocations, 0);
    EXPECT_GT(after.brushesCreated - before.brushesCreated, 0) << "the workout should paint the marker window";
    EXPECT_EQ(after.brushesCreated - before.brushesCreated, after.brushesDeleted - before.brushesDeleted);
    EXPECT_EQ(after.liveBrushes, 0);
    EXPECT_EQ(after.dcsTaken - before.dcsTaken, after.dcsReleased - before.dcsReleased);
}

} // namespace
