"""Documents for the watermark dialog's tests: pages.pdf (four letter pages saying which page they
are), source.pdf (the watermark: a red 200 x 100 page), source-locked.pdf (the same, open password
"open"), logo.png (an opaque blue 120 x 60 picture)."""
import subprocess
import sys

from PIL import Image
from reportlab.lib.colors import red, white
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(f"{out}/pages.pdf", pagesize=(612, 792))
for n in range(1, 5):
    c.setFont("Helvetica", 24)
    c.drawString(72, 700, f"Page {n}")
    c.showPage()
c.save()

c = canvas.Canvas(f"{out}/source.pdf", pagesize=(200, 100))
c.setFillColor(red)
c.rect(0, 0, 200, 100, stroke=0, fill=1)
c.setFillColor(white)
c.setFont("Helvetica-Bold", 30)
c.drawString(20, 40, "SOURCE")
c.save()
subprocess.run(["qpdf", "--encrypt", "open", "own", "256", "--", f"{out}/source.pdf", f"{out}/source-locked.pdf"],
               check=True)
Image.new("RGB", (120, 60), (0, 0, 255)).save(f"{out}/logo.png")
