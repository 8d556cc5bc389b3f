"""Documents for the renderer's comparison with pdftoppm, drawn by independent tools: reportlab
(text in every rendering mode and several fonts, pens, clipping, transparency and blend modes,
gradients, images, a filled form), Ghostscript's pdfwrite from PostScript (shadings of all seven
types, a Type 3 font), pdftocairo -pdf and img2pdf; soft masks, which none of these writes, come
from a few objects written out here.

probe.pdf is the page the test damages on purpose to show that its measure catches a missing
text line, a wrong colour, a missing image and a shifted picture; its features stand at the
places listed in probe.txt (points, origin bottom left)."""
import os
import subprocess
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)

from PIL import Image
from reportlab.lib import colors
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
from pdf_file import write_pdf  # noqa: E402


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


def plasma(name, size):
    run("convert", "-size", "%dx%d" % size, "-seed", "11", "plasma:", "-depth", "8", name)


plasma("photo.ppm", (160, 120))
photo = Image.open("photo.ppm").convert("RGB")
photo.save("photo.jpg", quality=90)
photo.save("photo.png")
gray = photo.convert("L")
alpha = Image.new("L", photo.size)
for x in range(photo.size[0]):
    for y in range(photo.size[1]):
        alpha.putpixel((x, y), min(255, x * 255 // photo.size[0] + (40 if y > 60 else 0)))
rgba = photo.copy()
rgba.putalpha(alpha)
rgba.save("photo_alpha.png")

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"))

# ---------------------------------------------------------------------------------------------
# The probe page.
c = canvas.Canvas("probe.pdf", pagesize=(400, 300))
c.setFont("Helvetica", 14)
c.drawString(40, 250, "The quick brown fox jumps over the lazy dog")
c.setFillColorRGB(0.1, 0.3, 0.9)
c.rect(40, 60, 120, 80, fill=1, stroke=0)
c.drawImage(ImageReader(photo), 220, 60, width=140, height=105)
c.showPage()
c.save()
with open("probe.txt", "w") as f:
    f.write("text 40 245 340 262\nrect 40 60 160 140\nimage 220 60 360 165\n")

# ---------------------------------------------------------------------------------------------
# Text: the eight rendering modes, fonts, spacing and positioning.
c = canvas.Canvas("rl_text.pdf", pagesize=(500, 700))
y = 660
for mode in range(8):
    t = c.beginText(30, y)
    t.setFont("Helvetica-Bold", 26)
    t.setTextRenderMode(mode)
    c.setFillColorRGB(0.8, 0.1, 0.1)
    c.setStrokeColorRGB(0.1, 0.1, 0.6)
    c.setLineWidth(0.8)
    t.textOut("Mode %d clip" % mode)
    c.saveState()
    c.drawText(t)
    # Whatever the text clips shows through it.
    if mode >= 4:
        c.setFillColorRGB(0.1, 0.6, 0.2)
        c.rect(25, y - 8, 260, 12, fill=1, stroke=0)
    c.restoreState()
    y -= 40
fonts = ["Helvetica", "Times-Roman", "Times-BoldItalic", "Courier", "Courier-Bold", "Symbol", "ZapfDingbats",
         "DejaVu", "DejaVuSerif"]
c.setFillColorRGB(0, 0, 0)
for name in fonts:
    c.setFont(name, 13)
    c.drawString(30, y, "%s: ABCabc 0123 \xe9\xe8 fi" % name if name not in ("Symbol", "ZapfDingbats") else "abcdefgh ABCDEFGH 123")
    y -= 20
t = c.beginText(300, 640)
t.setFont("Times-Roman", 12)
t.setCharSpace(2)
t.textLine("char spacing 2")
t.setCharSpace(0)
t.setWordSpace(8)
t.textLine("word spacing 8 here")
t.setWordSpace(0)
t.setHorizScale(150)
t.textLine("scaled 150")
t.setHorizScale(100)
t.setRise(5)
t.textOut("rise")
t.setRise(0)
t.textLine(" back")
c.drawText(t)
c.saveState()
c.translate(380, 300)
c.rotate(35)
c.setFont("DejaVu", 18)
c.drawString(0, 0, "Rotated DejaVu")
c.restoreState()
c.setFont("Helvetica", 5)
c.drawString(300, 200, "tiny five point text to the right of everything")
c.setFont("Times-Roman", 60)
c.drawString(300, 100, "Big")
c.showPage()
c.save()

# ---------------------------------------------------------------------------------------------
# Vector graphics: pens, dashes, joins, caps, miter limits, fill rules, clipping, curves.
c = canvas.Canvas("rl_vector.pdf", pagesize=(500, 600))
for i, (cap, join) in enumerate([(0, 0), (1, 1), (2, 2)]):
    c.setLineCap(cap)
    c.setLineJoin(join)
    c.setLineWidth(12)
    c.setStrokeColorRGB(0.2 * i, 0.4, 0.8 - 0.2 * i)
    p = c.beginPath()
    p.moveTo(40 + 150 * i, 520)
    p.lineTo(90 + 150 * i, 570)
    p.lineTo(140 + 150 * i, 520)
    c.drawPath(p, stroke=1, fill=0)
c.setLineJoin(0)
c.setMiterLimit(1.5)
p = c.beginPath()
p.moveTo(40, 450)
p.lineTo(120, 470)
p.lineTo(40, 490)
c.drawPath(p, stroke=1, fill=0)
c.setLineCap(0)
for i, dash in enumerate([(6, 3), (1, 4), (10, 2, 2, 2), (8, 8)]):
    c.setLineWidth(2 + i)
    c.setDash(list(dash), i * 3)
    c.setStrokeColorRGB(0, 0, 0)
    c.line(180, 480 - 12 * i, 460, 480 - 12 * i)
c.setDash()
c.setLineWidth(0)
c.line(180, 420, 460, 425)
c.setLineWidth(0.3)
c.line(180, 410, 460, 415)


def star(cx, cy, r):
    import math
    p = c.beginPath()
    for k in range(5):
        a = math.pi / 2 + k * 4 * math.pi / 5
        (p.moveTo if k == 0 else p.lineTo)(cx + r * math.cos(a), cy + r * math.sin(a))
    p.close()
    return p


c.setFillColorRGB(0.9, 0.6, 0.1)
c.setStrokeColorRGB(0, 0, 0)
c.setLineWidth(1)
c.drawPath(star(100, 320, 70), fill=1, stroke=1, fillMode=0)
c.drawPath(star(260, 320, 70), fill=1, stroke=1, fillMode=1)
c.saveState()
p = c.beginPath()
p.circle(400, 320, 60)
p.rect(370, 290, 60, 60)
c.clipPath(p, stroke=0, fillMode=0)
c.setFillColorRGB(0.2, 0.5, 0.2)
c.rect(330, 250, 140, 140, fill=1, stroke=0)
c.restoreState()
c.setStrokeColorRGB(0.5, 0, 0.5)
c.setLineWidth(3)
c.bezier(30, 100, 120, 250, 250, -50, 470, 150)
c.setFillColorCMYK(0.1, 0.7, 0.3, 0.1)
c.ellipse(60, 20, 200, 80, fill=1, stroke=0)
c.setFillColorRGB(0.3, 0.3, 0.3)
c.roundRect(260, 20, 200, 60, 15, fill=1, stroke=1)
c.showPage()
c.save()

# ---------------------------------------------------------------------------------------------
# Transparency and blend modes; gradients.
c = canvas.Canvas("rl_transparency.pdf", pagesize=(500, 500))
c.setFillColorRGB(0.9, 0.9, 0.1)
c.rect(0, 250, 500, 250, fill=1, stroke=0)
modes = ["Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn", "HardLight",
         "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"]
for i, m in enumerate(modes):
    x, yy = 20 + (i % 8) * 60, 420 - (i // 8) * 90
    c.setBlendMode(m)
    c.setFillColorRGB(0.2, 0.4, 0.8)
    c.rect(x, yy, 40, 40, fill=1, stroke=0)
    c.setFillColorRGB(0.8, 0.2, 0.3)
    c.circle(x + 35, yy + 35, 18, fill=1, stroke=0)
c.setBlendMode("Normal")
for i, a in enumerate([1, 0.7, 0.4, 0.15]):
    c.setFillAlpha(a)
    c.setStrokeAlpha(1 - a * 0.5)
    c.setFillColorRGB(0.1, 0.5, 0.9)
    c.setStrokeColorRGB(0.8, 0, 0)
    c.setLineWidth(6)
    c.circle(80 + 100 * i, 180, 50, fill=1, stroke=1)
c.setFillAlpha(1)
c.setStrokeAlpha(1)
c.linearGradient(20, 20, 230, 100, (colors.red, colors.yellow, colors.blue), extend=False)
c.radialGradient(370, 60, 60, (colors.white, colors.darkgreen), extend=True)
c.showPage()
c.save()

# ---------------------------------------------------------------------------------------------
# Images: RGB, grey, JPEG, alpha, colour key, inline, stretched and rotated.
c = canvas.Canvas("rl_images.pdf", pagesize=(500, 500))
c.drawImage(ImageReader(photo), 20, 330, width=160, height=120)
c.drawImage(ImageReader(gray), 200, 330, width=80, height=120)
c.drawImage("photo.jpg", 300, 330, width=180, height=135)
c.setFillColorRGB(0.3, 0.8, 0.3)
c.rect(20, 160, 220, 140, fill=1, stroke=0)
c.drawImage("photo_alpha.png", 30, 170, width=200, height=120, mask="auto")
c.drawImage(ImageReader(photo), 260, 170, width=200, height=120, mask=[0, 120, 0, 120, 0, 120])
c.drawInlineImage(photo.resize((40, 30)), 20, 20, width=120, height=90)
c.saveState()
c.translate(330, 60)
c.rotate(20)
c.drawImage(ImageReader(photo.resize((8, 6), Image.NEAREST)), 0, 0, width=120, height=90)
c.restoreState()
c.showPage()
c.save()

# ---------------------------------------------------------------------------------------------
# A filled form: text fields, check boxes, radio buttons and a choice with values.
c = canvas.Canvas("rl_form.pdf", pagesize=(400, 400))
form = c.acroForm
c.setFont("Helvetica", 12)
c.drawString(20, 360, "Name:")
form.textfield(name="name", value="Ada Lovelace", x=80, y=350, width=200, height=22, borderColor=colors.blue,
               fillColor=colors.lightyellow, textColor=colors.black)
c.drawString(20, 310, "Agree:")
form.checkbox(name="agree", x=80, y=305, size=18, checked=True, buttonStyle="check", borderColor=colors.black,
              fillColor=colors.white, textColor=colors.red)
form.checkbox(name="other", x=120, y=305, size=18, checked=False, buttonStyle="cross")
form.radio(name="choice", value="a", selected=True, x=80, y=260, size=18, buttonStyle="circle")
form.radio(name="choice", value="b", selected=False, x=120, y=260, size=18, buttonStyle="circle")
form.choice(name="colour", value="Green", options=["Red", "Green", "Blue"], x=80, y=200, width=120, height=22)
form.textfield(name="note", value="second line of text", x=80, y=150, width=200, height=22, fontSize=9)
c.showPage()
c.save()

# ---------------------------------------------------------------------------------------------
# Ghostscript: shadings of the seven types and a Type 3 font, from PostScript.
ps = r"""%!PS
<< /PageSize [500 500] >> setpagedevice
gsave 20 380 translate
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [100 0 0 100 0 0]
   /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8
     /DataSource <ff000000ff000000ffffff00> >> >> shfill
grestore
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [140 380 240 480] /Extend [true false]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>
gsave 140 380 100 100 rectclip shfill grestore
<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [320 420 5 330 430 50] /Extend [false true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 2 >> >>
gsave 260 380 120 100 rectclip shfill grestore
<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [
   0 20 250 1 0 0   0 120 250 0 1 0   0 70 350 0 0 1
   1 150 300 1 1 0 ] >> shfill
<< /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 /DataSource [
   200 250 1 0 0   250 260 0 1 0   300 250 0 0 1
   200 330 0 1 1   250 340 1 0 1   300 330 1 1 0 ] >> shfill
<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [
   0 320 200  350 180 390 220 420 200  440 230 400 270 420 300  390 320 350 280 320 300  300 270 340 230
   1 0 0  0 1 0  0 0 1  1 1 0 ] >> shfill
<< /ShadingType 7 /ColorSpace /DeviceGray /DataSource [
   0 20 20  60 0 110 40 150 20  170 60 140 100 170 150  130 170 60 130 20 150  40 100 0 60
   60 60 110 60 110 110 60 110
   0 0.3 1 0.6 ] >> shfill
/Type3Demo 8 dict begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /sq put Encoding 66 /tri put Encoding 67 /ring put
  /CharProcs << /.notdef {} /sq { 0 0 moveto 800 0 lineto 800 800 lineto 0 800 lineto closepath fill }
    /tri { 0 0 moveto 900 0 lineto 450 900 lineto closepath fill }
    /ring { 500 450 400 0 360 arc closepath 500 450 200 360 0 arcn closepath fill } >> def
  /BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch get exec } def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
currentdict end definefont pop
/Type3Demo findfont 30 scalefont setfont
0.7 0.1 0.3 setrgbcolor 200 150 moveto (ABCABC) show
/Type3Demo findfont 12 scalefont setfont 0 0 0.6 setrgbcolor 200 120 moveto (CBACBACBA) show
showpage
"""
with open("shadings.ps", "w") as f:
    f.write(ps)
run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=gs_shadings.pdf",
    "shadings.ps", stdout=subprocess.DEVNULL)

# ---------------------------------------------------------------------------------------------
# pdftocairo's rewrite of the text and vector pages; img2pdf of a JPEG and a PNG.
run("pdftocairo", "-pdf", "rl_text.pdf", "cairo_text.pdf")
run("pdftocairo", "-pdf", "rl_vector.pdf", "cairo_vector.pdf")
run("img2pdf", "photo.jpg", "photo.png", "-o", "img2pdf.pdf")

# ---------------------------------------------------------------------------------------------
# Soft masks (alpha and luminosity), a knockout-free transparency group with constant alpha,
# a page rotated by 90 degrees, and a luminosity mask of colours: objects written out by hand.
def stream(dict_body, content):
    raw = zlib.compress(content)
    return b"<< " + dict_body + b" /Filter /FlateDecode /Length %d >>\nstream\n" % len(raw) + raw + b"\nendstream"


page = (b"0.9 0.9 0.9 rg 0 0 400 300 re f\n"
        b"q /GsA gs 0 0 1 rg 20 150 160 120 re f Q\n"
        b"q /GsL gs 1 0 0 rg 220 150 160 120 re f Q\n"
        b"q /GsH gs /Grp Do Q\n"
        b"0 0.5 0 RG 4 w 20 20 m 380 20 l S\n")
mask_alpha = b"q 0.2 0 0 0.2 0 0 cm /Sh sh Q\n"
write_pdf("softmask.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 12 0 R 14 0 R] /Count 3 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /ExtGState << "
    b"/GsA << /SMask << /S /Alpha /G 5 0 R >> >> /GsL << /SMask << /S /Luminosity /G 6 0 R /BC [0] >> >> "
    b"/GsH << /ca 0.5 >> >> /XObject << /Grp 8 0 R >> >> >>",
    stream(b"", page),
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Group << /S /Transparency >> "
           b"/Resources << /ExtGState << /H << /ca 0.3 >> >> >>",
           b"/H gs 0 0 0 rg 20 150 160 120 re f 40 170 m 160 250 l 40 250 l f\n"),
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Group << /S /Transparency /CS /DeviceGray >> "
           b"/Resources << /Shading << /Sh 7 0 R >> >>",
           b"q 220 150 160 120 re W n /Sh sh Q\n"),
    b"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [220 0 380 0] /Function << /FunctionType 2 /Domain [0 1] "
    b"/C0 [0] /C1 [1] /N 1 >> /Extend [true true] >>",
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Group << /S /Transparency >>",
           b"0 0.6 0 rg 60 60 100 60 re f 0.6 0 0.6 rg 110 80 120 60 re f\n"),
    b"<< >>", b"<< >>", b"<< >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 /Contents 13 0 R >>",
    stream(b"", b"0 0 1 rg 10 10 100 50 re f 1 0 0 rg 200 150 80 40 re f 0 g BT /F1 12 Tf ET\n"),
    # A luminosity mask whose group is red, green and blue: each band lets a different share of
    # the black through (0.3, 0.59, 0.11), which a grey mask cannot show.
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 15 0 R /Resources << /ExtGState << "
    b"/GsC << /SMask << /S /Luminosity /G 16 0 R >> >> >> >> >>",
    stream(b"", b"q /GsC gs 0 g 0 0 300 100 re f Q\n"),
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Group << /S /Transparency /CS /DeviceRGB >>",
           b"1 0 0 rg 0 0 100 100 re f 0 1 0 rg 100 0 100 100 re f 0 0 1 rg 200 0 100 100 re f\n"),
])

# ---------------------------------------------------------------------------------------------
# Optional content: groups on and off under the default configuration, membership dictionaries
# with policies and visibility expressions, nested marks, and the "OC" of a form, of images and
# of annotations. Every hidden object stands where a shown one would be seen. AnyOff and AllOff
# each have two squares, so that no other policy gives both of their answers.
def square(x, y, rgb):
    return b"%s rg %d %d 60 60 re f\n" % (rgb, x, y)


layer_page = (b"/OC /L1 BDC " + square(20, 200, b"1 0 0") + b"EMC\n"
              b"/OC /L2 BDC " + square(100, 200, b"0 0 1") + b"EMC\n"
              b"/OC /AllOn BDC " + square(180, 200, b"0 0.6 0") + b"EMC\n"
              b"/OC /AnyOn BDC " + square(260, 200, b"0 0.6 0") + b"EMC\n"
              b"/OC /Expr BDC " + square(20, 110, b"1 0 1") + b"EMC\n"
              b"/OC /ExprOff BDC " + square(100, 110, b"1 0 1") + b"EMC\n"
              b"/OC /L1 BDC /OC /L2 BDC " + square(180, 110, b"0 0 0") + b"EMC EMC\n"
              b"/OC /AnyOff BDC " + square(340, 200, b"0 0.6 0") + b"EMC\n"
              b"/OC /AnyOffOn BDC " + square(420, 200, b"0 0.6 0") + b"EMC\n"
              b"/OC /AllOff BDC " + square(340, 110, b"0 0.6 0") + b"EMC\n"
              b"/OC /AllOffOff BDC " + square(420, 110, b"0 0.6 0") + b"EMC\n"
              b"/FormOff Do\n"
              b"q 60 0 0 60 20 20 cm /ImgOn Do Q q 60 0 0 60 100 20 cm /ImgOff Do Q\n")
pixels = b"\xff\x80\x00\x00\x80\xff\x00\x80\xff\xff\x80\x00"
write_pdf("layers.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] "
    b"/D << /BaseState /ON /OFF [6 0 R] /Order [5 0 R 6 0 R 7 0 R] >> >> >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 480 300] /Contents 4 0 R /Annots [14 0 R 15 0 R] /Resources << "
    b"/Properties << /L1 5 0 R /L2 6 0 R /AllOn 8 0 R /AnyOn 9 0 R /Expr 10 0 R /ExprOff 11 0 R "
    b"/AnyOff 18 0 R /AnyOffOn 19 0 R /AllOff 20 0 R /AllOffOff 21 0 R >> "
    b"/XObject << /FormOff 12 0 R /ImgOn 13 0 R /ImgOff 16 0 R >> >> >>",
    stream(b"", layer_page),
    b"<< /Type /OCG /Name (On) >>",
    b"<< /Type /OCG /Name (Off) >>",
    b"<< /Type /OCG /Name (Third) >>",
    b"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOn >>",
    b"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOn >>",
    b"<< /Type /OCMD /VE [/And 5 0 R [/Not 6 0 R]] >>",
    b"<< /Type /OCMD /VE [/Or 6 0 R [/Not 7 0 R]] >>",
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 400 300] /OC 6 0 R", square(260, 110, b"1 0.5 0")),
    b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    b"/OC 5 0 R /Length %d >>\nstream\n" % len(pixels) + pixels + b"\nendstream",
    b"<< /Type /Annot /Subtype /Square /Rect [180 20 240 80] /F 4 /OC 5 0 R /AP << /N 17 0 R >> >>",
    b"<< /Type /Annot /Subtype /Square /Rect [260 20 320 80] /F 4 /OC 6 0 R /AP << /N 17 0 R >> >>",
    b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    b"/OC 6 0 R /Length %d >>\nstream\n" % len(pixels) + pixels + b"\nendstream",
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 60 60]", b"0 0.4 0.4 rg 0 0 60 60 re f\n"),
    b"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOff >>",
    b"<< /Type /OCMD /OCGs [5 0 R 7 0 R] /P /AnyOff >>",
    b"<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOff >>",
    b"<< /Type /OCMD /OCGs [6 0 R] /P /AllOff >>",
])
