#!/usr/bin/env bash
# Documents with bookmarks:
#  - outline.pdf (Ghostscript): six pages, each saying which page it is, and an outline of nested
#    bookmarks with XYZ, Fit and FitH destinations, one of them closed;
#  - links.pdf (written by hand): four pages and bookmarks that lead through a named destination
#    of the name tree, a go-to action naming a destination of the catalog's "Dests", a FitR
#    destination, and one that leads nowhere;
#  - broken.pdf (written by hand): an outline whose siblings run in a circle, an item whose child
#    is its own ancestor, and a chain of 200 items each inside the one before.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/outline.ps" <<'PS'
%!PS
/page { /n exch def /Helvetica findfont 30 scalefont setfont 72 400 moveto (Page ) show n 2 string cvs show
  /Times-Roman findfont 14 scalefont setfont 72 200 moveto (Bookmarks lead here.) show showpage } def
[ /Title (Intro) /Page 1 /View [/XYZ 0 792 0] /OUT pdfmark
[ /Title (Chapter A) /Count 2 /Page 2 /View [/Fit] /OUT pdfmark
[ /Title (A.1) /Page 3 /View [/FitH 500] /OUT pdfmark
[ /Title (A.2) /Count -1 /Page 4 /View [/XYZ 72 600 2] /OUT pdfmark
[ /Title (A.2.i) /Page 5 /OUT pdfmark
[ /Title (Chapter B) /Page 6 /OUT pdfmark
1 1 6 { page } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/outline.pdf" "$out/outline.ps"
rm "$out/outline.ps"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
PYTHONPATH="$here/../../../testing" "$py" - "$out" <<'PY'
import sys
from pdf_file import write_pdf
out = sys.argv[1]

def page_objects(first, count):
    # Pages numbered from object `first`, each with its content stream right after it.
    objs = []
    for i in range(count):
        text = b"BT /F1 24 Tf 72 400 Td (Page %d) Tj ET" % (i + 1)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
                    b"/Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents %d 0 R >>" % (first + 2 * i + 1))
        objs.append(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
    return objs

# links.pdf: 1 catalog, 2 pages, 3 outlines, 4 name tree, 5-8 items, 9.. pages (9, 11, 13, 15)
p = [9, 11, 13, 15]
objs = [
    b"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /Names << /Dests 4 0 R >> /Dests << /old [11 0 R /FitV 50] >> >>",
    b"<< /Type /Pages /Kids [9 0 R 11 0 R 13 0 R 15 0 R] /Count 4 >>",
    b"<< /Type /Outlines /First 5 0 R /Last 8 0 R /Count 4 >>",
    b"<< /Names [(chap) [13 0 R /XYZ 10 700 2]] >>",
    b"<< /Title (Named) /Parent 3 0 R /Next 6 0 R /Dest (chap) >>",
    b"<< /Title (Action) /Parent 3 0 R /Prev 5 0 R /Next 7 0 R /A << /S /GoTo /D /old >> >>",
    b"<< /Title (Rect) /Parent 3 0 R /Prev 6 0 R /Next 8 0 R /Dest [15 0 R /FitR 100 200 300 400] >>",
    b"<< /Title (Nowhere) /Parent 3 0 R /Prev 7 0 R >>",
] + page_objects(9, 4)
write_pdf(out + "/links.pdf", objs)

# broken.pdf: 1 catalog, 2 pages, 3 outlines, 4-6 circle A B C, 7.. chain of 200, then the page.
chain = 200
page = 7 + chain
objs = [
    b"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
    b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page,
    b"<< /Type /Outlines /First 4 0 R /Last 6 0 R /Count 3 >>",
    b"<< /Title (A) /Parent 3 0 R /Next 5 0 R >>",
    b"<< /Title (B) /Parent 3 0 R /Prev 4 0 R /Next 6 0 R /First 4 0 R /Last 4 0 R /Count 1 >>",
    b"<< /Title (C) /Parent 3 0 R /Prev 5 0 R /Next 4 0 R /First 7 0 R /Last 7 0 R /Count 1 >>",
]
for k in range(chain):
    n = 7 + k
    kid = b" /First %d 0 R /Last %d 0 R /Count 1" % (n + 1, n + 1) if k + 1 < chain else b""
    objs.append(b"<< /Title (Level %d) /Parent %d 0 R%s /Dest [%d 0 R /Fit] >>" % (k + 1, n - 1 if k else 6, kid, page))
objs += page_objects(page, 1)
write_pdf(out + "/broken.pdf", objs)
PY
touch "$out/.done"
