// The per-slot settings table. Plain zero-initialised data: loading the module runs no code.
#include "plugin/plugin.h"

SlotRecord SlotTable[SLOT_COUNT];
