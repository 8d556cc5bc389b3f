// Helpers of the use-counted caches (CPDF_CountedObject entries in pointer-keyed maps).
#pragma once

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

namespace pdf_cache {

template <class T>
CPDF_CountedObject<T>* EntryAt(const CFX_MapPtrToPtr& map, void* key) {
  void* value = nullptr;
  return map.Lookup(key, value) ? static_cast<CPDF_CountedObject<T>*>(value) : nullptr;
}

// Removes what only the cache holds (count below 2), or everything with bForce. Kinds whose
// entries outlive their objects keep the entry with a null object; the others free it.
template <class T>
void ClearMap(CFX_MapPtrToPtr& map, FX_BOOL bForce, bool bKeepEntry, void (*release)(T*)) {
  FX_POSITION pos = map.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    map.GetNextAssoc(pos, key, value);
    CPDF_CountedObject<T>* pEntry = static_cast<CPDF_CountedObject<T>*>(value);
    if (!pEntry || (!bForce && pEntry->m_nCount >= 2))
      continue;
    if (pEntry->m_pObj)
      release(pEntry->m_pObj);
    pEntry->m_pObj = nullptr;
    pEntry->m_nCount = 0;
    if (!bKeepEntry) {
      FX_Free(pEntry);
      map.RemoveKey(key);
    }
  }
}

}  // namespace pdf_cache
