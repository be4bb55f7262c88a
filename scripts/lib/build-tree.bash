# Sourced first by every script: picks the build tree of the preset in QEL_PRESET (default: GCC,
# clang: clang with lld) and lets one run at a time use it. A second run on the same tree (its
# build, its Wine prefixes and servers) waits until the first has finished; runs on different
# trees go ahead side by side. Scripts a run starts share its turn.
#   sets qel_preset, qel_build_dir (the CMake build tree) and qel_dist_dir (its installed files)
qel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qel_preset=${QEL_PRESET:-default}
case $qel_preset in
  default) qel_build_dir=$qel_root/build qel_dist_dir=$qel_root/dist ;;
  clang) qel_build_dir=$qel_root/build-clang qel_dist_dir=$qel_root/build-clang/dist ;;
  *) echo "QEL_PRESET=$qel_preset: the presets are default and clang" >&2; exit 2 ;;
esac
export QEL_PRESET=$qel_preset

if [ "${QEL_TREE_TURN:-}" != "$qel_build_dir" ]; then
  mkdir -p "$qel_build_dir"
  exec {QEL_TREE_LOCK_FD}>>"$qel_build_dir/.run.lock"
  if ! flock -n "$QEL_TREE_LOCK_FD"; then
    echo "$(basename "$0"): waiting for another run on $qel_build_dir to finish" >&2
    flock "$QEL_TREE_LOCK_FD"
  fi
  export QEL_TREE_TURN=$qel_build_dir QEL_TREE_LOCK_FD
fi

# Runs a command that may outlive this run (a display server, a Wine server and the services it
# starts) without the turn, so that a run killed before it could clean up never blocks the next.
without_tree_turn() {
  "$@" {QEL_TREE_LOCK_FD}>&-
}
