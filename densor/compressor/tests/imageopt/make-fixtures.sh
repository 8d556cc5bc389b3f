#!/usr/bin/env bash
# Image-pass fixtures: photos through img2pdf at 300 and 600 dpi, a 1-bit Group 4 scan through
# img2pdf, a ReportLab document mixing text and pictures, hand-assembled LZW images and pictures
# pre-multiplied with their soft masks' matte colour.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
stamp=$(sha1sum "$here/make-fixtures.sh" "$here/make_fixtures.py" | sha1sum | cut -c1-12)
if [ -f .complete ] && [ "$(cat .complete)" = "$stamp" ]; then exit 0; fi
rm -f .complete ./*.pdf ./*.jpg ./*.png ./*.tif
# Debian's interpreter, which has ReportLab, before any other on the path.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)
for tool in convert img2pdf; do
  command -v $tool >/dev/null || { echo "make-fixtures: $tool is missing" >&2; exit 1; }
done

# Photos: the same 1800 x 1200 pixels as 6 x 4 inches (300 dpi) and 3 x 2 inches (600 dpi).
convert -seed 3 -size 1800x1200 plasma:orange-navy -blur 0x1 -quality 92 photo.jpg
convert photo.jpg -density 300 -units PixelsPerInch photo300.jpg
convert photo.jpg -density 600 -units PixelsPerInch photo600.jpg
img2pdf photo300.jpg -o photo300.pdf
img2pdf photo600.jpg -o photo600.pdf

# A letter page of text at 300 dpi, 1 bit, Group 4.
args=(-size 2550x3300 xc:white -font DejaVu-Sans -pointsize 30 -fill black)
for i in $(seq 1 69); do
  args+=(-annotate "+120+$((60 + i * 46))" "Line $i: the quick brown fox jumps over the lazy dog, 0123456789 $((i * 7919))")
done
convert "${args[@]}" -threshold 50% -monochrome -density 300 -units PixelsPerInch -compress Group4 scan.tif
img2pdf scan.tif -o scan.pdf

# Pictures for the ReportLab document.
convert -seed 5 -size 1200x900 plasma:green-yellow -blur 0x1 -quality 90 photo_a.jpg
convert -seed 6 -size 1200x900 plasma:purple-white -blur 0x1 -quality 90 photo_b.jpg
convert -seed 7 -size 900x600 plasma:red-blue -blur 0x2 \( -size 900x600 radial-gradient:white-black \) \
  -alpha off -compose CopyOpacity -composite PNG32:alpha.png
convert -seed 8 -size 900x600 plasma:blue-orange -blur 0x2 -fill 'rgb(0,200,0)' -draw 'circle 450,300 450,120' \
  PNG24:keyed.png
convert -seed 9 -size 200x150 plasma:grey-white -quality 75 small.jpg
"$py" "$here/make_fixtures.py" mixed .
"$py" "$here/make_fixtures.py" lzw .
"$py" "$here/make_fixtures.py" matte .
echo "$stamp" >.complete
