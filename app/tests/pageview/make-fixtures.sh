#!/usr/bin/env bash
# Documents for the page view tests: letter pages (in mixed.pdf also a landscape one) with a frame
# drawn along each page's edges and a large page number, so that a page cut off or shifted shows on
# the screen.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
