"""Writes the screen tests' documents into the folder given (see make-fixtures.sh).

text.pdf: three letter pages of text lines that start at the left margin, each page with a black
  bar down its left edge (the page's first column of ink) and a large page number.
picture.pdf: one letter page holding a grey image (above a small mark).
grey.pdf: one letter page filled with mid grey (what lies under a translucent window shows through).
"""
import sys
from pathlib import Path

from PIL import Image
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

c = canvas.Canvas(str(out / "text.pdf"), pagesize=letter)
for page in range(3):
    c.setFillColorRGB(0, 0, 0)
    c.rect(36, 72, 6, 648, stroke=0, fill=1)
    c.setFont("Helvetica", 14)
    for line in range(24):
        c.drawString(50, 700 - line * 26, "Wide line %d of page %d: the quick brown fox jumps over it" % (line + 1, page + 1))
    c.setFont("Helvetica-Bold", 60)
    c.drawString(400, 60, "%d" % (page + 1))
    c.showPage()
c.save()

Image.new("RGB", (200, 150), (120, 120, 120)).save(out / "grey.png")
c = canvas.Canvas(str(out / "picture.pdf"), pagesize=letter)
# The page's lowest object is never picked by the edit tool: a small mark comes first.
c.rect(20, 20, 4, 4, stroke=0, fill=1)
c.drawImage(str(out / "grey.png"), 150, 450, width=300, height=225)
c.setFont("Helvetica", 14)
c.drawString(72, 300, "A page with one picture")
c.showPage()
c.save()

c = canvas.Canvas(str(out / "grey.pdf"), pagesize=letter)
c.setFillColorRGB(0.5, 0.5, 0.5)
c.rect(0, 0, letter[0], letter[1], stroke=0, fill=1)
c.showPage()
c.save()
