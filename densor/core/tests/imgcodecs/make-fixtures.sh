#!/usr/bin/env bash
# Image-codec fixtures made by outside encoders and their pixel references made by outside
# decoders: cjpeg/djpeg (libjpeg-turbo), ImageMagick's convert, libtiff's tiffcp and lcms2's
# transicc. fixtures.py writes the few files those tools cannot (an RLE4 BMP, JPEG markers).
# Raw references hold packed 8-bit samples, rows top to bottom.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make-fixtures.sh" ] && [ "$stamp" -nt "$here/fixtures.py" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out/tmp"
cd "$out"

# Source pictures: a seeded plasma (deterministic), odd sizes so that rows need padding.
convert -size 97x61 -seed 7 plasma: -depth 8 src.ppm
convert -size 53x41 -seed 3 plasma: -depth 8 small.ppm
convert src.ppm -colorspace gray -depth 8 src.pgm

# JPEG
cjpeg -quality 85 src.ppm >base.jpg
cjpeg -quality 85 -progressive src.ppm >prog.jpg
cjpeg -quality 85 -grayscale src.ppm >gray.jpg
cjpeg -quality 85 -restart 1 src.ppm >restart.jpg
cjpeg -quality 85 -rgb src.ppm >rgb.jpg
djpeg -pnm base.jpg >base.ref.ppm
djpeg -pnm prog.jpg >prog.ref.ppm
djpeg -pnm gray.jpg >gray.ref.pgm
djpeg -pnm restart.jpg >restart.ref.ppm
djpeg -pnm rgb.jpg >rgb.ref.ppm
djpeg -pnm -scale 1/4 base.jpg >base_quarter.ref.ppm
djpeg -pnm -scale 1/2 prog.jpg >prog_half.ref.ppm
# An Adobe CMYK JPEG (stored inverted, as Adobe writes it) and its CMYK samples.
convert src.ppm -colorspace CMYK -quality 90 cmyk.jpg
convert cmyk.jpg -depth 8 cmyk:cmyk.ref.raw

# PNG: every colour type and bit depth, plain and interlaced; no bKGD (a background would be
# composited); references as 8-bit RGBA and, for 16-bit files, 16-bit big-endian RGBA.
png() {  # name color-type bit-depth extra...
  local name=$1 ct=$2 bd=$3
  shift 3
  convert src.ppm "$@" -define png:exclude-chunks=bKGD -define png:color-type="$ct" -define png:bit-depth="$bd" \
    "png:$name.png"
  convert "$name.png" -depth 8 rgba:"$name.ref.rgba"
  if [ "$bd" = 16 ]; then convert "$name.png" -depth 16 -endian MSB rgba:"$name.ref16.rgba"; fi
}
for bd in 1 2 4 8 16; do png "g$bd" 0 "$bd" -colorspace gray; done
png rgb8 2 8
png rgb16 2 16
png p1 3 1 -colors 2
png p2 3 2 -colors 4
png p4 3 4 -colors 16
png p8 3 8 -colors 200
png ga8 4 8 -colorspace gray -alpha set -channel A -fx "i/w" +channel
png ga16 4 16 -colorspace gray -alpha set -channel A -fx "i/w" +channel
png rgba8 6 8 -alpha set -channel A -fx "j/h" +channel
png rgba16 6 16 -alpha set -channel A -fx "j/h" +channel
png rgb8i 2 8 -interlace PNG
png p4i 3 4 -colors 16 -interlace PNG
png rgba16i 6 16 -interlace PNG -alpha set -channel A -fx "j/h" +channel
# Palette with a transparent entry (tRNS).
convert src.ppm -colors 8 -transparent "$(convert src.ppm -colors 8 -format '%[pixel:p{0,0}]' info:)" \
  -define png:exclude-chunks=bKGD png8:ptrns.png
convert ptrns.png -depth 8 rgba:ptrns.ref.rgba

# Without ancillary chunks: no gamma, no time, no text.
convert src.ppm -define png:exclude-chunks=all -define png:color-type=2 png:plain.png
convert plain.png -depth 8 rgba:plain.ref.rgba

# TIFF: strips, tiles, CMYK, palette, grey, multipage.
convert src.ppm -compress lzw tif_rgb.tif
tiffcp -s -r 7 -c none tif_rgb.tif tif_strips.tif
tiffcp -t -w 16 -l 16 -c lzw tif_rgb.tif tif_tiles.tif
convert tif_rgb.tif -depth 8 rgba:tif_rgb.ref.rgba
convert src.ppm -colorspace CMYK -compress lzw tif_cmyk.tif
convert tif_cmyk.tif -depth 8 cmyk:tif_cmyk.ref.cmyk
convert src.ppm -profile /usr/share/color/icc/ghostscript/srgb.icc -profile /usr/share/color/icc/ghostscript/default_cmyk.icc \
  -compress lzw tif_cmyk_icc.tif
convert tif_cmyk_icc.tif -depth 8 cmyk:tif_cmyk_icc.ref.cmyk
python3 "$here/fixtures.py" cmyk2txt tif_cmyk_icc.ref.cmyk tmp/cmyk_icc.txt
transicc -i /usr/share/color/icc/ghostscript/default_cmyk.icc -o "*sRGB" -t 0 -s -n <tmp/cmyk_icc.txt \
  >tmp/cmyk_icc_rgb.txt 2>/dev/null
python3 "$here/fixtures.py" txt2raw tmp/cmyk_icc_rgb.txt tif_cmyk_icc.ref.rgb
convert src.pgm -compress none tif_gray.tif
convert src.ppm -colors 16 -type Palette -compress none tif_pal.tif
convert tif_pal.tif -depth 8 rgb:tif_pal.ref.rgb
convert src.ppm -colors 200 -type Palette -compress none tif_pal8.tif
convert tif_pal8.tif -depth 8 rgb:tif_pal8.ref.rgb
convert src.ppm -colors 2 -type Palette -depth 1 -compress none tif_pal1.tif
convert tif_pal1.tif -depth 8 rgb:tif_pal1.ref.rgb
convert src.ppm -monochrome -depth 1 -compress group4 tif_bw.tif
convert tif_bw.tif -depth 8 gray:tif_bw.ref.gray
convert src.ppm small.ppm src.pgm -compress lzw tif_multi.tif
convert small.ppm -depth 8 rgba:small.ref.rgba

# BMP: 1, 4, 8, 16 (5-5-5 and 5-6-5 bit fields), 24 and 32 bits, RLE8, OS/2 headers, top-down.
convert src.ppm -monochrome BMP3:bmp1.bmp
convert src.ppm -colors 16 -type Palette BMP3:bmp4.bmp
convert src.ppm -colors 200 -type Palette -compress None BMP3:bmp8.bmp
convert src.ppm -colors 200 -compress RLE BMP3:bmp_rle8.bmp
# ImageMagick writes bit-field masks only into its long (V5) headers; fixtures.py moves them
# behind a 40-byte header.
convert src.ppm -define bmp:subtype=RGB555 tmp/v5_555.bmp
convert src.ppm -define bmp:subtype=RGB565 tmp/v5_565.bmp
convert src.ppm BMP3:bmp24.bmp
convert src.ppm -type TrueColorAlpha -define bmp3:alpha=true BMP3:bmp32.bmp
convert src.ppm BMP2:bmp_os2.bmp
convert src.ppm -colors 16 -type Palette BMP2:bmp_os2_4.bmp
python3 "$here/fixtures.py" bmp "$out"
for f in bmp*.bmp; do convert "$f" -depth 8 rgb:"${f%.bmp}.ref.rgb"; done
convert tmp/v5_555.bmp -depth 8 rgb:bmp555.ref.rgb
convert tmp/v5_565.bmp -depth 8 rgb:bmp565.ref.rgb

# GIF: global palette, interlaced, and an animation whose frames have their own palettes,
# offsets and sizes.
convert src.ppm -colors 200 gif_plain.gif
convert src.ppm -colors 64 -interlace GIF gif_interlaced.gif
convert small.ppm -colors 32 gif_f1.gif
convert -size 20x10 gradient:yellow-blue -colors 16 gif_f2.gif
convert -delay 10 -page 53x41+0+0 gif_f1.gif -page +7+5 gif_f2.gif -page +30+20 gif_f2.gif gif_anim.gif
for f in gif_plain gif_interlaced; do convert "$f.gif" -depth 8 rgb:"$f.ref.rgb"; done
for i in 0 1 2; do convert "gif_anim.gif[$i]" -depth 8 rgb:"gif_anim_$i.ref.rgb"; done

# ICC: profiles from Ghostscript's set and lcms2's transicc conversions of a table of colours.
cp /usr/share/color/icc/ghostscript/default_cmyk.icc cmyk.icc
cp /usr/share/color/icc/ghostscript/srgb.icc srgb.icc
cp /usr/share/color/icc/ghostscript/sgray.icc gray.icc
python3 "$here/fixtures.py" colors "$out"
transicc -i cmyk.icc -o "*sRGB" -t 0 -s -n <cmyk_in.txt >cmyk_srgb.ref.txt 2>/dev/null
transicc -i srgb.icc -o cmyk.icc -t 0 -n <rgb_in.txt >srgb_cmyk.ref.txt 2>/dev/null
transicc -i gray.icc -o "*sRGB" -t 0 -s -n <gray_in.txt >gray_srgb.ref.txt 2>/dev/null

touch "$stamp"
