#!/usr/bin/env bash
# Makes the release archive from a built tree: make-package.bash BUILD_DIR OUT_DIR writes
# OUT_DIR/QELSIM_DD8-<version>-win32.zip and prints its path. The archive holds one folder:
# the module (and its PDB when the tree was built with clang), import libraries for MSVC (.lib)
# and mingw (.dll.a), the public header, the example host's source, the host simulator, the
# package's own README (packaging/README.md), the licence, the change log, .reg files for each
# slot's eye order and SHA256SUMS. Files carry the commit's time (or SOURCE_DATE_EPOCH), so one
# build gives one archive.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out_dir=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "make-package: $build_dir is not a configured build tree" >&2; exit 2; }
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
name=QELSIM_DD8-$version-win32
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name

cmake --install "$build_dir" --prefix "$folder" >/dev/null
llvm-dlltool-14 -m i386 -d "$source/plugin/QELSIM_DD8.def" -D QELSIM_DD8.dll -l "$folder/QELSIM_DD8.lib"
mkdir -p "$folder/include" "$folder/examples" "$folder/registry"
cp "$source/include/QELSIM_DD8.h" "$folder/include/"
cp "$source/examples/minimal_host.c" "$folder/examples/"
cp "$source/packaging/README.md" "$folder/README.md"
cp "$source/LICENSE" "$source/CHANGELOG.md" "$folder/"

# A .reg file per slot and eye order, in the format and line ends the registry editor reads.
for slot in 0 1 2 3; do
  for order in 0 1; do
    if [ "$order" = 0 ]; then run="left image short run, right image long run"
    else run="left image long run, right image short run"; fi
    sed 's/$/\r/' >"$folder/registry/slot$slot-eye-order-$order.reg" <<REG
Windows Registry Editor Version 5.00

; QELSIM_DD8 slot $slot, eye order $order: $run.
; The module is 32-bit: on 64-bit Windows it reads the registry's 32-bit view
; (HKLM\\SOFTWARE\\WOW6432Node\\QEL\\...). Import this file there from an elevated
; command prompt ("Run as administrator") with
;     reg import slot$slot-eye-order-$order.reg /reg:32
; A double click or a 64-bit reg.exe writes the 64-bit view, which the module never reads.

[HKEY_LOCAL_MACHINE\\SOFTWARE\\QEL\\FENNOCK\\ZARBO\\$slot]
"LeftLongWhite"=dword:0000000$order
REG
  done
done

(cd "$folder" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs sha256sum >SHA256SUMS)

# Same bytes for the same build: the commit's time on every file, names in one order, no
# owner or extra attributes.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
find "$folder" -exec touch -h -d "@$epoch" {} +
rm -f "$out_dir/$name.zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out_dir/$name.zip")
echo "$out_dir/$name.zip"
