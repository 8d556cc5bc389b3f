// The page renderer at 150 dpi on three generated documents (bench/make_render_docs.py): dense
// text, vector charts and large photographs; the first page and all pages of each, next to
// `mutool draw` and `pdftoppm` rendering the same pages at the same resolution. Ours opens the
// document and renders each page into a bitmap; the peer tools also start a process and write
// their pictures out (as PPM, the cheapest of their outputs).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "document/QndPageImpl.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "qndcore/QndCore.h"
#include "support.h"

namespace {

const char* const kDocs[] = {"render_text.pdf", "render_vector.pdf", "render_images.pdf"};

// The documents, made once in the scratch folder; empty when a tool is missing.
std::string DocPath(const char* name) {
  const std::string dir = tolmark::bench::ScratchDir() + "/render";
  const std::string path = dir + "/" + name;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    fclose(f);
    return path;
  }
  // Debian's Python, which has reportlab, when there is one.
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string cmd = python + " " + TOLMARK_SOURCE_ROOT + "/bench/make_render_docs.py '" + dir + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  return path;
}

// Opens the document and renders pages [0, count) at 150 dpi; the number of pages drawn.
int Render(const std::string& path, int count) {
  CPDF_Parser parser;
  std::wstring wide(path.begin(), path.end());
  if (parser.StartParse(wide.c_str()) != 0) return 0;
  CPDF_Document* doc = parser.GetDocument();
  int pages = count < 0 ? doc->GetPageCount() : std::min(count, doc->GetPageCount());
  for (int i = 0; i < pages; ++i) {
    qndcore::Page* page = new qndcore::Page(doc, doc->GetPage(i));
    int w = static_cast<int>(std::lround(page->GetWidth() * 150 / 72));
    int h = static_cast<int>(std::lround(page->GetHeight() * 150 / 72));
    IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
    page->GetDisplayMatrix(matrix, 0, 0, w, h, 0);
    IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(3, w, h);
    bitmap->Clear(0xFFFFFFFF);
    IQndCore_RenderContext* context = DERIR_NewRenderContext();
    context->AppendPage(page, matrix);
    QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
    context->Render(bitmap, matrix, &options);
    benchmark::DoNotOptimize(bitmap->GetBuffer());
    context->Release();
    bitmap->Release();
    matrix->Release();
    page->Release();
  }
  return pages;
}

void BM_Ours(benchmark::State& state, int doc, int pages) {
  std::string path = DocPath(kDocs[doc]);
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab, convert, img2pdf)");
    return;
  }
  PDF_LoadSDK();
  for (auto _ : state) {
    if (Render(path, pages) <= 0) {
      state.SkipWithError("rendering failed");
      break;
    }
  }
  PDF_UnLoadSDK();
}

void BM_Peer(benchmark::State& state, int doc, int pages, bool mutool) {
  std::string path = DocPath(kDocs[doc]);
  if (path.empty()) {
    state.SkipWithError("cannot make the input");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/render/out";
  std::string range = pages == 1 ? "1" : "";
  std::string cmd = mutool ? "mutool draw -q -r 150 -o '" + out + "%d.ppm' '" + path + "' " + range
                           : "pdftoppm -r 150 " + std::string(pages == 1 ? "-f 1 -l 1 " : "") + "'" + path + "' '" +
                                 out + "'";
  tolmark::bench::RunPeerCommand(state, cmd);
}

void Register() {
  const char* kinds[] = {"text", "vector", "images"};
  for (int doc = 0; doc < 3; ++doc) {
    for (int pages : {1, -1}) {
      std::string what = std::string(kinds[doc]) + (pages == 1 ? "/first-page" : "/all-pages");
      benchmark::RegisterBenchmark(("render/ours/" + what).c_str(), BM_Ours, doc, pages)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2);
      benchmark::RegisterBenchmark(("render/mutool/" + what).c_str(), BM_Peer, doc, pages, true)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2);
      benchmark::RegisterBenchmark(("render/pdftoppm/" + what).c_str(), BM_Peer, doc, pages, false)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2);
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
