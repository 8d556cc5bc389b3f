#!/usr/bin/env bash
# Documents for the tests with real input: three letter pages with coloured bands, large page
# numbers and bookmarks ("Chapter 1" with "Section 1.1", "Chapter 2"); a one-page document; five
# one-page documents showing their names, for the tabs; the three pages protected by the open
# password "secret" (qpdf), and a copy of the three pages for the zoom test; and a document whose
# bookmark
# "Deep" carries a chain 31 levels deep, so that moving it under another bookmark would pass the
# core's depth limit of 32 levels.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/python-fixtures.sh" "$here/make_fixtures.py" "$out"
