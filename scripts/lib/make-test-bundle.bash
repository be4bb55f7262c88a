#!/usr/bin/env bash
# Makes the test bundle from a built tree (configured with the tests): make-test-bundle.bash
# BUILD_DIR OUT_DIR writes OUT_DIR/QELSIM_DD8-<version>-win32-tests.zip and prints its path. The
# archive holds one folder: run-tests.cmd, the module (and its PDB when the tree was built with
# clang), every program run-tests.cmd runs and the programs they start, tools\test_runner.exe
# and the README. Files carry the commit's time (or SOURCE_DATE_EPOCH), as in the release.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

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
# The programs are the ones run-tests.cmd names ("%run% KIND NAME ..."); scenario_host_test
# starts scenario_host.exe and presented_frames_test starts qelsim_host.exe beside themselves.
programs=$(sed -n 's/^%run% [a-z]* \([A-Za-z0-9_]*\).*/\1/p' "$source/tests/bundle/run-tests.cmd")
for program in $programs scenario_host qelsim_host; do
  [ -f "$bin/$program.exe" ] || { echo "make-test-bundle: $bin/$program.exe is not built" >&2; exit 2; }
  cp "$bin/$program.exe" "$folder/"
done
cp "$bin/test_runner.exe" "$folder/tools/"
cp "$bin/QELSIM_DD8.dll" "$folder/"
[ ! -f "$bin/QELSIM_DD8.pdb" ] || cp "$bin/QELSIM_DD8.pdb" "$folder/"
cp "$source/README.md" "$folder/"

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
find "$folder" -exec touch -h -d "@$epoch" {} +
rm -f "$out_dir/$name.zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out_dir/$name.zip")
echo "$out_dir/$name.zip"
