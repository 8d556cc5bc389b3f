#!/usr/bin/env bash
# Image fixtures: one-page PDFs that draw one image each (with its mask where the case has one),
# and what poppler's pdfimages extracts from them as the reference.
#
# Samples are packed by make_image_pdfs.py; coded data comes from outside encoders (zlib, tiffcp
# for LZW, PackBits and CCITT G4, cjpeg, opj_compress, img2pdf) and from the JBIG2 test
# bitstreams. References: `pdfimages -png` turned into 8-bit PPM/PGM by ImageMagick; CMYK images
# are extracted raw (`pdfimages -tiff`) and converted by transicc with the CMYK profile our
# conversion table was made from. cases.txt: name, kind, largest and mean difference allowed
# (levels of 255), one-call flag.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
stamp=$(sha1sum "$here/make-fixtures.sh" "$here/make_image_pdfs.py" "$here/../codec/faxtiff.py" | sha1sum | cut -c1-12)
if [ -f .complete ] && [ "$(cat .complete)" = "$stamp" ]; then exit 0; fi
rm -f .complete cases.txt ./*.pdf ./*.png ./*.ppm ./*.pgm ./*.tif
for tool in python3 convert tiffcp cjpeg opj_compress img2pdf pdfimages transicc; do
  command -v $tool >/dev/null || { echo "make-fixtures: $tool is missing" >&2; exit 1; }
done
cmyk_profile=/usr/share/color/icc/ghostscript/default_cmyk.icc
[ -r "$cmyk_profile" ] || { echo "make-fixtures: $cmyk_profile is missing" >&2; exit 1; }
py() { python3 "$here/make_image_pdfs.py" "$@"; }

# Source pictures and the outside encoders' data.
py sources .
convert rgb.ppm -compress none rgb.tif
convert grey.pgm -compress none grey.tif
strip() { tiffcp -r 100000 -c "$1" "$2" tmp.tif && python3 "$here/../codec/faxtiff.py" strip tmp.tif "$3"; }
strip lzw rgb.tif rgb8_lzw.bin
strip lzw:2 rgb.tif rgb8_lzw_tiff_predictor.bin
strip packbits grey.tif grey8_runlength.bin
strip packbits grey1.tif grey1_runlength.bin
tiffcp -r 100000 -c g4 bilevel.tif bilevel_g4.tif
python3 "$here/../codec/faxtiff.py" strip bilevel_g4.tif bilevel_g4.bin
cjpeg -quality 85 rgb.ppm >rgb.jpg
cjpeg -quality 85 -grayscale grey.pgm >grey.jpg
opj_compress -i rgb.ppm -o rgb.j2k >/dev/null
opj_compress -i grey.pgm -o grey.j2k >/dev/null
opj_compress -i rgb.ppm -o rgb.jp2 >/dev/null
opj_compress -i rgb.ppm -o rgb_lossy.j2k -I -r 20 >/dev/null
py pdfs .

# Files as img2pdf embeds them: JPEG and CMYK JPEG as they are, PNG (8- and 16-bit, palette,
# grey) as Flate with the PNG predictor, a G4 TIFF as CCITT data, an LZW TIFF re-encoded.
convert rgb.ppm rgb.png
convert rgb.ppm -colors 16 png8:palette.png
convert grey.pgm png:grey.png
convert rgb.ppm -colorspace CMYK -quality 90 cmyk.jpg
convert rgb.ppm -compress lzw rgb_lzw.tif
img2pdf() { command img2pdf "$2" -o "$1.pdf" 2>/dev/null || { echo "make-fixtures: img2pdf failed on $2" >&2; exit 1; }; }
img2pdf img2pdf_jpeg rgb.jpg && echo "img2pdf_jpeg colour 2 0 1" >>cases.txt
img2pdf img2pdf_png rgb.png && echo "img2pdf_png colour 0 0 1" >>cases.txt
img2pdf img2pdf_png16 rgb16.png && echo "img2pdf_png16 colour 1 0 1" >>cases.txt
img2pdf img2pdf_palette_png palette.png && echo "img2pdf_palette_png colour 0 0 1" >>cases.txt
img2pdf img2pdf_grey_png grey.png && echo "img2pdf_grey_png colour 0 0 1" >>cases.txt
img2pdf img2pdf_cmyk_jpeg cmyk.jpg && echo "img2pdf_cmyk_jpeg cmyk 32 1.5 1" >>cases.txt
img2pdf img2pdf_g4_tiff bilevel_g4.tif && echo "img2pdf_g4_tiff colour 0 0 1" >>cases.txt
img2pdf img2pdf_lzw_tiff rgb_lzw.tif && echo "img2pdf_lzw_tiff colour 0 0 1" >>cases.txt

# References: the image (and its mask) as pdfimages extracts them.
while read -r name kind tol mean onecall; do
  pdfimages -png "$name.pdf" "x_$name" 2>/dev/null
  if [ "$kind" = ownref ]; then
    :  # made with the PDF
  elif [ "$kind" = cmyk ]; then
    pdfimages -tiff "$name.pdf" "t_$name" 2>/dev/null
    convert "t_$name-000.tif" -depth 8 "cmyk:$name.cmyk"
    py cmyk2txt "$name.cmyk" "$name.cmyk.txt"
    transicc -i "$cmyk_profile" -o "*sRGB" -t 0 -s -n <"$name.cmyk.txt" >"$name.rgb.txt" 2>/dev/null
    dims=$(convert "t_$name-000.tif" -format '%w %h' info:)
    py txt2ppm "$name.rgb.txt" $dims "$name.ref.ppm"
  else
    convert "x_$name-000.png" -depth 8 "ppm:$name.ref.ppm"
  fi
  if [ -f "x_$name-001.png" ]; then
    convert "x_$name-001.png" -depth 8 "pgm:$name.mask.pgm"
  fi
done <cases.txt
rm -f ./x_*.png ./t_*.tif ./*.cmyk ./*.cmyk.txt ./*.rgb.txt tmp.tif

echo "$stamp" >.complete
