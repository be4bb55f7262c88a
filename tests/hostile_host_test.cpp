// A hostile host: every hook that reads arguments called with zero, all-ones and out-of-range
// values in each of them. Nothing may crash; each call returns its documented code; surfaces
// are only written where a marker belongs, and refused calls read no setting. (Pointers the
// host hands in must point at real objects; a hostile pointer is tested where the hook must
// refuse the call before reading it.)
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"
#include "support/surface_image.h"

namespace {

// This value may only go where a hook has to refuse the call before reading the pointer, or has no
// need of it, such as the device for 32-bit surfaces. A hook that did read through it would most
// likely crash the test program.
void *const Garbage = reinterpret_cast<void *>(uintptr_t(0xFFFFFFFF));
IDirect3DSurface8 *const GarbageSurface = reinterpret_cast<IDirect3DSurface8 *>(Garbage);
IDirect3DDevice8 *const GarbageDevice = reinterpret_cast<IDirect3DDevice8 *>(Garbage);
const RECT *const GarbageRect = reinterpret_cast<const RECT *>(Garbage);

// Each case gets its own set, so a marker painted by one case cannot hide a missing one in the
// next. At 64 by 4 the marker row is row 3 and the runs are 16 and 48.
struct Surfaces {
    SurfaceDouble left{D3DFMT_X8R8G8B8, 64, 4, 4}, right{D3DFMT_X8R8G8B8, 64, 4, 4};
    // No case may paint this pair. The one call that receives it has no device to read a palette
    // from and is refused.
    SurfaceDouble leftP8{D3DFMT_P8, 64, 4, 1}, rightP8{D3DFMT_P8, 64, 4, 1};
    RECT whole = {0, 0, 64, 4};
};

struct HostileCase {
    const char *label;
    // The plugin and surfaces come in as arguments because both are created afresh for each case,
    // after the table has been built.
    std::function<ResultCode(const PluginModule &, Surfaces &)> call;
    ResultCode result;
    // The right run follows from this one as 64 minus it: 16 on the left means 48 on the right.
    int leftRun;     // the X8R8G8B8 pair's marker afterwards: left run, or -1 untouched
    // A call can read the setting and still fail. PreDisplayRect with null or inverted rectangles
    // returns RESULT_BAD_GEOMETRY, yet its slot counts as loaded, while PreDisplay reads no
    // setting and paints an unloaded slot with eye order 0.
    int loadedSlot;  // the slot whose setting the call read, or -1
};

// Each case is checked three ways: by its result code, by the full memory of all four surfaces,
// and by probing every slot afterwards to see which settings the call read.
TEST(HostileHost, EveryArgumentAtItsExtremes)
{
    const uint32_t ones = 0xFFFFFFFF;
    // A real object's address goes with the out-of-range slots, so the slot is the only thing
    // wrong with those calls.
    void *object = &RequiredObject;
    // Slots 0-3 all store LeftLongWhite 1, so a slot that was read paints a long left run.
    const HostileCase cases[] = {
        {"PostInitialize slot all-ones", [&](const PluginModule &p, Surfaces &) { return p.PostInitialize(ones, ones, ones, Garbage, ones); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitialize slot 4", [&](const PluginModule &p, Surfaces &) { return p.PostInitialize(0, 4, 1, object, 1); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitialize slot 0x80000000", [&](const PluginModule &p, Surfaces &) { return p.PostInitialize(0, 0x80000000, 1, object, 1); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitialize all zero", [&](const PluginModule &p, Surfaces &) { return p.PostInitialize(0, 0, 0, nullptr, 0); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitialize object all-ones (never read)", [&](const PluginModule &p, Surfaces &) { return p.PostInitialize(ones, 3, ones, Garbage, ones); }, RESULT_OK, -1, 3},
        {"PostInitializeEx slot all-ones", [&](const PluginModule &p, Surfaces &) { return p.PostInitializeEx(ones, ones, ones, Garbage, ones); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitializeEx all zero", [&](const PluginModule &p, Surfaces &) { return p.PostInitializeEx(0, 0, 0, nullptr, 0); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PostInitializeEx object all-ones", [&](const PluginModule &p, Surfaces &) { return p.PostInitializeEx(ones, 2, ones, Garbage, ones); }, RESULT_OK, -1, 2},
        {"PreDeinitialize slot all-ones", [&](const PluginModule &p, Surfaces &) { return p.PreDeinitialize(ones, ones); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PreDeinitialize slot 4", [&](const PluginModule &p, Surfaces &) { return p.PreDeinitialize(0, 4); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PreDeinitialize slot 0", [&](const PluginModule &p, Surfaces &) { return p.PreDeinitialize(0, 0); }, RESULT_OK, -1, -1},
        {"PreQueue all-ones and a null output", [&](const PluginModule &p, Surfaces &) { return p.PreQueue(ones, ones, ones, ones, ones, ones, ones, nullptr); }, RESULT_OK, -1, -1},
        {"PreDisplay slot all-ones, garbage pointers", [&](const PluginModule &p, Surfaces &) { return p.PreDisplay(ones, ones, GarbageDevice, GarbageSurface, GarbageSurface); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PreDisplay slot 4", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplay(0, 4, nullptr, &s.left, &s.right); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PreDisplay all zero", [&](const PluginModule &p, Surfaces &) { return p.PreDisplay(0, 0, nullptr, nullptr, nullptr); }, RESULT_BAD_GEOMETRY, -1, -1},
        {"PreDisplay null right", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplay(0, 1, nullptr, &s.left, nullptr); }, RESULT_BAD_GEOMETRY, -1, -1},
        {"PreDisplay garbage device, not needed at 32 bits", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplay(ones, 3, GarbageDevice, &s.left, &s.right); }, RESULT_OK, 16, -1},
        {"PreDisplay P8 without a device", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplay(0, 0, nullptr, &s.leftP8, &s.rightP8); }, RESULT_PALETTE_MISMATCH, -1, -1},
        {"PreDisplayRect slot all-ones, garbage pointers", [&](const PluginModule &p, Surfaces &) { return p.PreDisplayRect(ones, ones, GarbageDevice, GarbageSurface, GarbageRect, GarbageSurface, GarbageRect); }, RESULT_BAD_ARGUMENT, -1, -1},
        {"PreDisplayRect all zero", [&](const PluginModule &p, Surfaces &) { return p.PreDisplayRect(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }, RESULT_BAD_GEOMETRY, -1, 0},
        {"PreDisplayRect null rectangles", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplayRect(0, 1, nullptr, &s.left, nullptr, &s.right, nullptr); }, RESULT_BAD_GEOMETRY, -1, 1},
        {"PreDisplayRect rectangles of all-ones", [&](const PluginModule &p, Surfaces &s) {
             // Width and height are both -1 - (-1) = 0, so the rectangle is empty, not inverted,
             // and the call succeeds without drawing.
             RECT r = {-1, -1, -1, -1};
             return p.PreDisplayRect(0, 2, nullptr, &s.left, &r, &s.right, &r); }, RESULT_OK, -1, 2},
        {"PreDisplayRect the widest rectangles", [&](const PluginModule &p, Surfaces &s) {
             // The true width is 4294967295, which does not fit a signed 32-bit integer; wrapped
             // to -1 it would look inverted and be refused. The last row is INT_MAX - 1, far below
             // the surface, so success with nothing drawn is expected.
             RECT r = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
             return p.PreDisplayRect(0, 0, nullptr, &s.left, &r, &s.right, &r); }, RESULT_OK, -1, 0},
        {"PreDisplayRect rectangles to the far corner", [&](const PluginModule &p, Surfaces &s) {
             // Three times this width is 6442450941, more than 32 bits hold, so the long run needs
             // wider arithmetic. The last row is 2147483646, which is off the surface.
             RECT r = {0, 0, INT_MAX, INT_MAX};
             return p.PreDisplayRect(0, 0, nullptr, &s.left, &r, &s.right, &r); }, RESULT_OK, -1, 0},
        {"PreDisplayRect rectangles far off the surface", [&](const PluginModule &p, Surfaces &s) {
             // The last row is 3, which does exist, so only the column check keeps this from
             // writing. The rectangle is 15 wide and starts at column 2147483632, where a byte
             // offset of 4 per pixel no longer fits 32 bits.
             RECT r = {0x7FFFFFF0, 0, 0x7FFFFFFF, 4};
             return p.PreDisplayRect(0, 0, nullptr, &s.left, &r, &s.right, &r); }, RESULT_OK, -1, 0},
        {"PreDisplayRect inverted rectangles", [&](const PluginModule &p, Surfaces &s) {
             // Width and height are both -1, the smallest inversion there is. It must be refused,
             // unlike the empty rectangle above.
             RECT r = {0, 0, -1, -1};
             return p.PreDisplayRect(0, 0, nullptr, &s.left, &r, &s.right, &r); }, RESULT_BAD_GEOMETRY, -1, 0},
        {"PreDisplayRect whole surfaces, hostValue all-ones", [&](const PluginModule &p, Surfaces &s) { return p.PreDisplayRect(ones, 1, GarbageDevice, &s.left, &s.whole, &s.right, &s.whole); }, RESULT_OK, 48, 1},
    };
    // The keys have to outlive the loop, since both the calls and the slot probes after them read
    // the stored values.
    ScopedSettingsKey keys[] = {ScopedSettingsKey(0), ScopedSettingsKey(1), ScopedSettingsKey(2), ScopedSettingsKey(3)};
    // The stored value must differ from the eye order 0 of an unloaded slot; otherwise reading a
    // setting would leave no trace in the painted runs.
    for (ScopedSettingsKey &key : keys) key.SetDword("LeftLongWhite", 1);

    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.label);
        PluginModule plugin = LoadPlugin(); // a fresh slot table: nothing loaded
        Surfaces surfaces;
        ExpectedMemory expectedLeft(surfaces.left), expectedRight(surfaces.right);
        ExpectedMemory untouchedLeftP8(surfaces.leftP8), untouchedRightP8(surfaces.rightP8);
        // With -1 the expectations stay as they were taken before the call, so the comparison then
        // demands that nothing was written.
        if (c.leftRun >= 0) {
            expectedLeft.Paint(3, 0, uint32_t(c.leftRun), 0x000000FF, 4);
            expectedLeft.Paint(3, uint32_t(c.leftRun), 64, 0, 4);
            // The right image has the complementary run. For a left run of 16 it is blue in
            // columns 0 to 47 and black from 48 to 63.
            expectedRight.Paint(3, 0, uint32_t(64 - c.leftRun), 0x000000FF, 4);
            expectedRight.Paint(3, uint32_t(64 - c.leftRun), 64, 0, 4);
        }

        // The call comes after all four expectations have been taken and before the slot probes,
        // which do painting of their own through the same plugin.
        EXPECT_EQ(c.call(plugin, surfaces), c.result);
        EXPECT_TRUE(expectedLeft.Matches());
        EXPECT_TRUE(expectedRight.Matches());
        EXPECT_TRUE(untouchedLeftP8.Matches());
        EXPECT_TRUE(untouchedRightP8.Matches());

        // Which slots now hold the stored eye order: only the one the call was meant to read.
        for (uint32_t slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot)
            EXPECT_EQ(PaintedLeftRun(plugin, slot), int(slot) == c.loadedSlot ? 6 : 2) << "slot " << slot;
        // The checks above are EXPECT, not ASSERT, so a failing case still gets here and the next
        // one starts with a newly loaded plugin.
        UnloadPlugin(plugin);
    }
}

} // namespace
