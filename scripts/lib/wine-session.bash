# Sourced by the scripts that run Windows programs, after build-tree.bash: starts a pool of test
# screens in the build tree this run has its turn on, and stops exactly what it started when the
# script exits. A screen is an Xvfb display with a Wine prefix and a Wine server of its own, so
# tests on two screens share no focus, registry or server. The prefixes stay between runs.
#   start_wine_pool KIND=COUNT...   e.g. start_wine_pool depth24=8 depth8=3 depth16=2
# Kinds: depth24, depth16 and depth8 (800x600 at that depth), two_monitors (one 1824x768
# depth-24 display split into a primary 800x600 at 0,0 and a 1024x768 at 800,0) and
# two_monitors_left (the same two, the 1024x768 one left of the primary, at -1024,0). Slots of a kind
# are numbered from 0; slot KIND-N has its display number in wine/KIND-N.display and its prefix
# in wine/KIND-N (hard-linked from one template prefix per checkout, out/wine-template). Exports
# QEL_WINE_POOL (that folder; tests/wine-exec finds the slots there) and writes
# wine/resources.json, the resource file CTest reads: one resource per kind, one id per slot. A script
# started inside a running pool of its tree (the suite's demo) uses that pool.

wine_session_root=${wine_session_root:-$qel_build_dir/wine}
wine_session_xvfb_pids=()
wine_session_prefixes=()
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# What a prefix is made from. A change here, or another Wine (whose wine.inf time a prefix
# records, and which would otherwise update the DLLs that the slots share), makes the template
# and every slot again at the next start.
wine_session_recipe="$(wine --version 2>/dev/null) $(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null)"
wine_session_recipe+=" pristine-locale=C.UTF-8 managed=N crash-dialog=0 UseXRandR=N"

declare -A wine_screen_geometry=(
  [depth24]=800x600x24 [depth16]=800x600x16 [depth8]=800x600x8 [two_monitors]=1824x768x24
  [two_monitors_left]=1824x768x24)

stop_wine_screens() {
  local prefix pid stopping=()
  # All servers at once: each takes a moment to end its prefix's programs.
  for prefix in "${wine_session_prefixes[@]}"; do
    rm -f "$prefix.display"
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 &
    stopping+=($!)
  done
  [ ${#stopping[@]} = 0 ] || wait "${stopping[@]}" 2>/dev/null || true
  for pid in "${wine_session_xvfb_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
# Stopping comes first in the sourcing script's EXIT trap, then whatever it had there. A script
# ended by SIGTERM, SIGINT or SIGHUP still runs it, unless it handles that signal itself.
wine_session_caller_exit_trap() {
  eval "set -- $(trap -p EXIT)"
  printf '%s' "${3:-}"
}
wine_session_caller_exit=$(wine_session_caller_exit_trap)
trap "stop_wine_screens${wine_session_caller_exit:+; $wine_session_caller_exit}" EXIT
for wine_session_signal in TERM:143 INT:130 HUP:129; do
  [ -n "$(trap -p "${wine_session_signal%:*}")" ] ||
    trap "exit ${wine_session_signal#*:}" "${wine_session_signal%:*}"
done

# Wine's reg.exe by its path: by its bare name Wine finds it through one more program's start.
wine_reg='C:\windows\system32\reg.exe'

# wine_in PREFIX DISPLAY COMMAND...: a command of Wine's, with nothing inherited that a caller
# reads: the server and the services the first program starts outlive it and would hold a
# caller's pipe (or the build tree's turn) open.
wine_in() {
  local prefix=$1 display=$2
  shift 2
  WINEPREFIX=$prefix DISPLAY=$display without_tree_turn "$@" </dev/null >/dev/null 2>&1
}

# The program that holds a slot's desktop open (scripts/lib/keep_desktop.c), built once per
# checkout with the GCC cross compiler: the pool starts before the build tree has built anything.
wine_desktop_keeper=$qel_root/out/keep_desktop.exe
make_desktop_keeper() {
  local source=$qel_root/scripts/lib/keep_desktop.c
  [ "$wine_desktop_keeper" -nt "$source" ] && return 0
  i686-w64-mingw32-gcc -O2 -s -mwindows -o "$wine_desktop_keeper.new" "$source" &&
    mv "$wine_desktop_keeper.new" "$wine_desktop_keeper"
}

# The template prefix every slot is copied from: one wineboot per checkout (both build trees
# copy it) and Wine version. The first pool to start makes it; another waits for it meanwhile.
# It is the checkout's pristine prefix (what wineboot makes, with nothing but Wine's own
# environment; the test bundle's check starts from it too) with the settings below.
source "$qel_root/scripts/lib/wine-prefix.bash"
wine_pristine=$(wine_pristine_prefix "$qel_root")
wine_template=$qel_root/out/wine-template
make_wine_template() {
  local lock status
  mkdir -p "$(dirname "$wine_template")"
  exec {lock}>>"$wine_template.lock"
  flock "$lock"
  make_wine_template_locked "$1" && make_desktop_keeper
  status=$?
  exec {lock}>&-
  return $status
}
make_wine_template_locked() {
  local display=$1 template=$wine_template
  [ "$(cat "$template.ready" 2>/dev/null)" = "$wine_session_recipe" ] &&
    [ "$(cat "$wine_pristine.ready" 2>/dev/null)" = "$wine_session_recipe" ] && return 0
  rm -rf "$template" "$template.ready" "$wine_pristine" "$wine_pristine.ready"
  mkdir -p "$wine_pristine.home"
  env -i PATH=/usr/bin:/bin HOME="$wine_pristine.home" LANG=C.UTF-8 DISPLAY="$display" \
    WINEPREFIX="$wine_pristine" WINEARCH="$WINEARCH" WINEDEBUG="$WINEDEBUG" \
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES" \
    bash -c 'wine wineboot -i && wineserver -w' </dev/null >/dev/null 2>&1 {QEL_TREE_LOCK_FD}>&- ||
    return 1
  echo "$wine_session_recipe" >"$wine_pristine.ready"
  copy_wine_prefix "$wine_pristine" "$template"
  # No window manager runs on Xvfb; unmanaged windows avoid a 2 s wait on every destroy.
  wine_in "$template" "$display" wine "$wine_reg" add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  # Monitors from Xinerama, not from RandR's outputs: a two_monitors display has one output
  # split into two monitors, which only Xinerama lists. Every kind then also behaves as before
  # Wine could load the RandR library, and a program starts about 0.1 s sooner.
  wine_in "$template" "$display" wine "$wine_reg" add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f
  # A crashing program ends at once: the debugger prints its backtrace and shows no crash dialog
  # (which would wait for a click that never comes).
  wine_in "$template" "$display" wine "$wine_reg" add 'HKCU\Software\Wine\WineDbg' \
    /v ShowCrashDialog /t REG_DWORD /d 0 /f
  wine_in "$template" "$display" wineserver -w
  echo "$wine_session_recipe" >"$template.ready"
}

# A slot's prefix, made once from the template.
make_wine_slot() {
  local prefix=$1
  [ "$(cat "$prefix.ready" 2>/dev/null)" = "$wine_session_recipe" ] && return 0
  rm -f "$prefix.ready"
  copy_wine_prefix "$wine_template" "$prefix"
  echo "$wine_session_recipe" >"$prefix.ready"
}

# Splits a two-monitor display into its two monitors. Wine reads the layout when its server
# starts, so this comes before the slot's server. Wine puts the primary (the monitor named with
# a '*') at 0,0, so a monitor left of it gets negative coordinates.
split_two_monitors() {
  local display=$1 kind=$2
  if [ "$kind" = two_monitors_left ]; then
    DISPLAY=$display xrandr --setmonitor '*PRIMARY' 800/211x600/158+1024+0 screen &&
      DISPLAY=$display xrandr --setmonitor LEFT 1024/270x768/203+0+0 none || return 1
  else
    DISPLAY=$display xrandr --setmonitor '*LEFT' 800/211x600/159+0+0 screen &&
      DISPLAY=$display xrandr --setmonitor RIGHT 1024/270x768/203+800+0 none || return 1
  fi
  local monitors
  monitors=$(DISPLAY=$display xrandr --listmonitors | sed -n 's/^Monitors: //p')
  [ "$monitors" = 2 ] || { echo "display $display shows $monitors monitors, not 2" >&2; return 1; }
}

# Starts one slot's Wine side on its running display; run in the background, one per slot.
start_wine_slot() {
  local kind=$1 prefix=$2 display=$3
  case $kind in two_monitors*) split_two_monitors "$display" "$kind" || return 1 ;; esac
  make_wine_slot "$prefix" || return 1
  # A server that a killed run left behind would keep its display (and its monitor layout).
  wine_in "$prefix" "$display" wineserver -k || true
  # The server first, then the prefix's services (the first program's start starts them), so
  # that no test waits for them or inherits them.
  wine_in "$prefix" "$display" wineserver -p
  wine_in "$prefix" "$display" wine wineboot
  # The desktop, started by a program of ours with its output on /dev/null, open until the
  # slot's server stops; the first test would otherwise start it with the test's output.
  local ready=$prefix/drive_c/desktop-ready keeper tries=0
  rm -f "$ready"
  wine_in "$prefix" "$display" wine "$wine_desktop_keeper" 'C:\desktop-ready' &
  keeper=$!
  until [ -e "$ready" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ] || ! kill -0 "$keeper" 2>/dev/null; then
      echo "the desktop of $prefix did not start" >&2
      return 1
    fi
    sleep 0.05
  done
}

wine_session_display() { echo ":$(head -n 1 "$wine_session_root/$1.display")"; }

start_wine_pool() {
  if [ "${QEL_WINE_POOL:-}" = "$wine_session_root" ]; then return 0; fi
  mkdir -p "$wine_session_root"
  # Prefixes of the former layouts (one per screen, named after it; a template per tree).
  rm -rf "$wine_session_root"/{depth24,depth16,depth8,template,template.ready}
  local slots=() pool_kind kind count id
  for pool_kind in "$@"; do
    kind=${pool_kind%=*} count=${pool_kind#*=}
    [ -n "${wine_screen_geometry[$kind]:-}" ] || { echo "no screen kind $kind" >&2; return 2; }
    for ((id = 0; id < count; id++)); do slots+=("$kind-$id"); done
  done

  # All displays at once; -displayfd picks a free display number and writes it when the server
  # is ready. -noreset keeps a two-monitor display's monitors when the last client goes.
  local slot geometry options
  for slot in "${slots[@]}"; do
    kind=${slot%-*} geometry=${wine_screen_geometry[${slot%-*}]} options=()
    case $kind in two_monitors*) options=(-noreset) ;; esac
    : >"$wine_session_root/$slot.display"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp "${options[@]}" \
      3>"$wine_session_root/$slot.display" </dev/null \
      >"$wine_session_root/$slot.xvfb.log" 2>&1 {QEL_TREE_LOCK_FD}>&- &
    wine_session_xvfb_pids+=($!)
  done
  local tries=0
  for slot in "${slots[@]}"; do
    until [ -s "$wine_session_root/$slot.display" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 400 ]; then echo "Xvfb for $slot did not start" >&2; return 1; fi
      sleep 0.05
    done
  done
  make_wine_template "$(wine_session_display "${slots[0]}")" || return 1
  local pids=() failed=0 pid
  for slot in "${slots[@]}"; do
    wine_session_prefixes+=("$wine_session_root/$slot")
    start_wine_slot "${slot%-*}" "$wine_session_root/$slot" "$(wine_session_display "$slot")" \
      >"$wine_session_root/$slot.start.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ $failed = 1 ]; then
    cat "$wine_session_root"/*.start.log >&2
    echo "a test screen did not start" >&2
    return 1
  fi

  export QEL_WINE_POOL=$wine_session_root
  write_resource_file "$@" >"$wine_session_root/resources.json"
}

# The resource file CTest reads for the pool: {"depth24": [{"id": "0", "slots": 1}, ...], ...}.
write_resource_file() {
  local pool_kind kind count id separator=""
  printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [\n    {\n'
  for pool_kind in "$@"; do
    kind=${pool_kind%=*} count=${pool_kind#*=}
    printf '%s      "%s": [' "$separator" "$kind"
    for ((id = 0; id < count; id++)); do
      printf '%s{"id": "%d", "slots": 1}' "$( ((id)) && echo ', ')" "$id"
    done
    printf ']'
    separator=$',\n'
  done
  printf '\n    }\n  ]\n}\n'
}
