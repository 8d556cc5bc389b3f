#!/usr/bin/env bash
# The documents and the test printer (see ../support/make-print-fixtures.sh).
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/../support/make-print-fixtures.sh" "$@"
