#!/usr/bin/env bash
# Graphics fixtures: small TrueType fonts and a collection with known names, weights, slants and
# code pages (make_test_fonts.py), for the font substitution tests.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make_test_fonts.py" ]; then
  exit 0
fi
mkdir -p "$out/fonts"
python3 "$here/make_test_fonts.py" "$out/fonts"
touch "$stamp"
