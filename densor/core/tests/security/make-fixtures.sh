#!/usr/bin/env bash
# Encrypted PDFs from qpdf and their plaintext as qpdf decrypts it; see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.py" ] &&
   [ "$out/.done" -nt "$here/make-lenient-fixtures.py" ]; then
  exit 0
fi
mkdir -p "$out"
python3 "$here/make-fixtures.py" "$out"
python3 "$here/make-lenient-fixtures.py" "$out"
touch "$out/.done"
