/*
 * Builds the glyph map of a TrueType simple font: for each byte code, the FreeType glyph index
 * and, where possible, the Unicode value stored in m_Encoding. Load runs the shared LoadCommon,
 * which calls LoadGlyphMap while m_BaseEncoding and the Differences names in m_pCharNames are
 * available. LoadGlyphMap tries its approaches in order. It first maps glyph names through a
 * Unicode, Mac Roman or symbol charmap, then tries a (3,0) symbol charmap, a (1,0) Mac charmap and
 * a Unicode charmap. As a last resort it uses each code as its own glyph index.
 */
#include "fpdfapi/fonts/cpdf_simplefont.h"

#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/fpdf_objects.h"

CPDF_TrueTypeFont::CPDF_TrueTypeFont() = default;

CPDF_TrueTypeFont::~CPDF_TrueTypeFont() = default;

FX_BOOL CPDF_TrueTypeFont::Load() {
  return LoadCommon();
}

void CPDF_TrueTypeFont::LoadGlyphMap() {
  FXFT_Face face = m_Font.GetFace();
  if (!face)
    return;
  // This is a local copy, so the adjustment below leaves m_BaseEncoding untouched.
  int baseEncoding = m_BaseEncoding;
  // A symbolic font program without the charmap its base encoding needs takes the one it has.
  if (m_pFontFile && face->num_charmaps > 0 &&
      (baseEncoding == PDFFONT_ENCODING_MACROMAN || baseEncoding == PDFFONT_ENCODING_WINANSI) &&
      (m_Flags & PDFFONT_SYMBOLIC)) {
    bool bWindows = false;
    bool bMac = false;
    bool bUnicode = false;
    for (int i = 0; i < face->num_charmaps; i++) {
      int platform = face->charmaps[i]->platform_id;
      // Platforms 0 and 3 count as Windows and platform 1 as Mac; (3,1) is the Windows Unicode
      // charmap.
      if (platform == 0 || platform == 3)
        bWindows = true;
      else if (platform == 1)
        bMac = true;
      if (platform == 3 && face->charmaps[i]->encoding_id == 1)
        bUnicode = true;
    }
    // A WinAnsi base with no Windows charmap falls back to MacRoman if a Mac charmap exists, and
    // otherwise to built-in.
    if (baseEncoding == PDFFONT_ENCODING_WINANSI && !bWindows)
      baseEncoding = bMac ? PDFFONT_ENCODING_MACROMAN : PDFFONT_ENCODING_BUILTIN;
    else if (baseEncoding == PDFFONT_ENCODING_MACROMAN && !bMac && !bUnicode)
      // A Unicode charmap finds the characters of the encoding's names whatever the encoding;
      // only a font without one reads the codes in the Windows way.
      baseEncoding = bWindows ? PDFFONT_ENCODING_WINANSI : PDFFONT_ENCODING_BUILTIN;
  }

  // A WinAnsi or MacRoman base without Differences, or any nonsymbolic font, maps codes through
  // their glyph names.
  if (((baseEncoding == PDFFONT_ENCODING_MACROMAN || baseEncoding == PDFFONT_ENCODING_WINANSI) && !m_pCharNames) ||
      (m_Flags & PDFFONT_NONSYMBOLIC)) {
    if (!FT_HAS_GLYPH_NAMES(face) && face->num_charmaps == 0) {
      int firstChar = m_pFontDict->GetInteger("FirstChar");
      // For a face with neither glyph names nor charmaps, the glyph index is code minus FirstChar
      // plus 3. For example, FirstChar 32 maps code 32 to glyph 3. Codes below FirstChar, clamped
      // to 0..256, get glyph 0.
      int start = firstChar < 0 ? 0 : (firstChar > 256 ? 256 : firstChar);
      for (int code = 0; code < start; code++)
        m_GlyphIndex[code] = 0;
      for (int code = start; code < 256; code++)
        m_GlyphIndex[code] = static_cast<FX_WORD>(static_cast<FX_INT64>(code) - firstChar + 3);
      return;
    }
    // Windows Unicode is tried first. Failing that, nonsymbolic fonts try Mac Roman before (3,0)
    // symbol, and symbolic fonts try them the other way round.
    bool bMSUnicode = FPDF_SelectCharmap(face, 3, 1);
    bool bMacRoman = false;
    bool bMSSymbol = false;
    if (!bMSUnicode) {
      if (m_Flags & PDFFONT_NONSYMBOLIC) {
        bMacRoman = FPDF_SelectCharmap(face, 1, 0);
        bMSSymbol = !bMacRoman && FPDF_SelectCharmap(face, 3, 0);
      } else {
        bMSSymbol = FPDF_SelectCharmap(face, 3, 0);
        bMacRoman = !bMSSymbol && FPDF_SelectCharmap(face, 1, 0);
      }
    }
    bool bToUnicode = m_pFontDict->KeyExist("ToUnicode");
    for (int code = 0; code < 256; code++) {
      const FX_CHAR* name = GetAdobeCharName(baseEncoding, m_pCharNames, code);
      if (!name) {
        // A code without a name uses the raw code in an embedded font, while a substitute face
        // gets 0xFFFF, meaning no glyph.
        m_GlyphIndex[code] = m_pFontFile ? static_cast<FX_WORD>(FT_Get_Char_Index(face, code)) : 0xFFFF;
        continue;
      }
      m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
      FX_WCHAR unicode = m_Encoding.m_Unicodes[code];
      if (bMSSymbol) {
        m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_SymbolGlyph(face, code));
      } else if (unicode) {
        if (bMSUnicode) {
          m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, unicode));
        } else if (bMacRoman) {
          // The Unicode value is turned back into a Mac Roman code, and a character missing from
          // that table is looked up by glyph name instead.
          FX_DWORD macCode = FTCharCodeFromUnicode(FXFT_ENCODING_APPLE_ROMAN, unicode);
          m_GlyphIndex[code] = static_cast<FX_WORD>(macCode ? FT_Get_Char_Index(face, macCode)
                                                            : FPDF_GlyphFromName(face, name));
        }
      }
      // Both 0 and 0xFFFF mean no glyph yet, so the fallbacks below run.
      if (m_GlyphIndex[code] != 0 && m_GlyphIndex[code] != 0xFFFF)
        continue;
      if (FXSYS_strcmp(name, ".notdef") == 0) {
        // A .notdef name draws the space glyph.
        m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, 32));
        continue;
      }
      m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_GlyphFromName(face, name));
      // When name lookup fails, the first unit of the ToUnicode text replaces the encoding's
      // Unicode value and is tried as a character.
      if (m_GlyphIndex[code] == 0 && bToUnicode) {
        CFX_WideString text = UnicodeFromCharCode(code);
        if (!text.IsEmpty()) {
          m_Encoding.m_Unicodes[code] = text[0];
          m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, text[0]));
        }
      }
      if (m_GlyphIndex[code] == 0)
        m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, code));
    }
    return;
  }

  // This is the symbolic path, which reads codes through the (3,0) symbol charmap.
  if (FPDF_SelectCharmap(face, 3, 0)) {
    bool bFound = false;
    for (int code = 0; code < 256; code++) {
      m_GlyphIndex[code] = static_cast<FX_WORD>(FPDF_SymbolGlyph(face, code));
      if (m_GlyphIndex[code])
        bFound = true;
    }
    if (bFound) {
      // When glyphs are found, Unicode values come from the base encoding's names. With a built-in
      // encoding and a Mac charmap, they come from Mac Roman codes instead.
      if (baseEncoding != PDFFONT_ENCODING_BUILTIN) {
        for (int code = 0; code < 256; code++) {
          const FX_CHAR* name = GetAdobeCharName(baseEncoding, m_pCharNames, code);
          if (name)
            m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
        }
      } else if (FPDF_SelectCharmap(face, 1, 0)) {
        for (int code = 0; code < 256; code++)
          m_Encoding.m_Unicodes[code] = UnicodeFromFTCharCode(FXFT_ENCODING_APPLE_ROMAN, code);
      }
      return;
    }
  }
  // Codes are read as Mac Roman codes. An embedded font stops here even if no code found a glyph.
  if (FPDF_SelectCharmap(face, 1, 0)) {
    bool bFound = false;
    for (int code = 0; code < 256; code++) {
      m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, code));
      m_Encoding.m_Unicodes[code] = UnicodeFromFTCharCode(FXFT_ENCODING_APPLE_ROMAN, code);
      if (m_GlyphIndex[code])
        bFound = true;
    }
    if (m_pFontFile || bFound)
      return;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    bool bFound = false;
    // The table is null for encodings outside the predefined range, such as built-in.
    const FX_WORD* table = UnicodesForPredefinedCharSet(baseEncoding);
    for (int code = 0; code < 256; code++) {
      if (m_pFontFile) {
        // A code the encoding names (a symbolic subset with "Differences") is the character of
        // its name, as other readers map it; any other code is a character code itself.
        const FX_CHAR* name = m_pCharNames ? GetAdobeCharName(baseEncoding, m_pCharNames, code) : nullptr;
        FX_WCHAR unicode = name ? UnicodeFromGlyphName(name) : 0;
        int glyph = unicode ? static_cast<int>(FT_Get_Char_Index(face, unicode)) : 0;
        if (!glyph && name)
          glyph = FPDF_GlyphFromName(face, name);
        if (glyph) {
          m_Encoding.m_Unicodes[code] = unicode ? unicode : static_cast<FX_WCHAR>(code);
          m_GlyphIndex[code] = static_cast<FX_WORD>(glyph);
          bFound = true;
          continue;
        }
        m_Encoding.m_Unicodes[code] = static_cast<FX_WCHAR>(code);
      } else {
        // A substitute face takes Unicode from a Differences name, else from the base encoding's
        // table; with neither, the value set earlier stays.
        const FX_CHAR* name = GetAdobeCharName(PDFFONT_ENCODING_BUILTIN, m_pCharNames, code);
        if (name)
          m_Encoding.m_Unicodes[code] = UnicodeFromGlyphName(name);
        else if (table)
          m_Encoding.m_Unicodes[code] = table[code];
      }
      m_GlyphIndex[code] = static_cast<FX_WORD>(FT_Get_Char_Index(face, m_Encoding.m_Unicodes[code]));
      if (m_GlyphIndex[code])
        bFound = true;
    }
    if (bFound)
      return;
  }
  // No charmap gave a glyph, so each code becomes its own glyph index.
  for (int code = 0; code < 256; code++)
    m_GlyphIndex[code] = static_cast<FX_WORD>(code);
}
