"""Documents for the crop tests: pages6.pdf, six letter pages (612 x 792) with a red band over the
top inch, a blue band over the left half inch and the page's number in the middle; page 4 already
has a crop box 36 points inside its media box on every side, page 5 is turned a quarter turn
clockwise."""
import sys

from reportlab.lib.colors import blue, red
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(f"{out}/pages6.pdf", pagesize=(612, 792))
for n in range(1, 7):
    c.setCropBox((36, 36, 576, 756) if n == 4 else None)
    c.setPageRotation(90 if n == 5 else 0)
    c.setFillColor(red)
    c.rect(0, 720, 612, 72, stroke=0, fill=1)
    c.setFillColor(blue)
    c.rect(0, 0, 36, 720, stroke=0, fill=1)
    c.setFillColorRGB(0, 0, 0)
    c.setFont("Helvetica", 24)
    c.drawString(260, 400, f"Sheet {n}")
    c.showPage()
c.save()
