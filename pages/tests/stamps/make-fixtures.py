"""Documents for the page-design stamping tests: pages12.pdf (twelve letter pages saying which page
they are, in the middle of the page), bg-source.pdf (a background: one 300 x 200 page filled red with
the word BGSOURCE), bg.png (an opaque blue 90 x 60 picture)."""
import sys

from PIL import Image
from reportlab.lib.colors import red, white
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(f"{out}/pages12.pdf", pagesize=(612, 792))
for n in range(1, 13):
    c.setFont("Helvetica", 24)
    c.drawString(250, 400, f"Sheet {n}")
    c.showPage()
c.save()

c = canvas.Canvas(f"{out}/bg-source.pdf", pagesize=(300, 200))
c.setFillColor(red)
c.rect(0, 0, 300, 200, stroke=0, fill=1)
c.setFillColor(white)
c.setFont("Helvetica-Bold", 30)
c.drawString(30, 90, "BGSOURCE")
c.save()
Image.new("RGB", (90, 60), (0, 0, 255)).save(f"{out}/bg.png")
