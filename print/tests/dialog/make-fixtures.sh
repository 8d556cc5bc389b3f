#!/usr/bin/env bash
# The documents and the test printer (see ../support/make-print-fixtures.sh), and a second printer
# for choosing another one in the Print dialog.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <folder>}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../support/make-print-fixtures.sh" "$out"
"$here/../support/print-queue.sh" "$out/second"
