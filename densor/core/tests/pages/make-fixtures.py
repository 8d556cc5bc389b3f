"""Pages drawn by independent tools, and what `mutool trace` reports for them; colour tables
converted by lcms2's transicc.

Every document gets a `.ref` file: one line per drawing operation of `mutool trace`, in drawing
order, with coordinates in PDF user space (the trace's device space flipped back):
  P <page>                                  a new page
  F|S x0 y0 x1 y1 vis cs n v1..vn alpha      a filled or stroked path: the box of its points, the
                                            part of it inside every clip path in force ("vis", four
                                            numbers or "empty"), its colour space, values and alpha
  I x0 y0 x1 y1 vis                          an image (the unit square through its transform)
  H                                         a shading
  T glyphs                                  a text run and its glyph count
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


# Small TrueType fonts with chosen names, weights and code pages, for fonts built from a Windows
# font description.
run(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "graphics", "make_test_fonts.py"),
    "fonts")

# ---------------------------------------------------------------------------------------------
# Colour tables

ICC_DIR = "/usr/share/color/icc/ghostscript"
TABLES = {
    "a98.icc": [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (128, 64, 32), (200, 200, 200), (10, 240, 130)],
    "default_cmyk.icc": [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0), (0, 0, 0, 255),
                         (64, 128, 32, 16)],
    "sgray.icc": [(0,), (64,), (128,), (255,)],
}


def transicc(src, rows):
    # transicc reads CMYK inks in percent, other components as they are given.
    scale = 100.0 / 255 if rows and len(rows[0]) == 4 else 1.0
    text = "".join(" ".join("%g" % (v * scale) for v in row) + "\n" for row in rows)
    res = subprocess.run(["transicc", "-i", src, "-o", "*sRGB", "-t", "0"], input=text, capture_output=True,
                         text=True, check=True)
    vals = re.findall(r"R=(-?[\d.]+) G=(-?[\d.]+) B=(-?[\d.]+)", res.stdout)
    assert len(vals) == len(rows), res.stdout
    return vals


with open("colors.txt", "w") as f:
    for name, rows in TABLES.items():
        with open(os.path.join(ICC_DIR, name), "rb") as src, open(name, "wb") as dst:
            dst.write(src.read())
        for row, rgb in zip(rows, transicc(name, rows)):
            f.write("icc %s %d %s %s\n" % (name, len(row), " ".join(str(v) for v in row), " ".join(rgb)))
    labs = [(50, 0, 0), (100, 0, 0), (0, 0, 0), (70, 20, -30), (30, -40, 40), (90, 10, 80)]
    for row, rgb in zip(labs, transicc("*Lab", labs)):
        f.write("lab 3 %s %s\n" % (" ".join(str(v) for v in row), " ".join(rgb)))

# ---------------------------------------------------------------------------------------------
# Documents


def reportlab_doc(path):
    from reportlab.lib import colors
    from reportlab.lib.pagesizes import A4
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas
    from reportlab.platypus import Table, TableStyle
    from PIL import Image

    c = canvas.Canvas(path, pagesize=(400, 300))
    # Page 1: fills, strokes with dashes, a clip, CMYK, transparency, an image.
    c.setFillColorRGB(1, 0, 0)
    c.rect(10, 10, 50, 40, fill=1, stroke=0)
    c.setStrokeColorRGB(0, 0, 1)
    c.setLineWidth(3)
    c.setDash(4, 2)
    c.line(20, 150, 200, 180)
    c.setDash()
    c.saveState()
    p = c.beginPath()
    p.rect(100, 20, 80, 80)
    c.clipPath(p, stroke=0)
    c.setFillColorCMYK(0, 1, 0, 0)
    c.circle(140, 60, 60, fill=1, stroke=0)
    c.restoreState()
    c.setFillColorRGB(0, 0.5, 0)
    c.setFillAlpha(0.5)
    c.setStrokeAlpha(0.25)
    c.setStrokeColorRGB(0.2, 0.3, 0.4)
    c.roundRect(220, 20, 100, 60, 10, fill=1, stroke=1)
    c.setFillAlpha(1)
    c.setStrokeAlpha(1)
    img = Image.new("RGB", (16, 8))
    for x in range(16):
        for y in range(8):
            img.putpixel((x, y), (x * 16, y * 32, 128))
    c.drawImage(ImageReader(img), 250, 150, width=100, height=50)
    c.setFillGray(0.3)
    c.setFont("Helvetica", 12)
    c.drawString(10, 250, "Hello, pages")
    c.showPage()
    # Page 2: a table with grid lines and shaded cells, rotated by a transform.
    data = [["a", "b", "c"], ["1", "2", "3"], ["x", "y", "z"]]
    t = Table(data, colWidths=40, rowHeights=20)
    t.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                           ("BACKGROUND", (0, 0), (-1, 0), colors.lightblue),
                           ("BACKGROUND", (1, 1), (1, 1), colors.yellow)]))
    t.wrapOn(c, 400, 300)
    c.saveState()
    c.translate(200, 150)
    c.rotate(30)
    t.drawOn(c, -60, -30)
    c.restoreState()
    c.setLineWidth(0)
    c.setStrokeColorCMYK(0.1, 0.2, 0.3, 0.4)
    c.bezier(10, 10, 50, 100, 100, 0, 150, 80)
    c.showPage()
    c.save()


reportlab_doc("rl.pdf")
run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dAutoRotatePages=/None",
    "-sOutputFile=gs.pdf", "rl.pdf", stdout=subprocess.DEVNULL)
run("pdftocairo", "-pdf", "rl.pdf", "cairo.pdf")

# A qpdf --qdf copy whose first page's content this script edits: the whole content is scaled
# into the lower left quarter, and a stroked triangle in DeviceGray is added on top.
run("qpdf", "--qdf", "--object-streams=disable", "rl.pdf", "qdf.pdf")
with open("qdf.pdf", "rb") as f:
    qdf = f.read()
m = re.search(rb"%% Contents for page 1\n(?:%%[^\n]*\n)*(\d+) 0 obj\n<<\n  /Length (\d+) 0 R\n>>\nstream\n", qdf)
start = m.end()
end = qdf.index(b"endstream", start)
body = qdf[start:end]
body = b"q 0.5 0 0 0.5 0 0 cm\n" + body + b"\nQ\n0.25 G 2 w 250 250 m 300 280 l 350 250 l h S\n"
qdf = qdf[:start] + body + qdf[end:]
with open("qdf_edit_raw.pdf", "wb") as f:
    f.write(qdf)
run("fix-qdf", "qdf_edit_raw.pdf", stdout=open("qdf_edit.pdf", "wb"))

# ---------------------------------------------------------------------------------------------
# Traces


def floats(text):
    return [float(v) for v in text.split()]


def mul(m, x, y):
    return (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


def box(points):
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return [min(xs), min(ys), max(xs), max(ys)]


def path_points(elem, ctm, flip):
    pts = []
    for seg in elem:
        for k in ("", "1", "2", "3"):
            if ("x" + k) in seg.attrib:
                x, y = mul(ctm, float(seg.attrib["x" + k]), float(seg.attrib["y" + k]))
                pts.append(flip(x, y))
    return pts


def intersect(a, b):
    if a is None or b is None:
        return None
    r = [max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])]
    return r if r[0] <= r[2] and r[1] <= r[3] else None


def fmt(b):
    return "empty" if b is None else " ".join("%.4f" % v for v in b)


def trace(pdf):
    xml = subprocess.run(["mutool", "trace", pdf], capture_output=True, check=True).stdout
    root = ET.fromstring(xml)
    lines = []
    for page in root.iter("page"):
        lines.append("P %s" % page.attrib["number"])
        mb = floats(page.attrib["mediabox"])
        flip = lambda x, y, mb=mb: (x + mb[0], mb[3] - y)
        clips = []

        def walk(elem):
            for e in elem:
                tag = e.tag
                ctm = floats(e.attrib["transform"]) if "transform" in e.attrib else None
                if tag in ("fill_path", "stroke_path"):
                    b = box(path_points(e, ctm, flip))
                    vis = b
                    for c in clips:
                        vis = intersect(vis, c)
                    color = e.attrib.get("color", "")
                    n = len(color.split())
                    lines.append("%s %s %s %s %d %s %s" % ("F" if tag == "fill_path" else "S", fmt(b), fmt(vis),
                                                           e.attrib.get("colorspace", "None"), n, color,
                                                           e.attrib.get("alpha", "1")))
                elif tag in ("clip_path", "clip_stroke_path"):
                    clips.append(box(path_points(e, ctm, flip)))
                    walk(e)
                elif tag in ("clip_text", "clip_stroke_text", "clip_image_mask"):
                    clips.append([-1e9, -1e9, 1e9, 1e9])
                    walk(e)
                elif tag == "pop_clip":
                    if clips:
                        clips.pop()
                elif tag in ("fill_image", "fill_image_mask"):
                    b = box([flip(*mul(ctm, x, y)) for x, y in ((0, 0), (1, 0), (0, 1), (1, 1))])
                    vis = b
                    for c in clips:
                        vis = intersect(vis, c)
                    lines.append("I %s %s" % (fmt(b), fmt(vis)))
                elif tag == "fill_shade":
                    lines.append("H")
                elif tag in ("fill_text", "stroke_text", "ignore_text"):
                    lines.append("T %d" % len(list(e.iter("g"))))
                else:
                    walk(e)

        walk(page)
    return lines


for name in ("rl", "gs", "cairo", "qdf_edit"):
    with open(name + ".ref", "w") as f:
        f.write("\n".join(trace(name + ".pdf")) + "\n")
