// The eye-order settings: each slot's "LeftLongWhite" value, read (never written) from
// HKEY_LOCAL_MACHINE\SOFTWARE\QEL\FENNOCK\ZARBO\<slot>.
#pragma once

#include <stdint.h>

// Reads the slot's eye order afresh into its record (0 when the key or value is missing).
void ReadLeftLongWhite(uint32_t slotIndex);

// ReadLeftLongWhite, then marks the slot loaded whether or not a value was found.
void LoadSlotSettings(uint32_t slotIndex);
