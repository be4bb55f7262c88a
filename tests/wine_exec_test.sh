#!/usr/bin/env bash
# tests/wine-exec's verdicts, with a stand-in for Wine that leaves a given report and ends with a
# given status: a GoogleTest run passes only on a complete, passing report of the case it ran,
# whatever the status says (137 and 139, which Wine gives a program whose status it lost, pass
# with a note; any other failing status fails); a listing likewise; a plain run keeps its status;
# and nothing runs twice.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/pool"
echo 99 >"$work/pool/depth24-0.display"
cat >"$work/bin/wine" <<'STAND_IN'
#!/usr/bin/env bash
echo run >>"$STAND_IN_RUNS"
for arg; do case $arg in --gtest_output=xml:Z:*) report=${arg#--gtest_output=xml:Z:} ;; esac; done
if [ -n "${STAND_IN_REPORT:-}" ] && [ -n "${report:-}" ]; then cp "$STAND_IN_REPORT" "$report"; fi
echo "the program's own output"
exit "$STAND_IN_STATUS"
STAND_IN
chmod +x "$work/bin/wine"
export PATH=$work/bin:$PATH QEL_WINE_POOL=$work/pool STAND_IN_RUNS=$work/runs
unset CTEST_RESOURCE_GROUP_0 QEL_TEST_SCREEN

# report NAME TESTS CASES...: a report whose root says TESTS tests, one suite "S" holding the
# cases, each "name" (passed) or "name:failed".
report() {
  local file=$work/$1.xml tests=$2 case name failures=0
  shift 2
  for case in "$@"; do [ "${case#*:}" = failed ] && failures=$((failures + 1)); done
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuites tests=\"$tests\" failures=\"$failures\" disabled=\"0\" errors=\"0\" name=\"AllTests\">"
    echo "  <testsuite name=\"S\" tests=\"$#\" failures=\"$failures\" disabled=\"0\" skipped=\"0\" errors=\"0\">"
    for case in "$@"; do
      name=${case%%:*}
      if [ "${case#*:}" = failed ]; then
        echo "    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"S\"><failure message=\"no\"/></testcase>"
      else
        echo "    <testcase name=\"$name\" status=\"run\" result=\"completed\" classname=\"S\" />"
      fi
    done
    echo '  </testsuite>'
    echo '</testsuites>'
  } >"$file"
  echo "$file"
}
passed=$(report passed 1 A)
head -c 200 "$passed" >"$work/cut.xml"
failed=$(report failed 1 A:failed)
miscounted=$(report miscounted 2 A)
other_case=$(report other 1 B)
whole=$(report whole 2 A B)

failures=0
# expect WANTED_STATUS OUTPUT_PATTERN REPORT STATUS ARGS...: wine-exec with the stand-in leaving
# REPORT ("" for none) and ending with STATUS ends with WANTED_STATUS, says OUTPUT_PATTERN, and
# ran the program once.
expect() {
  local wanted=$1 pattern=$2 output status=0 runs
  export STAND_IN_REPORT=$3 STAND_IN_STATUS=$4
  shift 4
  : >"$STAND_IN_RUNS"
  output=$("$here/wine-exec" program.exe "$@" 2>&1) || status=$?
  runs=$(wc -l <"$STAND_IN_RUNS")
  if [ "$status" = "$wanted" ] && grep -qE -- "$pattern" <<<"$output" && [ "$runs" = 1 ]; then
    echo "ok: report $(basename "${STAND_IN_REPORT:-none}") status $STAND_IN_STATUS $* -> $status"
  else
    echo "FAILED: report $(basename "${STAND_IN_REPORT:-none}") status $STAND_IN_STATUS $*: wanted $wanted and /$pattern/, got $status after $runs runs:"
    echo "$output"
    failures=$((failures + 1))
  fi
}
out=--gtest_output=xml:$work/out.xml
expect 0 "own output" "$passed" 0 --gtest_filter=S.A "$out"
expect 0 "Wine lost the exit status" "$passed" 137 --gtest_filter=S.A "$out"
expect 0 "Wine lost the exit status" "$passed" 139 --gtest_filter=S.A "$out"
expect 5 "status 5 after a report that passes" "$passed" 5 --gtest_filter=S.A "$out"
expect 1 "status 0 and left no report" "" 0 --gtest_filter=S.A "$out"
expect 139 "status 139 and left no report" "" 139 --gtest_filter=S.A "$out"
expect 1 "incomplete report" "$work/cut.xml" 0 --gtest_filter=S.A "$out"
expect 1 "totals do not add up" "$miscounted" 0 --gtest_filter=S.A "$out"
expect 1 "did not report S.A as run and passed" "$other_case" 0 --gtest_filter=S.A "$out"
expect 1 "1 failed cases" "$failed" 0 --gtest_filter=S.A "$out"
expect 137 "1 failed cases" "$failed" 137 --gtest_filter=S.A "$out"
expect 0 "own output" "$whole" 0 --gtest_shuffle "$out"
# A report an earlier run left is no report of this one.
cp "$passed" "$work/out.xml"
expect 1 "left no report" "" 0 --gtest_filter=S.A "$out"
# A listing, as CTest's discovery asks for one, with its list as XML.
expect 0 "own output" "$whole" 139 --gtest_list_tests
expect 1 "left no report" "" 0 --gtest_list_tests
# A plain run keeps its status, 137 included, and runs once.
expect 3 "own output" "" 3
expect 137 "own output" "" 137
echo "$failures failed"
[ "$failures" = 0 ]
