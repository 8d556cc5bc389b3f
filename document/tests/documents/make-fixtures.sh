#!/usr/bin/env bash
# The core's eight-page documents (see quandorcore/tests/document/make-fixtures.sh), a copy whose
# only right besides reading is annotating, and a large document of empty pages that takes a
# while to save.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
core=$here/../../../quandorcore/tests/document/make-fixtures.sh
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ] && [ "$out/.done" -nt "$core" ]; then
  exit 0
fi
"$core" "$out"
qpdf --encrypt user owner 256 --print=none --modify=none --extract=n --annotate=y --form=n --assemble=n -- \
  "$out/eight.pdf" "$out/annotate-only.pdf"
python3 - "$out/many-pages.pdf" <<'PY'
import sys
count = 100000
objects = ["<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (i + 3) for i in range(count)), count)]
objects += ["<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [] >>"] * count
out = bytearray(b"%PDF-1.7\n")
offsets = []
for i, body in enumerate(objects):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
touch "$out/.done"
