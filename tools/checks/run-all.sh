#!/usr/bin/env bash
# Runs every house-rule checker under tools/checks/; each prints what it found and exits non-zero.
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for c in "$here"/*.sh; do
  [ "$(basename "$c")" = run-all.sh ] && continue
  bash "$c" || failed=1
done
exit $failed
