#!/usr/bin/env bash
# A form made by reportlab for flattening into a new document; see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.py" ]; then
  exit 0
fi
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" "$here/make-fixtures.py" "$out"
touch "$out/.done"
