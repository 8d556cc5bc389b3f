// The font face manager: FreeType over the core allocator, faces from memory, the shared cache
// of system font faces, and the fitting of substitute faces' design axes.
#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H

#include "graphics/fx_font.h"

namespace {

// FreeType's allocations go through the core allocator. A zero or negative request yields null
// instead of a block.
void* FTAlloc(FT_Memory, long size) {
  return size > 0 ? FX_Alloc(static_cast<size_t>(size)) : nullptr;
}
void FTFree(FT_Memory, void* block) {
  FX_Free(block);
}
// FreeType passes the block's current size, but it is ignored; only the new size reaches
// FX_Realloc.
void* FTRealloc(FT_Memory, long, long newSize, void* block) {
  return FX_Realloc(block, static_cast<size_t>(newSize));
}

FT_MemoryRec_ g_FTMemory = {nullptr, FTAlloc, FTFree, FTRealloc};

// Faces of a collection that one cache entry can hold.
const int kMaxCollectionFaces = 16;

}  // namespace

// One loaded system font file: a single font (kind 1) or a collection (kind 2).
struct CFX_FontFaceManager::CacheEntry {
  // The kind is 1 for a single font, whose face is m_Face, or 2 for a collection, whose faces fill
  // m_TTCFaces slot by slot as they are asked for.
  int m_Kind;
  FX_BOOL m_bItalic;
  int m_Weight;
  FXFT_Face m_Face;
  FXFT_Face m_TTCFaces[kMaxCollectionFaces];
  // The entry owns these font bytes, and FreeEntry frees them. FreeType reads memory faces without
  // copying them, so the bytes must outlive every face of the entry.
  FX_LPBYTE m_pData;
  FX_DWORD m_Size;
  // Counts the references handed out by the Get and Add calls. ReleaseFace frees the entry when
  // the count falls to zero.
  int m_UseCount;
  FX_LPSTR m_pPath;  // the font file (data null), zero-terminated, owned
};

// The default source reports no file paths, so callers fall back to copying the font's bytes.
FX_BOOL IFX_SystemFontSource::GetFontFile(void*, CFX_ByteString&) {
  return FALSE;
}

FX_BOOL IFX_SystemFontSource::FindFace(const FX_CHAR*, CFX_ByteString&) {
  return FALSE;
}

// An entry with no path is read from its bytes; otherwise FreeType opens the file itself. Either
// way the face is set to 64 pixels, and a face that refuses this is closed and reported as null.
FXFT_Face CFX_FontFaceManager::LoadEntryFace(CacheEntry* pEntry, int faceIndex) {
  if (!pEntry->m_pPath)
    return LoadFaceFromMemory(pEntry->m_pData, pEntry->m_Size, faceIndex);
  InitFreeType();
  FT_Face face = nullptr;
  if (!m_FTLibrary || FT_New_Face(m_FTLibrary, pEntry->m_pPath, faceIndex, &face) != 0)
    return nullptr;
  if (FT_Set_Pixel_Sizes(face, 64, 64) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

CFX_FontFaceManager::CFX_FontFaceManager()
    : m_pSubstituter(nullptr), m_pAltSubstituter(nullptr), m_FTLibrary(nullptr) {
  m_pSubstituter = FX_New<CFX_FontSubstituter>(this);
}

// The substituter is destroyed first and the cache entries next, so that their faces are closed
// while the FreeType library they came from still exists.
CFX_FontFaceManager::~CFX_FontFaceManager() {
  FX_Delete(m_pSubstituter);
  FX_POSITION pos = m_FaceMap.GetStartPosition();
  while (pos) FreeEntry(static_cast<CacheEntry*>(m_FaceMap.GetNextValue(pos)));
  m_FaceMap.RemoveAll();
  if (m_FTLibrary) FT_Done_Library(m_FTLibrary);
}

// Creates the library lazily and only once. After a failure the pointer stays null, and the next
// call tries again.
void CFX_FontFaceManager::InitFreeType() {
  if (m_FTLibrary) return;
  if (FT_New_Library(&g_FTMemory, &m_FTLibrary) != 0) {
    m_FTLibrary = nullptr;
    return;
  }
  FT_Add_Default_Modules(m_FTLibrary);
  FT_Set_Default_Properties(m_FTLibrary);
}

// An installed alternative substituter is asked first. The built-in substituter searches only when
// the alternative finds nothing.
FXFT_Face CFX_FontFaceManager::FindSubstitute(const CFX_ByteString& faceName, FX_BOOL bTrueType,
                                              FX_DWORD flags, int weight, int italicAngle,
                                              int codePage, CFX_FontSubstitution* pSubst) {
  if (!pSubst) return nullptr;
  InitFreeType();
  if (m_pAltSubstituter) {
    FXFT_Face face = m_pAltSubstituter->FindSubstFont(faceName, bTrueType, flags, weight,
                                                      italicAngle, codePage, pSubst);
    if (face) return face;
  }
  if (!m_pSubstituter) return nullptr;
  return m_pSubstituter->FindSubstFont(faceName, bTrueType, flags, weight, italicAngle, codePage,
                                       pSubst);
}

FXFT_Face CFX_FontFaceManager::LoadFaceFromMemory(FX_LPCBYTE data, FX_DWORD size, int faceIndex) {
  InitFreeType();
  // The upper bound keeps the size positive after the cast to FT_Long. Null, empty or larger input
  // yields null.
  if (!m_FTLibrary || !data || size == 0 || size > 0x7fffffff) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(m_FTLibrary, data, static_cast<FT_Long>(size), faceIndex, &face) != 0)
    return nullptr;
  if (FT_Set_Pixel_Sizes(face, 64, 64) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// Ownership of the source passes here. When there is no substituter to hold it, the source is
// released at once.
void CFX_FontFaceManager::SetSystemFontSource(IFX_SystemFontSource* pSource) {
  if (m_pSubstituter)
    m_pSubstituter->SetSystemFontSource(pSource);
  else if (pSource)
    pSource->Release();
}

FXFT_Face CFX_FontFaceManager::GetCachedFace(const CFX_ByteString& key) {
  void* value;
  if (!m_FaceMap.Lookup(key, value)) return nullptr;
  CacheEntry* pEntry = static_cast<CacheEntry*>(value);
  // A collection entry stored under the same key is not returned here; only GetCachedTTCFace
  // serves collection entries.
  if (pEntry->m_Kind != 1) return nullptr;
  pEntry->m_UseCount++;
  return pEntry->m_Face;
}

// A non-negative index loads that slot alone, and yields null from 16 up. A negative index walks
// the slots until a face's family name equals family or the collection's face count is reached,
// then falls back to slot 0. For example, in a three-face collection whose second face matches,
// slots 0 and 1 are loaded and slot 1 is returned.
FXFT_Face CFX_FontFaceManager::GetCollectionFace(CacheEntry* pEntry, int faceIndex,
                                                 const CFX_ByteString& family) {
  auto load = [&](int index) {
    if (!pEntry->m_TTCFaces[index])
      pEntry->m_TTCFaces[index] = LoadEntryFace(pEntry, index);
    return pEntry->m_TTCFaces[index];
  };
  if (faceIndex >= 0) return faceIndex < kMaxCollectionFaces ? load(faceIndex) : nullptr;
  for (int i = 0; i < kMaxCollectionFaces; i++) {
    FXFT_Face face = load(i);
    if (!face) break;
    if (face->family_name && family == face->family_name) return face;
    // num_faces is read from each loaded face, so the walk stops after the collection's last face
    // rather than trying empty slots.
    if (i + 1 >= face->num_faces) break;
  }
  return load(0);
}

// Takes ownership of data: every failure path frees it, either directly or through FreeEntry. On
// success the entry starts with one use.
FXFT_Face CFX_FontFaceManager::AddCacheEntry(const CFX_ByteString& key, int kind, FX_LPBYTE data,
                                             FX_DWORD size, int faceIndex,
                                             const CFX_ByteString& family, const CFX_ByteString& path) {
  // Faces of a collection past the entry's slots are not served.
  CacheEntry* pEntry = faceIndex < kMaxCollectionFaces
                           ? static_cast<CacheEntry*>(FX_Alloc(sizeof(CacheEntry)))
                           : nullptr;
  if (!pEntry) {
    FX_Free(data);
    return nullptr;
  }
  // Zeroing lets FreeEntry run on a half-built entry, where it finds null faces and no path.
  FXSYS_memset(pEntry, 0, sizeof(CacheEntry));
  pEntry->m_Kind = kind;
  pEntry->m_pData = data;
  pEntry->m_Size = size;
  // A path is kept only when no bytes are given, so LoadEntryFace opens the file exactly when
  // m_pData is null.
  if (!data && !path.IsEmpty()) {
    pEntry->m_pPath = FX_AllocN<FX_CHAR>(static_cast<size_t>(path.GetLength()) + 1);
    if (!pEntry->m_pPath) {
      FreeEntry(pEntry);
      return nullptr;
    }
    FXSYS_memcpy(pEntry->m_pPath, path.c_str(), static_cast<size_t>(path.GetLength()) + 1);
  }
  // A single font loads its face at once, using index 0 when a negative index is passed. A
  // collection loads only the face asked for, or the one found by family.
  FXFT_Face face = kind == 1 ? (pEntry->m_Face = LoadEntryFace(pEntry, faceIndex < 0 ? 0 : faceIndex))
                             : GetCollectionFace(pEntry, faceIndex, family);
  if (!face || !m_FaceMap.SetAt(key, pEntry)) {
    FreeEntry(pEntry);
    return nullptr;
  }
  pEntry->m_UseCount = 1;
  return face;
}

FXFT_Face CFX_FontFaceManager::AddCachedFace(const CFX_ByteString& key, FX_LPBYTE data,
                                             FX_DWORD size, int faceIndex) {
  return AddCacheEntry(key, 1, data, size, faceIndex, CFX_ByteString());
}

FXFT_Face CFX_FontFaceManager::GetCachedTTCFace(const CFX_ByteString& key, int faceIndex,
                                                const CFX_ByteString& family) {
  void* value;
  if (!m_FaceMap.Lookup(key, value)) return nullptr;
  CacheEntry* pEntry = static_cast<CacheEntry*>(value);
  if (pEntry->m_Kind != 2) return nullptr;
  FXFT_Face face = GetCollectionFace(pEntry, faceIndex, family);
  if (face) pEntry->m_UseCount++;
  return face;
}

FXFT_Face CFX_FontFaceManager::AddCachedTTCFace(const CFX_ByteString& key, FX_LPBYTE data,
                                                FX_DWORD size, int faceIndex,
                                                const CFX_ByteString& family) {
  return AddCacheEntry(key, 2, data, size, faceIndex, family);
}

void CFX_FontFaceManager::FreeEntry(CacheEntry* pEntry) {
  // Faces are closed before the bytes they read from are freed.
  if (pEntry->m_Face) FT_Done_Face(pEntry->m_Face);
  for (auto face : pEntry->m_TTCFaces)
    if (face) FT_Done_Face(face);
  FX_Free(pEntry->m_pData);
  FX_Free(pEntry->m_pPath);
  FX_Free(pEntry);
}

FXFT_Face CFX_FontFaceManager::AddCachedFileFace(const CFX_ByteString& key, int kind, const CFX_ByteString& path,
                                                 int faceIndex, const CFX_ByteString& family) {
  return AddCacheEntry(key, kind, nullptr, 0, faceIndex, family, path);
}

// Scans every entry and every collection slot in turn. The key is copied out so that ReleaseFace
// can remove the entry.
CFX_FontFaceManager::CacheEntry* CFX_FontFaceManager::FindEntry(FXFT_Face face,
                                                                CFX_ByteString* pKey) const {
  if (!face) return nullptr;
  FX_POSITION pos = m_FaceMap.GetStartPosition();
  while (pos) {
    CFX_ByteString key;
    void* value;
    m_FaceMap.GetNextAssoc(pos, key, value);
    CacheEntry* pEntry = static_cast<CacheEntry*>(value);
    bool bHolds = pEntry->m_Face == face;
    for (auto f : pEntry->m_TTCFaces)
      if (f == face) bHolds = true;
    if (!bHolds) continue;
    if (pKey) *pKey = key;
    return pEntry;
  }
  return nullptr;
}

int CFX_FontFaceManager::GetFaceUseCount(FXFT_Face face) const {
  CacheEntry* pEntry = FindEntry(face, nullptr);
  return pEntry ? pEntry->m_UseCount : 0;
}

void CFX_FontFaceManager::ReleaseFace(FXFT_Face face) {
  CFX_ByteString key;
  CacheEntry* pEntry = FindEntry(face, &key);
  // A face held by no entry is left alone. Otherwise the entry survives until its last use is
  // released.
  if (!pEntry || --pEntry->m_UseCount > 0) return;
  FreeEntry(pEntry);
  m_FaceMap.RemoveKey(key);
}

// ---------------------------------------------------------------------------------------------
// Design axes of substitute faces

void FitMultipleMasterWidth(FXFT_Face face, int glyphIndex, int targetWidth, int weight) {
  // Only faces that FreeType marks as multiple masters are changed. Weight is a design coordinate,
  // and targetWidth is in thousandths of an em.
  if (!face || !(face->face_flags & FT_FACE_FLAG_MULTIPLE_MASTERS)) return;
  FT_MM_Var* pMaster = nullptr;
  if (FT_Get_MM_Var(face, &pMaster) != 0 || !pMaster) return;
  int weightAxis = -1, widthAxis = -1;
  for (FT_UInt i = 0; i < pMaster->num_axis; i++) {
    if (pMaster->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't') && weightAxis < 0) weightAxis = static_cast<int>(i);
    if (pMaster->axis[i].tag == FT_MAKE_TAG('w', 'd', 't', 'h') && widthAxis < 0) widthAxis = static_cast<int>(i);
  }
  // Untagged multiple-master fonts list weight first, then width.
  if (weightAxis < 0 && pMaster->num_axis >= 1) weightAxis = 0;
  if (weightAxis < 0) {
    FT_Done_MM_Var(face->glyph->library, pMaster);
    return;
  }
  // When no axis is tagged for width, a second axis serves as width: axis 1, or axis 0 when weight
  // took axis 1.
  if (widthAxis < 0 && pMaster->num_axis >= 2) widthAxis = weightAxis == 1 ? 0 : 1;
  FT_UInt count = pMaster->num_axis;
  FT_Fixed coords[16];
  // Coordinates start at each axis default, for at most 16 axes.
  if (count > 16) count = 16;
  for (FT_UInt i = 0; i < count; i++) coords[i] = pMaster->axis[i].def;
  // Design coordinates are 16.16 fixed point, so a weight of 700 becomes 700 * 65536. A zero
  // weight keeps the axis default.
  coords[weightAxis] = weight ? static_cast<FT_Fixed>(weight) * 65536 : pMaster->axis[weightAxis].def;
  if (widthAxis >= 0 && targetWidth) {
    FT_Fixed minWidth = pMaster->axis[widthAxis].minimum, maxWidth = pMaster->axis[widthAxis].maximum;
    // Sets the width coordinate and returns the glyph's unscaled advance in thousandths of an em,
    // or 0 when the glyph fails to load. For example, an advance of 1229 units on a 2048-unit em
    // gives 600.
    auto advanceAt = [&](FT_Fixed width) -> long {
      coords[widthAxis] = width;
      FT_Set_Var_Design_Coordinates(face, count, coords);
      if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyphIndex),
                        FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH) != 0 ||
          face->units_per_EM == 0)
        return 0;
      return face->glyph->metrics.horiAdvance * 1000 / face->units_per_EM;
    };
    long minAdvance = advanceAt(minWidth);
    long maxAdvance = advanceAt(maxWidth);
    // Equal advances give no slope to interpolate along, so the face stays at the last sample,
    // which is the maximum width.
    if (minAdvance != maxAdvance) {
      long minW = minWidth >> 16, maxW = maxWidth >> 16;
      // Interpolates linearly between the two samples, in whole design units. For an axis from 300
      // to 700 with advances 400 and 600, a target of 500 gives (500 - 400) * 400 / 200 + 300 =
      // 500.
      long width = (targetWidth - minAdvance) * (maxW - minW) / (maxAdvance - minAdvance) + minW;
      // A width the axis cannot reach takes its end (FreeType would clamp it there too).
      width = std::min(std::max(width, std::min(minW, maxW)), std::max(minW, maxW));
      coords[widthAxis] = static_cast<FT_Fixed>(width) * 65536;
      FT_Set_Var_Design_Coordinates(face, count, coords);
    }
  } else {
    // With no target width, the width axis returns to its default before the coordinates are
    // applied.
    if (widthAxis >= 0) coords[widthAxis] = pMaster->axis[widthAxis].def;
    FT_Set_Var_Design_Coordinates(face, count, coords);
  }
  // The axis description is freed through the library that owns the face's glyph slot.
  FT_Done_MM_Var(face->glyph->library, pMaster);
}
