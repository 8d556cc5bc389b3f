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
//
// After the runs each work is drawn once more by each tool, untimed, and the pictures are set
// side by side page by page (PagesApart): each row of the ratios gives how far apart each two
// tools' pictures are on the page where they are furthest apart, and a "differs:" line follows
// where the tools draw different pictures, or different numbers of pages, or ran different
// numbers of threads.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

const char* const kDocs[] = {"render_text.pdf", "render_vector.pdf", "render_images.pdf", "render_type3.pdf",
                             "render_fonts.pdf", "render_big_mask.pdf"};
const char* const kKinds[] = {"text", "vector", "images", "type3", "fonts", "big-mask"};
// Why the tools' pictures of a document are known to differ, found by drawing variants of it
// (said where they are measured apart).
const char* const kWhyApart[] = {
    nullptr, nullptr, nullptr,
    "MuPDF draws a Type 3 font used inside a Type 3 glyph in a substitute font, letters where the others draw the "
    "nested glyphs (it says \"recursive type3 font\"); ours advances over a space by its glyph's own width (600, "
    "from its d0), which the font's Widths leave out (FirstChar 97), where poppler and MuPDF advance by none; and the "
    "innermost glyphs are under a pixel across, which each renderer draws its own way",
    nullptr, nullptr};
const char* const kTools[] = {"ours", "mutool", "pdftoppm"};
constexpr int kToolCount = 3;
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

// The command that draws pages 1 to last (0: all) of the file at dpi into the folder, each page
// a PPM file whose name ends in its number.
std::string RenderCommand(Tool tool, const std::string& path, int dpi, int last, const std::string& dir) {
  const std::string out = dir + "/page", r = std::to_string(dpi), l = std::to_string(last);
  switch (tool) {
    case Tool::kOurs:
      return tolmark::bench::BesideThisProgram("qnd_render") + " -r " + r + " " + (last ? "-l " + l + " " : "") +
             "-o '" + out + "' '" + path + "'";
    case Tool::kMutool:
      return "mutool draw -q -r " + r + " -o '" + out + "%d.ppm' '" + path + "'" + (last ? " 1-" + l : "");
    case Tool::kPdftoppm:
      break;
  }
  return "pdftoppm -r " + r + " " + (last ? "-f 1 -l " + l + " " : "") + "'" + path + "' '" + out + "'";
}

std::string EmptyFolder(const std::string& dir) { return "mkdir -p '" + dir + "' && rm -f '" + dir + "'/*"; }

// A work: a document, its resolution and its last page (0: all). The path is asked for when the
// work runs, as making it takes a while; missing says why there is none.
struct Work {
  std::function<std::string()> path;
  int dpi, last;
  std::string missing;
};
// By "<kind>/<pages>", the name of the work without "render/<tool>/".
std::map<std::string, Work> g_Works;

// Renders the work's pages, writing each as PPM.
void RenderPages(benchmark::State& state, const std::string& key, Tool tool) {
  const Work& work = g_Works.at(key);
  const std::string path = work.path();
  if (path.empty()) {
    state.SkipWithError(work.missing.c_str());
    return;
  }
  // Each tool writes into a folder of its own, emptied before each run (untimed): none of them
  // then replaces files, its own or another's, whose data the system may still be writing out.
  const std::string dir = tolmark::bench::ScratchDir() + "/render/out-" + kTools[static_cast<int>(tool)];
  tolmark::bench::RunPeerCommand(state, RenderCommand(tool, path, work.dpi, work.last, dir), EmptyFolder(dir));
}

// A page drawn as PPM: 8-bit red, green and blue.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const std::string& path, Picture& picture) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &picture.width, &picture.height, &maxval) == 3 && maxval == 255 &&
            picture.width > 0 && picture.height > 0 && std::fgetc(f) != EOF;
  if (ok) {
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    ok = std::fread(picture.rgb.data(), 1, picture.rgb.size(), f) == picture.rgb.size();
  }
  std::fclose(f);
  return ok;
}

// How far apart two drawn pages are: the darkness (255 less the sample) of each block of 8 x 8
// pixels in each colour channel, summed over the page, and the share of it by which the two
// pictures' blocks differ (0 the same, 1 nothing in common); -1 when their sizes differ by more
// than two pixels (a rounding of the page's size at the resolution). Blocks even out the edges
// that each renderer smooths its own way and glyphs set a pixel apart: drawing the same pictures,
// any two of these tools came within 23% on every one of the first 20 pages of each manual,
// while the Type 3 pages, drawn with glyphs in other places or of other kinds, came 48% apart or
// more.
double PagesApart(const Picture& a, const Picture& b) {
  if (std::abs(a.width - b.width) > 2 || std::abs(a.height - b.height) > 2) return -1;
  constexpr int kBlock = 8;
  const int w = std::min(a.width, b.width) / kBlock * kBlock, h = std::min(a.height, b.height) / kBlock * kBlock;
  double differing = 0, dark = 0;
  std::vector<long> sums(static_cast<size_t>(w / kBlock) * 3 * 2);
  for (int by = 0; by < h; by += kBlock) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = by; y < by + kBlock; ++y) {
      const uint8_t* pa = &a.rgb[static_cast<size_t>(y) * a.width * 3];
      const uint8_t* pb = &b.rgb[static_cast<size_t>(y) * b.width * 3];
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t at = (static_cast<size_t>(x / kBlock) * 3 + c) * 2;
          sums[at] += pa[x * 3 + c];
          sums[at + 1] += pb[x * 3 + c];
        }
    }
    const long white = 255L * kBlock * kBlock;
    for (size_t i = 0; i < sums.size(); i += 2) {
      differing += static_cast<double>(std::labs(sums[i] - sums[i + 1]));
      dark += static_cast<double>(white - std::min(sums[i], sums[i + 1]));
    }
  }
  return dark > 0 ? differing / dark : 0;
}

// Beyond this share the pictures count as different (see PagesApart).
constexpr double kApart = 0.30;

// The PPM files a tool wrote into a folder, by page number (the digits before ".ppm").
std::map<int, std::string> PageFiles(const std::string& dir) {
  std::map<int, std::string> pages;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".ppm") != 0) continue;
      size_t start = name.size() - 4;
      while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
      if (start < name.size() - 4) pages[std::atoi(name.c_str() + start)] = dir + "/" + name;
    }
    closedir(d);
  }
  return pages;
}

// How the three tools' pictures of a work compare: for each two of them (ours and mutool, ours and
// pdftoppm, mutool and pdftoppm), the greatest PagesApart over the pages and its page, and what
// else differs (pages drawn, sizes); drawn is false when a tool failed.
struct Comparison {
  bool drawn = false;
  double apart[3] = {0, 0, 0};
  int page[3] = {0, 0, 0};
  std::string other;
};
const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

Comparison ComparePictures(const Work& work) {
  Comparison result;
  const std::string path = work.path();
  if (path.empty()) return result;
  std::map<int, std::string> pages[kToolCount];
  for (int t = 0; t < kToolCount; ++t) {
    const std::string dir = tolmark::bench::ScratchDir() + "/render/compare-" + kTools[t];
    const std::string command = EmptyFolder(dir) + " && " + RenderCommand(static_cast<Tool>(t), path, work.dpi, work.last, dir);
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return result;
    pages[t] = PageFiles(dir);
  }
  result.drawn = true;
  for (int t = 1; t < kToolCount; ++t) {
    if (pages[t].size() != pages[0].size())
      result.other += std::string(result.other.empty() ? "" : "; ") + "ours drew " + std::to_string(pages[0].size()) +
                      " pages, " + kTools[t] + " " + std::to_string(pages[t].size());
  }
  for (const auto& page : pages[0]) {
    Picture pictures[kToolCount];
    bool read = ReadPpm(page.second, pictures[0]);
    for (int t = 1; t < kToolCount && read; ++t) {
      auto it = pages[t].find(page.first);
      read = it != pages[t].end() && ReadPpm(it->second, pictures[t]);
    }
    if (!read) continue;
    for (int p = 0; p < 3; ++p) {
      const Picture& a = pictures[kPairs[p][0]];
      const Picture& b = pictures[kPairs[p][1]];
      const double apart = PagesApart(a, b);
      if (apart < 0) {
        char text[160];
        std::snprintf(text, sizeof text, "page %d is %d x %d pixels in %s, %d x %d in %s", page.first, a.width, a.height,
                      kTools[kPairs[p][0]], b.width, b.height, kTools[kPairs[p][1]]);
        result.other += std::string(result.other.empty() ? "" : "; ") + text;
      } else if (apart > result.apart[p]) {
        result.apart[p] = apart;
        result.page[p] = page.first;
      }
    }
  }
  return result;
}

// Repetitions, whose medians the ratios take: on a busy machine single runs stray.
void Repeated(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
}

void Register(const std::string& key, const Work& work) {
  g_Works[key] = work;
  for (int t = 0; t < kToolCount; ++t) {
    const std::string name = std::string("render/") + kTools[t] + "/" + key;
    Repeated(benchmark::RegisterBenchmark(name.c_str(), RenderPages, key, static_cast<Tool>(t)));
  }
}

void Register() {
  for (int doc = 0; doc < kDocCount; ++doc) {
    for (bool firstPage : {true, false}) {
      // The big-mask document is one page.
      if (!firstPage && doc == kDocCount - 1) continue;
      Register(std::string(kKinds[doc]) + (firstPage ? "/first-page" : "/all-pages"),
               {[doc] { return DocPath(kDocs[doc]); }, 150, firstPage ? 1 : 0,
                "cannot make the input (reportlab, convert, img2pdf)"});
    }
  }
  for (const Manual& manual : kManuals) {
    Register(std::string(kManualPrefix) + manual.name + "/first-" + std::to_string(kManualPages) + "-pages-" +
                 std::to_string(kManualDpi) + "dpi",
             {[&manual] { return ManualPath(manual); }, kManualDpi, kManualPages,
              std::string("not installed: ") + manual.path + " (./build.sh bench installs it)"});
  }
}

// Why the tools' pictures of a work are known to differ, or null.
const char* WhyApart(const std::string& key) {
  for (int doc = 0; doc < kDocCount; ++doc)
    if (key.compare(0, key.find('/'), kKinds[doc]) == 0) return kWhyApart[doc];
  return nullptr;
}

// The console's report, and at the end each work's ratios of ours to the peers' times: the
// medians of the repetitions (of a single run where there are none), wall time and processor
// time; how far apart the tools' pictures are; and what differs between the tools' work.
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
      auto threads = run.counters.find("threads");
      m_times[name.substr(kind)][name.substr(tool, kind - tool - 1)] = {
          run.GetAdjustedRealTime(), cpu != run.counters.end() ? cpu->second.value : 0,
          threads != run.counters.end() ? static_cast<int>(threads->second.value) : 0};
    }
  }
  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    std::printf("\nours / peer, medians: %-26s %18s %18s   %s\n", "", "mutool wall (cpu)", "pdftoppm wall (cpu)",
                "pictures apart: ours-mutool ours-pdftoppm mutool-pdftoppm");
    // Over the manuals, per peer: the sums of the logarithms of the wall and processor ratios,
    // their count, and the least and greatest wall ratio.
    struct Spread {
      double logWall = 0, logCpu = 0, least = 1e9, most = 0;
      int count = 0;
    } manuals[2];
    std::vector<std::string> differs;
    for (const auto& work : m_times) {
      auto ours = work.second.find("ours");
      if (ours == work.second.end()) continue;
      const bool manual = work.first.rfind(kManualPrefix, 0) == 0;
      std::printf("  %-44s", work.first.c_str());
      int p = 0;
      std::string threads;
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
          const std::string t = tolmark::bench::ThreadsDiffer(ours->second.threads, peer, theirs->second.threads);
          if (!t.empty()) threads += (threads.empty() ? "" : "; ") + t;
        }
        p++;
      }
      const Comparison pictures = ComparePictures(g_Works.at(work.first));
      if (pictures.drawn)
        std::printf("   %14.0f%% %13.0f%% %15.0f%%\n", pictures.apart[0] * 100, pictures.apart[1] * 100,
                    pictures.apart[2] * 100);
      else
        std::printf("   %s\n", "not drawn by every tool");
      std::string note = threads;
      if (!pictures.other.empty()) note += (note.empty() ? "" : "; ") + pictures.other;
      if (pictures.apart[0] > kApart || pictures.apart[1] > kApart || pictures.apart[2] > kApart) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "the pictures differ (darkness apart in 8-pixel blocks, beyond %.0f%% on some page): ours and "
                      "mutool %.0f%% (page %d), ours and pdftoppm %.0f%% (page %d), mutool and pdftoppm %.0f%% (page %d)",
                      kApart * 100, pictures.apart[0] * 100, pictures.page[0], pictures.apart[1] * 100, pictures.page[1],
                      pictures.apart[2] * 100, pictures.page[2]);
        note += (note.empty() ? "" : "; ") + std::string(text);
        if (const char* why = WhyApart(work.first)) note += std::string("; ") + why;
      }
      if (!note.empty()) differs.push_back(work.first + ": " + note);
    }
    if (manuals[0].count + manuals[1].count > 0) {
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
    for (const std::string& d : differs) std::printf("differs: %s\n", d.c_str());
    if (!tolmark::bench::CanCountThreads()) std::printf("The threads were not counted: strace is missing or may not trace.\n");
  }

 private:
  struct Figures {
    double wall, cpu;
    int threads;
  };
  std::map<std::string, std::map<std::string, Figures>> m_times;  // work, tool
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
