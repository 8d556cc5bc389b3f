#!/usr/bin/env bash
# `./build.sh start` where the program cannot be shown: Tolmark.exe runs on a private virtual
# screen, and the terminal must say so, name that screen and give a command that shows it. The test
# starts the program the way build.sh does, once without DISPLAY and once with a DISPLAY that does
# not answer, follows the screenshot command of the notice as a user would, and checks that the
# picture holds the program's window and that the private screen goes when the program is stopped.
#
#   start-display-test.sh <Tolmark.exe> <screenshot folder>
#
# Prints "N passed, N failed" at the end.
set -uo pipefail
exe=${1:?usage: start-display-test.sh <Tolmark.exe> <screenshot folder>}
shots=${2:?usage: start-display-test.sh <Tolmark.exe> <screenshot folder>}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$shots"
passed=0
failed=0

case_failed=0
fail() { echo "FAILED ($1): $2"; case_failed=1; }

# waits up to $1 tenths of a second for the command to succeed
within() {
  local n=$1
  shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

run_case() {
  local name=$1 shown=$2
  shift 2
  local work out pid display= command shot deviation
  case_failed=0
  work=$(mktemp -d "${TMPDIR:-/tmp}/start-display.XXXXXX")
  out=$work/terminal.txt
  # What build.sh start sets up, with the test's own display taken away.
  env -u TOLMARK_XVFB_FILE -u DISPLAY TOLMARK_START=1 TMPDIR="$work" "$@" "$root/tools/wine-run.sh" "$exe" \
    >"$out" 2>&1 &
  pid=$!
  if ! within 600 grep -q 'DISPLAY=:[0-9]' "$out"; then
    fail "$name" "the terminal does not say where the program runs"
    cat "$out"
  else
    display=$(grep -o 'DISPLAY=:[0-9]*' "$out" | head -n 1 | cut -d= -f2)
    grep -q "$shown" "$out" || fail "$name" "the notice does not say why: expected '$shown'"
    command=$(sed -n 's/^wine-run: *a screenshot: *//p' "$out" | head -n 1)
    [ -n "$command" ] || fail "$name" "the notice gives no screenshot command"
    # Every command it suggests is one this machine has.
    while read -r tool; do
      command -v "$tool" >/dev/null || fail "$name" "the notice suggests $tool, which is not installed"
    done < <(sed -n 's/^wine-run:   [a-z][a-z ]*:  *\([^ ]*\) .*/\1/p' "$out")
    # The program's main window on that screen, then the user's screenshot of it.
    if ! within 900 sh -c "DISPLAY=$display xdotool search --onlyvisible --classname tolmark >/dev/null 2>&1"; then
      fail "$name" "no window of the program appeared on $display"
    elif [ -n "$command" ]; then
      sleep 2  # the window paints its first picture
      (cd "$work" && eval "$command") || fail "$name" "the screenshot command failed: $command"
      shot=$(echo "$command" | awk '{print $NF}')
      if [ -s "$shot" ]; then
        cp "$shot" "$shots/start-$name.png"
        # A screen holding a window is not one colour.
        deviation=$(convert "$shot" -colorspace gray -format '%[fx:standard_deviation]' info:)
        awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }' || fail "$name" "the screenshot shows an empty screen"
      else
        fail "$name" "the screenshot command wrote no picture"
      fi
    fi
  fi
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1; then
    fail "$name" "the private screen $display outlived the program"
  fi
  rm -rf "$work"
  if [ "$case_failed" = 0 ]; then passed=$((passed + 1)); echo "ok: $name"; else failed=$((failed + 1)); fi
}

run_case no-display "no display is set"
run_case dead-display "does not answer" DISPLAY=:987 TOLMARK_USE_DISPLAY=1

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
