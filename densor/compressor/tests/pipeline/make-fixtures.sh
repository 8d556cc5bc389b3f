#!/usr/bin/env bash
# A form made by reportlab for flattening into a new document; see make-fixtures.py.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../../testing/python-fixtures.sh" "$here/make-fixtures.py" "${1:?usage: make-fixtures.sh <output folder>}"
