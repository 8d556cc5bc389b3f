#!/usr/bin/env bash
# Files for the session tests: a page with one line of text to type into, another one-page
# document, four numbered pages (reportlab), and two small pictures (PIL) to make PDFs of.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
