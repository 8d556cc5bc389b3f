// The document's font cache: one CPDF_Font per font dictionary, counted by uses.
#include "fpdfapi/fonts/cpdf_simplefont.h"
#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

using pdf_cache::EntryAt;

void CPDF_DocPageData::DestroyFont(CPDF_Font* pFont) {
  delete pFont;
}

// A live cache entry only gains a use. An entry whose font was destroyed is refilled with a new
// font. A new font starts at count 2, so one ReleaseFont leaves it alive and a second destroys it.
// If creation fails, only a freshly allocated entry is freed.
CPDF_Font* CPDF_DocPageData::GetFont(CPDF_Dictionary* pFontDict) {
  if (!pFontDict)
    return nullptr;
  CPDF_CountedObject<CPDF_Font>* pEntry = EntryAt<CPDF_Font>(m_FontMap, pFontDict);
  if (pEntry && pEntry->m_pObj) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  bool bNewEntry = !pEntry;
  if (bNewEntry) {
    pEntry = static_cast<CPDF_CountedObject<CPDF_Font>*>(FX_Alloc(sizeof(*pEntry)));
    if (!pEntry)
      return nullptr;
  }
  CPDF_Font* pFont = CPDF_Font::CreateFontF(m_pDocument, pFontDict);
  if (!pFont) {
    if (bNewEntry)
      FX_Free(pEntry);
    return nullptr;
  }
  pEntry->m_pObj = pFont;
  pEntry->m_nCount = 2;
  // If the map insertion fails, both the new font and its entry are freed.
  if (bNewEntry && !m_FontMap.SetAt(pFontDict, pEntry)) {
    delete pFont;
    FX_Free(pEntry);
    return nullptr;
  }
  return pFont;
}

// The cache is searched for an unembedded Type1 font with the same base name, no Widths key, and,
// when one is given, an identical encoding. A hit gains a use. Otherwise a standard font
// dictionary is built, carrying the encoding if it realizes, and registered as an indirect object.
// Its font is then cached at count 2.
CPDF_Font* CPDF_DocPageData::GetStandardFont(const CFX_ByteString& fontName, const CPDF_FontEncoding* pEncoding) {
  if (fontName.IsEmpty())
    return nullptr;
  FX_POSITION pos = m_FontMap.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_FontMap.GetNextAssoc(pos, key, value);
    CPDF_CountedObject<CPDF_Font>* pEntry = static_cast<CPDF_CountedObject<CPDF_Font>*>(value);
    CPDF_Font* pFont = pEntry ? pEntry->m_pObj : nullptr;
    if (!pFont || pFont->GetFontType() != PDFFONT_TYPE1 || pFont->GetFontFile() || pFont->GetBaseFont() != fontName)
      continue;
    if (pFont->GetFontDict()->KeyExist("Widths"))
      continue;
    if (pEncoding && !static_cast<CPDF_Type1Font*>(pFont)->GetEncoding()->IsIdentical(pEncoding))
      continue;
    pEntry->m_nCount++;
    return pFont;
  }
  CPDF_Dictionary* pDict = FPDF_NewStandardFontDict(fontName);
  if (!pDict)
    return nullptr;
  if (pEncoding) {
    if (CPDF_Object* pEncodingObj = pEncoding->Realize())
      pDict->SetAt("Encoding", pEncodingObj);
  }
  if (!m_pDocument->AddIndirectObject(pDict)) {
    pDict->Release();
    return nullptr;
  }
  CPDF_CountedObject<CPDF_Font>* pEntry = static_cast<CPDF_CountedObject<CPDF_Font>*>(FX_Alloc(sizeof(CPDF_CountedObject<CPDF_Font>)));
  if (!pEntry)
    return nullptr;
  CPDF_Font* pFont = CPDF_Font::CreateFontF(m_pDocument, pDict);
  if (!pFont) {
    FX_Free(pEntry);
    return nullptr;
  }
  pEntry->m_pObj = pFont;
  pEntry->m_nCount = 2;
  if (!m_FontMap.SetAt(pDict, pEntry)) {
    delete pFont;
    FX_Free(pEntry);
    return nullptr;
  }
  return pFont;
}

// Unknown dictionaries and already-destroyed fonts are ignored. When the count reaches zero, the
// font is deleted but its entry stays, with a null object that GetFont can refill.
void CPDF_DocPageData::ReleaseFont(CPDF_Dictionary* pFontDict) {
  CPDF_CountedObject<CPDF_Font>* pEntry = pFontDict ? EntryAt<CPDF_Font>(m_FontMap, pFontDict) : nullptr;
  if (!pEntry || !pEntry->m_pObj)
    return;
  if (--pEntry->m_nCount == 0) {
    DestroyFont(pEntry->m_pObj);
    pEntry->m_pObj = nullptr;
  }
}

// Each successful call adds one use through GetFont and needs a matching ReleaseFont.
CPDF_Font* CPDF_Document::LoadFont(CPDF_Dictionary* pFontDict) {
  CPDF_DocPageData* pData = pFontDict ? GetPageData() : nullptr;
  return pData ? pData->GetFont(pFontDict) : nullptr;
}
