// Contract: any input, never a crash, a hang or an unbounded allocation. Two kinds of input:
// - text that starts with "<" is clipboard XML: it is parsed by the editor's PDF core, and every
//   element of it (the root and its children, as a paste walks them) is made into an annotation
//   of a fresh document, put on its page, drawn, exported and changed;
// - anything else is a page with its resources and further objects (fuzz_page_input.h) whose
//   objects 5 and 6 are the page's annotations: the core's list of the page reads them, and every
//   annotation found is read, drawn, hit, exported to XML and read back, moved, scaled, erased and
//   given new points and colours, then taken out of the list and put back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annot/QndAnnotImpl.h"
#include "document/QndPageImpl.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fuzz_page_input.h"
#include "fxcrt/fx_stream.h"
#include "qndcore/QndCore.h"

namespace {

constexpr int kSize = 64;
// Annotations and elements looked at per input.
constexpr int kMaxItems = 32;

// Reads, draws and changes one annotation of page.
void Exercise(IQndCore_Annot* a, IQndCore_Page* page, IQndCore_AnnotList* list, IQndCore_Document* target) {
  QndCore_FloatRect rect;
  a->GetRect(&rect);
  a->GetType();
  a->GetSubtype();
  uint32_t color;
  a->GetColor(&color);
  a->GetFillColor(&color);
  a->GetBorderWidth();
  a->GetBorderStyle();
  a->GetOpacity();
  a->GetIconName();
  a->GetName();
  a->GetAuthor();
  a->GetContents();
  a->GetDate(0);
  a->GetUri();
  a->GetLaunchFile();
  QndCore_Destination dest;
  a->GetDestination(&dest);
  if (IQndCore_Annot* popup = a->GetPopup()) popup->GetRect(&rect);
  if (IQndCore_Annot* parent = a->GetParent()) parent->GetType();
  std::vector<QndCore_FloatPoint> points(static_cast<size_t>(a->GetPointCount()));
  if (!points.empty()) a->GetPoints(points.data(), static_cast<int>(points.size()));
  a->HitTest(50, 50);
  a->IntersectsRect({0, 0, 100, 100});

  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(matrix, 0, 0, kSize, kSize, 0);
  IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(2, kSize, kSize);
  a->RenderToBitmap(page, bitmap, matrix, 0);

  if (IQndCore_XmlElement* e = a->ExportXml()) {
    int n = e->OutputToBuffer(nullptr, -1);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) e->OutputToBuffer(&text[0], n);
    e->Release();
    if (IQndCore_XmlElement* back = DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()))) {
      DERIR_NewAnnotFromXML(back, target);
      back->Release();
    }
  }

  a->Move(3, -2);
  a->ScaleToRect({10, 10, 90, 60});
  a->EraseInRect({20, 20, 40, 40});
  if (!points.empty()) a->SetPoints(points.data(), static_cast<int>(points.size()), 0);
  a->SetColor(0x00FF00);
  a->SetBorderWidth(2);
  a->ApplyChanges();
  a->RenderToBitmap(page, bitmap, matrix, 0);
  if (list->RemoveAnnot(a)) list->InsertAnnot(a);
  bitmap->Release();
  matrix->Release();
}

void FuzzXml(const uint8_t* data, size_t size, IQndCore_Document* target, IQndCore_Page* page) {
  IQndCore_XmlElement* root = DERIR_ParseXmlFromBuf(data, static_cast<int>(size));
  if (!root) return;
  IQndCore_AnnotList* list = page->GetAnnotList();
  for (int i = -1; i < root->CountChildren() && i < kMaxItems; ++i) {
    IQndCore_XmlElement* element = i < 0 ? root : root->GetChild(i);
    IQndCore_Annot* annot = DERIR_NewAnnotFromXML(element, target);
    if (annot && list->InsertAnnot(annot)) Exercise(annot, page, list, target);
  }
  list->Release();
  root->Release();
}

void FuzzPage(const uint8_t* data, size_t size, IQndCore_Document* target) {
  std::string file = fuzz_page::File(std::string(reinterpret_cast<const char*>(data), size), " /Annots [5 0 R 6 0 R]");
  CPDF_Parser parser;
  CPDF_Document* doc = fuzz_page::Open(parser, file);
  CPDF_Dictionary* pageDict = doc ? doc->GetPage(0) : nullptr;
  if (!pageDict) return;
  qndcore::Page* page = new qndcore::Page(doc, pageDict);
  IQndCore_AnnotList* list = page->GetAnnotList();
  int count = list->GetCount();
  for (int i = 0; i < count && i < kMaxItems; ++i)
    if (IQndCore_Annot* a = list->GetAnnot(i)) Exercise(a, page, list, target);
  list->Release();
  page->Release();
  qndcore::DropAnnotStore(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = PDF_LoadSDK() != 0;
  if (!loaded || size > 1 << 20) return 0;
  // A fresh document for what is made from XML, so that nothing piles up from one input to the next.
  IQndCore_Document* target = DERIR_NewDocument();
  target->CreateNew(200, 200, 1);
  IQndCore_Page* targetPage = target->GetPage(0);
  if (size > 0 && data[0] == '<')
    FuzzXml(data, size, target, targetPage);
  else
    FuzzPage(data, size, target);
  targetPage->Release();
  DERIR_ReleaseDocument(target);
  return 0;
}
