// Destinations: outline entries and links whose destination leads to no page of the document.
#include "fpdfapi/forms/cpdf_nametree.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "pde_cleanup.h"
#include "pde_cleanup_int.h"

namespace {

// A named destination may name a dictionary whose "D" is a name again; such chains end here.
constexpr int kMaxDestDepth = 16;

void Resolve(CPDF_Document* pDoc, CPDF_Object* pDest, int& result, const CPDE_Destinations& dests, int depth);

// Only the first element decides. A missing or null page leaves result as the caller set it
// (PDE_DEST_DEAD in this file's callers), so an array nulled by an earlier call is found dead
// again. A page number counts when it is a valid index: in a 3-page document 0 to 2 pass, while 3
// or -1 does not. A dictionary counts when its object number is one of the collected page numbers.
void ResolveArray(CPDF_Document* pDoc, CPDF_Array* pArray, int& result, const CPDE_Destinations& dests) {
  CPDF_Object* pFirst = pArray->GetElementValue(0);
  if (!pFirst || pFirst->IsNull())
    return;
  if (pFirst->IsNumber()) {
    FX_FLOAT n = pFirst->GetNumber();
    if (n >= 0 && n <= pDoc->GetPageCount() - 1) {
      result = PDE_DEST_PAGE;
      return;
    }
  } else if (pFirst->IsDictionary() && dests.IsPage(pFirst->GetObjNum())) {
    result = PDE_DEST_PAGE;
    return;
  }
  // Nothing on this document's pages: the destination's page becomes null.
  pArray->SetAt(0, CPDF_Null::Create());
}

void ResolveName(CPDF_Document* pDoc, const CFX_ByteString& name, int& result, const CPDE_Destinations& dests,
                 int depth) {
  // Set first. So a missing name reports PDE_DEST_UNKNOWN_NAME, and so does a GoTo dictionary
  // whose "D" resolves without setting a result (a nulled page, an empty string). Callers remove
  // only what stays PDE_DEST_DEAD.
  result = PDE_DEST_UNKNOWN_NAME;
  CPDF_Object* pFound = dests.CatalogDest(name.AsView());
  if (!pFound)
    return;
  // Only a dictionary whose "S" is GoTo is followed, one level deeper. Its "D" may be a name
  // again, which is why the depth is counted.
  if (CPDF_Dictionary* pDict = pFound->AsDictionary()) {
    if (pDict->GetString("S") == "GoTo")
      Resolve(pDoc, pDict->GetElementValue("D"), result, dests, depth + 1);
    else
      result = PDE_DEST_UNKNOWN_NAME;
  } else if (CPDF_Array* pArray = pFound->AsArray()) {
    ResolveArray(pDoc, pArray, result, dests);
  } else {
    result = PDE_DEST_UNUSABLE;
  }
}

void Resolve(CPDF_Document* pDoc, CPDF_Object* pDest, int& result, const CPDE_Destinations& dests, int depth) {
  // Past kMaxDestDepth the result is left untouched, which ends a cycle of names that lead to each
  // other.
  if (depth > kMaxDestDepth)
    return;
  // A null pointer and a reference that resolves to nothing are both unusable: not PDE_DEST_DEAD,
  // so they are kept.
  pDest = pDest ? pDest->GetDirect() : nullptr;
  if (!pDest) {
    result = PDE_DEST_UNUSABLE;
    return;
  }
  if (pDest->IsString()) {
    CFX_ByteString name = pDest->GetString();
    // With no name tree, an empty name, or a name the tree lacks, result is not touched. A caller
    // that started with PDE_DEST_DEAD therefore treats the string destination as dead.
    if (name.IsEmpty() || !dests.NameTree())
      return;
    CPDF_Array* pArray = dests.NameTree()->LookupNamedDest(pDoc, name.AsView());
    if (pArray)
      ResolveArray(pDoc, pArray, result, dests);
  } else if (pDest->IsName()) {
    ResolveName(pDoc, pDest->GetString(), result, dests, depth);
  } else if (CPDF_Array* pArray = pDest->AsArray()) {
    ResolveArray(pDoc, pArray, result, dests);
  } else {
    // Any other kind, such as a number or a dictionary, is unusable rather than dead, and so is
    // kept.
    result = PDE_DEST_UNUSABLE;
  }
}

// Go-to actions of the chain whose destination stays dead are taken out of it. result: what the
// last go-to action examined (the head, when it is one) resolved to; 1 for any other action.
void RemoveDeadGoToActions(CPDF_Document* pDoc, CPDF_Dictionary* pAction, int& result, CPDF_Dictionary* pHolder,
                           const CPDE_Destinations& dests) {
  CFX_PtrArray chain;
  PDE_CollectActionChain(pAction, chain);
  // Walks from the end toward the head. When chain[i] is unlinked, chain[i-1] has not been touched
  // yet and still holds it under "Next". A later action unlinked earlier has already handed its
  // place to its own successor.
  for (int i = chain.GetSize() - 1; i >= 0; --i) {
    CPDF_Dictionary* pCur = static_cast<CPDF_Dictionary*>(chain[i]);
    CPDF_Dictionary* pPrev = i > 0 ? static_cast<CPDF_Dictionary*>(chain[i - 1]) : nullptr;
    if (pCur->GetString("S") != "GoTo") {
      result = PDE_DEST_PAGE;
      continue;
    }
    if (!pCur->KeyExist("D"))
      continue;
    // Reset for each go-to action, so only this action's own destination decides whether it is
    // unlinked. A go-to action without "D" keeps whatever the later actions left.
    result = PDE_DEST_DEAD;
    Resolve(pDoc, pCur->GetElementValue("D"), result, dests, 0);
    if (result == PDE_DEST_DEAD)
      PDE_UnlinkAction(pDoc, pCur, pPrev, pHolder, "A");
  }
}

// An outline leaf with a parent leaves the sibling list.
void UnlinkOutlineItem(CPDF_Document* pDoc, CPDF_Dictionary* pItem, CPDF_Dictionary* pParent) {
  // Both neighbours are read before anything changes. They are joined only when both are indirect,
  // since SetAtReference needs object numbers; otherwise pPrev simply loses "Next".
  CPDF_Dictionary* pPrev = pItem->GetDict("Prev");
  CPDF_Dictionary* pNext = pItem->GetDict("Next");
  if (pPrev) {
    pPrev->RemoveAt("Next");
    if (pNext && pNext->GetObjNum() && pPrev->GetObjNum()) {
      pPrev->SetAtReference("Next", pDoc, pNext->GetObjNum());
      pNext->SetAtReference("Prev", pDoc, pPrev->GetObjNum());
    }
  } else if (pNext) {
    // The item was the first child. An indirect successor becomes "First"; a direct one leaves
    // "First" as it was.
    pNext->RemoveAt("Prev");
    if (pNext->GetObjNum())
      pParent->SetAtReference("First", pDoc, pNext->GetObjNum());
  } else {
    // The only child goes, so the parent loses "First". RemoveDeadOutlineItems can then judge the
    // parent later in the same pass.
    pParent->RemoveAt("First");
  }
  // The count drops by one whatever its sign: 3 becomes 2, and a missing count (read as 0) becomes
  // -1.
  pParent->SetAtInteger("Count", pParent->GetInteger("Count") - 1);
  // The action is deleted before the item, and the reference in "A" is removed so that nothing
  // points at the deleted action.
  if (pItem->KeyExist("A")) {
    DeleteObjectByNumber(pDoc, pItem->GetElementValue("A"));
    pItem->RemoveAt("A");
  }
  DeleteObjectByNumber(pDoc, pItem);
}

}  // namespace

// The name tree is owned: null until Collect, and deleted with the object.
CPDE_Destinations::CPDE_Destinations(CPDF_Document* pDoc) : m_pDoc(pDoc), m_pNameTree(nullptr) {}

CPDE_Destinations::~CPDE_Destinations() {
  FX_Delete(m_pNameTree);
}

// Can run again after pages or destinations change. Each of the three is emptied or replaced
// first, and the old name tree is deleted.
void CPDE_Destinations::Collect() {
  CollectPageObjectNumbers(m_pDoc, m_PageNums);
  m_PageSet.RemoveAll();
  for (int i = 0; i < m_PageNums.GetSize(); ++i)
    m_PageSet.Add(m_PageNums[i]);
  FX_Delete(m_pNameTree);
  m_pNameTree = GetDestsNameTree(m_pDoc);
  CollectCatalogDests(m_pDoc, m_CatalogDests);
}

CPDF_Object* CPDE_Destinations::CatalogDest(const CFX_ByteStringView& name) const {
  void* value = nullptr;
  // The map holds pointers into the document, valid only while the document keeps those objects.
  return m_CatalogDests.Lookup(name, value) ? static_cast<CPDF_Object*>(value) : nullptr;
}

int CollectPageObjectNumbers(CPDF_Document* pDoc, CFX_DWordArray& pageNums) {
  pageNums.RemoveAll();
  // The page count is read once; with no document the loop never runs. Pages that cannot be loaded
  // are skipped, so the returned count can be lower than the page count.
  for (int i = pDoc ? pDoc->GetPageCount() - 1 : -1; i >= 0; --i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    if (pPage)
      pageNums.Add(pPage->GetObjNum());
  }
  return pageNums.GetSize();
}

CPDF_NameTree* GetDestsNameTree(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  CPDF_Dictionary* pNames = pRoot ? pRoot->GetDict("Names") : nullptr;
  CPDF_Dictionary* pDests = pNames ? pNames->GetDict("Dests") : nullptr;
  return pDests ? FX_New<CPDF_NameTree>(pDests) : nullptr;
}

void CollectCatalogDests(CPDF_Document* pDoc, CFX_CompactStringMap& dests) {
  dests.RemoveAll();
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  CPDF_Dictionary* pDests = pRoot ? pRoot->GetDict("Dests") : nullptr;
  FX_POSITION pos = pDests ? pDests->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = pDests->GetNextElement(pos, key);
    // Values are stored resolved. A reference that leads nowhere is left out, so CatalogDest
    // reports that name as unknown.
    pValue = pValue ? pValue->GetDirect() : nullptr;
    if (pValue)
      dests.SetAt(key.AsView(), pValue);
  }
}

void ResolveDestination(CPDF_Document* pDoc, CPDF_Object* pDest, int& result, const CPDE_Destinations& dests) {
  Resolve(pDoc, pDest, result, dests, 0);
}

void RemoveDeadOutlineItems(CPDF_Document* pDoc, const CPDE_Destinations& dests) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  CPDF_Dictionary* pOutlines = pRoot ? pRoot->GetDict("Outlines") : nullptr;
  if (!pOutlines)
    return;
  CFX_PtrArray items;
  PDE_CollectOutlineItems(pOutlines, items);
  // Children and later siblings come first and the outline dictionary last. Once every child of an
  // item is gone, its "First" is gone too, and the item is judged in this same pass by its own
  // destination.
  for (int i = 0; i < items.GetSize(); ++i) {
    CPDF_Dictionary* pItem = static_cast<CPDF_Dictionary*>(items[i]);
    // An item whose "A" is not a dictionary falls through to "Dest". An item with neither keeps
    // PDE_DEST_DEAD and is removed as well.
    int result = PDE_DEST_DEAD;
    if (CPDF_Dictionary* pAction = pItem->GetDict("A"))
      RemoveDeadGoToActions(pDoc, pAction, result, pItem, dests);
    else if (pItem->KeyExist("Dest"))
      ResolveDestination(pDoc, pItem->GetElementValue("Dest"), result, dests);
    // Items that still have children stay, whatever their destination.
    if (result != PDE_DEST_DEAD || pItem->GetDict("First"))
      continue;
    // Without a parent (the outline dictionary itself), it is deleted only when "Count" is present
    // and 0; a missing count reads -1 and keeps it.
    if (CPDF_Dictionary* pParent = pItem->GetDict("Parent"))
      UnlinkOutlineItem(pDoc, pItem, pParent);
    else if (pItem->GetInteger("Count", -1) == 0)
      DeleteObjectByNumber(pDoc, pItem);
  }
}

void RemoveDeadLinkActions(CPDF_Document* pDoc, const CPDE_Destinations& dests, int first, int last) {
  if (!PDE_PageRange(pDoc, first, last))
    return;
  for (int i = first; i <= last; ++i) {
    CPDF_Array* pAnnots = PDE_PageAnnots(pDoc, i);
    // Deleted links stay in "Annots", so the count and indexes do not move during the loop.
    for (int j = 0; pAnnots && j < pAnnots->GetCount(); ++j) {
      CPDF_Dictionary* pLink = pAnnots->GetDictAt(j);
      if (!pLink || pLink->GetString("Subtype") != "Link")
        continue;
      int result = PDE_DEST_DEAD;
      if (CPDF_Dictionary* pAction = pLink->GetDict("A")) {
        // A dead go-to action with no successor is unlinked, taking "A" with it; one with a
        // successor gives its place to that successor.
        RemoveDeadGoToActions(pDoc, pAction, result, pLink, dests);
      } else if (pLink->KeyExist("Dest")) {
        ResolveDestination(pDoc, pLink->GetElementValue("Dest"), result, dests);
        if (result == PDE_DEST_DEAD) {
          DeleteObjectByNumber(pDoc, pLink->GetElementValue("Dest"));
          pLink->RemoveAt("Dest");
        }
      }
      // Covers links that had neither key to begin with and those that lost their last one above.
      if (!pLink->GetElementValue("A") && !pLink->GetElementValue("Dest"))
        DeleteObjectByNumber(pDoc, pLink);
    }
  }
}
