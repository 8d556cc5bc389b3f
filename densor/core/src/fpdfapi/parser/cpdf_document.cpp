#include "fpdfapi/parser/cpdf_document.h"

#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"

namespace {

// Page-tree nodes nested deeper than this yield no pages.
constexpr int kMaxTreeLevel = 128;
constexpr int kMaxFindLevel = 1024;

IPDF_PageModule* PageModule() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetPageModule() : nullptr;
}

IPDF_RenderModule* RenderModule() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetRenderModule() : nullptr;
}

CPDF_Dictionary* DictOf(CPDF_Object* pObj) {
  return pObj ? pObj->GetDict() : nullptr;
}

// A node of the page tree is a page when it says so, whatever else it holds (some writers give
// pages an empty "Kids"), or when it has no kids.
bool IsPageLeaf(CPDF_Dictionary* pNode) {
  return !pNode->KeyExist("Kids") || pNode->GetString("Type") == "Page";
}

// The tree's root holding kids is walked whatever it says it is: renderers draw those kids as the
// pages (a damaged root may call itself a page). Without kids it is the one page, unless it says it
// is a node (a "Pages" dictionary without kids is an empty tree, as other readers see it).
bool RootHasKids(CPDF_Dictionary* pPages) {
  CPDF_Array* pKids = pPages->GetArray("Kids");
  return pKids && pKids->GetCount() > 0;
}

}  // namespace

CPDF_Document::CPDF_Document(IPDF_ObjectSource* pSource)
    : CPDF_IndirectObjectTable(pSource), m_pRootDict(nullptr), m_pInfoDict(nullptr), m_pDocPage(nullptr),
      m_pDocRender(nullptr) {
  if (IPDF_PageModule* pPage = PageModule())
    m_pDocPage = pPage->CreateDocData(this);
  if (IPDF_RenderModule* pRender = RenderModule())
    m_pDocRender = pRender->CreateDocData(this);
}

CPDF_Document::~CPDF_Document() {
  if (IPDF_RenderModule* pRender = RenderModule())
    pRender->DestroyDocData(m_pDocRender);
  m_pDocRender = nullptr;
  if (m_pDocPage) {
    if (IPDF_PageModule* pPage = PageModule()) {
      pPage->ReleaseDoc(this);
      pPage->ClearStockFonts(this);
    }
    m_pDocPage = nullptr;
  }
}

CPDF_DocPageData* CPDF_Document::GetPageData() {
  if (!m_pDocPage) {
    if (IPDF_PageModule* pPage = PageModule())
      m_pDocPage = pPage->CreateDocData(this);
  }
  return m_pDocPage;
}

CPDF_DocRenderData* CPDF_Document::GetRenderData() {
  if (!m_pDocRender) {
    if (IPDF_RenderModule* pRender = RenderModule())
      m_pDocRender = pRender->CreateDocData(this);
  }
  return m_pDocRender;
}

FX_BOOL CPDF_Document::LoadDoc() {
  IPDF_ObjectSource* pSource = GetSource();
  if (!pSource)
    return FALSE;
  SetLastObjNum(pSource->GetLastObjNum());
  m_pRootDict = DictOf(GetIndirectObject(pSource->GetRootObjNum()));
  if (!m_pRootDict)
    return FALSE;
  m_pInfoDict = DictOf(GetIndirectObject(pSource->GetInfoObjNum()));
  CPDF_Array* pIDArray = pSource->GetIDArray();
  if (pIDArray) {
    m_ID1 = pIDArray->GetStringAt(0);
    m_ID2 = pIDArray->GetStringAt(1);
  }
  m_PageList.RemoveAll();
  LoadPageTree();
  return TRUE;
}

void CPDF_Document::ReloadPageList() {
  m_PageList.RemoveAll();
  LoadPageTree();
}

void CPDF_Document::ForgetCatalog() {
  m_pRootDict = nullptr;
  m_pInfoDict = nullptr;
  for (int i = 0; i < m_ListingCopies.GetSize(); ++i)
    ReleaseIndirectObject(m_ListingCopies[i]);
  m_ListingCopies.RemoveAll();
}

CPDF_Dictionary* CPDF_Document::CopyListing(CPDF_Dictionary* pKid, CPDF_Dictionary* pNode) {
  CPDF_Object* pClone = pKid->Clone();
  CPDF_Dictionary* pCopy = pClone ? pClone->AsDictionary() : nullptr;
  if (!pCopy) {
    if (pClone)
      pClone->Release();
    return nullptr;
  }
  // The arrays that one listing changes on its own (the walk repairs a node's kids; flattening and
  // editing change a page's annotations) are its own; everything else stays shared.
  for (const char* key : {"Kids", "Annots"}) {
    CPDF_Object* pValue = pCopy->GetElement(key);
    CPDF_Array* pArray = pValue && pValue->IsReference() ? pCopy->GetArray(key) : nullptr;
    if (pArray) {
      if (CPDF_Object* pOwn = pArray->Clone())
        pCopy->SetAt(key, pOwn);
    }
  }
  if (pNode->GetObjNum())
    pCopy->SetAtReference("Parent", this, pNode->GetObjNum());
  FX_DWORD objnum = AddIndirectObject(pCopy);
  if (!objnum || !m_ListingCopies.Add(objnum)) {
    if (objnum)
      ReleaseIndirectObject(objnum);
    else
      pCopy->Release();
    return nullptr;
  }
  return pCopy;
}

void CPDF_Document::LoadPageTree() {
  m_TreeClaim = 0;
  CPDF_Dictionary* pPages = m_pRootDict ? m_pRootDict->GetDict("Pages") : nullptr;
  if (!pPages)
    return;
  m_TreeClaim = pPages->GetInteger("Count");
  if (!RootHasKids(pPages)) {
    if (pPages->GetString("Type") == "Page" || (!pPages->KeyExist("Kids") && pPages->GetString("Type") != "Pages"))
      m_PageList.Add(pPages->GetObjNum());
    return;
  }
  // Each node of the walk with the kid it looks at next, the pages found below it so far, the node
  // it stands for (itself, or the node it is a copy of), and whether it lies in a copy.
  struct Frame {
    CPDF_Dictionary* m_pNode;
    CPDF_Dictionary* m_pOrigin;
    int m_Next;
    int m_Count;
    bool m_bCopy;
  };
  CFX_ArrayTemplate<Frame> stack;
  // Every page is met once: a table of the default size would make the walk quadratic in the pages
  // (minutes for a hundred thousand). The nodes are at most the file's objects; a lying /Size gets
  // no more than a few megabytes.
  const FX_DWORD buckets = std::min<FX_DWORD>(std::max<FX_DWORD>(GetLastObjNum(), 16), 1u << 19) | 1;
  CFX_MapPtrToPtr met;
  met.InitHashTable(buckets, FALSE);
  // The nodes on the walk's path, by the node they stand for: a kid among them is a cycle.
  CFX_MapPtrToPtr path;
  // Repeated listings are copies. Listing a subtree again and again (a few bytes) would otherwise
  // make billions of pages: the kids walked in copies may be a few times those the file itself
  // lists, and no more.
  FX_UINT64 listed = 0;
  FX_UINT64 copied = 0;
  const auto budget = [&listed]() { return 4 * listed + 4096; };
  met.SetAt(pPages, pPages);
  path.SetAt(pPages, pPages);
  stack.Add(Frame{pPages, pPages, 0, 0, false});
  while (stack.GetSize()) {
    Frame& top = stack[stack.GetSize() - 1];
    CPDF_Dictionary* pNode = top.m_pNode;
    CPDF_Array* pKids = pNode->GetArray("Kids");
    if (!pKids || top.m_Next >= pKids->GetCount()) {
      int count = top.m_Count;
      // The tree says what was found: writers keep it, so every reader of a saved copy agrees.
      if (!pNode->KeyExist("Count") || pNode->GetInteger("Count") != count)
        pNode->SetAtInteger("Count", count);
      path.RemoveKey(top.m_pOrigin);
      stack.RemoveAt(stack.GetSize() - 1);
      if (stack.GetSize())
        stack[stack.GetSize() - 1].m_Count += count;
      continue;
    }
    const int at = top.m_Next;
    const bool bInCopy = top.m_bCopy;
    if (bInCopy)
      copied++;
    else
      listed++;
    // Only a dictionary is a page or a node: a stream (a reference of the wrong generation once
    // reached a content stream this way) or anything else is not.
    CPDF_Object* pValue = pKids->GetElementValue(at);
    CPDF_Dictionary* pKid = pValue ? pValue->AsDictionary() : nullptr;
    CPDF_Dictionary* pOrigin = pKid;
    void* seen = nullptr;
    const char* problem = nullptr;
    if (!pKid) {
      problem = "is not a dictionary";
    } else if (path.Lookup(pKid, seen)) {
      problem = "is one of its own ancestors (a cycle)";
    } else if (met.Lookup(pKid, seen)) {
      CPDF_Array* pTheirKids = IsPageLeaf(pKid) ? nullptr : pKid->GetArray("Kids");
      const FX_UINT64 cost = 1 + (pTheirKids ? pTheirKids->GetCount() : 0);
      CPDF_Dictionary* pCopy = copied + cost <= budget() ? CopyListing(pKid, pNode) : nullptr;
      if (!pCopy) {
        problem = "was listed before, more often than the tree's own kids allow copies for";
      } else {
        // A page of its own from now on, for every reader of a saved copy too.
        CFX_ByteString text;
        text.Format("page tree: kid %d was listed before; read as a copy of its own", at);
        NoteWarning(pNode->GetObjNum(), text.AsView());
        copied++;
        pKids->SetAt(at, pCopy, this);
        pKid = pCopy;
      }
    }
    if (problem) {
      // It is no page, and a saved copy does not keep it as one.
      CFX_ByteString text;
      text.Format("page tree: kid %d %s; dropped", at, problem);
      NoteWarning(pNode->GetObjNum(), text.AsView());
      pKids->RemoveAt(at);
      continue;
    }
    top.m_Next++;
    const bool bCopy = bInCopy || pKid != pOrigin;
    met.SetAt(pKid, pKid);
    if (IsPageLeaf(pKid)) {
      m_PageList.Add(pKid->GetObjNum());
      top.m_Count++;
    } else if (stack.GetSize() > kMaxTreeLevel) {
      NoteWarning(pKid->GetObjNum(), "page tree: node nested too deep; its pages are not read");
      pKid->SetAtInteger("Count", 0);
    } else {
      path.SetAt(pOrigin, pOrigin);
      stack.Add(Frame{pKid, pOrigin, 0, 0, bCopy});
    }
  }
}

FX_BOOL CPDF_Document::FindPagesOutsideTree() {
  CPDF_Dictionary* pPages = m_pRootDict ? m_pRootDict->GetDict("Pages") : nullptr;
  IPDF_ObjectSource* pSource = GetSource();
  if (m_PageList.GetSize() || !pPages || m_TreeClaim < 1 || !pSource)
    return FALSE;
  CFX_DWordArray found;
  // Only the numbers the file holds: one object numbered in the millions is no reason to probe
  // every number below it.
  for (FX_DWORD objnum = pSource->GetNextObjNum(0); objnum; objnum = pSource->GetNextObjNum(objnum)) {
    CPDF_Object* pHeld = nullptr;
    bool bPage;
    if (Holds(objnum, &pHeld)) {
      bPage = pHeld && pHeld->GetObjNum() == objnum && pHeld->IsDictionary();
    } else {
      // Read as a dictionary alone, so that the file's streams are not all loaded for this.
      CPDF_ParseContext context;
      context.m_Flags = PDFPARSE_NOSTREAM;
      CPDF_Object* pProbe = pSource->ParseIndirectObject(this, objnum, &context);
      bPage = pProbe && pProbe->IsDictionary() && pProbe->AsDictionary()->GetString("Type") == "Page";
      if (pProbe)
        pProbe->Destroy();
      if (bPage) {
        pHeld = GetIndirectObject(objnum);
        bPage = pHeld && pHeld->IsDictionary();
      }
    }
    if (bPage && pHeld != pPages && pHeld != m_pRootDict && pHeld->AsDictionary()->GetString("Type") == "Page")
      found.Add(objnum);
  }
  if (!found.GetSize())
    return FALSE;
  CFX_ByteString text;
  text.Format("page tree: no page in the tree, whose root counts %d; %d page objects found outside it", m_TreeClaim,
              found.GetSize());
  NoteWarning(pPages->GetObjNum(), text.AsView());
  CPDF_Array* pKids = CPDF_Array::Create();
  if (!pKids)
    return FALSE;
  for (int i = 0; i < found.GetSize(); ++i) {
    CPDF_Dictionary* pPage = GetIndirectObject(found[i])->AsDictionary();
    // What the page inherited through its old ancestors becomes its own before they stop being so.
    for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
      if (pPage->KeyExist(key))
        continue;
      CPDF_Dictionary* pAncestor = pPage->GetDict("Parent");
      for (int depth = 0; pAncestor && pAncestor != pPage && depth < 999; ++depth) {
        if (CPDF_Object* pValue = pAncestor->GetElement(key)) {
          if (pValue->IsReference())
            pPage->SetAtReference(key, this, static_cast<CPDF_Reference*>(pValue)->GetRefObjNum());
          else if (CPDF_Object* pCopy = pValue->Clone())
            pPage->SetAt(key, pCopy);
          break;
        }
        pAncestor = pAncestor->GetDict("Parent");
      }
    }
    if (pPages->GetObjNum())
      pPage->SetAtReference("Parent", this, pPages->GetObjNum());
    pKids->AddReference(this, found[i]);
  }
  pPages->SetAt("Kids", pKids);
  pPages->SetAtInteger("Count", found.GetSize());
  m_PageList.RemoveAll();
  LoadPageTree();
  return m_PageList.GetSize() > 0;
}

void CPDF_Document::NoteWarning(FX_DWORD objnum, const CFX_ByteStringView& text) {
  if (IPDF_ObjectSource* pSource = GetSource())
    pSource->NoteWarning(objnum, text);
}

CPDF_Dictionary* CPDF_Document::GetPage(int index) {
  if (index < 0 || index >= m_PageList.GetSize())
    return nullptr;
  FX_DWORD objnum = m_PageList[index];
  if (objnum) {
    CPDF_Dictionary* pPage = DictOf(GetIndirectObject(objnum));
    if (pPage)
      return pPage;
  }
  if (!m_pRootDict)
    return nullptr;
  CPDF_Dictionary* pPages = m_pRootDict->GetDict("Pages");
  if (!pPages)
    return nullptr;
  int to_go = index;
  CPDF_Dictionary* pPage = FindPage(pPages, index, to_go, 0);
  if (pPage)
    m_PageList.SetAt(index, pPage->GetObjNum());
  return pPage;
}

CPDF_Dictionary* CPDF_Document::FindPage(CPDF_Dictionary* pPages, int index, int& to_go, int level) {
  bool walk = level == 0 ? RootHasKids(pPages) : !IsPageLeaf(pPages);
  CPDF_Array* pKids = walk ? pPages->GetArray("Kids") : nullptr;
  if (!pKids)
    return to_go == 0 ? pPages : nullptr;
  if (level >= kMaxFindLevel)
    return nullptr;
  for (int i = 0; i < pKids->GetCount(); ++i) {
    CPDF_Dictionary* pKid = pKids->GetDictAt(i);
    if (!pKid) {
      to_go--;
      continue;
    }
    if (pKid == pPages)
      continue;
    if (IsPageLeaf(pKid)) {
      if (to_go == 0)
        return pKid;
      int at = index - to_go;
      if (at >= 0 && at < m_PageList.GetSize())
        m_PageList.SetAt(at, pKid->GetObjNum());
      to_go--;
    } else {
      int count = pKid->GetInteger("Count");
      if (to_go < count)
        return FindPage(pKid, index, to_go, level + 1);
      to_go -= count;
    }
  }
  return nullptr;
}

int CPDF_Document::GetPageIndex(FX_DWORD objnum) {
  FX_DWORD skip_count = 0;
  bool skip_set = false;
  for (int i = 0; i < m_PageList.GetSize(); ++i) {
    FX_DWORD cached = m_PageList[i];
    if (cached == objnum)
      return i;
    if (!skip_set && cached == 0) {
      skip_count = static_cast<FX_DWORD>(i);
      skip_set = true;
    }
  }
  if (!m_pRootDict)
    return -1;
  CPDF_Dictionary* pPages = m_pRootDict->GetDict("Pages");
  if (!pPages)
    return -1;
  int found = 0;
  CFX_MapPtrToPtr visited;
  return FindPageIndex(pPages, skip_count, objnum, found, 0, &visited);
}

// pVisited keeps a damaged tree (a cycle, or a subtree listed twice) from being searched again.
int CPDF_Document::FindPageIndex(CPDF_Dictionary* pNode, FX_DWORD& skip_count, FX_DWORD objnum, int& found,
                                 int level, CFX_MapPtrToPtr* pVisited) {
  if (level == 0 ? !RootHasKids(pNode) : IsPageLeaf(pNode)) {
    if (pNode->GetObjNum() == objnum)
      return found;
    if (skip_count)
      skip_count--;
    found++;
    return -1;
  }
  CPDF_Array* pKids = pNode->GetArray("Kids");
  void* seen = nullptr;
  if (!pKids || level >= kMaxFindLevel || pVisited->Lookup(pNode, seen))
    return -1;
  pVisited->SetAt(pNode, pNode);
  int count = pNode->GetInteger("Count");
  if (count > 0 && skip_count >= static_cast<FX_DWORD>(count)) {
    skip_count -= count;
    found += count;
    return -1;
  }
  if (count == pKids->GetCount()) {
    for (int i = 0; i < pKids->GetCount(); ++i) {
      CPDF_Object* pKid = pKids->GetElement(i);
      if (pKid && pKid->IsReference() && static_cast<CPDF_Reference*>(pKid)->GetRefObjNum() == objnum) {
        int index = found + i;
        if (index >= 0 && index < m_PageList.GetSize())
          m_PageList.SetAt(index, objnum);
        return index;
      }
    }
  }
  for (int i = 0; i < pKids->GetCount(); ++i) {
    CPDF_Dictionary* pKid = pKids->GetDictAt(i);
    if (!pKid || pKid == pNode)
      continue;
    int index = FindPageIndex(pKid, skip_count, objnum, found, level + 1, pVisited);
    if (index >= 0)
      return index;
  }
  return -1;
}

FX_BOOL CPDF_Document::IsContentUsedElsewhere(FX_DWORD objnum, CPDF_Dictionary* pSkipPage) {
  for (int i = 0; i < GetPageCount(); ++i) {
    CPDF_Dictionary* pPage = GetPage(i);
    if (!pPage || pPage == pSkipPage)
      continue;
    CPDF_Object* pContents = pPage->GetElement("Contents");
    if (!pContents)
      continue;
    if (pContents->GetDirectType() == PDFOBJ_ARRAY) {
      CPDF_Array* pArray = pContents->GetDirect() ? pContents->GetDirect()->AsArray() : nullptr;
      if (!pArray)
        continue;
      for (int j = 0; j < pArray->GetCount(); ++j) {
        CPDF_Object* pElement = pArray->GetElement(j);
        if (pElement && pElement->IsReference() &&
            static_cast<CPDF_Reference*>(pElement)->GetRefObjNum() == objnum) {
          return TRUE;
        }
      }
    } else if (pContents->IsReference() && static_cast<CPDF_Reference*>(pContents)->GetRefObjNum() == objnum) {
      return TRUE;
    }
  }
  return FALSE;
}

FX_BOOL CPDF_Document::IsFormStream(FX_DWORD objnum, FX_BOOL& bForm) {
  bForm = FALSE;
  CPDF_Object* pObj = nullptr;
  if (Holds(objnum, &pObj)) {
    if (pObj && pObj->IsStream()) {
      CPDF_Dictionary* pDict = static_cast<CPDF_Stream*>(pObj)->GetDict();
      bForm = pDict && pDict->GetConstString("Subtype") == CFX_ByteStringView("Form");
    }
    return TRUE;
  }
  if (!GetSource())
    return TRUE;
  return GetSource()->IsFormStream(objnum, bForm);
}
