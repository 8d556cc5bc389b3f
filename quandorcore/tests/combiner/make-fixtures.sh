#!/usr/bin/env bash
# Files for the combiner: two PDF files drawn by Ghostscript (two Letter pages saying "First 1" and
# "First 2", one A5 page saying "Second 1"), the second one also encrypted by qpdf, pictures in
# the five image formats made by ImageMagick (the same 120 x 80 picture: blue on the left, a red
# block on the right, white elsewhere), a PNG with transparent pixels, and a damaged file.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/pages.ps" <<'PS'
%!PS
/say { /Helvetica findfont 30 scalefont setfont 72 300 moveto show showpage } def
<< /PageSize [612 792] >> setpagedevice (First 1) say (First 2) say
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/first.pdf" "$out/pages.ps"
cat > "$out/pages.ps" <<'PS'
%!PS
<< /PageSize [420 595] >> setpagedevice
/Helvetica findfont 30 scalefont setfont 72 300 moveto (Second 1) show showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/second.pdf" "$out/pages.ps"
rm "$out/pages.ps"
qpdf --encrypt user owner 256 -- "$out/second.pdf" "$out/second-locked.pdf"
convert -size 120x80 xc:white -fill '#1040c0' -draw 'rectangle 0,0 39,79' -fill '#e01010' \
  -draw 'rectangle 80,20 109,59' "$out/picture.png"
convert "$out/picture.png" -quality 95 "$out/picture.jpg"
convert "$out/picture.png" -type TrueColor "BMP3:$out/picture.bmp"
convert "$out/picture.png" "$out/picture.gif"
convert "$out/picture.png" "$out/picture.tiff"
convert -size 60x40 xc:none -fill '#10a010' -draw 'rectangle 10,10 49,29' "$out/clear.png"
printf '%%PDF-1.4\nthis is not a document\n' > "$out/broken.pdf"
printf 'plain text, neither a PDF nor a picture\n' > "$out/notes.txt"
touch "$out/.done"
