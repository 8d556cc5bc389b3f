#include "support.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

namespace tolmark::bench {

void RunPeerCommand(benchmark::State& state, const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(quiet.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      state.SkipWithError(("peer command failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

std::string ScratchDir() {
  const char* d = std::getenv("TOLMARK_BENCH_DIR");
  std::string dir = d ? d : "/tmp/tolmark-bench";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace tolmark::bench
