#!/usr/bin/env bash
# Icon files for the widget tests, made by Ghostscript from PostScript and by qpdf, the skin
# folder's own files checked with qpdf, and pdftoppm's picture of an icon at 24 x 24 as the
# reference for the icon renderer.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
cd "$out"

# Icons of one to four pages, each page one colour: red, green, blue, grey.
state_icon() {  # name, page count
  local ps=$1.ps
  echo '%!PS' >"$ps"
  echo '<< /PageSize [32 32] >> setpagedevice' >>"$ps"
  local colours=("1 0 0" "0 1 0" "0 0 1" "0.5 0.5 0.5")
  for ((i = 0; i < $2; i++)); do
    echo "${colours[$i]} setrgbcolor 0 0 32 32 rectfill showpage" >>"$ps"
  done
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$1.pdf" "$ps"
}
[ -f states4.pdf ] || state_icon states4 4
[ -f states3.pdf ] || state_icon states3 3
[ -f states1.pdf ] || state_icon states1 1

# A wide page, red on the left half and blue on the right, for the stretched 24 x 24 render.
if [ ! -f halves.pdf ]; then
  cat >halves.ps <<'PS'
%!PS
<< /PageSize [48 16] >> setpagedevice
1 0 0 setrgbcolor 0 0 24 16 rectfill
0 0 1 setrgbcolor 24 0 24 16 rectfill
showpage
PS
  gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile=halves.pdf halves.ps
fi
[ -f halves.ppm ] || pdftoppm -scale-to-x 24 -scale-to-y 24 -singlefile halves.pdf halves

[ -f encrypted.pdf ] || qpdf --encrypt secret secret 256 -- states1.pdf encrypted.pdf
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R' >damaged.pdf

# The program's own skin icons are PDF files any reader accepts.
rm -rf skins
python3 "$TOLMARK_SOURCE_DIR/resources/skins/make_skins.py" "$TOLMARK_SOURCE_DIR/resources/skins" skins
find skins -name '*.pdf' -print0 | xargs -0 -n1 qpdf --check >/dev/null
