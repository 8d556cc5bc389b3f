#!/usr/bin/env bash
# A three-page document drawn by Ghostscript, and copies encrypted by qpdf.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/pages.ps" <<'PS'
%!PS
/page { /n exch def
  0 0 0.6 setrgbcolor 72 72 300 500 rectfill
  1 1 1 setrgbcolor /Helvetica findfont 36 scalefont setfont 100 400 moveto (Page ) show n 2 string cvs show
  showpage } def
1 page 2 page 3 page
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/three-pages.pdf" "$out/pages.ps"
rm "$out/pages.ps"
qpdf --encrypt secret owner 256 -- "$out/three-pages.pdf" "$out/encrypted.pdf"
qpdf --encrypt "" owner 256 -- "$out/three-pages.pdf" "$out/empty-user.pdf"
touch "$out/.done"
