"""The document of the start-up benchmark: a ten-page report of text in the standard fonts with
headings and a chart, whose first page ends with a band of a colour nothing else on the screen has
(drawn last, near the page's top), so that the benchmark sees the first page painted whole when
that colour shows in the program's window.

    make_startup_doc.py <output folder>
"""
import os
import random
import sys

from reportlab.lib.colors import Color, HexColor
from reportlab.pdfgen import canvas

# The marker colour; bench_startup_win.cpp looks for it.
MARKER = (0x11, 0xCC, 0x77)

WORDS = ("survey line bank river measured station report field sample water level north south east west "
         "gauge flow depth width reading morning evening crew boat ladder marker stone bridge").split()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(63)
    c = canvas.Canvas(os.path.join(out, "startup.pdf"), pagesize=(612, 792))
    for page in range(10):
        c.setFont("Helvetica-Bold", 20)
        c.drawString(72, 700, "Survey report, part %d" % (page + 1))
        y = 670
        for line in range(34):
            c.setFont("Times-Roman" if line % 7 else "Helvetica-Oblique", 11)
            c.drawString(72, y, " ".join(rng.choice(WORDS) for _ in range(13)))
            y -= 15
        c.setStrokeColor(Color(0.2, 0.2, 0.2))
        for i in range(12):
            c.setFillColor(HexColor("#%02x%02x%02x" % (40 + i * 15, 90, 200 - i * 10)))
            c.rect(90 + i * 36, 60, 24, 20 + rng.randint(0, 60), fill=1, stroke=1)
        if page == 0:
            c.setFillColor(Color(MARKER[0] / 255.0, MARKER[1] / 255.0, MARKER[2] / 255.0))
            c.rect(72, 725, 468, 40, fill=1, stroke=0)
        c.showPage()
    c.save()


if __name__ == "__main__":
    main()
