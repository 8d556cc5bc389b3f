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

void RunPeerCommand(benchmark::State& state, const std::string& command, const std::string& prepare) {
  const std::string quiet = command + " >/dev/null 2>&1";
  double cpu = 0;
  for (auto _ : state) {
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError(("cannot prepare: " + prepare).c_str());
      break;
    }
    const double cpu0 = ChildCpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(quiet.c_str());
    auto t1 = std::chrono::steady_clock::now();
    cpu += ChildCpuSeconds() - cpu0;
    if (rc != 0) {
      state.SkipWithError(("peer command failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

std::string ScratchDir() {
  const char* d = std::getenv("TOLMARK_BENCH_DIR");
  std::string dir = d ? d : "/tmp/tolmark-bench";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace tolmark::bench
