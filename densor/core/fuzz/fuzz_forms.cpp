// Contract: any input, never a crash, a hang or an unbounded allocation. The input is PDF objects
// separated by lines "---": the first part is the interactive form dictionary (object 3), each
// later part object 5, 6, ... (a part that starts with "<<" and holds a line "stream" becomes a
// stream with the rest as data). Object 4 is a page whose "Annots" lists every later object, and
// object 1's catalog names object 5 as its "Dests" name tree. The form is made to ask for new
// appearances, so building the page's annotation list rebuilds every widget's appearance; named
// destinations are then looked up in the tree and the catalog.
#include <string>
#include <vector>

#include "fpdfapi/forms/cpdf_annotlist.h"
#include "fpdfapi/forms/cpdf_nametree.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fuzz_codec_common.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"
#include "pdf_file.h"

namespace {

// Objects after the page read from one input at most.
constexpr size_t kMaxParts = 32;

void SetUpOnce() {
  static bool done = [] {
    CFX_CodecRegistry* pRegistry = FuzzRegistry();
    CFX_GraphicsModule::Create();
    CFX_GraphicsModule::Get()->SetCodecRegistry(pRegistry);
    CFX_GraphicsModule::Get()->GetFontFaceManager()->InitFreeType();
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
    pManager->InitPageModule(new CPDF_PageModule);
    pManager->InitRenderModule(new CPDF_RenderModule);
    return true;
  }();
  (void)done;
}

std::vector<std::string> Split(const std::string& input) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < kMaxParts) {
    size_t sep = input.find("\n---\n", start);
    parts.push_back(input.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos)
      break;
    start = sep + 5;
  }
  return parts;
}

std::string Object(const std::string& part) {
  size_t stream = part.find("\nstream\n");
  if (part.compare(0, 2, "<<") != 0 || stream == std::string::npos)
    return part.empty() ? "null" : part;
  std::string dict = part.substr(0, stream);
  std::string data = part.substr(stream + 8);
  size_t close = dict.rfind(">>");
  if (close == std::string::npos)
    return "null";
  return dict.substr(0, close) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size > 1 << 20)
    return 0;
  std::vector<std::string> parts = Split(std::string(reinterpret_cast<const char*>(data), size));
  std::string annots;
  for (size_t i = 1; i < parts.size(); i++)
    annots += " " + std::to_string(i + 4) + " 0 R";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R /Names << /Dests 5 0 R >> /Dests 6 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", Object(parts[0]),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>"};
  for (size_t i = 1; i < parts.size(); i++)
    objects.push_back(Object(parts[i]));
  std::string file = tolmark::test::AssemblePdf(objects);
  IFX_MemoryStream* pFile =
      FX_CreateMemoryStreamOverBuffer(reinterpret_cast<FX_LPBYTE>(&file[0]), file.size(), FALSE);
  if (!pFile)
    return 0;
  CPDF_Parser parser;
  if (parser.StartParse(pFile, FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS)
    return 0;
  CPDF_Document* pDoc = parser.GetDocument();
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  if (CPDF_Dictionary* pForm = pRoot ? pRoot->GetDict("AcroForm") : nullptr)
    pForm->SetAtBoolean("NeedAppearances", TRUE);
  if (pDoc->GetPage(0)) {
    CPDF_Page page;
    page.Load(pDoc, pDoc->GetPage(0), FALSE);
    CPDF_AnnotationList list(&page);
  }
  CPDF_Dictionary* pNames = pRoot ? pRoot->GetDict("Names") : nullptr;
  CPDF_NameTree tree(pNames ? pNames->GetDict("Dests") : nullptr);
  for (const char* name : {"a", "m", "zz", ""})
    tree.LookupNamedDest(pDoc, name);
  return 0;
}
