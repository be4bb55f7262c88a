#!/usr/bin/env bash
# The header's dllimport opt-in: the C host built with QEL_DD8_USE_IMPORT_LIBRARY takes every
# hook's address from the import table (its object refers to the 16 __imp__ entries and to no
# import thunk), links, and runs against the module.
#   dllimport_test.sh OBJECT EXE
set -euo pipefail
object=$1 exe=$2
undefined=$(llvm-nm-14 --undefined-only "$object" | awk '{print $NF}')
imported=$(grep -c '^__imp__QEL_DD8' <<<"$undefined" || true)
thunks=$(grep '^_QEL_DD8' <<<"$undefined" || true)
[ "$imported" = 16 ] || { echo "the host takes $imported hooks from the import table, not 16"; exit 1; }
[ -z "$thunks" ] || { echo "the host calls import thunks:"; echo "$thunks"; exit 1; }
"$(dirname "$0")/../wine-exec" "$exe"
