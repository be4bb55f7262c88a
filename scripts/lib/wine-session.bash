# Sourced by the scripts that run Windows programs, after build-tree.bash: starts an Xvfb display
# and a Wine prefix of its own per screen, in the build tree this run has its turn on, and stops
# exactly those when the script exits.
#   start_wine_screen NAME WxHxD   ->  exports QEL_DISPLAY_NAME and QEL_WINEPREFIX_NAME

wine_session_root=${wine_session_root:-$qel_build_dir/wine}
wine_session_xvfb_pids=()
wine_session_prefixes=()

stop_wine_screens() {
  local prefix pid
  for prefix in "${wine_session_prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
  done
  for pid in "${wine_session_xvfb_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_wine_screens EXIT

start_wine_screen() {
  local name=$1 geometry=$2
  local prefix=$wine_session_root/$name
  mkdir -p "$wine_session_root" "$prefix"
  local display_file=$wine_session_root/$name.display
  : >"$display_file"
  # -displayfd picks a free display and writes its number once the server is ready.
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$display_file" </dev/null \
    >"$wine_session_root/$name.xvfb.log" 2>&1 {QEL_TREE_LOCK_FD}>&- &
  wine_session_xvfb_pids+=($!)
  local tries=0
  until [ -s "$display_file" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then echo "Xvfb for $name did not start" >&2; return 1; fi
    sleep 0.05
  done
  local display=":$(head -n 1 "$display_file")"

  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Nothing Wine starts may hold a caller's pipe open: the server and the prefix's services
  # are started here with their output on /dev/null, before any test runs.
  WINEPREFIX=$prefix DISPLAY=$display without_tree_turn wineserver -p </dev/null >/dev/null 2>&1
  wine_session_prefixes+=("$prefix")
  WINEPREFIX=$prefix DISPLAY=$display without_tree_turn wine wineboot </dev/null >/dev/null 2>&1
  # No window manager runs on Xvfb; unmanaged windows avoid a 2 s wait on every destroy.
  WINEPREFIX=$prefix DISPLAY=$display wine reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /d N /f </dev/null >/dev/null 2>&1
  # A crashing program ends at once: the debugger prints its backtrace and shows no crash dialog
  # (which would wait for a click that never comes).
  WINEPREFIX=$prefix DISPLAY=$display wine reg add 'HKCU\Software\Wine\WineDbg' \
    /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  export "QEL_DISPLAY_$name=$display" "QEL_WINEPREFIX_$name=$prefix"
}
