// Shared helpers of the benchmark programs: timing an outside peer tool on the same input.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

namespace tolmark::bench {

// Runs a shell command once per benchmark iteration and reports its wall time, and the CPU time
// of the processes it started as the counter cpu_ms (per iteration); the benchmark is skipped
// with a message when the tool is missing or fails. A prepare command, when given, runs before
// each iteration and is not timed (removing the previous iteration's output, say).
void RunPeerCommand(benchmark::State& state, const std::string& command, const std::string& prepare = "");

// A scratch folder for generated inputs (TOLMARK_BENCH_DIR, else /tmp/tolmark-bench).
std::string ScratchDir();

}  // namespace tolmark::bench
