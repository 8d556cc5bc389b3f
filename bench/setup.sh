#!/usr/bin/env bash
# What the benchmarks need beyond the build's set-up (tools/setup.sh), installed by ./build.sh bench
# only, so that the test run does not wait for it: the qpdf library, the parser's peer; strace,
# which counts the threads each side runs; and Debian's manuals in PDF that the render benchmark
# draws as real documents. Idempotent.
set -euo pipefail

packages=(
  libqpdf-dev
  strace
  # manuals (bench_render.cpp lists their files)
  bzip2-doc libtasn1-doc nettle-dev fontconfig zlib1g-dev liblcms2-dev gnuplot-doc asymptote-doc r-doc-pdf valgrind
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
echo "bench set-up: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q >/dev/null
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=900 "${missing[@]}" >/tmp/tolmark-bench-apt.log 2>&1 ||
  { tail -n 20 /tmp/tolmark-bench-apt.log >&2; echo "bench set-up: apt-get install failed" >&2; exit 1; }
