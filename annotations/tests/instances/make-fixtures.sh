#!/usr/bin/env bash
# A page of text with a highlight over "marked words" (written by hand, without an appearance), and
# a page of text without annotations, for copying an annotation in one instance of the program and
# pasting it in another.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out" "$here/../../../testing" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_file import write_pdf
out = sys.argv[1]

def doc(path, text, annots):
    content = b"BT /F1 24 Tf 60 500 Td (" + text + b") Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
        + (b" /Annots [5 0 R]" if annots else b"") + b" >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ] + annots
    write_pdf(path, objects)

doc(out + "/source.pdf", b"Some marked words here", [
    b"<< /Type /Annot /Subtype /Highlight /Rect [100 490 350 530] /QuadPoints [120 525 330 525 120 494 330 494] "
    b"/C [0 1 0] /F 4 /NM (copied-highlight) /T (Instance one) >>"])
doc(out + "/target.pdf", b"A page to paste on", [])
PY
touch "$out/.done"
