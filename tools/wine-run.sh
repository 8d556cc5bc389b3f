#!/usr/bin/env bash
# Runs a Windows program of ours under Wine, the way CTest and the README's start command need it:
#
#   tools/wine-run.sh <program.exe> [args...]
#
# - a private WINEPREFIX per architecture in the cache (never ~/.wine), created once under a lock,
#   with Mono and Gecko disabled so that no install prompt can wait for input;
# - no debugger on a crash: the program ends at once with a failing exit code;
# - quiet Wine debug output but for the loader's errors, which name a DLL that could not be loaded
#   (set WINEDEBUG to override);
# - a private Xvfb display (see below), never a fixed or a user's one;
# - one wineserver kept alive between runs, so each start costs about a second.
# The program's exit code is passed through; its stdout and stderr arrive together on stdout.
set -euo pipefail

exe=${1:?usage: wine-run.sh <program.exe> [args...]}
shift
cache=${TOLMARK_CACHE:-$HOME/.cache/tolmark}
mkdir -p "$cache"

# PE machine field: 0x14c i386, 0x8664 x86-64.
peoff=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((peoff + 4)) -N2 "$exe" | tr -d ' ')
case "$machine" in
  14c|014c) arch=win32; loader=/usr/lib/wine/wine ;;
  8664) arch=win64; loader=/usr/lib/wine/wine64 ;;
  *) echo "wine-run: $exe is not a PE program (machine '$machine')" >&2; exit 126 ;;
esac
[ -x "$loader" ] || { echo "wine-run: $loader missing (install wine, wine32/wine64)" >&2; exit 126; }

# The display slot CTest handed this run ("id:N,slots:1"), 0 without one: each slot has a display and
# a prefix of its own (see cmake/ProjectTests.cmake).
slot=${TOLMARK_DISPLAY_SLOT:-0}
case "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" in id:*) slot=${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}; slot=${slot%%,*} ;; esac
WINEPREFIX=${TOLMARK_WINEPREFIX:-$cache/wine-$arch}
[ "$slot" = 0 ] || WINEPREFIX=$WINEPREFIX-slot$slot
export WINEPREFIX
export WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all,err+module}
# No Mono or Gecko prompts; no debugger on a crash: Wine's winedbg --auto can wait for ever, so a
# crashing test would hold CTest until its timeout instead of failing at once.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

# Display: a private one, never one that somebody else's run or a user's session holds.
# - Inside a CTest run, the run's own Xvfb of the program's slot (tools/xvfb-session.sh, named by
#   TOLMARK_XVFB_FILE and the slot): the programs that open windows take turns on each display
#   (CTest's resources), the others only need a server to connect to.
# - TOLMARK_USE_DISPLAY=1 (the README's start command) shows the program on DISPLAY when that
#   display answers.
# - Otherwise an Xvfb of this run alone, on a free display, stopped when the program ends (with
#   the prefix's Wine session, which is bound to it: see xvfb-session.sh). With TOLMARK_START=1 (a
#   user's start, not a test's) the terminal is told so, with the display and how to see it:
#   nothing else would show that the program runs.
own_xvfb=
unseen=
if [ -n "${TOLMARK_XVFB_FILE:-}" ] && display=$("$(dirname "$0")/xvfb-session.sh" display "$TOLMARK_XVFB_FILE.$slot"); then
  export DISPLAY=$display
elif [ "${TOLMARK_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  :
else
  if [ -z "${DISPLAY:-}" ]; then unseen="no display is set (DISPLAY is empty)"; else unseen="the display $DISPLAY does not answer"; fi
  own_xvfb=$(mktemp "${TMPDIR:-/tmp}/wine-run-xvfb.XXXXXX")
  "$(dirname "$0")/xvfb-session.sh" start "$own_xvfb" >/dev/null
  export DISPLAY=$("$(dirname "$0")/xvfb-session.sh" display "$own_xvfb")
fi
if [ -n "$own_xvfb" ] && [ "${TOLMARK_START:-0}" = 1 ]; then
  shot=${TMPDIR:-/tmp}/tolmark-screen.png
  # Only tools that are there: import comes with the set-up's ImageMagick; x11vnc with
  # `./build.sh start` where no display answers.
  watch=
  if command -v x11vnc >/dev/null 2>&1; then
    watch="wine-run:   or watch it:   x11vnc -display $DISPLAY   (then a VNC viewer on localhost:5900)"$'\n'
  fi
  cat >&2 <<NOTICE

wine-run: $unseen, so $(basename "$exe") runs on a private virtual screen, DISPLAY=$DISPLAY,
wine-run: which nobody sees. To see it while it runs, from another terminal:
wine-run:   a screenshot:  import -display $DISPLAY -window root $shot
${watch}wine-run: The screen goes when the program ends (Ctrl-C here ends it). To show the program on your
wine-run: own screen instead, start it with DISPLAY set to that screen.

NOTICE
fi

# Prefix: created once, under a lock, so parallel tests do not race.
wine_version=$("$loader" --version 2>/dev/null || echo unknown)
(
  flock 9
  # A prefix is used only whole (its system files and its drives) and made by the Wine installed
  # now: one that another Wine made (a cache kept from an earlier install) is made again.
  if ! grep -qxF "$wine_version" "$WINEPREFIX/.tolmark-ready" 2>/dev/null ||
     [ ! -s "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || [ ! -e "$WINEPREFIX/dosdevices/z:" ]; then
    # A server may still hold a broken prefix open.
    [ -d "$WINEPREFIX" ] && { /usr/lib/wine/wineserver -k >/dev/null 2>&1 9>&- || true; }
    rm -rf "$WINEPREFIX"
    echo "wine-run: creating $WINEPREFIX (once)" >&2
    "$loader" wineboot --init >/dev/null 2>&1 9>&- || true
    # The registry files appear when the server flushes them; never wait for the server to exit
    # (another run may keep it alive).
    for _ in $(seq 120); do [ -f "$WINEPREFIX/system.reg" ] && break; sleep 0.5; done
    # A prefix cut short (a full disk, say) has its registry but not its system files: it is made
    # again rather than used.
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -s "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
      echo "wine-run: could not create $WINEPREFIX" >&2
      rm -rf "$WINEPREFIX"
      exit 1
    fi
    echo "$wine_version" >"$WINEPREFIX/.tolmark-ready"
  fi
  # No window manager runs on the test display: with managed windows, Wine waits two seconds for
  # one each time a captioned window is hidden or destroyed.
  if [ ! -f "$WINEPREFIX/.tolmark-unmanaged" ]; then
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 9>&- || true
    touch "$WINEPREFIX/.tolmark-unmanaged"
  fi
) 9>"$cache/wine-$arch-create.lock"

# Keep one wineserver for this prefix alive between runs (a no-op when it already runs).
/usr/lib/wine/wineserver -p600 >/dev/null 2>&1 9>&- || true

# Wine starts helper processes of its own (services.exe, the desktop's explorer.exe) from the first
# program that needs them, and they inherit its output. Handing them our stdout would keep the
# caller's pipe open for as long as the wineserver lives, so CTest would wait until its timeout.
# The program writes to a file instead, which is streamed to our output while it runs.
log=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
# A test program stopped from outside (another run's wineserver shut down) can end with code 0 half
# way through its cases. Google Test keeps this file while its cases run and removes it when they
# have all run, so a file left behind means the run did not finish.
unfinished=$(mktemp -u "${TMPDIR:-/tmp}/wine-run-unfinished.XXXXXX")
export TEST_PREMATURE_EXIT_FILE="Z:${unfinished//\//\\}"
trap 'rm -f "$log" "$unfinished"; [ -z "$own_xvfb" ] || "$(dirname "$0")/xvfb-session.sh" stop "$own_xvfb"' EXIT
"$loader" "$exe" "$@" <&0 >"$log" 2>&1 &
pid=$!
# A caller that watches the program's own start (the start test) learns its process here, once the
# prefix and the Wine server are ready.
[ -z "${TOLMARK_PROGRAM_PID_FILE:-}" ] || echo "$pid" >"$TOLMARK_PROGRAM_PID_FILE"
# A timeout or Ctrl-C that stops us stops the program too.
trap 'kill "$pid" 2>/dev/null; exit 143' TERM INT HUP
tail -n +1 -s 0.1 -f --pid="$pid" "$log" &
tailpid=$!
set +e
wait "$pid"
rc=$?
wait "$tailpid"
# Wine ends a program whose DLLs could not all be loaded with the low byte of STATUS_DLL_NOT_FOUND
# (0xC0000135), before any of its own code ran: say so, and which prefix it was, beside the
# loader's own line above that names the DLL.
if [ "$rc" = 53 ]; then
  echo "wine-run: $(basename "$exe") could not be started: a DLL it needs was not found (prefix $WINEPREFIX)" >&2
fi
if [ "$rc" = 0 ] && [ -e "$unfinished" ]; then
  echo "wine-run: $(basename "$exe") ended with code 0 before its tests had all run" >&2
  rc=1
fi
exit "$rc"
