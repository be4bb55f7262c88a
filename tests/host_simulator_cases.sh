#!/usr/bin/env bash
# Runs the host simulator against the built plug-in (and against wrong ones) under Wine and
# checks its exit status and what it printed.
#   host_simulator_cases.sh CASE HOST.exe THIRD_WIDTH_PLUGIN.dll WORK_FOLDER
# The other wrong plug-ins (read_only_plugin.dll, swapped_plugin.dll, lapse_plugin.dll) and the
# registry_lock.exe helper are built beside THIRD_WIDTH_PLUGIN.dll, the one whose frame-pair
# marker is a third of the width.
set -uo pipefail
case_name=$1 host=$2 third_width_plugin=$3 work=$4
plugins=$(dirname "$third_width_plugin")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/host-status.bash"
# Wine's reg.exe by its path: by its bare name Wine finds it through one more program's start.
reg='C:\windows\system32\reg.exe'
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0

# expect STATUS PATTERN HOST-ARGUMENTS...: the host exits with STATUS and prints PATTERN.
expect() {
  local status=$1 pattern=$2
  shift 2
  local actual
  output=$("$here/wine-exec" "$host" "$@" 2>&1)
  actual=$(host_status $? "$output")
  output=${output//$'\r'/}
  if [ "$actual" != "$status" ] || ! grep -q -E -- "$pattern" <<<"$output"; then
    printf 'FAILED: qelsim_host %s\n  wanted exit %s and /%s/, got exit %s:\n%s\n' "$*" "$status" "$pattern" "$actual" "$output"
    failures=$((failures + 1))
  else
    printf 'ok: qelsim_host %s -> exit %s, /%s/\n' "$*" "$status" "$pattern"
  fi
}

# expect_line PATTERN: the output of the last expect has a line matching PATTERN.
expect_line() {
  if grep -q -E -- "$1" <<<"$output"; then
    printf 'ok: a line /%s/\n' "$1"
  else
    printf 'FAILED: no line /%s/ in:\n%s\n' "$1" "$output"
    failures=$((failures + 1))
  fi
}

# expect_aligned: every row of the last expect's table has its columns where the header has
# them (the result, the run's width, the colour, the verdict).
expect_aligned() {
  local misaligned
  misaligned=$(awk '
    /^eye +step +image/ { header = $0; next }
    header && /^[0-9] +[A-Z]/ {
      n = split("result colour verdict", names, " ")
      for (i = 1; i <= n; i++) {
        at = index(header, " " names[i]) + 1
        if (substr($0, at - 1, 1) != " " || substr($0, at, 1) == " ") { print; next }
      }
      at = index(header, " of ") + 2
      if (substr($0, at, 1) == " " || substr($0, at + 1, 1) != " ") print
    }' <<<"$output")
  if [ -z "$misaligned" ] && grep -qE '^eye +step +image' <<<"$output"; then
    echo "ok: every row of the table lines up with its header"
  else
    printf 'FAILED: rows out of line with the header:\n%s\n' "${misaligned:-(no table)}"
    failures=$((failures + 1))
  fi
}

# key_state KEY present|absent MESSAGE
key_state() {
  local state=absent
  "$here/wine-exec" "$reg" query "$1" >/dev/null 2>&1 && state=present
  [ "$state" = "$2" ] || { echo "FAILED: $3"; failures=$((failures + 1)); }
}

slot0_value() { "$here/wine-exec" "$reg" query 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' /v LeftLongWhite >/dev/null 2>&1 && echo present || echo absent; }

case $case_name in
  default-cycle)
    "$here/wine-exec" "$reg" delete 'HKLM\SOFTWARE\QEL' /f >/dev/null 2>&1
    expect 0 '^all markers match \(36 of 36\)' --out pictures
    expect_line '^0 +QEL_DD8PreDisplay +left +surface +QEL_DD8_RESULT_OK +160 +640  blue +short +short +match$'
    expect_line '^0 +QEL_DD8InterlaceStart +window row 0 +monitor 0 row 598 +QEL_DD8_RESULT_OK +200 +800  blue +short +short +match$'
    expect_aligned
    key_state 'HKLM\SOFTWARE\QEL' absent "the host left the settings keys it created behind"
    expect 0 'exports: 16 of 16 resolve by name and by ordinal' --out pictures --eye-order 0 --rect off --interlace off
    [ "$(slot0_value)" = absent ] || { echo "FAILED: the host left LeftLongWhite behind"; failures=$((failures + 1)); }
    for picture in eye0-frame-left eye0-frame-right eye1-side-by-side eye0-screen-bottom eye0-screen-bottom-reversed \
      eye0-page-flipping/frame001-left eye1-side-by-side/frame001-right; do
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
      expect 0 '^all markers match' --format "$format" --size 64x16 --interlace off --present off --eye-order 1 --out "pictures-$format"
    done
    # Wine's device has no palette: the 8-bit formats must come back untouched and refused.
    expect 0 'surface +QEL_DD8_RESULT_PALETTE_MISMATCH +- +32  - +no marker untouched +match' --format P8 --size 32x4 --interlace off --rect off --present off --eye-order 0 --out p8
    expect_line '^a correct plug-in leaves these images untouched and answers QEL_DD8_RESULT_PALETTE_MISMATCH$'
    expect_aligned
    expect 0 'surface +QEL_DD8_RESULT_BAD_ARGUMENT +- +32  - +no marker untouched +match' --format A8 --size 32x4 --interlace off --rect off --present off --eye-order 0 --out a8
    ;;
  other-slot)
    # Keys that were there before stay; only the one the host created goes.
    "$here/wine-exec" "$reg" add 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' /v LeftLongWhite /t REG_DWORD /d 1 /f >/dev/null 2>&1
    "$here/wine-exec" "$reg" delete 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\2' /f >/dev/null 2>&1
    expect 0 'interlace needs slot 0: skipped' --slot 2 --size 100x10 --present off --out slot2
    key_state 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' present "the host removed a slot key it did not create"
    key_state 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\2' absent "the host left slot 2's key behind"
    "$here/wine-exec" "$reg" delete 'HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0' /f >/dev/null 2>&1
    ;;
  third-width-plugin)
    cp "$third_width_plugin" .
    expect 1 '^markers do not match: 2 of 2 wrong' --plugin "$(basename "$third_width_plugin")" --rect off --interlace off --present off --eye-order 0 --out third-width
    expect 1 'WRONG' --plugin "$(basename "$third_width_plugin")" --rect off --interlace on --present off --eye-order 0 --out third-width
    ;;
  bad-input)
    echo "not a DLL" >not-a-dll.dll
    echo "a file" >blocker
    mkdir empty
    expect 2 'no plug-in at .*nowhere.dll' --plugin nowhere.dll
    expect 2 'cannot load .*not-a-dll.dll as a 32-bit DLL' --plugin not-a-dll.dll
    expect 2 'lacks hooks this cycle needs: QEL_DD8PostInitialize, .*QEL_DD8PreDisplay' --plugin 'C:\windows\system32\version.dll'
    expect 2 'unknown format RGB565; the formats are R8G8B8, ' --format RGB565
    expect 2 '--size takes WIDTHxHEIGHT, each 1 to 8192, not 0x480' --size 0x480
    expect 2 'not 100000x10' --size 100000x10
    expect 2 'not 64x' --size 64x
    expect 2 '--slot takes 0, 1, 2 or 3, not 4' --slot 4
    expect 2 '--eye-order takes 0, 1, both or registry' --eye-order left
    expect 2 '--frames takes 1 to 1000, not 0' --frames 0
    expect 2 '--present takes on or off, not yes' --present yes
    expect 2 '--monitor takes all or 0 to 15, not 16' --monitor 16
    expect 2 '--monitor 1: the desktop has 1 monitor$' --monitor 1 --rect off --present off
    expect 2 'no .png pictures in empty' --decode empty
    expect 2 'unknown option --colour' --colour blue
    expect 2 'unknown option --bogus \(see --help\)$' --bogus
    expect 2 'unknown argument bogus \(see --help\)$' --slot 1 bogus
    expect 2 '--out needs a value' --out
    expect 2 'cannot write to output folder .*blocker' --out blocker/pictures
    expect 0 'LeftLongWhite to set' --help
    expect 0 'LeftLongWhite to set' '/?'
    ls blocker* >/dev/null
    ;;
  monitors)
    # On the two-monitor screen: the host's window on each monitor in turn, the marker read from
    # the screen at that monitor's bottom edge.
    expect 0 '^all markers match \(10 of 10\)' --monitor all --rect off --present off --eye-order 0 --out both
    expect_line '^monitors: monitor 0 \(0,0 800x600\), monitor 1 \(800,0 1024x768\)$'
    for monitor in '0 row 59[89]' '1 row 76[67]'; do
      expect_line "^0 +QEL_DD8InterlaceStart +window row [01] +monitor $monitor +QEL_DD8_RESULT_OK "
    done
    expect_line '^0 +QEL_DD8InterlaceStart +window row 0 +monitor 1 row 766 +QEL_DD8_RESULT_OK +256 +1024 +blue +short +short +match$'
    expect_line '^1 +QEL_DD8InterlaceReversed 1 +window row 1 +monitor 1 row 767 +QEL_DD8_RESULT_OK +256 +1024 +blue +short +short +match$'
    expect_aligned
    [ -s both/eye0-screen-bottom-monitor1-reversed.png ] || { echo "FAILED: no picture of monitor 1"; failures=$((failures + 1)); }
    expect 0 '^all markers match \(6 of 6\)' --monitor 1 --rect off --present off --eye-order 0 --out second
    expect_line '^0 +QEL_DD8InterlaceStart +window row 1 +monitor 1 row 767 +QEL_DD8_RESULT_OK +768 +1024 +blue +long +long +match$'
    expect 2 '--monitor 2: the desktop has 2 monitors' --monitor 2 --rect off --present off
    ;;
  wrong-presented)
    cp "$plugins/read_only_plugin.dll" "$plugins/swapped_plugin.dll" .
    # Read-only locks: the image surfaces keep what was written, but the back buffer's copy on
    # the device stays as rendered, so the screen shows the scene's own bottom row. (Whether a
    # render target's read-only lock reaches the screen depends on the driver: not checked.)
    expect 1 'side by side \(X8R8G8B8\), 2 frames: the eyes do not alternate; 2 missing' --plugin read_only_plugin.dll --rect off --interlace off --eye-order 0 --out read-only
    expect_line '^0 +QEL_DD8PreDisplay +left +surface .* short +short +match$'
    expect_line '^0 +Present, side by side +left eye, frame001 +screen +QEL_DD8_RESULT_OK +320 +320 .* other +short +WRONG$'
    expect_line '^0 +Present, side by side +right eye, frame001 +screen +QEL_DD8_RESULT_OK +320 +320 .* other +long +WRONG$'
    expect_aligned
    expect 1 'page flipping \(X8R8G8B8\), 2 frames: the eyes alternate; 0 missing, 2 wrong \(R L\)' --plugin swapped_plugin.dll --rect off --interlace off --eye-order 0 --out swapped
    expect_line '^0 +Present, side by side +left eye, frame001 +screen .* long +short +WRONG$'
    ;;
  sequence)
    # The lapse plug-in leaves the second pair's right image unmarked and swaps the third pair;
    # its first pair is the image-surface pair, so presented frames 1 and 2 show the faults.
    cp "$plugins/lapse_plugin.dll" .
    expect 1 'page flipping \(X8R8G8B8\), 8 frames: the eyes do not alternate; 1 missing, 2 wrong \(L - R L L R L R\)' \
      --plugin lapse_plugin.dll --rect off --interlace off --eye-order 0 --frames 4 --out lapse
    # A run captured from a display: a correct one alternates; one with a frame left unmarked or
    # two frames swapped does not.
    expect 0 '^all markers match' --rect off --interlace off --eye-order 0 --frames 3 --out good
    expect 0 'sequence of 6 frames: the eyes alternate; 0 missing, 0 wrong' --decode good/eye0-side-by-side
    cp -r good/eye0-side-by-side swapped && mv swapped/frame002-left.png swapped/x && mv swapped/frame002-right.png swapped/frame002-left.png && mv swapped/x swapped/frame002-right.png
    expect 1 'sequence of 6 frames: the eyes do not alternate; 0 missing, 2 wrong \(L R R L L R\)' --decode swapped
    cp -r good/eye0-side-by-side unmarked && convert -size 320x480 xc:'#808080' unmarked/frame003-left.png
    expect 1 'unmarked.frame003-left.png: no eye marker' --decode unmarked
    expect 1 'sequence of 6 frames: the eyes do not alternate; 1 missing, 0 wrong \(L R L R - R\)' --decode unmarked/frame001-left.png unmarked/frame001-right.png unmarked/frame002-left.png unmarked/frame002-right.png unmarked/frame003-left.png unmarked/frame003-right.png
    ;;
  stored-eye-order)
    # The first pass runs the stored eye order, named in a line of its own, before the two the
    # host sets; the stored value is there again afterwards.
    key='HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0'
    "$here/wine-exec" "$reg" add "$key" /v LeftLongWhite /t REG_DWORD /d 1 /f >/dev/null 2>&1
    expect 0 '^all markers match \(6 of 6\)' --rect off --interlace off --present off --out stored
    expect_line '^slot 0: LeftLongWhite 1 \(stored\)$'
    [ "$(grep -E '^[01] +QEL_DD8PreDisplay ' <<<"$output" | awk '{print $1}' | tr -d '\n')" = 110011 ] ||
      { echo "FAILED: the passes are not the stored order 1, then 0 and 1:"; echo "$output"; failures=$((failures + 1)); }
    "$here/wine-exec" "$reg" query "$key" /v LeftLongWhite 2>/dev/null | grep -q '0x1' ||
      { echo "FAILED: the stored LeftLongWhite 1 is gone"; failures=$((failures + 1)); }
    "$here/wine-exec" "$reg" delete 'HKLM\SOFTWARE\QEL' /f >/dev/null 2>&1
    expect 0 '^all markers match \(2 of 2\)' --eye-order registry --rect off --interlace off --present off --out stored
    expect_line '^slot 0: LeftLongWhite not set \(0\)$'
    expect_line '^0 +QEL_DD8PreDisplay +left +surface .* short +short +match$'
    key_state 'HKLM\SOFTWARE\QEL' absent "--eye-order registry wrote the settings keys"
    ;;
  registry-denied)
    # Without the right to write the slot's key (or to create it under its parent), the host
    # names the two ways on and stops before touching anything: the value, the keys, the
    # pictures folder. --eye-order registry writes nothing and runs.
    lock=$plugins/registry_lock.exe
    key='HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0'
    refused='cannot write HKLM.SOFTWARE.QEL.FENNOCK.ZARBO(.0)? \(error 5, access denied\).*elevated command prompt.*--eye-order registry.*nothing was changed'
    # The prefix is kept between runs: the keys get their rights back however this run ends, and
    # first of all from a run that was killed before it could.
    give_rights_back() {
      local locked
      for locked in 'SOFTWARE\QEL\FENNOCK\ZARBO\0' 'SOFTWARE\QEL\FENNOCK\ZARBO'; do
        "$here/wine-exec" "$lock" unlock "$locked" >/dev/null 2>&1 || true
      done
    }
    give_rights_back
    trap give_rights_back EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    "$here/wine-exec" "$reg" add "$key" /v LeftLongWhite /t REG_DWORD /d 1 /f >/dev/null 2>&1
    "$here/wine-exec" "$lock" lock 'SOFTWARE\QEL\FENNOCK\ZARBO\0'
    expect 2 "$refused" --out denied
    expect_line '^slot 0: LeftLongWhite 1 \(stored\)$'
    [ ! -e denied ] || { echo "FAILED: the refused run made its pictures folder"; failures=$((failures + 1)); }
    "$here/wine-exec" "$reg" query "$key" /v LeftLongWhite 2>/dev/null | grep -q '0x1' ||
      { echo "FAILED: the refused run changed LeftLongWhite"; failures=$((failures + 1)); }
    expect 0 '^all markers match' --eye-order registry --rect off --interlace off --present off --out stored
    "$here/wine-exec" "$lock" unlock 'SOFTWARE\QEL\FENNOCK\ZARBO\0'
    "$here/wine-exec" "$reg" delete "$key" /f >/dev/null 2>&1
    "$here/wine-exec" "$lock" lock 'SOFTWARE\QEL\FENNOCK\ZARBO'
    expect 2 "$refused" --out denied
    key_state "$key" absent "the refused run created the slot's key"
    "$here/wine-exec" "$lock" unlock 'SOFTWARE\QEL\FENNOCK\ZARBO'
    "$here/wine-exec" "$reg" delete 'HKLM\SOFTWARE\QEL' /f >/dev/null 2>&1
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
echo "$failures failed"
[ "$failures" = 0 ]
