// Paragraph editing on a dense text page (about 3,000 characters, made by reportlab): one typed
// character (the insert, the paragraph's new layout and objects, and a render of the paragraph's
// box at 150 dpi), writing the page's content back, and, for scale, the whole page rendered at the
// same resolution by the core and by pdftoppm. Those two are not the same work (ours redraws a page
// parsed already, with its caches warm, in this process; pdftoppm starts, opens the file, parses,
// draws and writes a PPM): their times stand without a ratio, and bench_render compares cold
// renders. The counter "growth" of the content run is the
// number of bytes a saved file grows by after one word was typed in a font made for typed text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "qndcore/QndCore.h"
#include "support.h"

namespace {

std::string DensePage() {
  const std::string dir = tolmark::bench::ScratchDir() + "/edit";
  const std::string path = dir + "/dense.pdf";
  if (access(path.c_str(), R_OK) == 0) return path;
  std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "words = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore "
      "et dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation'.split()\n"
      "y, i = 750, 0\n"
      "c.setFont('Times-Roman', 10)\n"
      "for para in range(6):\n"
      "    for row in range(7):\n"
      "        text = ''\n"
      "        while len(text) < 68:\n"
      "            text += words[i % len(words)] + ' '\n"
      "            i += 1\n"
      "        c.drawString(60, y, text.strip())\n"
      "        y -= 12\n"
      "    y -= 12\n"
      "c.save()\n";
  std::string cmd = "mkdir -p '" + dir + "' && " + python + " - '" + path + "' >/dev/null 2>&1 <<'PY'\n" + script + "PY";
  return std::system(cmd.c_str()) == 0 ? path : "";
}

struct Session {
  explicit Session(const std::string& path) {
    PDF_LoadSDK();
    doc = DERIR_NewDocument();
    std::wstring wide(path.begin(), path.end());
    doc->Load(wide.c_str(), 0);
    page = doc->GetPage(0);
    page->Parse();
    analyser = DERIR_CreateLogicalStructAnalyser();
    analyser->Analyse(page);
    paragraph = analyser->GetParagraphCount() > 2 ? analyser->GetParagraph(2) : nullptr;
  }
  ~Session() {
    analyser->Release();
    page->Release();
    doc->Close(0);
    DERIR_ReleaseDocument(doc);
    PDF_UnLoadSDK();
  }
  // Renders the page, or only the part inside the box, at 150 dpi.
  void Render(const float* quad) {
    float scale = 150.0f / 72;
    int pw = static_cast<int>(std::lround(page->GetWidth() * scale)), ph = static_cast<int>(std::lround(page->GetHeight() * scale));
    int x = 0, y = 0, w = pw, h = ph;
    if (quad) {
      x = static_cast<int>(quad[0] * scale) - 2;
      w = static_cast<int>((quad[2] - quad[0]) * scale) + 4;
      y = static_cast<int>((page->GetHeight() - quad[5]) * scale) - 2;
      h = static_cast<int>((quad[5] - quad[1]) * scale) + 4;
    }
    IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
    page->GetDisplayMatrix(matrix, -x, -y, pw, ph, 0);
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
  }
  long Save(const std::string& path) {
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 0);
    std::wstring wide(path.begin(), path.end());
    creator->SaveAs(wide.c_str(), nullptr, nullptr);
    creator->Release();
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  IQndCore_Document* doc;
  IQndCore_Page* page;
  IQndCore_StructAnalyser* analyser;
  IQndCore_Paragraph* paragraph;
};

void BM_TypeChar(benchmark::State& state) {
  std::string path = DensePage();
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab)");
    return;
  }
  Session s(path);
  if (!s.paragraph) {
    state.SkipWithError("no paragraph");
    return;
  }
  IQndCore_Font* font = s.paragraph->GetFontAt(10);
  for (auto _ : state) {
    s.paragraph->InsertText(10, font, 10, 0xFF000000, L"x", 0, 0, 0, nullptr);
    float quad[8];
    s.paragraph->GetBBox(quad);
    s.Render(quad);
    state.PauseTiming();
    s.paragraph->DeleteRange(10, 11, nullptr);
    state.ResumeTiming();
  }
}

void BM_GenerateContent(benchmark::State& state) {
  std::string path = DensePage();
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab)");
    return;
  }
  Session s(path);
  IQndCore_PageObject* first = s.page->GetObject(0);
  for (auto _ : state) {
    state.PauseTiming();
    first->Translate(0, 0);  // the page counts as changed
    state.ResumeTiming();
    s.page->GenerateContent();
  }
  // How much a saved file grows after one word typed in a font made for typed text.
  std::string dir = tolmark::bench::ScratchDir() + "/edit";
  long before = s.Save(dir + "/before.pdf");
  LOGFONTW lf = {};
  lf.lfWeight = 400;
  const wchar_t face[] = L"DejaVu Sans";
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  IQndCore_Font* font = s.doc->LoadFont(&lf, 0, 1);
  if (font && s.paragraph) s.paragraph->InsertText(0, font, 10, 0xFF000000, L"Hello ", 0, 0, 0, nullptr);
  s.page->GenerateContent();
  long after = s.Save(dir + "/after.pdf");
  state.counters["growth"] = static_cast<double>(after - before);
}

void BM_RenderPage(benchmark::State& state) {
  std::string path = DensePage();
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab)");
    return;
  }
  Session s(path);
  for (auto _ : state) s.Render(nullptr);
}

void BM_Pdftoppm(benchmark::State& state) {
  std::string path = DensePage();
  if (path.empty()) {
    state.SkipWithError("cannot make the input (reportlab)");
    return;
  }
  std::string out = tolmark::bench::ScratchDir() + "/edit/out";
  tolmark::bench::RunPeerCommand(state, "pdftoppm -r 150 -f 1 -l 1 '" + path + "' '" + out + "'");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("edit/type-one-char", BM_TypeChar)->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("edit/generate-content", BM_GenerateContent)->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("edit/render-page/ours", BM_RenderPage)->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("edit/render-page/pdftoppm", BM_Pdftoppm)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  tolmark::bench::RatioReporter reporter;
  reporter.Note("\nNo ratio for render-page: ours redraws a page parsed already, caches warm, in this process; pdftoppm\n"
                "starts, opens the file, parses, draws and writes a PPM. bench_render times both cold.");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
