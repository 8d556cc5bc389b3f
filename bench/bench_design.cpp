// Page design: a one-page PDF watermark stamped on every page of a generated 1,000-page document
// (bench/make_design_docs.py), then saved, next to `qpdf --overlay` of the same page on the same
// document. Both are whole processes that start, read the two files, stamp every page and write
// the result: ours (densor_run) walks the pages as the document view's watermark command does
// (parse, stamp, write back). Each is repeated, and the ratios are those of the medians.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support.h"

namespace {

std::string Input(const char* name) {
  const std::string dir = tolmark::bench::ScratchDir() + "/design";
  const std::string path = dir + "/" + name;
  if (access(path.c_str(), R_OK) == 0) return path;
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string cmd = python + " " + TOLMARK_SOURCE_ROOT + "/bench/make_design_docs.py '" + dir + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  return path;
}

// Ours as a whole process (densor_run): it loads the core, the document and the stamp, walks the
// pages as the document view's watermark command does (parse, stamp, write back) and saves.
void BM_Ours(benchmark::State& state) {
  std::string pages = Input("design_pages.pdf"), watermark = Input("design_watermark.pdf");
  if (pages.empty() || watermark.empty()) {
    state.SkipWithError("cannot make the inputs (reportlab)");
    return;
  }
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " watermark '" + pages +
                                            "' '" + watermark + "' '" + tolmark::bench::ScratchDir() +
                                            "/design/ours.pdf'");
}

void BM_QpdfOverlay(benchmark::State& state) {
  std::string pages = Input("design_pages.pdf"), watermark = Input("design_watermark.pdf");
  if (pages.empty() || watermark.empty()) {
    state.SkipWithError("cannot make the inputs");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/design/qpdf.pdf";
  tolmark::bench::RunPeerCommand(state, "qpdf '" + pages + "' --overlay '" + watermark + "' --repeat=1 -- '" + out + "'");
}

std::string Megabytes(const std::string& path) {
  struct stat st;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0.0);
  return text;
}

}  // namespace

BENCHMARK(BM_Ours)
    ->Name("design/watermark-1000-pages/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QpdfOverlay)
    ->Name("design/watermark-1000-pages/qpdf-overlay")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("design/watermark-1000-pages/ours", "design/watermark-1000-pages/qpdf-overlay", [] {
    const std::string dir = tolmark::bench::ScratchDir() + "/design/";
    return "ours parses every page's content and adds the stamp turned by 45 degrees at half opacity, marked as a "
           "watermark; qpdf makes each page's content a form of its own and draws the stamp upright and "
           "opaque over it. Ours wrote " + Megabytes(dir + "ours.pdf") + ", qpdf " + Megabytes(dir + "qpdf.pdf");
  });
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
