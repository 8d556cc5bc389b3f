/*
 * Loads simple Type 1 fonts. Load sets the flags, default widths and base encoding of a standard
 * font before the shared loading runs. LoadGlyphMap then fills a glyph index and a Unicode value
 * for each of the 256 codes from the font face. A standard font that has no embedded program and
 * whose face is TrueType or OpenType is mapped through its symbol charmap or through Unicode; any
 * other face is mapped through its own charmap and glyph names. GlyphFromCharCodeExt reads a
 * separate table in which 0xFFFF marks a code with no glyph.
 */
#include "fpdfapi/fonts/cpdf_simplefont.h"

#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

// Standard-font indexes with their own encodings.
const int kSymbolIndex = 12;
const int kDingbatsIndex = 13;

}  // namespace

CPDF_Type1Font::CPDF_Type1Font() : m_Base14Font(-1) {}

CPDF_Type1Font::~CPDF_Type1Font() = default;

// Only single-byte codes have entries; a larger code and the 0xFFFF marker both give -1.
int CPDF_Type1Font::GlyphFromCharCodeExt(FX_DWORD charcode) {
  if (charcode > 0xFF)
    return -1;
  int index = m_ExtGID[charcode];
  return index == 0xFFFF ? -1 : index;
}

FX_BOOL CPDF_Type1Font::Load() {
  // A negative result means the base font is not a standard font, and only the shared loading
  // runs.
  m_Base14Font = StandardFontName_Normalize(m_BaseFont);
  if (m_Base14Font >= 0) {
    CPDF_Dictionary* pFontDesc = m_pFontDict->GetDict("FontDescriptor");
    // Flags in a descriptor win; without them, the Symbol and Dingbats indexes and any index above
    // them count as symbolic.
    if (pFontDesc && pFontDesc->KeyExist("Flags"))
      m_Flags = FPDF_DescriptorFlags(pFontDesc);
    else
      m_Flags = m_Base14Font >= kSymbolIndex ? PDFFONT_SYMBOLIC : PDFFONT_NONSYMBOLIC;
    // Indexes below 4 get a width of 600 for every code.
    if (m_Base14Font < 4) {
      for (FX_WORD& width : m_CharWidth)
        width = 600;
    }
    // Symbol and Dingbats keep their own encodings whatever the flags say; other standard fonts
    // take the standard encoding only when non-symbolic, and otherwise m_BaseEncoding is left as
    // it was.
    if (m_Base14Font == kSymbolIndex)
      m_BaseEncoding = PDFFONT_ENCODING_ADOBE_SYMBOL;
    else if (m_Base14Font == kDingbatsIndex)
      m_BaseEncoding = PDFFONT_ENCODING_ZAPFDINGBATS;
    else if (m_Flags & PDFFONT_NONSYMBOLIC)
      m_BaseEncoding = PDFFONT_ENCODING_STANDARD;
  }
  return LoadCommon();
}

void CPDF_Type1Font::LoadGlyphMap() {
  FXFT_Face face = m_Font.GetFace();
  if (!face)
    return;
  if (!m_pFontFile && m_Base14Font < kSymbolIndex && FT_IS_SFNT(face)) {
    // A TrueType or OpenType substitute: symbol fonts by their symbol charmap, others by the
    // Unicode values of the glyph names.
    if (FPDF_SelectCharmap(face, 3, 0)) {
      bool bFound = false;
      // The symbol charmap result is kept only when at least one code found a glyph; otherwise the
      // whole table is redone through Unicode below.
      for (int code = 0; code < 256; code++) {
        m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_SymbolGlyph(face, code));
        if (m_GlyphIndex[code])
          bFound = true;
      }
      if (bFound)
        return;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // A built-in encoding has no names to look up in a substitute face, so the standard names are
    // used instead.
    if (m_BaseEncoding == PDFFONT_ENCODING_BUILTIN)
      m_BaseEncoding = PDFFONT_ENCODING_STANDARD;
    for (int code = 0; code < 256; code++) {
      const FX_CHAR* name = GetAdobeCharName(m_BaseEncoding, m_pCharNames, code);
      if (!name)
        continue;
      m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
      m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, m_Encoding.m_Unicodes[code]));
      // A .notdef name with no glyph is shown as a space: Unicode 0x20 and that character's glyph.
      if (m_GlyphIndex[code] == 0 && FXSYS_strcmp(name, ".notdef") == 0) {
        m_Encoding.m_Unicodes[code] = 0x20;
        m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, 0x20));
      }
    }
    return;
  }

  // The font program's own charmap: the first one, or the second when the first is Unicode.
  if (face->num_charmaps > 0) {
    bool bFirstIsUnicode = face->charmaps[0]->encoding == FT_ENCODING_UNICODE;
    // A single charmap that is Unicode is left current; with two or more charmaps and a Unicode
    // first one, the second is set.
    if (face->num_charmaps > 1 || !bFirstIsUnicode)
      FT_Set_Charmap(face, face->charmaps[face->num_charmaps > 1 && bFirstIsUnicode ? 1 : 0]);
  }
  // For symbolic fonts, a code with a name gets the glyph of that name. A code without a name goes
  // through the charmap and takes its Unicode value from the glyph's own name, when the face has
  // one.
  if (m_Flags & PDFFONT_SYMBOLIC) {
    for (int code = 0; code < 256; code++) {
      const FX_CHAR* name = GetAdobeCharName(m_BaseEncoding, m_pCharNames, code);
      if (name) {
        m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
        m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_GlyphFromName(face, name));
        continue;
      }
      m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, code));
      if (m_GlyphIndex[code]) {
        FX_CHAR glyphName[256];
        glyphName[0] = 0;
        FT_Get_Glyph_Name(face, m_GlyphIndex[code], glyphName, 256);
        // The name is terminated by hand so it stays a string even when the face fills the whole
        // buffer.
        glyphName[255] = 0;
        m_Encoding.m_Unicodes[code] = glyphName[0] ? UnicodeFromGlyphName(glyphName) : 0;
      }
    }
    return;
  }
  // For non-symbolic fonts, the glyph of the name is tried first. Failing that, the charmap is
  // searched by Unicode value when a Unicode charmap could be selected, and by the code itself
  // otherwise.
  bool bUnicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  for (int code = 0; code < 256; code++) {
    const FX_CHAR* name = GetAdobeCharName(m_BaseEncoding, m_pCharNames, code);
    if (!name)
      continue;
    m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
    m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_GlyphFromName(face, name));
    if (m_GlyphIndex[code])
      continue;
    // A .notdef or space name with no named glyph gets 0xFFFF, meaning no glyph, and Unicode 0x20.
    if (FXSYS_strcmp(name, ".notdef") != 0 && FXSYS_strcmp(name, "space") != 0) {
      m_GlyphIndex[code] =
          static_cast<FX_WORD>(FT_Get_Char_Index(face, bUnicode ? m_Encoding.m_Unicodes[code] : code));
    } else {
      m_Encoding.m_Unicodes[code] = 0x20;
      m_GlyphIndex[code] = 0xFFFF;
    }
  }
}
