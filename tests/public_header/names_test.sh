#!/usr/bin/env bash
# Every name the public header defines is its own, so that it never collides with a host's:
# each macro, type, function and tag begins with QEL_DD8 or PFN_QEL_DD8 (the include guard
# too), apart from the platform's structures, which it only names. Read with clang's
# preprocessor (the macros) and its syntax tree (the declarations). A host with its own
# ResultCode and RESULT_OK compiles with it, as C89 and as C++98; so does a host with a macro
# named like every other word of the header (its comments' parameter names among them).
#   names_test.sh HEADER
set -euo pipefail
header=$1
here=$(cd "$(dirname "$0")" && pwd)
compile=(clang-16 --target=i686-w64-mingw32 -x c -std=c89)

for language in "c -std=c89" "c++ -std=c++98"; do
  # shellcheck disable=SC2086 # the language and its standard are two arguments
  clang-16 --target=i686-w64-mingw32 -x $language -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -I "$(dirname "$header")" "$here/host_own_names.c" ||
    { echo "a host with its own ResultCode and RESULT_OK does not compile as $language"; exit 1; }
done

# A host's macros named like every word in the header, each defined to break any declaration
# that used it, the header included after them: only the header's own names, the language's
# keywords, what the compiler itself gives meaning to and the platform's structure tags are
# left undefined.
keywords="auto break case char const continue default define defined do double else endif enum
extern float for goto if ifdef ifndef include inline int long register restrict return short
signed sizeof static struct switch typedef union unsigned void volatile while and bitand bitor
bool catch class compl delete false friend namespace new not operator or private protected
public template this throw true try typename using virtual xor dllimport IDirect3DDevice8
IDirect3DSurface8 tagRECT"
words=$(grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' "$header" | LC_ALL=C sort -u |
  grep -vE '^(QEL_DD8|PFN_QEL_DD8|__)' | grep -vxF -f <(tr ' ' '\n' <<<"$keywords") || true)
host_macros=$(mktemp --suffix=.c)
trap 'rm -f "$host_macros"' EXIT
{
  for word in $words; do echo "#define $word )"; done
  echo '#include "QELSIM_DD8.h"'
  echo 'PFN_QEL_DD8PreDisplayRect hostHook = QEL_DD8PreDisplayRect;'
} >"$host_macros"
for language in "c -std=c89" "c++ -std=c++98"; do
  # shellcheck disable=SC2086 # the language and its standard are two arguments
  clang-16 --target=i686-w64-mingw32 -x $language -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -I "$(dirname "$header")" "$host_macros" ||
    { echo "a host with macros named like the header's words does not compile as $language"; exit 1; }
done
for name in device reversed slotIndex hostValue queueOut leftRect leftSurface rightSurface rightRect \
  requiredA requiredB requiredObject ignored1; do
  grep -qx "#define $name )" "$host_macros" || { echo "the header's comments do not name the parameter $name"; exit 1; }
done

# Macros: what the header adds to the compiler's own.
macros=$(comm -13 <("${compile[@]}" -dM -E /dev/null | sort) <("${compile[@]}" -dM -E "$header" | sort) |
  awk '{sub(/\(.*/, "", $2); print $2}')
# Declarations at file scope, the compiler's implicit ones left out: the name after the
# location (and after "struct", "union" or "enum" for a tag).
tree=$("${compile[@]}" -fsyntax-only -Xclang -ast-dump "$header")
declarations=$(grep -E '^[|`]-[A-Za-z]+Decl ' <<<"$tree" | grep -v ' implicit ' |
  sed -E 's/^[^>]*> +//; s/^(col|line):[0-9:]+ +//; s/^(referenced|used) +//' |
  awk '{print ($1 == "struct" || $1 == "union" || $1 == "enum") ? $2 : $1}')

functions=$(grep -cE '^[|`]-FunctionDecl ' <<<"$tree" || true)
[ "$functions" = 16 ] || { echo "the syntax tree shows $functions hooks, not 16:"; echo "$declarations"; exit 1; }
# The platform's structures are only named, never defined.
if grep -E '^[|`]-RecordDecl .* definition$' <<<"$tree"; then echo "the header defines a structure"; exit 1; fi
foreign=$(printf '%s\n%s\n' "$macros" "$declarations" |
  grep -vE '^(QEL_DD8|PFN_QEL_DD8|IDirect3DDevice8$|IDirect3DSurface8$|tagRECT$)' || true)
[ -z "$foreign" ] || { echo "names the header defines without its prefix:"; echo "$foreign"; exit 1; }
echo "public header: $(wc -l <<<"$macros") macros and $(wc -l <<<"$declarations") declarations, all prefixed, compiled after $(wc -w <<<"$words") host macros"
