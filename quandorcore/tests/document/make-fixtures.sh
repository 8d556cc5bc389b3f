#!/usr/bin/env bash
# Documents for the core's document, page editor and creator: eight pages drawn by Ghostscript,
# each saying which page it is (with a link annotation on page 2 that leads to page 5), in
# different sizes and rotations, and copies encrypted by qpdf.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/pages.ps" <<'PS'
%!PS
[ /Title (Eight pages) /Author (make-fixtures) /Subject (Tests of the core) /DOCINFO pdfmark
/page { /n exch def
  /Helvetica findfont 30 scalefont setfont 72 400 moveto (Page ) show n 2 string cvs show
  n 2 eq { [ /Rect [72 300 300 340] /Border [0 0 1] /Page 5 /View [/XYZ null null null] /Subtype /Link /ANN pdfmark } if
  showpage } def
<< /PageSize [612 792] >> setpagedevice 1 page 2 page 3 page
<< /PageSize [842 595] >> setpagedevice 4 page 5 page
<< /PageSize [612 792] >> setpagedevice 6 page 7 page 8 page
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/gs-eight.pdf" "$out/pages.ps"
rm "$out/pages.ps"
# Pages 3 and 6 turned by qpdf, so that rotations are in the file from the start.
qpdf "$out/gs-eight.pdf" --rotate=+90:3 --rotate=+180:6 --object-streams=generate "$out/eight.pdf"
rm "$out/gs-eight.pdf"
qpdf --encrypt user owner 256 --print=none --modify=none -- "$out/eight.pdf" "$out/aes256.pdf"
qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=n -- "$out/eight.pdf" "$out/rc4.pdf"
qpdf --encrypt "" owner 128 --use-aes=y -- "$out/eight.pdf" "$out/empty-user.pdf"
# Its crypt filters renamed "Identity": readers that take the names at their word open it with any
# password, yet only its own gives its key.
qpdf --object-streams=disable --encrypt user owner 128 --use-aes=y -- "$out/eight.pdf" "$out/aes128.pdf"
/usr/bin/python3 "$here/../../../testing/pdf_identity_filters.py" "$out/aes128.pdf" "$out/identity-filters.pdf"
rm "$out/aes128.pdf"
printf 'not a PDF at all\n' > "$out/not-pdf.pdf"
# A damaged page tree whose root says it is a page but holds the page as its kid: renderers draw
# that kid as page 1.
/usr/bin/python3 - "$out/root-typed-page.pdf" "$here/../../../testing" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_file import stream_object, write_pdf
write_pdf(sys.argv[1], [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Page /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
    stream_object(b"", b"1 0 0 rg 20 20 100 100 re f")])
PY
# The eight pages under a damaged page tree, as a fuzzed file had it: a "Count" of 10247, and among
# the kids a null, a missing object and the first page again.
qpdf --qdf --object-streams=disable "$out/eight.pdf" "$out/tree-qdf.pdf"
python3 - "$out/tree-qdf.pdf" <<'PY'
import re, sys
path = sys.argv[1]
data = open(path, "rb").read()
tree = re.search(rb"/Count 8\n  /Kids \[\n((?:    \d+ 0 R\n)+)  \]", data)
if not tree:
    sys.exit("make-fixtures: no page tree of eight kids in eight.pdf")
kids = tree.group(1).split(b"\n")[:-1]
kids = [kids[0], b"    null", kids[1], b"    9999 0 R"] + kids[2:] + [kids[0]]
data = data[:tree.start()] + b"/Count 10247\n  /Kids [\n" + b"\n".join(kids) + b"\n  ]" + data[tree.end():]
open(path, "wb").write(data)
PY
fix-qdf "$out/tree-qdf.pdf" > "$out/count-10247.pdf"
rm "$out/tree-qdf.pdf"
touch "$out/.done"
