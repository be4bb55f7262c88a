#!/usr/bin/env bash
# How a host program's run is judged when Wine loses its exit status: by the last line the host
# printed, and only by a line that ends a complete run.
set -uo pipefail
source "$(dirname "$0")/host-status.bash"
failures=0
# STATUS WINE-GAVE | LAST LINE | STATUS EXPECTED
while IFS='|' read -r given last expected; do
  actual=$(host_status "$given" $'plug-in: x\r\n'"$last"$'\r' 2>/dev/null)
  if [ "$actual" != "$expected" ]; then
    echo "FAILED: status $given after '$last' gave $actual, not $expected"
    failures=$((failures + 1))
  fi
done <<'CASES'
0|images: 100x10 X8R8G8B8, slot 2|0
1|all markers match (12 of 12)|1
137|all markers match (12 of 12)|0
139|markers do not match: 2 of 2 wrong, 0 other checks failed|1
137|qelsim_host: unknown format RGB565; the formats are R8G8B8|2
137|sequence of 6 frames: the eyes alternate; 0 missing, 0 wrong (L R L R L R)|0
137|sequence of 6 frames: the eyes do not alternate; 0 missing, 2 wrong (L R R L L R)|1
137|a.png: marker run 160 of 640 pixels (a quarter), blue: left eye (LeftLongWhite 0)|0
137|unmarked.png: no eye marker in the bottom row|1
137|minimal host: both images marked|0
139|minimal host: 3 faults|1
137|0     QEL_DD8PreDisplay          left                 surface   RESULT_OK|137
139|images: 100x10 X8R8G8B8, slot 2 (interlace needs slot 0: skipped)|139
CASES
[ $failures = 0 ] && echo "host status: every case as expected"
