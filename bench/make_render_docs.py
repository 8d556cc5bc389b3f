"""The documents of the render benchmark, made with reportlab, img2pdf and by hand in the folder
given: render_text.pdf (twelve pages of dense text in standard and embedded fonts),
render_vector.pdf (twelve pages of charts: thousands of stroked, dashed and filled paths with
curves and clips), render_images.pdf (eight pages of large photographs), render_type3.pdf (six
pages of text in Type 3 fonts nested three deep) and render_fonts.pdf (two pages in 38 fonts:
embedded, standard and non-embedded CJK)."""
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

# ---------------------------------------------------------------------------------------------
# render_type3.pdf: six pages of text in a Type 3 font whose glyphs are drawn with a second Type 3
# font, whose glyphs are drawn with a third (each glyph a small picture of the next level's
# glyphs), as some typesetting programs nest them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))
from pdf_file import stream_object, write_pdf  # noqa: E402

letters = "abcdefghijklmnopqrstuvwxyz"


def type3_font(first, procs, resources):
    """A Type 3 font dictionary for the letters and the space, its glyph procedures at objects
    first.. (the space's last)."""
    names = b" ".join(b"/" + ch.encode() for ch in letters)
    charprocs = b" ".join(b"/%s %d 0 R" % (ch.encode(), first + i) for i, ch in enumerate(letters))
    return (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/FirstChar 97 /LastChar 122 /Widths [" + b" ".join(b"600" for _ in letters) + b"] "
            b"/Encoding << /Differences [32 /space 97 " + names + b"] >> /CharProcs << " + charprocs +
            b" /space %d 0 R >> /Resources " % (first + 26) + resources + b" >>"), procs + [stream_object(b"", b"600 0 d0")]


objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
# Objects 3..: the innermost font (paths), then the middle one (text of the innermost), then the
# outer one (text of the middle one).
inner_first, inner_font = 4, 3
inner_procs = [stream_object(b"", b"600 0 0 0 600 700 d1 %d 0 300 %d re f 150 550 m 150 630 220 700 300 700 c "
                             b"380 700 450 630 450 550 c 450 470 380 400 300 400 c 220 400 150 470 150 550 c f"
                             % (50 + i * 5 % 200, 300 + i * 10))
               for i in range(26)]
middle_font, middle_first = inner_first + 27, inner_first + 28
middle_procs = [stream_object(b"", b"600 0 0 0 600 700 d1 BT /I 250 Tf 0 100 Td (%s) Tj 0 300 Td (%s) Tj ET"
                              % (letters[i:i + 2].encode(), letters[(i + 5) % 24:(i + 5) % 24 + 2].encode()))
                for i in range(26)]
outer_font, outer_first = middle_first + 27, middle_first + 28
outer_procs = [stream_object(b"", b"600 0 d0 0 0 0.5 rg BT /M 300 Tf 0 0 Td (%s) Tj 0 350 Td (%s) Tj ET"
                             % (letters[i:i + 2].encode(), letters[(i + 9) % 24:(i + 9) % 24 + 2].encode()))
                for i in range(26)]
fonts = [type3_font(inner_first, inner_procs, b"<< >>"),
         type3_font(middle_first, middle_procs, b"<< /Font << /I %d 0 R >> >>" % inner_font),
         type3_font(outer_first, outer_procs, b"<< /Font << /M %d 0 R >> >>" % middle_font)]
for font, procs in fonts:
    objects.append(font)
    objects.extend(procs)
pages_first = len(objects) + 1
kids = []
for page in range(6):
    lines = b""
    for line in range(60):
        words = " ".join("".join(rnd.choice(letters) for _ in range(rnd.randint(2, 8))) for _ in range(12))
        lines += b"BT /O 9 Tf 40 %d Td (%s) Tj ET\n" % (800 - 12 * line, words.encode())
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                   b"/Resources << /Font << /O %d 0 R >> >> >>" % (len(objects) + 2, outer_font))
    kids.append(len(objects))
    objects.append(stream_object(b"", lines))
objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
write_pdf("render_type3.pdf", objects)

# ---------------------------------------------------------------------------------------------
# render_fonts.pdf: two pages that use many fonts: every DejaVu face embedded (subsets), the
# standard fonts, and Japanese and Korean fonts named but not embedded (the system stands faces in).
from reportlab.pdfbase.cidfonts import UnicodeCIDFont  # noqa: E402

c = canvas.Canvas("render_fonts.pdf", pagesize=A4)
embedded = []
for f in sorted(f for f in os.listdir("/usr/share/fonts/truetype/dejavu") if f.endswith(".ttf")):
    pdfmetrics.registerFont(TTFont(f[:-4], os.path.join("/usr/share/fonts/truetype/dejavu", f)))
    embedded.append(f[:-4])
standard = ["Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica", "Helvetica-Bold",
            "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique",
            "Courier-BoldOblique", "Symbol", "ZapfDingbats"]
cjk = ["HeiseiMin-W3", "HYSMyeongJo-Medium"]
for name in cjk:
    pdfmetrics.registerFont(UnicodeCIDFont(name))
for page in range(2):
    y = 800
    for name in embedded + standard:
        c.setFont(name, 10)
        c.drawString(40, y, name + ": " + " ".join(rnd.choice(words) for _ in range(9)))
        y -= 14
    c.setFont(cjk[0], 12)
    c.drawString(40, y - 10, "日本語のテキスト、漢字とカナ。")
    c.setFont(cjk[1], 12)
    c.drawString(300, y - 10, "한국어 텍스트")
    c.showPage()
c.save()
