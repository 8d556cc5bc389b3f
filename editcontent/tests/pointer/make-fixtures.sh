#!/usr/bin/env bash
# A letter page with one justified paragraph of Times-Roman (reportlab stretches its word gaps), for
# the tests of where a click puts the caret and of the page staying under the pointer; a paragraph
# whose last line ends short of the column's edge; and a small picture for Add Image to place.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
