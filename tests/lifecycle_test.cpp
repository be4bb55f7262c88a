// The lifecycle hooks through the loaded module: argument checks before any registry read, the
// loading and unloading of a slot's settings, the queue output, and every hook's calling
// convention.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/painted_eye_order.h"
#include "support/plugin_module.h"
#include "support/settings_registry.h"
#include "support/surface_double.h"

namespace {

// Calls the module's hooks and judges a slot's hidden state by what is painted next: a left run of
// 6 means the slot holds the stored LeftLongWhite of 1, a run of 2 means it does not. The tests
// write the registry, call an initialise or deinitialise hook, often change the registry again,
// and then paint, so that memory and registry give different runs. Painting goes through the
// whole-surface hook, which never reads settings here, or the rectangle hook, which reads them
// when the slot is not loaded. The last two tests bypass the C++ function types and call each hook
// from assembly to measure the stack. Every test starts with a newly loaded module and no settings
// keys.
class Lifecycle : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a test and the process, so a key left by an earlier run would turn
        // an expected 2 into a 6.
        for (unsigned slot = 0; slot < 4; ++slot) RemoveSettingsKey(slot);
        plugin = LoadPlugin();
        ASSERT_NE(plugin.PostInitialize, nullptr);
    }
    void TearDown() override { UnloadPlugin(plugin); }

    // The default whole-surface hook shows the eye order in memory; pass true to learn whether the
    // slot still counts as loaded.
    int LeftRun(uint32_t slot, bool rectangleHook = false) { return PaintedLeftRun(plugin, slot, rectangleHook); }

    PluginModule plugin;
};

struct InitialiseCase {
    const char *label;
    bool valueStored; // LeftLongWhite = 1 under slot 1's key
    // Takes the module as a parameter because the test loads a new one for each case.
    std::function<ResultCode(const PluginModule &)> call;
    ResultCode result;
    int leftRunAfter; // slot 1's left run afterwards: 6 when the value was read
};

TEST_F(Lifecycle, InitialiseChecksItsArgumentsBeforeReadingTheSlot)
{
    void *object = &RequiredObject;
    // Each refusal changes one argument of an accepted call and keeps the value stored, so a hook
    // that read the slot before checking would paint 6 instead of 2. The row without a stored
    // value also ends at 2, but with RESULT_OK.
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
        // Eye orders live in the module, so without a reload a refused case would still show the 6
        // loaded by an accepted one before it.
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
    // The values sit where a mishandled index could land: 4 or 0x100 cut to two bits gives slot 0,
    // 0xFFFFFFFF cut the same way or clamped gives slot 3, and slot 4 has a key of its own in case
    // the index is used as it is.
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
    // There is no PreDeinitialize in between: a slot that is already loaded must be read again,
    // not skipped.
    ASSERT_EQ(plugin.PostInitialize(0, 2, 1, &RequiredObject, 1), RESULT_OK);
    EXPECT_EQ(LeftRun(2), 2);
}

TEST_F(Lifecycle, DeinitialiseUnloadsButKeepsTheEyeOrder)
{
    ScopedSettingsKey key(0);
    key.SetDword("LeftLongWhite", 1);
    ASSERT_EQ(plugin.PostInitialize(0, 0, 1, &RequiredObject, 1), RESULT_OK);
    // From here memory says 6 and the registry says 2, so each run below shows which of them the
    // hook used.
    key.SetDword("LeftLongWhite", 0);
    EXPECT_EQ(LeftRun(0, /*rectangleHook=*/true), 6) << "loaded: the rectangle hook does not read";

    EXPECT_EQ(plugin.PreDeinitialize(0xFFFFFFFF, 0), RESULT_OK);
    // This check comes before the rectangle hook's, whose fresh read could replace the eye order
    // that is being checked.
    EXPECT_EQ(LeftRun(0), 6) << "the whole-surface hook keeps the eye order it had";
    EXPECT_EQ(LeftRun(0, /*rectangleHook=*/true), 2) << "unloaded: the rectangle hook reads again";
}

TEST_F(Lifecycle, DeinitialiseOutOfRangeTouchesNoSlot)
{
    ScopedSettingsKey key(3);
    key.SetDword("LeftLongWhite", 1);
    ASSERT_EQ(plugin.PostInitialize(0, 3, 1, &RequiredObject, 1), RESULT_OK);
    key.SetDword("LeftLongWhite", 0);
    // Slot 3 is the one at risk: clamping either index, or cutting 0xFFFFFFFF to two bits, would
    // unload it.
    for (uint32_t slot : {4u, 0xFFFFFFFFu})
        EXPECT_EQ(plugin.PreDeinitialize(0, slot), RESULT_BAD_ARGUMENT) << "slot " << slot;
    // Only the rectangle hook can tell: the whole-surface hook would paint 6 even after an unload.
    EXPECT_EQ(LeftRun(3, /*rectangleHook=*/true), 6) << "slot 3 is still loaded";
}

TEST_F(Lifecycle, PreQueueClearsTheHostsOutput)
{
    // Starts non-zero so that a hook that writes nothing is caught.
    uint32_t queue = 7;
    EXPECT_EQ(plugin.PreQueue(1, 2, 3, 4, 5, 6, 7, &queue), RESULT_OK);
    EXPECT_EQ(queue, 0u);
    // A null output pointer must be accepted, with nothing written.
    EXPECT_EQ(plugin.PreQueue(0xFFFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF, nullptr), RESULT_OK);
}

// Pushes `count` 32-bit arguments as a C caller does (arguments[0] last, next to the return
// address), calls the hook, and reports how many bytes of arguments were still on the stack
// when it returned. A __cdecl hook leaves them all for the caller to remove; a __stdcall one
// would have removed its own.
uint32_t ArgumentBytesLeftByHook(void *hook, const uint32_t *arguments, uint32_t count, ResultCode *result)
{
    uint32_t left;
    // ESI keeps the stack pointer from before the pushes; the called function must preserve it.
    // With count 3 the loop pushes arguments[2], [1], [0]. After the call ESI minus ESP is 12 if
    // the hook left its arguments and 0 if it removed them; ESP is then restored from ESI, so
    // either kind of hook returns here with a balanced stack. ECX is an in-out operand because the
    // loop counts it down, and the memory clobber is needed because hooks read and write through
    // pointers the compiler cannot see.
    asm volatile("movl %%esp, %%esi\n"
                 "1:\n\t"
                 "testl %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%%edi,%%ecx,4)\n\t"
                 "decl %%ecx\n\t"
                 "jmp 1b\n"
                 "2:\n\t"
                 "call *%%ebx\n\t"
                 "movl %%esi, %%edx\n\t"
                 "subl %%esp, %%edx\n\t"
                 "movl %%esi, %%esp\n\t"
                 : "=a"(*result), "=d"(left), "+c"(count)
                 : "b"(hook), "D"(arguments)
                 : "esi", "memory", "cc");
    return left;
}

// Loses nothing only where pointers are 32 bits wide, which the assembly above requires anyway.
uint32_t Argument(const void *pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }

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
    const uint32_t arguments[8] = {0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5,
                                   0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5};
    for (const auto &h : hooks) {
        ASSERT_NE(h.hook, nullptr) << h.name;
        // The expected remainders are 0, 4 and 32 bytes. A hook that removed a fixed number of
        // bytes would miss them; with no arguments pushed the difference would even wrap below
        // zero.
        for (uint32_t count : {0u, 1u, 8u}) {
            ResultCode result = 0xDEAD;
            EXPECT_EQ(ArgumentBytesLeftByHook(h.hook, arguments, count, &result), 4 * count)
                << h.name << " with " << count << " arguments";
            EXPECT_EQ(result, RESULT_OK) << h.name;
        }
    }
}

// Each hook that takes arguments, called with its own count of them, valid ones: it succeeds
// (so it read them where a C caller put them) and leaves them all on the stack.
TEST_F(Lifecycle, HooksThatTakeArgumentsLeaveThemForTheCallerToRemove)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 8, 1, 4), right(D3DFMT_X8R8G8B8, 8, 1, 4);
    RECT rect = {0, 0, 8, 1};
    uint32_t queue = 7;
    const uint32_t object = Argument(&RequiredObject);
    // The rows run in order and depend on it: InterlaceStart comes before the reversal, and
    // InterlaceStop ends the session before TearDown unloads the module.
    struct {
        const char *name;
        void *hook;
        std::vector<uint32_t> arguments;
    } const hooks[] = {
        {"PostInitialize", reinterpret_cast<void *>(plugin.PostInitialize), {0, 1, 1, object, 1}},
        {"PostInitializeEx", reinterpret_cast<void *>(plugin.PostInitializeEx), {0, 1, 1, object, 1}},
        {"PreDeinitialize", reinterpret_cast<void *>(plugin.PreDeinitialize), {0, 1}},
        {"PreQueue", reinterpret_cast<void *>(plugin.PreQueue), {1, 2, 3, 4, 5, 6, 7, Argument(&queue)}},
        {"PreDisplay", reinterpret_cast<void *>(plugin.PreDisplay), {0, 0, 0, Argument(&left), Argument(&right)}},
        {"PreDisplayRect", reinterpret_cast<void *>(plugin.PreDisplayRect),
         {0, 0, 0, Argument(&left), Argument(&rect), Argument(&right), Argument(&rect)}},
        {"InterlaceStart", reinterpret_cast<void *>(plugin.InterlaceStart), {0, 0}},
        {"InterlaceReversed", reinterpret_cast<void *>(plugin.InterlaceReversed), {0, 0, 1}},
        {"InterlaceStop", reinterpret_cast<void *>(plugin.InterlaceStop), {0, 0}},
    };
    for (const auto &h : hooks) {
        SCOPED_TRACE(testing::Message() << h.name << " with its " << h.arguments.size() << " arguments");
        ASSERT_NE(h.hook, nullptr);
        ResultCode result = 0xDEAD;
        EXPECT_EQ(ArgumentBytesLeftByHook(h.hook, h.arguments.data(), uint32_t(h.arguments.size()), &result),
                  4 * h.arguments.size());
        EXPECT_EQ(result, RESULT_OK);
    }
    EXPECT_EQ(queue, 0u) << "PreQueue wrote its output where its eighth argument pointed";
    // Both display hooks get slot 0, which has no key and is not initialised here, so the run is 2
    // although slot 1 was initialised above.
    EXPECT_EQ(PaintedRunLength(left), 2) << "PreDisplay and PreDisplayRect marked the pair";
}

} // namespace
