#!/usr/bin/env bash
# The one build entry of the project.
#
#   ./build.sh start [file.pdf]   set up, build the Windows programs, start Tolmark.exe under Wine
#   ./build.sh test               set up, build every preset, run every test (what CI runs)
#   ./build.sh setup              only the machine set-up (packages, mingw libraries)
#   ./build.sh build <preset>...  configure and build presets: linux, linux-asan, windows, windows64
#   ./build.sh check <preset>...  build presets and run their tests
#   ./build.sh fuzz [seconds]     run every libFuzzer target for a bounded time (default 30 s each)
#   ./build.sh bench              build and run the benchmarks (native, optimised; the Windows
#                                 programs' under Wine)
#
# Environment: JOBS (parallel jobs, default all cores the machine grants; sanitized test programs
# are also limited by memory, ASAN_TEST_MIB each, default 1536), TOLMARK_CACHE (dependency cache,
# Wine prefixes; default ~/.cache/tolmark), TOLMARK_BENCH_RUNS (runs of each Wine benchmark,
# default 5), CCACHE_DIR as usual.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# Cores this process may use: nproc, cut to a container's CPU quota (cgroup v2 or v1), which
# nproc does not see.
cores() {
  local n quota period
  n=$(nproc)
  if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max
  elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  case "${quota:-max}" in
    max|-1) ;;
    *) quota=$(( (quota + period - 1) / period )); [ "$quota" -lt "$n" ] && n=$quota ;;
  esac
  [ "$n" -ge 1 ] || n=1
  echo "$n"
}

# Available memory in MiB: MemAvailable, cut to a container's memory limit.
memory_mib() {
  local avail limit
  avail=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  for f in /sys/fs/cgroup/memory.max /sys/fs/cgroup/memory/memory.limit_in_bytes; do
    if [ -r "$f" ]; then
      limit=$(cat "$f")
      if [ "$limit" != max ]; then
        limit=$(( limit / 1048576 ))
        [ "$limit" -lt "$avail" ] && avail=$limit
      fi
      break
    fi
  done
  echo "$avail"
}

export JOBS=${JOBS:-$(cores)}

# Each step with the time since the start, so that a slow run shows where its time went.
note() { printf '\n== %s (%dm%02ds)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)) >&2; }

setup() {
  local out
  out=$(tools/setup.sh "$@") || { echo "build.sh: set-up failed" >&2; exit 1; }
  eval "export $(echo "$out" | grep '^TOLMARK_DEPS_I686=')"
  eval "export $(echo "$out" | grep '^TOLMARK_DEPS_X86_64=')"
  eval "export $(echo "$out" | grep '^TOLMARK_WINE32=')"
}

# The Windows preset whose programs this machine can run under Wine.
wine_preset() { if [ "${TOLMARK_WINE32:-0}" = 1 ]; then echo windows; else echo windows64; fi; }

# The mingw prefix a Windows preset must use now (empty for the native presets).
deps_prefix() {
  case $1 in windows) echo "${TOLMARK_DEPS_I686:-}" ;; windows64) echo "${TOLMARK_DEPS_X86_64:-}" ;; esac
}

# The programs a user runs: all that a Windows preset whose tests this machine cannot run needs to
# build.
programs=(Tolmark Densor QuandorCore improc tolmark_lang tolmark_skins)

build() {
  local p
  for p in "$@"; do
    note "build $p"
    configure "$p"
    cmake --build "build/$p" -j "$JOBS"
  done
}

build_programs() {
  note "build $1 (programs only)"
  configure "$1"
  cmake --build "build/$1" -j "$JOBS" --target "${programs[@]}"
}

configure() {
  local p=$1 want
  want=$(deps_prefix "$p")
  if [ ! -f "build/$p/build.ninja" ]; then
    cmake --preset "$p" >/dev/null
  elif [ -n "$want" ] && ! grep -qxF "TOLMARK_DEPS_PREFIX:UNINITIALIZED=$want" "build/$p/CMakeCache.txt"; then
    # The libraries were rebuilt into a new prefix: configure afresh, so that no path found
    # earlier still points into the old one.
    note "$p: new third-party prefix, configuring afresh"
    cmake --preset "$p" --fresh >/dev/null
  fi
}

run_tests() {
  local p=$1 jobs=$JOBS
  if [ "$p" = linux-asan ]; then
    # Sanitized programs run several times slower and take far more memory (shadow, quarantine):
    # no more of them at once than there are cores, and ASAN_TEST_MIB of memory for each.
    local c m
    c=$(cores); m=$(( $(memory_mib) / ${ASAN_TEST_MIB:-1536} ))
    [ "$jobs" -gt "$c" ] && jobs=$c
    [ "$jobs" -gt "$m" ] && jobs=$m
    [ "$jobs" -ge 1 ] || jobs=1
  fi
  note "tests of $p ($jobs at a time)"
  ctest --test-dir "build/$p" -j "$jobs" --output-on-failure --timeout 900
}

# One libFuzzer target for a bounded time; a crash is kept under densor/core/fuzz/regress/<name>/.
fuzz_target() {
  local t=$1 secs=$2 name s
  name=$(basename "$t"); name=${name#fuzz_}
  local corpus=build/linux-asan/fuzz-corpus/$name
  mkdir -p "$corpus" "densor/core/fuzz/regress/$name"
  # Seeds: the kept corpus plus whatever the fixture scripts generated for this target.
  local seeds=(densor/core/fuzz/corpus/"$name")
  [ -d "build/linux-asan/testdata/fuzz_$name" ] && seeds+=("build/linux-asan/testdata/fuzz_$name")
  local existing=()
  for s in "${seeds[@]}"; do [ -d "$s" ] && existing+=("$s"); done
  if ! "$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="densor/core/fuzz/regress/$name/" "$corpus" "${existing[@]}" \
       >"build/linux-asan/fuzz-$name.log" 2>&1; then
    tail -n 40 "build/linux-asan/fuzz-$name.log" >&2
    echo "build.sh: fuzz target $name found a crash (kept under densor/core/fuzz/regress/$name/)" >&2
    return 1
  fi
}

fuzz() {
  local secs=${1:-30} failed=0 t s running=0
  build linux-asan
  # The libFuzzer programs are not part of the default build.
  local targets=()
  for s in densor/core/fuzz/fuzz_*.cpp; do targets+=("$(basename "$s" .cpp)"); done
  cmake --build build/linux-asan -j "$JOBS" --target "${targets[@]}"
  # Each target runs on one core for its time: as many at once as there are cores.
  note "fuzz every target for ${secs}s, $JOBS at a time"
  for t in build/linux-asan/bin/fuzz_*; do
    [ -x "$t" ] || continue
    if [ "$running" -ge "$JOBS" ]; then wait -n || failed=1; running=$((running - 1)); fi
    fuzz_target "$t" "$secs" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
  return $failed
}

# The benchmarks of the Windows programs (bench/wine), each under Wine after its fixtures are made
# in the build's testdata; every one runs even when another fails.
wine_benchmarks() {
  local wp=$1 data failed=0 b
  data=$root/build/$wp/testdata
  note "fixtures of the Wine benchmarks"
  print/tests/support/make-print-fixtures.sh "$data/bench_print" || failed=1
  services/tests/exchange/make-fixtures.sh "$data/bench_export" || failed=1
  testing/python-fixtures.sh bench/wine/make_startup_doc.py "$data/bench_startup" || failed=1
  for b in bench_print bench_export bench_startup; do
    note "$b (under Wine)"
    TOLMARK_TESTDATA=$data TOLMARK_SOURCE_DIR=$root tools/wine-run.sh "build/$wp/bin/$b.exe" || failed=1
  done
  return $failed
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  setup) setup ;;
  build) setup; build "$@" ;;
  check) setup; for p in "$@"; do build "$p"; run_tests "$p"; done ;;
  start)
    setup --start
    wp=$(wine_preset)
    build_programs windows; [ "$wp" = windows ] || build_programs "$wp"
    note "starting Tolmark.exe ($wp build) under Wine"
    exe=$root/build/$wp/bin/Tolmark.exe
    # On the user's own screen when there is one; otherwise on a private Xvfb, and wine-run.sh
    # says so and how to see it (TOLMARK_START).
    [ -z "${DISPLAY:-}" ] || export TOLMARK_USE_DISPLAY=1
    export TOLMARK_START=1
    if [ $# -gt 0 ]; then exec tools/wine-run.sh "$exe" "$(tools/wine-path.sh "$1")"; fi
    sample=$root/resources/samples/Welcome.pdf
    if [ -f "$sample" ]; then exec tools/wine-run.sh "$exe" "$(tools/wine-path.sh "$sample")"; fi
    exec tools/wine-run.sh "$exe"
    ;;
  test)
    note "house-rule checks"
    tools/checks/run-all.sh
    setup
    wp=$(wine_preset)
    build linux; run_tests linux
    build linux-asan; run_tests linux-asan
    # The i686 programs build everywhere; their tests only where 32-bit Wine runs them.
    if [ "$wp" = windows ]; then build windows; else build_programs windows; build "$wp"; fi
    run_tests "$wp"
    fuzz "${FUZZ_SECONDS:-10}"
    note "every test passed"
    ;;
  fuzz) setup; fuzz "${1:-30}" ;;
  bench)
    setup
    note "what only the benchmarks need"
    bench/setup.sh
    wp=$(wine_preset)
    build linux
    # Configured again, so that what bench/setup.sh installed since (the qpdf library) is found.
    cmake build/linux >/dev/null
    cmake --build build/linux -j "$JOBS" --target benchmarks
    note "build $wp (programs and the Wine benchmarks)"
    configure "$wp"
    cmake --build "build/$wp" -j "$JOBS" --target "${programs[@]}" wine_benchmarks
    for b in build/linux/bin/bench_*; do [ -x "$b" ] && { note "$(basename "$b")"; "$b"; }; done
    wine_benchmarks "$wp"
    ;;
  *) sed -n '2,16p' "$0"; exit 2 ;;
esac
