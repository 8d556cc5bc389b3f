"""Writes the page view tests' documents into the folder given (see make-fixtures.sh)."""
import sys
from pathlib import Path

from reportlab.lib.pagesizes import landscape, letter
from reportlab.pdfgen import canvas

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def framed(name, sizes):
    c = canvas.Canvas(str(out / name))
    for i, (w, h) in enumerate(sizes):
        c.setPageSize((w, h))
        c.setStrokeColorRGB(0.1, 0.3, 0.8)
        c.setLineWidth(6)
        c.rect(3, 3, w - 6, h - 6, stroke=1, fill=0)
        c.setFont("Helvetica-Bold", 96)
        c.drawString(150, h / 2, "Page %d" % (i + 1))
        c.showPage()
    c.save()


framed("framed.pdf", [letter, letter])
# As the sample document the editor opens first: portrait pages and, further down, a landscape one,
# wider than the portrait pages at their fit width.
framed("mixed.pdf", [letter, letter, landscape(letter)])
