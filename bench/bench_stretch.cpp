// Stretching a large bitmap with each method in this process, and, where ImageMagick (one thread)
// has the matching filter, ours and ImageMagick as whole processes that read the same raw pixels,
// resize them and write the raw result (densor_run and convert), so that a ratio can be read off
// one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "graphics/fx_dib.h"
#include "support.h"

namespace {

const int kSrcWidth = 4000, kSrcHeight = 3000;

// A photo-like source: smooth gradients with noise.
CFX_Bitmap* Source(int format) {
  static CFX_Bitmap* cache[2] = {nullptr, nullptr};
  int slot = format == FXDIB_Argb ? 1 : 0;
  if (cache[slot]) return cache[slot];
  CFX_Bitmap* b = new CFX_Bitmap;
  b->Create(kSrcWidth, kSrcHeight, format);
  std::mt19937 rng(1);
  int bytes = b->GetBPP() / 8;
  for (int y = 0; y < kSrcHeight; y++) {
    FX_LPBYTE row = b->GetWritableScanline(y);
    for (int x = 0; x < kSrcWidth; x++)
      for (int c = 0; c < bytes; c++)
        row[x * bytes + c] = static_cast<FX_BYTE>((x * (c + 1) / 16 + y / (c + 2) + (rng() & 15)) & 0xff);
  }
  cache[slot] = b;
  return b;
}

void Stretch(benchmark::State& state, int format, int destWidth, int destHeight, int flags) {
  CFX_Bitmap* src = Source(format);
  for (auto _ : state) {
    CFX_Bitmap* out = src->StretchTo(destWidth, destHeight, flags);
    if (!out) {
      state.SkipWithError("stretch failed");
      break;
    }
    benchmark::DoNotOptimize(out->GetBuffer());
    delete out;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSrcWidth) * kSrcHeight);
}

std::string RawInput() {
  static std::string path;
  if (!path.empty()) return path;
  path = tolmark::bench::ScratchDir() + "/stretch_4000x3000.rgb";
  CFX_Bitmap* src = Source(FXDIB_Rgb);
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int y = 0; y < kSrcHeight && f; y++) {
    // Our rows are blue, green, red; ImageMagick's raw "bgr" reads them as they are.
    std::fwrite(src->GetScanline(y), 1, size_t(kSrcWidth) * 3, f);
  }
  if (f) std::fclose(f);
  return path;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

void Peer(benchmark::State& state, const char* filter, int destWidth, int destHeight) {
  std::string in = RawInput();
  std::string out = tolmark::bench::ScratchDir() + "/stretch_out.bgr";
  std::string cmd = "/usr/bin/convert -limit thread 1 -size " + Size(kSrcWidth, kSrcHeight) + " -depth 8 bgr:" + in +
                    " -filter " + filter + " -resize " + Size(destWidth, destHeight) + "! bgr:" + out;
  tolmark::bench::RunPeerCommand(state, cmd);
}

// method: densor_run's name of the flags.
void OursProcess(benchmark::State& state, const char* method, int destWidth, int destHeight) {
  std::string out = tolmark::bench::ScratchDir() + "/stretch_ours_out.bgr";
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " stretch " +
                                            Size(kSrcWidth, kSrcHeight) + " " + RawInput() + " " +
                                            Size(destWidth, destHeight) + " " + method + " " + out);
}

}  // namespace

// Shrinking to a quarter in each direction: area averaging.
BENCHMARK_CAPTURE(Stretch, area_down_rgb, FXDIB_Rgb, 1000, 750, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursProcess, area_down_process, "area", 1000, 750)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stretch, area_down_argb, FXDIB_Argb, 1000, 750, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, area_down_imagemagick_box, "Box", 1000, 750)->UseManualTime()->Unit(benchmark::kMillisecond);
// Shrinking slightly (1.25×): area averaging with two or three taps.
BENCHMARK_CAPTURE(Stretch, area_down_slight_rgb, FXDIB_Rgb, 3200, 2400, 0)->Unit(benchmark::kMillisecond);
// Enlarging by 1.5: bilinear and bicubic.
BENCHMARK_CAPTURE(Stretch, bilinear_up_rgb, FXDIB_Rgb, 6000, 4500, FXDIB_INTERPOL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursProcess, bilinear_up_process, "bilinear", 6000, 4500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, bilinear_up_imagemagick_triangle, "Triangle", 6000, 4500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stretch, bicubic_up_rgb, FXDIB_Rgb, 6000, 4500, FXDIB_BICUBIC_INTERPOL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursProcess, bicubic_up_process, "bicubic", 6000, 4500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, bicubic_up_imagemagick_catrom, "Catrom", 6000, 4500)->UseManualTime()->Unit(benchmark::kMillisecond);
// Nearest pixel, resampled and row-sampled, and mirrored.
BENCHMARK_CAPTURE(Stretch, nearest_down_rgb, FXDIB_Rgb, 1000, 750, FXDIB_NOSMOOTH)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursProcess, nearest_down_process, "nearest", 1000, 750)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, nearest_down_imagemagick_point, "Point", 1000, 750)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stretch, rowsample_down_rgb, FXDIB_Rgb, 1000, 750, FXDIB_DOWNSAMPLE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stretch, area_down_mirrored_rgb, FXDIB_Rgb, -1000, -750, 0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  const char* const pairs[][2] = {{"area_down_process", "area_down_imagemagick_box"},
                                  {"bilinear_up_process", "bilinear_up_imagemagick_triangle"},
                                  {"bicubic_up_process", "bicubic_up_imagemagick_catrom"},
                                  {"nearest_down_process", "nearest_down_imagemagick_point"}};
  // Each pair is a filter of the same kind, not the same filter: the pictures differ slightly.
  for (const auto& pair : pairs)
    reporter.Compare(std::string("OursProcess/") + pair[0], std::string("Peer/") + pair[1],
                     "ImageMagick's " + std::string(std::strrchr(pair[1], '_') + 1) +
                         " filter weighs its taps its own way, on 16-bit samples (Q16)");
  reporter.Note("The rows of Stretch stretch in this process, without start-up, reading or writing: no peer does that.");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
