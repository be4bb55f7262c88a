#!/usr/bin/env bash
# The release archive as a user gets it: made from this build tree, unpacked into an empty
# folder, it holds exactly the listed files with matching checksums, its .reg files import, its
# PDB (clang builds) belongs to its DLL, and the host simulator run from that folder marks
# every image through the DLL beside it.
#   package_test.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd) out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out/archive" "$out/unpacked"
zip=$("$root/scripts/lib/make-package.bash" "$build_dir" "$out/archive")
cd "$out/unpacked"
unzip -q "$zip"
[ "$(ls)" = "$(basename "$zip" .zip)" ] || { echo "the archive does not hold one folder named after it"; exit 1; }
cd "$(basename "$zip" .zip)"

expected="QELSIM_DD8.dll QELSIM_DD8.lib README.md SHA256SUMS include/QELSIM_DD8.h libQELSIM_DD8.dll.a
qelsim_host.exe"
for slot in 0 1 2 3; do expected+=" registry/slot$slot-eye-order-0.reg registry/slot$slot-eye-order-1.reg"; done
[ -f "$build_dir/bin/QELSIM_DD8.pdb" ] && expected+=" QELSIM_DD8.pdb"
diff <(echo $expected | tr ' ' '\n' | LC_ALL=C sort) <(find . -type f -printf '%P\n' | LC_ALL=C sort) ||
  { echo "the archive's files differ from the list above (< expected, > found)"; exit 1; }
sha256sum -c --quiet SHA256SUMS
cmp QELSIM_DD8.dll "$build_dir/bin/QELSIM_DD8.dll"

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
  rva=$(i686-w64-mingw32-objdump -p QELSIM_DD8.dll | awk '$1 == "[" && $2 == "7]" && $3 == "+base[" {print $5}')
  symbol=$(llvm-symbolizer-14 --obj=QELSIM_DD8.dll "0x$(printf '%x' $((0x$base + 0x$rva)))")
  case $symbol in
    QEL_DD8PreDisplay*display_hooks.cpp*) ;;
    *) echo "the PDB resolves ordinal 7 to: $symbol"; exit 1 ;;
  esac
fi

# A .reg file sets its slot's eye order; the slot's key goes again if it was not there before.
key='HKLM\SOFTWARE\QEL\FENNOCK\ZARBO\3'
existed=0
"$root/tests/wine-exec" reg query "$key" >/dev/null 2>&1 && existed=1
for order in 1 0; do
  "$root/tests/wine-exec" reg import "registry/slot3-eye-order-$order.reg" >/dev/null 2>&1
  value=$("$root/tests/wine-exec" reg query "$key" /v LeftLongWhite 2>/dev/null | tr -d '\r' |
    awk '$1 == "LeftLongWhite" {print $3}')
  [ "$value" = "0x$order" ] || { echo "slot3-eye-order-$order.reg set LeftLongWhite to '$value'"; exit 1; }
done
[ $existed = 1 ] || "$root/tests/wine-exec" reg delete "$key" /f >/dev/null 2>&1

"$root/tests/wine-exec" ./qelsim_host.exe --out "$out/pictures" | tee "$out/host.log"
tail -n 1 "$out/host.log" | grep -q "^all markers match" ||
  { echo "the host simulator from the unpacked folder did not match all markers"; exit 1; }
