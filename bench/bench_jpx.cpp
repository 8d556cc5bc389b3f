// JPEG 2000 decoding speed: our decoder (through the codec adapter, single-threaded) next to
// opj_decompress and grk_decompress on the same files. The peers' times include process start-up
// and writing their output image; grk is timed with one thread and with its default thread count.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "support.h"

namespace {

struct Input {
  const char* name;
  const char* options;
};

const Input kInputs[] = {
    {"lossless", ""},
    {"lossless_tiled", "-t 512,512"},
    {"lossy", "-I -r 10"},
    {"lossy_tiled", "-I -r 10 -t 512,512"},
};

std::string Dir() { return tolmark::bench::ScratchDir(); }

// Makes the 4000 x 3000 RGB source once, and each encoded file once.
std::string Prepare(const Input& in) {
  std::string src = Dir() + "/jpx_src.ppm";
  std::string file = Dir() + "/jpx_" + in.name + ".j2k";
  if (FILE* f = fopen(file.c_str(), "rb")) {
    fclose(f);
    return file;
  }
  if (FILE* f = fopen(src.c_str(), "rb"))
    fclose(f);
  else if (std::system(("convert -size 4000x3000 -seed 11 plasma:fractal -blur 0x1 -depth 8 " + src).c_str()) != 0)
    return "";
  std::string cmd = "opj_compress -i " + src + " -o " + file + " " + in.options + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  return file;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void BM_Ours(benchmark::State& state, const Input* in) {
  std::string file = Prepare(*in);
  std::string data = ReadAll(file);
  if (data.empty()) {
    state.SkipWithError("cannot make the input");
    return;
  }
  for (auto _ : state) {
    uint32_t w, h, ch;
    uint8_t* out = nullptr;
    if (!FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), false, &w, &h, &ch,
                              &out)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(out[0]);
    FX_JpxFreeBuffer(out);
  }
}

void BM_Opj(benchmark::State& state, const Input* in) {
  std::string file = Prepare(*in);
  tolmark::bench::RunPeerCommand(state, "opj_decompress -i " + file + " -o " + Dir() + "/jpx_opj_out.ppm");
}

void BM_Grk1(benchmark::State& state, const Input* in) {
  std::string file = Prepare(*in);
  tolmark::bench::RunPeerCommand(state, "grk_decompress -H 1 -i " + file + " -o " + Dir() + "/jpx_grk_out.ppm");
}

void BM_GrkAll(benchmark::State& state, const Input* in) {
  std::string file = Prepare(*in);
  tolmark::bench::RunPeerCommand(state, "grk_decompress -i " + file + " -o " + Dir() + "/jpx_grk_out.ppm");
}

int Register() {
  for (const Input& in : kInputs) {
    std::string n = in.name;
    benchmark::RegisterBenchmark(("jpx/ours/" + n).c_str(), BM_Ours, &in)->Unit(benchmark::kMillisecond)->MinTime(2);
    benchmark::RegisterBenchmark(("jpx/opj_decompress/" + n).c_str(), BM_Opj, &in)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2);
    benchmark::RegisterBenchmark(("jpx/grk_decompress_1thread/" + n).c_str(), BM_Grk1, &in)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2);
    benchmark::RegisterBenchmark(("jpx/grk_decompress/" + n).c_str(), BM_GrkAll, &in)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2);
  }
  return 0;
}
const int registered = Register();

}  // namespace

BENCHMARK_MAIN();
