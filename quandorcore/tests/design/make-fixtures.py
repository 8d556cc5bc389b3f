"""Documents for the page-design tests.

pages.pdf: six pages of different sizes, rotations and boxes, each saying which page it is; page 1
has a black square in its middle (to tell stamps behind and on top apart).
source.pdf: the watermark source, a red 200 x 100 page and a green 100 x 100 page.
foreign.pdf: pagination artifacts as other programs write them, one with inline properties and
one through the resources' /Properties.
logo.png: an opaque blue 120 x 60 picture; half.png: green, its right half transparent.
source-locked.pdf (open password "open"), damaged.pdf (no PDF) and empty.pdf (no pages): sources
that cannot be stamped without more.
"""
import subprocess
import sys
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.colors import black, red, green, white

out = sys.argv[1]

c = canvas.Canvas(f"{out}/pages.pdf", pageCompression=1)
def label(n):
    c.setFont("Helvetica", 12)
    c.setFillColor(black)
    c.drawString(40, 40, f"Page {n}")
# 1: letter, a black square in the middle
c.setPageSize((612, 792)); label(1); c.rect(206, 296, 200, 200, stroke=0, fill=1); c.showPage()
# 2: A4
c.setPageSize((595, 842)); label(2); c.showPage()
# 3: letter turned a quarter
c.setPageSize((612, 792)); c.setPageRotation(90); label(3); c.showPage()
# 4: letter with a crop box
c.setPageSize((612, 792)); c.setPageRotation(0); c.setCropBox((100, 150, 500, 650))
c.setFont("Helvetica", 12); c.drawString(120, 170, "Page 4"); c.showPage()
# 5: small landscape page turned half
c.setPageSize((400, 300)); c.setCropBox((0, 0, 400, 300)); c.setPageRotation(180); label(5); c.showPage()
# 6: letter
c.setPageSize((612, 792)); c.setCropBox((0, 0, 612, 792)); c.setPageRotation(0); label(6); c.showPage()
c.save()

c = canvas.Canvas(f"{out}/source.pdf")
c.setPageSize((200, 100)); c.setFillColor(red); c.rect(0, 0, 200, 100, stroke=0, fill=1)
c.setFillColor(white); c.setFont("Helvetica-Bold", 30); c.drawString(20, 40, "SOURCE"); c.showPage()
c.setPageSize((100, 100)); c.setFillColor(green); c.rect(0, 0, 100, 100, stroke=0, fill=1); c.showPage()
c.save()


def assemble(objects):
    data = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(data))
        data += f"{i + 1} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(data)
    data += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        data += f"{off:010d} 00000 n \n".encode()
    data += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return data


def stream(content, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(content), extra) + content + b"\nendstream"


page_text = b"BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n"
watermark = (b"/Artifact <</Type /Pagination /Subtype /Watermark>> BDC\n"
             b"q 0 1 0 rg 100 100 50 50 re f Q\nEMC\n")
header = b"/Artifact /MC0 BDC\nq 0 0 1 rg 100 740 200 20 re f Q\nEMC\n"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R]"
    b" /Resources << /Font << /F1 6 0 R >> /Properties << /MC0 << /Type /Pagination /Subtype /Header >> >> >> >>",
    stream(page_text + b"q 1 0 0 1 0 0 cm\n"),
    stream(b"Q\n" + watermark + header),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
with open(f"{out}/foreign.pdf", "wb") as f:
    f.write(assemble(objects))

Image.new("RGB", (120, 60), (0, 0, 255)).save(f"{out}/logo.png")
half = Image.new("RGBA", (120, 60), (0, 255, 0, 255))
half.paste((0, 0, 0, 0), (60, 0, 120, 60))
half.save(f"{out}/half.png")

subprocess.run(["qpdf", "--encrypt", "open", "own", "256", "--", f"{out}/source.pdf", f"{out}/source-locked.pdf"],
               check=True)
with open(f"{out}/damaged.pdf", "wb") as f:
    f.write(b"%PDF-1.4\n1 0 obj garbage\n")
subprocess.run(["qpdf", "--empty", f"{out}/empty.pdf"], check=True)
