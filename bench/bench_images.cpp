// Image decoding over an image-heavy PDF: every image of every page (and its mask) decoded to its
// last line through CPDF_Image, next to poppler's pdfimages extracting the same file. The file is
// made once: large photographs as JPEG, PNG (8- and 16-bit, palette, grey), CMYK JPEG, a CCITT G4
// page scan and a JPEG 2000 picture through img2pdf, and the JBIG2 test pages, merged by qpdf.
// pdfimages' time includes starting the program and writing its files (PPM/PBM, the cheapest of
// its outputs: with -png it spends most of its time compressing).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "support.h"

namespace {

std::string SourceDir() {
  return TOLMARK_SOURCE_ROOT;
}

bool Exists(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f)
    fclose(f);
  return f != nullptr;
}

// The image-heavy file, made once in the scratch folder; empty when a tool is missing.
std::string HeavyPdf() {
  const std::string dir = tolmark::bench::ScratchDir();
  const std::string pdf = dir + "/images_heavy.pdf";
  if (Exists(pdf))
    return pdf;
  const std::string py = "python3 " + SourceDir() + "/densor/core/tests/images/make_image_pdfs.py";
  const std::string jbig2 = SourceDir() + "/densor/core/tests/jbig2/data/";
  const std::string script =
      "set -e; cd '" + dir + "'; " +
      "convert -size 3000x2000 -seed 21 plasma:fractal -blur 0x1 -depth 8 heavy.ppm; "
      "convert heavy.ppm -quality 88 heavy.jpg; "
      "convert heavy.ppm heavy.png; "
      "convert heavy.ppm -crop 1500x1000+0+0 -depth 16 png48:heavy16.png; "
      "convert heavy.ppm -colors 256 png8:heavy_palette.png; "
      "convert heavy.ppm -colorspace gray png:heavy_grey.png; "
      "convert heavy.ppm -colorspace CMYK -quality 88 heavy_cmyk.jpg; "
      "convert heavy.ppm -resize 2480x3508! -monochrome -compress group4 heavy_g4.tif; "
      "convert heavy.ppm -crop 1500x1000+0+0 heavy_crop.ppm; "
      "opj_compress -i heavy_crop.ppm -o heavy.jp2 >/dev/null; "
      "img2pdf heavy.jpg heavy.png heavy16.png heavy_palette.png heavy_grey.png heavy_cmyk.jpg heavy_g4.tif "
      "heavy.jp2 -o heavy_img2pdf.pdf; " +
      py + " jbig2pdf " + jbig2 + "042_10.jb2 heavy_jbig2a.pdf; " + py + " jbig2pdf " + jbig2 +
      "amb_1.jb2 heavy_jbig2b.pdf; "
      "qpdf --empty --pages heavy_img2pdf.pdf heavy_jbig2a.pdf heavy_jbig2b.pdf -- images_heavy.pdf";
  if (std::system(("bash -c \"" + script + "\" >/dev/null 2>&1").c_str()) != 0)
    return "";
  return pdf;
}

// Decodes every image of every page; the number of lines read.
long DecodeAll(const std::string& path) {
  CPDF_Parser parser;
  std::wstring wide(path.begin(), path.end());
  if (parser.StartParse(wide.c_str()) != 0)
    return -1;
  CPDF_Document* pDoc = parser.GetDocument();
  long lines = 0;
  for (int i = 0; i < pDoc->GetPageCount(); i++) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    CPDF_Dictionary* pResources = pPage ? pPage->GetDict("Resources") : nullptr;
    CPDF_Dictionary* pXObjects = pResources ? pResources->GetDict("XObject") : nullptr;
    FX_POSITION pos = pXObjects ? pXObjects->GetStartPos() : nullptr;
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pObj = pXObjects->GetNextElement(pos, key);
      CPDF_Stream* pStream = pObj ? pObj->GetDirect()->AsStream() : nullptr;
      if (!pStream || pStream->GetDict()->GetString("Subtype") != "Image" || !pStream->GetObjNum())
        continue;
      CPDF_Image* pImage = pDoc->LoadImage(pStream);
      int more = pImage->StartLoadBitmapSource(nullptr, pResources);
      while (more)
        more = pImage->Continue(nullptr);
      CPDF_BitmapSource* pSources[2] = {pImage->DetachBitmap(), pImage->DetachMask()};
      for (CPDF_BitmapSource* pSource : pSources) {
        if (!pSource)
          continue;
        for (int y = 0; y < pSource->GetHeight(); y++) benchmark::DoNotOptimize(pSource->GetScanline(y));
        lines += pSource->GetHeight();
        delete pSource;
      }
      pDoc->GetPageData()->ReleaseImage(pStream);
    }
  }
  return lines;
}

void BM_Ours(benchmark::State& state) {
  std::string pdf = HeavyPdf();
  if (pdf.empty()) {
    state.SkipWithError("cannot make the input (convert, img2pdf, opj_compress, qpdf)");
    return;
  }
  CFX_CodecRegistry* pRegistry = CFX_CodecRegistry::Create();
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Create();
  pManager->SetCodecRegistry(pRegistry);
  pManager->InitPageModule(new CPDF_PageModule);
  pManager->InitRenderModule(new CPDF_RenderModule);
  for (auto _ : state) {
    if (DecodeAll(pdf) <= 0) {
      state.SkipWithError("decoding failed");
      break;
    }
  }
  CPDF_ModuleManager::Destroy();
  CFX_CodecRegistry::Destroy(pRegistry);
}

void BM_Pdfimages(benchmark::State& state, std::string options) {
  std::string pdf = HeavyPdf();
  if (pdf.empty()) {
    state.SkipWithError("cannot make the input");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/images_pdfimages";
  tolmark::bench::RunPeerCommand(state, "rm -rf '" + out + "' && mkdir '" + out + "' && pdfimages " + options + " '" +
                                            pdf + "' '" + out + "/img'");
}

BENCHMARK(BM_Ours)->Name("images/ours/decode-all")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_Pdfimages, ppm, std::string())
    ->Name("images/pdfimages/extract-all")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
