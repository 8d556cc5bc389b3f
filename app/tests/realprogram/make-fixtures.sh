#!/usr/bin/env bash
# The real-input tests' documents (see ../realinput/make-fixtures.sh).
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/../realinput/make-fixtures.sh" "$@"
