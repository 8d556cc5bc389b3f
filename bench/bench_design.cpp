// Page design: a one-page PDF watermark stamped on every page of a generated 1,000-page document
// (bench/make_design_docs.py), then saved, next to `qpdf --overlay` of the same page on the same
// document. Ours loads the document, walks its pages as the document view's watermark command
// does (parse, stamp, write back) and saves; qpdf also starts a process, whose start alone is timed
// beside it. Both write their file. Each is repeated, and the ratios are those of the medians.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "qndcore/QndCore.h"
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

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void BM_Ours(benchmark::State& state) {
  std::string pages = Input("design_pages.pdf"), watermark = Input("design_watermark.pdf");
  if (pages.empty() || watermark.empty()) {
    state.SkipWithError("cannot make the inputs (reportlab)");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/design/ours.pdf";
  PDF_LoadSDK();
  for (auto _ : state) {
    IQndCore_Document* doc = DERIR_NewDocument();
    if (doc->Load(Wide(pages).c_str(), 0) != QNDCORE_LOAD_OK) {
      state.SkipWithError("cannot load the document");
      DERIR_ReleaseDocument(doc);
      break;
    }
    IQndCore_PageDesign* design = doc->GetPageDesign();
    design->SetSource(1, QNDCORE_DESIGN_PDF, nullptr, Wide(watermark).c_str(), nullptr, 0);
    design->SetAppearance(1, -0.8f, 45, 0.5f);
    design->SetPosition(1, 1, QNDCORE_UNIT_POINTS, 1, 0, 1, 0);
    int stamped = 0;
    for (int i = 0; i < doc->GetPageCount(); ++i) {
      IQndCore_Page* page = doc->GetPage(i);
      if (!page->IsParsed()) page->Parse();
      stamped += design->ApplyToPage(page, i, 1);
      page->GenerateContent();
      page->Release();
    }
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 0);
    int saved = creator->SaveAs(Wide(out).c_str(), nullptr, nullptr);
    creator->Release();
    design->Release();
    DERIR_ReleaseDocument(doc);
    if (stamped != 1000 || !saved) {
      state.SkipWithError("stamping or saving failed");
      break;
    }
  }
  PDF_UnLoadSDK();
}

void BM_QpdfOverlay(benchmark::State& state) {
  std::string pages = Input("design_pages.pdf"), watermark = Input("design_watermark.pdf");
  if (pages.empty() || watermark.empty()) {
    state.SkipWithError("cannot make the inputs");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/design/qpdf.pdf";
  tolmark::bench::RunPeerCommand(state, tolmark::bench::kQpdfEnvironment + std::string("qpdf '") + pages + "' --overlay '" + watermark + "' --repeat=1 -- '" + out + "'");
}

void BM_QpdfStart(benchmark::State& state) { tolmark::bench::RunPeerCommand(state, "qpdf --version"); }

}  // namespace

BENCHMARK(BM_Ours)
    ->Name("design/watermark-1000-pages/ours")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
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
BENCHMARK(BM_QpdfStart)->Name("design/qpdf-start-only")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("design/watermark-1000-pages/ours", "design/watermark-1000-pages/qpdf-overlay",
                   "qpdf's time includes starting its process; ours has the core loaded", "design/qpdf-start-only");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
