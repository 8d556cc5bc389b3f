#!/usr/bin/env bash
# Files for the link tests: three pages of text drawn by reportlab (a link is drawn on the first
# and leads to the third), and a plain text file that a link may open.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
# reportlab is Debian's package, installed for the system's interpreter.
/usr/bin/python3 - "$out/pages.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
for n in range(3):
    c.setFont("Helvetica", 18)
    c.drawString(30, 250, "Page %d of the link test" % (n + 1))
    c.showPage()
c.save()
PY
printf 'notes for a link\n' >"$out/notes.txt"
printf 'MZ' >"$out/tool.exe"
touch "$out/.done"
