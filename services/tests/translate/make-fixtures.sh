#!/usr/bin/env bash
# Files for the translation tests: a page of text in two paragraphs drawn by reportlab, and the same
# page locked by qpdf against copying text (no user password, permission password "owner").
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out/words.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.setFont("Helvetica", 14)
for i, line in enumerate(["Selected words go out to translation", "only when the reader asks for it."]):
    c.drawString(30, 250 - 18 * i, line)
for i, line in enumerate(["A second paragraph waits here", "for its own turn."]):
    c.drawString(30, 170 - 18 * i, line)
c.showPage()
c.save()
PY
qpdf --encrypt "" owner 256 --extract=n -- "$out/words.pdf" "$out/nocopy.pdf"
touch "$out/.done"
