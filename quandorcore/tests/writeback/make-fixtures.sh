#!/usr/bin/env bash
# Pages to write back with no net change: the real pages kept in real/ (its README.md says what
# went wrong on each; public test files, kept here so that a clone alone runs them), copied in, and pages
# made here for each cause (make-pages.py); and the small picture that is placed and taken off.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
shared=$here/real
if [ ! -f "$shared/README.md" ]; then
  echo "make-fixtures: the shared pages are missing: $shared" >&2
  exit 1
fi
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ] && [ "$out/.done" -nt "$here/make-pages.py" ] &&
  [ -z "$(find "$shared" -newer "$out/.done" -print -quit)" ]; then
  exit 0
fi
mkdir -p "$out/shared"
cp "$shared"/*.pdf "$shared/README.md" "$out/shared/"
/usr/bin/python3 "$here/make-pages.py" "$out/made"
convert -size 24x16 gradient:red-blue "$out/picture.png"
touch "$out/.done"
