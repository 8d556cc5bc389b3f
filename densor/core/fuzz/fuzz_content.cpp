// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page's
// resources, its content and further objects (fuzz_page_input.h). The page is parsed by the content
// parser and its operators; every object is then copied, transformed and asked for its box, colours
// and clip box, as the renderer and the compression engine will (fuzz_page_objects.h).
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fuzz_codec_common.h"
#include "fuzz_page_input.h"
#include "fuzz_page_objects.h"

namespace {

void InitModules() {
  static bool done = [] {
    FuzzRegistry();
    CPDF_ModuleManager::Get()->InitPageModule(new CPDF_PageModule);
    CPDF_ModuleManager::Get()->InitRenderModule(new CPDF_RenderModule);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitModules();
  if (size > 1 << 20)
    return 0;
  std::string file = fuzz_page::File(std::string(reinterpret_cast<const char*>(data), size));
  CPDF_Parser parser;
  CPDF_Document* pDoc = fuzz_page::Open(parser, file);
  if (!pDoc)
    return 0;
  {
    CPDF_Page page;
    page.Load(pDoc, pDoc->GetPage(0), FALSE);
    page.ParseContent();
    fuzz_page::Exercise(&page, 0);
  }
  return 0;
}
