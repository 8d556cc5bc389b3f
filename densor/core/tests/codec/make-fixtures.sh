#!/usr/bin/env bash
# Codec fixtures from outside encoders (python3 zlib/base64, libtiff's tiffcp); see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make-fixtures.py" ] && [ "$stamp" -nt "$here/faxtiff.py" ]; then
  exit 0
fi
mkdir -p "$out"
python3 "$here/make-fixtures.py" "$out"
ls "$out"/*.in | sed 's|.*/||; s|\.in$||' | sort > "$out/cases.txt"
touch "$stamp"
