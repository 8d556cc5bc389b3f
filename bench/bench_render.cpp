// The page renderer at 150 dpi on the documents of bench/make_render_docs.py: dense text, vector
// charts, large photographs, text in nested Type 3 fonts and two pages in 38 fonts; and on the
// render test's page whose small picture has a soft mask of 34,862 x 4,332 samples. For each, the
// first page and all pages, each run a fresh process that starts, opens the document, renders
// and writes its pictures out (as PPM, the cheapest output of the peers): ours is qnd_render
// (the editor's PDF core, beside this program), next to `mutool draw` and `pdftoppm`. Wall time
// is the benchmark's time; the counter cpu_ms is the processor time of the process, steadier on
// a busy machine. Each is repeated, and at the end the ratios of ours to each peer are printed
// from the medians; ratios against mutool are what the render work aims at.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

const char* const kDocs[] = {"render_text.pdf", "render_vector.pdf", "render_images.pdf", "render_type3.pdf",
                             "render_fonts.pdf", "render_big_mask.pdf"};
const char* const kKinds[] = {"text", "vector", "images", "type3", "fonts", "big-mask"};
const char* const kTools[] = {"ours", "mutool", "pdftoppm"};
constexpr int kDocCount = 6;

// The documents, made once in the scratch folder; empty when a tool is missing. The big-mask page
// is the render test's own fixture (a 2 x 2 picture under a one-bit soft mask of 34,862 x 4,332
// samples), made by the test's script.
std::string DocPath(const char* name) {
  const std::string dir = tolmark::bench::ScratchDir() + "/render";
  const std::string path = dir + "/" + name;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    fclose(f);
    return path;
  }
  // Debian's Python, which has reportlab, when there is one.
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string cmd = std::string(name) == "render_big_mask.pdf"
                        ? "mkdir -p '" + dir + "' && " + python + " " + TOLMARK_SOURCE_ROOT +
                              "/quandorcore/tests/render/big_mask.py '" + path + "'"
                        : python + " " + TOLMARK_SOURCE_ROOT + "/bench/make_render_docs.py '" + dir + "'";
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return "";
  return path;
}

// qnd_render, built beside this program.
std::string OurRenderer() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "qnd_render";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + "qnd_render";
}

enum class Tool { kOurs, kMutool, kPdftoppm };

void BM_Render(benchmark::State& state, int doc, bool firstPage, Tool tool) {
  std::string path = DocPath(kDocs[doc]);
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab, convert, img2pdf)");
    return;
  }
  // Each tool writes into a folder of its own, emptied before each run (untimed): none of them
  // then replaces files, its own or another's, whose data the system may still be writing out.
  const std::string dir = tolmark::bench::ScratchDir() + "/render/out-" + kTools[static_cast<int>(tool)];
  const std::string out = dir + "/page";
  std::string cmd;
  switch (tool) {
    case Tool::kOurs:
      cmd = OurRenderer() + " -r 150 " + (firstPage ? "-l 1 " : "") + "-o '" + out + "' '" + path + "'";
      break;
    case Tool::kMutool:
      cmd = "mutool draw -q -r 150 -o '" + out + "%d.ppm' '" + path + "'" + (firstPage ? " 1" : "");
      break;
    case Tool::kPdftoppm:
      cmd = "pdftoppm -r 150 " + std::string(firstPage ? "-f 1 -l 1 " : "") + "'" + path + "' '" + out + "'";
      break;
  }
  tolmark::bench::RunPeerCommand(state, cmd, "mkdir -p '" + dir + "' && rm -f '" + dir + "'/*");
}

void Register() {
  for (int doc = 0; doc < kDocCount; ++doc) {
    for (bool firstPage : {true, false}) {
      // The big-mask document is one page.
      if (!firstPage && doc == kDocCount - 1) continue;
      for (int t = 0; t < 3; ++t) {
        std::string name = std::string("render/") + kTools[t] + "/" + kKinds[doc] +
                           (firstPage ? "/first-page" : "/all-pages");
        // Repetitions, whose medians the ratios take: on a busy machine single runs stray.
        benchmark::RegisterBenchmark(name.c_str(), BM_Render, doc, firstPage, static_cast<Tool>(t))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5);
      }
    }
  }
}

// The console's report, and at the end each work's ratios of ours to the peers' times: the
// medians of the repetitions (of a single run where there are none), wall time and processor
// time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      // "render/<tool>/<kind>/<page>" and what the library appends.
      std::string name = run.run_name.function_name;
      size_t tool = name.find('/') + 1, kind = name.find('/', tool) + 1;
      auto cpu = run.counters.find("cpu_ms");
      m_times[name.substr(kind)][name.substr(tool, kind - tool - 1)] = {
          run.GetAdjustedRealTime(), cpu != run.counters.end() ? cpu->second.value : 0};
    }
  }
  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    std::printf("\nours / peer, medians: %-22s %18s %18s\n", "", "mutool wall (cpu)", "pdftoppm wall (cpu)");
    for (const auto& work : m_times) {
      auto ours = work.second.find("ours");
      if (ours == work.second.end()) continue;
      std::printf("  %-40s", work.first.c_str());
      for (const char* peer : {"mutool", "pdftoppm"}) {
        auto theirs = work.second.find(peer);
        if (theirs == work.second.end() || theirs->second.wall <= 0 || theirs->second.cpu <= 0)
          std::printf(" %18s", "-");
        else
          std::printf("       %5.2f (%4.2f)", ours->second.wall / theirs->second.wall,
                      ours->second.cpu / theirs->second.cpu);
      }
      std::printf("\n");
    }
  }

 private:
  struct Times {
    double wall, cpu;
  };
  std::map<std::string, std::map<std::string, Times>> m_times;  // work, tool
};

}  // namespace

int main(int argc, char** argv) {
  Register();
  // The repetitions of all benchmarks interleaved, in random order, so that the machine's load
  // as it changes weighs on ours and the peers alike (unless the command line says otherwise).
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  for (char* arg : args) given = given || std::string(arg).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!given) args.insert(args.begin() + 1, &interleave[0]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
