/*
 * Keeps the ordered list of page objects that a page or form XObject owns, drives incremental
 * content parsing through a CPDF_ContentParser, and adds outside objects to the holder's resource
 * dictionary under new names. CPDF_Page::Load reads inherited page attributes to set the page box,
 * size and rotation matrix, and StartParse or ParseContent then fill the list. CPDF_Form takes its
 * resources from its own stream, else its parent, else the page, and keeps a chain of outer
 * resource dictionaries. RealizeResource reuses an existing entry for an identical object and
 * imports objects from other documents. It names new entries either by a linear probe or, for
 * large holders, through per-type counters kept in m_pResNameMap.
 */
#include "fpdfapi/fpdf_page/cpdf_page.h"

#include <set>

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_contentparser.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"

namespace {

// Inherited attributes are looked for in the page and at most this many ancestors.
constexpr int kMaxPageLevel = 999;
// Above this many objects the identity search of realised resources is skipped.
constexpr int kMaxIdentitySearchObjects = 4096;

// Per-type naming state kept in m_pResNameMap: each name is m_Prefix followed by m_Next in
// decimal, and m_Next moves on after each name handed out.
struct ResourceCounter {
  CFX_ByteString m_Prefix;
  int m_Next;
};

// The smallest n such that "Zpde" + c + n (n in decimal) is part of no key of the list. A key
// holds that text only where "Zpde" + c is followed by n's digits, so one pass over the keys
// collects every n taken, and the large pages that name resources this way pay for the list once
// rather than once for every n tried.
int FirstFreeCounter(const CPDF_Dictionary* pResList, FX_CHAR c) {
  std::set<int> taken;
  const FX_CHAR tag[5] = {'Z', 'p', 'd', 'e', c};
  FX_POSITION pos = pResList ? pResList->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString key;
    pResList->GetNextElement(pos, key);
    const FX_CHAR* p = key.c_str();
    FX_STRSIZE len = key.GetLength();
    // Every position where the five-character tag starts is checked, so a key such as
    // "xZpdeF3ZpdeF7" marks both 3 and 7.
    for (FX_STRSIZE at = 0; at + 5 <= len; at++) {
      if (FXSYS_memcmp(p + at, tag, 5) != 0)
        continue;
      // Every number whose digits begin the run after the tag; "0" alone when the run starts with 0.
      int n = 0;
      // At most nine digits are read, so n stays below 10^9 and cannot overflow an int; for
      // "ZpdeF12" the loop inserts 1 and then 12.
      for (FX_STRSIZE d = at + 5; d < len && p[d] >= '0' && p[d] <= '9' && d < at + 5 + 9; d++) {
        n = n * 10 + (p[d] - '0');
        taken.insert(n);
        if (n == 0)
          break;
      }
    }
  }
  // Smallest integer not taken: with taken = {0, 1, 3} this returns 2, and with no matching keys
  // it returns 0.
  int n = 0;
  while (taken.count(n))
    n++;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Holder

CPDF_PageObjectHolder::CPDF_PageObjectHolder()
    : m_pResNameMap(nullptr),
      m_pFormDict(nullptr),
      m_pFormStream(nullptr),
      m_pDocument(nullptr),
      m_pPageResources(nullptr),
      m_pResources(nullptr),
      m_Transparency(0),
      m_ObjectList(128),
      m_bBackgroundAlphaNeeded(FALSE),
      m_bReleaseMembers(TRUE),
      m_pParser(nullptr),
      m_ParseState(CONTENT_NOT_PARSED) {}

// The parser is freed before the objects. Objects are deleted only when m_bReleaseMembers is set;
// otherwise RemoveAll at the end drops the pointers without freeing them.
CPDF_PageObjectHolder::~CPDF_PageObjectHolder() {
  delete m_pParser;
  m_pParser = nullptr;
  if (m_bReleaseMembers)
    ClearObjects();
  if (m_pResNameMap) {
    FX_POSITION pos = m_pResNameMap->GetStartPosition();
    while (pos) {
      CFX_ByteString key;
      void* value = nullptr;
      m_pResNameMap->GetNextAssoc(pos, key, value);
      // Every value in the map is a ResourceCounter allocated by GenerateResourceName, so each one
      // is freed before the map itself.
      FX_Delete(static_cast<ResourceCounter*>(value));
    }
    FX_Delete(m_pResNameMap);
  }
  m_ObjectList.RemoveAll();
}

// Deletes every object in the list and then empties it.
void CPDF_PageObjectHolder::ClearObjects() {
  FX_POSITION pos = m_ObjectList.GetHeadPosition();
  while (pos)
    delete static_cast<CPDF_PageObject*>(m_ObjectList.GetNext(pos));
  m_ObjectList.RemoveAll();
}

// A null position inserts at the head, so InsertObject(nullptr, p) makes p the first object;
// otherwise p follows the given position. Returns the position of the new object.
FX_POSITION CPDF_PageObjectHolder::InsertObject(FX_POSITION posInsertAfter, CPDF_PageObject* pNewObject) {
  if (!posInsertAfter)
    return m_ObjectList.AddHead(pNewObject);
  return m_ObjectList.InsertAfter(posInsertAfter, pNewObject);
}

void CPDF_PageObjectHolder::LoadTransparencyInfo() {
  CPDF_Dictionary* pGroup = m_pFormDict ? m_pFormDict->GetDict("Group") : nullptr;
  if (!pGroup || pGroup->GetString("S") != "Transparency")
    return;
  m_Transparency |= PDFTRANS_GROUP;
  if (pGroup->GetInteger("I"))
    m_Transparency |= PDFTRANS_ISOLATED;
  if (pGroup->GetInteger("K"))
    m_Transparency |= PDFTRANS_KNOCKOUT;
}

// Union of the stored boxes of all objects; an empty list gives a default-constructed rectangle.
// The starting bounds lie far outside, so the objects' edges replace them through the min and max
// steps.
CFX_FloatRect CPDF_PageObjectHolder::CalcBoundingBox() const {
  if (m_ObjectList.GetCount() == 0)
    return CFX_FloatRect();
  FX_FLOAT left = 1000000.0f, right = -1000000.0f, bottom = 1000000.0f, top = -1000000.0f;
  FX_POSITION pos = m_ObjectList.GetHeadPosition();
  while (pos) {
    const CPDF_PageObject* pObj = static_cast<const CPDF_PageObject*>(m_ObjectList.GetNext(pos));
    left = FX_MIN(left, pObj->m_Left);
    right = FX_MAX(right, pObj->m_Right);
    bottom = FX_MIN(bottom, pObj->m_Bottom);
    top = FX_MAX(top, pObj->m_Top);
  }
  return CFX_FloatRect(left, bottom, right, top);
}

// Runs one step of incremental parsing; pPause lets the parser stop early. When the parser reports
// Done, the state becomes CONTENT_PARSED and the parser is freed, so later calls do nothing until
// StartParse makes a new one.
void CPDF_PageObjectHolder::ContinueParse(IFX_Pause* pPause) {
  if (!m_pParser)
    return;
  m_pParser->Continue(pPause);
  if (m_pParser->GetStatus() == CPDF_ContentParser::Done) {
    m_ParseState = CONTENT_PARSED;
    delete m_pParser;
    m_pParser = nullptr;
  }
}

// Hands out names for large holders without scanning the list for each name. The first call for a
// type picks a prefix from FirstFreeCounter and returns the prefix itself; later calls append 1,
// 2, and so on. For type Font on a list with no Zpde keys the names are ZpdeF0, then ZpdeF01, then
// ZpdeF02.
CFX_ByteString CPDF_PageObjectHolder::GenerateResourceName(CPDF_Dictionary* pResList, const CFX_ByteStringView& type) {
  // Any caller may name the first resource of a large page: the map is made on first use.
  if (!m_pResNameMap) {
    m_pResNameMap = FX_New<CFX_MapByteStringToPtr>(10);
    if (m_pResNameMap)
      m_pResNameMap->InitHashTable(10);
  }
  void* pValue = nullptr;
  if (m_pResNameMap && m_pResNameMap->Lookup(type, pValue) && pValue) {
    ResourceCounter* pCounter = static_cast<ResourceCounter*>(pValue);
    // No key held the prefix when it was chosen; a list shared with another holder may have
    // taken a name since.
    CFX_ByteString name;
    do {
      name.Format("%s%d", pCounter->m_Prefix.c_str(), pCounter->m_Next);
      // m_Next stops growing at INT32_MAX so the int never overflows, and the probe loop ends at
      // that value as well.
      if (pCounter->m_Next < INT32_MAX)
        pCounter->m_Next++;
    } while (pResList && pResList->KeyExist(name.AsView()) && pCounter->m_Next < INT32_MAX);
    return name;
  }
  // The type's first character goes into the name, so Font gives 'F' and XObject gives 'X'; an
  // empty type uses 'R'.
  FX_CHAR first = type.GetLength() ? static_cast<FX_CHAR>(type[0]) : 'R';
  CFX_ByteString candidate;
  candidate.Format("Zpde%c%d", first, FirstFreeCounter(pResList, first));
  // Without memory for the counter the name is still free; the next one is looked for again.
  ResourceCounter* pCounter = m_pResNameMap ? FX_New<ResourceCounter>() : nullptr;
  if (pCounter) {
    pCounter->m_Prefix = candidate;
    pCounter->m_Next = 1;
    if (!m_pResNameMap->SetAt(type, pCounter))
      FX_Delete(pCounter);
  }
  return candidate;
}

// Returns the key under which pObj is listed in this holder's resource dictionary of the given
// type, adding it when needed. It sets *ppRealized to the object actually listed, which is either
// the existing entry or the imported copy. When pObj or the document is missing or an import
// fails, it returns an empty string and leaves *ppRealized null.
CFX_ByteString CPDF_PageObjectHolder::RealizeResource(CPDF_Object* pObj, CPDF_Document* pSrcDoc,
                                                      const CFX_ByteStringView& type, CPDF_Object** ppRealized) {
  if (ppRealized)
    *ppRealized = nullptr;
  if (!pObj || !m_pDocument)
    return CFX_ByteString();
  // A holder without resources gets a new dictionary, registered as an indirect object. When there
  // is a form or page dictionary, its Resources entry is made to reference the new dictionary.
  if (!m_pResources) {
    m_pResources = new CPDF_Dictionary;
    if (!m_pResources)
      return CFX_ByteString();
    m_pDocument->AddIndirectObject(m_pResources);
    if (m_pFormDict)
      m_pFormDict->SetAtReference("Resources", m_pDocument, m_pResources->GetObjNum());
  }
  // One sub-dictionary per type, such as Font or XObject; a missing one is created empty and
  // attached directly.
  CPDF_Dictionary* pResList = m_pResources->GetDict(type);
  if (!pResList) {
    pResList = new CPDF_Dictionary;
    if (!pResList)
      return CFX_ByteString();
    m_pResources->SetAt(type, pResList);
  }
  // The identity scan walks the whole list on each call, so it runs only while the holder has at
  // most kMaxIdentitySearchObjects page objects; the count is of page objects, not list entries. A
  // hit returns the existing key and adds nothing.
  int nObjects = m_ObjectList.GetCount();
  if (nObjects <= kMaxIdentitySearchObjects) {
    FX_POSITION pos = pResList->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pResList->GetNextElement(pos, key);
      CPDF_Object* pDirect = pValue ? pValue->GetDirect() : nullptr;
      if (pDirect && CPDF_Object::IsIdentical(pDirect, pObj)) {
        if (ppRealized)
          *ppRealized = pDirect;
        return key;
      }
    }
  }
  // An object from another document is deep-imported into this one first; the number map records
  // only the object numbers translated during this import.
  if (pSrcDoc && pSrcDoc != m_pDocument) {
    CFX_MapPtrToPtr numbers;
    CPDF_Object* pCopy = m_pDocument->ImportIndirectObject(pObj, &numbers);
    if (!pCopy)
      return CFX_ByteString();
    pObj = pCopy;
  }
  // An object that is still direct gets an object number here, since the list entry is written as
  // a reference to it.
  if (!pObj->GetObjNum())
    m_pDocument->AddIndirectObject(pObj);
  // Per-type step that makes the object's streams indirect. An image whose ColorSpace is an array
  // or other non-name object also gets that colour space listed under ColorSpace. For Pattern and
  // Shading, a stream's dictionary is the starting point.
  if (type == "Font") {
    m_pDocument->MakeStreamsIndirect(pObj, TRUE, TRUE, nullptr);
  } else if (type == "XObject") {
    CPDF_Dictionary* pDict = pObj->GetDict();
    if (pDict && pDict->GetString("Subtype") == "Image") {
      CPDF_Object* pCS = pDict->GetElementValue("ColorSpace");
      if (pCS && !pCS->IsName())
        RealizeResource(pCS, nullptr, "ColorSpace", nullptr);
      m_pDocument->MakeStreamsIndirect(pObj, TRUE, FALSE, nullptr);
    }
  } else if (type == "ColorSpace") {
    m_pDocument->MakeStreamsIndirect(pObj, TRUE, FALSE, nullptr);
  } else if (type == "Pattern" || type == "Shading") {
    CPDF_Object* pStart = pObj->IsStream() ? pObj->GetDict() : pObj;
    m_pDocument->MakeStreamsIndirect(pStart, TRUE, TRUE, nullptr);
  }
  // Above the threshold the counter map is created even if GenerateResourceName has never run, so
  // large holders switch to counter naming. Once the map exists, every later call uses it whatever
  // the object count.
  if (!m_pResNameMap && nObjects > kMaxIdentitySearchObjects) {
    m_pResNameMap = FX_New<CFX_MapByteStringToPtr>(10);
    if (m_pResNameMap)
      m_pResNameMap->InitHashTable(10);
  }
  CFX_ByteString name;
  if (m_pResNameMap) {
    name = GenerateResourceName(pResList, type);
  } else {
    FX_CHAR first = type.GetLength() ? static_cast<FX_CHAR>(type[0]) : 'R';
    // Linear probe for small holders: it tries ZPDE_F1, ZPDE_F2 and so on until a key is free,
    // with one KeyExist call per step.
    for (int n = 1;; n++) {
      name.Format("ZPDE_%c%d", first, n);
      if (!pResList->KeyExist(name.AsView()))
        break;
    }
  }
  // The entry is always a reference by object number, never the object inline.
  pResList->SetAtReference(name.AsView(), m_pDocument, pObj->GetObjNum());
  if (ppRealized)
    *ppRealized = pObj;
  return name;
}

// Array-based colour spaces are listed as resources. The device families and Pattern need no entry
// and are returned by their names; any other family without an array gives an empty string.
CFX_ByteString CPDF_PageObjectHolder::RealizeColorSpace(CPDF_ColorSpace* pCS) {
  if (!pCS)
    return CFX_ByteString();
  if (pCS->GetArray())
    return RealizeResource(pCS->GetArray(), nullptr, "ColorSpace", nullptr);
  switch (pCS->GetFamily()) {
    case PDFCS_DEVICEGRAY:
      return "DeviceGray";
    case PDFCS_DEVICERGB:
      return "DeviceRGB";
    case PDFCS_DEVICECMYK:
      return "DeviceCMYK";
    case PDFCS_PATTERN:
      return "Pattern";
  }
  return CFX_ByteString();
}

// Lists the font's dictionary under Font; a font without one gives an empty string.
CFX_ByteString CPDF_PageObjectHolder::RealizeFont(CPDF_Font* pFont) {
  if (pFont && pFont->GetFontDict())
    return RealizeResource(pFont->GetFontDict(), nullptr, "Font", nullptr);
  return CFX_ByteString();
}

// ---------------------------------------------------------------------------------------------
// Page

CPDF_Page::CPDF_Page() : m_PageWidth(100), m_PageHeight(100), m_pPageRender(nullptr) {}

// The render cache made in Load is handed back to the render module for destruction; without that
// module the pointer is only cleared.
CPDF_Page::~CPDF_Page() {
  if (m_pPageRender) {
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
    if (pManager && pManager->GetRenderModule())
      pManager->GetRenderModule()->DestroyPageCache(m_pPageRender);
    m_pPageRender = nullptr;
  }
  m_PrivateData.ClearAll();
}

// Looks for name in the page dictionary, then up the Parent chain, and stops at the first hit. A
// parent equal to its child ends the search; longer loops are cut off after kMaxPageLevel + 1
// dictionaries.
CPDF_Object* CPDF_Page::GetPageAttr(const CFX_ByteStringView& name) const {
  CPDF_Dictionary* pDict = m_pFormDict;
  for (int level = 0; pDict && level <= kMaxPageLevel; level++) {
    CPDF_Object* pObj = pDict->GetElementValue(name);
    if (pObj)
      return pObj;
    CPDF_Dictionary* pParent = pDict->GetDict("Parent");
    if (!pParent || pParent == pDict)
      return nullptr;
    pDict = pParent;
  }
  return nullptr;
}

// Sets the page geometry from inherited attributes. The render cache, if asked for, is made before
// the dictionary is checked, and a null dictionary leaves a 100 by 100 page with no resources.
void CPDF_Page::Load(CPDF_Document* pDocument, CPDF_Dictionary* pPageDict, FX_BOOL bPageCache) {
  m_pDocument = pDocument;
  m_pFormDict = pPageDict;
  if (bPageCache) {
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
    if (pManager && pManager->GetRenderModule())
      m_pPageRender = pManager->GetRenderModule()->CreatePageCache(this);
  }
  if (!pPageDict) {
    m_PageWidth = m_PageHeight = 100;
    m_pPageResources = m_pResources = nullptr;
    return;
  }
  CPDF_Object* pResObj = GetPageAttr("Resources");
  m_pResources = pResObj ? pResObj->AsDictionary() : nullptr;
  m_pPageResources = m_pResources;
  CPDF_Object* pRotate = GetPageAttr("Rotate");
  // Rotate is taken in whole quarter turns modulo 4: 90 gives 1, 450 gives 1 and 45 gives 0. -90
  // gives -1, which the next step turns into 3.
  int rotate = pRotate ? pRotate->GetInteger() / 90 % 4 : 0;
  if (rotate < 0)
    rotate += 4;
  CPDF_Object* pMediaObj = GetPageAttr("MediaBox");
  CPDF_Array* pMediaBox = pMediaObj ? pMediaObj->AsArray() : nullptr;
  CFX_FloatRect mediabox;
  if (pMediaBox) {
    mediabox = pMediaBox->GetRect();
    mediabox.Normalize();
  }
  // A missing, non-array or empty MediaBox falls back to 612 by 792 at the origin.
  if (mediabox.IsEmpty())
    mediabox = CFX_FloatRect(0, 0, 612, 792);
  CPDF_Object* pCropObj = GetPageAttr("CropBox");
  CPDF_Array* pCropBox = pCropObj ? pCropObj->AsArray() : nullptr;
  if (pCropBox) {
    m_BBox = pCropBox->GetRect();
    m_BBox.Normalize();
  }
  // The crop box is clipped to the media box; without a usable crop box the media box becomes the
  // page box.
  if (m_BBox.IsEmpty())
    m_BBox = mediabox;
  else
    m_BBox.Intersect(mediabox);
  // Odd quarter turns swap width and height, so a 612 by 792 box rotated 90 gives a page 792 wide
  // and 612 high.
  if (rotate % 2) {
    m_PageHeight = m_BBox.right - m_BBox.left;
    m_PageWidth = m_BBox.top - m_BBox.bottom;
  } else {
    m_PageWidth = m_BBox.right - m_BBox.left;
    m_PageHeight = m_BBox.top - m_BBox.bottom;
  }
  // Maps the page box to a box starting at the origin, turned by the rotation. For rotate 1, (x,
  // y) goes to (y - bottom, right - x), so with box (0, 0, 612, 792) the corner (0, 0) lands at
  // (0, 612) and (612, 792) at (792, 0).
  switch (rotate) {
    case 0:
      m_PageMatrix.Set(1.0f, 0, 0, 1.0f, -m_BBox.left, -m_BBox.bottom);
      break;
    case 1:
      m_PageMatrix.Set(0, -1.0f, 1.0f, 0, -m_BBox.bottom, m_BBox.right);
      break;
    case 2:
      m_PageMatrix.Set(-1.0f, 0, 0, -1.0f, m_BBox.right, m_BBox.top);
      break;
    case 3:
      m_PageMatrix.Set(0, 1.0f, -1.0f, 0, m_BBox.top, -m_BBox.left);
      break;
  }
  // Pages are always isolated; a Transparency group adds the group and knockout flags on top.
  m_Transparency = PDFTRANS_ISOLATED;
  LoadTransparencyInfo();
}

// bReParse drops any parser and all objects and starts over. Otherwise a page that is parsed or
// being parsed is left alone, so repeated calls do not restart it. A null parser marks the content
// as parsed so that ParseContent's loop ends.
void CPDF_Page::StartParse(CPDF_ParseOptions* pOptions, FX_BOOL bReParse) {
  if (bReParse) {
    m_ParseState = CONTENT_NOT_PARSED;
    delete m_pParser;
    m_pParser = nullptr;
    ClearObjects();
  }
  if (m_ParseState == CONTENT_PARSED || m_ParseState == CONTENT_PARSING)
    return;
  m_pParser = new CPDF_ContentParser;
  if (!m_pParser) {
    m_ParseState = CONTENT_PARSED;
    return;
  }
  m_pParser->StartPage(this, pOptions);
  m_ParseState = CONTENT_PARSING;
}

// Parses to the end in one call by running ContinueParse with no pause until the state leaves
// CONTENT_PARSING.
void CPDF_Page::ParseContent(CPDF_ParseOptions* pOptions, FX_BOOL bReParse) {
  StartParse(pOptions, bReParse);
  while (m_ParseState == CONTENT_PARSING)
    ContinueParse(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Form

void PDF_ChainResources(CPDF_ResourceChain* pOut, CPDF_Dictionary* pOwn, CPDF_Dictionary* pParent,
                        const CPDF_ResourceChain* pAround, CPDF_Dictionary* pPageResources) {
  // Builds the outer resource chain with pParent first and then the dictionaries of pAround in
  // order. Nulls, the form's own dictionary, the page's resources and any dictionary already added
  // are left out. For own O, parent P and pAround [A, P, O, B], the result is [P, A, B].
  pOut->RemoveAll();
  int count = pAround ? pAround->GetSize() : 0;
  for (int i = -1; i < count; i++) {
    CPDF_Dictionary* pDict = i < 0 ? pParent : pAround->GetAt(i);
    if (pDict && pDict != pOwn && pDict != pPageResources && pOut->Find(pDict) < 0)
      pOut->Add(pDict);
  }
}

// A form's own Resources are used first; without them it uses the parent's, then the page's.
CPDF_Form::CPDF_Form(CPDF_Document* pDoc, CPDF_Dictionary* pPageResources, CPDF_Stream* pFormStream,
                     CPDF_Dictionary* pParentResources, const CPDF_ResourceChain* pAround) {
  m_pDocument = pDoc;
  m_pFormStream = pFormStream;
  m_pFormDict = pFormStream ? pFormStream->GetDict() : nullptr;
  m_pResources = m_pFormDict ? m_pFormDict->GetDict("Resources") : nullptr;
  m_pPageResources = pPageResources;
  if (!m_pResources)
    m_pResources = pParentResources;
  if (!m_pResources)
    m_pResources = pPageResources;
  PDF_ChainResources(&m_OuterResources, m_pResources, pParentResources, pAround, pPageResources);
  m_Transparency = 0;
  LoadTransparencyInfo();
}

CPDF_Form::~CPDF_Form() = default;

void CPDF_Form::StartParse(CPDF_ParserState* pGraphicStates, const CFX_Matrix* pParentMatrix,
                           CPDF_Type3Char* pType3Char, CPDF_ParseOptions* pOptions, int level) {
  if (m_ParseState == CONTENT_PARSED || m_ParseState == CONTENT_PARSING)
    return;
  m_pParser = new CPDF_ContentParser;
  if (!m_pParser) {
    m_ParseState = CONTENT_PARSED;
    return;
  }
  m_pParser->StartForm(this, pGraphicStates, pParentMatrix, pType3Char, pOptions, level);
  m_ParseState = CONTENT_PARSING;
}

void CPDF_Form::ParseContent(CPDF_ParserState* pGraphicStates, const CFX_Matrix* pParentMatrix,
                             CPDF_Type3Char* pType3Char, CPDF_ParseOptions* pOptions, int level) {
  StartParse(pGraphicStates, pParentMatrix, pType3Char, pOptions, level);
  while (m_ParseState == CONTENT_PARSING)
    ContinueParse(nullptr);
}

// The copy shares the document, page resources and stream, takes this form's chosen resources as
// its parent and this chain as the surrounding one, and gets its own copy of each object in order.
// Objects of a type Create does not know, or that the list does not accept, are left out.
CPDF_Form* CPDF_Form::Clone() const {
  CPDF_Form* pClone = new CPDF_Form(m_pDocument, m_pPageResources, m_pFormStream, m_pResources, &m_OuterResources);
  if (!pClone)
    return nullptr;
  FX_POSITION pos = m_ObjectList.GetHeadPosition();
  while (pos) {
    CPDF_PageObject* pObj = static_cast<CPDF_PageObject*>(m_ObjectList.GetNext(pos));
    CPDF_PageObject* pNew = CPDF_PageObject::Create(pObj->m_Type);
    if (!pNew)
      continue;
    pNew->Copy(pObj);
    if (!pClone->m_ObjectList.AddTail(pNew))
      delete pNew;
  }
  return pClone;
}
