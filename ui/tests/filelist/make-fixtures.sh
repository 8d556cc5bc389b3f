#!/usr/bin/env bash
# Files to list, drop and arrange: PDFs made by Ghostscript (one encrypted by qpdf), pictures by
# ImageMagick, a folder tree with files of other kinds, and files of chosen sizes for sorting.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
cd "$out"
[ -f one.pdf ] && exit 0
pdf() {  # name, text
  printf '%%!PS\n/Helvetica findfont 20 scalefont setfont 72 720 moveto (%s) show showpage\n' "$2" >"$1.ps"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$1" "$1.ps"
  rm -f "$1.ps"
}
pdf one.pdf One
pdf two.pdf Two
pdf Report.PDF Report
qpdf --encrypt secret owner 256 -- one.pdf locked.pdf
echo notes >notes.txt
echo no extension >noext
mkdir -p tree/sub/deeper
pdf tree/a.pdf A
convert -size 8x8 xc:red tree/pic.png
convert -size 8x8 xc:blue tree/sub/b.jpg
convert -size 8x8 xc:green tree/sub/deeper/c.tif
echo skip >tree/sub/readme.md
# Sizes for sorting: 1.5 MB, 900 KB and 10 bytes.
mkdir -p sizes
head -c 1572864 /dev/zero >sizes/large.png
head -c 921600 /dev/zero >sizes/medium.png
head -c 10 /dev/zero >sizes/small.png
