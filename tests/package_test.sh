#!/usr/bin/env bash
# The release archive as a user gets it: made from this build tree, unpacked into an empty
# folder, it holds exactly the listed files with matching checksums, its README names nothing
# else, its licence and change log belong to this release, its .reg files import, its PDB
# (clang builds) belongs to its DLL and names the real sources, the example host builds with
# the line in its first comment and runs, and the host simulator run from that folder marks
# every image through the DLL beside it.
#   package_test.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd) out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
# Wine's reg.exe by its path: by its bare name Wine finds it through one more program's start.
reg='C:\windows\system32\reg.exe'
source "$root/tests/host-status.bash"
# run_host LOG PROGRAM ARGS...: runs a host program of the unpacked folder, its output also in LOG.
run_host() {
  local log=$1 status=0
  shift
  "$root/tests/wine-exec" "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  return "$(host_status $status "$(cat "$log")")"
}
rm -rf "$out"
mkdir -p "$out/archive" "$out/unpacked"
zip=$("$root/scripts/lib/make-package.bash" "$build_dir" "$out/archive")
cd "$out/unpacked"
unzip -q "$zip"
[ "$(ls)" = "$(basename "$zip" .zip)" ] || { echo "the archive does not hold one folder named after it"; exit 1; }
cd "$(basename "$zip" .zip)"

expected="QELSIM_DD8.dll QELSIM_DD8.lib README.md SHA256SUMS include/QELSIM_DD8.h libQELSIM_DD8.dll.a
qelsim_host.exe LICENSE CHANGELOG.md examples/minimal_host.c"
for slot in 0 1 2 3; do expected+=" registry/slot$slot-eye-order-0.reg registry/slot$slot-eye-order-1.reg"; done
[ -f "$build_dir/bin/QELSIM_DD8.pdb" ] && expected+=" QELSIM_DD8.pdb"
diff <(echo $expected | tr ' ' '\n' | LC_ALL=C sort) <(find . -type f -printf '%P\n' | LC_ALL=C sort) ||
  { echo "the archive's files differ from the list above (< expected, > found)"; exit 1; }
sha256sum -c --quiet SHA256SUMS
cmp QELSIM_DD8.dll "$build_dir/bin/QELSIM_DD8.dll"

# The README is the package's own: every path and command in it is in this folder.
"$root/tests/wine-exec" ./qelsim_host.exe --help >"$out/host-help.txt"
# A GCC tree's package has no PDB; the release, built with clang, has.
bash "$root/tests/package_readme_test.sh" . "$out/host-help.txt" QELSIM_DD8.pdb

# The licence's copyright line, named in both READMEs, and a change log entry for this release.
version=$(basename "$PWD" | sed -E 's/^QELSIM_DD8-(.*)-win32$/\1/')
grep -qxF "Copyright (c) 2026 The QELSIM_DD8 authors" LICENSE || { echo "LICENSE lacks the copyright line"; exit 1; }
grep -q '`LICENSE`' README.md && grep -q '`LICENSE`' "$root/README.md" ||
  { echo "a README does not name LICENSE"; exit 1; }
for release in "$version" 1.0.0; do
  grep -qE "^## \[$release\] - [0-9]{4}-[0-9]{2}-[0-9]{2}$" CHANGELOG.md ||
    { echo "CHANGELOG.md has no entry '## [$release] - DATE'"; exit 1; }
done
# Each heading's link reference (Keep a Changelog): a release's entry compares its tag.
for heading in $(sed -nE 's/^## \[([^]]+)\].*/\1/p' CHANGELOG.md); do
  grep -qE "^\[$heading\]: [^ ]*(v$heading|HEAD)\$" CHANGELOG.md ||
    { echo "CHANGELOG.md has no link reference for [$heading] naming its tag"; exit 1; }
done

# What scripts/package says it packs, in a scratch clone of this commit: the commit alone
# without a release tag, the annotated tag v$version once it points at the commit (an untracked
# file changes nothing), and a changed tracked file named as such.
clone=$out/clone
git clone -q "$root" "$clone"
git -C "$clone" tag | xargs -r git -C "$clone" tag -d >/dev/null
commit=$(git -C "$clone" rev-parse --short=12 HEAD)
expect_release_name() {
  local name
  name=$("$root/scripts/lib/release-name.bash" "$clone")
  [ "$name" = "$1" ] || { echo "scripts/package would say it packs '$name', not '$1'"; exit 1; }
}
expect_release_name "commit $commit"
git -C "$clone" tag "v$version-lightweight"
expect_release_name "commit $commit"
git -C "$clone" -c user.name=package-test -c user.email=package-test@localhost tag -a "v$version" -m "$version"
touch "$clone/untracked-file"
expect_release_name "v$version, commit $commit"
echo >>"$clone/README.md"
expect_release_name "v$version, commit $commit, with uncommitted changes"

# Both import libraries name the 16 hooks, undecorated as the C calling convention makes them.
for library in QELSIM_DD8.lib libQELSIM_DD8.dll.a; do
  count=$(llvm-nm-14 "$library" | grep -cE ' [IT] __imp__QEL_DD8[A-Za-z]+$')
  [ "$count" = 16 ] || { echo "$library names $count hooks"; exit 1; }
done

# The PDB carries the identity the DLL's debug directory asks for, and resolves an export to
# its function.
if [ -f QELSIM_DD8.pdb ]; then
  read -ra b < <(llvm-readobj-14 --coff-debug-directory QELSIM_DD8.dll | sed -n 's/.*PDBGUID: (\(.*\))/\1/p')
  wanted="{${b[3]}${b[2]}${b[1]}${b[0]}-${b[5]}${b[4]}-${b[7]}${b[6]}-${b[8]}${b[9]}-${b[10]}${b[11]}${b[12]}${b[13]}${b[14]}${b[15]}}"
  found=$(llvm-pdbutil-14 dump --summary QELSIM_DD8.pdb | sed -n 's/^ *GUID: //p')
  [ "$wanted" = "$found" ] || { echo "the DLL asks for PDB $wanted, the PDB is $found"; exit 1; }
  base=$(i686-w64-mingw32-objdump -p QELSIM_DD8.dll | awk '$1 == "ImageBase" {print $2}')
  rva=$(i686-w64-mingw32-objdump -p QELSIM_DD8.dll | awk '$3 == "+base[" && $4 == "7]" {print $5}')
  symbol=$(llvm-symbolizer-14 --obj=QELSIM_DD8.dll "0x$(printf '%x' $((0x$base + 0x$rva)))")
  case $symbol in
    QEL_DD8PreDisplay*display_hooks.cpp*) ;;
    *) echo "the PDB resolves ordinal 7 to: $symbol"; exit 1 ;;
  esac
  # Every source it names is a file: the plug-in's by its path in the source tree it was built
  # from (Windows separators), the rest the system's headers. No string of it names the folders
  # of the build machine that the tree stood in, so the same commit gives the same PDB anywhere.
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build_dir/CMakeCache.txt")
  sources=$(llvm-pdbutil-14 dump --files QELSIM_DD8.pdb | sed -n 's/^- (MD5: [0-9A-F]*) //p' | sort -u)
  [ "$(grep -c '^[a-z]*\\' <<<"$sources")" -ge 8 ] || { echo "the PDB names these sources:"; echo "$sources"; exit 1; }
  while read -r file; do
    if [[ $file == /usr/* ]]; then [ -f "$file" ]; else [ -f "$source/${file//\\//}" ]; fi ||
      { echo "the PDB names the source $file"; exit 1; }
  done <<<"$sources"
  for folder in "$source" "$build_dir" "$(realpath "$source")"; do
    if strings -n 6 QELSIM_DD8.pdb | grep -F -- "$folder"; then
      echo "the PDB names the build machine's folder $folder (above)"; exit 1
    fi
  done
fi

# A .reg file sets its slot's eye order; the slot's key goes again if it was not there before.
key='HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\3'
existed=0
"$root/tests/wine-exec" "$reg" query "$key" >/dev/null 2>&1 && existed=1
for order in 1 0; do
  "$root/tests/wine-exec" "$reg" import "registry/slot3-eye-order-$order.reg" >/dev/null 2>&1
  value=$("$root/tests/wine-exec" "$reg" query "$key" /v LeftLongWhite 2>/dev/null | tr -d '\r' |
    awk '$1 == "LeftLongWhite" {print $3}')
  [ "$value" = "0x$order" ] || { echo "slot3-eye-order-$order.reg set LeftLongWhite to '$value'"; exit 1; }
done
[ $existed = 1 ] || "$root/tests/wine-exec" "$reg" delete "$key" /f >/dev/null 2>&1

# The example host, built as its first comment says, then run from this folder against the
# DLL beside it, with slot 0's eye order as the test prefix has it and then with its .reg file
# for eye order 1.
build_line=$(sed -n 's/^ *mingw-w64: *//p' examples/minimal_host.c)
[[ $build_line == i686-w64-mingw32-gcc* ]] || { echo "no mingw-w64 build line in the example: '$build_line'"; exit 1; }
bash -c "$build_line"
i686-w64-mingw32-gcc -std=c89 -pedantic -Wall -Wextra -Werror -Iinclude -fsyntax-only examples/minimal_host.c
key='HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\0'
stored=$("$root/tests/wine-exec" "$reg" query "$key" /v LeftLongWhite 2>/dev/null | tr -d '\r' |
  awk '$1 == "LeftLongWhite" {print $3}') || true
existed=0
"$root/tests/wine-exec" "$reg" query "$key" >/dev/null 2>&1 && existed=1
restore_slot0() {
  if [ -n "$stored" ]; then
    "$root/tests/wine-exec" "$reg" add "$key" /v LeftLongWhite /t REG_DWORD /d "$stored" /f >/dev/null 2>&1
  elif [ $existed = 1 ]; then
    "$root/tests/wine-exec" "$reg" delete "$key" /v LeftLongWhite /f >/dev/null 2>&1 || true
  else
    "$root/tests/wine-exec" "$reg" delete "$key" /f >/dev/null 2>&1 || true
  fi
}
trap restore_slot0 EXIT
run_host "$out/minimal-host.log" ./minimal_host.exe
"$root/tests/wine-exec" "$reg" import registry/slot0-eye-order-1.reg >/dev/null 2>&1
run_host "$out/minimal-host-eye-order-1.log" ./minimal_host.exe
grep -q '^eye order 1: ' "$out/minimal-host-eye-order-1.log" ||
  { echo "the example host did not see eye order 1 after slot0-eye-order-1.reg"; exit 1; }
for log in "$out/minimal-host.log" "$out/minimal-host-eye-order-1.log"; do
  tr -d '\r' <"$log" | grep -qx 'interlaced output: both rows marked, reversed and closed' ||
    { echo "the example host did not check the marker window ($log)"; exit 1; }
done

# "Import a .reg file, run the simulator": its third line names the stored order (after the
# DLL and its hooks), every marker matches, the stored order's pass among them, and the
# pictures are in the folder --out names.
run_host "$out/host.log" ./qelsim_host.exe --out "$out/pictures"
sed -n 3p "$out/host.log" | grep -q '^slot 0: LeftLongWhite 1 (stored)' ||
  { echo "the host simulator's third line does not report the imported eye order"; exit 1; }
[ -s "$out/pictures/eye1-frame-left.png" ] || { echo "no pictures in the --out folder"; exit 1; }
tail -n 1 "$out/host.log" | grep -q "^all markers match" ||
  { echo "the host simulator from the unpacked folder did not match all markers"; exit 1; }
restore_slot0
trap - EXIT
