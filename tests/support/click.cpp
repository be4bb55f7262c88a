// A real click, waited for until its release reaches this thread's message queue.
#include "support/click.h"

#include <windows.h>

#include "support/marker_rows.h"

namespace {

// Sends a real click with SendInput and pumps messages until a hook on this thread has seen the
// button's release. The hook procedure raises this count, which is never reset, so ClickAt
// compares it with the value it had before the click.
int buttonReleases;

LRESULT CALLBACK CountButtonReleases(int code, WPARAM removal, LPARAM message)
{
    if (code == HC_ACTION && reinterpret_cast<const MSG *>(message)->message == WM_LBUTTONUP) ++buttonReleases;
    return CallNextHookEx(nullptr, code, removal, message);
}

} // namespace

testing::AssertionResult ClickAt(int x, int y)
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    INPUT input[3] = {};
    for (INPUT &event : input) event.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the virtual screen, whose left edge is
    // negative when a monitor stands left of the primary one. With left 0 and width 1920, x = 960
    // becomes 32784.
    input[0].mi.dx = (x - left) * 65535 / (width - 1);
    input[0].mi.dy = (y - top) * 65535 / (height - 1);
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The hook must be in place before the input is sent, or the release could be retrieved
    // uncounted.
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountButtonReleases, nullptr, GetCurrentThreadId());
    if (!hook) return testing::AssertionFailure() << "no message hook: error " << GetLastError();
    const int before = buttonReleases;
    SendInput(3, input, sizeof(INPUT));
    const bool released = PumpUntil([before] { return buttonReleases > before; });
    UnhookWindowsHookEx(hook);
    if (released) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the click at " << x << "," << y << " did not reach this thread's windows within "
                                       << WINDOW_SYSTEM_DEADLINE_MS << " ms";
}
