#!/usr/bin/env bash
# Image files for the bitmap loader, written by outside encoders (ImageMagick, cjpeg), each with a
# reference of its pixels as decoded by an outside decoder (ImageMagick, djpeg): packed 8-bit
# RGBA, straight alpha, rows top to bottom.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make-fixtures.sh" ]; then exit 0; fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# An odd size, so that rows need padding.
convert -size 37x23 -seed 5 plasma: -depth 8 src.ppm
ref() { convert "$1" -depth 8 rgba:"$1.rgba"; }

convert src.ppm BMP3:rgb24.bmp && ref rgb24.bmp
convert src.ppm -colors 50 -type palette BMP3:pal8.bmp && ref pal8.bmp
cjpeg -quality 90 src.ppm >rgb.jpg && djpeg -pnm rgb.jpg >rgb.jpg.ppm && convert rgb.jpg.ppm -depth 8 rgba:rgb.jpg.rgba
cjpeg -quality 90 -grayscale src.ppm >gray.jpg && djpeg -pnm gray.jpg >gray.jpg.pgm &&
  convert gray.jpg.pgm -depth 8 rgba:gray.jpg.rgba
# No bKGD chunk: the codec composites a picture with one onto its background.
convert src.ppm -alpha set -channel A -fx "i/w" +channel -define png:exclude-chunks=bKGD png32:rgba.png && ref rgba.png
# The same with the bKGD chunk ImageMagick writes by default: the bitmap keeps the transparency.
convert src.ppm -alpha set -channel A -fx "i/w" +channel -background "#3050a0" png32:rgba-bkgd.png && ref rgba-bkgd.png
convert src.ppm -colors 16 png8:pal.png && ref pal.png
# Half the picture transparent through the palette's transparent index.
convert src.ppm -colors 31 -alpha set -channel A -fx "i<w/2?0:1" +channel trans.gif && ref trans.gif
convert src.ppm -alpha set -channel A -fx "j/h" +channel -compress lzw rgba.tif && ref rgba.tif
convert src.ppm -compress none rgb.tif && ref rgb.tif
# Not pictures: the start of a PNG, and text.
head -c 40 rgba.png >truncated.png
printf 'just some text, no picture here\n' >text.bmp
touch "$stamp"
