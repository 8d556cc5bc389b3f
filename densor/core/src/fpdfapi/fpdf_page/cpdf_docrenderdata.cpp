/*
 * Holds a document's render-side caches: Type 3 glyph caches and transfer functions in use-counted
 * maps, plus one glyph cache map. Clear drops only what the cache alone holds, or everything with
 * bRelease, which also deletes the glyph cache map. Without bRelease, only that map's glyphs are
 * released. The destructor clears with release.
 */
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"

#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "graphics/fx_dib.h"
#include "graphics/fx_font.h"

namespace {

void FreeTransferFunc(CPDF_TransferFunc* pFunc) {
  FX_Free(pFunc);
}

}  // namespace

CPDF_DocRenderData::CPDF_DocRenderData(CPDF_Document* pDoc)
    : m_pPDFDoc(pDoc), m_pFontCache(FX_New<CFX_GlyphCacheMap>()), m_Type3FaceMap(10), m_TransferFuncMap(10) {}

CPDF_DocRenderData::~CPDF_DocRenderData() {
  Clear(TRUE);
}

void CPDF_DocRenderData::Clear(FX_BOOL bRelease) {
  pdf_cache::ClearMap<CPDF_Type3Cache>(m_Type3FaceMap, bRelease, false, DestroyType3Cache);
  pdf_cache::ClearMap<CPDF_TransferFunc>(m_TransferFuncMap, bRelease, false, FreeTransferFunc);
  if (!m_pFontCache)
    return;
  if (bRelease) {
    FX_Delete(m_pFontCache);
    m_pFontCache = nullptr;
  } else {
    m_pFontCache->ReleaseGlyphs(FALSE);
  }
}

CPDF_PageRenderCache::CPDF_PageRenderCache(CPDF_Page* pPage) : m_ImageCaches(10), m_pPage(pPage) {}

// Deletes each image entry's bitmaps, then frees the entry itself.
CPDF_PageRenderCache::~CPDF_PageRenderCache() {
  FX_POSITION pos = m_ImageCaches.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_ImageCaches.GetNextAssoc(pos, key, value);
    ImageEntry* pEntry = static_cast<ImageEntry*>(value);
    for (CFX_Bitmap* pBitmap : pEntry->m_pBitmaps)
      delete pBitmap;
    FX_Free(pEntry);
  }
}
