// The plug-in's whole state (described in plugin.h). Plain zero-initialised data: loading the
// module runs no code.
#include "plugin/plugin.h"

SlotRecord SlotTable[SLOT_COUNT];
MarkerWindowState MarkerWindow;

// The interlocked operations are full barriers: what one holder wrote, the next one reads. A
// thread that finds the lock taken lets others run: the holder may be one of them.
void LockMarkerWindow()
{
    while (InterlockedCompareExchange(&MarkerWindow.Lock, 1, 0) != 0) Sleep(0);
}

void UnlockMarkerWindow() { InterlockedExchange(&MarkerWindow.Lock, 0); }
