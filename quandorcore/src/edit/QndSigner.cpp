// Placed signatures: page 0 of a signature document becomes a form XObject (its content streams
// joined, its resources copied) drawn by a form object of the page. The form's dictionary carries
// /QndSignature true, so that signatures are found again on a page read back from a file.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QndLock.h"
#include "QndMatrixImpl.h"
#include "document/QndDocumentImpl.h"
#include "document/QndPageImpl.h"
#include "edit/QndPageObjects.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "render/QndBitmap.h"

namespace qndcore {

namespace {

// The marker a form dictionary needs, with the integer value 1, to count as a signature.
const char kSignatureKey[] = "QndSignature";

// Null for anything but a form object that has a form stream.
CPDF_Stream* FormStreamOf(CPDF_PageObject* obj) {
  if (!obj || obj->m_Type != PDFPAGE_FORM) return nullptr;
  CPDF_Form* form = static_cast<CPDF_FormObject*>(obj)->m_pForm;
  return form ? form->GetFormStream() : nullptr;
}

bool IsSignature(CPDF_PageObject* obj) {
  CPDF_Stream* stream = FormStreamOf(obj);
  CPDF_Dictionary* dict = stream ? stream->GetDict() : nullptr;
  return dict && dict->GetInteger(kSignatureKey) == 1;
}

// The form XObject of the signature page, as a new object of doc; 0 when the page has nothing.
FX_DWORD MakeSignatureForm(CPDF_Document* doc, CPDF_Dictionary* pageDict, CFX_FloatRect* box) {
  // MediaBox may be inherited from the page tree. After normalizing, a missing, empty or NaN box
  // fails the positive tests and gives 0.
  CFX_FloatRect media;
  CPDF_Object* inherited = GetInheritedAttr(pageDict, "MediaBox");
  CPDF_Array* mediaArray = inherited ? inherited->AsArray() : nullptr;
  if (mediaArray) media = mediaArray->GetRect();
  media.Normalize();
  if (!(media.Width() > 0) || !(media.Height() > 0)) return 0;
  std::string content = JoinedPageContent(pageDict);
  auto* dict = CPDF_Dictionary::Create();
  dict->SetAtName("Type", "XObject");
  dict->SetAtName("Subtype", "Form");
  dict->SetAtRect("BBox", media);
  dict->SetAtInteger(kSignatureKey, 1);
  // Resources are copied into doc and referenced by object number; a copy without a number leaves
  // the form with no Resources entry.
  if (CPDF_Object* resources = GetInheritedAttr(pageDict, "Resources")) {
    CFX_MapPtrToPtr map;
    CPDF_Object* copy = doc->ImportIndirectObject(resources, &map);
    if (copy && copy->GetObjNum()) dict->SetAtReference("Resources", doc, copy->GetObjNum());
  }
  auto* stream = new CPDF_Stream(nullptr, 0, nullptr);
  stream->InitStream(content.data(), static_cast<FX_DWORD>(content.size()), dict);
  *box = media;
  // The stream, which owns dict, becomes a new indirect object; its number is the result.
  return doc->AddIndirectObject(stream);
}

}  // namespace

// A thin view over a page object handle, which it does not own; every call goes through to that
// handle.
class SignatureObject final : public IQndCore_SignatureObject {
 public:
  explicit SignatureObject(IQndCore_PageObject* object) : m_object(object) {}
  int GetRect(QndCore_FloatRect* rect) override {
    if (!rect || !m_object) return 0;
    m_object->GetBBox(rect);
    return 1;
  }
  void Transform(IQndCore_Matrix* matrix) override {
    if (m_object && matrix) m_object->Transform(matrix);
  }
  IQndCore_PageObject* GetPageObject() override { return m_object; }

 private:
  IQndCore_PageObject* m_object;
};

// One view per handle, cached by the page until FreeSignatures deletes them all.
IQndCore_SignatureObject* Page::SignatureOf(IQndCore_PageObject* object) {
  if (!object) return nullptr;
  SignatureObject*& slot = m_signatures[object];
  if (!slot) slot = new SignatureObject(object);
  return slot;
}

void Page::FreeSignatures() {
  for (auto& entry : m_signatures) delete entry.second;
  m_signatures.clear();
}

// Like GetObjectAt, but only forms carrying the marker count, topmost first.
IQndCore_SignatureObject* Page::GetSignatureAt(float x, float y) {
  CoreGuard guard;
  ObjectTable* table = Objects();
  for (int i = table->Count() - 1; i >= 0; --i) {
    CPDF_PageObject* obj = table->At(i);
    if (!IsSignature(obj)) continue;
    if (obj->m_Left <= x && x <= obj->m_Right && obj->m_Bottom <= y && y <= obj->m_Top)
      return SignatureOf(table->Wrap(obj));
  }
  return nullptr;
}

int Page::RemoveSignature(IQndCore_SignatureObject* signature) {
  CoreGuard guard;
  for (auto& entry : m_signatures) {
    if (entry.second != signature) continue;
    // The view stays in the cache and still points at the now-parked wrapper.
    if (!RemoveObject(entry.first)) return 0;
    MarkContentChanged();
    return 1;
  }
  return 0;
}

class Signer final : public IQndCore_Signer {
 public:
  void Release() override { delete this; }

  // x and y are the lower-left corner. Example: a media box of 0,0 to 200,100 placed at (10, 20)
  // as 100 x 50 gives sx = sy = 0.5 and offsets 10 and 20. The form draws with the target page's
  // resources as a fallback, and the new object goes on top.
  IQndCore_SignatureObject* PlaceSignature(IQndCore_Page* page, float x, float y, int width, int height,
                                           IQndCore_Document* signature) override {
    CoreGuard guard;
    auto* target = static_cast<Page*>(page);
    auto* source = static_cast<Document*>(signature);
    if (!target || !source || width <= 0 || height <= 0 || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
    CPDF_Document* doc = target->GetDocument();
    CPDF_Page* pdfPage = target->GetPdfPage();
    if (!doc || !pdfPage || !source->GetCoreDoc() || source->Pages().empty()) return nullptr;
    CFX_FloatRect box;
    FX_DWORD formNum = MakeSignatureForm(doc, source->Pages()[0], &box);
    CPDF_Object* formObj = formNum ? doc->GetIndirectObject(formNum) : nullptr;
    CPDF_Stream* stream = formObj ? formObj->AsStream() : nullptr;
    if (!stream) return nullptr;
    auto* obj = new CPDF_FormObject;
    obj->DefaultStates();
    obj->m_pForm = new CPDF_Form(doc, pdfPage->GetResources(), stream);
    obj->m_pForm->ParseContent(nullptr, nullptr, nullptr, nullptr, 1);
    // The page box onto the rectangle.
    float sx = static_cast<float>(width) / box.Width(), sy = static_cast<float>(height) / box.Height();
    obj->m_FormMatrix = CFX_Matrix(sx, 0, 0, sy, x - box.left * sx, y - box.bottom * sy);
    obj->CalcBoundingBox();
    ObjectTable* table = target->Objects();
    if (!table->InsertRaw(table->Count(), obj)) {
      delete obj;
      return nullptr;
    }
    target->MarkContentChanged();
    return target->SignatureOf(table->Wrap(obj));
  }

  // Only an empty document qualifies. Pixels become points at 96 per inch, so 192 px gives 144 pt.
  // The picture is read only to size the page; AddImageObject loads the file again, and the page
  // content is then generated.
  int CreateSignatureDocument(const wchar_t* imagePath, IQndCore_Document* document) override {
    if (!imagePath || !document || document->GetPageCount() > 0) return 0;
    std::unique_ptr<Bitmap> picture(LoadImageFile(imagePath));
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return 0;
    float width = picture->Width() * 72.0f / 96.0f, height = picture->Height() * 72.0f / 96.0f;
    picture.reset();
    if (!document->CreateNew(width, height, 1)) return 0;
    IQndCore_Page* page = document->GetPage(0);
    if (!page) return 0;
    page->Parse();
    int ok = page->AddImageObject(imagePath, 0, 0, width, height, 255) != nullptr && page->GenerateContent();
    page->Release();
    return ok;
  }
};

}  // namespace qndcore

// The caller frees the signer with Release.
extern "C" QNDCORE_API IQndCore_Signer* DERIR_CreateSigner(void) { return new qndcore::Signer; }
