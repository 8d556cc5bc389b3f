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

// Runs a shell command once (its output discarded) and returns its wall time in seconds, or a
// negative number when it fails or the tool is missing. cpu_seconds, when given, receives the
// processor time (user and system) that the command's processes used.
double TimeCommand(const std::string& command, double* cpu_seconds = nullptr);

// The tool and the input of a benchmark registered as "Tool/input", with the run's settings
// ("/min_time:2.000", "/manual_time", "/iterations:1") left out; false when the name has no '/'.
bool SplitRunName(const std::string& benchmarkName, std::string& tool, std::string& input);

// A scratch folder for generated inputs (TOLMARK_BENCH_DIR, else /tmp/tolmark-bench).
std::string ScratchDir();

}  // namespace tolmark::bench
