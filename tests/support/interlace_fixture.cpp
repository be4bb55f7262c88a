// The interlace programs' shared fixture.
#include "support/interlace_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "support/import_hooks.h"
#include "support/painted_eye_order.h"
#include "support/settings_registry.h"

const Rows EyeOrder0 = ExpectedRows(0);
const Rows EyeOrder1 = ExpectedRows(1);

PluginModule InterlaceFixture::plugin;

void InterlaceFixture::SetUpTestSuite()
{
    if (plugin.module) return;
    plugin = LoadPlugin();
    // Counting stand-ins must be installed only once on a module: a second install would take
    // the first one's stand-ins for the real functions.
    CountImports(plugin.module);
}

std::string SuiteScreen()
{
    const char *screen = std::getenv("QEL_TEST_SCREEN");
    return screen ? screen : "";
}

void InterlaceFixture::SetUp()
{
    ASSERT_NE(plugin.InterlaceStart, nullptr);
    if (SuiteScreen() == "depth8") {
        ASSERT_EQ(ScreenDepth(), 8);
    }
    if (SuiteScreen() == "two_monitors") {
        ASSERT_EQ(MonitorCount(), 2);
    }
    StandInScreenSize(plugin.module, 0, 0);
    ASSERT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    PumpMessages(0);
    // Initialising reads the slot's eye order from the registry, deinitialising marks it unloaded.
    for (uint32_t slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot) {
        RemoveSettingsKey(slot);
        ASSERT_EQ(plugin.PostInitialize(0, slot, 1, &RequiredObject, 1), RESULT_OK);
        ASSERT_EQ(plugin.PreDeinitialize(0, slot), RESULT_OK);
    }
    ASSERT_EQ(PreDisplayLeftRun(), 2) << "slot 0 was not put back to eye order 0";
}

void InterlaceFixture::TearDown()
{
    StandInScreenSize(plugin.module, 0, 0);
    plugin.InterlaceStop(0, 0);
    PumpMessages(20);
    EXPECT_TRUE(MarkerWindows().empty()) << "a marker window was left open";
    RemoveSettingsKey(0);
}

HWND InterlaceFixture::Start()
{
    EXPECT_EQ(plugin.InterlaceStart(0, 0), RESULT_OK);
    std::vector<HWND> windows = MarkerWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.empty() ? nullptr : windows[0];
}

int InterlaceFixture::PreDisplayLeftRun() { return PaintedLeftRun(plugin, 0); }
