#!/usr/bin/env bash
# Files for the session tests: a page with one line of text to type into, another one-page
# document, four numbered pages (reportlab), two small pictures and a photo (PIL) to make PDFs of;
# and a printer to take away while the program runs: a CUPS queue writing to a file (made by the
# print tests' print-queue.sh in the folder "gone"; made again on every run, since a run removes it).
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
"$here/../../../print/tests/support/print-queue.sh" "$out/gone"
