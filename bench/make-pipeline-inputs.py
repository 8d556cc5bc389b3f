"""Documents for the compression benchmark, made by reportlab, Ghostscript and qpdf.

Writes into the folder given: report.pdf (40 pages of text, tables, pictures, links and
bookmarks), report-text.pdf (the same with vector charts in place of the pictures),
report-qdf.pdf (the report with every stream uncompressed), merged.pdf (four copies of a shorter
report, each with its own fonts and pictures), forms.pdf (20 pages of form fields),
gs-text.pdf (150 pages of Ghostscript text), report-aes256.pdf (the report encrypted, user
password "secret"), grey-scan.pdf (a 300-dpi greyscale page scan, Flate through img2pdf) and
colour-scan600.pdf (a 600-dpi colour page scan, JPEG through img2pdf). Files already there are kept.
"""
import os
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def report(path, pages, pictures=True):
    from PIL import Image
    from reportlab.lib import colors
    from reportlab.lib.styles import getSampleStyleSheet
    from reportlab.lib.utils import ImageReader
    from reportlab.platypus import Image as Picture
    from reportlab.platypus import PageBreak, Paragraph, SimpleDocTemplate, Table, TableStyle

    styles = getSampleStyleSheet()
    photo = Image.new("RGB", (400, 260))
    photo.putdata([((x * 3 + y) % 256, (y * 2) % 256, (x * y // 7) % 256) for y in range(260) for x in range(400)])
    photo.save("photo.png")
    story = []
    for p in range(pages):
        story.append(Paragraph('<a name="p%d"/>Chapter %d' % (p, p + 1), styles["Heading1"]))
        for k in range(4):
            story.append(Paragraph(
                ("Paragraph %d of chapter %d. " % (k, p)) + "The quick brown fox jumps over the lazy dog. " * 8 +
                '<a href="#p%d" color="blue">next chapter</a> <a href="https://example.com/%d">web</a>' %
                ((p + 1) % pages, p), styles["BodyText"]))
        data = [["Item", "Q1", "Q2", "Q3", "Q4"]] + [["Row %d" % i] + [str(i * q) for q in range(1, 5)]
                                                      for i in range(8)]
        t = Table(data)
        t.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.grey),
                               ("BACKGROUND", (0, 0), (-1, 0), colors.lightblue)]))
        story.append(t)
        if p % 3 == 0 and pictures:
            story.append(Picture("photo.png", width=240, height=156))
        elif p % 3 == 0:
            story.append(chart(p))
        story.append(PageBreak())

    def outline(canvas, doc):
        canvas.bookmarkPage("page%d" % doc.page)
        canvas.addOutlineEntry("Page %d" % doc.page, "page%d" % doc.page, level=0)

    SimpleDocTemplate(path, title="Benchmark report", author="bench").build(story, onFirstPage=outline,
                                                                             onLaterPages=outline)


def chart(seed):
    """A bar chart drawn with vector shapes."""
    from reportlab.lib import colors
    from reportlab.graphics.shapes import Drawing, Line, Rect, String
    drawing = Drawing(300, 160)
    drawing.add(Line(30, 20, 290, 20))
    drawing.add(Line(30, 20, 30, 150))
    for q in range(4):
        for k, fill in enumerate((colors.steelblue, colors.orange)):
            height = ((seed * (7 + k * 3) + q * (13 + k * 4)) % 50 + 10) * 2
            drawing.add(Rect(45 + q * 62 + k * 24, 20, 22, height, fillColor=fill, strokeColor=None))
        drawing.add(String(55 + q * 62, 6, "Q%d" % (q + 1), fontSize=9))
    return drawing


def forms(path, pages):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path)
    for p in range(pages):
        c.setFont("Helvetica", 14)
        c.drawString(72, 770, "Form page %d" % (p + 1))
        for k in range(8):
            y = 700 - k * 70
            c.acroForm.textfield(name="t%d_%d" % (p, k), value="Value %d.%d" % (p, k), x=72, y=y, width=250,
                                 height=22)
            c.acroForm.checkbox(name="c%d_%d" % (p, k), checked=(k % 2 == 0), x=350, y=y, size=18)
        c.showPage()
    c.save()


def scan(path, width, height, mode, paper, ink, fmt):
    """A page of text with a picture and sensor noise, as a scanner gives it."""
    from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont
    page = Image.new(mode, (width, height), paper)
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", width // 98)
    for i in range(1, 41):
        draw.text((width * 3 // 50, height * 3 // 40 + i * height // 47),
                  "Line %d of a scanned page: the quick brown fox jumps over the lazy dog %d" % (i, i * 7919),
                  font=font, fill=ink)
    size = (width * 8 // 17, height * 5 // 22)
    g = Image.radial_gradient("L").resize(size)
    r = Image.linear_gradient("L").resize(size)
    picture = Image.merge("RGB", (g, r, ImageChops.invert(g))).convert(mode)
    page.paste(picture, (width * 9 // 34, height * 17 // 33))
    noise = Image.effect_noise((width, height), 12).convert(mode)
    page = ImageChops.add(page, noise, 1.0, -128).filter(ImageFilter.GaussianBlur(width / 7300))
    dpi = width * 10 // 85
    image = path[:-4] + "." + fmt
    page.save(image, quality=85, dpi=(dpi, dpi))
    run("img2pdf", image, "-o", path)


if not os.path.exists("report.pdf"):
    report("report.pdf", 40)
if not os.path.exists("report-text.pdf"):
    report("report-text.pdf", 40, pictures=False)
if not os.path.exists("report-qdf.pdf"):
    run("qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress", "report.pdf", "report-qdf.pdf")
if not os.path.exists("merged.pdf"):
    report("short.pdf", 6)
    copies = []
    for i in range(4):
        name = "short-%d.pdf" % i
        run("cp", "short.pdf", name)
        copies.append(name)
    run("qpdf", "--empty", "--pages", *copies, "--", "merged.pdf")
if not os.path.exists("forms.pdf"):
    forms("forms.pdf", 20)
if not os.path.exists("gs-text.pdf"):
    with open("gs-text.ps", "w") as f:
        f.write("%!PS\n/Times-Roman findfont 11 scalefont setfont\n")
        f.write("1 1 150 { /p exch def 72 740 moveto (Page ) show p 3 string cvs show\n")
        f.write("  700 -14 80 { 72 exch moveto (Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                "eiusmod tempor.) show } for showpage } for\n")
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=gs-text.pdf", "gs-text.ps")
if not os.path.exists("report-aes256.pdf"):
    run("qpdf", "--encrypt", "secret", "owner", "256", "--", "report.pdf", "report-aes256.pdf")
if not os.path.exists("grey-scan.pdf"):
    scan("grey-scan.pdf", 2550, 3300, "L", 236, 30, "png")
if not os.path.exists("colour-scan600.pdf"):
    scan("colour-scan600.pdf", 5100, 6600, "RGB", (243, 238, 226), (28, 42, 74), "jpg")
