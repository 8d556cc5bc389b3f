// JBIG2 decoding: our decoder on each conformance bitstream, next to jbig2dec on the same file.
// Ours decodes from memory in this process; jbig2dec's time includes starting the program (and a
// shell), which `jbig2dec --version` shows on its own.
#include <stdio.h>

#include <string>

#include "fxcodec/fx_jbig2.h"
#include "fxcrt/fx_memory.h"
#include "support.h"

namespace {

const char* const kFixtures[] = {"042_1",  "042_3",  "042_8", "042_10",
                                 "042_11", "042_21", "amb_1", "200-2-0"};

std::string DataDir() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../densor/core/tests/jbig2/data/";
}

std::string ReadAll(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

void BM_Ours(benchmark::State& state, std::string path) {
  std::string file = ReadAll(path);
  CFX_Jbig2Codec codec;
  for (auto _ : state) {
    int width = 0, height = 0, pitch = 0;
    uint8_t* buffer = nullptr;
    if (!codec.LoadFileData((const uint8_t*)file.data(), (uint32_t)file.size(), &width, &height,
                            &pitch, &buffer)) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(buffer);
    FX_Free(buffer);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}

void BM_Jbig2dec(benchmark::State& state, std::string path) {
  tolmark::bench::RunPeerCommand(state, "jbig2dec -q -t pbm -o /dev/null '" + path + "'");
}

void BM_Jbig2decStart(benchmark::State& state) {
  tolmark::bench::RunPeerCommand(state, "jbig2dec --version");
}

int Register() {
  for (const char* name : kFixtures) {
    std::string path = DataDir() + name + ".jb2";
    benchmark::RegisterBenchmark((std::string("jbig2/ours/") + name).c_str(), BM_Ours, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("jbig2/jbig2dec/") + name).c_str(), BM_Jbig2dec,
                                 path)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("jbig2/jbig2dec/start-only", BM_Jbig2decStart)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return 0;
}
int dummy = Register();

}  // namespace

BENCHMARK_MAIN();
