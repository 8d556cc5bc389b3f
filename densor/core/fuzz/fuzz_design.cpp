// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page with
// its resources and further objects (fuzz_page_input.h). The editor's PDF core reads the page's
// content for page-design marks, puts a text watermark on top of it and takes the watermarks off
// again: the stamp it put on is found, and after the removal no watermark is left.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "design/QndContentMarks.h"
#include "fuzz_page_input.h"
#include "qndcore/QndCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = PDF_LoadSDK() != 0;
  if (!loaded || size > 1 << 20)
    return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  // The lexer alone, with every named property list taken for a stamp's.
  qndcore::design::ScanContent(input.data(), input.size(),
                               [](const std::string&, qndcore::design::MarkProperties* props) {
                                 props->subtype = "Watermark";
                                 return true;
                               });

  static const std::string path = "/tmp/fuzz_design_" + std::to_string(getpid()) + ".pdf";
  std::string file = fuzz_page::File(input);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  IQndCore_Document* doc = DERIR_NewDocument();
  std::wstring wide(path.begin(), path.end());
  if (doc->Load(wide.c_str(), 0) == QNDCORE_LOAD_OK) {
    IQndCore_PageDesign* design = doc->GetPageDesign();
    IQndCore_Page* page = doc->GetPage(0);
    if (page) {
      for (int kind = 0; kind < 4; ++kind) design->PageHasWatermark(0, kind & 1);
      design->SetSource(1, QNDCORE_DESIGN_TEXT, L"F", nullptr, nullptr, -1);
      if (design->ApplyToPage(page, 0, 1) && !design->PageHasWatermark(0, 0))
        std::abort();
      page->Parse();
      design->RemoveFromPage(page, 1);
      if (design->PageHasWatermark(0, 1))
        std::abort();
      for (int kind : {0, 2, 3}) design->RemoveFromPage(page, kind);
      page->Release();
    }
    design->Release();
  }
  DERIR_ReleaseDocument(doc);
  return 0;
}
