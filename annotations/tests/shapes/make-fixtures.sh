#!/usr/bin/env bash
# Files for the shape tests: one blank white page of 500 x 400 points drawn by reportlab, the
# ground on which the tools draw.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out/blank.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(500, 400))
c.setFont("Helvetica", 10)
c.drawString(20, 380, "Shapes")
c.showPage()
c.save()
PY
touch "$out/.done"
