#!/usr/bin/env bash
# Documents for the tests of the screens a new user meets (see make_fixtures.py).
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
