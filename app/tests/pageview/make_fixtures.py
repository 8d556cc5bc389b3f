"""Writes the page view tests' document into the folder given (see make-fixtures.sh)."""
import sys
from pathlib import Path

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

c = canvas.Canvas(str(out / "framed.pdf"), pagesize=letter)
for i in range(2):
    c.setStrokeColorRGB(0.1, 0.3, 0.8)
    c.setLineWidth(6)
    c.rect(3, 3, 612 - 6, 792 - 6, stroke=1, fill=0)
    c.setFont("Helvetica-Bold", 96)
    c.drawString(150, 400, "Page %d" % (i + 1))
    c.showPage()
c.save()
