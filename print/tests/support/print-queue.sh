#!/usr/bin/env bash
# The printer of the print tests: a CUPS queue whose device is a file, so that a job printed under
# Wine (winspool, the Wine PostScript driver) ends as a PostScript file the test reads back.
#
#   print-queue.sh <folder>
#
# Starts the CUPS scheduler when it does not run (CI starts with nothing running), makes the queue
# "Tolmark-<hash of the folder>" (one per build tree, so that trees tested side by side do not
# share a file) with the test PPD beside this script, and writes <folder>/printer.txt: the queue's
# name on the first line, the file it writes on the second. Needs root (or an lpadmin user), and
# "FileDevice Yes" in cups-files.conf, which tools/setup.sh writes.
set -euo pipefail
out=${1:?usage: print-queue.sh <folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

fail() { echo "print-queue: $*" >&2; exit 1; }
command -v lpadmin >/dev/null || fail "CUPS is not installed (tools/setup.sh installs cups)"
files_conf=/etc/cups/cups-files.conf
grep -qiE '^[[:space:]]*FileDevice[[:space:]]+Yes' "$files_conf" 2>/dev/null ||
  fail "file devices are off: add 'FileDevice Yes' to $files_conf (tools/setup.sh does) and restart cupsd"

# The print test groups make their queues side by side: the first to find no scheduler starts it
# while the others wait. Two schedulers started at once both run, each with queues of its own, and
# the one that answers later may not know the queue a test asks for.
# The lock is taken on the scheduler's program: one file every checkout and user can read.
exec 8</usr/sbin/cupsd
flock 8
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  [ "$(id -u)" -eq 0 ] || fail "the CUPS scheduler is not running and only root may start it"
  /usr/sbin/cupsd
  for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
  lpstat -r 2>/dev/null | grep -q 'is running' || fail "cupsd did not start"
fi
flock -u 8

name="Tolmark-$(printf '%s' "$out" | md5sum | cut -c1-8)"
spool="$out/spool.ps"
# (Re)made every time, so that a changed PPD or device reaches the queue; CUPS warns that PPD
# queues are deprecated, which is of no concern here.
lpadmin -p "$name" -E -v "file://$spool" -P "$here/TolmarkTest.ppd" -o printer-error-policy=abort-job 2>/dev/null ||
  fail "lpadmin could not make the queue $name"
cancel -a "$name" 2>/dev/null || true
printf '%s\n%s\n' "$name" "$spool" >"$out/printer.txt"
