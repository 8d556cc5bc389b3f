#!/usr/bin/env bash
# Form fixtures: ReportLab's AcroForm fields, a hand-made name tree and annotation list, and what
# qpdf reads from each; see make-fixtures.py.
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
