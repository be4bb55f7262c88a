// A real click as a user makes it, through the system's input queue (under Wine it comes back
// from the X server), for the cases that check that the marker window never takes the focus.
#pragma once

#include <gtest/gtest.h>

// An absolute move to the point of the virtual screen, the left button down and up; succeeds
// once this thread has retrieved the button's release, fails if that did not come in time.
testing::AssertionResult ClickAt(int x, int y);
