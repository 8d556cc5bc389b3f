#!/usr/bin/env bash
# Filter-chain fixtures from outside encoders; see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.py" ]; then
  exit 0
fi
mkdir -p "$out"
python3 "$here/make-fixtures.py" "$out"
