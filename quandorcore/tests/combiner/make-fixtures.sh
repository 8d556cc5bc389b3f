#!/usr/bin/env bash
# Files for the combiner: two PDF files drawn by Ghostscript (two Letter pages saying "First 1" and
# "First 2", one A5 page saying "Second 1"), the second one also encrypted by qpdf, pictures in
# the five image formats made by ImageMagick (the same 120 x 80 picture: blue on the left, a red
# block on the right, white elsewhere), a PNG with transparent pixels, and a damaged file.
# JPEG photos (400 x 300, ImageMagick): baseline RGB, progressive, gray, CMYK (inverted, with
# Adobe's marker), with an EXIF orientation of 1, each also put into a PDF by img2pdf; the photo
# with each other EXIF orientation (2 to 8), and arithmetic coded (cjpeg, which readers need not
# draw) with orientation 6, each also as image viewers show it (ImageMagick's -auto-orient); and
# the photo's first 300 bytes, which end inside its header.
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
convert -seed 7 -size 400x300 plasma:red-blue -quality 85 "$out/photo.jpg"
convert "$out/photo.jpg" -interlace JPEG "$out/photo-progressive.jpg"
convert "$out/photo.jpg" -colorspace Gray "$out/photo-gray.jpg"
convert "$out/photo.jpg" -colorspace CMYK "$out/photo-cmyk.jpg"
# An APP1 segment with an EXIF orientation, put after the start marker: exif <orientation> <file> [<from>].
exif() {
  python3 - "$out/${3:-photo.jpg}" "$out/$2" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
tiff = b'MM\x00\x2a' + struct.pack('>IH', 8, 1) + struct.pack('>HHIHH', 0x0112, 3, 1, int(sys.argv[3]), 0) + struct.pack('>I', 0)
app1 = b'Exif\x00\x00' + tiff
open(sys.argv[2], 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + data[2:])
PY
}
exif 1 photo-upright.jpg
for o in 2 3 4 5 6 7 8; do exif $o photo-o$o.jpg; done
djpeg "$out/photo.jpg" | cjpeg -arithmetic -quality 85 > "$out/photo-arithmetic.jpg"
exif 6 photo-arithmetic-o6.jpg photo-arithmetic.jpg
# Each as image viewers show it.
for f in photo-upright photo-o2 photo-o3 photo-o4 photo-o5 photo-o6 photo-o7 photo-o8 photo-arithmetic-o6; do
  convert "$out/$f.jpg" -auto-orient -depth 8 "$out/$f-upright.ppm"
done
head -c 300 "$out/photo.jpg" > "$out/photo-cut.jpg"
for f in photo photo-progressive photo-gray photo-cmyk photo-upright; do img2pdf "$out/$f.jpg" -o "$out/$f-img2pdf.pdf"; done
printf '%%PDF-1.4\nthis is not a document\n' > "$out/broken.pdf"
printf 'plain text, neither a PDF nor a picture\n' > "$out/notes.txt"
touch "$out/.done"
