/*
 * Flattens pages: a page's old content becomes form "F", drawn by a short new content stream. The
 * normal appearances of its visible annotations, each fitted to its rectangle, go into a second
 * form drawn on top. CPE_FlatBasic first snapshots each page of a range as a CPE_FlatPage, then
 * flattens them in index order. Pages are flattened in place or onto new pages of another
 * document; progress is reported and the shared object map emptied at the end. Objects bound for
 * another document go through CopyObjectToDocument, which copies each indirect object once per run
 * via that map. CPE_PagesFlatter flattens only a page's widgets by first moving every other
 * annotation aside.
 */
#include "pde_flatten.h"

#include <cstdio>

#include "fpdfapi/forms/cpdf_generateap.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "pde_environment.h"
#include "pde_objects.h"

namespace {

// Inherited page attributes are looked for at most this far up; copies nest at most this deep.
constexpr int kMaxInheritDepth = 32;
// Counted per nesting level of CopyValue; a value nested deeper than this is left out of its copy.
constexpr int kMaxCopyDepth = 256;

// Annotation flags that keep an annotation off the screen: invisible, hidden, no view.
constexpr int kNotShownFlags = 0x01 | 0x02 | 0x20;
// An annotation that does not turn with its page.
constexpr int kNoRotateFlag = 0x10;

// The page's turn as viewers apply it: a multiple of 90 degrees, 0 to 270; any other value
// turns nothing.
int QuarterTurn(int rotate) {
  // Examples: -90 gives 270, 450 gives 90, 45 gives 0.
  if (rotate % 90 != 0)
    return 0;
  rotate %= 360;
  return rotate < 0 ? rotate + 360 : rotate;
}

// The value a page inherits from the page tree above it (its own entries are not looked at: in
// place they are being replaced).
CPDF_Object* InheritedAttr(CPDF_Dictionary* pPage, const CFX_ByteStringView& key) {
  // Starts at the parent and climbs at most kMaxInheritDepth levels, so a loop of "Parent" links
  // ends.
  pPage = pPage ? pPage->GetDict("Parent") : nullptr;
  for (int depth = 0; pPage && depth < kMaxInheritDepth; ++depth) {
    if (CPDF_Object* pValue = pPage->GetElementValue(key))
      return pValue;
    pPage = pPage->GetDict("Parent");
  }
  return nullptr;
}

// A box with zero width or height, or with its corners the wrong way round, is not usable.
bool IsUsableBox(const CFX_FloatRect& box) {
  return box.left < box.right && box.bottom < box.top;
}

// A new stream holding a copy of the bytes, added to the document; its number, or 0.
CPDF_Stream* NewIndirectStream(CPDF_Document* pDoc, const CFX_ByteStringView& data) {
  // Returns the stream, or null on failure. Each failure releases what was made so far: the
  // dictionary when the stream cannot be built, the stream when the document does not take it.
  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  if (!pDict)
    return nullptr;
  CPDF_Stream* pStream = new CPDF_Stream(nullptr, 0, pDict);
  if (!pStream) {
    pDict->Release();
    return nullptr;
  }
  pStream->SetData(data.raw_str(), data.GetLength(), FALSE, FALSE);
  if (!pDoc->AddIndirectObject(pStream)) {
    pStream->Release();
    return nullptr;
  }
  return pStream;
}

// The state of a check box or radio button whose appearance has several states and no "AS": the
// field's value when it names one, else "Off", else the first.
CPDF_Stream* DefaultStateAppearance(CPDF_Dictionary* pAnnot, CPDF_Dictionary* pStates) {
  // CPDF_GetFieldAttr also looks at the field's ancestors for "V". Only a name that is one of this
  // appearance's states counts.
  CPDF_Object* pValue = CPDF_GetFieldAttr(pAnnot, "V");
  if (pValue && pValue->IsName()) {
    if (CPDF_Stream* pStream = pStates->GetStream(pValue->GetString().AsView()))
      return pStream;
  }
  if (CPDF_Stream* pOff = pStates->GetStream("Off"))
    return pOff;
  // Takes the first stream in the dictionary's own order, passing over entries that are not
  // streams.
  FX_POSITION pos = pStates->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pState = pStates->GetNextElement(pos, key);
    pState = pState ? pState->GetDirect() : nullptr;
    if (pState && pState->IsStream())
      return pState->AsStream();
  }
  return nullptr;
}

CPDF_Stream* NormalAppearance(CPDF_Dictionary* pAnnot) {
  CPDF_Dictionary* pAP = pAnnot->GetDict("AP");
  CPDF_Object* pN = pAP ? pAP->GetElementValue("N") : nullptr;
  if (!pN)
    return nullptr;
  if (pN->IsStream())
    return pN->AsStream();
  CPDF_Dictionary* pStates = pN->AsDictionary();
  if (!pStates)
    return nullptr;
  // A set "AS" is taken as it stands. A state it does not name gives no appearance, with no
  // fallback to the default.
  CFX_ByteString state = pAnnot->GetString("AS");
  if (!state.IsEmpty())
    return pStates->GetStream(state.AsView());
  return DefaultStateAppearance(pAnnot, pStates);
}

// A caret takes its "C" colour: the first stroke colour of its appearance, where it is set as
// stroke or fill colour, becomes that colour.
void RecolourCaret(CPDF_Dictionary* pAnnot, CPDF_Stream* pCopy) {
  // Only a "C" of exactly three numbers is used; anything else leaves the copy unchanged.
  CPDF_Array* pColor = pAnnot->GetArray("C");
  if (pAnnot->GetString("Subtype") != "Caret" || !pColor || pColor->GetCount() != 3)
    return;
  for (int i = 0; i < 3; ++i) {
    CPDF_Object* pNum = pColor->GetElementValue(i);
    if (!pNum || !pNum->IsNumber())
      return;
  }
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pCopy, FALSE))
    return;
  // The decoded bytes are edited and written back as the copy's data.
  CFX_ByteString data(reinterpret_cast<const FX_CHAR*>(acc.GetData()), static_cast<FX_STRSIZE>(acc.GetSize()));
  FX_CHAR buf[96];
  std::snprintf(buf, sizeof(buf), "%.4f %.4f %.4f", pColor->GetNumberAt(0), pColor->GetNumberAt(1),
                pColor->GetNumberAt(2));
  CFX_ByteString newColor(buf);
  // Only the first "RG" is looked at; its operands are the digits, dots and spaces just before it.
  // In "0.5 w 0 0 1 RG" the walk stops at "w" and yields "0 0 1". With "C" [1 0 0], every "0 0 1
  // RG" and "0 0 1 rg" then becomes "1.0000 0.0000 0.0000" plus the operator.
  FX_STRSIZE at = data.Find("RG");
  if (at < 0)
    return;
  FX_STRSIZE start = at;
  while (start > 0) {
    FX_CHAR ch = data[start - 1];
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == ' '))
      break;
    --start;
  }
  CFX_ByteString oldColor = data.Mid(start, at - start);
  oldColor.TrimLeft();
  oldColor.TrimRight();
  if (oldColor.IsEmpty())
    return;
  data.Replace((oldColor + " RG").AsView(), (newColor + " RG").AsView());
  data.Replace((oldColor + " rg").AsView(), (newColor + " rg").AsView());
  pCopy->SetData(data.raw_str(), data.GetLength(), FALSE, FALSE);
}

CPDF_Object* CopyValue(CPDF_Object* pObj, CPDF_Document* pTarget, int depth);

// Fills an empty copy of the same kind as pSrc (dictionary entries but "Parent", array elements,
// stream dictionary and stored bytes).
bool FillCopy(CPDF_Object* pSrc, CPDF_Object* pCopy, CPDF_Document* pTarget, int depth) {
  if (CPDF_Array* pArray = pSrc->AsArray()) {
    CPDF_Array* pOut = pCopy->AsArray();
    for (int i = 0; i < pArray->GetCount(); ++i) {
      CPDF_Object* pElement = CopyValue(pArray->GetElement(i), pTarget, depth + 1);
      if (pElement)
        pOut->Add(pElement);
    }
    return true;
  }
  CPDF_Dictionary* pDict = pSrc->IsStream() ? pSrc->AsStream()->GetDict() : pSrc->AsDictionary();
  CPDF_Dictionary* pOut = pCopy->IsStream() ? pCopy->AsStream()->GetDict() : pCopy->AsDictionary();
  if (pDict && pOut) {
    FX_POSITION pos = pDict->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pDict->GetNextElement(pos, key);
      if (key == "Parent")
        continue;
      CPDF_Object* pValueCopy = CopyValue(pValue, pTarget, depth + 1);
      if (pValueCopy)
        pOut->SetAt(key.AsView(), pValueCopy);
    }
  }
  if (CPDF_Stream* pStream = pSrc->AsStream()) {
    // The stored bytes with their filters: the copy decodes as the original does.
    CPDF_StreamAccessor acc;
    acc.LoadAllData(pStream, TRUE);
    pCopy->AsStream()->SetData(acc.GetData(), acc.GetSize(), TRUE, FALSE);
  }
  return true;
}

// Arrays, dictionaries and streams come back empty for FillCopy to fill, and every other kind is
// cloned whole. A stream shell's dictionary is released if the stream cannot be made.
CPDF_Object* NewShell(const CPDF_Object* pSrc) {
  switch (pSrc->GetType()) {
    case PDFOBJ_ARRAY:
      return CPDF_Array::Create();
    case PDFOBJ_DICTIONARY:
      return CPDF_Dictionary::Create();
    case PDFOBJ_STREAM: {
      CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
      CPDF_Stream* pStream = pDict ? new CPDF_Stream(nullptr, 0, pDict) : nullptr;
      if (pDict && !pStream)
        pDict->Release();
      return pStream;
    }
    default:
      return pSrc->Clone();
  }
}

// The number of the copy of an indirect object, made (and recorded before its content is copied,
// so that cycles end) when the map does not have it yet.
FX_DWORD CopyIndirect(FX_DWORD source, CPDF_Object* pSrc, CPDF_Document* pTarget, int depth) {
  CPDE_FlattenObjectMap& map = PDE_FlattenObjectMap();
  if (FX_DWORD copy = map.Lookup(source))
    return copy;
  if (!pSrc || depth > kMaxCopyDepth)
    return 0;
  CPDF_Object* pShell = NewShell(pSrc);
  if (!pShell)
    return 0;
  FX_DWORD copy = pTarget->AddIndirectObject(pShell);
  if (!copy) {
    pShell->Release();
    return 0;
  }
  // Recorded before FillCopy. An object that reaches itself again, say through an entry pointing
  // back at it, finds its own number in the map instead of recursing.
  map.Add(source, copy);
  if (pShell->IsArray() || pShell->IsDictionary() || pShell->IsStream())
    FillCopy(pSrc, pShell, pTarget, depth);
  return copy;
}

// A reference, or an indirect object, gives a reference to its copy; a direct object a copy.
CPDF_Object* CopyValue(CPDF_Object* pObj, CPDF_Document* pTarget, int depth) {
  // PDE_ValueObjNum decides whether the value stands for an indirect object. If so, the copy is
  // reached by number; otherwise it is rebuilt as a direct object.
  if (!pObj || depth > kMaxCopyDepth)
    return nullptr;
  FX_DWORD source = PDE_ValueObjNum(pObj);
  if (source) {
    FX_DWORD copy = CopyIndirect(source, pObj->GetDirect(), pTarget, depth);
    return copy ? CPDF_Reference::Create(pTarget, copy) : nullptr;
  }
  CPDF_Object* pShell = NewShell(pObj);
  if (pShell && (pShell->IsArray() || pShell->IsDictionary() || pShell->IsStream()))
    FillCopy(pObj, pShell, pTarget, depth);
  return pShell;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copies

CPDF_Object* CopyObjectToDocument(CPDF_Object* pObj, CPDF_Document* pTarget) {
  if (!pObj || !pTarget)
    return nullptr;
  return CopyValue(pObj, pTarget, 0);
}

// The content is read decoded. Of a content array only referenced streams count; direct elements
// and non-streams are skipped. With no usable content, the stream gets empty data.
void CopyPageContent(CPDF_Dictionary* pPageDict, CPDF_Stream* pStream) {
  CPDF_Object* pContents = pPageDict ? pPageDict->GetElementValue("Contents") : nullptr;
  CFX_BinaryBuffer data;
  if (pContents && pContents->IsStream()) {
    CPDF_StreamAccessor acc;
    if (acc.LoadAllData(pContents->AsStream(), FALSE))
      data.AppendBlock(acc.GetData(), static_cast<FX_STRSIZE>(acc.GetSize()));
  } else if (CPDF_Array* pArray = pContents ? pContents->AsArray() : nullptr) {
    for (int i = 0; i < pArray->GetCount(); ++i) {
      CPDF_Object* pElement = pArray->GetElement(i);
      CPDF_Stream* pPart = pElement && pElement->IsReference() ? pArray->GetStreamAt(i) : nullptr;
      if (!pPart)
        continue;
      CPDF_StreamAccessor acc;
      if (!acc.LoadAllData(pPart, FALSE))
        continue;
      // The parts of a page's content meet at a token boundary.
      if (data.GetSize())
        data.AppendByte('\n');
      data.AppendBlock(acc.GetData(), static_cast<FX_STRSIZE>(acc.GetSize()));
    }
  }
  pStream->SetData(data.GetBuffer(), static_cast<FX_DWORD>(data.GetSize()), FALSE, FALSE);
}

// ---------------------------------------------------------------------------------------------
// One page

CPE_FlatPage::CPE_FlatPage(int index, int value, CPDF_Document* pSrcDoc, CPDF_Dictionary* pPageDict)
    : m_PageIndex(index), m_Value(value), m_pSrcDoc(pSrcDoc), m_pPageDict(CPDF_Dictionary::Create()) {
  // m_pPageDict gets a clone of every top-level entry, so later changes to the page dictionary's
  // own entries do not reach it. Nothing is copied when either dictionary is missing.
  FX_POSITION pos = pPageDict && m_pPageDict ? pPageDict->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = pPageDict->GetNextElement(pos, key);
    CPDF_Object* pCopy = pValue ? pValue->Clone() : nullptr;
    if (pCopy)
      m_pPageDict->SetAt(key.AsView(), pCopy);
  }
}

CPE_FlatPage::~CPE_FlatPage() {
  if (m_pPageDict)
    m_pPageDict->Release();
}

// m_Annots lists what will be drawn. Pop-ups and annotations flagged invisible, hidden or no-view
// are left out; a missing "F" reads 4, which sets none of those bits. Example: "F" 2 is skipped,
// "F" 4 kept.
CPDF_Dictionary* CPE_FlatPage::PreparePageDictionary(CPDF_Dictionary* pTarget) {
  m_Annots.RemoveAll();
  CPDF_Array* pAnnots = m_pPageDict ? m_pPageDict->GetArray("Annots") : nullptr;
  for (int i = 0; pAnnots && i < pAnnots->GetCount(); ++i) {
    CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(i);
    if (!pAnnot || pAnnot->GetString("Subtype") == "Popup")
      continue;
    if (pAnnot->GetInteger("F", 4) & kNotShownFlags)
      continue;
    m_Annots.Add(pAnnot);
  }
  // A box or rotation the page inherits from its page tree node counts as its own.
  CPDF_Dictionary* pSrcPage = m_pSrcDoc->GetPage(m_PageIndex);
  for (const char* key : {"CropBox", "BleedBox", "TrimBox", "ArtBox", "MediaBox"}) {
    CPDF_Object* pBox = m_pPageDict->GetElementValue(key);
    if (!pBox)
      pBox = InheritedAttr(pSrcPage, key);
    CPDF_Object* pCopy = pBox ? pBox->Clone(true) : nullptr;
    if (pCopy)
      pTarget->SetAt(key, pCopy);
  }
  // With no box found on the page or above it, the root page node's "MediaBox" is used, and
  // failing that 612 by 792.
  if (!pTarget->KeyExist("MediaBox")) {
    CPDF_Dictionary* pRoot = m_pSrcDoc->GetRoot();
    CPDF_Dictionary* pPages = pRoot ? pRoot->GetDict("Pages") : nullptr;
    CFX_FloatRect box = pPages ? pPages->GetRect("MediaBox") : CFX_FloatRect();
    if (!IsUsableBox(box))
      box = CFX_FloatRect(0, 0, 612, 792);
    pTarget->SetAtRect("MediaBox", box);
  }
  CPDF_Object* pRotate = m_pPageDict->GetElementValue("Rotate");
  if (!pRotate)
    pRotate = InheritedAttr(pSrcPage, "Rotate");
  // "Rotate" is always written, 0 when neither the page nor its ancestors set it.
  pTarget->SetAtInteger("Rotate", pRotate ? pRotate->GetInteger() : 0);
  return pTarget;
}

void CPE_FlatPage::Flatten(CPDF_Document* pTargetDoc) {
  // pDoc receives every new object: the target document, or the source when flattening in place. A
  // target gets a new last page; in place, the source page itself is rewritten.
  CPDF_Document* pDoc = pTargetDoc ? pTargetDoc : m_pSrcDoc;
  CPDF_Dictionary* pSrcPage = m_pSrcDoc->GetPage(m_PageIndex);
  if (!pSrcPage || !m_pPageDict)
    return;
  CPDF_Dictionary* pTarget = pTargetDoc ? pTargetDoc->CreateNewPage(pTargetDoc->GetPageCount()) : pSrcPage;
  if (!pTarget)
    return;
  // Boxes and rotation are settled first because the forms' "BBox" values and the turn are read
  // back from pTarget.
  PreparePageDictionary(pTarget);
  // m_pPageDict keeps the page's entries as they were: its content and resources.
  CPDF_Dictionary* pC = m_pPageDict;

  // Until annotations are added, the page's whole content draws form "F" once.
  CPDF_Stream* pContent = NewIndirectStream(pDoc, "q\n/F Do \nQ");
  CPDF_Dictionary* pResources = CPDF_Dictionary::Create();
  CPDF_Dictionary* pX = CPDF_Dictionary::Create();
  CPDF_Stream* pW = NewIndirectStream(pDoc, "");
  // Only the dictionaries not yet attached to anything are released here.
  if (!pContent || !pResources || !pX || !pW) {
    if (pResources)
      pResources->Release();
    if (pX)
      pX->Release();
    return;
  }
  pTarget->SetAtReference("Contents", pDoc, pContent->GetObjNum());
  pResources->SetAt("XObject", pX);
  // The page's own resources are replaced; its old resources go to form "F" below.
  pTarget->SetAt("Resources", pResources);
  pX->SetAtReference("F", pDoc, pW->GetObjNum());

  CPDF_Dictionary* pWDict = pW->GetDict();
  CPDF_Array* pMediaBox = pTarget->GetArray("MediaBox");
  // Form "F" is as large as the page's media box. A media box that is not an array leaves it
  // without "BBox".
  if (pMediaBox)
    pWDict->SetAt("BBox", pMediaBox->Clone(true));
  pWDict->SetAtName("Type", "XObject");
  pWDict->SetAtName("Subtype", "Form");
  pWDict->SetAtInteger("FormType", 1);
  CPDF_Object* pSrcResources = pC->GetElement("Resources");
  if (!pSrcResources)
    pSrcResources = InheritedAttr(pSrcPage, "Resources");
  CPDF_Object* pWResources = nullptr;
  // For another document the resources are deep-copied through the object map; in place, a clone
  // is used.
  if (pSrcResources)
    pWResources = pTargetDoc ? CopyObjectToDocument(pSrcResources, pTargetDoc) : pSrcResources->Clone();
  if (!pWResources)
    pWResources = CPDF_Dictionary::Create();
  if (pWResources)
    pWDict->SetAt("Resources", pWResources);
  if (CPDF_Object* pVP = pC->GetElement("VP"))
    pTarget->SetAt("VP", pTargetDoc ? CopyObjectToDocument(pVP, pTargetDoc) : pVP->Clone());

  CFX_ByteString annotFormName;
  CPDF_Dictionary* pR = pWDict->GetDict("Resources");
  if (m_Annots.GetSize() && pR) {
    CPDF_Dictionary* pRX = pR->GetDict("XObject");
    if (!pRX) {
      pRX = CPDF_Dictionary::Create();
      pR->SetAt("XObject", pRX);
    }
    // Picks the first of FFT0 to FFT99 that "F"'s XObject resources lack; if all are taken, the
    // loop ends on FFT99. The name stays empty, and no annotation form is made, when there is
    // nothing to draw.
    for (int n = 0; n < 100; ++n) {
      annotFormName.Format("FFT%d", n);
      if (!pRX || !pRX->KeyExist(annotFormName.AsView()))
        break;
    }
  }
  // Reads from m_pPageDict because pTarget's "Contents" already names the new stream.
  CopyPageContent(pC, pW);

  if (!annotFormName.IsEmpty()) {
    CPDF_Stream* pA = NewIndirectStream(pDoc, "");
    CPDF_Dictionary* pAR = CPDF_Dictionary::Create();
    if (!pA || !pAR) {
      if (pAR)
        pAR->Release();
    } else {
      // The annotation form sits in the page's own XObject resources beside "F". Its bounding box
      // is the crop box, or the media box when the crop box is missing or unusable.
      pX->SetAtReference(annotFormName.AsView(), pDoc, pA->GetObjNum());
      CPDF_Dictionary* pADict = pA->GetDict();
      pADict->SetAt("Resources", pAR);
      pADict->SetAtName("Type", "XObject");
      pADict->SetAtName("Subtype", "Form");
      pADict->SetAtInteger("FormType", 1);
      pADict->SetAtName("Name", "FRM");
      CFX_FloatRect crop = pTarget->GetRect("CropBox");
      pADict->SetAtRect("BBox", IsUsableBox(crop) ? crop : pTarget->GetRect("MediaBox"));
      // A page-level "ColorSpace" ends up as a reference on the target page. A copy that is
      // already a reference is stored as is; a direct one is added to the document first.
      if (CPDF_Dictionary* pCS = pC->GetDict("ColorSpace")) {
        CPDF_Object* pCSCopy = pTargetDoc ? CopyObjectToDocument(pCS, pTargetDoc) : pCS->Clone();
        if (pCSCopy && pCSCopy->IsReference()) {
          pTarget->SetAt("ColorSpace", pCSCopy);
        } else if (pCSCopy && pDoc->AddIndirectObject(pCSCopy)) {
          pTarget->SetAtReference("ColorSpace", pDoc, pCSCopy->GetObjNum());
        } else if (pCSCopy) {
          pCSCopy->Release();
        }
      }
      // Replaces the single-form content: "F" first, then the annotation form on top with an
      // identity matrix.
      CFX_ByteString pageContent("q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /");
      pageContent += annotFormName;
      pageContent += " Do Q";
      pContent->SetData(pageContent.raw_str(), pageContent.GetLength(), FALSE, FALSE);

      CFX_ByteTextBuffer draw;
      // One turn serves every annotation, taken from the "Rotate" just written.
      const int turn = QuarterTurn(pTarget->GetInteger("Rotate"));
      for (int k = 0; k < m_Annots.GetSize(); ++k) {
        CPDF_Dictionary* pAnnot = static_cast<CPDF_Dictionary*>(m_Annots[k]);
        CFX_FloatRect rect = pAnnot->GetRect("Rect");
        rect.Normalize();
        CPDF_Stream* pAppearance = NormalAppearance(pAnnot);
        if (!pAppearance || !pAppearance->GetDict())
          continue;
        CPDF_Dictionary* pAPDict = pAppearance->GetDict();
        CFX_Matrix matrix = pAPDict->GetMatrix("Matrix");
        // The appearance's "Rect", when present, is used in place of its "BBox". An appearance
        // with neither has an empty box and is skipped.
        CFX_FloatRect box = pAPDict->KeyExist("Rect")   ? pAPDict->GetRect("Rect")
                            : pAPDict->KeyExist("BBox") ? pAPDict->GetRect("BBox")
                                                        : CFX_FloatRect();
        box.Normalize();
        if (box.IsEmpty())
          continue;
        // The appearance's box through its matrix is fitted to the annotation's rectangle.
        FX_FLOAT xs[4] = {box.left, box.right, box.right, box.left};
        FX_FLOAT ys[4] = {box.bottom, box.bottom, box.top, box.top};
        FX_FLOAT minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int c = 0; c < 4; ++c) {
          matrix.TransformPoint(xs[c], ys[c]);
          if (c == 0 || xs[c] < minX)
            minX = xs[c];
          if (c == 0 || xs[c] > maxX)
            maxX = xs[c];
          if (c == 0 || ys[c] < minY)
            minY = ys[c];
          if (c == 0 || ys[c] > maxY)
            maxY = ys[c];
        }
        FX_FLOAT w = maxX - minX;
        FX_FLOAT h = maxY - minY;
        if (w == 0 || h == 0)
          continue;
        // Into another document the copy comes back as a reference to an indirect copy; in place,
        // a clone is a new direct stream. Either way RecolourCaret edits only the copy, never the
        // original appearance.
        CPDF_Object* pCopyObj =
            pTargetDoc ? CopyObjectToDocument(pAppearance, pTargetDoc) : pAppearance->Clone(FALSE, nullptr, nullptr);
        CPDF_Object* pCopyDirect = pCopyObj ? pCopyObj->GetDirect() : nullptr;
        CPDF_Stream* pCopy = pCopyDirect ? pCopyDirect->AsStream() : nullptr;
        if (!pCopy || !pCopy->GetDict()) {
          if (pCopyObj)
            pCopyObj->Release();
          continue;
        }
        pCopy->GetDict()->SetAtName("Type", "XObject");
        pCopy->GetDict()->SetAtName("Subtype", "Form");
        RecolourCaret(pAnnot, pCopy);
        FX_DWORD copyNum = pCopy->GetObjNum();
        // A clone has no number yet and is added to the document. A copied stream already has one,
        // so only the reference to it is released.
        if (!copyNum) {
          copyNum = pDoc->AddIndirectObject(pCopy);
          if (!copyNum) {
            pCopy->Release();
            continue;
          }
        } else {
          pCopyObj->Release();  // the reference to the copy
        }
        CPDF_Dictionary* pARX = pAR->GetDict("XObject");
        if (!pARX) {
          pARX = CPDF_Dictionary::Create();
          pAR->SetAt("XObject", pARX);
        }
        // Names follow the index in m_Annots, so an annotation skipped for lack of an appearance
        // leaves a gap: F0, F2.
        CFX_ByteString name;
        name.Format("F%d", k);
        pARX->SetAtReference(name.AsView(), pDoc, copyNum);
        // Scales the transformed box onto the rectangle and moves its lower-left corner there.
        // Continuing the example with "Rect" [100 200 140 220]: sx is 40/20 = 2 and sy is 20/10 =
        // 2. Then tx is 100 - 2 × -20 = 140 and ty is 200 - 0 = 200.
        FX_FLOAT sx = rect.Width() / w;
        FX_FLOAT sy = rect.Height() / h;
        FX_FLOAT tx = rect.left - sx * minX;
        FX_FLOAT ty = rect.bottom - sy * minY;
        FX_CHAR line[240];
        if (turn && (pAnnot->GetInteger("F", 4) & kNoRotateFlag)) {
          // Viewers keep such an annotation upright on the turned page, its rectangle's upper-left
          // corner where it was: the fitted appearance is turned back about that corner.
          const FX_FLOAT c = turn == 180 ? -1.0f : turn == 90 || turn == 270 ? 0.0f : 1.0f;
          const FX_FLOAT s = turn == 90 ? 1.0f : turn == 270 ? -1.0f : 0.0f;
          const FX_FLOAT px = rect.left, py = rect.top;
          const FX_FLOAT e = px - c * px + s * py;
          const FX_FLOAT f = py - s * px - c * py;
          // Adding 0 turns a negative zero into one that prints without its sign.
          std::snprintf(line, sizeof(line), "q %f %f %f %f %f %f cm /%s Do Q\n", c * sx + 0.0f, s * sx + 0.0f,
                        -s * sy + 0.0f, c * sy + 0.0f, c * tx - s * ty + e + 0.0f, s * tx + c * ty + f + 0.0f,
                        name.c_str());
        } else {
          std::snprintf(line, sizeof(line), "q %f 0 0 %f %f %f cm /%s Do Q\n", sx, sy, tx, ty, name.c_str());
        }
        draw << line;
      }
      pA->SetData(draw.GetBuffer(), static_cast<FX_DWORD>(draw.GetSize()), FALSE, FALSE);
    }
  }
  // In place every annotation goes, pop-ups and hidden ones included, since the visible ones are
  // now part of the content. A new target page gets none.
  if (!pTargetDoc)
    pTarget->RemoveAt("Annots");
}

// ---------------------------------------------------------------------------------------------
// Page ranges

CPE_FlatBasic::CPE_FlatBasic() : m_Callback(nullptr), m_pUserData(nullptr) {}

CPE_FlatBasic::~CPE_FlatBasic() {
  ClearPages();
}

// Deletes the page snapshots. CollectPages calls this, so a second collection replaces the first.
void CPE_FlatBasic::ClearPages() {
  for (int i = 0; i < m_Pages.GetSize(); ++i)
    FX_Delete(static_cast<CPE_FlatPage*>(m_Pages[i]));
  m_Pages.RemoveAll();
}

// The callback serves one FlattenCollectedPages run, which clears it at the end.
void CPE_FlatBasic::SetProgressCallback(PDE_FlattenProgressProc callback, void* pUserData) {
  m_Callback = callback;
  m_pUserData = pUserData;
}

// first and last are 0-based and inclusive. Pages that cannot be loaded are left out, so there can
// be fewer snapshots than indexes.
void CPE_FlatBasic::CollectPages(CPDF_Document* pSrcDoc, int value, int first, int last) {
  ClearPages();
  for (int index = first; pSrcDoc && index <= last; ++index) {
    CPDF_Dictionary* pPageDict = pSrcDoc->GetPage(index);
    if (!pPageDict)
      continue;
    CPE_FlatPage* pPage = FX_New<CPE_FlatPage>(index, value, pSrcDoc, pPageDict);
    if (pPage && !m_Pages.Add(pPage))
      FX_Delete(pPage);
  }
}

// The loop runs once per collected page, and the percentage is of that count. It is forced to 100
// on the last page and on the index just before last. Example: pages 0 to 2 report 33, 100, 100.
// With nothing collected, no callback is made. Always returns 1.
int CPE_FlatBasic::FlattenCollectedPages(CPDF_Document* pTargetDoc, int first, int last) {
  int count = m_Pages.GetSize();
  // The pages were collected in increasing index order: the one for each index is found by
  // moving on through them, not by searching them all for every index.
  int next = 0;
  for (int i = 0; i < count; ++i) {
    int index = first + i;
    if (index > last)
      break;
    while (next < count && static_cast<CPE_FlatPage*>(m_Pages[next])->GetPageIndex() < index)
      ++next;
    if (next < count && static_cast<CPE_FlatPage*>(m_Pages[next])->GetPageIndex() == index)
      static_cast<CPE_FlatPage*>(m_Pages[next])->Flatten(pTargetDoc);
    int percent = static_cast<int>(100.0f / static_cast<float>(count) * static_cast<float>(i + 1));
    if (percent > 100 || i == count - 1 || index == last - 1)
      percent = 100;
    if (m_Callback)
      m_Callback(m_pUserData, percent);
  }
  // Resetting the object map ends the copy run: the next run, possibly into another document,
  // copies every object afresh.
  m_Callback = nullptr;
  m_pUserData = nullptr;
  PDE_FlattenObjectMap().Reset();
  return 1;
}

namespace {

// A 1-based range (0 in either end: every page) as 0-based indexes lo <= hi; false when it lies
// outside the document.
bool PageIndexRange(CPDF_Document* pDoc, int first, int last, int& lo, int& hi) {
  int count = pDoc ? pDoc->GetPageCount() : 0;
  if (count == 0 || first < 0 || last < 0 || first > count || last > count)
    return false;
  if (first == 0 || last == 0) {
    first = 1;
    last = count;
  }
  lo = (first < last ? first : last) - 1;
  hi = (first < last ? last : first) - 1;
  return true;
}

}  // namespace

// Takes 1-based ends and returns 0 only when the range is rejected.
int CPE_FlatBasic::FlattenPageRange(CPDF_Document* pSrcDoc, CPDF_Document* pTargetDoc, int value, int first,
                                    int last) {
  int lo, hi;
  if (!PageIndexRange(pSrcDoc, first, last, lo, hi))
    return 0;
  CollectPages(pSrcDoc, value, lo, hi);
  return FlattenCollectedPages(pTargetDoc, lo, hi);
}

// index is 0-based and not checked. A page that cannot be loaded is simply not flattened, and 1 is
// still returned.
int CPE_FlatBasic::FlattenPage(int index, CPDF_Document* pSrcDoc, CPDF_Document* pTargetDoc) {
  CollectPages(pSrcDoc, 0, index, index);
  return FlattenCollectedPages(pTargetDoc, index, index);
}

int CPE_FlatBasic::FlattenToNewDocument(CPDF_Document* pSrcDoc, const CFX_WideString& path, int value, int first,
                                        int last) {
  int lo, hi;
  if (!PageIndexRange(pSrcDoc, first, last, lo, hi))
    return 0;
  CPDF_Document* pNewDoc = FX_New<CPDF_Document>(nullptr);
  if (!pNewDoc)
    return 0;
  pNewDoc->CreateNewDoc();
  CPDF_Dictionary* pSrcRoot = pSrcDoc->GetRoot();
  CPDF_Object* pMetadata = pSrcRoot ? pSrcRoot->GetElementValue("Metadata") : nullptr;
  // Besides the flattened pages, only the catalog's metadata stream carries over. A copy that is a
  // reference is stored directly; a direct copy is added first.
  if (pMetadata && pMetadata->IsStream() && pNewDoc->GetRoot()) {
    CPDF_Object* pCopy = CopyObjectToDocument(pMetadata, pNewDoc);
    if (pCopy && pCopy->IsReference())
      pNewDoc->GetRoot()->SetAt("Metadata", pCopy);
    else if (pCopy && pNewDoc->AddIndirectObject(pCopy))
      pNewDoc->GetRoot()->SetAtReference("Metadata", pNewDoc, pCopy->GetObjNum());
    else if (pCopy)
      pCopy->Release();
  }
  CollectPages(pSrcDoc, value, lo, hi);
  int result = FlattenCollectedPages(pNewDoc, lo, hi);
  // With an empty path the pages are flattened and then discarded, still returning 1; a failed
  // save returns 0. The new document is deleted in every case.
  if (!path.IsEmpty() && result) {
    CPDF_Creator creator(pNewDoc);
    if (!creator.Create(path.c_str(), FPDFCREATE_NO_ORIGINAL | FPDFCREATE_OBJECTSTREAM))
      result = 0;
  }
  FX_Delete(pNewDoc);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Widgets

CPE_PagesFlatter::~CPE_PagesFlatter() = default;

// The same, with the page found by its object number.
void CPE_PagesFlatter::FlattenWidgets(CPDF_Document* pDoc, CPDF_Dictionary* pPageDict, const CFX_PtrArray& widgets) {
  FlattenWidgetsOfPage(pDoc, pPageDict, widgets, -1);
}

// An index of -1, or one that does not match pPageDict, makes the page be searched by object
// number. A page not in the document ends the call before anything changes.
void CPE_PagesFlatter::FlattenWidgetsOfPage(CPDF_Document* pDoc, CPDF_Dictionary* pPageDict,
                                            const CFX_PtrArray& widgets, int index) {
  if (!pDoc || !pPageDict || widgets.GetSize() == 0)
    return;
  // The index a caller knows spares searching the page list, once per page of a document.
  if (index < 0 || pDoc->GetPage(index) != pPageDict)
    index = pDoc->GetPageIndex(pPageDict->GetObjNum());
  if (index < 0)
    return;
  // The kept annotations gather in a new indirect array that replaces "Annots" at the end. A page
  // that had none ends up with an empty one.
  CPDF_Array* pKept = CPDF_Array::Create();
  if (!pKept || !pDoc->AddIndirectObject(pKept)) {
    if (pKept)
      pKept->Release();
    return;
  }
  // Everything but the widgets leaves the page for the flattening (which draws what "Annots"
  // holds) and comes back afterwards, in reverse order; pop-ups do not come back.
  CPDF_Array* pAnnots = pPageDict->GetArray("Annots");
  // A widget of the list is found at once; other annotations are compared with each.
  CFX_MapPtrToPtr listed;
  for (int w = 0; w < widgets.GetSize(); ++w)
    listed[widgets[w]] = widgets[w];
  // Walks backwards so that RemoveAt does not shift entries not yet visited; the kept array
  // therefore holds them in reverse order. This pruning must come before CollectPages, which
  // snapshots the page's entries, so that the snapshot's "Annots" holds only widgets.
  for (int j = pAnnots ? pAnnots->GetCount() - 1 : -1; j >= 0; --j) {
    CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
    if (!pAnnot)
      continue;
    void* pListed = nullptr;
    bool bWidget = listed.Lookup(pAnnot, pListed);
    // An annotation that is not the same pointer as any listed widget may still match one in
    // content, checked with IsIdentical against each.
    for (int w = 0; w < widgets.GetSize() && !bWidget; ++w) {
      const CPDF_Dictionary* pWidget = static_cast<const CPDF_Dictionary*>(widgets[w]);
      bWidget = pWidget == pAnnot || CPDF_Object::IsIdentical(pWidget, pAnnot);
    }
    if (bWidget)
      continue;
    // Direct annotations are cloned, since the entry holding them is removed next.
    if (pAnnot->GetString("Subtype") != "Popup") {
      if (pAnnot->GetObjNum())
        pKept->AddReference(pDoc, pAnnot->GetObjNum());
      else if (CPDF_Object* pCopy = pAnnot->Clone())
        pKept->Add(pCopy);
    }
    pAnnots->RemoveAt(j);
  }
  CPE_FlatBasic flat;
  flat.CollectPages(pDoc, 0, index, index);
  // In place: the widgets are drawn into the content and the page's "Annots" is removed, then
  // replaced just below.
  flat.FlattenCollectedPages(nullptr, index, index);
  pPageDict->SetAtReference("Annots", pDoc, pKept->GetObjNum());
}

// Every widget of the page is flattened; a hidden widget is neither drawn nor kept.
void CompressPipeline_FlattenPageWidgets(CPDF_Document* pDoc, int index) {
  CPDF_Dictionary* pPageDict = pDoc ? pDoc->GetPage(index) : nullptr;
  CPDF_Array* pAnnots = pPageDict ? pPageDict->GetArray("Annots") : nullptr;
  if (!pAnnots)
    return;
  CFX_PtrArray widgets;
  for (int i = 0; i < pAnnots->GetCount(); ++i) {
    CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(i);
    if (pAnnot && pAnnot->GetString("Subtype") == "Widget")
      widgets.Add(pAnnot);
  }
  CPE_PagesFlatter flatter;
  flatter.FlattenWidgetsOfPage(pDoc, pPageDict, widgets, index);
}
