// The hooks of the host's cycle outside display and interlace: initialisation and
// deinitialisation load and unload a slot's settings; the others have nothing to do.
#include "plugin/plugin.h"
#include "settings/settings.h"

extern "C" ResultCode __cdecl QEL_DD8PostInitialize(uint32_t, uint32_t slotIndex,
                                                    uint32_t requiredA, void *requiredObject,
                                                    uint32_t requiredB)
{
    if (slotIndex >= SLOT_COUNT || requiredA == 0 || !requiredObject || requiredB == 0)
        return RESULT_BAD_ARGUMENT;
    // Every call reads again, so re-initialising picks up a changed setting.
    LoadSlotSettings(slotIndex);
    return RESULT_OK;
}

extern "C" ResultCode __cdecl QEL_DD8PostInitializeEx(uint32_t hostValue, uint32_t slotIndex,
                                                      uint32_t requiredA, void *requiredObject,
                                                      uint32_t requiredB)
{
    return QEL_DD8PostInitialize(hostValue, slotIndex, requiredA, requiredObject, requiredB);
}

extern "C" ResultCode __cdecl QEL_DD8PreDeinitialize(uint32_t, uint32_t slotIndex)
{
    if (slotIndex >= SLOT_COUNT) return RESULT_BAD_ARGUMENT;
    // The eye order stays: the frame-pair hook goes on using it until it is read again.
    SetSlotSettingsLoaded(slotIndex, false);
    return RESULT_OK;
}

extern "C" ResultCode __cdecl QEL_DD8PreQueue(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                              uint32_t, uint32_t, uint32_t *queueOut)
{
    if (queueOut) *queueOut = 0;
    return RESULT_OK;
}

// Nothing to do at these points of the host's cycle.
extern "C" ResultCode __cdecl QEL_DD8PreStart(void) { return RESULT_OK; }
extern "C" ResultCode __cdecl QEL_DD8PostStart(void) { return RESULT_OK; }
extern "C" ResultCode __cdecl QEL_DD8PostQueue(void) { return RESULT_OK; }
extern "C" ResultCode __cdecl QEL_DD8PostDisplay(void) { return RESULT_OK; }
extern "C" ResultCode __cdecl QEL_DD8PrePause(void) { return RESULT_OK; }
extern "C" ResultCode __cdecl QEL_DD8PostPause(void) { return RESULT_OK; }
// There is no configuration interface: the eye order comes only from the registry.
extern "C" ResultCode __cdecl QEL_DD8Configure(void) { return RESULT_OK; }
