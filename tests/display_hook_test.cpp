// The display hooks through the loaded module, as a host calls them: QEL_DD8PreDisplay on real
// Direct3D 8 image surfaces of a real device and on surface doubles where a surface must
// misbehave, and QEL_DD8PreDisplayRect's rectangles.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "support/desktop.h"
#include "support/device_double.h"
#include "support/plugin_module.h"
#include "support/real_device.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"
#include "support/surface_image.h"
#include "tools/host_support/format_rules.h"

namespace {

// Calls the two display hooks of the loaded module and compares pixel memory afterwards with what
// the marker should have left. The marker lies in the bottom row of each image: a coloured run
// from the left edge, then black to the right edge. With eye order 0 the left image's run is a
// quarter of the width and the right image's three quarters; a stored setting swaps them once it
// has been loaded. The fixture clears the stored settings, loads the module before a test and
// unloads it afterwards. Tests on surface doubles record the expected memory before the call, so
// stray writes show up as well as missing ones.
class DisplayHook : public testing::Test {
protected:
    void SetUp() override
    {
        // The rectangle hook loads a slot's settings: none are stored.
        for (unsigned slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot) RemoveSettingsKey(slot);
        // Loaded after the keys are gone, so that no setting left over from elsewhere can decide
        // which image gets the long run.
        plugin = LoadPlugin();
        // A fatal failure here makes the framework skip the test body, so the tests call the hook
        // without checking the pointer again.
        ASSERT_NE(plugin.PreDisplay, nullptr);
    }
    void TearDown() override { UnloadPlugin(plugin); }

    PluginModule plugin;
};

// Creating a real device takes a couple of seconds under Wine; only these tests need one.
class DisplayHookOnRealDevice : public DisplayHook {
protected:
    void SetUp() override
    {
        // The base set-up has to be called by hand, because this override replaces it; without it
        // plugin would hold no hooks.
        DisplayHook::SetUp();
        SKIP_UNLESS(NeedsWindowedDevice());
        ASSERT_NE(device.Device(), nullptr) << "no Direct3D 8 device on this display";
    }
    // As a member it outlives TearDown, so the device is still there when the module is unloaded.
    RealDevice device;
};

// Every pixel of the surface as the pattern left it, but for row `row`'s expected marker.
std::vector<uint8_t> PatternWithMarker(uint32_t width, uint32_t height, uint32_t size, uint32_t run,
                                       uint32_t marker)
{
    // Rows are packed without padding, width * size bytes apart, which is the form ReadSurface's
    // result is compared in.
    std::vector<uint8_t> bytes(size_t(width) * height * size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
    // The bottom row is the one the marker overwrites. For 64 x 8 pixels of 4 bytes it starts at
    // byte 7 * 64 * 4 = 1792.
    uint8_t *row = bytes.data() + size_t(height - 1) * width * size;
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t b = 0; b < size; ++b) row[x * size + b] = x < run ? uint8_t(marker >> (8 * b)) : 0;
    return bytes;
}

TEST_F(DisplayHookOnRealDevice, MarksRealSurfacesOfEveryFormatWithoutAPalette)
{
    // A width of 64 gives whole quarters: a short run of 16 pixels and a long one of 48.
    const uint32_t width = 64, height = 8;
    for (const FormatRule &f : FormatRules) {
        // Formats of depth 8 need a palette to find their colours and have tests of their own
        // below.
        if (!f.drawable || f.depth == 8) continue;
        SCOPED_TRACE(f.name);
        IDirect3DSurface8 *left = device.CreateImageSurface(width, height, f.code);
        IDirect3DSurface8 *right = device.CreateImageSurface(width, height, f.code);
        ASSERT_TRUE(left && right);
        FillSurfaceWithPattern(left, width * f.size);
        FillSurfaceWithPattern(right, width * f.size);

        uint32_t blue = StoredPixel(f, COLOUR_BLUE);
        EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_OK);
        // Comparing the whole image also proves that the seven rows above the marker kept their
        // pattern.
        EXPECT_EQ(ReadSurface(left, width * f.size), PatternWithMarker(width, height, f.size, 16, blue));
        EXPECT_EQ(ReadSurface(right, width * f.size), PatternWithMarker(width, height, f.size, 48, blue));
        left->Release();
        right->Release();
    }
}

TEST_F(DisplayHookOnRealDevice, FullFramePairFollowsTheSlotsEyeOrder)
{
    IDirect3DSurface8 *left = device.CreateImageSurface(640, 480, D3DFMT_X8R8G8B8);
    IDirect3DSurface8 *right = device.CreateImageSurface(640, 480, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(left && right);
    // Copies out row 479, the last of 480, as 32-bit pixels. The bytes are read back through a
    // lock, so call this after the hook has finished with the surface.
    auto lastRow = [](IDirect3DSurface8 *surface) {
        std::vector<uint8_t> bytes = ReadSurface(surface, 640 * 4);
        return std::vector<uint32_t>(reinterpret_cast<uint32_t *>(bytes.data()) + 479 * 640,
                                     reinterpret_cast<uint32_t *>(bytes.data()) + 480 * 640);
    };
    // Length of the blue run at the left edge. The comparison takes in the unused top byte too, so
    // a pixel of 0xFF0000FF would not count as blue.
    auto runOf = [](const std::vector<uint32_t> &row) {
        size_t run = 0;
        while (run < row.size() && row[run] == 0x000000FF) ++run;
        for (size_t x = run; x < row.size(); ++x)
            if (row[x] != 0) return size_t(-1); // not black after the run
        return run;
    };

    // Slot 0 starts with eye order 0: left short, right long.
    EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_OK);
    EXPECT_EQ(runOf(lastRow(left)), 160u);
    EXPECT_EQ(runOf(lastRow(right)), 480u);

    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 1);
    // Storing the value changes nothing by itself; this call makes slot 0 read it. The next
    // PreDisplay then swaps the runs, 480 on the left and 160 on the right.
    ASSERT_EQ(plugin.PostInitialize(0, 0, 1, &RequiredObject, 1), RESULT_OK);
    EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_OK);
    EXPECT_EQ(runOf(lastRow(left)), 480u);
    EXPECT_EQ(runOf(lastRow(right)), 160u);
    left->Release();
    right->Release();
}

TEST_F(DisplayHookOnRealDevice, WhereTheDevicesPaletteReadFailsEightBitPairsStayUntouched)
{
    // Wine's device never returns a palette; a device that does (Windows) is tested on the
    // palette device double instead.
    PALETTEENTRY entries[256] = {};
    // Tried on the device itself, not decided by platform, so the test runs wherever the read
    // really fails.
    if (device.Device()->GetPaletteEntries(0, entries) == D3D_OK)
        GTEST_SKIP() << "this device's palette can be read";
    for (const FormatRule &f : FormatRules) {
        if (f.depth != 8) continue;
        SCOPED_TRACE(f.name);
        // Bytes per pixel come from size and not from depth, which here only selects the formats.
        const uint32_t size = f.size;
        IDirect3DSurface8 *left = device.CreateImageSurface(64, 8, f.code);
        IDirect3DSurface8 *right = device.CreateImageSurface(64, 8, f.code);
        ASSERT_TRUE(left && right);
        FillSurfaceWithPattern(left, 64 * size);
        FillSurfaceWithPattern(right, 64 * size);
        // One copy serves for both images, since they were filled with the same pattern.
        std::vector<uint8_t> before = ReadSurface(left, 64 * size);

        EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_PALETTE_MISMATCH);
        // Without a device there is no palette to search, and the result is the same as for a
        // failed read.
        EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, left, right), RESULT_PALETTE_MISMATCH);
        EXPECT_EQ(ReadSurface(left, 64 * size), before);
        EXPECT_EQ(ReadSurface(right, 64 * size), before);
        left->Release();
        right->Release();
    }
}

TEST_F(DisplayHook, P8PairOnAPaletteDeviceGetsWhiteOnBlack)
{
    Palette palette = GreyPalette();
    // Exact black and white are put at the two ends of the palette, so the expected pixels are
    // index 0 for black and index 255 for white.
    palette[0] = {0, 0, 0, 0};
    palette[255] = {255, 255, 255, 0};
    PaletteDevice device(palette);
    const FormatRule p8 = RuleFor(D3DFMT_P8);
    SurfaceDouble left(p8.code, 100, 3, p8.size, 4), right(p8.code, 100, 3, p8.size, 4);
    ExpectedMemory expectedLeft(left), expectedRight(right);
    // A width of 100 splits at 25 on the left and 75 on the right; row 2 is the last of three.
    expectedLeft.Paint(2, 0, 25, StoredPixel(p8, 255), p8.size);
    expectedLeft.Paint(2, 25, 100, StoredPixel(p8, 0), p8.size);
    expectedRight.Paint(2, 0, 75, StoredPixel(p8, 255), p8.size);
    expectedRight.Paint(2, 75, 100, StoredPixel(p8, 0), p8.size);
    // Slot 3 is the highest one accepted; the next test has slot 4 refused.
    EXPECT_EQ(plugin.PreDisplay(0, 3, device.Device(), &left, &right), RESULT_OK);
    EXPECT_TRUE(expectedLeft.Matches());
    EXPECT_TRUE(expectedRight.Matches());
}

TEST_F(DisplayHook, RefusedCallsDrawNothing)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 32, 4, 4), right(D3DFMT_X8R8G8B8, 32, 4, 4);
    // One pixel narrower than its partner, the smallest difference in width the size check must
    // catch.
    SurfaceDouble narrower(D3DFMT_X8R8G8B8, 31, 4, 4);
    ExpectedMemory untouchedLeft(left), untouchedRight(right);
    EXPECT_EQ(plugin.PreDisplay(0, 4, nullptr, &left, &right), RESULT_BAD_ARGUMENT);
    // The largest slot number would read as -1 in a signed comparison and slip under an upper
    // limit.
    EXPECT_EQ(plugin.PreDisplay(0, 0xFFFFFFFF, nullptr, &left, &right), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, nullptr, &right), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, nullptr), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, &narrower), RESULT_BAD_GEOMETRY);
    // No lock at all means the refusal comes before any drawing starts, not after a first fill.
    EXPECT_EQ(left.Locks() + right.Locks() + narrower.Locks(), 0u);
    EXPECT_TRUE(untouchedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

TEST_F(DisplayHook, RightLockRefusedLeavesTheLeftImageMarked)
{
    const FormatRule r5g6b5 = RuleFor(D3DFMT_R5G6B5);
    SurfaceDouble left(r5g6b5.code, 40, 2, r5g6b5.size), right(r5g6b5.code, 40, 2, r5g6b5.size);
    // Refused from the very first lock, so nothing can reach the right image.
    right.RefuseLocksFrom(0);
    ExpectedMemory expectedLeft(left), untouchedRight(right);
    // The left image is painted first and is not restored when the right one fails: 10 of its 40
    // pixels are blue, the rest black.
    expectedLeft.Paint(1, 0, 10, StoredPixel(r5g6b5, COLOUR_BLUE), r5g6b5.size);
    expectedLeft.Paint(1, 10, 40, 0, r5g6b5.size);
    // The null device does no harm here, because a 16-bit colour is packed from the format and
    // needs no palette.
    EXPECT_EQ(plugin.PreDisplay(0, 1, nullptr, &left, &right), RESULT_LOCK_FAILED);
    EXPECT_TRUE(expectedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

TEST_F(DisplayHook, RectangleHookMarksBothImagesOfOneSideBySideSurface)
{
    SurfaceDouble surface(D3DFMT_X8R8G8B8, 640, 240, 4);
    ExpectedMemory expected(surface);
    expected.Paint(239, 0, 80, 0x000000FF, 4);
    expected.Paint(239, 80, 320, 0, 4);
    // The right image's run is measured from its own rectangle: it starts at 320 and is three
    // quarters of 320 long, so it ends at 560.
    expected.Paint(239, 320, 560, 0x000000FF, 4);
    expected.Paint(239, 560, 640, 0, 4);
    RECT leftRect = {0, 0, 320, 240}, rightRect = {320, 0, 640, 240};
    EXPECT_EQ(plugin.PreDisplayRect(0, 0, nullptr, &surface, &leftRect, &surface, &rightRect),
              RESULT_OK);
    EXPECT_TRUE(expected.Matches());
    // Each image takes two fills, the run and the black remainder, and each fill has a lock of its
    // own.
    EXPECT_EQ(surface.Locks(), 4u);
    EXPECT_EQ(surface.Unlocks(), 4u);
    EXPECT_TRUE(surface.UsedAsExpected()) << "each lock is released before the next";
}

TEST_F(DisplayHook, RectangleHookHasTheGeometryChecksOfThePainter)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 64, 64, 4), right(D3DFMT_X8R8G8B8, 64, 64, 4);
    ExpectedMemory untouchedLeft(left), untouchedRight(right);
    // The 41-pixel rectangle still fits the 64-pixel surface, so it is refused for differing from
    // its partner. The inverted one is passed for both images, so the sizes agree and the refusal
    // must come from its left edge lying beyond its right.
    RECT good = {0, 0, 40, 40}, wider = {0, 0, 41, 40}, inverted = {40, 0, 0, 40};
    EXPECT_EQ(plugin.PreDisplayRect(0, 0, nullptr, &left, nullptr, &right, &good), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplayRect(0, 0, nullptr, &left, &good, nullptr, &good), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplayRect(0, 0, nullptr, &left, &good, &right, &wider), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplayRect(0, 0, nullptr, &left, &inverted, &right, &inverted),
              RESULT_BAD_GEOMETRY);
    EXPECT_EQ(left.Locks() + right.Locks(), 0u);
    EXPECT_TRUE(untouchedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

// How a surface double lies: the pitch its lock reports (a row of pixels is 256 bytes),
// whether its GetDesc fails after writing a size of 4096 x 4097 pixels, or after writing its
// true format and size (which a painter that believed it could draw with), and whether its
// lock succeeds with no pixels (a null pBits).
struct Lie {
    int32_t pitch;
    // writesTrueSize matters only together with descriptionFails; it chooses what is left in the
    // description when the call fails.
    bool descriptionFails, writesTrueSize, noPixels;
};
// 256 is 64 pixels of 4 bytes, the tightest pitch that holds a row. 128 would make rows overlap,
// while -256 is as roomy as 256 and merely runs upwards.
const Lie Honest = {256, false, false, false}, ShortPitch = {128, false, false, false},
          BottomUp = {-256, false, false, false}, FailedDescription = {256, true, false, false},
          FailedTrueDescription = {256, true, true, false}, NoPixels = {256, false, false, true};

struct LyingSurfaceCase {
    const char *label;
    Lie left, right;
    bool rectangleHook;
    ResultCode result;
    // Kept apart from result, because a failure on the right image comes after the left one has
    // been marked.
    bool leftMarked, rightMarked;
};

TEST_F(DisplayHook, SurfacesThatLieAboutThemselvesAreRefusedUnwritten)
{
    // Two failed descriptions both read as 0 x 0, so the sizes agree and format 0 is what gets
    // refused. With rectangles the sizes compared are those of the rectangles, so a failed
    // description is noticed only when its own image is drawn; on the right that leaves the left
    // image marked.
    const LyingSurfaceCase cases[] = {
        {"both descriptions fail", FailedDescription, FailedDescription, false, RESULT_BAD_ARGUMENT, false, false},
        // One failing description on the whole-surface hook: that surface reads as 0 x 0, so the
        // sizes differ and the result is the geometry's, not the format's. These two rows guard
        // what already worked.
        {"left description fails", FailedTrueDescription, Honest, false, RESULT_BAD_GEOMETRY, false, false},
        {"right description fails", Honest, FailedTrueDescription, false, RESULT_BAD_GEOMETRY, false, false},
        {"left description fails, rectangles given", FailedDescription, Honest, true, RESULT_BAD_ARGUMENT, false, false},
        {"right description fails, rectangles given", Honest, FailedDescription, true, RESULT_BAD_ARGUMENT, true, false},
        {"left pitch half a row", ShortPitch, Honest, false, RESULT_LOCK_FAILED, false, false},
        {"right pitch half a row", Honest, ShortPitch, false, RESULT_LOCK_FAILED, true, false},
        {"bottom-up pair", BottomUp, BottomUp, false, RESULT_OK, true, true},
        {"left lock without pixels", NoPixels, Honest, false, RESULT_LOCK_FAILED, false, false},
        {"right lock without pixels, rectangles given", Honest, NoPixels, true, RESULT_LOCK_FAILED, true, false},
    };
    const uint32_t width = 64, height = 4;
    const FormatRule x8r8g8b8 = RuleFor(D3DFMT_X8R8G8B8);
    for (const LyingSurfaceCase &c : cases) {
        SCOPED_TRACE(c.label);
        SurfaceDouble left(x8r8g8b8.code, width, height, SurfaceDouble::LockPitch{c.left.pitch});
        SurfaceDouble right(x8r8g8b8.code, width, height, SurfaceDouble::LockPitch{c.right.pitch});
        for (auto [surface, lie] : {std::pair<SurfaceDouble *, Lie>{&left, c.left}, {&right, c.right}}) {
            if (lie.descriptionFails)
                surface->FailDescriptions(x8r8g8b8.code, lie.writesTrueSize ? width : 4096,
                                          lie.writesTrueSize ? height : 4097);
            if (lie.noPixels) surface->LockWithoutPixels();
        }
        // Recorded after the lies are set up and before the hook runs; an image that is not
        // painted below must stay exactly as it is here.
        ExpectedMemory expectedLeft(left), expectedRight(right);
        uint32_t blue = StoredPixel(x8r8g8b8, COLOUR_BLUE);
        if (c.leftMarked) {
            expectedLeft.Paint(height - 1, 0, 16, blue, 4);
            expectedLeft.Paint(height - 1, 16, width, 0, 4);
        }
        if (c.rightMarked) {
            expectedRight.Paint(height - 1, 0, 48, blue, 4);
            expectedRight.Paint(height - 1, 48, width, 0, 4);
        }

        // Covers the whole surface, so both hooks should produce the same runs of 16 and 48
        // pixels.
        RECT rect = {0, 0, LONG(width), LONG(height)};
        EXPECT_EQ(c.rectangleHook ? plugin.PreDisplayRect(0, 0, nullptr, &left, &rect, &right, &rect)
                                  : plugin.PreDisplay(0, 0, nullptr, &left, &right),
                  c.result);
        EXPECT_TRUE(expectedLeft.Matches());
        EXPECT_TRUE(expectedRight.Matches());
        EXPECT_FALSE(left.Locked() || right.Locked()) << "a surface was left locked";
        // The result code alone would not show a lock that was taken and handed back, so the count
        // is checked as well.
        if (c.left.descriptionFails) {
            EXPECT_EQ(left.Locks(), 0u);
        }
        if (c.right.descriptionFails) {
            EXPECT_EQ(right.Locks(), 0u);
        }
    }
}

// Through a null pBits the last row of a surface lies at Pitch x (Height - 1), which on a tall
// surface is memory the host may well own. Here it does: a block at a low address, committed
// and patterned by the test, where the left image's last row would land.
TEST_F(DisplayHook, ALockWithoutPixelsLeavesTheHostsMemoryAlone)
{
    // Windows reserves address space in steps of 64 KB, so the search moves by that much and
    // starts at the lowest address it can hand out.
    const size_t blockSize = 0x10000;
    uint8_t *block = nullptr;
    for (uintptr_t address = 0x10000; !block && address < 0x4000000; address += blockSize)
        block = static_cast<uint8_t *>(VirtualAlloc(reinterpret_cast<void *>(address), blockSize,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr) << "no free block below 64 MB";
    for (size_t i = 0; i < blockSize; ++i) block[i] = PatternByte(i);
    // With a height of 2 the last row lies one pitch past the first, so from a null pointer it
    // lands on the block's first byte. Staying below 64 MB keeps the address a positive 32-bit
    // pitch, far wider than the 256 bytes of a row, so the pitch check cannot be what refuses it.
    const int32_t pitch = int32_t(reinterpret_cast<uintptr_t>(block));
    SurfaceDouble left(D3DFMT_X8R8G8B8, 64, 2, SurfaceDouble::LockPitch{pitch});
    SurfaceDouble right(D3DFMT_X8R8G8B8, 64, 2, SurfaceDouble::LockPitch{pitch});
    left.LockWithoutPixels();
    ExpectedMemory untouchedRight(right);

    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, &right), RESULT_LOCK_FAILED);
    size_t changed = 0;
    // The block is compared with the same pattern it was filled with, and counting the differences
    // reports how much was written.
    for (size_t i = 0; i < blockSize; ++i) changed += block[i] != PatternByte(i);
    EXPECT_EQ(changed, 0u) << "bytes of the host's block written through the null pixels";
    EXPECT_TRUE(untouchedRight.Matches());
    // A lock that succeeded without pixels must still be released.
    EXPECT_EQ(left.Locks(), left.Unlocks());
    VirtualFree(block, 0, MEM_RELEASE);
}

TEST_F(DisplayHook, NeverLoadsSettingsItself)
{
    ScopedSettingsKey key(2);
    key.SetDword("LeftLongWhite", 1);
    SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
    ExpectedMemory expectedLeft(left);
    // Of 8 pixels a quarter is 2; had the hook read the stored value, the run would be 6. With a
    // height of 1, row 0 is also the last row.
    expectedLeft.Paint(0, 0, 2, 0x000000FF, 4);
    expectedLeft.Paint(0, 2, 8, 0, 4);
    EXPECT_EQ(plugin.PreDisplay(0, 2, nullptr, &left, &right), RESULT_OK);
    EXPECT_TRUE(expectedLeft.Matches()) << "slot 2 was never loaded, so its eye order is 0";
}

} // namespace
