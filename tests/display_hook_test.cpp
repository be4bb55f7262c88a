// QEL_DD8PreDisplay through the loaded module, as a host calls it: on real Direct3D 8 image
// surfaces of a real device, and on surface doubles where a surface must misbehave.
#include <gtest/gtest.h>

#include "support/device_double.h"
#include "support/plugin_module.h"
#include "support/real_device.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"
#include "support/surface_image.h"

namespace {

class DisplayHook : public testing::Test {
protected:
    void SetUp() override
    {
        plugin = LoadPlugin();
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
        DisplayHook::SetUp();
        ASSERT_NE(device.Device(), nullptr) << "no Direct3D 8 device on this display";
    }
    RealDevice device;
};

struct RealFormat {
    D3DFORMAT format;
    uint32_t size;
    uint32_t blue; // the marker pixel
};

// Every pixel of the surface as the pattern left it, but for row `row`'s expected marker.
std::vector<uint8_t> PatternWithMarker(uint32_t width, uint32_t height, uint32_t size, uint32_t run,
                                       uint32_t marker)
{
    std::vector<uint8_t> bytes(size_t(width) * height * size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
    uint8_t *row = bytes.data() + size_t(height - 1) * width * size;
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t b = 0; b < size; ++b) row[x * size + b] = x < run ? uint8_t(marker >> (8 * b)) : 0;
    return bytes;
}

TEST_F(DisplayHookOnRealDevice, MarksRealSurfacesOfEveryFormatAWineDeviceDraws)
{
    const RealFormat formats[] = {
        {D3DFMT_R8G8B8, 3, 0x0000FF},   {D3DFMT_A8R8G8B8, 4, 0x000000FF},
        {D3DFMT_X8R8G8B8, 4, 0x000000FF}, {D3DFMT_R5G6B5, 2, 0x001F},
        {D3DFMT_X1R5G5B5, 2, 0x001F},   {D3DFMT_A1R5G5B5, 2, 0x001F},
        {D3DFMT_A4R4G4B4, 2, 0x000F},   {D3DFMT_X4R4G4B4, 2, 0x000F},
        {D3DFMT_A8R3G3B2, 2, 0x0003},
    };
    const uint32_t width = 64, height = 8;
    for (const RealFormat &f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        IDirect3DSurface8 *left = device.CreateImageSurface(width, height, f.format);
        IDirect3DSurface8 *right = device.CreateImageSurface(width, height, f.format);
        ASSERT_TRUE(left && right);
        FillSurfaceWithPattern(left, width * f.size);
        FillSurfaceWithPattern(right, width * f.size);

        EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_OK);
        EXPECT_EQ(ReadSurface(left, width * f.size), PatternWithMarker(width, height, f.size, 16, f.blue));
        EXPECT_EQ(ReadSurface(right, width * f.size), PatternWithMarker(width, height, f.size, 48, f.blue));
        left->Release();
        right->Release();
    }
}

TEST_F(DisplayHookOnRealDevice, FullFramePairFollowsTheSlotsEyeOrder)
{
    IDirect3DSurface8 *left = device.CreateImageSurface(640, 480, D3DFMT_X8R8G8B8);
    IDirect3DSurface8 *right = device.CreateImageSurface(640, 480, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(left && right);
    auto lastRow = [](IDirect3DSurface8 *surface) {
        std::vector<uint8_t> bytes = ReadSurface(surface, 640 * 4);
        return std::vector<uint32_t>(reinterpret_cast<uint32_t *>(bytes.data()) + 479 * 640,
                                     reinterpret_cast<uint32_t *>(bytes.data()) + 480 * 640);
    };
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
    ASSERT_EQ(plugin.PostInitialize(0, 0, 1, &RequiredObject, 1), RESULT_OK);
    EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_OK);
    EXPECT_EQ(runOf(lastRow(left)), 480u);
    EXPECT_EQ(runOf(lastRow(right)), 160u);
    left->Release();
    right->Release();
}

TEST_F(DisplayHookOnRealDevice, RealDeviceWithoutAReadablePaletteLeavesP8Untouched)
{
    // Wine's device never returns a palette, so an 8-bit pair must come back unmarked.
    for (D3DFORMAT format : {D3DFMT_P8, D3DFMT_A8P8}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        uint32_t size = format == D3DFMT_P8 ? 1 : 2;
        IDirect3DSurface8 *left = device.CreateImageSurface(64, 8, format);
        IDirect3DSurface8 *right = device.CreateImageSurface(64, 8, format);
        ASSERT_TRUE(left && right);
        FillSurfaceWithPattern(left, 64 * size);
        FillSurfaceWithPattern(right, 64 * size);
        std::vector<uint8_t> before = ReadSurface(left, 64 * size);

        EXPECT_EQ(plugin.PreDisplay(0, 0, device.Device(), left, right), RESULT_PALETTE_MISMATCH);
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
    palette[0] = {0, 0, 0, 0};
    palette[255] = {255, 255, 255, 0};
    PaletteDevice device(palette);
    SurfaceDouble left(D3DFMT_P8, 100, 3, 1, 4), right(D3DFMT_P8, 100, 3, 1, 4);
    ExpectedMemory expectedLeft(left), expectedRight(right);
    expectedLeft.Paint(2, 0, 25, 0xFF, 1);
    expectedLeft.Paint(2, 25, 100, 0x00, 1);
    expectedRight.Paint(2, 0, 75, 0xFF, 1);
    expectedRight.Paint(2, 75, 100, 0x00, 1);
    EXPECT_EQ(plugin.PreDisplay(0, 3, device.Device(), &left, &right), RESULT_OK);
    EXPECT_TRUE(expectedLeft.Matches());
    EXPECT_TRUE(expectedRight.Matches());
}

TEST_F(DisplayHook, RefusedCallsDrawNothing)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 32, 4, 4), right(D3DFMT_X8R8G8B8, 32, 4, 4);
    SurfaceDouble narrower(D3DFMT_X8R8G8B8, 31, 4, 4);
    ExpectedMemory untouchedLeft(left), untouchedRight(right);
    EXPECT_EQ(plugin.PreDisplay(0, 4, nullptr, &left, &right), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(plugin.PreDisplay(0, 0xFFFFFFFF, nullptr, &left, &right), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, nullptr, &right), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, nullptr), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(plugin.PreDisplay(0, 0, nullptr, &left, &narrower), RESULT_BAD_GEOMETRY);
    EXPECT_EQ(left.Locks() + right.Locks() + narrower.Locks(), 0u);
    EXPECT_TRUE(untouchedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

TEST_F(DisplayHook, RightLockRefusedLeavesTheLeftImageMarked)
{
    SurfaceDouble left(D3DFMT_R5G6B5, 40, 2, 2), right(D3DFMT_R5G6B5, 40, 2, 2);
    right.RefuseLocksFrom(0);
    ExpectedMemory expectedLeft(left), untouchedRight(right);
    expectedLeft.Paint(1, 0, 10, 0x001F, 2);
    expectedLeft.Paint(1, 10, 40, 0, 2);
    EXPECT_EQ(plugin.PreDisplay(0, 1, nullptr, &left, &right), RESULT_LOCK_FAILED);
    EXPECT_TRUE(expectedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
}

TEST_F(DisplayHook, NeverLoadsSettingsItself)
{
    ScopedSettingsKey key(2);
    key.SetDword("LeftLongWhite", 1);
    SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
    ExpectedMemory expectedLeft(left);
    expectedLeft.Paint(0, 0, 2, 0x000000FF, 4);
    expectedLeft.Paint(0, 2, 8, 0, 4);
    EXPECT_EQ(plugin.PreDisplay(0, 2, nullptr, &left, &right), RESULT_OK);
    EXPECT_TRUE(expectedLeft.Matches()) << "slot 2 was never loaded, so its eye order is 0";
}

} // namespace
