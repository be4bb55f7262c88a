// The round-robin hook workload.
#include "support/hook_workout.h"

#include <functional>
#include <vector>

#include "support/device_double.h"
#include "support/surface_double.h"

// Calls the plug-in's hooks in a fixed order, round after round, until at least `calls` calls are
// made, and returns how many did not give RESULT_OK. The hooks are lambdas that capture the locals
// by reference, so moving `slot` on at the end of a round changes what they all pass in the next.
// Some rounds also open the marker window before the hooks and close it after them.
long RunEveryHook(const PluginModule &p, long calls)
{
    SurfaceDouble left(D3DFMT_X8R8G8B8, 64, 4, 4), right(D3DFMT_X8R8G8B8, 64, 4, 4);
    SurfaceDouble leftP8(D3DFMT_P8, 64, 4, 1), rightP8(D3DFMT_P8, 64, 4, 1);
    Palette palette = GreyPalette();
    // These two entries give the otherwise grey palette exactly one black and one white.
    palette[0] = {0, 0, 0, 0};
    palette[255] = {255, 255, 255, 0};
    PaletteDevice device(palette);
    RECT rect = {0, 0, 64, 4};
    uint32_t queue = 0;
    uint32_t slot = 0;
    // PreDeinitialize unloads the slot in mid-round, so the PreDisplayRect at the end has to load
    // it again.
    const std::vector<std::function<bool()>> hooks = {
        [&] { return p.PostInitialize(0, slot, 1, &RequiredObject, 1) == RESULT_OK; },
        [&] { return p.PostInitializeEx(0, slot, 1, &RequiredObject, 1) == RESULT_OK; },
        [&] { return p.PreDeinitialize(0, slot) == RESULT_OK; },
        [&] { return p.PreStart() == RESULT_OK; },
        [&] { return p.PostStart() == RESULT_OK; },
        [&] { return p.PreQueue(0, 0, 0, 0, 0, 0, 0, &queue) == RESULT_OK; },
        [&] { return p.PostQueue() == RESULT_OK; },
        [&] { return p.PreDisplay(0, slot, nullptr, &left, &right) == RESULT_OK; },
        [&] { return p.PreDisplay(0, slot, device.Device(), &leftP8, &rightP8) == RESULT_OK; },
        [&] { return p.PostDisplay() == RESULT_OK; },
        [&] { return p.PrePause() == RESULT_OK; },
        [&] { return p.PostPause() == RESULT_OK; },
        [&] { return p.Configure() == RESULT_OK; },
        [&] { return p.InterlaceReversed(0, 0, slot & 1) == RESULT_OK; },
        [&] { return p.PreDisplayRect(0, slot, nullptr, &left, &rect, &right, &rect) == RESULT_OK; },
    };
    // Opening a window costs tens of milliseconds under Wine, so the marker window is opened and
    // closed every twentieth round only; while it is open, the reversals above repaint it.
    const std::vector<std::function<bool()>> windowHooks = {
        [&] { return p.InterlaceStart(0, 0) == RESULT_OK; },
        [&] {
            // Nothing else in this function pumps messages, so those waiting in the thread's queue
            // are dispatched here.
            bool ok = p.InterlaceStop(0, 0) == RESULT_OK;
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            return ok;
        },
    };
    long wrong = 0, made = 0;
    for (long round = 0; made < calls; ++round) {
        bool withWindow = round % 20 == 0;
        if (withWindow && !windowHooks[0]()) ++wrong;
        // The limit can end a round early. With `calls` at 20, round 0 makes 15 hook calls and 2
        // window calls, and round 1 stops after 3.
        for (size_t i = 0; i < hooks.size() && made < calls; ++i, ++made)
            if (!hooks[i]()) ++wrong;
        // Outside the limit check, so a window opened in a shortened round is still closed. That
        // can exceed the request: `calls` at 1 makes 3.
        if (withWindow && !windowHooks[1]()) ++wrong;
        made += withWindow ? 2 : 0;
        slot = (slot + 1) % QEL_DD8_SLOT_COUNT;
    }
    return wrong;
}
