#!/usr/bin/env bash
# Stream-reader fixtures: the coded/decoded pairs of the codec tests (made by zlib, libtiff and
# python; see ../codec/make-fixtures.py) and JPEG data from cjpeg with djpeg's decoding.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
codec="$here/../codec"
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make-fixtures.sh" ] && [ "$stamp" -nt "$codec/make-fixtures.py" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
python3 "$codec/make-fixtures.py" "$out"
ls "$out"/*.in | sed 's|.*/||; s|\.in$||' | sort >"$out/cases.txt"
cd "$out"
convert -size 75x43 -seed 5 plasma: -depth 8 pic.ppm
cjpeg -quality 80 pic.ppm >base.jpg
cjpeg -quality 80 -progressive pic.ppm >prog.jpg
djpeg -pnm base.jpg | tail -c $((75 * 43 * 3)) >base.rgb
djpeg -pnm prog.jpg | tail -c $((75 * 43 * 3)) >prog.rgb
touch "$stamp"
