#!/usr/bin/env bash
# Inputs made by independent tools for the writer's round trips; see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.py" ] &&
   [ "$out/.done" -nt "$here/make-damaged-sources.py" ]; then
  exit 0
fi
python3 "$here/make-fixtures.py" "$out"
python3 "$here/make-damaged-sources.py" "$out"
touch "$out/.done"
