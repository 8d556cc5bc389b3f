// The page renderer at 150 dpi on the documents of bench/make_render_docs.py: dense text, vector
// charts, large photographs, text in nested Type 3 fonts and two pages in 38 fonts; and on the
// render test's page whose small picture has a soft mask of 34,862 x 4,332 samples. For each, the
// first page and all pages, each run a fresh process that starts, opens the document, renders
// and writes its pictures out (as PPM, the cheapest output of the peers): ours is qnd_render
// (the editor's PDF core, beside this program), next to `mutool draw` and `pdftoppm`. Wall time
// is the benchmark's time; the counter cpu_ms is the processor time of the process, steadier on
// a busy machine. Each is repeated, and at the end the ratios of ours to each peer are printed
// from the medians; ratios against mutool are what the render work aims at. The same is done on
// real documents, Debian's manuals in PDF (./build.sh bench installs their packages), the first
// 20 pages of each at 100 dpi, with the geometric mean of their ratios.
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
// The works on manuals are named "manual-<name>/...".
const char* const kManualPrefix = "manual-";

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

// Manuals that Debian's documentation packages install, some compressed: text set by pdfTeX,
// Microsoft Word and Apache FOP, with figures, tables and links.
struct Manual {
  const char* name;
  const char* path;
};
const Manual kManuals[] = {
    {"bzip2", "/usr/share/doc/bzip2/manual.pdf.gz"},
    {"libtasn1", "/usr/share/doc/libtasn1-doc/libtasn1.pdf"},
    {"nettle", "/usr/share/doc/nettle-dev/nettle.pdf.gz"},
    {"fontconfig", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"},
    {"zlib-crc", "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"},
    {"lcms2-api", "/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz"},
    {"lcms2-plugins", "/usr/share/doc/liblcms2-dev/LittleCMS2.14 Plugin API.pdf.gz"},
    {"lcms2-tutorial", "/usr/share/doc/liblcms2-dev/LittleCMS2.14 tutorial.pdf.gz"},
    {"gnuplot", "/usr/share/doc/gnuplot/gnuplot.pdf"},
    {"asymptote", "/usr/share/doc/asymptote/asymptote.pdf"},
    {"asymptote-cad", "/usr/share/doc/asymptote/CAD.pdf"},
    {"asymptote-latex", "/usr/share/doc/asymptote/asy-latex.pdf"},
    {"r-faq", "/usr/share/doc/r-doc-pdf/manual/R-FAQ.pdf"},
    {"r-admin", "/usr/share/doc/r-doc-pdf/manual/R-admin.pdf"},
    {"r-data", "/usr/share/doc/r-doc-pdf/manual/R-data.pdf"},
    {"r-exts", "/usr/share/doc/r-doc-pdf/manual/R-exts.pdf"},
    {"r-intro", "/usr/share/doc/r-doc-pdf/manual/R-intro.pdf"},
    {"r-ints", "/usr/share/doc/r-doc-pdf/manual/R-ints.pdf"},
    {"r-lang", "/usr/share/doc/r-doc-pdf/manual/R-lang.pdf"},
    {"valgrind", "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"},
};
constexpr int kManualPages = 20;
constexpr int kManualDpi = 100;

// The manual as a plain PDF in the scratch folder (unpacked once); empty when it is not installed.
std::string ManualPath(const Manual& manual) {
  const std::string dir = tolmark::bench::ScratchDir() + "/render/manuals";
  const std::string path = dir + "/" + manual.name + ".pdf";
  if (access(path.c_str(), R_OK) == 0) return path;
  if (access(manual.path, R_OK) != 0) return "";
  const std::string cmd = "mkdir -p '" + dir + "' && zcat -f '" + manual.path + "' >'" + path + ".part' && mv '" +
                          path + ".part' '" + path + "'";
  return std::system(cmd.c_str()) == 0 ? path : "";
}

enum class Tool { kOurs, kMutool, kPdftoppm };

// Renders pages 1 to last (0: all) of the file at dpi, writing each as PPM.
void RenderPages(benchmark::State& state, const std::string& path, int dpi, int last, Tool tool) {
  // Each tool writes into a folder of its own, emptied before each run (untimed): none of them
  // then replaces files, its own or another's, whose data the system may still be writing out.
  const std::string dir = tolmark::bench::ScratchDir() + "/render/out-" + kTools[static_cast<int>(tool)];
  const std::string out = dir + "/page", r = std::to_string(dpi), l = std::to_string(last);
  std::string cmd;
  switch (tool) {
    case Tool::kOurs:
      cmd = tolmark::bench::BesideThisProgram("qnd_render") + " -r " + r + " " + (last ? "-l " + l + " " : "") +
            "-o '" + out + "' '" + path + "'";
      break;
    case Tool::kMutool:
      cmd = "mutool draw -q -r " + r + " -o '" + out + "%d.ppm' '" + path + "'" + (last ? " 1-" + l : "");
      break;
    case Tool::kPdftoppm:
      cmd = "pdftoppm -r " + r + " " + (last ? "-f 1 -l " + l + " " : "") + "'" + path + "' '" + out + "'";
      break;
  }
  tolmark::bench::RunPeerCommand(state, cmd, "mkdir -p '" + dir + "' && rm -f '" + dir + "'/*");
}

void BM_Render(benchmark::State& state, int doc, bool firstPage, Tool tool) {
  std::string path = DocPath(kDocs[doc]);
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab, convert, img2pdf)");
    return;
  }
  RenderPages(state, path, 150, firstPage ? 1 : 0, tool);
}

void BM_RenderManual(benchmark::State& state, int manual, Tool tool) {
  std::string path = ManualPath(kManuals[manual]);
  if (path.empty()) {
    state.SkipWithError((std::string("not installed: ") + kManuals[manual].path + " (./build.sh bench installs it)").c_str());
    return;
  }
  RenderPages(state, path, kManualDpi, kManualPages, tool);
}

// Repetitions, whose medians the ratios take: on a busy machine single runs stray.
void Repeated(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
}

void Register() {
  for (int doc = 0; doc < kDocCount; ++doc) {
    for (bool firstPage : {true, false}) {
      // The big-mask document is one page.
      if (!firstPage && doc == kDocCount - 1) continue;
      for (int t = 0; t < 3; ++t) {
        std::string name = std::string("render/") + kTools[t] + "/" + kKinds[doc] +
                           (firstPage ? "/first-page" : "/all-pages");
        Repeated(benchmark::RegisterBenchmark(name.c_str(), BM_Render, doc, firstPage, static_cast<Tool>(t)));
      }
    }
  }
  for (int m = 0; m < static_cast<int>(sizeof kManuals / sizeof kManuals[0]); ++m) {
    for (int t = 0; t < 3; ++t) {
      std::string name = std::string("render/") + kTools[t] + "/" + kManualPrefix + kManuals[m].name + "/first-" +
                         std::to_string(kManualPages) + "-pages-" + std::to_string(kManualDpi) + "dpi";
      Repeated(benchmark::RegisterBenchmark(name.c_str(), BM_RenderManual, m, static_cast<Tool>(t)));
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
    std::printf("\nours / peer, medians: %-26s %18s %18s\n", "", "mutool wall (cpu)", "pdftoppm wall (cpu)");
    // Over the manuals, per peer: the sums of the logarithms of the wall and processor ratios,
    // their count, and the least and greatest wall ratio.
    struct Spread {
      double logWall = 0, logCpu = 0, least = 1e9, most = 0;
      int count = 0;
    } manuals[2];
    for (const auto& work : m_times) {
      auto ours = work.second.find("ours");
      if (ours == work.second.end()) continue;
      const bool manual = work.first.rfind(kManualPrefix, 0) == 0;
      std::printf("  %-44s", work.first.c_str());
      int p = 0;
      for (const char* peer : {"mutool", "pdftoppm"}) {
        auto theirs = work.second.find(peer);
        if (theirs == work.second.end() || theirs->second.wall <= 0 || theirs->second.cpu <= 0) {
          std::printf(" %18s", "-");
        } else {
          const double wall = ours->second.wall / theirs->second.wall, cpu = ours->second.cpu / theirs->second.cpu;
          std::printf("       %5.2f (%4.2f)", wall, cpu);
          if (manual) {
            Spread& m = manuals[p];
            m.logWall += std::log(wall), m.logCpu += std::log(cpu), m.count++;
            m.least = std::min(m.least, wall), m.most = std::max(m.most, wall);
          }
        }
        p++;
      }
      std::printf("\n");
    }
    if (manuals[0].count + manuals[1].count == 0) return;
    std::printf("  %-44s", "manuals: geometric mean");
    for (const Spread& m : manuals) {
      if (m.count == 0) std::printf(" %18s", "-");
      else std::printf("       %5.2f (%4.2f)", std::exp(m.logWall / m.count), std::exp(m.logCpu / m.count));
    }
    std::printf("\n  %-44s", "manuals: least and greatest wall ratio");
    for (const Spread& m : manuals) {
      if (m.count == 0) std::printf(" %18s", "-");
      else std::printf("        %4.2f - %4.2f", m.least, m.most);
    }
    std::printf("\n  (%d of %zu manuals measured)\n", std::max(manuals[0].count, manuals[1].count),
                sizeof kManuals / sizeof kManuals[0]);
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
