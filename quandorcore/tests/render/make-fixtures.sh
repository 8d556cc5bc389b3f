#!/usr/bin/env bash
# Documents for the renderer's comparison with pdftoppm; see make-fixtures.py and make-faults.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.py" ] && [ "$out/.done" -nt "$here/make-faults.py" ] &&
  [ "$out/.done" -nt "$here/big_mask.py" ] &&
  [ "$out/.done" -nt "$0" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" "$here/make-fixtures.py" "$out"
"$py" "$here/make-faults.py" "$out"
touch "$out/.done"
