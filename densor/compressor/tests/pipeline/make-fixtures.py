"""Two pages with form fields over text and a picture, drawn by reportlab."""
import os
import sys

from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

img = Image.new("RGB", (30, 20))
img.putdata([((x * 8) % 256, (y * 12) % 256, 60) for y in range(20) for x in range(30)])
c = canvas.Canvas(os.path.join(out, "form.pdf"), pagesize=(300, 200))
for page in range(2):
    c.setFont("Times-Roman", 14)
    c.drawString(20, 170, "Form page %d" % (page + 1))
    c.drawImage(ImageReader(img), 180, 20, width=90, height=60)
    f = c.acroForm
    f.textfield(name="name%d" % page, value="Value %d" % page, x=20, y=120, width=150, height=22, fontName="Helvetica",
                fontSize=11)
    f.checkbox(name="box%d" % page, checked=page == 0, x=20, y=80, size=16)
    f.choice(name="pick%d" % page, value="Two", options=["One", "Two"], x=20, y=30, width=100, height=20)
    c.showPage()
c.save()
