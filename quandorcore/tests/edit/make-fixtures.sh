#!/usr/bin/env bash
# Pages for paragraph and object editing: reportlab draws them (Latin paragraphs, two columns, a
# heading, rotated text, an image and a path; a page of CJK text in an embedded TrueType font), and
# Ghostscript's pdfwrite and pdftocairo write the same pages again their own way. A picture with
# transparency and one without are made for placing and replacing images.
#
# make-typing.py writes pages to type into as real documents are made (TrueType subsets, justified
# and kerned lines, graphics states of the page's own, turned pages); make-widths.py pages whose
# fonts give no width to the codes the page does not use, and a bold subset without a space;
# make-weights.py paragraphs in subsets of each weight and slant whose descriptors say little;
# make-unread.py pages whose composite fonts give no ToUnicode map (Latin and Arabic whose characters
# only the embedded programs' cmaps give, a row of pictures whose program gives none).
#
# The CJK TrueType face (Droid Sans Fallback) is taken from its Debian package into the cache and
# put in a home folder of the fixtures ("home/.fonts"), where the test's font source finds it: it is
# not installed for the whole machine, where it would change which faces other programs (Wine's
# font substitution among them) pick for CJK text.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ] && [ "$out/.done" -nt "$here/make-typing.py" ] &&
  [ "$out/.done" -nt "$here/make-widths.py" ] && [ "$out/.done" -nt "$here/make-weights.py" ] &&
  [ "$out/.done" -nt "$here/make-unread.py" ] &&
  [ "$out/.done" -nt "$here/subset_face.py" ]; then
  exit 0
fi
cache=${TOLMARK_CACHE:-$HOME/.cache/tolmark}/fonts
cjk=$cache/DroidSansFallbackFull.ttf
if [ ! -f "$cjk" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get download -q fonts-droid-fallback >/dev/null 2>&1 && dpkg-deb -x fonts-droid-fallback_*.deb x) ||
    { rm -rf "$tmp"; echo "make-fixtures: cannot fetch the package fonts-droid-fallback" >&2; exit 1; }
  mkdir -p "$cache"
  cp "$tmp/x/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf" "$cjk.part" && mv "$cjk.part" "$cjk"
  rm -rf "$tmp"
fi
mkdir -p "$out/home/.fonts"
cp "$cjk" "$out/home/.fonts/"
convert -size 40x30 xc:'rgb(200,30,30)' -fill 'rgb(20,20,200)' -draw 'rectangle 5,5 20,20' \
  -transparent 'rgb(200,30,30)' "$out/alpha.gif"
convert -size 64x48 gradient:green-yellow "$out/opaque.jpg"
# A transparent PNG as ImageMagick writes it by default: with a background (bKGD) chunk.
convert -size 50x20 xc:none -fill 'rgb(200,30,30)' -draw 'rectangle 0,0 24,19' -background white png32:"$out/alpha.png"
/usr/bin/python3 - "$out/reportlab.pdf" "$out/dense.pdf" "$cjk" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.lib.utils import ImageReader

pdfmetrics.registerFont(TTFont("Droid", sys.argv[3]))
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))

def lines(x, y, font, size, rows, lead):
    c.setFont(font, size)
    for row in rows:
        c.drawString(x, y, row)
        y -= lead
    return y

# Page 1: a heading, two paragraphs, two columns, rotated text, a picture and a path.
lines(72, 730, "Helvetica-Bold", 20, ["Editing paragraphs"], 24)
lines(72, 700, "Times-Roman", 12, [
    "The quick brown fox jumps over the lazy dog while the",
    "cat watches from the warm window sill of the old house",
    "and nobody says a word about the weather today."], 15)
lines(72, 620, "Helvetica", 11, [
    "Second paragraph starts here with several words that",
    "run on to a second line of ordinary text for testing."], 14)
lines(72, 540, "Times-Roman", 11, ["Left column text one", "left column line two", "left column line three"], 14)
lines(330, 540, "Times-Roman", 11, ["Right column text one", "right column line two", "right column line three"], 14)
c.saveState()
c.translate(520, 300)
c.rotate(90)
c.setFont("Helvetica", 12)
c.drawString(0, 0, "Rotated words up the page")
c.restoreState()
c.setFillColorRGB(0.2, 0.6, 0.2)
c.rect(72, 300, 120, 60, fill=1, stroke=0)
c.drawImage(ImageReader(sys.argv[1].rsplit("/", 1)[0] + "/opaque.jpg"), 250, 300, 96, 72)
c.showPage()

# Page 2: CJK text in an embedded TrueType font, and a Latin paragraph.
lines(72, 720, "Droid", 16, ["中文段落的第一行文字", "第二行继续写一些汉字"], 22)
lines(72, 620, "Helvetica", 12, ["A Latin paragraph below the Chinese one", "with a second line of text here."], 15)
c.showPage()
c.save()

# A dense page: about 3,000 characters in one column of paragraphs.
d = canvas.Canvas(sys.argv[2], pagesize=(612, 792))
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi").split()
y, i = 750, 0
d.setFont("Times-Roman", 10)
for para in range(6):
    for row in range(7):
        text = ""
        while len(text) < 68:
            text += words[i % len(words)] + " "
            i += 1
        d.drawString(60, y, text.strip())
        y -= 12
    y -= 12
d.showPage()
d.save()
PY
/usr/bin/python3 "$here/make-typing.py" "$out/typing.pdf"
/usr/bin/python3 "$here/make-widths.py" "$out/widths.pdf"
/usr/bin/python3 "$here/make-weights.py" "$out/weights.pdf"
/usr/bin/python3 "$here/make-unread.py" "$out/unread.pdf"
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o "$out/gs.pdf" "$out/reportlab.pdf"
pdftocairo -pdf "$out/reportlab.pdf" "$out/cairo.pdf"
touch "$out/.done"
