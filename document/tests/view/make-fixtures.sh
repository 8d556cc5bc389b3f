#!/usr/bin/env bash
# The viewer's generated documents (see quandorcore/tests/viewer/make-fixtures.sh), for the
# document view's tests.
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/../../../quandorcore/tests/viewer/make-fixtures.sh" "$@"
