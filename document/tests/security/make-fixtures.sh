#!/usr/bin/env bash
# The core's eight-page documents (see quandorcore/tests/document/make-fixtures.sh) and three
# letter-size pages with a full information dictionary (a title outside Latin-1, dates, producer
# and keywords), once with the header %PDF-1.7 and once with %PDF-1.10.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
core=$here/../../../quandorcore/tests/document/make-fixtures.sh
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ] && [ "$out/.done" -nt "$core" ]; then
  exit 0
fi
"$core" "$out"
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
title = "Quarterly report \u2013 \u5e74\u5ea6".encode("utf-16-be")
info = ("<< /Title <FEFF%s> /Author (Ada Lovelace) /Subject (Engines) /Keywords (analytical, engine) "
        "/CreationDate (D:20240102030405Z) /ModDate (D:20240607080910+02'00') /Producer (make-fixtures) >>"
        % title.hex().upper())
objects = ["<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
           info]
for i in range(3):
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>")
for name, header in (("info.pdf", b"%PDF-1.7"), ("info-110.pdf", b"%PDF-1.10")):
    data = bytearray(header + b"\n")
    offsets = []
    for n, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % n + body.encode("latin-1") + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        data += b"%010d 00000 n \n" % off
    data += b"trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open("%s/%s" % (out, name), "wb").write(data)
PY
qpdf --check "$out/info.pdf" >/dev/null
touch "$out/.done"
