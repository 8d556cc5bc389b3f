"""Documents the compression tests run over, made by independent tools, and corpus.txt listing them.

corpus.txt: one line per document, "<file> <password or -> <how>": "show" when pages are compared
as drawn with their annotations; "hide" when the document carries comments, which compression
removes by design, so pages are compared without annotations; "fields" when the reader draws the
form fields from appearances of its own making (the form asks for it), so that only the field
values are sure to be shown alike.
"""
import os
import re
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


corpus = []

# ---------------------------------------------------------------------------------------------
# Ghostscript


with open("pages.ps", "w") as f:
    f.write("""%!PS
/page { /n exch def
  0 0 0.6 setrgbcolor 72 72 300 500 rectfill
  1 1 1 setrgbcolor /Helvetica findfont 36 scalefont setfont 100 400 moveto (Page ) show n 2 string cvs show
  showpage } def
1 page 2 page 3 page
""")
run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=three-pages.pdf", "pages.ps")

with open("gs.ps", "w") as f:
    f.write("""%!PS
<< /PageSize [400 300] >> setpagedevice
/Times-Roman findfont 18 scalefont setfont 20 260 moveto (Ghostscript: serif text, fi ligatures) show
/Courier findfont 12 scalefont setfont 20 240 moveto (Courier 0123456789 <>[]{}) show
/Helvetica-Bold findfont 14 scalefont setfont 20 220 moveto (Bold sans) show
gsave 0.8 0.1 0.1 setrgbcolor 4 setlinewidth [6 3] 0 setdash
  newpath 20 200 moveto 380 200 lineto stroke grestore
gsave newpath 220 20 moveto 380 20 lineto 380 180 lineto 220 180 lineto closepath clip
  << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [220 0 380 0]
     /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.4 1] /N 1 >> >> shfill grestore
gsave 20 20 translate 160 160 scale
  32 32 8 [32 0 0 -32 0 32] { <
""" + "".join("%02x%02x%02x" % ((x * 8) % 256, (y * 8) % 256, 128) for y in range(32) for x in range(32)) + """
  > } false 3 colorimage grestore
showpage
/Times-Italic findfont 24 scalefont setfont 40 150 moveto (Second page) show
0 0 1 setrgbcolor 40 40 100 60 rectfill
showpage
""")
run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=gs.pdf", "gs.ps")
corpus += [("three-pages.pdf", "-", "show"), ("gs.pdf", "-", "show")]

# A damaged catalog: an entry that refers to the catalog itself, with a stray "0 R" after it.
run("qpdf", "--qdf", "--object-streams=disable", "three-pages.pdf", "catalog-qdf.pdf")
with open("catalog-qdf.pdf", "rb") as f:
    qdf = f.read()
catalog = re.search(rb"\n(\d+) 0 obj\n<<\n(?:  [^\n]*\n)*?  /Type /Catalog\n", qdf)
if not catalog:
    sys.exit("make-fixtures: no catalog in three-pages.pdf")
qdf = qdf[:catalog.end()] + b"  /X " + catalog.group(1) + b" 0 R 0 R\n" + qdf[catalog.end():]
with open("catalog-qdf.pdf", "wb") as f:
    f.write(qdf)
run("fix-qdf", "catalog-qdf.pdf", stdout=open("damaged-catalog.pdf", "wb"))
os.remove("catalog-qdf.pdf")
corpus.append(("damaged-catalog.pdf", "-", "show"))

# ---------------------------------------------------------------------------------------------
# reportlab: text, a table, images, links, bookmarks and comments


def report(path):
    from PIL import Image
    from reportlab.lib import colors
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas
    from reportlab.platypus import Table, TableStyle

    photo = Image.new("RGB", (120, 80))
    photo.putdata([((x * 2) % 256, (y * 3) % 256, (x * y) % 256) for y in range(80) for x in range(120)])
    grey = Image.new("L", (64, 64))
    grey.putdata([(x * 4 + y) % 256 for y in range(64) for x in range(64)])

    c = canvas.Canvas(path, pagesize=(400, 300))
    c.setTitle("Compression test report")
    c.setAuthor("make-fixtures")
    # Page 1: text, an image and a link to page 3.
    c.bookmarkPage("p1")
    c.addOutlineEntry("Introduction", "p1", level=0)
    c.setFont("Helvetica-Bold", 16)
    c.drawString(20, 265, "Quarterly report")
    c.setFont("Times-Roman", 11)
    text = c.beginText(20, 240)
    for line in ["Kerned text: AVAWAY To, and word spacing.", "A second line of plain prose.",
                 "Umlauts and accents: \u00e4\u00f6\u00fc \u00e9\u00e8"]:
        text.textLine(line)
    c.drawText(text)
    c.drawImage(ImageReader(photo), 20, 60, width=180, height=120)
    c.drawImage(ImageReader(grey), 240, 60, width=96, height=96)
    c.setFillColor(colors.blue)
    c.drawString(240, 180, "See the table")
    c.linkAbsolute("table", "p3", (238, 176, 330, 192))
    c.linkURL("https://example.com/", (20, 20, 150, 40), relative=0)
    c.drawString(22, 26, "example.com")
    c.showPage()
    # Page 2: the same photo again (one image object drawn twice), rotated text.
    c.bookmarkPage("p2")
    c.addOutlineEntry("Pictures", "p2", level=0)
    c.addOutlineEntry("Photo", "p2", level=1)
    c.drawImage(ImageReader(photo), 20, 20, width=120, height=80)
    c.saveState()
    c.translate(300, 150)
    c.rotate(30)
    c.setFont("Courier", 14)
    c.drawString(0, 0, "Rotated courier")
    c.restoreState()
    c.setStrokeColor(colors.red)
    c.setLineWidth(3)
    c.setDash(4, 2)
    c.circle(200, 200, 50)
    c.showPage()
    # Page 3: a table.
    c.bookmarkPage("p3")
    c.addOutlineEntry("Table", "p3", level=0)
    data = [["Item", "Q1", "Q2", "Q3"]] + [["Row %d" % i, str(i * 10), str(i * 11), str(i * 12)] for i in range(1, 8)]
    t = Table(data)
    t.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.grey),
                           ("BACKGROUND", (0, 0), (-1, 0), colors.lightblue),
                           ("FONTNAME", (0, 0), (-1, 0), "Helvetica-Bold")]))
    w, h = t.wrapOn(c, 360, 260)
    t.drawOn(c, 20, 280 - h)
    c.showPage()
    c.showOutline()
    c.save()


def commented(path):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(400, 300))
    c.setFont("Helvetica", 14)
    c.drawString(20, 260, "A page with comments")
    c.rect(20, 20, 200, 150)
    c.textAnnotation("A sticky note", Rect=(250, 200, 270, 220))
    c.freeTextAnnotation("Free text comment", Rect=(240, 100, 380, 140), DA="/Helv 10 Tf 0 g")
    c.linkURL("https://example.com/", (20, 240, 150, 258), relative=0)
    c.showPage()
    c.save()


def form(path):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(400, 300))
    c.setFont("Helvetica", 12)
    c.drawString(20, 270, "A form")
    f = c.acroForm
    f.textfield(name="name", value="Jane Example", x=20, y=220, width=200, height=24, fontName="Helvetica",
                fontSize=12)
    f.checkbox(name="agree", checked=True, x=20, y=180, size=18)
    f.radio(name="choice", value="a", selected=True, x=20, y=140, size=16)
    f.radio(name="choice", value="b", selected=False, x=60, y=140, size=16)
    f.choice(name="colour", value="Green", options=["Red", "Green", "Blue"], x=20, y=90, width=120, height=22)
    c.showPage()
    c.save()


report("report.pdf")
commented("comments.pdf")
form("form.pdf")
corpus += [("report.pdf", "-", "show"), ("comments.pdf", "-", "hide"), ("form.pdf", "-", "show")]

# A form whose text field has no appearance and asks the reader to make one.
run("qpdf", "--qdf", "--object-streams=disable", "form.pdf", "form-qdf.pdf")
with open("form-qdf.pdf", "rb") as f:
    qdf = f.read()
form_num = re.search(rb"/AcroForm (\d+) 0 R", qdf).group(1)
qdf = qdf.replace(b"\n" + form_num + b" 0 obj\n<<\n", b"\n" + form_num + b" 0 obj\n<<\n  /NeedAppearances true\n", 1)


# The text field's normal appearance goes: its value is all that says what it shows.
def drop_text_field_appearance(m):
    body = m.group(0)
    if b"/FT /Tx" not in body:
        return body
    return re.sub(rb"  /AP <<\n    /N \d+ 0 R\n  >>\n", b"", body, count=1)


qdf = re.sub(rb"\n\d+ 0 obj\n<<\n.*?\nendobj", drop_text_field_appearance, qdf, flags=re.S)
if b"/NeedAppearances true" not in qdf:
    sys.exit("make-fixtures: no AcroForm in form.pdf")
with open("form-qdf.pdf", "wb") as f:
    f.write(qdf)
run("fix-qdf", "form-qdf.pdf", stdout=open("form-needappearances.pdf", "wb"))
os.remove("form-qdf.pdf")
corpus.append(("form-needappearances.pdf", "-", "fields"))

# ---------------------------------------------------------------------------------------------
# Written by hand: content that reaches its resources in ways writers seldom use, so that pruning
# unused resources must follow every way a reader resolves a name.


def write_pdf(path, objects):
    """A file of the objects (numbered from 1, the first the catalog), with its cross-reference."""
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + (body.encode("latin-1") if isinstance(body, str) else body) + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def stream(data, extra=""):
    data = data.encode("latin-1") if isinstance(data, str) else data
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra.encode()) + data + b"\nendstream"


def block_image(rgb):
    """A 16 by 16 image of one colour with a lighter frame, flate-coded."""
    import zlib
    light = tuple(min(255, c + 80) for c in rgb)
    px = b"".join(bytes(light if x in (0, 15) or y in (0, 15) else rgb) for y in range(16) for x in range(16))
    return stream(zlib.compress(px), " /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Filter /FlateDecode")


# Objects 1-2 catalog and page tree (whose /Resources the page inherits), 3 the page, 4 its
# content, 5 the form Fx1, 6 the form Fx2, 7 the font, 8-11 the images Im3 to Im6. Fx1 draws the
# four images and Fx2, which writes text; how each form finds those names is what differs.
def inherited_forms(path, fx1_resources, fx2_resources):
    fx1 = ("q 100 0 0 100 0 100 cm /Im3 Do Q q 100 0 0 100 100 100 cm /Im4 Do Q "
           "q 100 0 0 100 0 0 cm /Im5 Do Q q 100 0 0 100 100 0 cm /Im6 Do Q q 1 0 0 1 20 200 cm /Fx2 Do Q")
    fx2 = "0.1 0.1 0.5 rg 0 0 160 30 re f BT 1 1 1 rg /F1 18 Tf 8 9 Td (Inherited names) Tj ET"
    names = "/XObject << /Fx1 5 0 R /Fx2 6 0 R /Im3 8 0 R /Im4 9 0 R /Im5 10 0 R /Im6 11 0 R >> /Font << /F1 7 0 R >>"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << %s >> >>" % names,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
        stream("q 1 0 0 1 40 40 cm /Fx1 Do Q"),
        stream(fx1, " /Type /XObject /Subtype /Form /BBox [0 0 200 240]" + fx1_resources),
        stream(fx2, " /Type /XObject /Subtype /Form /BBox [0 0 160 30]" + fx2_resources),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        block_image((200, 30, 30)), block_image((30, 150, 30)), block_image((30, 30, 200)), block_image((180, 160, 20)),
    ])


inherited_forms("inherited-forms.pdf", "", "")
inherited_forms("inherited-forms-some.pdf", " /Resources << /XObject << /Im3 8 0 R /Im4 9 0 R >> >>", "")
inherited_forms("inherited-forms-nested.pdf", " /Resources << /XObject << /Fx2 6 0 R /Im6 11 0 R >> >>",
                " /Resources << /ProcSet [/PDF /Text] >>")

# A page without /Type (qpdf, poppler and MuPDF read it as a page) whose text uses /F1; on the
# second page a tiling pattern and a Type 3 font without resources of their own each draw an image
# that only the page lists (and a graphics state that nothing uses).
pattern = "q 20 0 0 20 0 0 cm /ImQ Do Q"
glyph = "1000 0 d0 q 750 0 0 750 0 0 cm /ImP Do Q"
write_pdf("page-without-type.pdf", [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>",
    "<< /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    stream("BT /F1 28 Tf 20 120 Td (Page without a type) Tj ET 0.2 0.6 0.2 rg 20 20 260 60 re f"),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
    stream(pattern, " /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 25 "
           "/YStep 25"),
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 "
    "/LastChar 65 /Widths [1000] /Encoding << /Differences [65 /box] >> /CharProcs << /box 8 0 R >> >>",
    stream(glyph),
    block_image((220, 90, 20)),
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 11 0 R /Resources << /Pattern << /P1 6 0 R >> "
    "/Font << /T3 7 0 R >> /XObject << /ImP 9 0 R /ImQ 13 0 R >> /ExtGState << /Half 12 0 R >> >> >>",
    stream("/Pattern cs /P1 scn 20 20 120 160 re f BT /T3 60 Tf 160 60 Td (AA) Tj ET"),
    "<< /Type /ExtGState /CA 0.5 /ca 0.5 >>",
    block_image((40, 90, 220)),
])
corpus += [("inherited-forms.pdf", "-", "show"), ("inherited-forms-some.pdf", "-", "show"),
           ("inherited-forms-nested.pdf", "-", "show"), ("page-without-type.pdf", "-", "show")]

# ---------------------------------------------------------------------------------------------
# qpdf: the same document stored in other ways, merged with itself (duplicate fonts and images),
# and encrypted


run("qpdf", "--object-streams=generate", "report.pdf", "report-objstm.pdf")
run("qpdf", "--qdf", "--object-streams=disable", "report.pdf", "report-qdf.pdf")
run("qpdf", "--linearize", "report.pdf", "report-linear.pdf")
# Two files with the same content: qpdf copies the fonts and images of each.
run("cp", "report.pdf", "report-copy.pdf")
run("qpdf", "--empty", "--pages", "report.pdf", "gs.pdf", "report-copy.pdf", "--", "merged.pdf")
corpus += [("report-objstm.pdf", "-", "show"), ("report-qdf.pdf", "-", "show"), ("report-linear.pdf", "-", "show"),
           ("merged.pdf", "-", "show")]


# An incremental update: a new information dictionary and a new first page content, in a second
# cross-reference section whose trailer points back at the first.
def append_update(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    trailer = data[data.rindex(b"trailer"):]
    size = int(re.search(rb"/Size (\d+)", trailer).group(1))
    root = re.search(rb"/Root (\d+ \d+ R)", trailer).group(1)
    prev = int(re.search(rb"startxref\s+(\d+)", data[data.rindex(b"startxref"):]).group(1))
    first_page = int(re.search(rb"page 1: (\d+) 0 R", subprocess.run(
        ["qpdf", "--show-pages", src], capture_output=True, check=True).stdout).group(1))
    page = subprocess.run(["qpdf", "--show-object=%d" % first_page, src], capture_output=True, check=True).stdout
    page = re.sub(rb"/Contents (\d+ 0 R|\[[^\]]*\])", b"/Contents %d 0 R" % (size + 1), page.strip())
    content = b"BT /F1 24 Tf 40 40 Td (Updated) Tj ET"
    if b"/F1" not in page:
        content = b"0 0 1 rg 20 20 60 60 re f"
    out = data if data.endswith(b"\n") else data + b"\n"
    offsets = {}
    offsets[size] = len(out)
    out += b"%d 0 obj\n<< /Title (Updated report) /Producer (make-fixtures) >>\nendobj\n" % size
    offsets[size + 1] = len(out)
    out += b"%d 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (size + 1, len(content), content)
    offsets[first_page] = len(out)
    out += b"%d 0 obj\n%s\nendobj\n" % (first_page, page)
    xref = len(out)
    out += b"xref\n%d 1\n%010d 00000 n \n%d 2\n%010d 00000 n \n%010d 00000 n \n" % (
        first_page, offsets[first_page], size, offsets[size], offsets[size + 1])
    out += b"trailer\n<< /Size %d /Root %s /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 2, root, size, prev, xref)
    with open(dst, "wb") as f:
        f.write(out)


append_update("report-qdf.pdf", "report-updated.pdf")
run("qpdf", "--check", "report-updated.pdf", stdout=subprocess.DEVNULL)
corpus.append(("report-updated.pdf", "-", "show"))
for name, args in [("rc4-40", ["40"]), ("rc4-128", ["128", "--use-aes=n"]), ("aes-128", ["128", "--use-aes=y"]),
                   ("aes-256", ["256"])]:
    run("qpdf", "--allow-weak-crypto", "--encrypt", "secret", "owner", *args, "--", "report.pdf",
        "report-%s.pdf" % name)
    corpus.append(("report-%s.pdf" % name, "secret", "show"))
run("qpdf", "--encrypt", "", "owner", "256", "--", "form.pdf", "form-empty-user.pdf")
corpus.append(("form-empty-user.pdf", "-", "show"))
# The files the export tests name.
run("qpdf", "--encrypt", "secret", "owner", "256", "--", "three-pages.pdf", "encrypted.pdf")
run("qpdf", "--encrypt", "", "owner", "256", "--", "three-pages.pdf", "empty-user.pdf")

# Encrypted with user password "secret", its crypt filters then renamed "Identity" (the entries
# and the AES-encrypted object streams stay): qpdf refuses it without the password, and readers that
# take the names at their word find no page.
run("qpdf", "--object-streams=generate", "--encrypt", "secret", "owner", "128", "--use-aes=y", "--",
    "three-pages.pdf", "identity-aes.pdf")
run(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../testing/pdf_identity_filters.py"),
    "identity-aes.pdf", "identity-filters.pdf")
os.remove("identity-aes.pdf")

# Encrypted with an empty user password, the page tree and pages in an object stream whose data is
# damaged past decoding: the catalog opens, but no reader finds a page (qpdf counts 0).
run("qpdf", "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=y", "--", "three-pages.pdf",
    "pages-objstm.pdf")
with open("pages-objstm.pdf", "rb") as f:
    data = bytearray(f.read())
damaged = 0
for m in re.finditer(rb"\d+ 0 obj\s*<<[^>]*?/Type\s*/ObjStm[^>]*?>>\s*stream\r?\n", bytes(data)):
    length = int(re.search(rb"/Length (\d+)", m.group(0)).group(1))
    # The first 16 bytes are the AES initialisation vector; what follows becomes noise.
    for i in range(m.end() + 16, m.end() + length):
        data[i] = (i * 37 + 11) % 256
    damaged += 1
with open("unreadable-pages.pdf", "wb") as f:
    f.write(data)
os.remove("pages-objstm.pdf")
count = subprocess.run(["qpdf", "--show-npages", "unreadable-pages.pdf"], capture_output=True).stdout.strip()
if not damaged or count != b"0":
    sys.exit("make-fixtures: unreadable-pages.pdf has %d object streams damaged and %s pages" % (damaged, count))

with open("corpus.txt", "w") as f:
    for entry in corpus:
        f.write(" ".join(entry) + "\n")
