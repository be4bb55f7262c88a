// Reading the interlace marker window the way a user sees it: which of this process's windows
// are marker windows, and the run lengths on the window's two rows or on a monitor's last two
// screen rows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "support/desktop.h"

// Dispatches this thread's messages for the given time; 0: one pass over what is queued.
void PumpMessages(DWORD milliseconds);
// What the window system does in its own time (a repaint, an activation, a move) is waited for,
// never slept for: dispatches this thread's messages until `holds` is true or the deadline has
// passed, and says whether it held.
const DWORD WINDOW_SYSTEM_DEADLINE_MS = 3000;
bool PumpUntil(const std::function<bool()> &holds, DWORD deadlineMilliseconds = WINDOW_SYSTEM_DEADLINE_MS);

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

// The window's rows as its device context shows them now.
Rows ReadRows(HWND window, int width = ScreenWidth());
// Succeeds once the window shows `expected` (pending repaints dispatched); fails with the rows it
// showed when the deadline passed.
testing::AssertionResult ShowsRows(HWND window, Rows expected, int width = ScreenWidth());

// The same for the last two rows of `area` (a monitor's rectangle, in virtual-screen
// coordinates) as the screen's device context shows them, from the area's left edge over its
// width; both -1 when they cannot be read.
Rows ReadScreenRows(RECT area);
// How many of the screen's pixels in `area` are marker colour. Under Wine a read that crosses
// the X screen's right or bottom edge comes back black: keep areas inside it.
int CountMarkerPixels(RECT area);

// What a window `width` pixels wide shows for an eye order: row 0 the left image's run.
Rows ExpectedRows(unsigned eyeOrder, int width = ScreenWidth());
