#!/usr/bin/env bash
# `./build.sh start` where the program cannot be shown: Tolmark.exe runs on a private virtual
# screen, and the terminal must say so, name that screen and give a command that shows it. The test
# starts the program the way build.sh does, once without DISPLAY and once with a DISPLAY that does
# not answer, follows the screenshot command of the notice as a user would, and checks that the
# picture holds the program's window and that the private screen goes when the program is stopped.
#
#   start-display-test.sh <Tolmark.exe> <screenshot folder>
#
# Every wait is for a state, each with a bound of its own: the notice; the program's own process,
# which the runner starts once the Wine prefix is ready (waiting for its lock, and making it on a
# fresh machine, are no part of the program's start); the program's window, within a bound counted
# from that process's start and only for as long as the process runs; the window's first picture.
# A case that fails says what the program did: whether it still runs or how it ended, what it and
# Wine wrote, the windows on its screen, and a picture of that screen.
#
# Prints "N passed, N failed" at the end.
set -uo pipefail
exe=${1:?usage: start-display-test.sh <Tolmark.exe> <screenshot folder>}
shots=${2:?usage: start-display-test.sh <Tolmark.exe> <screenshot folder>}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$shots"
passed=0
failed=0

# Seconds for each wait (see above). Together, for both cases, well within the test's time limit,
# so that a case that fails still reports.
notice_bound=60
prefix_bound=240
start_bound=90
paint_bound=30

case_failed=0
fail() { echo "FAILED ($1): $2"; case_failed=1; }

# await <seconds> <pid> <command...>: waits for the command to succeed, for at most that long and
# only while the process runs (once it has ended, the command has one last try). 0 when it
# succeeded, 1 when the time ran out, 2 when the process ended first.
await() {
  local tenths=$(($1 * 10)) watched=$2
  shift 2
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    if ! kill -0 "$watched" 2>/dev/null; then
      "$@" && return 0
      return 2
    fi
    sleep 0.1
  done
  return 1
}

# The user's screenshot command, run as they would run it; true when the picture holds more than
# one colour (the window has painted). Says what is wrong in $unpainted otherwise.
unpainted=
painted() {
  local deviation
  rm -f "$shot"
  if ! (cd "$work" && eval "$command") >/dev/null 2>&1; then
    unpainted="the screenshot command failed: $command"
    return 1
  fi
  if [ ! -s "$shot" ]; then
    unpainted="the screenshot command wrote no picture"
    return 1
  fi
  deviation=$(convert "$shot" -colorspace gray -format '%[fx:standard_deviation]' info:)
  unpainted="the screenshot shows an empty screen"
  awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }'
}

# What the program did, for a case that failed: printed while it may still run.
describe() {
  local name=$1 rc
  echo "--- $name: what the program did"
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    echo "it runs (pid $program): $(ps -o stat=,etime=,time=,args= -p "$program")"
  else
    if [ -n "$program" ]; then echo "its process ($program) has ended"; else echo "it was never started"; fi
    # The runner ends as soon as it has passed on the rest of the program's output.
    [ -z "$program" ] || await 5 "$runner" false
    if ! kill -0 "$runner" 2>/dev/null; then
      wait "$runner"
      rc=$?
      runner=
      echo "tools/wine-run.sh ended with code $rc (the program's own, once it was started)"
    fi
  fi
  if [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1; then
    echo "windows on $display:"
    DISPLAY=$display xwininfo -root -children 2>&1 | sed -n 's/^ *\(0x[0-9a-f]*\) /  \1 /p' | head -n 20
    if import -display "$display" -window root "$shots/start-$name-failed.png" 2>/dev/null; then
      echo "the screen: $shots/start-$name-failed.png"
    fi
  fi
  echo "--- $name: what the program, Wine and the runner wrote"
  cat "$out"
  echo "---"
}

run_case() {
  local name=$1 shown=$2
  shift 2
  local out pidfile runner display= command= shot= tool started
  local work program=
  case_failed=0
  work=$(mktemp -d "${TMPDIR:-/tmp}/start-display.XXXXXX")
  out=$work/terminal.txt
  pidfile=$work/program.pid
  # What build.sh start sets up, with the test's own display taken away; Wine's errors shown.
  env -u TOLMARK_XVFB_FILE -u DISPLAY TOLMARK_START=1 TMPDIR="$work" TOLMARK_PROGRAM_PID_FILE="$pidfile" \
    WINEDEBUG=fixme-all "$@" "$root/tools/wine-run.sh" "$exe" >"$out" 2>&1 &
  runner=$!
  await "$notice_bound" "$runner" grep -q 'DISPLAY=:[0-9]' "$out"
  case $? in
    1) fail "$name" "the terminal does not say where the program runs (${notice_bound}s)" ;;
    2) fail "$name" "the runner ended without saying where the program runs" ;;
  esac
  if [ "$case_failed" = 0 ]; then
    display=$(grep -o 'DISPLAY=:[0-9]*' "$out" | head -n 1 | cut -d= -f2)
    grep -q "$shown" "$out" || fail "$name" "the notice does not say why: expected '$shown'"
    command=$(sed -n 's/^wine-run: *a screenshot: *//p' "$out" | head -n 1)
    [ -n "$command" ] || fail "$name" "the notice gives no screenshot command"
    shot=$(echo "$command" | awk '{print $NF}')
    # Every command it suggests is one this machine has.
    while read -r tool; do
      command -v "$tool" >/dev/null || fail "$name" "the notice suggests $tool, which is not installed"
    done < <(sed -n 's/^wine-run:   [a-z][a-z ]*:  *\([^ ]*\) .*/\1/p' "$out")
    await "$prefix_bound" "$runner" test -s "$pidfile"
    case $? in
      1) fail "$name" "the Wine prefix was not ready within ${prefix_bound}s: the program was not started" ;;
      2) fail "$name" "the runner ended before it started the program" ;;
    esac
  fi
  if [ "$case_failed" = 0 ]; then
    program=$(cat "$pidfile")
    started=$SECONDS
    # The program's main window on that screen, then the user's screenshot of it.
    await "$start_bound" "$program" sh -c "DISPLAY=$display xdotool search --onlyvisible --classname tolmark >/dev/null 2>&1"
    case $? in
      1) fail "$name" "no window of the program appeared on $display within ${start_bound}s of its start" ;;
      2) fail "$name" "the program ended $((SECONDS - started))s after its start, before its window appeared on $display" ;;
    esac
    if [ "$case_failed" = 0 ] && [ -n "$command" ]; then
      if await "$paint_bound" "$program" painted; then
        cp "$shot" "$shots/start-$name.png"
      else
        fail "$name" "$unpainted"
      fi
    fi
  fi
  [ "$case_failed" = 0 ] || describe "$name"
  if [ -n "$runner" ]; then
    kill -TERM "$runner" 2>/dev/null
    wait "$runner" 2>/dev/null
  fi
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
