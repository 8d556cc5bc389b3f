#!/usr/bin/env bash
# Files for the signature tests: a page of text drawn by reportlab to place signatures on, and a
# signature picture (dark strokes on white) made by ImageMagick.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out/page.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(500, 400))
c.setFont("Helvetica", 18)
c.drawString(30, 360, "A page to sign")
c.showPage()
c.save()
PY
convert -size 320x120 xc:white -stroke black -strokewidth 8 -draw "line 20,100 300,20" -draw "line 20,20 300,100" "$out/sign.jpg"
touch "$out/.done"
