// The eye-order settings: each slot's "LeftLongWhite" value, read (never written) from
// HKEY_LOCAL_MACHINE\SOFTWARE\QEL\FENNOCK\ZARBO\<slot>.
#pragma once

#include <stdint.h>

// The slot's eye order as the registry holds it now (0 when the key or value is missing); the
// slot's record is not touched.
uint32_t ReadLeftLongWhiteSetting(uint32_t slotIndex);

// Reads the slot's eye order afresh into its record, in a single store of the value found.
void ReadLeftLongWhite(uint32_t slotIndex);

// ReadLeftLongWhite, then marks the slot loaded whether or not a value was found.
void LoadSlotSettings(uint32_t slotIndex);
