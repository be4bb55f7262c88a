// The eye-order settings in Wine's real registry, seen through QEL_DD8PreDisplayRect: which
// values are found, what they mean, when they are read, and reading them again while other
// threads mark pairs.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"
#include "support/surface_image.h"

namespace {

// Each case writes values under a slot's registry key, paints a pair of surfaces through the
// rectangle hook, and reads the eye order back from the length of the run on the left surface. The
// plug-in is loaded for each case and unloaded after it. A loaded slot keeps its eye order, so a
// case that needs the key read again calls PreDeinitialize before the next paint. The last case
// loads the slots through PostInitialize instead, and has one thread repeat that while four others
// mark pairs with PreDisplay.
class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        // Slot 4 is cleared too, since one case writes a key for it. A key left from an earlier
        // run would break the cases that expect 0 from a missing one.
        for (unsigned slot = 0; slot < 5; ++slot) RemoveSettingsKey(slot);
        plugin = LoadPlugin();
        ASSERT_NE(plugin.PreDisplayRect, nullptr);
    }
    void TearDown() override { UnloadPlugin(plugin); }

    // 0 or 1 as the rectangle hook paints the slot's eye order, -1 for anything else.
    int PaintedEyeOrder(uint32_t slot)
    {
        // Eye order 0 paints 2 pixels on the left surface and eye order 1 paints 6. The -1 matches
        // no expected value, so a failed paint cannot pass for an eye order.
        int run = PaintedLeftRun(plugin, slot, /*rectangleHook=*/true);
        return run == 2 ? 0 : run == 6 ? 1 : -1;
    }

    PluginModule plugin;
};

TEST_F(Settings, ValueIsFoundByNameInAnyLetterCase)
{
    for (const char *name : {"LeftLongWhite", "leftlongwhite", "LEFTLONGWHITE", "lEfTlOnGwHiTe"}) {
        SCOPED_TRACE(name);
        ScopedSettingsKey key(0);
        key.SetDword(name, 1);
        // The previous spelling left the slot loaded with 1. Without this unload the later rounds
        // would pass on that remembered value, even if their spelling were ignored.
        ASSERT_EQ(plugin.PreDeinitialize(0, 0), RESULT_OK);
        EXPECT_EQ(PaintedEyeOrder(0), 1);
    }
    ScopedSettingsKey key(0);
    // Unloading before the values are written is enough, because the key is read at the next
    // rectangle paint and not here.
    ASSERT_EQ(plugin.PreDeinitialize(0, 0), RESULT_OK);
    // A comparison cut to the stored name's length would accept the first of these, and one cut to
    // the wanted name's length would accept the second.
    key.SetDword("LeftLongWhit", 1);
    key.SetDword("LeftLongWhitee", 1);
    key.SetDword("LeftLong White", 1);
    EXPECT_EQ(PaintedEyeOrder(0), 0) << "only the exact name, ignoring case, counts";
}

struct ValueCase {
    const char *label;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*write)(ScopedSettingsKey &key);
    int eyeOrder;
};

TEST_F(Settings, FirstFourDataBytesAreTheNumberWhateverTheType)
{
    // Any nonzero number means eye order 1. 0x80000000 catches code that looks at the low byte
    // alone or tests for a value above zero as a signed number.
    const ValueCase cases[] = {
        {"REG_DWORD 1", [](ScopedSettingsKey &k) { k.SetDword("LeftLongWhite", 1); }, 1},
        {"REG_DWORD 0", [](ScopedSettingsKey &k) { k.SetDword("LeftLongWhite", 0); }, 0},
        {"REG_DWORD 0x80000000", [](ScopedSettingsKey &k) { k.SetDword("LeftLongWhite", 0x80000000); }, 1},
        {"REG_BINARY 01 00 00 00", [](ScopedSettingsKey &k) { k.SetBinary("LeftLongWhite", {1, 0, 0, 0}); }, 1},
        {"REG_BINARY of 8 bytes, first four zero",
         [](ScopedSettingsKey &k) { k.SetBinary("LeftLongWhite", {0, 0, 0, 0, 1, 1, 1, 1}); }, 0},
        {"REG_SZ \"0\" starts with the byte 0x30",
         [](ScopedSettingsKey &k) { k.SetString("LeftLongWhite", "0"); }, 1},
        {"REG_BINARY of one byte 01", [](ScopedSettingsKey &k) { k.SetBinary("LeftLongWhite", {1}); }, 1},
        {"a short value reads only its own bytes, not an earlier value's",
         [](ScopedSettingsKey &k) {
             // This value is enumerated first and fills four bytes with 0xFF. If three of them
             // survived behind the single zero byte below, the number would be 0xFFFFFF00 and the
             // eye order 1 instead of 0.
             k.SetBinary("Earlier", {0xFF, 0xFF, 0xFF, 0xFF});
             k.SetBinary("LeftLongWhite", {0});
         },
         0},
        {"empty REG_BINARY", [](ScopedSettingsKey &k) { k.SetBinary("LeftLongWhite", {}); }, 0},
        {"other values around it",
         [](ScopedSettingsKey &k) {
             // The neighbours hold 0, so taking the number from either of them would show as eye
             // order 0.
             k.SetDword("RightLongWhite", 0);
             k.SetDword("LeftLongWhite", 1);
             k.SetDword("Zebra", 0);
         },
         1},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.label);
        ScopedSettingsKey key(1);
        c.write(key);
        ASSERT_EQ(plugin.PreDeinitialize(0, 1), RESULT_OK);
        EXPECT_EQ(PaintedEyeOrder(1), c.eyeOrder);
    }
}

TEST_F(Settings, AValueTheEnumerationCannotReadHidesTheValuesAfterIt)
{
    // Windows enumerates values in the order they were created, Wine sorted by name: these
    // come first either way.
    const std::string name79(79, 'A'), name80(80, 'A');
    // The cases sit on both sides of each limit. LeftLongWhite is 1 in all four, so an expected 0
    // means the search ended before reaching it.
    struct {
        const char *label;
        std::string before;
        std::vector<BYTE> data;
        int eyeOrder;
    } const cases[] = {
        {"a 79-character name is read past", name79, {0}, 1},
        {"an 80-character name hides it", name80, {0}, 0},
        {"256 bytes of data are read past", "Big", std::vector<BYTE>(256, 7), 1},
        {"257 bytes of data hide it", "Big", std::vector<BYTE>(257, 7), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ScopedSettingsKey key(0);
        key.SetBinary(c.before, c.data);
        key.SetDword("LeftLongWhite", 1);
        ASSERT_EQ(plugin.PreDeinitialize(0, 0), RESULT_OK);
        EXPECT_EQ(PaintedEyeOrder(0), c.eyeOrder);
    }
}

TEST_F(Settings, MissingKeyOrValueGivesZeroAndStillMarksTheSlotLoaded)
{
    // No key at all: eye order 0, and the slot counts as loaded...
    EXPECT_EQ(PaintedEyeOrder(2), 0);
    ScopedSettingsKey key(2);
    key.SetDword("LeftLongWhite", 1);
    // ...so a value written afterwards is not seen until the slot is unloaded.
    EXPECT_EQ(PaintedEyeOrder(2), 0);
    ASSERT_EQ(plugin.PreDeinitialize(0, 2), RESULT_OK);
    EXPECT_EQ(PaintedEyeOrder(2), 1);

    // Here the key exists but lacks the value. Slot 3 has not been painted in this case yet, so it
    // needs no unload first.
    ScopedSettingsKey withoutValue(3);
    withoutValue.SetDword("SomethingElse", 1);
    EXPECT_EQ(PaintedEyeOrder(3), 0);
}

TEST_F(Settings, EachSlotReadsItsOwnKey)
{
    ScopedSettingsKey slot3(3);
    slot3.SetDword("LeftLongWhite", 1);
    // The slot with the stored 1 is painted first, so an eye order shared between slots would show
    // up in the two paints after it.
    EXPECT_EQ(PaintedEyeOrder(3), 1);
    EXPECT_EQ(PaintedEyeOrder(2), 0);
    EXPECT_EQ(PaintedEyeOrder(0), 0);
}

TEST_F(Settings, RectangleHookLoadsOnceUntilTheSlotIsUnloaded)
{
    ScopedSettingsKey key(1);
    key.SetDword("LeftLongWhite", 1);
    EXPECT_EQ(PaintedEyeOrder(1), 1);
    key.SetDword("LeftLongWhite", 0);
    EXPECT_EQ(PaintedEyeOrder(1), 1) << "a loaded slot is not read again";
    ASSERT_EQ(plugin.PreDeinitialize(0, 1), RESULT_OK);
    EXPECT_EQ(PaintedEyeOrder(1), 0) << "read again after the slot was unloaded";
}

TEST_F(Settings, SlotFourIsRefusedAndNothingIsLoaded)
{
    // Slot 0 stores 1 so that a refused call that loaded it by mistake would change the last
    // check's run from 2 to 6.
    ScopedSettingsKey key0(0), key4(4);
    key0.SetDword("LeftLongWhite", 1);
    key4.SetDword("LeftLongWhite", 1);
    SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
    ExpectedMemory untouchedLeft(left), untouchedRight(right);
    RECT rect = {0, 0, 8, 1};
    // 4 is the first number past the valid slots. 0xFFFFFFFF is -1 as a signed number and would
    // pass a signed test for "less than 4".
    for (uint32_t slot : {4u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        EXPECT_EQ(plugin.PreDisplayRect(0, slot, nullptr, &left, &rect, &right, &rect),
                  RESULT_BAD_ARGUMENT)
            << "slot " << slot;
    // Unchanged memory alone would not rule out a lock without a write. No locks at all shows that
    // the refusal comes before the surfaces are used.
    EXPECT_EQ(left.Locks() + right.Locks(), 0u);
    EXPECT_TRUE(untouchedLeft.Matches());
    EXPECT_TRUE(untouchedRight.Matches());
    // The whole-surface hook never loads; slot 0 still has its zeroed eye order.
    EXPECT_EQ(PaintedLeftRun(plugin, 0), 2);
}

TEST_F(Settings, ReadingSlotsAgainNeverShowsAMarkingThreadAnotherEyeOrder)
{
    // Every slot stores eye order 1, so a pair marked with eye order 0 can only come from a
    // slot record that held something other than the value read, however briefly.
    std::vector<std::unique_ptr<ScopedSettingsKey>> keys;
    for (uint32_t slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot) {
        // The keys stay in the vector until the threads are joined, because the values must be
        // there for every repeated read.
        keys.emplace_back(new ScopedSettingsKey(slot));
        keys.back()->SetDword("LeftLongWhite", 1);
        // PreDisplay does not load a slot, so all of them must be loaded before the markers start.
        // An unloaded slot would paint eye order 0 and count as wrong.
        ASSERT_EQ(plugin.PostInitialize(0, slot, 1, &RequiredObject, 1), RESULT_OK);
    }

    const long pairsPerThread = 100000;
    // `marking` has to be true before the rereader starts. Otherwise its loop could end without a
    // round, and the wait for `rereading` would never finish.
    std::atomic<bool> rereading{false}, marking{true};
    std::atomic<long> wrongPairs{0}, rereads{0}, failedReads{0};
    // The fifth thread initialises the slots again and again with the registry unchanged.
    std::thread rereader([&] {
        while (marking) {
            for (uint32_t slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot)
                if (plugin.PostInitialize(0, slot, 1, &RequiredObject, 1) != RESULT_OK) ++failedReads;
            ++rereads;
            rereading = true;
        }
    });
    while (!rereading) std::this_thread::yield();
    std::vector<std::thread> markers;
    // `slot` is captured by value because the loop changes it while the threads run. The other
    // captures are references to locals that outlive the joins.
    for (uint32_t slot = 0; slot < QEL_DD8_SLOT_COUNT; ++slot)
        markers.emplace_back([&, slot] {
            // Each thread paints its own surfaces, so a wrong run cannot come from another
            // marker's painting.
            SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
            for (long pair = 0; pair < pairsPerThread; ++pair) {
                bool marked = plugin.PreDisplay(0, slot, nullptr, &left, &right) == RESULT_OK;
                if (!marked || PaintedRunLength(left) != 6 || PaintedRunLength(right) != 2) ++wrongPairs;
            }
        });
    for (std::thread &marker : markers) marker.join();
    // Cleared only after the last marker has finished, so the rereader is not told to stop while
    // pairs are still being marked.
    marking = false;
    rereader.join();

    EXPECT_EQ(failedReads, 0);
    EXPECT_EQ(wrongPairs, 0) << "of " << QEL_DD8_SLOT_COUNT * pairsPerThread << " pairs";
    EXPECT_GT(rereads, 10) << "the slots must be read again many times while the pairs are marked";
    std::printf("%ld rounds of four slot reads while %ld pairs were marked\n", long(rereads),
                QEL_DD8_SLOT_COUNT * pairsPerThread);
}

} // namespace
