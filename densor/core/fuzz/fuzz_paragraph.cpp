// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page with
// its resources and further objects (fuzz_page_input.h), damaged as it may be. The editor's PDF
// core reads its paragraphs and edits the first ones: text typed in the paragraph's own font,
// a range deleted, a line broken, attributes set, the paragraph moved; each edit is undone and
// redone through its undo item, and the page's content is written back after every step.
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
  if (!loaded)
    return 0;
  fuzz_page::CorePage input(data, size);
  if (!input.dict)
    return 0;
  CPDF_Document* doc = input.doc;
  qndcore::Page* page = new qndcore::Page(doc, input.dict);
  IQndCore_StructAnalyser* analyser = DERIR_CreateLogicalStructAnalyser();
  analyser->Analyse(page);
  unsigned seed = size ? data[size - 1] : 0;
  for (int i = 0; i < analyser->GetParagraphCount() && i < 3; ++i) {
    IQndCore_Paragraph* p = analyser->GetParagraph(i);
    float box[8];
    p->GetBBox(box);
    int n = p->GetCharCount() - 1;
    p->GetText(0, n);
    p->GetRangeQuadCount(0, n);
    p->GetPosAtPoint(box[0] + 1, box[1] + 1);
    int at = n ? static_cast<int>(seed % static_cast<unsigned>(n + 1)) : 0;
    for (int code = 1; code <= 6; ++code) {
      IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(code);
      switch (code) {
        case 1: p->InsertText(at, p->GetFontAt(at), 10, 0xFF000000, L"ab c", 1, 3, static_cast<int>(seed % 3), item); break;
        case 2: p->DeleteRange(at, n / 2, item); break;
        case 3: p->InsertLineBreak(at / 2, item); break;
        case 4: p->SetFontSize(0, at, 15, item); break;
        case 5: p->SetAlignment(0, 0, static_cast<int>(seed % 4), item); break;
        default: p->Move(3, -4, item); break;
      }
      page->GenerateContent();
      item->Undo(analyser);
      item->Redo(analyser);
      page->GenerateContent();
      item->Release();
    }
  }
  if (analyser->GetParagraphCount() > 0)
    analyser->DeleteParagraph(analyser->GetParagraph(0), nullptr);
  page->GenerateContent();
  analyser->Release();
  page->Release();
  qndcore::ReleaseFontWrappers(doc);
  return 0;
}
