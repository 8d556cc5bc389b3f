#!/usr/bin/env bash
# Seeds of the page targets (fuzz_page_input.h) too large to keep in the corpus, made for each
# build: pages of thousands of filled squares, up to and beyond the 4,096 objects above which new
# resources are named from counters, one of them under a graphics state of its own. build.sh's
# fuzz step seeds the targets with testdata/fuzz_<name> too; the replays feed them once.
set -euo pipefail
out=${1:?usage: make-seeds.sh <output folder>}
if [ -f "$out/squares-5000" ] && [ "$out/squares-5000" -nt "$0" ]; then
  exit 0
fi
mkdir -p "$out"
for n in 4095 4096 4097 5000; do
  {
    printf '<< /ExtGState << /GS1 << /ca 0.5 >> >> >>\n---\n'
    awk -v n="$n" 'BEGIN { for (i = 0; i < n - 1; i++) printf "%d %d 2 2 re f\n", i % 64 * 3, int(i / 64) * 2 }'
    printf '/GS1 gs 0.2 g 190 190 5 5 re f'
  } >"$out/squares-$n"
done
