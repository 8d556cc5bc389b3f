#!/usr/bin/env bash
# Files for the markup tests: two pages of text in paragraphs drawn by reportlab (the ground for
# selecting and marking up words), the same text locked by qpdf against annotating (user password
# "user", permission password "owner"), and a page with an ink stroke and a line written by hand.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
# reportlab is Debian's package, installed for the system's interpreter.
/usr/bin/python3 - "$out/paras.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))

def para(y, lines):
    c.setFont("Helvetica", 14)
    for i, line in enumerate(lines):
        c.drawString(30, y - 18 * i, line)

para(260, ["Annotations mark up the words", "of a page with colour and lines."])
para(180, ["A second paragraph sits here,", "below a blank line of its own,", "and ends the first page."])
c.showPage()
para(260, ["The second page goes on with", "more words to select and mark."])
c.showPage()
c.save()
PY
qpdf --encrypt user owner 256 --modify=none -- "$out/paras.pdf" "$out/locked.pdf"
/usr/bin/python3 - "$out/ink.pdf" "$here/../../../testing" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_file import write_pdf
text = b"BT /F1 14 Tf 30 260 Td (An ink stroke to erase) Tj ET"
write_pdf(sys.argv[1], [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
    b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
    b"/Annots [5 0 R 6 0 R] >>",
    b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
    b"<< /Type /Annot /Subtype /Ink /Rect [40 80 360 200] /InkList [[50 140 150 140 250 140 350 140]] "
    b"/C [0 0 1] /BS << /W 4 >> /F 4 >>",
    b"<< /Type /Annot /Subtype /Line /Rect [40 30 360 70] /L [50 50 350 50] /C [1 0 0] /BS << /W 2 >> /F 4 >>",
])
PY
touch "$out/.done"
