// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page's
// resources, its content and further objects (fuzz_page_input.h). The page is parsed by the content parser and its operators; every object is then copied,
// transformed and asked for its box, colours and clip box, as the renderer and the compression
// engine will.
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fuzz_codec_common.h"
#include "fuzz_page_input.h"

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

void Exercise(CPDF_PageObjectHolder* pHolder, int depth) {
  FX_POSITION pos = pHolder->GetFirstObjectPosition();
  CFX_Matrix matrix(0.5f, 0.1f, -0.1f, 0.5f, 3, 4);
  while (pos) {
    CPDF_PageObject* pObj = pHolder->GetNextObject(pos);
    pObj->GetBBox(&matrix);
    if (pObj->m_ClipPath.NotNull())
      pObj->m_ClipPath.GetClipBox();
    int R, G, B;
    if (const CPDF_Color* pFill = pObj->m_ColorState.GetFillColor())
      pFill->GetRGB(R, G, B);
    if (const CPDF_Color* pStroke = pObj->m_ColorState.GetStrokeColor())
      pStroke->GetRGB(R, G, B);
    CPDF_PageObject* pCopy = CPDF_PageObject::Create(pObj->m_Type);
    if (pCopy) {
      pCopy->Copy(pObj);
      pCopy->Transform(matrix);
      delete pCopy;
    }
    if (pObj->m_Type == PDFPAGE_FORM && depth < 4) {
      CPDF_Form* pForm = static_cast<CPDF_FormObject*>(pObj)->m_pForm;
      if (pForm)
        Exercise(pForm, depth + 1);
    }
  }
  pHolder->CalcBoundingBox();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitModules();
  if (size > 1 << 20)
    return 0;
  std::string file = fuzz_page::File(std::string(reinterpret_cast<const char*>(data), size));
  IFX_MemoryStream* pFile =
      FX_CreateMemoryStreamOverBuffer(reinterpret_cast<FX_LPBYTE>(&file[0]), file.size(), FALSE);
  if (!pFile)
    return 0;
  CPDF_Parser parser;
  if (parser.StartParse(pFile, FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS)
    return 0;
  CPDF_Document* pDoc = parser.GetDocument();
  {
    CPDF_Page page;
    page.Load(pDoc, pDoc->GetPage(0), FALSE);
    page.ParseContent();
    Exercise(&page, 0);
  }
  return 0;
}
