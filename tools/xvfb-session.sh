#!/usr/bin/env bash
# A private X display for one test run: a virtual screen on a free display number that no other
# run, and no user's session, shares. CTest starts it before the first Windows test of a run and
# stops it after the last one; tools/wine-run.sh reads the file to find it.
#
#   tools/xvfb-session.sh start <file>    starts Xvfb, writes "<display> <pid>" to <file>
#   tools/xvfb-session.sh stop <file>     stops the Xvfb named in <file> and removes the file
#   tools/xvfb-session.sh display <file>  prints ":<display>" when that Xvfb still runs
#
# The screen is 1600 x 1200 at 24 bits, without TCP. Only the server this script started (its pid
# is in the file) is ever stopped.
#
# Wine's desktop process of a prefix stays bound to the display it first connected to and dies
# with it, after which the prefix's later programs show no windows at all. So the Wine session of
# the prefix the runs use (WINEPREFIX, else TOLMARK_WINEPREFIX, else the runner's default ones;
# with "-slot<N>" added for display slot N > 0, TOLMARK_DISPLAY_SLOT) is ended together with the
# display, and before a new display starts. Runs of one prefix must not overlap.
set -euo pipefail

cmd=${1:?usage: xvfb-session.sh start|stop|display <file>}
file=${2:?usage: xvfb-session.sh start|stop|display <file>}

alive() {  # display pid -> true while that Xvfb runs and answers
  [ -n "${2:-}" ] && kill -0 "$2" 2>/dev/null && [ "$(ps -o comm= -p "$2" 2>/dev/null)" = Xvfb ] &&
    xdpyinfo -display ":$1" >/dev/null 2>&1
}

end_wine_sessions() {
  local cache=${TOLMARK_CACHE:-$HOME/.cache/tolmark} prefix prefixes slot=${TOLMARK_DISPLAY_SLOT:-0}
  prefixes=${WINEPREFIX:-${TOLMARK_WINEPREFIX:-}}
  [ -n "$prefixes" ] || prefixes="$cache/wine-win64 $cache/wine-win32"
  for prefix in $prefixes; do
    # Each display slot of a test run has a prefix of its own (tools/wine-run.sh).
    [ "$slot" = 0 ] || prefix=$prefix-slot$slot
    [ -n "$prefix" ] && [ -d "$prefix" ] || continue
    WINEPREFIX=$prefix timeout 30 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix timeout 30 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
  done
}

stop() {
  end_wine_sessions
  [ -f "$file" ] || return 0
  read -r display pid <"$file" || true
  if [ -n "${pid:-}" ] && [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = Xvfb ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$file"
}

case "$cmd" in
  start)
    stop  # a server left behind by a run that was cut short
    mkdir -p "$(dirname "$file")"
    num=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
    # -displayfd: the server picks a free display number and writes it once it accepts clients.
    setsid Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$num" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do [ -s "$num" ] && break; sleep 0.1; done
    display=$(tr -dc 0-9 <"$num")
    rm -f "$num"
    if [ -z "$display" ] || ! alive "$display" "$pid"; then
      kill "$pid" 2>/dev/null || true
      echo "xvfb-session: Xvfb did not start" >&2
      exit 1
    fi
    echo "$display $pid" >"$file"
    echo "xvfb-session: display :$display (pid $pid)"
    ;;
  stop)
    stop
    ;;
  display)
    [ -f "$file" ] || exit 1
    read -r display pid <"$file" || exit 1
    alive "$display" "$pid" || exit 1
    echo ":$display"
    ;;
  *)
    echo "usage: xvfb-session.sh start|stop|display <file>" >&2
    exit 2
    ;;
esac
