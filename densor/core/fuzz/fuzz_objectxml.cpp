// Contract: any input, never a crash, a hang or an unbounded allocation. The input is the XML form
// of a page object, as the clipboard carries it: the editor's PDF core parses it and makes an
// object of it on a page, then copies, moves and exports the object and writes the page.
#include <string>

#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fuzz_page_input.h"
#include "fxcrt/fx_stream.h"
#include "qndcore/QndCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = PDF_LoadSDK() != 0;
  if (!loaded || size > 1 << 20)
    return 0;
  IQndCore_XmlElement* xml = DERIR_ParseXmlFromBuf(data, static_cast<int>(size));
  if (!xml)
    return 0;
  static std::string file = fuzz_page::File("<< >>\n---\n0 0 m 10 10 l S", "");
  std::string copy = file;
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(reinterpret_cast<FX_LPBYTE>(&copy[0]), copy.size(), FALSE);
  CPDF_Parser parser;
  if (!stream || parser.StartParse(stream, FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS) {
    xml->Release();
    return 0;
  }
  CPDF_Document* doc = parser.GetDocument();
  qndcore::Page* page = new qndcore::Page(doc, doc->GetPage(0));
  if (IQndCore_PageObject* object = DERIR_NewPageObjectFromXML(xml, page, 100, 700)) {
    IQndCore_PageObject* clone = object->Clone();
    if (clone) clone->Destroy();
    object->Translate(5, 5);
    object->Rotate(30);
    if (page->InsertObject(page->GetObjectCount(), object)) {
      if (IQndCore_XmlElement* back = object->ExportXml(L"")) {
        back->OutputToBuffer(nullptr, -1);
        back->Release();
      }
      page->GenerateContent();
    } else {
      object->Destroy();
    }
  }
  xml->Release();
  page->Release();
  qndcore::ReleaseFontWrappers(doc);
  return 0;
}
