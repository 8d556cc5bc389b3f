#!/usr/bin/env bash
# A one-page document for the customisation dialog's tests (qpdf's empty document).
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
mkdir -p "$out"
[ -f "$out/one.pdf" ] || qpdf --empty --pages "$(dirname "$0")/../../../resources/samples/Welcome.pdf" 1 -- "$out/one.pdf"
