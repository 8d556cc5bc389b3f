#!/usr/bin/env bash
# The fixtures every print test group shares: the documents of make_print_docs.py, a copy without
# the print right and one with an open password (qpdf), and the test printer (print-queue.sh).
#
#   make-print-fixtures.sh <folder>
set -euo pipefail
out=${1:?usage: make-print-fixtures.sh <folder>}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../../testing/python-fixtures.sh" "$here/make_print_docs.py" "$out"
[ -f "$out/noprint.pdf" ] || qpdf --encrypt "" owner 256 --print=none -- "$out/pages.pdf" "$out/noprint.pdf"
[ -f "$out/password.pdf" ] || qpdf --encrypt secret owner 256 -- "$out/pages.pdf" "$out/password.pdf"
"$here/print-queue.sh" "$out"
