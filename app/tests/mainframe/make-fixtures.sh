#!/usr/bin/env bash
# The combiner's generated files (see quandorcore/tests/combiner/make-fixtures.sh): two PDF files,
# pictures and a damaged file, for the main window's tests.
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/../../../quandorcore/tests/combiner/make-fixtures.sh" "$@"
