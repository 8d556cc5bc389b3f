#!/usr/bin/env bash
# Documents for the watermark dialog's tests; see make-fixtures.py.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make-fixtures.py" "${1:?usage: make-fixtures.sh <output folder>}"
