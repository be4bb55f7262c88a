#!/usr/bin/env bash
# End to end: the marker window as the X server shows it. A small host opens the marker, the
# whole display is captured with ImageMagick until the bottom two screen rows carry the quarter
# run (row 598) and the three-quarter run (row 599) of an 800x600 screen, or a deadline passes.
#   interlace_screenshot.sh PROBE.exe OUTPUT_FOLDER     (screen from QEL_TEST_SCREEN)
set -euo pipefail
probe=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
screen=${QEL_TEST_SCREEN:-depth24}
display=$("$here/wine-exec" --display)
# White on a palettized (8-bit) screen, blue otherwise.
if [ "$screen" = depth8 ]; then marker=FFFFFF; else marker=0000FF; fi

rm -rf "$out" && mkdir -p "$out" && cd "$out"
# wine-exec and Wine's loader replace themselves with the program: its process is the Windows
# program, stopped however this script ends (it would otherwise hold the screen and the test's
# output open for its whole minute).
"$here/wine-exec" "$probe" &
probe_pid=$!
stop_probe() {
  touch done
  for _ in $(seq 50); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
}
trap stop_probe EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
for _ in $(seq 300); do [ -e ready ] && break; sleep 0.1; done
[ -e ready ] || { echo "the probe never got its window up"; exit 1; }

# Each row: the length of the marker run from column 0, or -1 if anything after it is not black.
bottom_runs() {
  DISPLAY=$display import -window root screenshot.png
  convert screenshot.png -crop 800x2+0+598 +repage -depth 8 txt:- >bottom-rows.txt
  awk -v marker="#$marker" '
    /^[0-9]+,[0-9]+:/ {
      split($1, xy, /[,:]/); x = xy[1]; y = xy[2]; colour = $3
      if (colour == marker && x == run[y] + 0) run[y] = x + 1
      else if (colour != "#000000") bad[y] = 1
    }
    END { for (y = 0; y < 2; y++) printf "%d ", (bad[y] ? -1 : run[y] + 0); print "" }
  ' bottom-rows.txt
}
# The X server shows the paint once the probe has dispatched for a moment.
deadline=$((SECONDS + 10))
while read -r run598 run599 < <(bottom_runs); [ "$run598 $run599" != "200 600" ] && [ $SECONDS -lt $deadline ]; do
  sleep 0.1
done
echo "row 598: run $run598 (want 200); row 599: run $run599 (want 600); marker #$marker"
[ "$run598" = 200 ] && [ "$run599" = 600 ] || exit 1
echo "both marker rows match"
