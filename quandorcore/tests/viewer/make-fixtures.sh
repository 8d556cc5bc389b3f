#!/usr/bin/env bash
# Documents for the viewer and the document view, drawn by Ghostscript:
#  - pages.pdf: twelve pages that each say which page they are, with coloured boxes and lines
#    (pages 1-4 and 6-12 letter size, page 5 landscape A4, page 3 drawing only in its middle);
#  - one.pdf: its first page alone;
#  - many.pdf: 500 pages of text;
#  - damaged.pdf (written by hand): four pages; the second's content is a broken Flate stream,
#    the third's content is missing and the fourth is 10^12 points square.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/pages.ps" <<'PS'
%!PS
/lines { /Times-Roman findfont 16 scalefont setfont
  0 1 11 { /k exch def 72 480 k 24 mul sub moveto (The quick brown fox jumps over the lazy dog, line ) show k 2 string cvs show } for } def
/page { /n exch def
  n 3 eq {
    0.2 0.6 0.3 setrgbcolor 220 300 170 200 rectfill
    0 setgray /Helvetica-Bold findfont 40 scalefont setfont 230 540 moveto (P3) show
  } {
    0.9 0.3 0.2 setrgbcolor 72 600 160 120 rectfill
    0 0 0.6 setrgbcolor 4 setlinewidth 72 560 moveto 520 590 lineto stroke
    0 setgray /Helvetica-Bold findfont 48 scalefont setfont 260 630 moveto (Page ) show n 3 string cvs show
    lines
  } ifelse
  showpage } def
<< /PageSize [612 792] >> setpagedevice 1 page 2 page 3 page 4 page
<< /PageSize [842 595] >> setpagedevice 5 page
<< /PageSize [612 792] >> setpagedevice 6 1 12 { page } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/pages.pdf" "$out/pages.ps"
cat > "$out/many.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
1 1 500 { /n exch def
  0 setgray /Helvetica-Bold findfont 36 scalefont setfont 72 700 moveto (Page ) show n 4 string cvs show
  /Times-Roman findfont 12 scalefont setfont
  0 1 39 { /k exch def 72 660 k 15 mul sub moveto (Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.) show } for
  showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/many.pdf" "$out/many.ps"
rm "$out/pages.ps" "$out/many.ps"
qpdf --empty --pages "$out/pages.pdf" 1 -- "$out/one.pdf"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
PYTHONPATH="$here/../../../testing" "$py" - "$out/damaged.pdf" <<'PY'
import sys
from pdf_file import write_pdf
good = b"0.9 0.3 0.2 rg 72 600 160 120 re f BT /F1 48 Tf 260 630 Td (Good) Tj ET"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 612 792]"
    b" /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
    b"<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
    b"<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
    b"<< /Type /Page /Parent 2 0 R /Contents 99 0 R >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1000000000000 1000000000000.5] /Contents 7 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(good) + good + b"\nendstream",
    b"<< /Length 40 /Filter /FlateDecode >>\nstream\n" + bytes(range(60, 100)) + b"\nendstream",
]
write_pdf(sys.argv[1], objects)
PY
touch "$out/.done"
