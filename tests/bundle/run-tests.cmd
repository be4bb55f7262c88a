@echo off
rem Runs the QELSIM_DD8 test programs of this folder on this machine's desktop, one at a time,
rem and writes their reports, output and a summary into results\ beside this file. Each program
rem gets a line; the last line counts every case: "N passed, N failed, N skipped". The exit
rem status is 0 only when none failed. Cases that need a desktop this machine does not have (8 or
rem 16 bits per pixel, two monitors, an 800x600 screen) skip and say why.
setlocal
rem pushd also takes a network path, mapping a drive letter for it until popd.
pushd "%~dp0"

rem The settings tests write HKEY_LOCAL_MACHINE, which needs an administrator prompt; "net session"
rem fails without one.
net session >nul 2>&1
if errorlevel 1 goto not_elevated

if exist results rmdir /s /q results
mkdir results
echo QELSIM_DD8 tests in %CD%; results go to results\
echo Some tests open windows for a few seconds and one clicks the mouse once: leave the desktop alone until the last line.
echo To send the results back, zip the results folder and send it with your Windows version,
echo graphics card and driver version, display scale and monitors.

rem Each program runs through tools\test_runner.exe, which keeps its report and output in results\
rem and puts back the registry values the tests write, even when a program crashes.
set run=tools\test_runner.exe run
%run% gtest module_test
%run% gtest settings_test
%run% gtest lifecycle_test
%run% gtest display_hook_test
%run% gtest hostile_host_test
%run% gtest leak_test
%run% gtest interlace_window_test
%run% gtest interlace_hooks_test
%run% gtest marker_window_monitors_test
%run% gtest presented_frames_test
%run% gtest scenario_host_test
%run% check public_header_c89
%run% check public_header_c99
%run% check public_header_cxx98
%run% check public_header_dllimport
%run% check minimal_host
rem Figures we cannot measure without a real GPU: the host simulator's default run (its pictures
rem go to results\host-simulator) and the render-loop benchmark.
%run% output qelsim_host --out host-simulator
%run% output render_loop_bench

tools\test_runner.exe summary
set status=%errorlevel%
popd
exit /b %status%

:not_elevated
echo run-tests.cmd needs an administrator prompt: the settings tests write HKEY_LOCAL_MACHINE.
echo Open the Start menu, type cmd, right-click Command Prompt and choose "Run as administrator",
echo then run: "%~f0"
popd
exit /b 2
