"""Writes the real-input tests' documents into the folder given (see make-fixtures.sh)."""
import subprocess
import sys
from pathlib import Path

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

bands = [(0.85, 0.2, 0.2), (0.2, 0.55, 0.9), (0.25, 0.65, 0.3)]
c = canvas.Canvas(str(out / "three.pdf"), pagesize=letter)
for i, rgb in enumerate(bands):
    c.setFillColorRGB(*rgb)
    c.rect(0, 692, 612, 100, stroke=0, fill=1)
    c.setFillColorRGB(0, 0, 0)
    c.setFont("Helvetica-Bold", 96)
    c.drawString(150, 400, "Page %d" % (i + 1))
    c.bookmarkPage("p%d" % i)
    c.showPage()
c.addOutlineEntry("Chapter 1", "p0", level=0)
c.addOutlineEntry("Section 1.1", "p1", level=1)
c.addOutlineEntry("Chapter 2", "p2", level=0)
c.save()

c = canvas.Canvas(str(out / "other.pdf"), pagesize=letter)
c.setFont("Helvetica-Bold", 72)
c.drawString(100, 400, "Other")
c.showPage()
c.save()

# Five documents for the tab test, each showing its name.
for name in ["alpha", "beta", "gamma", "delta", "epsilon"]:
    c = canvas.Canvas(str(out / (name + ".pdf")), pagesize=letter)
    c.setFont("Helvetica-Bold", 72)
    c.drawString(100, 400, name.capitalize())
    c.showPage()
    c.save()

c = canvas.Canvas(str(out / "deep.pdf"), pagesize=letter)
c.drawString(100, 700, "Deep outline")
# One destination per entry: reportlab names an entry by its destination.
for key in ["alpha", "alpha1"] + ["deep%d" % level for level in range(32)]:
    c.bookmarkPage(key)
c.showPage()
c.addOutlineEntry("Alpha", "alpha", level=0)
c.addOutlineEntry("Alpha child", "alpha1", level=1)
c.addOutlineEntry("Deep", "deep0", level=0)
for level in range(1, 32):
    c.addOutlineEntry("Deep %d" % level, "deep%d" % level, level=level)
c.save()

# The zoom test's own copy: opened nowhere else, so no view history changes how it opens.
(out / "zoom.pdf").write_bytes((out / "three.pdf").read_bytes())

subprocess.run(["qpdf", "--encrypt", "secret", "owner", "256", "--", str(out / "three.pdf"), str(out / "locked.pdf")],
               check=True)
