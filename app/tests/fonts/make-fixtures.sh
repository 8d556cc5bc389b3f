#!/usr/bin/env bash
# Small TrueType fonts with the names the font manager's tests look for (make_fonts.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fonts.py" "${1:?usage: make-fixtures.sh <output folder>}"
