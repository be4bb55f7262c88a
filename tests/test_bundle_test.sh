#!/usr/bin/env bash
# The test bundle as someone on Windows runs it: made from this build tree, unpacked into an empty
# folder of a fresh Wine prefix, and run with `cmd /c run-tests.cmd` from another folder, with none
# of our scripts' environment. The run must run every program, skip the cases that need another
# desktop with a reason that names this one, end with counts that match the XML reports (and
# exit status 1 exactly when something failed), and leave the registry as it was. The desktops:
#   depth24          1024x768 (not our usual 800x600); then a program that changes the registry
#                    and crashes must count as failed, with the registry put back
#   depth16          800x600 at depth 16
#   depth8           800x600 at depth 8, where Direct3D 8 makes no windowed device: those cases
#                    and programs skip
#   three-monitors   a primary and two more monitors: the two-monitor cases run
#   odd-folder       depth 24, the bundle in a folder named with Greek letters, '&' and parentheses
#   missing-import   depth 24, one program imports a function this Windows lacks: the run fails
#                    with exit status 1 and names the function
#   interrupted      depth 24, a run killed while a hanging program has the registry changed, then
#                    a second run: it puts the settings back and says so, starts from an empty
#                    results folder, and stops the hanging program and its child at the time limit
#   test_bundle_test.sh BUILD_DIR OUTPUT_DIR DESKTOP
set -euo pipefail
build_dir=$(cd "$1" && pwd) out=$2 desktop=$3
root=$(cd "$(dirname "$0")/.." && pwd)
# Nothing started here may hold the build tree's turn after this test.
[ -z "${QEL_TREE_LOCK_FD:-}" ] || exec {QEL_TREE_LOCK_FD}>&-

prefix=$out/prefix
# The fresh prefix is a copy of the checkout's pristine one, which the suite's screens start from.
source "$root/scripts/lib/wine-prefix.bash"
pristine=$(wine_pristine_prefix "$root")
[ -f "$pristine.ready" ] || { echo "no pristine Wine prefix $pristine: run the tests through scripts/suite" >&2; exit 2; }
reg='C:\windows\system32\reg.exe'
xvfb_pid= display=
# The server is found through the environment it was started in (its TMPDIR among it): stopped
# with the caller's, it and its programs would stay.
stop_session() {
  [ ! -d "$prefix" ] || in_wine wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=
}
trap stop_session EXIT
rm -rf "$out"
mkdir -p "$out/archive" "$out/home"
zip=$("$root/scripts/lib/make-test-bundle.bash" "$build_dir" "$out/archive")
name=$(basename "$zip" .zip)
programs=$("$root/scripts/lib/make-test-bundle.bash" --programs)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# in_wine COMMAND...: runs a command with only the environment Wine itself needs.
# File names are UTF-8, as Wine maps Windows names to Linux ones. QEL_TIME_LIMIT_SECONDS, when
# set, goes to the runner.
in_wine() {
  env -i PATH=/usr/bin:/bin HOME="$out/home" DISPLAY="$display" WINEPREFIX="$prefix" WINEARCH=win32 \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 \
    ${QEL_TIME_LIMIT_SECONDS:+QEL_TIME_LIMIT_SECONDS=$QEL_TIME_LIMIT_SECONDS} "$@"
}

# start_session WxHxD [MONITOR...]: an Xvfb display of that geometry, split into the monitors
# given (xrandr --setmonitor geometries, the primary first), and the prefix's server on it (the
# prefix is made on the first start).
start_session() {
  local geometry=$1 display_file=$out/display
  shift
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$display_file" </dev/null \
    >"$out/xvfb-$geometry.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || { echo "Xvfb $geometry did not start"; exit 1; }
  display=:$(head -n 1 "$display_file")
  # The X screen's output goes to the primary alone; Wine reads the layout when its server starts.
  local monitor output=screen number=0
  for monitor in "$@"; do
    DISPLAY=$display xrandr --setmonitor "$([ $number = 0 ] && echo '*')M$number" "$monitor" $output
    output=none number=$((number + 1))
  done
  # Nothing Wine starts may hold this script's output open: the server and the prefix's services
  # start here with their output on /dev/null.
  local fresh=0 lock
  if [ ! -d "$prefix" ]; then
    # The screens' start remakes the pristine prefix under this lock when Wine changes.
    exec {lock}>>"$root/out/wine-template.lock"
    flock -s "$lock"
    copy_wine_prefix "$pristine" "$prefix"
    exec {lock}>&-
    fresh=1
  fi
  in_wine wineserver -p </dev/null >/dev/null 2>&1
  in_wine wine wineboot </dev/null >/dev/null 2>&1
  if [ $fresh = 1 ]; then
    # Two settings Wine needs on a display with no window manager, for what Windows does by
    # itself: no 2 s wait whenever a window is destroyed, and a crash ends the program (as the
    # runner's error mode makes it on Windows) instead of waiting on a crash dialog.
    in_wine wine "$reg" add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    in_wine wine "$reg" add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    # A user's own settings, which the tests change and must find back: slot 2's eye order, a
    # value of the settings tree that no test knows, and a display scale.
    in_wine wine "$reg" add 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\2' /v LeftLongWhite /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
    in_wine wine "$reg" add 'HKLM\SOFTWARE\QEL' /v Owner /d "someone's own value" /f </dev/null >/dev/null 2>&1
    in_wine wine "$reg" add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f </dev/null >/dev/null 2>&1
    # Wine shows the monitors xrandr set only with RandR off, from the server's next start.
    if [ $# -gt 0 ]; then
      in_wine wine "$reg" add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f </dev/null >/dev/null 2>&1
      in_wine wineserver -k </dev/null >/dev/null 2>&1 || true
      in_wine wineserver -p </dev/null >/dev/null 2>&1
      in_wine wine wineboot </dev/null >/dev/null 2>&1
    fi
  fi
}

# What the registry holds in the places the tests write.
registry_state() {
  in_wine wine "$reg" export 'HKLM\SOFTWARE\QEL' "C:\\registry-state.reg" </dev/null >/dev/null 2>&1 &&
    iconv -f UTF-16LE -t UTF-8 "$prefix/drive_c/registry-state.reg" | tr -d '\r' || echo "no HKLM\\SOFTWARE\\QEL"
  rm -f "$prefix/drive_c/registry-state.reg"
  in_wine wine "$reg" query 'HKCU\Control Panel\Desktop' /v LogPixels </dev/null 2>/dev/null | tr -d '\r' ||
    echo "no LogPixels"
}

# count_cases XPATH_CONDITION: test cases of every XML report in results/ that match it.
count_cases() {
  local total=0 file
  for file in results/*.xml; do
    total=$((total + $(xmllint --xpath "count(//testcase[@result != 'suppressed' and ($1)])" "$file")))
  done
  echo $total
}

# The bundle's folder for a label: under C:\ in the Windows name and in the prefix's drive_c.
parent=${parent:-unpacked here}
windows_folder() { echo "C:\\$parent\\$1\\$name"; }
linux_folder() { echo "$prefix/drive_c/$parent/$1/$name"; }

# unpack LABEL: the bundle unpacked into an empty folder of that label.
unpack() {
  mkdir -p "$(dirname "$(linux_folder "$1")")"
  (cd "$(dirname "$(linux_folder "$1")")" && unzip -q "$zip")
}

# plant LABEL PROGRAM AFTER: puts a program of this build tree into the unpacked bundle and has
# run-tests.cmd run it (as a GoogleTest program) after the line of AFTER.
plant() {
  cp "$build_dir/bin/$2.exe" "$(linux_folder "$1")/"
  sed -i "s/^\(%run% gtest $3\)\r\$/\1\r\n%run% gtest $2\r/" "$(linux_folder "$1")/run-tests.cmd"
  grep -q "^%run% gtest $2" "$(linux_folder "$1")/run-tests.cmd" || { echo "cannot plant $2"; exit 1; }
}

# run_tests LABEL: runs run-tests.cmd from C:\ into $out/LABEL.txt; its exit status in $status.
# With from_its_folder=1, from the bundle's folder, as a double-click in Explorer starts it (cmd's
# /c cannot take a quoted path with '&' that Wine's command line gives it).
run_tests() {
  status=0
  if [ "${from_its_folder:-0}" = 1 ]; then
    (cd "$(linux_folder "$1")" && in_wine wine cmd /c run-tests.cmd </dev/null >"$out/$1.log" 2>&1) || status=$?
  else
    (cd "$prefix/drive_c" && in_wine wine cmd /c "$(windows_folder "$1")\\run-tests.cmd" </dev/null \
      >"$out/$1.log" 2>&1) || status=$?
  fi
  tr -d '\r' <"$out/$1.log" >"$out/$1.txt"
  cat "$out/$1.txt"
}

# check_run LABEL FAILED_PROGRAMS NEEDED_AND_SKIPPED...: what a finished run must show. Of the
# programs, FAILED_PROGRAMS fail with no report of their own; no case of any report fails. Each
# of the last arguments is a skip reason that must appear ("desktop is 32 bits per pixel; this
# case needs 16").
check_run() {
  local label=$1 failed_programs=$2 geometry=${geometry:?}
  shift 2
  local expected_status=0
  [ "$failed_programs" = 0 ] || expected_status=1
  [ "$status" = $expected_status ] || fail "run-tests.cmd exited with $status, not $expected_status"
  [ "$(registry_state)" = "$before" ] || fail "the registry after the run differs from before: $(diff <(echo "$before") <(registry_state))"

  cd "$(linux_folder "$label")"
  for program in $programs; do
    grep -q "^$program: " "$out/$label.txt" || fail "$program has no line"
  done
  for program in $(sed -n 's/^%run% gtest \([A-Za-z0-9_]*\).*/\1/p' "$root/tests/bundle/run-tests.cmd"); do
    [ -s "results/$program.xml" ] || [ "$failed_programs" != 0 ] || fail "$program wrote no report"
  done
  # A program run for its exit status or output counts one case, or one skip when its line says so.
  local plain skipped_plain=0 program
  plain=$(grep -c '^%run% \(--[a-z-]* \)*\(check\|output\) ' "$root/tests/bundle/run-tests.cmd")
  for program in $(sed -n 's/^%run% \(--[a-z-]* \)*\(check\|output\) \([A-Za-z0-9_]*\).*/\3/p' \
    "$root/tests/bundle/run-tests.cmd"); do
    ! grep -q "^$program: skipped: " "$out/$label.txt" || skipped_plain=$((skipped_plain + 1))
  done
  local passed failed skipped
  passed=$(($(count_cases "not(failure) and not(skipped) and @result != 'skipped'") + plain - skipped_plain))
  failed=$(count_cases "failure")
  skipped=$(($(count_cases "(skipped or @result = 'skipped') and not(failure)") + skipped_plain))
  local last
  last=$(tail -n 1 "$out/$label.txt")
  [ "$last" = "$passed passed, $((failed + failed_programs)) failed, $skipped skipped" ] ||
    fail "the last line is '$last'; the reports count $passed passed, $failed failed, $skipped skipped, and $failed_programs programs failed"
  [ "$failed" = 0 ] || fail "$failed cases failed"
  grep -qF "To send the results: zip the folder $(windows_folder "$label")\\results and attach it" "$out/$label.txt" ||
    fail "the last lines do not say which folder to send"
  local system
  system=$(tr -d '\r' <results/system.txt)
  grep -q '^Windows: .' <<<"$system" && grep -q '^version [0-9.]*, build [0-9]' <<<"$system" &&
    grep -qE '^Direct3D 8 adapter: (none|.*, driver .* version [0-9.]*)$' <<<"$system" &&
    grep -q "^desktop: ${primary_size:-${geometry%x*}}, $(bits_of "$geometry") bits per pixel" <<<"$system" &&
    grep -q '^scale: system [0-9]* dpi' <<<"$system" ||
    fail "results\\system.txt lacks the Windows version, the adapter and driver, the desktop or the scale: $system"
  local monitors
  monitors=$(sed -n 's/^monitors: //p' <<<"$system")
  [ "$(grep -c '^monitor .*DISPLAY[0-9]*.*: (-\?[0-9]*,-\?[0-9]*)-(-\?[0-9]*,-\?[0-9]*), [0-9]*x[0-9]*; ' <<<"$system")" = "$monitors" ] ||
    fail "results\\system.txt does not give every monitor's rectangle"
  [ ! -e results/registry-snapshot.txt ] || fail "the run left its registry snapshot behind"

  # Every skip gives a reason, and a reason about the desktop tells the truth about this display.
  local reasons
  reasons=$(grep '^    skipped ' "$out/$label.txt" | sed 's/^    skipped [^:]*: //' | sort -u || true)
  echo "skip reasons:"
  echo "$reasons"
  local bits
  bits=$(bits_of "$geometry")
  while read -r reason; do
    case $reason in
      "") ;;
      "no reason given") fail "a case skipped without a reason" ;;
      "desktop is "*" bits per pixel; "*) [[ $reason == "desktop is $bits bits per pixel; this case needs "* ]] || fail "wrong: $reason" ;;
      "desktop is "*" bits per pixel, "*) [[ $reason == "desktop is $bits bits per pixel, "* ]] || fail "wrong: $reason" ;;
      "desktop has "*) [[ $reason == "desktop has $monitors monitor"*"; this case needs "* ]] || fail "wrong: $reason" ;;
    esac
  done <<<"$reasons"
  local needed
  for needed in "$@"; do
    grep -qxF "$needed" <<<"$reasons" || grep -qxF "$needed" <(sed -n 's/^[a-z_0-9]*: skipped: //p' "$out/$label.txt") ||
      fail "nothing skipped with: $needed"
  done
  if ! grep -q '^qelsim_host: skipped: ' "$out/$label.txt"; then
    grep -q '^all markers match' results/qelsim_host.log || fail "the host simulator's default run did not match all markers"
    ls results/host-simulator/*.png >/dev/null 2>&1 || fail "no host simulator pictures in results"
  fi
  grep -q '^render_loop_bench: skipped: ' "$out/$label.txt" || grep -q '^| size ' results/render_loop_bench.log ||
    fail "no render-loop figures in results"
  cd "$out"
}

bits_of() {
  local bits=${1##*x}
  [ "$bits" = 24 ] && bits=32
  echo "$bits"
}

# run_bundle LABEL WxHxD NEEDED_AND_SKIPPED...: the bundle unpacked and run on a display of its
# own, with nothing failing.
run_bundle() {
  local label=$1
  geometry=$2
  shift 2
  echo "== $label: $geometry"
  start_session "$geometry" ${monitors:-}
  unpack "$label"
  before=$(registry_state)
  run_tests "$label"
  check_run "$label" 0 "$@"
}

# case_result PROGRAM SUITE.CASE: "passed", "failed", "skipped" or "missing" in its report.
case_result() {
  local file=$1 suite=${2%%.*} test=${2#*.}
  local where="//testcase[@classname='$suite' and @name='$test']"
  if [ "$(xmllint --xpath "count($where)" "$file")" = 0 ]; then echo missing
  elif [ "$(xmllint --xpath "count($where[failure])" "$file")" != 0 ]; then echo failed
  elif [ "$(xmllint --xpath "count($where[skipped or @result = 'skipped'])" "$file")" != 0 ]; then echo skipped
  else echo passed; fi
}

# expect_case LABEL PROGRAM SUITE.CASE RESULT
expect_case() {
  local got
  got=$(case_result "$(linux_folder "$1")/results/$2.xml" "$3")
  [ "$got" = "$4" ] || fail "$1: $3 of $2 $got, wanted $4"
}

case $desktop in
  depth24)
    run_bundle depth24 1024x768x24 "desktop is 32 bits per pixel; this case needs 16" \
      "desktop is 32 bits per pixel; this case needs 8" "desktop has 1 monitor; this case needs 2"
    expect_case depth24 presented_frames_test PresentedFrames.ReadBackOnA32BitDesktop passed
    expect_case depth24 presented_frames_test PresentedFrames.ReadBackOnA16BitDesktop skipped
    expect_case depth24 interlace_window_test InterlaceWindow.BlueOnA32BitDesktop passed
    expect_case depth24 interlace_window_test InterlaceWindow.BlueOnA16BitDesktop skipped
    # Every program starts on Windows 7 SP1: none imports the DPI functions of Windows 8.1 and 10
    # or the precise clock of Windows 8 (they are looked up where a case needs them).
    for program in "$(linux_folder depth24)"/*.exe "$(linux_folder depth24)"/tools/*.exe; do
      newer=$(i686-w64-mingw32-objdump -p "$program" |
        grep -oE '\b[A-Za-z]*(Dpi[A-Z]|DpiFor|ForDpi|GetSystemTimePreciseAsFileTime)[A-Za-z]*\b' | sort -u | tr '\n' ' ' ||
        true)
      [ -z "$newer" ] || fail "$(basename "$program") imports functions newer than Windows 7: $newer"
    done

    # The runner's own worst case, in the same session: a program that changes the registry and
    # crashes with no report counts as 1 failed, the registry is put back, and the summary fails.
    cp "$build_dir/bin/crashing_program.exe" "$(linux_folder depth24)/"
    before=$(registry_state)
    status=0
    in_wine wine "$(windows_folder depth24)\\tools\\test_runner.exe" run gtest crashing_program </dev/null \
      >"$out/crash.log" 2>&1 || status=$?
    in_wine wine "$(windows_folder depth24)\\tools\\test_runner.exe" summary </dev/null >>"$out/crash.log" 2>&1 &&
      fail "the summary passed after a crash"
    tr -d '\r' <"$out/crash.log" | tee "$out/crash.txt"
    [ "$status" = 1 ] || fail "test_runner run exited with $status for a crashing program"
    grep -qx 'crashing_program: 0 passed, 1 failed, 0 skipped in [0-9]* s (crashed with exception 0xC0000005); no complete test report: counted as 1 failed' "$out/crash.txt" ||
      fail "the crash is not counted as 1 failed"
    grep -q '^    registry: ' "$out/crash.txt" || fail "the runner did not say what it put back"
    [ "$(registry_state)" = "$before" ] || fail "the registry after the crash differs from before: $(diff <(echo "$before") <(registry_state))"
    depth24_last=$(grep -E '^[0-9]+ passed, ' "$out/depth24.txt" | tail -n 1)
    read -r p _ f _ s _ <<<"$depth24_last"
    grep -qx "$p passed, $((f + 1)) failed, $s skipped" "$out/crash.txt" || fail "the summary after the crash does not add it as 1 failed"
    stop_session
    ;;
  depth16)
    run_bundle depth16 800x600x16 "desktop is 16 bits per pixel; this case needs 32" \
      "desktop is 16 bits per pixel; this case needs 8" "desktop has 1 monitor; this case needs 2"
    expect_case depth16 presented_frames_test PresentedFrames.ReadBackOnA16BitDesktop passed
    expect_case depth16 presented_frames_test PresentedFrames.ReadBackOnA32BitDesktop skipped
    expect_case depth16 interlace_window_test InterlaceWindow.BlueOnA16BitDesktop passed
    expect_case depth16 interlace_window_test InterlaceWindow.BlueOnA32BitDesktop skipped
    ;;
  depth8)
    run_bundle depth8 800x600x8 "desktop is 8 bits per pixel; this case needs 32" \
      "desktop is 8 bits per pixel; this case needs 16" "desktop has 1 monitor; this case needs 2"
    # Direct3D 8 makes no windowed device on a palettized desktop: the cases and programs that
    # need one skip, saying so, and the 8-bit cases of the marker window run.
    for program in minimal_host qelsim_host render_loop_bench; do
      grep -q "^$program: skipped: desktop is 8 bits per pixel, on which Direct3D 8 makes no windowed device$" \
        "$out/depth8.txt" || fail "$program did not skip for want of a device"
    done
    expect_case depth8 display_hook_test DisplayHookOnRealDevice.FullFramePairFollowsTheSlotsEyeOrder skipped
    grep -qx "desktop is 8 bits per pixel, on which Direct3D 8 makes no windowed device" <(sed -n 's/^    skipped [^:]*: //p' "$out/depth8.txt") ||
      fail "no case skipped for want of a device"
    expect_case depth8 interlace_window_test InterlaceWindow.PaletteWhiteOnAn8BitDesktop passed
    ;;
  three-monitors)
    # A primary 800x600 and two 1024x768 monitors right of it: every two-monitor case runs.
    monitors="800/211x600/158+0+0 1024/270x768/203+800+0 1024/270x768/203+1824+0" primary_size=800x600
    run_bundle three-monitors 2848x768x24 "desktop is 32 bits per pixel; this case needs 16" \
      "desktop is 32 bits per pixel; this case needs 8"
    tr -d '\r' <"$(linux_folder three-monitors)/results/system.txt" | grep -q '^monitors: 3$' ||
      fail "Wine did not show three monitors"
    for case in HostActiveOnTheSecondMonitorTakesTheMarkerToItsBottom NoWindowInTheProcessMeansThePrimary \
      FollowsTheHostToTheOtherMonitorAtAReversalAndAtARepaint; do
      expect_case three-monitors marker_window_monitors_test "MarkerOnTwoMonitors.$case" passed
    done
    ;;
  odd-folder)
    # Greek letters (outside the ANSI code page of a Western Windows), '&' and parentheses.
    parent="Tests Ωμέγα & (x86)" from_its_folder=1
    run_bundle odd-folder 1024x768x24 "desktop is 32 bits per pixel; this case needs 16"
    grep -qxF "QELSIM_DD8 tests in $(windows_folder odd-folder)" "$out/odd-folder.txt" ||
      fail "the first line does not name the folder as it is"
    ;;
  missing-import)
    # As a test program built against a newer Windows: it does not start, the runner names what
    # this Windows lacks, blames the program, and the run fails with it in the last line.
    geometry=1024x768x24
    echo "== missing-import: $geometry"
    start_session "$geometry"
    unpack missing-import
    cp "$build_dir/bin/missing_import.exe" "$(linux_folder missing-import)/interlace_window_test.exe"
    before=$(registry_state)
    run_tests missing-import
    check_run missing-import 1 "desktop is 32 bits per pixel; this case needs 16"
    grep -qx 'interlace_window_test: 0 passed, 1 failed, 0 skipped in [0-9]* s (did not start: a function it imports is missing from this Windows (0xC0000139): this Windows lacks USER32.dll: QelFunctionOfANewerWindows); no complete test report: counted as 1 failed; the test program could not start on this Windows, not the plug-in' \
      "$out/missing-import.txt" || fail "the program that could not start is not named with what it lacks"
    grep -qF "    interlace_window_test (did not start: a function it imports is missing from this Windows (0xC0000139): this Windows lacks USER32.dll: QelFunctionOfANewerWindows);" \
      "$out/missing-import.txt" || fail "the failures at the end do not list it"
    grep -qF "output in $(windows_folder missing-import)\\results\\interlace_window_test.log" "$out/missing-import.txt" ||
      fail "the failures at the end do not give its log"
    ;;
  interrupted)
    # A run killed (every process of the prefix, at once) while stuck_program has the registry
    # changed and its child holds a file of results\ open; then a whole run with a time limit of
    # 70 s, in which stuck_program hangs again.
    geometry=1024x768x24
    echo "== interrupted: $geometry"
    start_session "$geometry"
    unpack interrupted
    plant interrupted stuck_program settings_test
    results="$(linux_folder interrupted)/results"
    before=$(registry_state)
    (cd "$prefix/drive_c" && in_wine wine cmd /c "$(windows_folder interrupted)\\run-tests.cmd" </dev/null \
      >"$out/killed.log" 2>&1) &
    killed_run=$!
    for _ in $(seq 600); do [ -s "$results/stuck_child.log" ] && break; sleep 0.1; done
    [ -s "$results/stuck_child.log" ] || fail "stuck_program did not start its child"
    in_wine wineserver -k </dev/null >/dev/null 2>&1 || true
    wait "$killed_run" 2>/dev/null || true
    tr -d '\r' <"$out/killed.log"
    stop_session
    start_session "$geometry"
    [ "$(registry_state)" != "$before" ] || fail "the kill left the registry as it was: this run shows nothing"
    : >"$results/left by the killed run.xml"
    QEL_TIME_LIMIT_SECONDS=70 run_tests interrupted
    [ ! -e "$results/left by the killed run.xml" ] || fail "the second run did not start from an empty results folder"
    check_run interrupted 1 "desktop is 32 bits per pixel; this case needs 16"
    grep -q '^An earlier run was stopped before it could put the registry back; from the snapshot it left in results\\:$' \
      "$out/interrupted.txt" || fail "the second run did not say it put back what the killed run left"
    grep -q '^    registry: HKLM\\SOFTWARE\\QEL\\FENNOCK\\ZARBO\\0: removed; it was not there before the run$' \
      "$out/interrupted.txt" || fail "the second run did not put the killed run's changes back"
    grep -qx '    stuck_program still running after 1 min (stopped at 1 min)' "$out/interrupted.txt" ||
      fail "no line while stuck_program hung"
    grep -qx 'stuck_program: 0 passed, 1 failed, 0 skipped in 7[0-9] s (did not finish in 70 s and was stopped); no complete test report: counted as 1 failed' \
      "$out/interrupted.txt" || fail "stuck_program was not stopped at the time limit"
    # Its child went with it: the file it wrote stays as it was.
    size=$(stat -c %s "$results/stuck_child.log")
    sleep 1
    [ "$(stat -c %s "$results/stuck_child.log")" = "$size" ] || fail "stuck_program's child is still running"
    ;;
  *) echo "test_bundle_test.sh: no desktop $desktop" >&2; exit 2 ;;
esac
stop_session

echo "$failures failed"
[ "$failures" = 0 ]
# The prefix takes about 600 MB; it is kept only when something failed.
rm -rf "$prefix"
