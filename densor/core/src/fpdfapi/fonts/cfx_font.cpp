/*
 * Holds one FreeType face for the PDF layer. The face is either built from an embedded program
 * copied into a buffer owned here, or chosen as a substitute by the shared face manager, which
 * also fills in a substitution record. Both load paths point m_pFontData and m_DataSize at the
 * program bytes behind the face, so later readers see either source the same way. Glyph widths are
 * normalized to 1000 units per em. The GSUB table is copied out of the face on first request and
 * kept until destruction. m_bEmbedded decides teardown: an embedded face is closed here, a managed
 * one is handed back to the manager.
 */
#include "fpdfapi/fonts/cfx_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "graphics/fx_ge.h"

namespace {

// Null when no graphics module exists; the load paths then end with no face, and the destructor
// skips the release.
CFX_FontFaceManager* FaceManager() {
  CFX_GraphicsModule* pModule = CFX_GraphicsModule::Get();
  return pModule ? pModule->GetFontFaceManager() : nullptr;
}

}  // namespace

CFX_Font::CFX_Font()
    : m_Face(nullptr),
      m_pSubstitution(nullptr),
      m_pFontDataAllocation(nullptr),
      m_pFontData(nullptr),
      m_DataSize(0),
      m_pGsubData(nullptr),
      m_GsubSize(0),
      m_bGsubTried(FALSE),
      m_bEmbedded(FALSE),
      m_bVertical(FALSE) {}

CFX_Font::~CFX_Font() {
  FX_Delete(m_pSubstitution);
  m_pSubstitution = nullptr;
  // The face is closed before its bytes are freed below, since a face loaded from memory reads
  // from that buffer.
  if (m_Face) {
    if (m_bEmbedded) {
      FT_Done_Face(m_Face);
    } else if (CFX_FontFaceManager* pManager = FaceManager()) {
      pManager->ReleaseFace(m_Face);
    }
    m_Face = nullptr;
  }
  FX_Free(m_pFontDataAllocation);
  FX_Free(m_pGsubData);
}

FX_BOOL CFX_Font::LoadEmbedded(FX_LPCBYTE data, FX_DWORD size) {
  // At least one byte is allocated, so an empty program still gets a non-null buffer, and only a
  // failed allocation returns FALSE here.
  m_pFontDataAllocation = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
  if (!m_pFontDataAllocation)
    return FALSE;
  if (size)
    FXSYS_memcpy(m_pFontDataAllocation, data, size);
  CFX_FontFaceManager* pManager = FaceManager();
  m_Face = pManager ? pManager->LoadFaceFromMemory(m_pFontDataAllocation, size, 0) : nullptr;
  m_pFontData = m_pFontDataAllocation;
  m_DataSize = size;
  m_bEmbedded = TRUE;
  return m_Face != nullptr;
}

FX_BOOL CFX_Font::LoadSubst(const CFX_ByteString& faceName, FX_BOOL bTrueType, FX_DWORD flags,
                            int weight, int italicAngle, int codePage, FX_BOOL bVertical) {
  m_bEmbedded = FALSE;
  m_bVertical = bVertical;
  m_pSubstitution = FX_New<CFX_FontSubstitution>();
  if (!m_pSubstitution)
    return FALSE;
  CFX_FontFaceManager* pManager = FaceManager();
  m_Face = pManager ? pManager->FindSubstitute(faceName, bTrueType, flags, weight, italicAngle,
                                               codePage, m_pSubstitution)
                    : nullptr;
  if (m_Face && m_Face->stream) {
    m_pFontData = m_Face->stream->base;
    m_DataSize = static_cast<FX_DWORD>(m_Face->stream->size);
  }
  // TRUE whenever the substitution record was created, even when no face was found.
  return TRUE;
}

int CFX_Font::GetGlyphWidth(FX_DWORD glyphIndex) {
  if (!m_Face)
    return 0;
  // A multiple-master substitute is fitted to the glyph before its advance is read.
  if (m_pSubstitution && (m_pSubstitution->m_SubstFlags & FXFONT_SUBST_MM))
    FitMultipleMasterWidth(m_Face, static_cast<int>(glyphIndex), 0, 0);
  if (FT_Load_Glyph(m_Face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH))
    return 0;
  long advance = m_Face->glyph->metrics.horiAdvance;
  if (m_Face->units_per_EM == 0)
    return static_cast<int>(advance);
  // Scaled to 1000 units per em: an advance of 1024 in a 2048-unit face gives 500.
  return static_cast<int>(advance * 1000 / m_Face->units_per_EM);
}

FX_BOOL CFX_Font::IsTTFont() const {
  return m_Face && FT_IS_SFNT(m_Face);
}

FX_LPCBYTE CFX_Font::LoadGsubTable(FX_DWORD& size) {
  // Only the first call reads the face; later calls return the cached copy, or null with size 0
  // when nothing was kept.
  if (!m_bGsubTried) {
    m_bGsubTried = TRUE;
    FT_ULong length = 0;
    const FT_ULong tag = FT_MAKE_TAG('G', 'S', 'U', 'B');
    // The first call, with a null buffer, only asks for the length, which must be nonzero and
    // below FX_MAX_BLOCK_SIZE before anything is allocated.
    if (m_Face && FT_IS_SFNT(m_Face) && FT_Load_Sfnt_Table(m_Face, tag, 0, nullptr, &length) == 0 &&
        length > 0 && length < FX_MAX_BLOCK_SIZE) {
      m_pGsubData = static_cast<FX_LPBYTE>(FX_Alloc(length));
      if (m_pGsubData && FT_Load_Sfnt_Table(m_Face, tag, 0, m_pGsubData, &length) == 0) {
        m_GsubSize = static_cast<FX_DWORD>(length);
      } else {
        FX_Free(m_pGsubData);
        m_pGsubData = nullptr;
      }
    }
  }
  size = m_GsubSize;
  return m_pGsubData;
}
