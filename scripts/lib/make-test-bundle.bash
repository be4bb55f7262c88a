#!/usr/bin/env bash
# Makes the test bundle from a built tree (configured with the tests): make-test-bundle.bash
# BUILD_DIR OUT_DIR writes OUT_DIR/QELSIM_DD8-<version>-win32-tests.zip and prints its path. The
# archive holds one folder: run-tests.cmd, the module (and its PDB when the tree was built with
# clang), every program run-tests.cmd runs and the programs they start, and
# tools\test_runner.exe. The programs are stripped. Files carry the commit's time (or
# SOURCE_DATE_EPOCH), as in the release.
#   make-test-bundle.bash --programs   the programs run-tests.cmd runs, one a line
#   make-test-bundle.bash --targets    the build targets the bundle needs
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The programs are the ones run-tests.cmd names ("%run% [--OPTION] KIND NAME ..."); scenario_host_test
# starts scenario_host.exe, presented_frames_test qelsim_host.exe and marker_window_monitors_test
# window_owner.exe beside themselves.
programs_of() { sed -n 's/^%run% \(--[a-z-]* \)*[a-z]* \([A-Za-z0-9_]*\).*/\2/p' "$1/tests/bundle/run-tests.cmd"; }
programs=$(programs_of "$root")
companions="scenario_host qelsim_host window_owner"
case ${1:-} in
  --programs) echo "$programs"; exit 0 ;;
  --targets) echo $programs $companions test_runner QELSIM_DD8 | tr ' ' '\n' | sort -u; exit 0 ;;
esac

build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "make-test-bundle: $build_dir is not a configured build tree" >&2; exit 2; }
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
bin=$build_dir/bin
name=QELSIM_DD8-$version-win32-tests
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder/tools"

# cmd reads its scripts with Windows line ends.
sed 's/\r*$/\r/' "$source/tests/bundle/run-tests.cmd" >"$folder/run-tests.cmd"
programs=$(programs_of "$source")
# binutils' strip takes both compilers' programs.
strip=i686-w64-mingw32-strip
for program in $programs $companions; do
  [ -f "$bin/$program.exe" ] || { echo "make-test-bundle: $bin/$program.exe is not built" >&2; exit 2; }
  "$strip" -o "$folder/$program.exe" "$bin/$program.exe"
done
"$strip" -o "$folder/tools/test_runner.exe" "$bin/test_runner.exe"
cp "$bin/QELSIM_DD8.dll" "$folder/"
[ ! -f "$bin/QELSIM_DD8.pdb" ] || cp "$bin/QELSIM_DD8.pdb" "$folder/"

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
find "$folder" -exec touch -h -d "@$epoch" {} +
rm -f "$out_dir/$name.zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out_dir/$name.zip")
echo "$out_dir/$name.zip"
