// Reading the interlace marker window the way a user sees it: which of this process's windows
// are marker windows, and the run lengths on the window's two rows or on a monitor's last two
// screen rows.
#pragma once

#include <windows.h>

#include <ostream>
#include <vector>

#include "support/desktop.h"

// Dispatches this thread's messages for the given time; 0: one pass over what is queued.
void PumpMessages(DWORD milliseconds);

// This process's top-level windows of the marker class "QEL_SIM_CLASS_STRING".
std::vector<HWND> MarkerWindows();

// Each row of the window as the length of its marker run from the left edge, or -1 when the
// row is not a run of marker colour (white at depth 8, else blue) followed by black up to
// `width`.
struct Rows {
    int row0, row1;
};
bool operator==(const Rows &a, const Rows &b);
bool operator!=(const Rows &a, const Rows &b);
std::ostream &operator<<(std::ostream &out, const Rows &rows);

// Window rectangles compare and print in test expectations.
bool operator==(const RECT &a, const RECT &b);
std::ostream &operator<<(std::ostream &out, const RECT &rect);

RECT WindowRect(HWND window);

// Pumps this thread's messages for a moment first, so that pending repaints have happened.
Rows ReadRows(HWND window, int width = ScreenWidth());

// The same for the last two rows of `area` (a monitor's rectangle, in virtual-screen
// coordinates) as the screen's device context shows them, from the area's left edge over its
// width; both -1 when they cannot be read. Pumps this thread's messages for a moment first.
Rows ReadScreenRows(RECT area);
// How many of the screen's pixels in `area` are marker colour. Under Wine a read that crosses
// the X screen's right or bottom edge comes back black: keep areas inside it.
int CountMarkerPixels(RECT area);

// What a window `width` pixels wide shows for an eye order: row 0 the left image's run.
Rows ExpectedRows(unsigned eyeOrder, int width = ScreenWidth());
