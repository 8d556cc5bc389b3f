// Shared helpers of the benchmarks that run under Wine: the wall clock the host's own scripts read,
// a host command timed on the host, repetitions, medians and the report of a ratio.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace winbench {

// Seconds on the real-time clock, the one `date +%s.%N` reads on the host (Wine's precise system
// time is that clock).
double Now();

// Runs the shell command on the host and returns its wall time in seconds, measured there around
// the command alone; -1 when it fails (its output is printed then).
double HostTimed(const std::string& command);

// Times the benchmark runs (TOLMARK_BENCH_RUNS, default 5): each run times ours and the peer one
// after the other, so that both see the same load.
int Runs();

double Median(std::vector<double> values);

// One line per run and the medians with their ratio (ours / peer), and what the two sides do
// differently, when anything does.
void Report(const std::string& what, const std::vector<double>& ours, const std::string& peer,
            const std::vector<double>& theirs, const std::string& differs = "");

// The files at or below a host path (POSIX; a folder or one file) and their bytes, as "N files, M MB".
std::string HostFolderSummary(const std::string& folder);

// Ends the benchmark with a message.
[[noreturn]] void Fail(const std::string& why);

}  // namespace winbench
