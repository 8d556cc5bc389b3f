// The document's Type 3 glyph caches: drawn glyphs of each Type 3 font, counted by uses.
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "graphics/fx_dib.h"

using pdf_cache::EntryAt;

// The glyphs of one code form a chain (sizes and positions of that code).
struct CPDF_Type3Cache::Entry {
  // Glyph transform. Find compares it byte for byte, so two matrices match only when every float
  // has identical bits.
  FX_FLOAT m_Matrix[4];
  // Sub-pixel position of the glyph. Both values must match, together with the matrix, for Find to
  // return this entry.
  int m_SubX, m_SubY;
  Glyph m_Glyph;
  // Next entry for the same code. Keep pushes each new entry onto the head of this chain.
  Entry* m_pNext;
};

namespace {

// Adds one to the code, so code 0 becomes key 1 rather than a null pointer.
void* CodeKey(FX_DWORD charcode) {
  return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(charcode) + 1);
}

}  // namespace

// The map starts with 10 as its construction argument, and the byte total starts at zero.
CPDF_Type3Cache::CPDF_Type3Cache() : m_ByCode(10), m_Bytes(0) {}

CPDF_Type3Cache::~CPDF_Type3Cache() {
  Clear();
}

// Frees every chain's bitmaps and entries and resets the byte total. A Glyph pointer returned
// before a Clear must not be used after it.
void CPDF_Type3Cache::Clear() {
  FX_POSITION pos = m_ByCode.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_ByCode.GetNextAssoc(pos, key, value);
    for (Entry* pEntry = static_cast<Entry*>(value); pEntry;) {
      Entry* pNext = pEntry->m_pNext;
      delete pEntry->m_Glyph.m_pBitmap;
      FX_Free(pEntry);
      pEntry = pNext;
    }
  }
  m_ByCode.RemoveAll();
  m_Bytes = 0;
}

// Walks the code's chain from newest to oldest and returns the first entry matching matrix and
// sub-position, or null.
const CPDF_Type3Cache::Glyph* CPDF_Type3Cache::Find(FX_DWORD charcode, const FX_FLOAT matrix[4], int subX,
                                                    int subY) const {
  void* value = nullptr;
  if (!m_ByCode.Lookup(CodeKey(charcode), value))
    return nullptr;
  for (const Entry* pEntry = static_cast<const Entry*>(value); pEntry; pEntry = pEntry->m_pNext) {
    if (pEntry->m_SubX == subX && pEntry->m_SubY == subY &&
        FXSYS_memcmp(pEntry->m_Matrix, matrix, sizeof(pEntry->m_Matrix)) == 0)
      return &pEntry->m_Glyph;
  }
  return nullptr;
}

// Takes ownership of pBitmap: it is stored on success and deleted on every failure. The cost is
// pitch times height, e.g. pitch 40 by height 30 costs 1200 bytes. A bitmap larger than kMaxBytes
// by itself is refused. One that would push the total past kMaxBytes first empties the whole
// cache.
const CPDF_Type3Cache::Glyph* CPDF_Type3Cache::Keep(FX_DWORD charcode, const FX_FLOAT matrix[4], int subX, int subY,
                                                    CFX_Bitmap* pBitmap, int left, int top) {
  size_t bytes = pBitmap ? static_cast<size_t>(pBitmap->GetPitch()) * pBitmap->GetHeight() : 0;
  if (bytes > kMaxBytes) {
    delete pBitmap;
    return nullptr;
  }
  if (m_Bytes + bytes > kMaxBytes)
    Clear();
  Entry* pEntry = static_cast<Entry*>(FX_Alloc(sizeof(Entry)));
  void* head = nullptr;
  // The old head must be read before SetAt replaces it with the new entry. After a Clear there is
  // no old head.
  m_ByCode.Lookup(CodeKey(charcode), head);
  if (!pEntry || !m_ByCode.SetAt(CodeKey(charcode), pEntry)) {
    FX_Free(pEntry);
    delete pBitmap;
    return nullptr;
  }
  pEntry->m_pNext = static_cast<Entry*>(head);
  FXSYS_memcpy(pEntry->m_Matrix, matrix, sizeof(pEntry->m_Matrix));
  pEntry->m_SubX = subX;
  pEntry->m_SubY = subY;
  pEntry->m_Glyph.m_pBitmap = pBitmap;
  pEntry->m_Glyph.m_Left = left;
  pEntry->m_Glyph.m_Top = top;
  m_Bytes += bytes;
  return &pEntry->m_Glyph;
}

void CPDF_DocRenderData::DestroyType3Cache(CPDF_Type3Cache* pCache) {
  delete pCache;
}

// Counted per font dictionary. A new cache starts at count 2, and each later request for the same
// dictionary adds one.
CPDF_Type3Cache* CPDF_DocRenderData::GetCachedType3(CPDF_Type3Font* pFont) {
  CPDF_Dictionary* pKey = pFont ? pFont->GetFontDict() : nullptr;
  if (!pKey)
    return nullptr;
  CPDF_CountedObject<CPDF_Type3Cache>* pEntry = EntryAt<CPDF_Type3Cache>(m_Type3FaceMap, pKey);
  if (pEntry) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  pEntry = static_cast<CPDF_CountedObject<CPDF_Type3Cache>*>(FX_Alloc(sizeof(*pEntry)));
  CPDF_Type3Cache* pCache = pEntry ? new CPDF_Type3Cache : nullptr;
  if (!pCache) {
    FX_Free(pEntry);
    return nullptr;
  }
  pEntry->m_pObj = pCache;
  pEntry->m_nCount = 2;
  if (!m_Type3FaceMap.SetAt(pKey, pEntry)) {
    delete pCache;
    FX_Free(pEntry);
    return nullptr;
  }
  return pCache;
}

// Lowers the count but never below 1, and never frees the cache. Freeing goes through
// DestroyType3Cache.
void CPDF_DocRenderData::ReleaseCachedType3(CPDF_Type3Font* pFont) {
  CPDF_Dictionary* pKey = pFont ? pFont->GetFontDict() : nullptr;
  CPDF_CountedObject<CPDF_Type3Cache>* pEntry = pKey ? EntryAt<CPDF_Type3Cache>(m_Type3FaceMap, pKey) : nullptr;
  if (pEntry && pEntry->m_nCount > 1)
    pEntry->m_nCount--;
}
