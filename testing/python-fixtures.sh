#!/usr/bin/env bash
# Runs a fixture generator written in Python once: python-fixtures.sh <generator.py> <output folder>.
# The output is made again when the generator is newer than the last run; Debian's own python3 is
# preferred, since it holds the modules the generators use (reportlab, PIL).
set -euo pipefail
script=${1:?usage: python-fixtures.sh <generator.py> <output folder>}
out=${2:?usage: python-fixtures.sh <generator.py> <output folder>}
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$script" ]; then
  exit 0
fi
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" "$script" "$out"
touch "$out/.done"
