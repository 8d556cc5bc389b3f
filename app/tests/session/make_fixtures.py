"""Writes the session tests' documents into the folder given (see make-fixtures.sh)."""
import sys
from pathlib import Path

from PIL import Image
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

c = canvas.Canvas(str(out / "para.pdf"), pagesize=letter)
c.setFont("Helvetica", 18)
c.drawString(72, 700, "Typing goes on here")
c.showPage()
c.save()

c = canvas.Canvas(str(out / "other.pdf"), pagesize=letter)
c.setFont("Helvetica-Bold", 48)
c.drawString(100, 400, "Other")
c.showPage()
c.save()

c = canvas.Canvas(str(out / "pages.pdf"), pagesize=letter)
for i in range(4):
    c.setFont("Helvetica-Bold", 96)
    c.drawString(150, 400, "Page %d" % (i + 1))
    c.showPage()
c.save()

Image.new("RGB", (200, 120), (200, 40, 40)).save(out / "red.png")
Image.new("RGB", (120, 200), (40, 60, 200)).save(out / "blue.png")

# A photo-like picture (gradients and noise) as a JPEG file of its own.
size = (480, 360)
channels = [Image.linear_gradient("L").resize(size), Image.effect_noise(size, 60), Image.radial_gradient("L").resize(size)]
Image.merge("RGB", channels).save(out / "photo.jpg", quality=85)
