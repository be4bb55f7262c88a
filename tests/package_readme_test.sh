#!/usr/bin/env bash
# The package's README names only what the package holds: every file or folder it names (in
# code, in commands or in the prose) is in the unpacked folder, every command line starts with
# a program of the folder or of Windows, every option of a host simulator command is one the
# simulator's --help lists, every QEL_DD8 name is the header's, and the simulator's default
# pictures folder is the one its --help gives.
#   package_readme_test.sh FOLDER HELP_TEXT_FILE [NAME...]
# reads FOLDER/README.md; the NAMEs count as held too (the PDB, which only a clang build has).
set -euo pipefail
folder=$1 help=$2
shift 2
readme=$folder/README.md
# The programs a command line may start besides the folder's own: Windows' and the checksum tool.
system_commands="reg certutil sha256sum"
held=$(cd "$folder" && find . -mindepth 1 -printf '%P\n'; printf '%s\n' "$@")
failures=0
fail() { echo "README.md: $*"; failures=$((failures + 1)); }

# Code as "block TEXT" (a line of an indented or fenced block) and "span TEXT" (inline code).
code=$(awk '
  /^```/ { fenced = !fenced; next }
  fenced || /^    [^ -]/ { sub(/^    /, ""); print "block " $0; next }
  { line = $0; while (match(line, /`[^`]+`/)) { print "span " substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH) } }
' "$readme")

# A word names a file or folder when it has a path separator or a file extension; registry
# keys, switches, bare extensions and elisions ("...\1") do not.
is_path() {
  case $1 in
    HKLM\\* | HKEY_* | /* | -* | .[a-z]* | ...*) return 1 ;;
    */* | *\\* | *.dll | *.pdb | *.lib | *.a | *.h | *.c | *.cpp | *.exe | *.reg | *.md | *.txt | *.zip | *.def | *.sh | LICENSE | SHA256SUMS) return 0 ;;
  esac
  return 1
}
check_path() {
  local path=${1//\\//}
  path=${path%/}
  grep -qxF -- "$path" <<<"$held" || fail "names $1, which the package does not hold"
}

while read -r kind text; do
  read -ra words <<<"${text//\"/ }"
  for word in "${words[@]}"; do
    if is_path "$word"; then check_path "$word"; fi
  done
  program=${words[0]:-}
  if [ "$kind" = block ] && [[ $program != HKEY_* ]] && ! grep -qxF -- "$program" <<<"$held" &&
    ! [[ " $system_commands " == *" $program "* ]]; then
    fail "runs $program, neither in the package nor a Windows command"
  fi
  if [ "$program" = qelsim_host.exe ]; then
    for word in "${words[@]:1}"; do
      [[ $word == --* ]] || continue
      grep -qE -- "^ *$word( |$)" "$help" || fail "gives qelsim_host.exe $word, which its --help does not list"
    done
  fi
done <<<"$code"

# File names in the prose, outside code: anything with a known file extension or a folder of
# the source tree.
prose=$(awk '/^```/ { fenced = !fenced; next } !fenced && !/^    / { gsub(/`[^`]*`/, ""); print }' "$readme")
for word in $(grep -oE '[A-Za-z0-9_./\\-]+\.(dll|pdb|lib|h|c|cpp|exe|reg|md|def|sh|zip)\b|\b(scripts|tests|bench|cmake|tools|dist|build|out|\.ci)/[A-Za-z0-9_./-]*' <<<"$prose" | sort -u); do
  check_path "$word"
done

# The header's names it uses are the header's, and the folder it says the simulator's pictures
# go to by default is the one the simulator's --help names.
for name in $(grep -oE '\bQEL_DD8[A-Za-z0-9_]*' "$readme" | sort -u); do
  grep -qw -- "$name" "$folder/include/QELSIM_DD8.h" || fail "names $name, which include/QELSIM_DD8.h does not"
done
default_out=$(sed -nE 's/^ *--out DIR .*\(default ([^)]*)\).*/\1/p' "$help")
[ -n "$default_out" ] && grep -qF "\`$default_out\`" "$readme" ||
  fail "does not name the folder '$default_out' where --help says the pictures go"

[ $failures = 0 ] || { echo "README.md names $failures things the package does not have"; exit 1; }
echo "README.md: every path and command is in the package"
