/*
 * Loads and serves per-code data for single-byte fonts: glyph indices, widths and bounding boxes
 * for codes 0 to 255. LoadCommon reads the font descriptor and the Widths array, then loads the
 * embedded face or a substitute. It then resolves the encoding into m_pCharNames and lets the
 * subclass build m_GlyphIndex in LoadGlyphMap, after which the names are freed. Widths and boxes
 * use 0xFFFF and -1 to mean not yet known, and LoadCharMetrics fills them lazily from the FreeType
 * glyph. WriteMissingCharWidth goes the other way and writes the face's advance for one code into
 * the dictionary's Widths array.
 */
#include "fpdfapi/fonts/cpdf_simplefont.h"

#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/fpdf_objects.h"

CPDF_SimpleFont::CPDF_SimpleFont() : m_pCharNames(nullptr), m_BaseEncoding(PDFFONT_ENCODING_BUILTIN), m_bUseFontWidth(TRUE) {
  // Filling with 0xFF bytes sets every glyph index and width to 0xFFFF and every box coordinate to
  // -1, the markers the lazy loaders test for. A fraction of 0 means the width has none.
  FXSYS_memset(m_GlyphIndex, 0xFF, sizeof(m_GlyphIndex));
  FXSYS_memset(m_ExtGID, 0xFF, sizeof(m_ExtGID));
  FXSYS_memset(m_CharWidth, 0xFF, sizeof(m_CharWidth));
  FXSYS_memset(m_CharWidthFraction, 0, sizeof(m_CharWidthFraction));
  FXSYS_memset(m_CharBBox, 0xFF, sizeof(m_CharBBox));
}

CPDF_SimpleFont::~CPDF_SimpleFont() {
  FPDF_FreeCharNames(m_pCharNames);
}

FX_BOOL CPDF_SimpleFont::IsUnicodeCompatible() const {
  // Only a built-in, Adobe symbol or ZapfDingbats base encoding counts as not mapping to Unicode.
  return m_BaseEncoding != PDFFONT_ENCODING_BUILTIN && m_BaseEncoding != PDFFONT_ENCODING_ADOBE_SYMBOL &&
         m_BaseEncoding != PDFFONT_ENCODING_ZAPFDINGBATS;
}

int CPDF_SimpleFont::GlyphFromCharCode(FX_DWORD charcode, FX_BOOL* pVertGlyph) {
  if (pVertGlyph)
    *pVertGlyph = FALSE;
  // Codes above 0xFF and the 0xFFFF glyph marker both give -1. A simple font never reports a
  // vertical glyph.
  if (charcode > 0xFF)
    return -1;
  int index = m_GlyphIndex[charcode];
  return index == 0xFFFF ? -1 : index;
}

FX_WCHAR CPDF_SimpleFont::CodeToUnicode(FX_DWORD charcode) const {
  // Only the low byte of charcode is used.
  return m_Encoding.UnicodeFromCharCode(static_cast<FX_BYTE>(charcode));
}

FX_DWORD CPDF_SimpleFont::UnicodeToCode(FX_WCHAR unicode) const {
  // A Unicode value that has no code gives -1, which becomes 0xFFFFFFFF as FX_DWORD.
  return static_cast<FX_DWORD>(m_Encoding.CharCodeFromUnicode(unicode));
}

void CPDF_SimpleFont::LoadCharMetrics(int charcode) {
  FXFT_Face face = m_Font.GetFace();
  if (!face || charcode < 0 || charcode > 0xFF)
    return;
  int glyph = m_GlyphIndex[charcode];
  if (glyph == 0xFFFF) {
    // A code without a glyph of a substitute face takes the space's box (and width).
    if (!m_pFontFile && charcode != 32) {
      // The recursion stops here, because code 32 never takes this branch.
      LoadCharMetrics(32);
      FXSYS_memcpy(m_CharBBox[charcode], m_CharBBox[32], sizeof(m_CharBBox[32]));
      if (m_bUseFontWidth)
        m_CharWidth[charcode] = m_CharWidth[32];
    }
    return;
  }
  // Unscaled loading gives font units, which TT2PDF converts. If loading fails, the width and box
  // keep their markers.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH))
    return;
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  int left = TT2PDF(metrics.horiBearingX);
  // The sum is done in 64 bits so bearing plus width cannot overflow before conversion.
  int right = TT2PDF(static_cast<FX_INT64>(metrics.horiBearingX) + metrics.width);
  int top = TT2PDF(metrics.horiBearingY);
  int bottom = TT2PDF(static_cast<FX_INT64>(metrics.horiBearingY) - metrics.height);
  if (m_bUseFontWidth) {
    int advance = TT2PDF(metrics.horiAdvance);
    // A width from Widths is kept, and a substitute glyph's horizontal edges are scaled to it. For
    // example, a listed width of 500, an advance of 600 and a right edge of 540 give a right edge
    // of 500*540/600 = 450.
    if (m_CharWidth[charcode] == 0xFFFF) {
      m_CharWidth[charcode] = static_cast<FX_WORD>(advance);
    } else if (advance && m_FontType != PDFFONT_TYPE3 && !m_pFontFile) {
      // A substitute face's glyph is stretched to the width the font asks for.
      right = static_cast<short>(m_CharWidth[charcode]) * right / advance;
      left = static_cast<short>(m_CharWidth[charcode]) * left / advance;
    }
  }
  // Boxes are stored as left, top, right, bottom.
  m_CharBBox[charcode][0] = static_cast<short>(left);
  m_CharBBox[charcode][1] = static_cast<short>(top);
  m_CharBBox[charcode][2] = static_cast<short>(right);
  m_CharBBox[charcode][3] = static_cast<short>(bottom);
}

FX_FLOAT CPDF_SimpleFont::GetCharWidthF(FX_DWORD charcode, int level) {
  // An exact fraction recorded from Widths is preferred. A fraction of 0 means the integer width
  // is already exact.
  if (charcode < 256 && m_CharWidthFraction[charcode] != 0)
    return m_CharWidthFraction[charcode];
  return static_cast<FX_FLOAT>(GetCharWidth(charcode, level));
}

int CPDF_SimpleFont::GetCharWidth(FX_DWORD charcode, int) {
  // Codes above 0xFF are measured as code 0.
  if (charcode > 0xFF)
    charcode = 0;
  if (m_CharWidth[charcode] == 0xFFFF) {
    LoadCharMetrics(static_cast<int>(charcode));
    // If the width is still unknown after loading, the face has no such glyph. Storing 0 stops the
    // load from being retried.
    if (m_CharWidth[charcode] == 0xFFFF)
      m_CharWidth[charcode] = 0;
  }
  // Widths are stored as unsigned words, so they are read back through short to keep negative
  // values.
  return static_cast<short>(m_CharWidth[charcode]);
}

void CPDF_SimpleFont::GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int) {
  if (charcode > 0xFF)
    charcode = 0;
  if (m_CharBBox[charcode][0] == -1)
    LoadCharMetrics(static_cast<int>(charcode));
  rect.left = m_CharBBox[charcode][0];
  rect.top = m_CharBBox[charcode][1];
  rect.right = m_CharBBox[charcode][2];
  rect.bottom = m_CharBBox[charcode][3];
}

namespace {

CPDF_Number* NewWidth(FX_FLOAT width) {
  int whole = FX_Truncate(width);
  // Whole widths are written as integers and the rest as reals. For example, 500.0 becomes the
  // integer 500, while 500.5 stays a real.
  return static_cast<double>(whole) == width ? new CPDF_Number(whole) : new CPDF_Number(width);
}

}  // namespace

FX_BOOL CPDF_SimpleFont::WriteMissingCharWidth(FX_DWORD charcode) {
  // Type3 fonts and fonts without a dictionary are never changed.
  if (charcode > 0xFF || m_FontType == PDFFONT_TYPE3 || !m_pFontDict)
    return FALSE;
  CPDF_Array* pWidths = m_pFontDict->GetArray("Widths");
  int first = m_pFontDict->GetInteger("FirstChar", 0);
  if (!pWidths || first < 0 || first > 255)
    return FALSE;
  // The codes the array gives widths, as they are read.
  int last = m_pFontDict->GetInteger("LastChar", 0);
  int count = pWidths->GetCount();
  // LastChar is used only when it is positive and within the array. For example, FirstChar 32 with
  // 10 widths and LastChar 0 gives a last code of 41.
  if (last <= 0 || last >= first + count)
    last = first + count - 1;
  if (last > 255)
    last = 255;
  int code = static_cast<int>(charcode);
  // A code that already has a nonzero width needs nothing.
  if (code >= first && code <= last && pWidths->GetNumberAt(code - first) != 0)
    return FALSE;
  int width = GlyphAdvance(charcode);
  // If the face gives no positive advance for the code, nothing is written.
  if (width <= 0)
    return FALSE;
  // Codes between the listed ones and this one keep the width they are read with.
  FX_FLOAT missing = 0;
  if (CPDF_Dictionary* pFontDesc = m_pFontDict->GetDict("FontDescriptor")) {
    if (pFontDesc->KeyExist("MissingWidth"))
      missing = pFontDesc->GetNumber("MissingWidth");
  }
  // Entries beyond LastChar are trimmed so that appended widths land right after the last listed
  // code.
  while (pWidths->GetCount() > last - first + 1)
    pWidths->RemoveAt(pWidths->GetCount() - 1);
  // For example, with first 32 and code 29, missing widths are inserted for 31 and 30, then the
  // new width goes in front and FirstChar becomes 29.
  if (code < first) {
    for (int gap = first - 1; gap > code; gap--)
      pWidths->InsertAt(0, NewWidth(missing));
    pWidths->InsertAt(0, NewWidth(static_cast<FX_FLOAT>(width)));
    first = code;
  } else if (code > last) {
    for (int gap = last + 1; gap < code; gap++)
      pWidths->Add(NewWidth(missing));
    pWidths->Add(NewWidth(static_cast<FX_FLOAT>(width)));
    last = code;
  } else {
    pWidths->SetAt(code - first, NewWidth(static_cast<FX_FLOAT>(width)));
  }
  m_pFontDict->SetAtInteger("FirstChar", first);
  m_pFontDict->SetAtInteger("LastChar", last);
  // The cached width is updated so GetCharWidth returns it without reloading, and the fraction is
  // cleared because the value is whole.
  m_CharWidth[code] = static_cast<FX_WORD>(width);
  m_CharWidthFraction[code] = 0;
  return TRUE;
}

FX_BOOL CPDF_SimpleFont::LoadCommon() {
  CPDF_Dictionary* pFontDesc = m_pFontDict->GetDict("FontDescriptor");
  if (pFontDesc)
    LoadFontDescriptor(pFontDesc);
  CPDF_Array* pWidths = m_pFontDict->GetArray("Widths");
  if (pWidths) {
    // When Widths is present, face advances no longer replace listed widths, and LoadCharMetrics
    // stretches substitute glyphs to fit them.
    m_bUseFontWidth = FALSE;
    if (pFontDesc && pFontDesc->KeyExist("MissingWidth")) {
      // MissingWidth fills every code first, so codes outside FirstChar..LastChar keep it.
      FX_WORD missing = static_cast<FX_WORD>(FPDF_ClampMetric(pFontDesc->GetInteger("MissingWidth")));
      for (FX_WORD& width : m_CharWidth)
        width = missing;
    }
    int start = m_pFontDict->GetInteger("FirstChar", 0);
    int end = m_pFontDict->GetInteger("LastChar", 0);
    // If FirstChar is outside 0..255, the array is ignored entirely.
    if (start >= 0 && start <= 255) {
      int count = pWidths->GetCount();
      if (end <= 0 || end >= start + count)
        end = start + count - 1;
      if (end > 255)
        end = 255;
      for (int code = start; code <= end; code++) {
        m_CharWidth[code] = static_cast<FX_WORD>(FPDF_ClampMetric(pWidths->GetIntegerAt(code - start)));
        FX_FLOAT exact = pWidths->GetNumberAt(code - start);
        // A width whose integer form differs, within the metric range, is kept in
        // m_CharWidthFraction so GetCharWidthF can return it exactly.
        if (exact != static_cast<FX_FLOAT>(static_cast<short>(m_CharWidth[code])) && exact > -kMaxGlyphMetric &&
            exact < kMaxGlyphMetric)
          m_CharWidthFraction[code] = exact;
      }
    }
  }
  if (m_pFontFile) {
    if (m_BaseFont.GetLength() > 8 && m_BaseFont[7] == '+')
      m_BaseFont = m_BaseFont.Mid(8);
  } else {
    // With no embedded program a substitute face is loaded, and it uses the widths read above.
    LoadSubstFont();
  }
  // Nonsymbolic fonts start from standard encoding before the Encoding entry is applied.
  if (!(m_Flags & PDFFONT_SYMBOLIC))
    m_BaseEncoding = PDFFONT_ENCODING_STANDARD;
  LoadPDFEncoding(m_pFontDict->GetElementValue("Encoding"), m_BaseEncoding, m_pCharNames, m_pFontFile != nullptr,
                  m_Font.IsTTFont());
  // LoadGlyphMap reads m_pCharNames, so the names can be freed only after it runs.
  LoadGlyphMap();
  FPDF_FreeCharNames(m_pCharNames);
  m_pCharNames = nullptr;
  // Without a face there are no glyphs to copy and no metrics to check.
  if (!m_Font.GetFace())
    return TRUE;
  if (m_Flags & PDFFONT_ALLCAP) {
    // All-caps fonts draw lowercase codes with the glyph 32 codes lower; for example, 'a' (97)
    // takes the glyph of 65. In an embedded font, a lowercase code that already has a glyph keeps
    // it.
    static const unsigned char kLowercases[][2] = {{'a', 'z'}, {0xE0, 0xF6}, {0xF8, 0xFD}};
    for (const auto& range : kLowercases) {
      for (int code = range[0]; code <= range[1]; code++) {
        if (m_GlyphIndex[code] != 0xFFFF && m_pFontFile)
          continue;
        m_GlyphIndex[code] = m_GlyphIndex[code - 32];
        // The width and box are copied only when the uppercase code has a nonzero width.
        if (m_CharWidth[code - 32]) {
          m_CharWidth[code] = m_CharWidth[code - 32];
          FXSYS_memcpy(m_CharBBox[code], m_CharBBox[code - 32], sizeof(m_CharBBox[code]));
        }
      }
    }
  }
  CheckFontMetrics();
  return TRUE;
}

void CPDF_SimpleFont::LoadSubstFont() {
  // If Widths gave every listed code the same nonzero width, the font is flagged fixed pitch
  // before the substitute is loaded with these flags.
  if (!m_bUseFontWidth && !(m_Flags & PDFFONT_FIXEDPITCH)) {
    int width = 0;
    bool bSame = true;
    for (FX_WORD w : m_CharWidth) {
      if (w == 0 || w == 0xFFFF)
        continue;
      if (width == 0)
        width = w;
      else if (width != w)
        bSame = false;
    }
    if (width && bSame)
      m_Flags |= PDFFONT_FIXEDPITCH;
  }
  m_Font.LoadSubst(m_BaseFont, m_FontType == PDFFONT_TRUETYPE, m_Flags, SubstituteWeight(TRUE), m_ItalicAngle, 0,
                   FALSE);
}
