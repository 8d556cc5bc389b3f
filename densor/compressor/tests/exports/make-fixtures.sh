#!/usr/bin/env bash
# Documents made by Ghostscript, reportlab and qpdf for the export tests; see make-fixtures.py.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../../testing/python-fixtures.sh" "$here/make-fixtures.py" "${1:?usage: make-fixtures.sh <output folder>}"
