/*
 * Holds font state shared through the module manager's page module. It keeps per-CID-collection
 * pointers to the built-in CMaps and CID-to-Unicode tables, and a per-document cache of stock
 * fonts. The LoadEmbedded*CMaps methods register each collection's static tables by storing
 * pointers and counts only. Each document's stock fonts live in an array of fourteen pointers kept
 * in m_StockMap. SetStockFont creates the array on first use and FindStockFont reads it.
 * ClearStockFonts or the destructor deletes the fonts, releases their dictionaries and frees the
 * array.
 */
#include "fpdfapi/fonts/cpdf_fontglobals.h"

#include "fpdfapi/fonts/cmaps/cmap_tables.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

// The size of each per-document stock font array. Every index given to FindStockFont or
// SetStockFont must be below it.
const int kStockFontCount = 14;

void RegisterCollection(int charset, const FXCMAP_CMap* pMaps, int count, const FX_WORD* pToUnicode,
                        FX_DWORD toUnicodeCount) {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  IPDF_PageModule* pPageModule = pManager ? pManager->GetPageModule() : nullptr;
  CPDF_FontGlobals* pGlobals = pPageModule ? pPageModule->GetFontGlobals() : nullptr;
  // If the manager, page module or globals do not exist yet, the registration is dropped without
  // notice.
  if (!pGlobals)
    return;
  // charset indexes the arrays unchecked; the callers pass CIDSET_ constants.
  pGlobals->m_EmbeddedCharsets[charset].m_pMapList = pMaps;
  pGlobals->m_EmbeddedCharsets[charset].m_Count = count;
  pGlobals->m_EmbeddedToUnicodes[charset].m_pMap = pToUnicode;
  pGlobals->m_EmbeddedToUnicodes[charset].m_Count = toUnicodeCount;
}

}  // namespace

void CPDF_ModuleManager::LoadEmbeddedGB1CMaps() {
  RegisterCollection(CIDSET_GB1, g_FXCMAP_GB1Maps, g_FXCMAP_GB1Count, g_FXCMAP_GB1CID2Unicode,
                     g_FXCMAP_GB1CID2UnicodeCount);
}

void CPDF_ModuleManager::LoadEmbeddedCNS1CMaps() {
  RegisterCollection(CIDSET_CNS1, g_FXCMAP_CNS1Maps, g_FXCMAP_CNS1Count, g_FXCMAP_CNS1CID2Unicode,
                     g_FXCMAP_CNS1CID2UnicodeCount);
}

void CPDF_ModuleManager::LoadEmbeddedJapan1CMaps() {
  RegisterCollection(CIDSET_JAPAN1, g_FXCMAP_Japan1Maps, g_FXCMAP_Japan1Count,
                     g_FXCMAP_Japan1CID2Unicode, g_FXCMAP_Japan1CID2UnicodeCount);
}

void CPDF_ModuleManager::LoadEmbeddedKorea1CMaps() {
  RegisterCollection(CIDSET_KOREA1, g_FXCMAP_Korea1Maps, g_FXCMAP_Korea1Count,
                     g_FXCMAP_Korea1CID2Unicode, g_FXCMAP_Korea1CID2UnicodeCount);
}

CPDF_FontGlobals::CPDF_FontGlobals() {
  for (int i = 0; i < CIDSET_NUM_SETS; i++) {
    // Collections that are never registered stay null with a count of 0.
    m_EmbeddedCharsets[i] = {nullptr, 0};
    m_EmbeddedToUnicodes[i] = {nullptr, 0};
  }
}

CPDF_FontGlobals::~CPDF_FontGlobals() {
  // Every value in the map is an array built by SetStockFont. DestroyStockFonts frees it, which is
  // why the map is emptied afterwards.
  FX_POSITION pos = m_StockMap.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_StockMap.GetNextAssoc(pos, key, value);
    DestroyStockFonts(static_cast<CPDF_Font**>(value));
  }
  m_StockMap.RemoveAll();
}

CPDF_FontGlobals* CPDF_FontGlobals::Get() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  IPDF_PageModule* pPageModule = pManager ? pManager->GetPageModule() : nullptr;
  return pPageModule ? pPageModule->GetFontGlobals() : nullptr;
}

void CPDF_FontGlobals::DestroyStockFonts(CPDF_Font** pFonts) {
  for (int i = 0; i < kStockFontCount; i++) {
    CPDF_Font* pFont = pFonts[i];
    if (!pFont)
      continue;
    // The dictionary is fetched before the font is deleted, because the font cannot be asked for
    // it afterwards.
    CPDF_Dictionary* pDict = pFont->GetFontDict();
    delete pFont;
    if (pDict)
      pDict->Release();
  }
  FX_Free(pFonts);
}

CPDF_Font* CPDF_FontGlobals::FindStockFont(CPDF_Document* pDoc, int index) const {
  void* value = nullptr;
  if (index < 0 || index >= kStockFontCount || !m_StockMap.Lookup(pDoc, value))
    return nullptr;
  return static_cast<CPDF_Font**>(value)[index];
}

FX_BOOL CPDF_FontGlobals::SetStockFont(CPDF_Document* pDoc, int index, CPDF_Font* pFont) {
  if (index < 0 || index >= kStockFontCount)
    return FALSE;
  void* value = nullptr;
  // For the first font of a document, a null-filled array is allocated and stored. If storing
  // fails, the array is freed so it does not leak.
  if (!m_StockMap.Lookup(pDoc, value)) {
    CPDF_Font** pFonts = FX_AllocN<CPDF_Font*>(kStockFontCount);
    if (!pFonts)
      return FALSE;
    for (int i = 0; i < kStockFontCount; i++)
      pFonts[i] = nullptr;
    if (!m_StockMap.SetAt(pDoc, pFonts)) {
      FX_Free(pFonts);
      return FALSE;
    }
    value = pFonts;
  }
  // A font already at this index is overwritten without being deleted.
  static_cast<CPDF_Font**>(value)[index] = pFont;
  return TRUE;
}

void CPDF_FontGlobals::ClearStockFonts(CPDF_Document* pDoc) {
  void* value = nullptr;
  if (!m_StockMap.Lookup(pDoc, value))
    return;
  // The array is destroyed before RemoveKey, because removing the key drops the only pointer to
  // it.
  DestroyStockFonts(static_cast<CPDF_Font**>(value));
  m_StockMap.RemoveKey(pDoc);
}
