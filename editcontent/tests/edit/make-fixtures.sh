#!/usr/bin/env bash
# A page for the content editor, drawn by reportlab: a small rectangle first (the lowest object of
# the page, which the editor never picks), two paragraphs, a picture (JPEG) and a filled rectangle
# (a path) beside them, and a second picture lower down. Pictures to place and to replace with: a
# PNG with transparency (ImageMagick writes a background chunk into it) and a JPEG; a file that is
# no picture; the page again with editing not permitted (qpdf, owner password); and pages of
# text written top to bottom and right to left, and of pictures in a font that names no characters;
# and a page of lines in subsets named as the families typed text stands in for.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
unread=$here/../../../quandorcore/tests/edit/make-unread.py
subset=$here/../../../quandorcore/tests/edit/subset_face.py
pages=$here/../../../quandorcore/tests/writeback/make-pages.py
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ] && [ "$out/.done" -nt "$unread" ] &&
  [ "$out/.done" -nt "$subset" ] && [ "$out/.done" -nt "$pages" ]; then
  exit 0
fi
convert -size 120x80 gradient:'rgb(30,150,40)'-'rgb(250,230,40)' "$out/green.jpg"
convert -size 300x120 xc:'rgb(30,60,200)' "$out/blue.jpg"
convert -size 400x100 xc:none -fill 'rgb(220,40,40)' -draw 'circle 200,50 240,50' -draw 'rectangle 0,0 60,100' \
  png32:"$out/badge.png"
convert -size 100x400 gradient:'rgb(250,140,0)'-'rgb(120,0,160)' "$out/tall.jpg"
printf 'no picture in here\n' >"$out/broken.png"
/usr/bin/python3 - "$out/page.pdf" "$out/green.jpg" "$out/blue.jpg" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFillColorRGB(0.85, 0.85, 0.85)
c.rect(560, 760, 20, 20, stroke=0, fill=1)
c.setFillColorRGB(0, 0, 0)
t = c.beginText(72, 700)
t.setFont("Helvetica", 14)
t.setLeading(18)
for row in ["The quick brown fox jumps over the lazy dog", "while the cat watches from the window sill",
            "of the old house by the river."]:
    t.textLine(row)
c.drawText(t)
t = c.beginText(72, 560)
t.setFont("Times-Roman", 12)
t.setLeading(15)
for row in ["A second paragraph of plain text that runs", "on to another line below the first one."]:
    t.textLine(row)
c.drawText(t)
c.drawImage(sys.argv[2], 360, 380, width=120, height=80)
c.setFillColorRGB(0.9, 0.2, 0.6)
c.rect(100, 380, 100, 60, stroke=0, fill=1)
c.drawImage(sys.argv[3], 150, 180, width=150, height=60)
c.showPage()
c.save()
PY
# A line with a logo whose "A" is small and raised (as LaTeX sets its name), then more words.
/usr/bin/python3 - "$out/logo.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
t = c.beginText(72, 700)
t.setFont("Times-Roman", 14)
t.textOut("The L")
t.setFont("Times-Roman", 9)
t.setRise(3)
t.textOut("A")
t.setFont("Times-Roman", 14)
t.setRise(0)
t.textOut("TEX team wrote this line of words")
c.drawText(t)
t = c.beginText(72, 682)
t.setFont("Times-Roman", 14)
t.textOut("and this second line after it.")
c.drawText(t)
c.showPage()
c.save()
PY
# A form's labels with their values beside them on their lines.
/usr/bin/python3 - "$out/label.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFont("Helvetica", 12)
for x, y, s in [(124, 730, "Name"), (130, 690, "value 1"), (200, 690, "1,123,213,321.00"), (130, 651, "Value 2"),
                (200, 651, "12,212.00")]:
    c.drawString(x, y, s)
c.showPage()
c.save()
PY
qpdf --encrypt '' owner-secret 256 --modify=none -- "$out/page.pdf" "$out/locked.pdf"
# Pages whose content the core stops reading part way (the write-back tests' own pages).
/usr/bin/python3 "$here/../../../quandorcore/tests/writeback/make-pages.py" "$out/unread"
# Pages of text written top to bottom and right to left, each with a footer line in Helvetica: two
# columns of Japanese (Identity-V, hiragana of Adobe-Japan1 in a face that is not embedded), and a
# paragraph of two lines of Arabic (Identity-H, its codes mapped to Arabic letters, in a face that
# is not embedded) drawn as a right-to-left producer does.
/usr/bin/python3 - "$out" "$here/../../../testing" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_file import write_pdf
def page(path, text, fonts):
    text += b"BT /F1 9 Tf 1 0 0 1 72 60 Tm (Page footer stays put) Tj ET\n"
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R /F3 6 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ] + fonts)
columns = [[843, 845, 847, 849, 851, 852, 854, 856], [858, 860, 862, 864, 866, 868, 870, 872]]
text = b"BT /F3 14 Tf "
for i, cids in enumerate(columns):
    text += b"1 0 0 1 %d 700 Tm <" % (300 - 20 * i) + b"".join(b"%04X" % c for c in cids) + b"> Tj "
page(sys.argv[1] + "/vertical.pdf", text + b"ET\n", [
    b"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /Identity-V /DescendantFonts [7 0 R] >>",
    b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) "
    b"/Ordering (Japan1) /Supplement 4 >> /FontDescriptor 8 0 R /DW 1000 >>",
    b"<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
    b"/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",
])
cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Arabic def "
        b"1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <0020> <0627> endbfrange "
        b"endcmap CMapName currentdict /CMap defineresource pop end end")
page(sys.argv[1] + "/rtl.pdf",
     b"BT /F3 14 Tf 1 0 0 1 300 650 Tm <000A000900080007000600050004000300020001> Tj "
     b"1 0 0 1 307 632 Tm <0013001200110010000F000E000D000C000B> Tj ET\n", [
    b"<< /Type /Font /Subtype /Type0 /BaseFont /Amiri /Encoding /Identity-H /DescendantFonts [7 0 R] "
    b"/ToUnicode 9 0 R >>",
    b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Amiri /CIDSystemInfo << /Registry (Adobe) "
    b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 500 >>",
    b"<< /Type /FontDescriptor /FontName /Amiri /Flags 4 /FontBBox [0 -300 1000 900] /ItalicAngle 0 "
    b"/Ascent 900 /Descent -300 /CapHeight 700 /StemV 80 >>",
    b"<< /Length %d >>\nstream\n" % len(cmap) + cmap + b"\nendstream",
])
PY
# A row of weather pictures in a composite font without ToUnicode map whose program has no cmap
# either (the core's pages of unread glyphs, page 3).
/usr/bin/python3 "$unread" "$out/unread-pages.pdf"
qpdf --empty --pages "$out/unread-pages.pdf" 3 -- "$out/unread.pdf"
# Lines in TrueType subsets (DejaVu Sans' glyphs, holding only the letters each line shows: no
# capital Z) named and described as Word and other producers describe Times New Roman, bold Arial,
# Courier New, Georgia, Verdana and Consolas (their programs named so too); one line each, 40 points
# apart from y = 700 down.
/usr/bin/python3 - "$out/families.pdf" "$here/../../../testing" "$(dirname "$subset")" <<'PY'
import sys
sys.path[:0] = sys.argv[2:4]
from pdf_file import stream_object, write_pdf
from subset_face import subset_face
text = "plain words in this face"
families = [(b"TimesNewRoman", "Times New Roman", "TimesNewRomanPSMT", 34), (b"Arial,Bold", "Arial", "Arial-BoldMT", 32),
            (b"CourierNewPSMT", "Courier New", "CourierNewPSMT", 35), (b"Georgia", "Georgia", "Georgia", 34),
            (b"Verdana", "Verdana", "Verdana", 32), (b"Consolas", "Consolas", "Consolas", 33)]
content, fonts = b"", b""
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None, None]
for k, (name, family, postscript, flags) in enumerate(families):
    def rename(font):
        for record in font["name"].names:
            if record.nameID in (1, 4, 16):
                record.string = family
            elif record.nameID == 6:
                record.string = postscript
    font, program = subset_face("DejaVuSans.ttf", text, rename)
    cmap, hmtx, units = font.getBestCmap(), font["hmtx"], font["head"].unitsPerEm
    widths = " ".join("%d" % round(hmtx[cmap[c]][0] * 1000.0 / units) if c in cmap else "0" for c in range(32, 127))
    content += b"BT /F%d 14 Tf 1 0 0 1 72 %d Tm (%s) Tj ET\n" % (k, 700 - 40 * k, text.encode())
    first = len(objects) + 1
    fonts += b"/F%d %d 0 R " % (k, first)
    objects.append(b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDE%c+%s /FirstChar 32 /LastChar 126 "
                   b"/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                   % (65 + k, name, widths.encode(), first + 1))
    objects.append(b"<< /Type /FontDescriptor /FontName /ABCDE%c+%s /Flags %d /FontBBox [-1021 -463 1793 1232] "
                   b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>"
                   % (65 + k, name, flags, first + 2))
    objects.append(stream_object(b"/Length1 %d" % len(program), program))
objects[2] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
              b"/Resources << /Font << " + fonts + b">> >> >>")
objects[3] = stream_object(b"", content, compress=False)
write_pdf(sys.argv[1], objects)
PY
touch "$out/.done"
