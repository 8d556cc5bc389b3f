"""The three documents of the render benchmark, made with reportlab and img2pdf in the folder
given: render_text.pdf (twelve pages of dense text in standard and embedded fonts),
render_vector.pdf (twelve pages of charts: thousands of stroked, dashed and filled paths with
curves and clips) and render_images.pdf (eight pages of large photographs)."""
import math
import os
import random
import subprocess
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)
rnd = random.Random(5)
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua render page glyph outline bitmap device").split()

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
c = canvas.Canvas("render_text.pdf", pagesize=A4)
for page in range(12):
    fonts = ["Times-Roman", "Helvetica", "DejaVu", "Courier"]
    y = 800
    while y > 40:
        font = fonts[(y // 11) % len(fonts)]
        c.setFont(font, 9)
        c.drawString(40, y, " ".join(rnd.choice(words) for _ in range(16)))
        y -= 11
    c.showPage()
c.save()

c = canvas.Canvas("render_vector.pdf", pagesize=A4)
for page in range(12):
    for chart in range(6):
        x0, y0 = 40 + (chart % 2) * 270, 60 + (chart // 2) * 260
        c.saveState()
        p = c.beginPath()
        p.rect(x0, y0, 250, 230)
        c.clipPath(p, stroke=0)
        c.setFillColorRGB(0.95, 0.95, 1)
        c.rect(x0, y0, 250, 230, fill=1, stroke=0)
        c.setLineWidth(0.4)
        for k in range(40):
            c.line(x0, y0 + k * 6, x0 + 250, y0 + k * 6)
        for series in range(5):
            c.setStrokeColorRGB(series / 5, 0.3, 1 - series / 5)
            c.setLineWidth(1 + series * 0.5)
            c.setDash([4, 2] if series % 2 else [])
            p = c.beginPath()
            p.moveTo(x0, y0 + 100)
            for k in range(1, 120):
                p.lineTo(x0 + k * 2.1, y0 + 110 + 80 * math.sin(k / (7 + series) + page) * math.cos(k / 23))
            c.drawPath(p, stroke=1, fill=0)
        c.setDash([])
        for bar in range(25):
            c.setFillColorRGB(rnd.random(), rnd.random(), rnd.random())
            c.rect(x0 + bar * 10, y0, 8, rnd.random() * 60, fill=1, stroke=1)
        for k in range(30):
            c.bezier(x0 + rnd.random() * 250, y0 + rnd.random() * 230, x0 + rnd.random() * 250, y0 + rnd.random() * 230,
                     x0 + rnd.random() * 250, y0 + rnd.random() * 230, x0 + rnd.random() * 250, y0 + rnd.random() * 230)
        c.restoreState()
    c.showPage()
c.save()

images = []
for i in range(8):
    name = "photo%d.jpg" % i
    subprocess.run(["convert", "-size", "2400x1800", "-seed", str(i + 1), "plasma:", "-blur", "0x1", "-quality", "88",
                    name], check=True)
    images.append(name)
subprocess.run(["img2pdf", "--pagesize", "A4"] + images + ["-o", "render_images.pdf"], check=True)
