#!/usr/bin/env bash
# The test bundle as someone on Windows runs it: made from this build tree, unpacked into an empty
# folder of a fresh Wine prefix, and run with `cmd /c run-tests.cmd` from another folder, with none
# of our scripts' environment, on a depth-24 display of 1024x768 (not our usual 800x600) or on a
# depth-16 display of 800x600. The run must run every program, fail nothing, skip the cases that
# need another desktop with a reason that names this one, end with counts that match the XML
# reports, and leave the registry as it was. After the depth-24 run, a program that changes the
# registry and crashes must count as failed, with the registry put back.
#   test_bundle_test.sh BUILD_DIR OUTPUT_DIR depth24|depth16
set -euo pipefail
build_dir=$(cd "$1" && pwd) out=$2 desktop=$3
root=$(cd "$(dirname "$0")/.." && pwd)
# Nothing started here may hold the build tree's turn after this test.
[ -z "${QEL_TREE_LOCK_FD:-}" ] || exec {QEL_TREE_LOCK_FD}>&-

prefix=$out/prefix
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
in_wine() {
  env -i PATH=/usr/bin:/bin HOME="$out/home" DISPLAY="$display" WINEPREFIX="$prefix" WINEARCH=win32 \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

# start_session WxHxD: an Xvfb display of that geometry and the prefix's server on it (the
# prefix is made on the first start).
start_session() {
  local display_file=$out/display
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$display_file" </dev/null >"$out/xvfb-$1.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || { echo "Xvfb $1 did not start"; exit 1; }
  display=:$(head -n 1 "$display_file")
  # Nothing Wine starts may hold this script's output open: the server and the prefix's services
  # start here with their output on /dev/null.
  local fresh=0
  [ -f "$prefix/system.reg" ] || fresh=1
  mkdir -p "$prefix"
  in_wine wineserver -p </dev/null >/dev/null 2>&1
  in_wine wine wineboot </dev/null >/dev/null 2>&1
  if [ $fresh = 1 ]; then
    # Two settings Wine needs on a display with no window manager, for what Windows does by
    # itself: no 2 s wait whenever a window is destroyed, and a crash ends the program (as the
    # runner's error mode makes it on Windows) instead of waiting on a crash dialog.
    in_wine wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    in_wine wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    # A user's own settings, which the tests change and must find back: slot 2's eye order, a
    # value of the settings tree that no test knows, and a display scale.
    in_wine wine reg add 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\2' /v LeftLongWhite /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
    in_wine wine reg add 'HKLM\SOFTWARE\QEL' /v Owner /d "someone's own value" /f </dev/null >/dev/null 2>&1
    in_wine wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f </dev/null >/dev/null 2>&1
  fi
}

# What the registry holds in the places the tests write.
registry_state() {
  in_wine wine reg export 'HKLM\SOFTWARE\QEL' "C:\\registry-state.reg" </dev/null >/dev/null 2>&1 &&
    iconv -f UTF-16LE -t UTF-8 "$prefix/drive_c/registry-state.reg" | tr -d '\r' || echo "no HKLM\\SOFTWARE\\QEL"
  rm -f "$prefix/drive_c/registry-state.reg"
  in_wine wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels </dev/null 2>/dev/null | tr -d '\r' ||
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

# run_bundle LABEL WxHxD NEEDED_AND_SKIPPED...: one run of the unpacked bundle; each of the last
# arguments is a skip reason that must appear ("desktop is 32 bits per pixel; this case needs 16").
run_bundle() {
  local label=$1 geometry=$2
  shift 2
  echo "== $label: $geometry"
  start_session "$geometry"
  # A folder name with a space, as under a user's profile.
  local folder="$prefix/drive_c/unpacked here/$label"
  mkdir -p "$folder"
  (cd "$folder" && unzip -q "$zip")
  before=$(registry_state)
  local status=0
  (cd "$prefix/drive_c" && in_wine wine cmd /c "C:\\unpacked here\\$label\\$name\\run-tests.cmd" </dev/null \
    >"$out/$label.log" 2>&1) || status=$?
  tr -d '\r' <"$out/$label.log" >"$out/$label.txt"
  cat "$out/$label.txt"
  [ "$status" = 0 ] || fail "run-tests.cmd exited with $status"
  [ "$(registry_state)" = "$before" ] || fail "the registry after the run differs from before: $(diff <(echo "$before") <(registry_state))"

  cd "$folder/$name"
  for program in $programs; do
    grep -q "^$program: " "$out/$label.txt" || fail "$program has no line"
  done
  for program in $(sed -n 's/^%run% gtest \([A-Za-z0-9_]*\).*/\1/p' run-tests.cmd); do
    [ -s "results/$program.xml" ] || fail "$program wrote no report"
  done
  local plain
  plain=$(grep -c '^%run% \(check\|output\) ' run-tests.cmd)
  local passed failed skipped
  passed=$(($(count_cases "not(failure) and not(skipped) and @result != 'skipped'") + plain))
  failed=$(count_cases "failure")
  skipped=$(count_cases "(skipped or @result = 'skipped') and not(failure)")
  local last
  last=$(tail -n 1 "$out/$label.txt")
  [ "$last" = "$passed passed, $failed failed, $skipped skipped" ] ||
    fail "the last line is '$last'; the reports count $passed passed, $failed failed, $skipped skipped"
  [ "$failed" = 0 ] || fail "$failed cases failed"

  # Every skip gives a reason, and a reason about the desktop tells the truth about this display.
  local reasons
  reasons=$(grep '^    skipped ' "$out/$label.txt" | sed 's/^    skipped [^:]*: //' | sort -u)
  echo "skip reasons:"
  echo "$reasons"
  local bits=${geometry##*x}
  [ "$bits" = 24 ] && bits=32
  while read -r reason; do
    case $reason in
      "") ;;
      "no reason given") fail "a case skipped without a reason" ;;
      "desktop is "*" bits per pixel; "*) [[ $reason == "desktop is $bits bits per pixel; this case needs "* ]] || fail "wrong: $reason" ;;
      "desktop has "*) [[ $reason == "desktop has 1 monitor; this case needs "* ]] || fail "wrong: $reason" ;;
    esac
  done <<<"$reasons"
  local needed
  for needed in "$@"; do
    grep -qxF "$needed" <<<"$reasons" || fail "no case skipped with: $needed"
  done
  grep -q '^all markers match' results/qelsim_host.log || fail "the host simulator's default run did not match all markers"
  ls results/host-simulator/*.png >/dev/null 2>&1 || fail "no host simulator pictures in results"
  grep -q '^| size ' results/render_loop_bench.log || fail "no render-loop figures in results"
  cd "$out"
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
  got=$(case_result "$prefix/drive_c/unpacked here/$1/$name/results/$2.xml" "$3")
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

    # The runner's own worst case, in the same session: a program that changes the registry and
    # crashes with no report counts as 1 failed, the registry is put back, and the summary fails.
    crash_folder="$prefix/drive_c/unpacked here/depth24/$name"
    cp "$build_dir/bin/crashing_program.exe" "$crash_folder/"
    before=$(registry_state)
    status=0
    in_wine wine "C:\\unpacked here\\depth24\\$name\\tools\\test_runner.exe" run gtest crashing_program </dev/null \
      >"$out/crash.log" 2>&1 || status=$?
    in_wine wine "C:\\unpacked here\\depth24\\$name\\tools\\test_runner.exe" summary </dev/null >>"$out/crash.log" 2>&1 &&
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
  *) echo "test_bundle_test.sh: no desktop $desktop (depth24 or depth16)" >&2; exit 2 ;;
esac
stop_session

echo "$failures failed"
[ "$failures" = 0 ]
# The prefix takes about 600 MB; it is kept only when something failed.
rm -rf "$prefix"
