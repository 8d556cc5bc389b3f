/*
 * Keeps a document's use-counted caches of fonts, colour spaces, patterns, images, ICC profiles
 * and loaded font-file streams, and releases them. Each cache is a pointer-keyed map of
 * CPDF_CountedObject entries. A getter that builds an object stores it with a count of 2: one use
 * for the cache and one for the caller. Each release takes one use back, so a count below 2 means
 * only the cache still holds the object. Clear drops those idle objects, or all of them when
 * forced. ICC profiles are also indexed by content digest in m_HashProfileMap, which Clear and
 * ReleaseIccProfile keep in step.
 */
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

using pdf_cache::ClearMap;
using pdf_cache::EntryAt;

// Frees every entry record and empties the map; the objects the entries point at are not touched
// here.
void FreeEntries(CFX_MapPtrToPtr& map) {
  FX_POSITION pos = map.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    map.GetNextAssoc(pos, key, value);
    FX_Free(value);
  }
  map.RemoveAll();
}

void DestroyAccessor(CPDF_StreamAccessor* pAcc) {
  FX_Delete(pAcc);
}

}  // namespace

CPDF_DocPageData::CPDF_DocPageData(CPDF_Document* pDoc)
    : m_pDocument(pDoc),
      m_FontMap(10),
      m_ColorSpaceMap(10),
      m_PatternMap(10),
      m_ImageMap(10),
      m_IccProfileMap(10),
      m_HashProfileMap(10),
      m_FontFileMap(10) {
  m_FontMap.InitHashTable(64);
  m_ColorSpaceMap.InitHashTable(32);
  m_PatternMap.InitHashTable(16);
  m_ImageMap.InitHashTable(64);
  m_IccProfileMap.InitHashTable(16);
  m_FontFileMap.InitHashTable(32);
}

// m_HashProfileMap is not walked here because its values are stream pointers stored by
// GetIccProfile, not allocated entries.
CPDF_DocPageData::~CPDF_DocPageData() {
  FreeEntries(m_FontMap);
  FreeEntries(m_ColorSpaceMap);
  FreeEntries(m_PatternMap);
  FreeEntries(m_ImageMap);
  FreeEntries(m_IccProfileMap);
  FreeEntries(m_FontFileMap);
}

// Forced, every cached object goes; otherwise only those whose count is below 2. Pattern, font and
// colour-space entries stay in their maps emptied (null object, count 0) so a later get refills
// them in place. Image, ICC and font-file entries are freed and removed.
void CPDF_DocPageData::Clear(FX_BOOL bForce) {
  if (bForce) {
    // Content parsed inside cached objects (Type 3 glyph procedures, tiling pattern cells) holds
    // uses of other cached objects: it goes first, while everything it releases still exists.
    FX_POSITION pos = m_FontMap.GetStartPosition();
    while (pos) {
      void* key = nullptr;
      void* value = nullptr;
      m_FontMap.GetNextAssoc(pos, key, value);
      CPDF_Font* pFont = value ? static_cast<CPDF_CountedObject<CPDF_Font>*>(value)->m_pObj : nullptr;
      if (pFont && pFont->GetFontType() == PDFFONT_TYPE3)
        static_cast<CPDF_Type3Font*>(pFont)->ReleaseGlyphs();
    }
    // Each tiling pattern's cell form is deleted and the pointer nulled, so the pattern no longer
    // refers to it when ClearMap destroys the pattern below.
    pos = m_PatternMap.GetStartPosition();
    while (pos) {
      void* key = nullptr;
      void* value = nullptr;
      m_PatternMap.GetNextAssoc(pos, key, value);
      CPDF_Pattern* pPattern = value ? static_cast<CPDF_CountedObject<CPDF_Pattern>*>(value)->m_pObj : nullptr;
      if (pPattern && pPattern->m_PatternType == PATTERN_TILING) {
        CPDF_TilingPattern* pTiling = static_cast<CPDF_TilingPattern*>(pPattern);
        delete pTiling->m_pForm;
        pTiling->m_pForm = nullptr;
      }
    }
  }
  ClearMap<CPDF_Pattern>(m_PatternMap, bForce, true, DestroyPattern);
  ClearMap<CPDF_Font>(m_FontMap, bForce, true, DestroyFont);
  ClearMap<CPDF_Image>(m_ImageMap, bForce, false, DestroyImage);
  ClearMap<CPDF_ColorSpace>(m_ColorSpaceMap, bForce, true, ReleaseColorSpaceObject);
  // A profile that goes also leaves the digest index.
  FX_POSITION pos = m_IccProfileMap.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_IccProfileMap.GetNextAssoc(pos, key, value);
    CPDF_CountedObject<CPDF_IccProfile>* pEntry = static_cast<CPDF_CountedObject<CPDF_IccProfile>*>(value);
    // This test matches the one ClearMap applies next. It has to run first, because ClearMap frees
    // and removes these entries, and afterwards nothing tells which streams left.
    if (bForce || pEntry->m_nCount < 2)
      RemoveProfileDigest(static_cast<CPDF_Stream*>(key));
  }
  ClearMap<CPDF_IccProfile>(m_IccProfileMap, bForce, false, DestroyIccProfile);
  ClearMap<CPDF_StreamAccessor>(m_FontFileMap, bForce, false, DestroyAccessor);
}

// Linear scan of the digest index; only the first digest whose value is this stream is removed.
void CPDF_DocPageData::RemoveProfileDigest(CPDF_Stream* pStream) {
  FX_POSITION pos = m_HashProfileMap.GetStartPosition();
  while (pos) {
    CFX_ByteString digest;
    void* value = nullptr;
    m_HashProfileMap.GetNextAssoc(pos, digest, value);
    if (value == pStream) {
      m_HashProfileMap.RemoveKey(digest.AsView());
      return;
    }
  }
}

// Returns the cached accessor with one more use, or loads the whole stream into a new accessor
// counted 2. An entry found with no object is reused rather than reallocated. On load failure only
// a newly allocated entry is freed.
CPDF_StreamAccessor* CPDF_DocPageData::GetFontFile(CPDF_Stream* pFontStream) {
  if (!pFontStream)
    return nullptr;
  CPDF_CountedObject<CPDF_StreamAccessor>* pEntry = EntryAt<CPDF_StreamAccessor>(m_FontFileMap, pFontStream);
  if (pEntry && pEntry->m_pObj) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  bool bNewEntry = !pEntry;
  if (bNewEntry) {
    pEntry = static_cast<CPDF_CountedObject<CPDF_StreamAccessor>*>(FX_Alloc(sizeof(*pEntry)));
    if (!pEntry)
      return nullptr;
  }
  CPDF_Dictionary* pDict = pFontStream->GetDict();
  // Summed in 64 bits so three large Length values cannot overflow; e.g. Length1 2147483647 plus
  // Length2 1 gives 2147483648, above 0x7FFFFFFF, so 0 is passed to LoadAllData instead. Negative
  // sums and a missing dictionary also give 0.
  FX_INT64 expected = pDict ? static_cast<FX_INT64>(pDict->GetInteger("Length1")) + pDict->GetInteger("Length2") +
                                  pDict->GetInteger("Length3")
                            : 0;
  if (expected < 0 || expected > 0x7FFFFFFF)
    expected = 0;
  CPDF_StreamAccessor* pAcc = FX_New<CPDF_StreamAccessor>();
  if (!pAcc || !pAcc->LoadAllData(pFontStream, FALSE, static_cast<FX_DWORD>(expected))) {
    FX_Delete(pAcc);
    if (bNewEntry)
      FX_Free(pEntry);
    return nullptr;
  }
  pEntry->m_pObj = pAcc;
  pEntry->m_nCount = 2;
  // Only a new entry needs inserting; if that fails, the accessor and the entry are both freed and
  // null is returned.
  if (bNewEntry && !m_FontFileMap.SetAt(pFontStream, pEntry)) {
    FX_Delete(pAcc);
    FX_Free(pEntry);
    return nullptr;
  }
  return pAcc;
}

// Takes one use back and deletes the accessor and its entry once the count reaches 0, or at once
// with bForce whatever the count. E.g. a fresh load (count 2) released once falls to 1 and stays
// cached until Clear.
void CPDF_DocPageData::ReleaseFontFile(CPDF_Stream* pFontStream, FX_BOOL bForce) {
  CPDF_CountedObject<CPDF_StreamAccessor>* pEntry =
      pFontStream ? EntryAt<CPDF_StreamAccessor>(m_FontFileMap, pFontStream) : nullptr;
  if (!pEntry)
    return;
  if (pEntry->m_nCount)
    pEntry->m_nCount--;
  if (pEntry->m_nCount && !bForce)
    return;
  FX_Delete(pEntry->m_pObj);
  FX_Free(pEntry);
  m_FontFileMap.RemoveKey(pFontStream);
}

// Finds the entry by stream, or, when only the profile is given, by scanning for the entry that
// holds it. One use comes back; at 0 the profile, the entry and the map key all go.
void CPDF_DocPageData::ReleaseIccProfile(CPDF_Stream* pStream, CPDF_IccProfile* pProfile) {
  if (!pStream && !pProfile)
    return;
  CPDF_CountedObject<CPDF_IccProfile>* pEntry =
      pStream ? EntryAt<CPDF_IccProfile>(m_IccProfileMap, pStream) : nullptr;
  // Before the decrement, a count below 2 means the entry is about to reach 0 and be freed, so the
  // digest leading to this stream is dropped now.
  if (pEntry && pEntry->m_nCount < 2)
    RemoveProfileDigest(pStream);
  if (!pStream) {
    FX_POSITION pos = m_IccProfileMap.GetStartPosition();
    while (pos && !pEntry) {
      void* key = nullptr;
      void* value = nullptr;
      m_IccProfileMap.GetNextAssoc(pos, key, value);
      if (static_cast<CPDF_CountedObject<CPDF_IccProfile>*>(value)->m_pObj == pProfile) {
        pStream = static_cast<CPDF_Stream*>(key);
        pEntry = static_cast<CPDF_CountedObject<CPDF_IccProfile>*>(value);
      }
    }
  }
  if (!pEntry)
    return;
  if (pEntry->m_nCount)
    pEntry->m_nCount--;
  if (pEntry->m_nCount)
    return;
  if (pEntry->m_pObj)
    DestroyIccProfile(pEntry->m_pObj);
  FX_Free(pEntry);
  m_IccProfileMap.RemoveKey(pStream);
}

// Null when the document has no page data.
CPDF_StreamAccessor* CPDF_Document::LoadFontFile(CPDF_Stream* pStream) {
  CPDF_DocPageData* pData = GetPageData();
  return pData ? pData->GetFontFile(pStream) : nullptr;
}
