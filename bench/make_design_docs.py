"""The inputs of the page-design benchmark, made with reportlab in the folder given:
design_pages.pdf (1,000 letter pages, each with a heading and a few lines of text) and
design_watermark.pdf (one page: "CONFIDENTIAL" over a frame, the watermark)."""
import os
import sys

from reportlab.lib.colors import Color
from reportlab.pdfgen import canvas

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
c = canvas.Canvas(os.path.join(out, "design_pages.pdf"), pagesize=(612, 792))
for page in range(1000):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(72, 720, f"Chapter {page // 10 + 1}, page {page + 1}")
    c.setFont("Times-Roman", 11)
    for line in range(30):
        c.drawString(72, 690 - 20 * line, f"Line {line + 1} of page {page + 1}: the quick brown fox jumps over the lazy dog.")
    c.showPage()
c.save()

c = canvas.Canvas(os.path.join(out, "design_watermark.pdf"), pagesize=(400, 120))
c.setStrokeColor(Color(0.8, 0, 0))
c.setLineWidth(4)
c.rect(4, 4, 392, 112)
c.setFillColor(Color(0.8, 0, 0))
c.setFont("Helvetica-Bold", 44)
c.drawCentredString(200, 45, "CONFIDENTIAL")
c.save()
