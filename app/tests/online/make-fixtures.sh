#!/usr/bin/env bash
# Files for the home page's jobs and the online services: PDFs of two, one and four pages drawn by
# Ghostscript (one of them protected by an open password with qpdf), two pictures made by
# ImageMagick (and a PDF of photographs from img2pdf), and the bytes the server answers with as a conversion's result.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
pages() {  # $1 file, $2 page count, $3 words
  {
    echo '%!PS'
    echo '<< /PageSize [612 792] >> setpagedevice'
    for i in $(seq 1 "$2"); do
      echo "0.$((i + 1)) 0.5 0.7 setrgbcolor 72 420 468 260 rectfill"
      echo "0 setgray /Helvetica-Bold findfont 40 scalefont setfont 80 300 moveto ($3 page $i) show showpage"
    done
  } > "$1.ps"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$1" "$1.ps"
  rm "$1.ps"
}
pages "$out/letter.pdf" 2 Letter
pages "$out/single.pdf" 1 Single
pages "$out/four.pdf" 4 Four
pages "$out/report.pdf" 1 Report
qpdf --encrypt secret owner 256 -- "$out/single.pdf" "$out/locked.pdf"
convert -size 320x240 xc:'#3a7bd5' -fill '#ffd200' -draw 'circle 160,120 160,40' "$out/photo1.png"
convert -size 240x320 xc:'#c0392b' -fill white -draw 'rectangle 40,40 200,280' -quality 90 "$out/photo2.jpg"
# Two pages of a grainy photograph held losslessly: what compression makes smaller.
convert -seed 49 -size 480x360 plasma:fractal -attenuate 0.4 +noise Gaussian "$out/photo3.png"
img2pdf --pagesize Letter -o "$out/photo-pages.pdf" "$out/photo3.png" "$out/photo3.png"
python3 - "$out" <<'PY'
import os, random, sys
rnd = random.Random(1136)
with open(os.path.join(sys.argv[1], "result.docx"), "wb") as f:
    f.write(b"PK\x03\x04" + bytes(rnd.randrange(256) for _ in range(90 * 1024)))
PY
touch "$out/.done"
