// Per-face glyph caches: glyph bitmaps and outlines, kept while their faces are in use.
#include "graphics/fx_dib.h"
#include "graphics/fx_font.h"
#include "graphics/fx_path.h"

namespace {

// One of these exists per face. It is allocated raw with FX_Alloc, so its fields are set by hand
// and only DestroyCache frees it.
struct CFX_FaceGlyphCache {
  // Raised on each GetGlyphCache call that finds the face already cached. ReleaseGlyphs(FALSE)
  // keeps only the caches whose count has reached 2.
  int m_UseCount;
  CFX_MapPtrToPtr* m_pBitmaps;  // glyph index -> CFX_Bitmap*
  CFX_MapPtrToPtr* m_pPaths;    // glyph index -> CFX_PathPoints*
};

// Deletes every bitmap and path the maps own, then the maps, then the block itself. A null map is
// skipped, which the failed-allocation path in GetGlyphCache relies on.
void DestroyCache(CFX_FaceGlyphCache* pCache) {
  if (pCache->m_pBitmaps) {
    FX_POSITION pos = pCache->m_pBitmaps->GetStartPosition();
    while (pos) {
      void *key, *value;
      pCache->m_pBitmaps->GetNextAssoc(pos, key, value);
      delete static_cast<CFX_Bitmap*>(value);
    }
    FX_Delete(pCache->m_pBitmaps);
  }
  if (pCache->m_pPaths) {
    FX_POSITION pos = pCache->m_pPaths->GetStartPosition();
    while (pos) {
      void *key, *value;
      pCache->m_pPaths->GetNextAssoc(pos, key, value);
      delete static_cast<CFX_PathPoints*>(value);
    }
    FX_Delete(pCache->m_pPaths);
  }
  FX_Free(pCache);
}

void ReleaseMap(CFX_MapPtrToPtr& map, FX_BOOL bRelease) {
  // Collect first: the map is not changed while it is walked.
  CFX_PtrArray keys;
  FX_POSITION pos = map.GetStartPosition();
  while (pos) {
    void *key, *value;
    map.GetNextAssoc(pos, key, value);
    if (bRelease || static_cast<CFX_FaceGlyphCache*>(value)->m_UseCount < 2) keys.Add(key);
  }
  for (int i = 0; i < keys.GetSize(); i++) {
    DestroyCache(static_cast<CFX_FaceGlyphCache*>(map.GetValueAt(keys[i])));
    map.RemoveKey(keys[i]);
  }
}

}  // namespace

CFX_GlyphCacheMap::CFX_GlyphCacheMap() {}

CFX_GlyphCacheMap::~CFX_GlyphCacheMap() {
  ReleaseGlyphs(TRUE);
}

// FreeType faces and external faces live in separate maps keyed by the face pointer, so the same
// pointer value in both maps gets two distinct caches.
void* CFX_GlyphCacheMap::GetGlyphCache(FXFT_Face face, FX_BOOL bExternal) {
  CFX_MapPtrToPtr& map = bExternal ? m_ExtFaceMap : m_FTFaceMap;
  void* value = nullptr;
  if (map.Lookup(face, value)) {
    static_cast<CFX_FaceGlyphCache*>(value)->m_UseCount++;
    return value;
  }
  CFX_FaceGlyphCache* pCache = static_cast<CFX_FaceGlyphCache*>(FX_Alloc(sizeof(CFX_FaceGlyphCache)));
  if (!pCache) return nullptr;
  pCache->m_UseCount = 1;
  pCache->m_pBitmaps = FX_New<CFX_MapPtrToPtr>();
  pCache->m_pPaths = FX_New<CFX_MapPtrToPtr>();
  // A failed allocation or a failed insert destroys the partly built cache and yields null.
  if (!pCache->m_pBitmaps || !pCache->m_pPaths || !map.SetAt(face, pCache)) {
    DestroyCache(pCache);
    return nullptr;
  }
  return pCache;
}

void CFX_GlyphCacheMap::ReleaseGlyphs(FX_BOOL bRelease) {
  ReleaseMap(m_FTFaceMap, bRelease);
  ReleaseMap(m_ExtFaceMap, bRelease);
}
