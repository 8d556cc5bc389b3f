// The page renderer at 150 dpi on the documents of bench/make_render_docs.py: dense text, vector
// charts, large photographs, text in nested Type 3 fonts and two pages in 38 fonts; and on the
// render test's page whose small picture has a soft mask of 34,862 x 4,332 samples. For each, the
// first page and all pages, each run a fresh process that starts, opens the document, renders
// and writes its pictures out (as PPM, the cheapest output of the peers): ours is qnd_render
// (the editor's PDF core, beside this program), next to `mutool draw` and `pdftoppm`. Wall time
// is the benchmark's time; the counter cpu_ms is the processor time of the process, steadier on
// a busy machine. Ratios against mutool are what the render work aims at (1.0 or below).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support.h"

namespace {

const char* const kDocs[] = {"render_text.pdf", "render_vector.pdf", "render_images.pdf", "render_type3.pdf",
                             "render_fonts.pdf", "render_big_mask.pdf"};
const char* const kKinds[] = {"text", "vector", "images", "type3", "fonts", "big-mask"};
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
  const std::string out = tolmark::bench::ScratchDir() + "/render/out";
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
  tolmark::bench::RunPeerCommand(state, cmd);
}

void Register() {
  const char* tools[] = {"ours", "mutool", "pdftoppm"};
  for (int doc = 0; doc < kDocCount; ++doc) {
    for (bool firstPage : {true, false}) {
      // The big-mask document is one page.
      if (!firstPage && doc == kDocCount - 1) continue;
      for (int t = 0; t < 3; ++t) {
        std::string name = std::string("render/") + tools[t] + "/" + kKinds[doc] +
                           (firstPage ? "/first-page" : "/all-pages");
        benchmark::RegisterBenchmark(name.c_str(), BM_Render, doc, firstPage, static_cast<Tool>(t))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
