#!/usr/bin/env bash
# Runs the host simulator against the built plug-in (and against a wrong one) under Wine and
# checks its exit status and what it printed.
#   host_simulator_cases.sh CASE HOST.exe WRONG_PLUGIN.dll WORK_FOLDER
set -uo pipefail
case_name=$1 host=$2 wrong_plugin=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0

# expect STATUS PATTERN HOST-ARGUMENTS...: the host exits with STATUS and prints PATTERN.
expect() {
  local status=$1 pattern=$2
  shift 2
  local output actual
  output=$("$here/wine-exec" "$host" "$@" 2>&1)
  actual=$?
  if [ "$actual" != "$status" ] || ! grep -q -E -- "$pattern" <<<"$output"; then
    printf 'FAILED: qelsim_host %s\n  wanted exit %s and /%s/, got exit %s:\n%s\n' "$*" "$status" "$pattern" "$actual" "$output"
    failures=$((failures + 1))
  else
    printf 'ok: qelsim_host %s -> exit %s, /%s/\n' "$*" "$status" "$pattern"
  fi
}

slot0_value() { "$here/wine-exec" reg query 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' /v LeftLongWhite >/dev/null 2>&1 && echo present || echo absent; }

case $case_name in
  default-cycle)
    "$here/wine-exec" reg delete 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' /f >/dev/null 2>&1
    expect 0 '^all markers match \(16 of 16\)' --out pictures
    expect 0 'exports: 16 of 16 resolve by name and by ordinal' --out pictures --eye-order 0 --rect off --interlace off
    [ "$(slot0_value)" = absent ] || { echo "FAILED: the host left LeftLongWhite behind"; failures=$((failures + 1)); }
    for picture in eye0-frame-left eye0-frame-right eye1-side-by-side eye0-screen-bottom; do
      [ -s "pictures/$picture.png" ] || { echo "FAILED: no pictures/$picture.png"; failures=$((failures + 1)); }
    done
    expect 0 'run 160 of 640 pixels \(a quarter\), blue: left eye' --decode pictures/eye0-frame-left.png
    expect 0 'run 480 of 640 pixels \(three quarters\), blue: right eye' --decode pictures/eye0-frame-right.png
    expect 0 'right eye \(LeftLongWhite 1\)' --decode pictures/eye0-frame-left.png --eye-order 1
    convert -size 64x8 xc:'#808080' unmarked.png
    expect 1 'no eye marker in the bottom row' --decode unmarked.png
    expect 2 'cannot read missing.png as a PNG' --decode missing.png
    ;;
  every-format)
    for format in R8G8B8 A8R8G8B8 X8R8G8B8 R5G6B5 X1R5G5B5 A1R5G5B5 A4R4G4B4 R3G3B2 A8 A8R3G3B2 X4R4G4B4 A8P8 P8; do
      expect 0 '^all markers match' --format "$format" --size 64x16 --interlace off --eye-order 1 --out "pictures-$format"
    done
    # Wine's device has no palette: the 8-bit formats must come back untouched and refused.
    expect 0 'untouched, RESULT_PALETTE_MISMATCH +match' --format P8 --size 32x4 --interlace off --rect off --eye-order 0 --out p8
    expect 0 'untouched, RESULT_BAD_ARGUMENT +match' --format A8 --size 32x4 --interlace off --rect off --eye-order 0 --out a8
    ;;
  other-slot)
    expect 0 'interlace needs slot 0: skipped' --slot 2 --size 100x10 --out slot2
    ;;
  wrong-plugin)
    cp "$wrong_plugin" .
    expect 1 '^markers do not match: 2 of 2 wrong' --plugin "$(basename "$wrong_plugin")" --rect off --interlace off --eye-order 0 --out wrong
    expect 1 'WRONG' --plugin "$(basename "$wrong_plugin")" --rect off --interlace on --eye-order 0 --out wrong
    ;;
  bad-input)
    echo "not a DLL" >not-a-dll.dll
    echo "a file" >blocker
    expect 2 'no plug-in at .*nowhere.dll' --plugin nowhere.dll
    expect 2 'cannot load .*not-a-dll.dll as a 32-bit DLL' --plugin not-a-dll.dll
    expect 2 'lacks hooks this cycle needs: QEL_DD8PostInitialize, .*QEL_DD8PreDisplay' --plugin 'C:\windows\system32\version.dll'
    expect 2 'unknown format RGB565; the formats are R8G8B8, ' --format RGB565
    expect 2 '--size takes WIDTHxHEIGHT, each 1 to 8192, not 0x480' --size 0x480
    expect 2 'not 100000x10' --size 100000x10
    expect 2 'not 64x' --size 64x
    expect 2 '--slot takes 0, 1, 2 or 3, not 4' --slot 4
    expect 2 '--eye-order takes 0, 1, both or registry' --eye-order left
    expect 2 'unknown option --colour' --colour blue
    expect 2 '--out needs a value' --out
    expect 2 'cannot write to output folder .*blocker' --out blocker/pictures
    expect 0 'LeftLongWhite to set' --help
    ls blocker* >/dev/null
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
echo "$failures failed"
[ "$failures" = 0 ]
