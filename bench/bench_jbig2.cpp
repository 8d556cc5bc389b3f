// JBIG2 decoding: our decoder on each conformance bitstream, next to jbig2dec on the same file.
// Both are whole processes (densor_run and jbig2dec, each through a shell) that read the file and
// write the page as PBM; the streams are small, so most of either time is the process's start,
// which `jbig2dec --version` shows on its own. Each row of jbig2dec says whether the two wrote the
// same file. Ours decoding from memory in this process is timed too, with no peer.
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

std::string OutputOf(const char* tool, const std::string& name) {
  return tolmark::bench::ScratchDir() + "/jbig2_" + tool + "_" + name + ".pbm";
}

void BM_OursProcess(benchmark::State& state, std::string name) {
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " jbig2 '" + DataDir() +
                                            name + ".jb2' '" + OutputOf("ours", name) + "'");
}

bool SamePbm(const std::string& name) {
  return ReadAll(OutputOf("jbig2dec", name)) == ReadAll(OutputOf("ours", name));
}

void BM_Jbig2dec(benchmark::State& state, std::string name) {
  const std::string out = OutputOf("jbig2dec", name);
  tolmark::bench::RunPeerCommand(state, "jbig2dec -q -t pbm -o '" + out + "' '" + DataDir() + name + ".jb2'");
  state.SetLabel(SamePbm(name) ? "the same PBM as ours" : "not the PBM ours wrote");
}

void BM_Jbig2decStart(benchmark::State& state) {
  tolmark::bench::RunPeerCommand(state, "jbig2dec --version");
}

}  // namespace

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  for (const char* name : kFixtures) {
    benchmark::RegisterBenchmark((std::string("jbig2/ours-in-memory/") + name).c_str(), BM_Ours,
                                 DataDir() + name + ".jb2")
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    const std::string ours = std::string("jbig2/ours/") + name, peer = std::string("jbig2/jbig2dec/") + name;
    benchmark::RegisterBenchmark(ours.c_str(), BM_OursProcess, name)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(peer.c_str(), BM_Jbig2dec, name)->UseManualTime()->Unit(benchmark::kMillisecond);
    reporter.Compare(ours, peer, [name] { return SamePbm(name) ? "" : "jbig2dec wrote another page than ours"; });
  }
  benchmark::RegisterBenchmark("jbig2/jbig2dec/start-only", BM_Jbig2decStart)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  reporter.Note("jbig2/ours-in-memory rows decode in this process, without start-up or writing: no peer does that.");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
