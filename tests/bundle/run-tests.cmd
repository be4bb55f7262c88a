@echo off
rem Runs the QELSIM_DD8 test programs of this folder on this machine's desktop, one at a time,
rem and writes their reports, output and a summary into results\ beside this file. Each program
rem gets a line; the last line counts every case: "N passed, N failed, N skipped". The exit
rem status is 0 only when none failed. Cases that need a desktop this machine does not have (8 or
rem 16 bits per pixel, two monitors, a windowed Direct3D 8 device) or a newer Windows skip and
rem say why. It runs from any folder: every path below is quoted, and tools\test_runner.exe
rem prints the folder's name, whatever characters it has.
setlocal
rem pushd also takes a network path, mapping a drive letter for it until popd.
pushd "%~dp0"

rem The runner checks for an administrator prompt, puts back the registry a stopped run left
rem changed, empties results\ and saves the registry places the tests write.
"tools\test_runner.exe" start
if errorlevel 1 (
  set status=2
  goto end
)

rem Each program runs through the runner, which keeps its report and output in results\ and puts
rem back the registry values the tests write, even when a program crashes or the run is stopped.
set run="tools\test_runner.exe" run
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
%run% --needs-device check minimal_host
rem Figures we cannot measure without a real GPU: the host simulator's default run (its pictures
rem go to results\host-simulator) and the render-loop benchmark.
%run% --needs-device output qelsim_host --out host-simulator
%run% --needs-device output render_loop_bench

"tools\test_runner.exe" summary
set status=%errorlevel%

:end
rem Started from Explorer, the window would close before anyone read the last lines.
"tools\test_runner.exe" own-console
if not errorlevel 1 pause
popd
exit /b %status%
