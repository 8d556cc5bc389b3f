#!/usr/bin/env bash
# Pages that the outside reference decoder (jbig2dec) makes of the committed bitstreams, for the
# fixture without a reference bitmap and for cross-checks. Argument: the output folder.
set -euo pipefail
out="$1"
data="$(cd "$(dirname "$0")" && pwd)/data"
mkdir -p "$out"
command -v jbig2dec >/dev/null || { echo "jbig2dec is missing" >&2; exit 1; }
for f in "$data"/*.jb2; do
  name="$(basename "$f" .jb2)"
  [ -s "$out/$name.pbm" ] || jbig2dec -q -t pbm -o "$out/$name.pbm" "$f"
done
