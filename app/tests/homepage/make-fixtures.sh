#!/usr/bin/env bash
# Documents for the home page's recent files: six one-page letter documents drawn by Ghostscript,
# each with its own colours and words (so that thumbnails tell them apart), one of them also
# protected by an open password (qpdf), and a copy whose file name has no dot.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
colours=("0.9 0.2 0.2" "0.2 0.6 0.9" "0.3 0.7 0.3" "0.9 0.7 0.1" "0.6 0.3 0.8" "0.2 0.2 0.2")
for i in 0 1 2 3 4 5; do
  cat > "$out/recent$i.ps" <<PS
%!PS
<< /PageSize [612 792] >> setpagedevice
${colours[$i]} setrgbcolor 60 $((420 + i * 40)) 492 200 rectfill
0 setgray /Helvetica-Bold findfont 64 scalefont setfont 80 200 moveto (Recent $i) show
0 0 1 setrgbcolor 20 setlinewidth 60 100 moveto 552 $((100 + i * 60)) lineto stroke
showpage
PS
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/recent$i.pdf" "$out/recent$i.ps"
  rm "$out/recent$i.ps"
done
qpdf --encrypt secret secret 256 -- "$out/recent5.pdf" "$out/locked.pdf"
cp "$out/recent4.pdf" "$out/nodot"
touch "$out/.done"
