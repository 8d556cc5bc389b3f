#!/usr/bin/env bash
# Pages of text drawn by reportlab: standard fonts in several sizes, words placed one by one, a
# word repeated without a gap, an embedded TrueType font (DejaVu Sans) with accented and Greek
# letters, character and word spacing and a narrowed font, text inside a scaled form XObject. The
# test compares what the core reads with what pdftotext reads.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
# reportlab is Debian's package, installed for the system's interpreter.
/usr/bin/python3 - "$out/text.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setTitle("Text page")

# Page 1: standard fonts, lines of text, words placed one by one.
c.setFont("Times-Roman", 24)
c.drawString(72, 720, "Reading the text of a page")
c.setFont("Helvetica", 12)
y = 680
for line in ["The quick brown fox jumps over the lazy dog.",
             "Pack my box with five dozen liquor jugs, 1234567890.",
             "Sphinx of black quartz, judge my vow!"]:
    c.drawString(72, y, line)
    y -= 16
c.setFont("Courier", 10)
x = 72
for word in ["words", "placed", "one", "by", "one"]:
    c.drawString(x, 600, word)
    x += c.stringWidth(word, "Courier", 10) + 9
c.setFont("Helvetica-Bold", 16)
c.drawString(300, 560, "Right column")
# A word repeated with no gap, then once more: every match is found, none skipped.
c.setFont("Helvetica", 12)
c.drawString(72, 520, "cancan can")
c.showPage()

# Page 2: an embedded TrueType font with letters beyond ASCII, spacing and a narrowed font.
c.setFont("DejaVu", 14)
c.drawString(72, 720, "Grüße aus Köln, naïve café")
c.drawString(72, 690, "Ελληνικά και Русский текст")
t = c.beginText(72, 650)
t.setFont("DejaVu", 12)
t.setCharSpace(1.5)
t.textLine("Spaced out letters")
t.setCharSpace(0)
t.setWordSpace(6)
t.textLine("Wide word gaps here")
t.setWordSpace(0)
t.setHorizScale(70)
t.textLine("Narrowed text line")
c.drawText(t)
c.showPage()

# Page 3: text inside a form XObject, drawn scaled.
c.setFont("Helvetica", 12)
c.drawString(72, 700, "Outside the form")
c.beginForm("label")
c.setFont("Helvetica", 10)
c.drawString(0, 0, "Inside a form object")
c.endForm()
c.saveState()
c.translate(100, 500)
c.scale(2, 2)
c.doForm("label")
c.restoreState()
c.showPage()
c.save()
PY
touch "$out/.done"
