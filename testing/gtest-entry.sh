#!/usr/bin/env bash
# Runs one CTest entry of a Google Test program, and passes only when Google Test's own report shows
# at least one case run and none failed. An exit code of 0 alone proves nothing: a Windows program
# stopped from outside while Wine starts ends with 0 before any case ran, and a shard that holds no
# case runs none and ends with 0 as well.
#
#   gtest-entry.sh --report <file.xml> [--windows] <command> [args...]
#
# The command is the program, or whatever runs it (the Wine runner, the web protocols' server),
# which must hand GTEST_OUTPUT on to it; Google Test writes its report to the file once every case
# has run. --windows: the program is a Windows one, given the file's name as Wine sees it. The
# command's output and exit code are passed through; a run that ends with 0 without such a report
# ends with 1 instead, saying why.
#
# Many entries run on few cores: the script starts no process but the command.
set -uo pipefail

usage() { echo "usage: gtest-entry.sh --report <file.xml> [--windows] <command> [args...]" >&2; exit 2; }
[ "${1:-}" = --report ] && [ $# -ge 3 ] || usage
report=$2
shift 2
windows=0
if [ "${1:-}" = --windows ]; then windows=1; shift; fi
[ $# -gt 0 ] || usage

# Emptied first: a report left by an earlier run proves nothing about this one.
: >"$report" || exit 1
if [ "$windows" = 1 ]; then export GTEST_OUTPUT="xml:Z:${report//\//\\}"; else export GTEST_OUTPUT="xml:$report"; fi

# In the foreground: CTest's time limit ends the whole process tree, and Ctrl-C reaches the
# command's process group.
"$@"
rc=$?
[ "$rc" = 0 ] || exit "$rc"

if [ ! -s "$report" ]; then
  echo "gtest-entry: the program ended with code 0 before Google Test reported its cases (stopped at its start?)" >&2
  exit 1
fi
# A case that ran to its end (not skipped) is <testcase ... status="run" result="completed" ...>;
# each failure is a <failure> element.
ran=0 failed=0
while IFS= read -r line; do
  case $line in *'<testcase '*' status="run" result="completed" '*) ran=$((ran + 1)) ;; esac
  case $line in *'<failure '* | *'<failure>'*) failed=$((failed + 1)) ;; esac
done <"$report"
if [ "$failed" -gt 0 ]; then
  echo "gtest-entry: the program ended with code 0, but its report holds $failed failure(s)" >&2
  exit 1
fi
if [ "$ran" -eq 0 ]; then
  echo "gtest-entry: no case ran (a shard that holds none, a filter that matches none, or every case skipped)" >&2
  exit 1
fi
exit 0
