#!/usr/bin/env bash
# A document to search, drawn by reportlab: sixteen pages of text in standard fonts and an
# embedded TrueType font (DejaVu Sans), where the word "needle" stands a different number of
# times on each page, in small letters and in capitals, inside lines and at their ends; some pages
# have none. The tests count what pdftotext reads.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out/haystack.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
fonts = ["Helvetica", "Times-Roman", "Courier", "DejaVu"]
filler = "Hay and straw lie about the field in the warm afternoon sun"
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
for n in range(16):
    c.setFont("Helvetica-Bold", 20)
    c.drawString(72, 730, "Page %d of the haystack" % (n + 1))
    font = fonts[n % len(fonts)]
    c.setFont(font, 12)
    y = 690
    for k in range(24):
        line = filler
        if (n * 7 + k) % 5 == 0 and n % 4 != 3:
            line = "A needle hides in this line, " + ("another NEEDLE too" if k % 2 else "just one")
        elif (n + k) % 11 == 0 and n % 4 != 3:
            line = filler + " Needle"
        c.drawString(72, y, line)
        y -= 18
    c.showPage()
c.save()
PY
touch "$out/.done"
