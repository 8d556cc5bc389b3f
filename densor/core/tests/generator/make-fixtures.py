"""Pages whose content the generator writes back: reportlab text in every text state (spacing,
scaling, rise, fill, stroke and clip modes, kerned runs), paths with dashes, caps and joins,
clipping, transparency and blend modes, CMYK and grey colours, a shading, images as XObjects and
inline, a form XObject; Ghostscript pages with embedded fonts, a Type 3 font and a rotated CTM; a
page drawing a picture and a rectangle under graphics states of its own (a transfer function,
overprint), then a rectangle outside them, with numbers of more than six digits."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "testing"))
from pdf_file import stream_object, write_pdf  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def reportlab_pages(path):
    from PIL import Image
    from reportlab.lib import colors
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas

    img = Image.new("RGB", (40, 30))
    img.putdata([((x * 6) % 256, (y * 8) % 256, 90) for y in range(30) for x in range(40)])
    c = canvas.Canvas(path, pagesize=(300, 300))
    # Page 1: text states.
    t = c.beginText(20, 270)
    t.setFont("Helvetica", 14)
    t.textLine("Plain Helvetica, AVAWAY")
    t.setCharSpace(1.5)
    t.textLine("Character spacing")
    t.setCharSpace(0)
    t.setWordSpace(6)
    t.textLine("Word spacing wide here")
    t.setWordSpace(0)
    t.setHorizScale(70)
    t.textLine("Horizontally scaled text")
    t.setHorizScale(100)
    t.setRise(4)
    t.textOut("Risen ")
    t.setRise(0)
    t.textLine("and back")
    t.setFont("Times-Bold", 24)
    t.setTextRenderMode(1)
    t.textLine("Stroked")
    t.setTextRenderMode(2)
    t.setFillColor(colors.yellow)
    t.setStrokeColor(colors.red)
    t.textLine("Filled and stroked")
    t.setTextRenderMode(0)
    c.drawText(t)
    c.saveState()
    c.translate(150, 60)
    c.rotate(20)
    c.scale(1.5, 0.8)
    c.setFont("Courier", 12)
    c.setFillColorCMYK(0.9, 0.1, 0.1, 0.1)
    c.drawString(0, 0, "Courier under a CTM")
    t = c.beginText(0, -20)
    t.setFont("Helvetica-Bold", 16)
    t.setTextRenderMode(1)
    t.setStrokeColor(colors.blue)
    t.textLine("Stroked under a CTM")
    c.drawText(t)
    c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.rect(20, 20, 120, 30)
    c.clipPath(p, stroke=0, fill=0)
    c.setFont("Helvetica", 28)
    c.setFillGray(0.3)
    c.drawString(10, 25, "Clipped text")
    c.restoreState()
    c.showPage()
    # Page 2: paths, clipping, transparency, shading, images, a form.
    c.setLineWidth(4)
    c.setDash([8, 3, 2, 3], 2)
    c.setLineCap(1)
    c.setLineJoin(2)
    c.setStrokeColorRGB(0.2, 0.5, 0.2)
    p = c.beginPath()
    p.moveTo(20, 280)
    p.lineTo(100, 250)
    p.curveTo(140, 290, 180, 210, 280, 270)
    c.drawPath(p, stroke=1, fill=0)
    c.setDash([])
    c.setFillColorRGB(0.9, 0.3, 0.1)
    p = c.beginPath()
    p.moveTo(30, 150)
    p.lineTo(90, 230)
    p.lineTo(150, 150)
    p.close()
    p.moveTo(60, 170)
    p.lineTo(90, 210)
    p.lineTo(120, 170)
    p.close()
    c.drawPath(p, stroke=1, fill=1, fillMode=0)
    c.saveState()
    c.setFillAlpha(0.5)
    c.setBlendMode("Multiply")
    c.setFillColorRGB(0.1, 0.2, 0.9)
    c.rect(80, 160, 100, 60, stroke=0, fill=1)
    c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.circle(230, 190, 45)
    c.clipPath(p, stroke=0, fill=0)
    c.linearGradient(185, 145, 275, 235, (colors.red, colors.blue), extend=False)
    c.restoreState()
    c.drawImage(ImageReader(img), 20, 20, width=80, height=60)
    c.drawInlineImage(img, 120, 20, width=60, height=45)
    c.beginForm("badge")
    c.setFillColorRGB(0.1, 0.6, 0.3)
    c.roundRect(0, 0, 60, 30, 6, stroke=0, fill=1)
    c.setFillColor(colors.white)
    c.setFont("Helvetica", 10)
    c.drawString(8, 10, "badge")
    c.endForm()
    c.doForm("badge")
    c.saveState()
    c.translate(220, 40)
    c.rotate(15)
    c.doForm("badge")
    c.restoreState()
    c.showPage()
    c.save()


reportlab_pages("reportlab.pdf")

with open("gs.ps", "w") as f:
    f.write("""%!PS
<< /PageSize [300 300] >> setpagedevice
/Times-Roman findfont 16 scalefont setfont 20 260 moveto (Embedded Times, kerning AV To) show
/Helvetica findfont 12 scalefont setfont 20 240 moveto (Helvetica 0123456789) show
gsave 150 150 translate 30 rotate 0.5 0 0.5 setrgbcolor
  /Courier-Bold findfont 14 scalefont setfont 0 0 moveto (Rotated CTM) show grestore
% A Type 3 font of two square glyphs.
8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for Encoding 65 /sq put Encoding 66 /ci put
/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch pop
  /sq eq { 100 100 800 800 rectfill } { 500 500 400 0 360 arc fill } ifelse } def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
currentdict end /Squares exch definefont pop
/Squares findfont 30 scalefont setfont 20 40 moveto (ABAB) show
0.2 0.4 0.8 setrgbcolor 3 setlinewidth 200 60 40 0 270 arc stroke
showpage
""")
subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=gs.pdf", "gs.ps"],
               check=True)


# The picture is red; the transfer function of /R14 draws it (and the rectangle) in cyan.
picture = bytes([220, 20, 20] * 16)
content = (b"q /R14 gs /R7 gs 1 0 0 rg 20.25 120.5 60 60 re f "
           b"q 126.59084 0 0 54.000004 150.123456 120.5 cm /Im1 Do Q Q 0 0 1 rg 20 20 60 60 re f")
write_pdf("gstate.pdf", [
    b"<</Type/Catalog/Pages 2 0 R>>",
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Contents 4 0 R"
    b"/Resources<</ExtGState<</R14 5 0 R/R7 6 0 R>>/XObject<</Im1 8 0 R>>>>>>",
    stream_object(b"", content, compress=False),
    b"<</Type/ExtGState/TR 7 0 R/SA true>>",
    b"<</Type/ExtGState/OPM 1/OP false>>",
    stream_object(b"/FunctionType 4 /Domain [0 1] /Range [0 1]", b"{1 exch sub}", compress=False),
    stream_object(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  picture),
])
