#include "support.h"

#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tolmark::bench {

namespace {

// CPU seconds (user and system) of the finished child processes so far.
double ChildCpuSeconds() {
  struct rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
    return 0;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

double TimeCommand(const std::string& command, double* cpu_seconds) {
  const std::string quiet = command + " >/dev/null 2>&1";
  const double cpu0 = ChildCpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(quiet.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (cpu_seconds) *cpu_seconds = ChildCpuSeconds() - cpu0;
  return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

void RunPeerCommand(benchmark::State& state, const std::string& command, const std::string& prepare) {
  double cpu = 0;
  for (auto _ : state) {
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError(("cannot prepare: " + prepare).c_str());
      break;
    }
    double used = 0;
    const double seconds = TimeCommand(command, &used);
    cpu += used;
    if (seconds < 0) {
      state.SkipWithError(("peer command failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

bool SplitRunName(const std::string& benchmarkName, std::string& tool, std::string& input) {
  std::string name = benchmarkName;
  for (const char* setting : {"/min_time:", "/manual_time", "/iterations:"}) {
    const size_t at = name.find(setting);
    if (at != std::string::npos) name.resize(at);
  }
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return false;
  tool = name.substr(0, slash);
  input = name.substr(slash + 1);
  return true;
}

std::string ScratchDir() {
  const char* d = std::getenv("TOLMARK_BENCH_DIR");
  std::string dir = d ? d : "/tmp/tolmark-bench";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace tolmark::bench
