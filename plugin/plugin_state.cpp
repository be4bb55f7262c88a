// The plug-in's whole state (described in plugin.h). Plain zero-initialised data: loading the
// module runs no code.
#include "plugin/plugin.h"

SlotRecord SlotTable[SLOT_COUNT];
HWND volatile MarkerWindowHandle;
HMODULE volatile WindowModuleReference;
