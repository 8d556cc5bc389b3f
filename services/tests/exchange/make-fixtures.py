# Documents for the exchange tests: a report with photographs, a scan, a form, an encrypted copy
# of the report, a file that is no PDF, a three-page plan with shapes and text for the page
# export, and fifty pages for the export benchmark.
import io, os, random, subprocess, sys

from PIL import Image, ImageDraw, ImageFilter
from reportlab.lib.colors import Color, HexColor
from reportlab.pdfgen import canvas

out = sys.argv[1]
random.seed(51)


def photo(w, h, seed):
    # Smooth colour fields with grain: what a camera gives, and what a flate stream holds badly.
    r = random.Random(seed)
    small = Image.new("RGB", (16, 12))
    small.putdata([(r.randrange(256), r.randrange(256), r.randrange(256)) for _ in range(16 * 12)])
    img = small.resize((w, h), Image.BICUBIC)
    noise = Image.effect_noise((w, h), 18).convert("RGB")
    return Image.blend(img, noise, 0.12)


def report(path):
    c = canvas.Canvas(path, pagesize=(612, 792), pageCompression=1)
    for p in range(3):
        c.setFont("Helvetica-Bold", 22)
        c.drawString(72, 720, "Field report, page %d" % (p + 1))
        c.setFont("Helvetica", 11)
        for i in range(8):
            c.drawString(72, 690 - 14 * i, "Observation %d: the survey line ran %d metres along the bank." % (i + 1, 40 + 7 * i))
        buf = io.BytesIO()
        photo(800, 600, p).save(buf, "PNG")
        buf.seek(0)
        from reportlab.lib.utils import ImageReader
        c.drawImage(ImageReader(buf), 72, 200, width=468, height=351)
        c.showPage()
    c.save()


def scan(path):
    pages = []
    for p in range(2):
        img = Image.new("L", (1275, 1650), 245)
        d = ImageDraw.Draw(img)
        r = random.Random(100 + p)
        for line in range(40):
            y = 120 + line * 36
            x = 120
            while x < 1100:
                w = r.randrange(20, 90)
                d.rectangle([x, y, x + w, y + 14], fill=r.randrange(10, 60))
                x += w + r.randrange(12, 24)
        img = img.filter(ImageFilter.GaussianBlur(0.8))
        img = Image.blend(img, Image.effect_noise(img.size, 20), 0.08)
        name = os.path.join(out, "scan-%d.png" % p)
        img.save(name)
        pages.append(name)
    subprocess.check_call(["img2pdf", "--pagesize", "Letter", "-o", path] + pages)
    for name in pages:
        os.remove(name)


def form(path):
    c = canvas.Canvas(path, pagesize=(612, 792))
    c.setFont("Helvetica", 12)
    c.drawString(72, 720, "Application form")
    f = c.acroForm
    c.drawString(72, 680, "Name:")
    f.textfield(name="name", x=140, y=672, width=300, height=20, value="Ada")
    c.drawString(72, 640, "Member:")
    f.checkbox(name="member", x=140, y=635, size=16, checked=True)
    c.showPage()
    c.save()


def plan(path, pages):
    c = canvas.Canvas(path)
    for p in range(pages):
        size = (612, 792) if p % 3 != 1 else (792, 612)
        c.setPageSize(size)
        c.setFillColor(HexColor("#2060c0"))
        c.rect(60, 60, size[0] - 120, 120, fill=1, stroke=0)
        c.setFillColor(HexColor("#e03020"))
        c.circle(size[0] / 2, size[1] / 2, 110, fill=1, stroke=0)
        c.setStrokeColor(Color(0, 0.5, 0))
        c.setLineWidth(6)
        c.line(60, size[1] - 80, size[0] - 60, size[1] - 200)
        c.setFillColor(Color(0, 0, 0))
        c.setFont("Helvetica-Bold", 48)
        c.drawString(80, size[1] - 140, "Plan page %d" % (p + 1))
        c.showPage()
    c.save()


report(os.path.join(out, "report.pdf"))
scan(os.path.join(out, "scan.pdf"))
form(os.path.join(out, "form.pdf"))
subprocess.check_call(["qpdf", "--encrypt", "secret", "owner", "256", "--", os.path.join(out, "report.pdf"),
                       os.path.join(out, "locked.pdf")])
open(os.path.join(out, "broken.pdf"), "wb").write(b"%PDF-1.4\nthis is not a PDF body at all\n")
plan(os.path.join(out, "Plan.pdf"), 3)
plan(os.path.join(out, "fifty.pdf"), 50)
