#!/usr/bin/env bash
# The renderer's generated documents (see ../render/make-fixtures.py), for the window test.
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/../render/make-fixtures.sh" "$@"
