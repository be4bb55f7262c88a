// The interlace marker window on a desktop of two monitors: it goes to the bottom of the monitor
// that shows the host (the owner thread's active window, else that thread's first visible
// window, else the process's foreground window, else the primary), chosen at the start, at
// every reversal and at every repaint. Runs on a desktop of two monitors, whatever their sizes
// and places (the suite's two-monitor screens: a primary 800x600 at 0,0 and a second monitor
// 1024x768 at 800,0, or at -1024,0, left of the primary); on any other desktop every case
// skips. Every case reads the marker back from the screen's device context and the window
// rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/desktop.h"
#include "support/import_hooks.h"
#include "support/click.h"
#include "support/interlace_fixture.h"
#include "support/marker_rows.h"
#include "support/settings_registry.h"
#include "tools/host_support/child_process.h"

namespace {

// The two monitors as the system has them, read when each case starts, and a host window's
// place well inside each.
RECT Primary, Second;
RECT OnPrimary, OnSecond;

RECT Inside(RECT monitor)
{
    return RECT{monitor.left + 100, monitor.top + 100, monitor.left + 400, monitor.top + 300};
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT *, LPARAM list)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(monitor, &info);
    auto *monitors = reinterpret_cast<std::vector<RECT> *>(list);
    // The primary first.
    monitors->insert(info.dwFlags & MONITORINFOF_PRIMARY ? monitors->begin() : monitors->end(),
                     info.rcMonitor);
    return TRUE;
}

std::vector<RECT> Monitors()
{
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// Where the marker window belongs on a monitor: its last two rows, as wide as it.
RECT BottomRows(RECT monitor)
{
    return RECT{monitor.left, monitor.bottom - 2, monitor.right, monitor.bottom};
}
int Width(RECT area) { return area.right - area.left; }

// The marker as a user sees it on `monitor`: the window over its last two rows, the rows of
// `eyeOrder` for its width on the screen there, and no marker colour on the other monitor's
// last two rows.
testing::AssertionResult MarkerShownOn(HWND window, RECT monitor, unsigned eyeOrder)
{
    const Rows wanted = ExpectedRows(eyeOrder, Width(monitor));
    const RECT other = BottomRows(monitor == Primary ? Second : Primary);
    Rows shown = {};
    int strayPixels = 0;
    RECT rect = {};
    if (PumpUntil([&] {
            shown = ReadScreenRows(monitor);
            strayPixels = CountMarkerPixels(other);
            rect = WindowRect(window);
            return rect == BottomRows(monitor) && shown == wanted && strayPixels == 0;
        }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "after " << WINDOW_SYSTEM_DEADLINE_MS << " ms of dispatching: window at " << rect << " (want " << BottomRows(monitor) << "), screen rows there "
           << shown << " (want " << wanted << "), " << strayPixels
           << " marker pixels on the other monitor's last two rows " << other;
}

const char HOST_CLASS[] = "two-monitor test host";

// A plain host window at `where`, shown without activation.
HWND OpenWindow(RECT where, DWORD exStyle = 0, DWORD style = WS_OVERLAPPEDWINDOW)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = HOST_CLASS;
    RegisterClassA(&windowClass); // fails harmlessly once registered
    HWND window =
        CreateWindowExA(exStyle, HOST_CLASS, "host", style, where.left, where.top, Width(where),
                        where.bottom - where.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNA);
    return window;
}

// Makes the window active, focused and the foreground window, and waits until it is.
void Activate(HWND window)
{
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    EXPECT_TRUE(PumpUntil([window] {
        return GetActiveWindow() == window && GetFocus() == window && GetForegroundWindow() == window;
    })) << "after " << WINDOW_SYSTEM_DEADLINE_MS << " ms the active window is " << GetActiveWindow() << ", focus "
        << GetFocus() << ", foreground " << GetForegroundWindow() << "; wanted " << window;
}

// Another thread of this process with a host window of its own, active and in the foreground,
// whose messages it dispatches until the object goes. It may start the marker window itself (it
// then owns it, and stops it at the end), and can be held: it then dispatches nothing until
// released, like a host busy rendering.
class WindowThread {
public:
    WindowThread(RECT where, PluginModule *startsMarker = nullptr)
        : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          hold_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          held_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          release_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread_([this, where, startsMarker] { Run(where, startsMarker); })
    {
        WaitForSingleObject(ready_, 10000);
    }
    ~WindowThread()
    {
        SetEvent(stop_);
        SetEvent(release_);
        thread_.join();
        for (HANDLE event : {stop_, hold_, held_, release_, ready_}) CloseHandle(event);
    }
    HWND Window() const { return window_; }
    ResultCode StartResult() const { return startResult_; }
    // Returns once the thread has stopped dispatching.
    void Hold()
    {
        SetEvent(hold_);
        WaitForSingleObject(held_, 10000);
    }
    void Release() { SetEvent(release_); }

private:
    void Run(RECT where, PluginModule *startsMarker)
    {
        window_ = OpenWindow(where);
        Activate(window_);
        if (startsMarker) startResult_ = startsMarker->InterlaceStart(0, 0);
        PumpMessages(200);
        SetEvent(ready_);
        HANDLE wakes[] = {stop_, hold_};
        for (;;) {
            DWORD woken = MsgWaitForMultipleObjects(2, wakes, FALSE, INFINITE, QS_ALLINPUT);
            if (woken == WAIT_OBJECT_0) break;
            if (woken == WAIT_OBJECT_0 + 1) {
                SetEvent(held_);
                WaitForSingleObject(release_, INFINITE);
            }
            PumpMessages(0);
        }
        if (startsMarker) startsMarker->InterlaceStop(0, 0);
        DestroyWindow(window_);
    }

    HANDLE stop_, hold_, held_, release_, ready_;
    HWND window_ = nullptr;
    ResultCode startResult_ = 0xFFFFFFFF;
    std::thread thread_;
};

class MarkerOnTwoMonitors : public InterlaceFixture {
protected:
    void SetUp() override
    {
        if (SuiteScreen() != "two_monitors") SKIP_UNLESS_DESKTOP(NeedsMonitors(2));
        InterlaceFixture::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<RECT> monitors = Monitors();
        ASSERT_GE(monitors.size(), 2u);
        Primary = monitors[0];
        Second = monitors[1];
        OnPrimary = Inside(Primary);
        OnSecond = Inside(Second);
    }
    void TearDown() override
    {
        StandInMonitorRect(plugin.module, nullptr);
        for (HWND window : windows) DestroyWindow(window);
        windows.clear();
        InterlaceFixture::TearDown();
    }

    // A window of this thread, closed when the test ends; `active`: made active, focused and the
    // foreground window.
    HWND OpenHost(RECT where, bool active = true)
    {
        HWND host = OpenWindow(where);
        windows.push_back(host);
        if (active) Activate(host);
        return host;
    }

    std::vector<HWND> windows;
};

TEST_F(MarkerOnTwoMonitors, HostActiveOnThePrimaryKeepsTheMarkerAtItsBottom)
{
    OpenHost(OnPrimary);
    HWND marker = Start();
    EXPECT_TRUE(MarkerShownOn(marker, Primary, 0));
}

TEST_F(MarkerOnTwoMonitors, HostActiveOnTheSecondMonitorTakesTheMarkerToItsBottom)
{
    OpenHost(OnSecond);
    for (DWORD stored : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "stored LeftLongWhite " << stored);
        ScopedSettingsKey key(0);
        key.SetDword("LeftLongWhite", stored);
        HWND marker = Start();
        EXPECT_TRUE(MarkerShownOn(marker, Second, stored));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
    }
}

TEST_F(MarkerOnTwoMonitors, ForegroundWindowOfAnotherThreadServesAThreadWithoutWindows)
{
    WindowThread host(OnSecond);
    ASSERT_EQ(GetForegroundWindow(), host.Window());
    HWND marker = Start();
    EXPECT_TRUE(MarkerShownOn(marker, Second, 0));
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    if (window) GetWindowThreadProcessId(window, &process);
    return process;
}

BOOL CALLBACK TakeProcessWindow(HWND window, LPARAM context)
{
    auto *search = reinterpret_cast<std::pair<DWORD, HWND> *>(context);
    if (ProcessOf(window) != search->first || !IsWindowVisible(window)) return TRUE;
    search->second = window;
    return FALSE;
}

// Another program, the bundle's window_owner beside this one, with its window on the second
// monitor and in the foreground; closed at the end.
class OtherProgram {
public:
    OtherProgram()
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        std::wstring program = Utf16(ProgramFolder() + "window_owner.exe"), command = L"\"" + program + L"\"";
        if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        WaitForInputIdle(process_.hProcess, 10000);
        std::pair<DWORD, HWND> search = {process_.dwProcessId, nullptr};
        for (int tries = 0; tries < 100 && !search.second; ++tries) {
            EnumWindows(TakeProcessWindow, reinterpret_cast<LPARAM>(&search));
            if (!search.second) Sleep(50);
        }
        window_ = search.second;
        SetWindowPos(window_, HWND_TOP, OnSecond.left, OnSecond.top, Width(OnSecond),
                     OnSecond.bottom - OnSecond.top, 0);
        SetForegroundWindow(window_);
        PumpMessages(200);
    }
    ~OtherProgram()
    {
        if (!process_.hProcess) return;
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "window_owner.exe did not end when its window was closed";
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    bool Started() const { return process_.hProcess != nullptr; }
    HWND Window() const { return window_; }

private:
    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
};

TEST_F(MarkerOnTwoMonitors, NoWindowInTheProcessMeansThePrimary)
{
    // Another program's window may be in the foreground: it shows no host either.
    char name[64] = {};
    GetClassNameA(GetForegroundWindow(), name, sizeof(name));
    ASSERT_NE(ProcessOf(GetForegroundWindow()), GetCurrentProcessId()) << "foreground: " << name;
    HWND marker = Start();
    EXPECT_TRUE(MarkerShownOn(marker, Primary, 0));
    EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);

    // Nor does another program's foreground window on the second monitor.
    OtherProgram other;
    ASSERT_TRUE(other.Started()) << "cannot start window_owner.exe beside this program";
    ASSERT_NE(other.Window(), nullptr);
    ASSERT_EQ(GetForegroundWindow(), other.Window());
    ASSERT_EQ(MonitorFromWindow(other.Window(), MONITOR_DEFAULTTONULL),
              MonitorFromPoint(POINT{Second.left, Second.top}, MONITOR_DEFAULTTONULL));
    marker = Start();
    EXPECT_TRUE(MarkerShownOn(marker, Primary, 0));
}

// The first visible window EnumThreadWindows lists for this thread.
BOOL CALLBACK TakeFirstVisible(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

HWND FirstVisibleThreadWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), TakeFirstVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct Arrangement {
    const char *what;
    RECT deciding, other, wanted;
};

TEST_F(MarkerOnTwoMonitors, ThreadsActiveWindowDecidesOverItsOtherWindows)
{
    for (Arrangement arrangement :
         {Arrangement{"active on the second", OnSecond, OnPrimary, Second},
          Arrangement{"active on the primary", OnPrimary, OnSecond, Primary}}) {
        SCOPED_TRACE(arrangement.what);
        HWND active = OpenHost(arrangement.deciding);
        // A topmost no-activate window comes first in the thread's list.
        HWND other = OpenWindow(arrangement.other,
                                WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, WS_POPUP);
        windows.push_back(other);
        PumpMessages(50);
        ASSERT_EQ(GetActiveWindow(), active);
        ASSERT_EQ(FirstVisibleThreadWindow(), other);
        HWND marker = Start();
        EXPECT_TRUE(MarkerShownOn(marker, arrangement.wanted, 0));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        DestroyWindow(active);
        DestroyWindow(other);
        windows.clear();
    }
}

TEST_F(MarkerOnTwoMonitors, ThreadsOwnWindowDecidesOverAnotherThreadsForegroundWindow)
{
    for (Arrangement arrangement :
         {Arrangement{"own window on the second", OnSecond, OnPrimary, Second},
          Arrangement{"own window on the primary", OnPrimary, OnSecond, Primary}}) {
        SCOPED_TRACE(arrangement.what);
        HWND own = OpenHost(arrangement.deciding, false);
        WindowThread foreground(arrangement.other);
        ASSERT_EQ(GetForegroundWindow(), foreground.Window());
        ASSERT_EQ(GetActiveWindow(), nullptr);
        HWND marker = Start();
        EXPECT_TRUE(MarkerShownOn(marker, arrangement.wanted, 0));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        DestroyWindow(own);
        windows.clear();
    }
}

// Whichever rule found the host, the marker goes where the host is now. A thread whose only
// visible window is the marker follows another thread's foreground window too.
TEST_F(MarkerOnTwoMonitors, FollowsTheHostToTheOtherMonitorAtAReversalAndAtARepaint)
{
    struct Trigger {
        const char *what;
        std::function<void(HWND marker)> action;
    };
    const Trigger triggers[] = {
        {"reversal", [](HWND) { EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK); }},
        {"repaint", [](HWND marker) { InvalidateRect(marker, nullptr, FALSE); }},
    };
    for (bool otherThread : {false, true}) {
        for (const Trigger &trigger : triggers) {
            SCOPED_TRACE(testing::Message() << (otherThread ? "another thread's foreground window"
                                                            : "this thread's active window")
                                            << ", at a " << trigger.what);
            std::unique_ptr<WindowThread> thread(otherThread ? new WindowThread(OnPrimary)
                                                             : nullptr);
            HWND host = otherThread ? thread->Window() : OpenHost(OnPrimary);
            HWND marker = Start();
            ASSERT_TRUE(MarkerShownOn(marker, Primary, 0));
            for (RECT to : {OnSecond, OnPrimary}) {
                SetWindowPos(host, nullptr, to.left, to.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                PumpMessages(50);
                trigger.action(marker);
                EXPECT_TRUE(MarkerShownOn(marker, to == OnSecond ? Second : Primary, 0))
                    << "host moved to " << to;
            }
            EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
            if (!otherThread) DestroyWindow(host);
            windows.clear();
        }
    }
}

// The reversing thread has a visible window of its own on the primary, so a reversal that asked
// about itself rather than the window's owner would choose the primary. The owner is held while
// the reversal runs: the reversal returns without waiting for it, and the window, which only its
// owner paints, shows the new order where the owner shows the host once the owner has dispatched.
TEST_F(MarkerOnTwoMonitors, ReversalFromAnotherThreadAsksAboutTheWindowsOwner)
{
    WindowThread owner(OnSecond, &plugin);
    ASSERT_EQ(owner.StartResult(), RESULT_OK);
    std::vector<HWND> markers = MarkerWindows();
    ASSERT_EQ(markers.size(), 1u);
    OpenHost(OnPrimary, false);
    ASSERT_EQ(GetForegroundWindow(), owner.Window());

    owner.Hold();
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
    owner.Release();
    PumpMessages(200);
    EXPECT_TRUE(MarkerShownOn(markers[0], Second, 1)) << "after the owner dispatched";
}

TEST_F(MarkerOnTwoMonitors, HostKeepsActivationFocusAndForegroundOnTheSecondMonitor)
{
    HWND host = OpenHost(OnSecond);
    ASSERT_EQ(GetActiveWindow(), host);
    ASSERT_EQ(GetFocus(), host);
    ASSERT_EQ(GetForegroundWindow(), host);

    HWND marker = nullptr;
    const POINT onTheStrip = {Second.left + Width(Second) / 2, Second.bottom - 1};
    struct Step {
        const char *what;
        std::function<void()> action;
    };
    const Step steps[] = {
        // Each waits until what it set off has reached the windows.
        {"start",
         [&] {
             marker = Start();
             EXPECT_TRUE(MarkerShownOn(marker, Second, 0));
         }},
        {"reversal",
         [&] {
             EXPECT_EQ(plugin.InterlaceReversed(0, 0, 1), RESULT_OK);
             EXPECT_TRUE(MarkerShownOn(marker, Second, 1));
         }},
        {"repaint",
         [&] {
             InvalidateRect(marker, nullptr, FALSE);
             EXPECT_TRUE(PumpUntil([&] { return !GetUpdateRect(marker, nullptr, FALSE); })) << "never repainted";
         }},
        {"click on the strip",
         [&] {
             ASSERT_EQ(WindowFromPoint(onTheStrip), marker);
             EXPECT_TRUE(ClickAt(onTheStrip.x, onTheStrip.y));
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "after the " << step.what);
        step.action();
        EXPECT_EQ(GetActiveWindow(), host);
        EXPECT_EQ(GetFocus(), host);
        EXPECT_EQ(GetForegroundWindow(), host);
    }
    EXPECT_TRUE(MarkerShownOn(marker, Second, 1));
}

// The screen stays as it is; the module's monitor information stands in for the second
// monitor's modes, 640x480 and 800x600 at its place, which fit on it so that the whole strip can
// be read back.
TEST_F(MarkerOnTwoMonitors, FollowsADisplayModeChangeOfTheSecondMonitor)
{
    OpenHost(OnSecond);
    HWND marker = Start();
    ASSERT_TRUE(MarkerShownOn(marker, Second, 0));
    const RECT modes[] = {{Second.left, Second.top, Second.left + 640, Second.top + 480},
                          {Second.left, Second.top, Second.left + 800, Second.top + 600}, Second};
    for (const RECT &mode : modes) {
        SCOPED_TRACE(testing::Message() << "second monitor " << mode);
        const bool system = mode == Second;
        ASSERT_TRUE(StandInMonitorRect(plugin.module, system ? nullptr : &mode))
            << "the module does not ask for monitor information";
        SendMessageA(marker, WM_DISPLAYCHANGE, 32, MAKELPARAM(Width(mode), mode.bottom - mode.top));
        EXPECT_TRUE(MarkerShownOn(marker, mode, 0));
    }
}

// With a task bar, a monitor's work area is smaller than the monitor: the marker still covers the
// monitor's last two rows.
TEST_F(MarkerOnTwoMonitors, CoversTheWholeMonitorNotItsWorkArea)
{
    ASSERT_TRUE(StandInTaskBar(plugin.module, 40)) << "the module does not ask for monitor information";
    for (RECT host : {OnSecond, OnPrimary}) {
        SCOPED_TRACE(testing::Message() << "host at " << host);
        HWND window = OpenHost(host);
        HWND marker = Start();
        EXPECT_TRUE(MarkerShownOn(marker, host == OnSecond ? Second : Primary, 0));
        EXPECT_EQ(plugin.InterlaceStop(0, 0), RESULT_OK);
        DestroyWindow(window);
        windows.clear();
    }
    StandInTaskBar(plugin.module, 0);
}

// When the host's last window goes, the system may activate the marker window, the only
// visible window left (Wine does): the marker is then still no host of its own, and goes to the
// primary; and it follows a new host window that is shown without being activated.
TEST_F(MarkerOnTwoMonitors, HostsLastWindowGoneSendsTheMarkerToThePrimary)
{
    HWND host = OpenHost(OnSecond);
    HWND marker = Start();
    ASSERT_TRUE(MarkerShownOn(marker, Second, 0));
    DestroyWindow(host);
    windows.clear();
    PumpMessages(200);
    std::printf("after the host's window went, the active window is %s\n",
                GetActiveWindow() == marker ? "the marker" : GetActiveWindow() ? "another window" : "none");
    struct Trigger {
        const char *what;
        std::function<void()> action;
    };
    const Trigger triggers[] = {
        {"reversal", [] { EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK); }},
        {"repaint", [marker] { InvalidateRect(marker, nullptr, FALSE); }},
    };
    for (const Trigger &trigger : triggers) {
        SCOPED_TRACE(testing::Message() << "at a " << trigger.what);
        trigger.action();
        EXPECT_TRUE(MarkerShownOn(marker, Primary, 0)) << "no host window left";
    }
    OpenHost(OnSecond, false);
    PumpMessages(50);
    EXPECT_EQ(plugin.InterlaceReversed(0, 0, 0), RESULT_OK);
    EXPECT_TRUE(MarkerShownOn(marker, Second, 0)) << "a new host window shown without activation";
}

} // namespace
