// JPEG 2000 decoding speed: our decoder (through the codec adapter) next to opj_decompress and
// grk_decompress on the same 12-megapixel files, lossless (5/3) and lossy (9/7), whole and in
// tiles of 512 x 512. Each input is decoded in rounds, every round running all four side by side:
// ours on one thread, `opj_decompress` (one thread without -threads), and ours and
// `grk_decompress -H n` both told to use n threads, n being ours' default (one per processor).
// The medians give the two ratios the decoder aims at: ours on one thread / OpenJPEG on one thread
// (at most 0.5), and ours / Grok on n threads (at most 1.0). All four are whole processes (ours is
// densor_run) that read the file, decode it and write the image as PPM, so every time includes
// start-up and writing 36 MB; the processor times count every thread. After the rounds each
// command runs once more to count the threads it ran, and where a peer ran more or fewer than ours
// a "differs:" line says so (Grok starts its -H workers beside its first thread, and twice as many
// on tiled input). The load average is printed before and after: on a busy machine the
// multi-threaded times say little, and the ratios are given in processor time too, which waiting
// for a processor does not swell.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Rounds per input (TOLMARK_BENCH_ROUNDS, else 5).
int Rounds() {
  const char* r = std::getenv("TOLMARK_BENCH_ROUNDS");
  const int n = r ? std::atoi(r) : 5;
  return n > 0 ? n : 5;
}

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

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

enum { kOurs1, kOurs, kOpj1, kGrk, kTools };
const char* const kToolNames[kTools] = {"ours_1thread", "ours", "opj_1thread", "grk"};

// The threads ours decodes on by default, which Grok is told to use too.
int Threads() {
  static const int n = CFX_JpxCodec().GetThreadCount();
  return n;
}

struct Result {
  std::string name;
  double median_ms[kTools];
  double median_cpu_ms[kTools];
  int threads[kTools];  // as counted; -1 when they could not be
};
std::vector<Result> g_results;

void BM_Ratios(benchmark::State& state, const Input* in) {
  const std::string file = Prepare(*in);
  if (file.empty()) {
    state.SkipWithError("cannot make the input (convert, opj_compress)");
    return;
  }
  const std::string ours = tolmark::bench::BesideThisProgram("densor_run") + " jpx ", n = std::to_string(Threads());
  const std::string ours1 = ours + "-threads 1 " + file + " " + Dir() + "/jpx_ours1_out.ppm";
  const std::string oursAll = ours + "-threads " + n + " " + file + " " + Dir() + "/jpx_ours_out.ppm";
  // Without -threads: with -threads 1 OpenJPEG starts a worker beside its first thread, two in all.
  const std::string opj = "opj_decompress -i " + file + " -o " + Dir() + "/jpx_opj_out.ppm";
  const std::string grk = "grk_decompress -H " + n + " -i " + file + " -o " + Dir() + "/jpx_grk_out.ppm";
  const std::string* const commands[kTools] = {&ours1, &oursAll, &opj, &grk};
  for (auto _ : state) {
    std::vector<double> times[kTools], cpu_times[kTools];
    for (int r = 0; r < Rounds(); r++) {
      double cpu[kTools];
      const double t[kTools] = {tolmark::bench::TimeCommand(ours1, &cpu[kOurs1]),
                                tolmark::bench::TimeCommand(oursAll, &cpu[kOurs]),
                                tolmark::bench::TimeCommand(opj, &cpu[kOpj1]),
                                tolmark::bench::TimeCommand(grk, &cpu[kGrk])};
      for (int k = 0; k < kTools; k++) {
        if (t[k] < 0) {
          state.SkipWithError((std::string(kToolNames[k]) + " failed").c_str());
          return;
        }
        times[k].push_back(t[k]);
        cpu_times[k].push_back(cpu[k]);
      }
    }
    // The same image written: PPM files of one size but for their headers (OpenJPEG's has a
    // comment; the samples of a lossy file may differ by rounding).
    if (std::labs(FileSize(Dir() + "/jpx_ours_out.ppm") - FileSize(Dir() + "/jpx_opj_out.ppm")) > 64) {
      state.SkipWithError("ours and opj_decompress wrote images of different sizes");
      return;
    }
    Result res;
    res.name = in->name;
    for (int k = 0; k < kTools; k++) {
      res.median_ms[k] = Median(times[k]) * 1000;
      res.median_cpu_ms[k] = Median(cpu_times[k]) * 1000;
      res.threads[k] = tolmark::bench::ThreadsOfCommand(*commands[k]);
      state.counters[std::string(kToolNames[k]) + "_ms"] = res.median_ms[k];
    }
    state.counters["ours_1thread/opj"] = res.median_ms[kOurs1] / res.median_ms[kOpj1];
    state.counters["ours_1thread/opj_cpu"] = res.median_cpu_ms[kOurs1] / res.median_cpu_ms[kOpj1];
    state.counters["ours/grk"] = res.median_ms[kOurs] / res.median_ms[kGrk];
    state.counters["ours/grk_cpu"] = res.median_cpu_ms[kOurs] / res.median_cpu_ms[kGrk];
    state.SetIterationTime(res.median_ms[kOurs] / 1000);
    g_results.push_back(res);
  }
}

std::string LoadAverage() {
  double load[3];
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const Input& in : kInputs)
    benchmark::RegisterBenchmark(("jpx/ratios/" + std::string(in.name)).c_str(), BM_Ratios, &in)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
  const std::string load_before = LoadAverage();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printf("\nJPEG 2000 decode, 4000 x 3000 RGB, medians of %d rounds (load average before %s, after %s)\n",
         Rounds(), load_before.c_str(), LoadAverage().c_str());
  const std::string n = std::to_string(Threads()) + " thr";
  printf("%-16s %10s %10s %10s %10s   %17s %11s %11s %11s\n", "input", "ours 1 thr", ("ours " + n).c_str(),
         "opj 1 thr", ("grk " + n).c_str(), "ours 1 thr / opj", "(CPU time)", "ours / grk", "(CPU time)");
  // The four ratio columns, and their geometric means over the inputs.
  tolmark::bench::GeometricMean means[4];
  for (const Result& r : g_results) {
    const double ratios[4] = {r.median_ms[kOurs1] / r.median_ms[kOpj1], r.median_cpu_ms[kOurs1] / r.median_cpu_ms[kOpj1],
                              r.median_ms[kOurs] / r.median_ms[kGrk], r.median_cpu_ms[kOurs] / r.median_cpu_ms[kGrk]};
    for (int i = 0; i < 4; i++) means[i].Add(ratios[i]);
    printf("%-16s %8.0f ms %7.0f ms %7.0f ms %7.0f ms   %17.2f %11.2f %11.2f %11.2f\n", r.name.c_str(),
           r.median_ms[kOurs1], r.median_ms[kOurs], r.median_ms[kOpj1], r.median_ms[kGrk], ratios[0], ratios[1],
           ratios[2], ratios[3]);
  }
  if (means[0].Count() > 1)
    printf("%-16s %64.2f %11.2f %11.2f %11.2f\n", "geometric mean", means[0].Value(), means[1].Value(), means[2].Value(),
           means[3].Value());
  printf("Every column is a whole process: start, read, decode, write the PPM.\n");
  for (const Result& r : g_results) {
    std::string differs = tolmark::bench::ThreadsDiffer(r.threads[kOurs1], "opj_decompress", r.threads[kOpj1]);
    const std::string many = tolmark::bench::ThreadsDiffer(r.threads[kOurs], "grk_decompress -H " + std::to_string(Threads()),
                                                           r.threads[kGrk]);
    if (!many.empty()) differs += (differs.empty() ? "" : "; ") + many;
    if (!differs.empty()) printf("differs: %s: %s\n", r.name.c_str(), differs.c_str());
  }
  if (!tolmark::bench::CanCountThreads()) printf("The threads were not counted: strace is missing or may not trace.\n");
  return 0;
}
