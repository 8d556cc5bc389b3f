#!/usr/bin/env bash
# book.pdf (Ghostscript): six pages, each with its number and a coloured block at its own place,
# a magenta frame annotation (with its appearance) on page 2, and an outline of nested bookmarks,
# one of them closed.
# evil.pdf (Ghostscript): three pages whose top-level bookmarks are titled like paths and devices.
# find.pdf (Ghostscript): four pages of text where "needle" stands in both letter cases, twice on
# one line, in a long line and nowhere on page 3.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/book.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/page { /n exch def
  n 2 eq {
    [ /_objdef {frameap} /BBox [0 0 160 100] /BP pdfmark
    1 0 1 setrgbcolor 12 setlinewidth 6 6 148 88 rectstroke
    [ /EP pdfmark
    [ /Rect [350 560 510 660] /Subtype /Square /C [1 0 1] /F 4 /AP << /N {frameap} >> /ANN pdfmark
  } if
  n 3 mod 0 eq { 0.9 0.1 0.1 } { n 3 mod 1 eq { 0.1 0.6 0.1 } { 0.1 0.2 0.9 } ifelse } ifelse setrgbcolor
  60 n 60 mul add 450 n 40 mul sub 200 160 rectfill
  0 setgray /Helvetica-Bold findfont 72 scalefont setfont 72 680 moveto (Page ) show n 2 string cvs show
  /Times-Roman findfont 18 scalefont setfont 72 120 moveto (Bookmarks lead here.) show showpage } def
[ /Title (Intro) /Page 1 /View [/XYZ 0 792 0] /OUT pdfmark
[ /Title (Chapter A) /Count 2 /Page 2 /View [/Fit] /OUT pdfmark
[ /Title (A.1) /Page 3 /View [/FitH 500] /OUT pdfmark
[ /Title (A.2) /Count -1 /Page 4 /View [/XYZ 72 600 0] /OUT pdfmark
[ /Title (A.2.i) /Page 5 /OUT pdfmark
[ /Title (Chapter B) /Page 6 /OUT pdfmark
1 1 6 { page } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/book.pdf" "$out/book.ps"
rm "$out/book.ps"
cat > "$out/find.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 14 scalefont setfont
/line { exch 72 exch moveto show } def
700 (A Needle in the first line.) line 670 (Plain words here.) line 640 (needle and NEEDLE and needle again) line showpage
700 (Only hay on this page but one needle at the end.) line showpage
700 (Nothing to find on this page at all.) line showpage
700 (The last page holds a rather long line of words before the needle shows up.) line
600 (Second needle) line 560 (Third needle.) line showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/find.pdf" "$out/find.ps"
rm "$out/find.ps"
cat > "$out/evil.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
[ /Title (..\\..\\escape) /Page 1 /OUT pdfmark
[ /Title (C:/abs/part) /Page 2 /OUT pdfmark
[ /Title (CON) /Page 3 /OUT pdfmark
/Helvetica findfont 30 scalefont setfont
1 1 3 { /n exch def 72 400 moveto (Part ) show n 2 string cvs show showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/evil.pdf" "$out/evil.ps"
rm "$out/evil.ps"
touch "$out/.done"
