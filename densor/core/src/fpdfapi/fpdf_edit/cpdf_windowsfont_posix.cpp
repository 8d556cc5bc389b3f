/*
 * Maps a LOGFONTA's weight, italic flag, character set, pitch and family, and face name to an
 * installed font through the graphics module's system font source. It copies that font's data into
 * memory and opens it with FreeType, accepting only scalable sfnt faces. Open reads the font box,
 * italic angle and cap height once, scaled to 1000 units per em. The CFaceFontMetrics it returns
 * owns both the face and the buffer FreeType reads from, answers widths and the PostScript name
 * from that face later, and releases both when deleted.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "cpdf_windowsfont.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace {

constexpr FX_DWORD kTagCollection = 0x74746366;  // 'ttcf'

// The installed font over FreeType: metrics as GDI reports them for a height of 1000 units.
class CFaceFontMetrics final : public CPDF_WindowsFontMetrics {
 public:
  // Takes ownership of both. The data must outlive the face, since a FreeType memory face reads
  // its bytes in place, which is why the destructor frees it only after FT_Done_Face.
  CFaceFontMetrics(FT_Face face, FX_LPBYTE pData) : m_Face(face), m_pData(pData) {}
  ~CFaceFontMetrics() override {
    FT_Done_Face(m_Face);
    FX_Free(m_pData);
  }

  // widths needs last - first + 1 entries. Each value is looked up in the charmap Open selected. A
  // symbol-encoded face with no glyph for it is retried in the 0xF000 range, so 0x41 becomes
  // 0xF041. A character still without a glyph gets glyph 0's advance.
  void GetWidths(int first, int last, int* widths) override {
    for (int c = first; c <= last; c++) {
      FT_UInt glyph = FT_Get_Char_Index(m_Face, static_cast<FT_ULong>(c));
      if (!glyph && m_Face->charmap && m_Face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        glyph = FT_Get_Char_Index(m_Face, static_cast<FT_ULong>(c) | 0xF000);
      // The advance as the font's metrics table has it, without loading the outline.
      FT_Fixed advance = 0;
      // FT_LOAD_NO_SCALE gives advances in font units, which Scale converts; a failed lookup
      // writes 0.
      widths[c - first] = FT_Get_Advance(m_Face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 ? Scale(advance) : 0;
    }
  }

  // The first call only asks for the table's length. A missing table, an empty one or one over 16
  // MiB yields an empty name; otherwise record 6 of the raw table is decoded by the shared
  // name-table reader.
  CFX_ByteString GetPostScriptName() override {
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(m_Face, TTAG_name, 0, nullptr, &size) != 0 || size == 0 || size > 0x1000000)
      return CFX_ByteString();
    FX_LPBYTE buffer = FX_AllocN<FX_BYTE>(size);
    if (!buffer)
      return CFX_ByteString();
    CFX_ByteString name;
    if (FT_Load_Sfnt_Table(m_Face, TTAG_name, 0, buffer, &size) == 0)
      name = TrueTypeNameTable_GetName(buffer, static_cast<FX_DWORD>(size), 6);
    FX_Free(buffer);
    return name;
  }

  // Converts font units to thousandths of the em, rounding half away from zero. With 2048 units
  // per em, 1434 becomes 700.2 and so 700, and -205 becomes -100.1 and so -100. A face reporting 0
  // units per em is taken as having 1000, which leaves values unchanged.
  int Scale(long value) const {
    int units = m_Face->units_per_EM ? m_Face->units_per_EM : 1000;
    double v = static_cast<double>(value) * 1000 / units;
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
  }

 private:
  FT_Face m_Face;
  FX_LPBYTE m_pData;
};

}  // namespace

// Out of line so that the vtable is emitted in one place.
CPDF_WindowsFontMetrics::~CPDF_WindowsFontMetrics() = default;

CPDF_WindowsFontMetrics* CPDF_WindowsFontMetrics::Open(const LOGFONTA* pLogFont) {
  // Any missing link in the chain from graphics module to system font source means no font can be
  // found, and Open returns null.
  CFX_GraphicsModule* pModule = CFX_GraphicsModule::Get();
  CFX_FontFaceManager* pManager = pModule ? pModule->GetFontFaceManager() : nullptr;
  CFX_FontSubstituter* pSubst = pManager ? pManager->GetSubstituter() : nullptr;
  IFX_SystemFontSource* pSource = pSubst ? pSubst->GetSystemFontSource() : nullptr;
  if (!pSource)
    return nullptr;
  // lfFaceName holds 32 characters that need not end in a terminator, so the font source gets a
  // copy that has one.
  char face[33];
  FXSYS_memcpy(face, pLogFont->lfFaceName, 32);
  face[32] = 0;
  FX_BOOL bExact = FALSE;
  void* hFont = pSource->MapFont(pLogFont->lfWeight, pLogFont->lfItalic, pLogFont->lfCharSet,
                                 pLogFont->lfPitchAndFamily, face, bExact);
  if (!hFont)
    return nullptr;
  // The collection tag is tried first. A nonzero size means the font lives in a collection, which
  // is copied whole and opened at the face index the source reports. Otherwise table 0 asks for
  // the font file itself, and index 0 is used.
  FX_DWORD table = kTagCollection;
  FX_DWORD size = pSource->GetFontData(hFont, table, nullptr, 0);
  int faceIndex = 0;
  if (size) {
    faceIndex = pSource->GetFaceIndex(hFont);
  } else {
    table = 0;
    size = pSource->GetFontData(hFont, table, nullptr, 0);
  }
  FX_LPBYTE pData = size ? FX_AllocN<FX_BYTE>(size) : nullptr;
  // The second read must fill exactly the size the first one reported. Any other result, like a
  // zero size, frees everything and returns null.
  if (!pData || pSource->GetFontData(hFont, table, pData, size) != size) {
    FX_Free(pData);
    pSource->DeleteFont(hFont);
    return nullptr;
  }
  // The data is now copied, so the source's handle is released before FreeType opens it.
  pSource->DeleteFont(hFont);
  pManager->InitFreeType();
  FT_Face ftFace = nullptr;
  if (!pManager->GetFTLibrary() ||
      FT_New_Memory_Face(pManager->GetFTLibrary(), pData, static_cast<FT_Long>(size), faceIndex, &ftFace) != 0) {
    FX_Free(pData);
    return nullptr;
  }
  // Only outline fonts have outline metrics.
  if (!FT_IS_SCALABLE(ftFace) || !FT_IS_SFNT(ftFace)) {
    FT_Done_Face(ftFace);
    FX_Free(pData);
    return nullptr;
  }
  // A Unicode charmap is preferred, then a symbol one; GetWidths relies on this choice when it
  // retries symbol codes.
  if (FT_Select_Charmap(ftFace, FT_ENCODING_UNICODE) != 0)
    FT_Select_Charmap(ftFace, FT_ENCODING_MS_SYMBOL);
  CFaceFontMetrics* pResult = new CFaceFontMetrics(ftFace, pData);
  if (!pResult) {
    FT_Done_Face(ftFace);
    FX_Free(pData);
    return nullptr;
  }
  // bbox.yMax becomes the top and yMin the bottom, the y-up order of m_FontBox; with 2048 units
  // per em, a yMax of 1854 gives 905.
  pResult->m_FontBox = CFX_IntRect(pResult->Scale(ftFace->bbox.xMin), pResult->Scale(ftFace->bbox.yMax),
                                   pResult->Scale(ftFace->bbox.xMax), pResult->Scale(ftFace->bbox.yMin));
  TT_Postscript* pPost = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_POST));
  // italicAngle is a 16.16 fixed-point count of degrees, so -12 degrees (-786432) becomes -120
  // tenths. The result is truncated toward zero, and a face without a post table gets 0.
  pResult->m_ItalicAngle = pPost ? static_cast<int>(static_cast<double>(pPost->italicAngle) * 10 / 65536) : 0;
  TT_OS2* pOS2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
  // sCapHeight exists only from OS/2 version 2 on, so older or missing tables give a cap height of
  // 0.
  pResult->m_CapHeight = pOS2 && pOS2->version >= 2 ? pResult->Scale(pOS2->sCapHeight) : 0;
  return pResult;
}
