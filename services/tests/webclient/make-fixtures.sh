#!/usr/bin/env bash
# Files for the web client: a one-page PDF drawn by Ghostscript (the document sent for conversion),
# a 100 KB file (the upload's progress after whole 64 KB chunks), an empty file, and the bytes the
# server answers with as a conversion's result and as an installer.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
cat > "$out/report.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
0.2 0.4 0.8 setrgbcolor 72 500 468 200 rectfill
0 setgray /Helvetica-Bold findfont 36 scalefont setfont 80 400 moveto (Quarterly report) show
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/report.pdf" "$out/report.ps"
rm "$out/report.ps"
python3 - "$out" <<'PY'
import os, random, sys
out = sys.argv[1]
rnd = random.Random(49)
with open(os.path.join(out, "big.bin"), "wb") as f:
    f.write(bytes(rnd.randrange(256) for _ in range(100 * 1024)))
open(os.path.join(out, "empty.pdf"), "wb").close()
with open(os.path.join(out, "result.docx"), "wb") as f:
    f.write(b"PK\x03\x04" + bytes(rnd.randrange(256) for _ in range(150 * 1024)))
with open(os.path.join(out, "installer.exe"), "wb") as f:
    f.write(b"MZ" + bytes(rnd.randrange(256) for _ in range(200 * 1024)))
PY
touch "$out/.done"
