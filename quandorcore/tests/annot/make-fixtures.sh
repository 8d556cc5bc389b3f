#!/usr/bin/env bash
# Files for the annotation tests: a page of text drawn by reportlab (the ground the annotations are
# made on), annotations written by hand without an appearance (drawn from their keys, as other
# readers draw them), and a page whose /Annots is damaged in every way a file can damage it.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
# reportlab is Debian's package, installed for the system's interpreter.
/usr/bin/python3 - "$out/text.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.setFont("Helvetica", 14)
for i, line in enumerate(["Marking up words on a page", "with every kind of annotation",
                          "the editor makes, saved and read back."]):
    c.drawString(30, 250 - 24 * i, line)
c.showPage()
c.save()
PY
/usr/bin/python3 - "$out" "$here/../../../testing" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_file import write_pdf
out = sys.argv[1]

def page(annots, extra=b""):
    return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R " + annots + extra + b" >>")

def content(body):
    return b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"

ground = b"0.2 0.4 0.9 rg 150 0 30 300 re f 0 150 400 20 re f"
# Annotations without an appearance: shapes, lines with arrows, polygons, ink, a highlight, an
# underline and a link. Colours of three and of four components (CMYK: the square's black border,
# the polygon's inside); border widths from /BS, and from the third entry of /Border where there
# is no /BS (the ink and the link). pdftoppm centres a link's border on /Rect where the core draws
# it inside, as in the appearance it writes: the link's edges lie mid-block in the picture
# comparison (blocks of 6 points), where that shift of a point does not show.
noap = [
    b"<< /Type /Annot /Subtype /Square /Rect [20 20 120 110] /C [0 0 0 1] /IC [1 1 0] /BS << /W 4 >> /F 4 >>",
    b"<< /Type /Annot /Subtype /Circle /Rect [250 20 370 110] /C [1 0 0] /BS << /W 3 >> /CA 0.5 /F 4 >>",
    b"<< /Type /Annot /Subtype /Line /Rect [10 190 140 290] /L [20 200 130 280] /LE [/OpenArrow /ClosedArrow] "
    b"/C [0 0 1] /IC [0 1 0] /BS << /W 2 >> /F 4 >>",
    b"<< /Type /Annot /Subtype /Polygon /Rect [200 180 300 290] /Vertices [210 190 290 190 250 280] "
    b"/C [0 0.5 0] /IC [0.2 0.5 0.6 0.2] /BS << /W 2 >> /F 4 >>",
    b"<< /Type /Annot /Subtype /PolyLine /Rect [300 180 395 290] /Vertices [310 190 340 280 380 200] "
    b"/C [0.6 0 0.6] /BS << /W 2 >> /F 4 >>",
    b"<< /Type /Annot /Subtype /Ink /Rect [130 110 290 150] /InkList [[140 120 180 140 220 115 280 140]] "
    b"/C [1 0 1] /Border [0 0 3] /F 4 >>",
    b"<< /Type /Annot /Subtype /Highlight /Rect [20 140 140 180] /QuadPoints [20 180 140 180 20 140 140 140] "
    b"/C [1 1 0] /F 4 >>",
    b"<< /Type /Annot /Subtype /Underline /Rect [295 125 395 145] /QuadPoints [295 145 395 145 295 125 395 125] "
    b"/C [1 0 0] /F 4 >>",
    b"<< /Type /Annot /Subtype /Link /Rect [183 33 243 93] /Border [0 0 2] /C [1 0 0] /F 4 >>",
]
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page(b"/Annots [" + b" ".join(b"%d 0 R" % (5 + i) for i in range(len(noap))) + b"]"), content(ground)]
write_pdf(out + "/noap.pdf", objs + noap)

# Damaged lists: a number, a dictionary without /Rect, one without /Subtype, a reference to no
# object, a stream, an annotation written in place, one listed twice, pop-ups that name each
# other as parent and pop-up, a hidden note whose pop-up is itself, and a /Rect of text; a second
# page whose /Annots is not an array, and a third with 30000 entries.
good = b"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] /F 4 >>"
broken_annots = (b"/Annots [42 7 0 R 8 0 R 99 0 R 9 0 R "
                 b"<< /Type /Annot /Subtype /Circle /Rect [100 10 150 60] /C [0 0 1] /F 4 >> "
                 b"10 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]")
many = b"/Annots [" + b"10 0 R " * 30000 + b"]"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>",
        page(broken_annots), content(ground),
        page(b"/Annots 10 0 R"), page(many),
        b"<< /Type /Annot /Subtype /Square /C [1 0 0] >>",
        b"<< /Type /Annot /Rect [0 0 10 10] >>",
        content(b"0 0 1 1 re f"),
        good,
        b"<< /Type /Annot /Subtype /Popup /Rect [200 200 300 280] /Parent 12 0 R /Popup 12 0 R >>",
        b"<< /Type /Annot /Subtype /Popup /Rect [200 100 300 180] /Parent 11 0 R /Popup 11 0 R >>",
        b"<< /Type /Annot /Subtype /Text /Rect [300 10 320 30] /F 2 /Popup 13 0 R /Parent 13 0 R >>",
        b"<< /Type /Annot /Subtype /Square /Rect [1 2 (three) 4] >>"]
write_pdf(out + "/broken.pdf", objs)
PY
touch "$out/.done"
