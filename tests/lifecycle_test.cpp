// The lifecycle hooks through the loaded module: argument checks before any registry read, the
// loading and unloading of a slot's settings, the queue output, and the no-op hooks' calling
// convention.
#include <gtest/gtest.h>

#include <functional>

#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"

namespace {

class Lifecycle : public testing::Test {
protected:
    void SetUp() override
    {
        for (unsigned slot = 0; slot < 4; ++slot) RemoveSettingsKey(slot);
        plugin = LoadPlugin();
        ASSERT_NE(plugin.PostInitialize, nullptr);
    }
    void TearDown() override { UnloadPlugin(plugin); }

    int LeftRun(uint32_t slot, bool rectangleHook = false) { return PaintedLeftRun(plugin, slot, rectangleHook); }

    PluginModule plugin;
};

struct InitialiseCase {
    const char *label;
    bool valueStored; // LeftLongWhite = 1 under slot 1's key
    std::function<ResultCode(const PluginModule &)> call;
    ResultCode result;
    int leftRunAfter; // slot 1's left run afterwards: 6 when the value was read
};

TEST_F(Lifecycle, InitialiseChecksItsArgumentsBeforeReadingTheSlot)
{
    void *object = &RequiredObject;
    const InitialiseCase cases[] = {
        {"PostInitialize reads the slot", true,
         [&](const PluginModule &p) { return p.PostInitialize(0, 1, 1, object, 1); }, RESULT_OK, 6},
        {"PostInitializeEx does the same", true,
         [&](const PluginModule &p) { return p.PostInitializeEx(0, 1, 1, object, 1); }, RESULT_OK, 6},
        {"any non-zero required values", true,
         [&](const PluginModule &p) { return p.PostInitialize(0xFFFFFFFF, 1, 0xFFFFFFFF, object, 0x80000000); },
         RESULT_OK, 6},
        {"no key for the slot still succeeds", false,
         [&](const PluginModule &p) { return p.PostInitialize(0, 1, 1, object, 1); }, RESULT_OK, 2},
        {"requiredA zero", true,
         [&](const PluginModule &p) { return p.PostInitialize(0, 1, 0, object, 1); }, RESULT_BAD_ARGUMENT, 2},
        {"requiredObject null", true,
         [&](const PluginModule &p) { return p.PostInitialize(0, 1, 1, nullptr, 1); }, RESULT_BAD_ARGUMENT, 2},
        {"requiredB zero", true,
         [&](const PluginModule &p) { return p.PostInitialize(0, 1, 1, object, 0); }, RESULT_BAD_ARGUMENT, 2},
        {"Ex with requiredA zero", true,
         [&](const PluginModule &p) { return p.PostInitializeEx(0, 1, 0, object, 1); }, RESULT_BAD_ARGUMENT, 2},
        {"Ex with requiredObject null", true,
         [&](const PluginModule &p) { return p.PostInitializeEx(0, 1, 1, nullptr, 1); }, RESULT_BAD_ARGUMENT, 2},
        {"Ex with requiredB zero", true,
         [&](const PluginModule &p) { return p.PostInitializeEx(0, 1, 1, object, 0); }, RESULT_BAD_ARGUMENT, 2},
    };
    for (const InitialiseCase &c : cases) {
        SCOPED_TRACE(c.label);
        UnloadPlugin(plugin);
        plugin = LoadPlugin();
        ScopedSettingsKey key(1);
        if (c.valueStored) key.SetDword("LeftLongWhite", 1);
        EXPECT_EQ(c.call(plugin), c.result);
        EXPECT_EQ(LeftRun(1), c.leftRunAfter);
    }
}

TEST_F(Lifecycle, SlotIndexOutOfRangeIsRefusedWithoutReadingAnySlot)
{
    ScopedSettingsKey key0(0), key3(3), key4(4);
    for (ScopedSettingsKey *key : {&key0, &key3, &key4}) key->SetDword("LeftLongWhite", 1);
    for (uint32_t slot : {4u, 0x100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(plugin.PostInitialize(0, slot, 1, &RequiredObject, 1), RESULT_BAD_ARGUMENT);
        EXPECT_EQ(plugin.PostInitializeEx(0, slot, 1, &RequiredObject, 1), RESULT_BAD_ARGUMENT);
    }
    for (uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(LeftRun(slot), 2) << "slot " << slot;
}

TEST_F(Lifecycle, InitialiseRereadsAChangedSettingEveryTime)
{
    ScopedSettingsKey key(2);
    key.SetDword("LeftLongWhite", 1);
    ASSERT_EQ(plugin.PostInitialize(0, 2, 1, &RequiredObject, 1), RESULT_OK);
    EXPECT_EQ(LeftRun(2), 6);
    key.SetDword("LeftLongWhite", 0);
    ASSERT_EQ(plugin.PostInitialize(0, 2, 1, &RequiredObject, 1), RESULT_OK);
    EXPECT_EQ(LeftRun(2), 2);
}

TEST_F(Lifecycle, DeinitialiseUnloadsButKeepsTheEyeOrder)
{
    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 1);
    ASSERT_EQ(plugin.PostInitialize(0, 0, 1, &RequiredObject, 1), RESULT_OK);
    key.SetDword("LeftLongWhite", 0);
    EXPECT_EQ(LeftRun(0, /*rectangleHook=*/true), 6) << "loaded: the rectangle hook does not read";

    EXPECT_EQ(plugin.PreDeinitialize(0xFFFFFFFF, 0), RESULT_OK);
    EXPECT_EQ(LeftRun(0), 6) << "the whole-surface hook keeps the eye order it had";
    EXPECT_EQ(LeftRun(0, /*rectangleHook=*/true), 2) << "unloaded: the rectangle hook reads again";
}

TEST_F(Lifecycle, DeinitialiseOutOfRangeTouchesNoSlot)
{
    ScopedSettingsKey key(3);
    key.SetDword("LeftLongWhite", 1);
    ASSERT_EQ(plugin.PostInitialize(0, 3, 1, &RequiredObject, 1), RESULT_OK);
    key.SetDword("LeftLongWhite", 0);
    for (uint32_t slot : {4u, 0xFFFFFFFFu})
        EXPECT_EQ(plugin.PreDeinitialize(0, slot), RESULT_BAD_ARGUMENT) << "slot " << slot;
    EXPECT_EQ(LeftRun(3, /*rectangleHook=*/true), 6) << "slot 3 is still loaded";
}

TEST_F(Lifecycle, PreQueueClearsTheHostsOutput)
{
    uint32_t queue = 7;
    EXPECT_EQ(plugin.PreQueue(1, 2, 3, 4, 5, 6, 7, &queue), RESULT_OK);
    EXPECT_EQ(queue, 0u);
    EXPECT_EQ(plugin.PreQueue(0xFFFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF, nullptr), RESULT_OK);
}

// Pushes `count` arguments, calls the hook, and reports how many bytes of arguments were still
// on the stack when it returned. A __cdecl hook leaves them all for the caller to remove.
uint32_t ArgumentBytesLeftByHook(void *hook, uint32_t count, ResultCode *result)
{
    uint32_t left;
    asm volatile("movl %%esp, %%esi\n\t"
                 "movl %[count], %%ecx\n"
                 "1:\n\t"
                 "testl %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl $0xA5A5A5A5\n\t"
                 "decl %%ecx\n\t"
                 "jmp 1b\n"
                 "2:\n\t"
                 "call *%[hook]\n\t"
                 "movl %%esi, %%edx\n\t"
                 "subl %%esp, %%edx\n\t"
                 "movl %%esi, %%esp\n\t"
                 : "=a"(*result), "=d"(left)
                 : [hook] "b"(hook), [count] "D"(count)
                 : "ecx", "esi", "memory", "cc");
    return left;
}

TEST_F(Lifecycle, HooksThatReadNoArgumentAcceptWhateverTheHostPasses)
{
    struct {
        const char *name;
        void *hook;
    } const hooks[] = {
        {"PreStart", reinterpret_cast<void *>(plugin.PreStart)},
        {"PostStart", reinterpret_cast<void *>(plugin.PostStart)},
        {"PostQueue", reinterpret_cast<void *>(plugin.PostQueue)},
        {"PostDisplay", reinterpret_cast<void *>(plugin.PostDisplay)},
        {"PrePause", reinterpret_cast<void *>(plugin.PrePause)},
        {"PostPause", reinterpret_cast<void *>(plugin.PostPause)},
        {"Configure", reinterpret_cast<void *>(plugin.Configure)},
    };
    for (const auto &h : hooks) {
        ASSERT_NE(h.hook, nullptr) << h.name;
        for (uint32_t count : {0u, 1u, 8u}) {
            ResultCode result = 0xDEAD;
            EXPECT_EQ(ArgumentBytesLeftByHook(h.hook, count, &result), 4 * count)
                << h.name << " with " << count << " arguments";
            EXPECT_EQ(result, RESULT_OK) << h.name;
        }
    }
    // A hook that reads its arguments leaves them on the stack too.
    ResultCode result = 0xDEAD;
    EXPECT_EQ(ArgumentBytesLeftByHook(reinterpret_cast<void *>(plugin.PreDeinitialize), 2, &result), 8u);
    EXPECT_EQ(result, RESULT_BAD_ARGUMENT) << "slot 0xA5A5A5A5 is out of range";
}

} // namespace
