// Name lookup in name trees, and named destinations.
#include "fpdfapi/forms/cpdf_nametree.h"

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

// Nodes below this depth (the root at 0) are not searched.
constexpr int kMaxNameTreeDepth = 32;

}  // namespace

// Each lookup starts with an empty visited set, so nodes seen in one lookup do not block the next.
// nIndex is increased, not reset, so callers pass it in as 0. The search adds the entry counts of
// the leaves it passes and the match's position in its own leaf.
CPDF_Object* CPDF_NameTree::LookupInNode(CPDF_Dictionary* pNode, const CFX_ByteString& name, int& nIndex,
                                         CPDF_Array** ppFind, int depth) {
  CFX_MapPtrToPtr visited;
  return SearchNode(pNode, name, nIndex, ppFind, depth, visited);
}

CPDF_Object* CPDF_NameTree::SearchNode(CPDF_Dictionary* pNode, const CFX_ByteString& name, int& nIndex,
                                       CPDF_Array** ppFind, int depth, CFX_MapPtrToPtr& visited) {
  // The root is at depth 0, so depths 0 through 32 are searched and a node at depth 33 ends its
  // branch.
  if (depth > kMaxNameTreeDepth || !pNode)
    return nullptr;
  // A node reached again (a "Kids" loop, or one node listed many times) has been searched: each
  // node is visited once, so damaged trees cannot multiply the work.
  if (visited.GetValueAt(pNode) || !visited.SetAt(pNode, pNode))
    return nullptr;
  // Limits given in reverse order are swapped before use. A name outside the inclusive range skips
  // the whole subtree, and nIndex does not count that subtree.
  if (CPDF_Array* pLimits = pNode->GetArray("Limits")) {
    CFX_ByteString low = pLimits->GetStringAt(0);
    CFX_ByteString high = pLimits->GetStringAt(1);
    if (low.Compare(high.AsView()) > 0) {
      CFX_ByteString swap = low;
      low = high;
      high = swap;
    }
    if (name.Compare(low.AsView()) < 0 || name.Compare(high.AsView()) > 0)
      return nullptr;
  }
  if (CPDF_Array* pNames = pNode->GetArray("Names")) {
    // Keys and values alternate, so an odd trailing element is ignored. The scan stops at the
    // first key greater than the name, so keys must be sorted. For keys "a", "c", "e" and name
    // "d", ppFind is set at "a" and "c", "e" stops the scan, and nIndex grows by 3, the full pair
    // count.
    int nCount = pNames->GetCount() / 2;
    for (int i = 0; i < nCount; i++) {
      int nCompare = pNames->GetStringAt(i * 2).Compare(name.AsView());
      if (nCompare > 0)
        break;
      if (ppFind)
        *ppFind = pNames;
      if (nCompare == 0) {
        nIndex += i;
        return pNames->GetElementValue(i * 2 + 1);
      }
    }
    nIndex += nCount;
    return nullptr;
  }
  // A node with a Names array never reaches its Kids. Kids are tried in order, and the first match
  // in depth-first order wins.
  if (CPDF_Array* pKids = pNode->GetArray("Kids")) {
    for (int i = 0; i < pKids->GetCount(); i++) {
      CPDF_Dictionary* pKid = pKids->GetDictAt(i);
      if (!pKid)
        continue;
      if (CPDF_Object* pFound = SearchNode(pKid, name, nIndex, ppFind, depth + 1, visited))
        return pFound;
    }
  }
  return nullptr;
}

// The name tree at m_pRoot is searched first, then the catalog's Dests dictionary. A found value
// is returned only if it is an array, or a dictionary whose D entry is an array.
CPDF_Array* CPDF_NameTree::LookupNamedDest(CPDF_Document* pDocument, const CFX_ByteStringView& name) {
  CFX_ByteString key(name);
  CPDF_Object* pValue = nullptr;
  if (m_pRoot) {
    int nIndex = 0;
    pValue = LookupInNode(m_pRoot, key, nIndex, nullptr, 0);
  }
  if (!pValue) {
    CPDF_Dictionary* pRoot = pDocument ? pDocument->GetRoot() : nullptr;
    CPDF_Dictionary* pDests = pRoot ? pRoot->GetDict("Dests") : nullptr;
    if (!pDests)
      return nullptr;
    pValue = pDests->GetElementValue(name);
    if (!pValue)
      return nullptr;
  }
  if (pValue->IsArray())
    return pValue->AsArray();
  if (pValue->IsDictionary())
    return pValue->AsDictionary()->GetArray("D");
  return nullptr;
}
