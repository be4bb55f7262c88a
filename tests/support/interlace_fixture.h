// The fixture of the interlace programs: the module loaded once per process and kept (the marker
// window class outlives a load), with what it keeps put back before every test, so that the
// tests pass in any order within one process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/marker_rows.h"
#include "support/plugin_module.h"

// The window's rows across this screen's width for each eye order.
extern const Rows EyeOrder0; // left image short (row 0), right image long (row 1)
extern const Rows EyeOrder1;

// The kind of screen the suite runs this test on (QEL_TEST_SCREEN: "depth8", "two_monitors",
// ...), "" elsewhere (the test bundle on someone's desktop). On the suite's own screens a desktop
// of another kind is broken, not a reason to skip.
std::string SuiteScreen();

class InterlaceFixture : public testing::Test {
protected:
    // Loads the module and installs the import counters on it, once per process.
    static void SetUpTestSuite();
    // Checks the suite's screen (the depth of depth8, the two monitors of two_monitors), closes any marker window, gives the module the system's screen size,
    // deletes every slot's settings key and puts every slot back as it was at load: eye order 0
    // (read from the now empty registry) and not loaded.
    void SetUp() override;
    // Closes the window and expects none left.
    void TearDown() override;

    // Opens slot 0's marker window, expecting success and exactly one marker window.
    HWND Start();
    // Slot 0's eye order as QEL_DD8PreDisplay paints it: 2 for 0, 6 for 1.
    int PreDisplayLeftRun();

    static PluginModule plugin;
};
