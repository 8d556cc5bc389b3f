#!/usr/bin/env bash
# Font fixtures: PDF files whose fonts come from ReportLab, Ghostscript and cairo (through
# pdftocairo), what MuPDF reads from each text showing, and samples of poppler-data's CMaps;
# see make-fixtures.py.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
stamp="$out/.done"
if [ -f "$stamp" ] && [ "$stamp" -nt "$here/make-fixtures.py" ]; then
  exit 0
fi
mkdir -p "$out"
# ReportLab is a Debian package of the system's interpreter.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" "$here/make-fixtures.py" "$out"
touch "$stamp"
