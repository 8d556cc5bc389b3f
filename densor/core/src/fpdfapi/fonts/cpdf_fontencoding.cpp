/*
 * Maps single-byte character codes to Unicode and back for simple fonts. A CPDF_FontEncoding holds
 * a 256-entry Unicode table, copied from one of the built-in encoding tables or zeroed. Realize
 * turns that table back into a PDF encoding object: a name when it equals a named table, otherwise
 * a WinAnsi-based dictionary with a Differences array. The free functions turn encoding names into
 * encoding constants, look up glyph names and Unicode values in the predefined tables, and convert
 * between FreeType charmap codes and Unicode. FPDF_NewCharNames and FPDF_FreeCharNames allocate
 * and release the 256-name arrays that font loading fills.
 */
#include "fpdfapi/fonts/cpdf_fontencoding.h"

#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_font.h"

namespace {

#include "encodings/fx_encoding_data.inc"

// The smallest code whose value in the table is the Unicode value, or 0.
FX_DWORD CodeInTable(const FX_WORD* table, FX_DWORD unicode) {
  for (FX_DWORD code = 0; code < 256; code++) {
    if (table[code] == unicode)
      return code;
  }
  // A miss returns 0, which is also the result for a match at code 0.
  return 0;
}

}  // namespace

CPDF_FontEncoding::CPDF_FontEncoding() {
  // Every code starts unmapped, with Unicode value 0.
  FXSYS_memset(m_Unicodes, 0, sizeof(m_Unicodes));
}

CPDF_FontEncoding::CPDF_FontEncoding(int predefinedEncoding) {
  // An encoding number outside the predefined range gives a null table, so the encoding is zeroed
  // rather than copied.
  const FX_WORD* table = UnicodesForPredefinedCharSet(predefinedEncoding);
  if (table)
    FXSYS_memcpy(m_Unicodes, table, sizeof(m_Unicodes));
  else
    FXSYS_memset(m_Unicodes, 0, sizeof(m_Unicodes));
}

FX_BOOL CPDF_FontEncoding::IsIdentical(const CPDF_FontEncoding* pOther) const {
  // The encodings are identical only when all 256 entries match byte for byte. A null other
  // encoding is never identical.
  return pOther && FXSYS_memcmp(m_Unicodes, pOther->m_Unicodes, sizeof(m_Unicodes)) == 0;
}

// Returns the lowest code whose entry equals unicode, or -1. Unicode 0 matches the lowest unmapped
// code.
int CPDF_FontEncoding::CharCodeFromUnicode(FX_WCHAR unicode) const {
  for (int code = 0; code < 256; code++) {
    if (m_Unicodes[code] == unicode)
      return code;
  }
  return -1;
}

CPDF_Object* CPDF_FontEncoding::Realize() const {
  // Each predefined table from WinAnsi through Adobe symbol is compared in order, and the first
  // exact match decides the result.
  for (int encoding = PDFFONT_ENCODING_WINANSI; encoding <= PDFFONT_ENCODING_ADOBE_SYMBOL; encoding++) {
    if (FXSYS_memcmp(m_Unicodes, kEncodingUnicodes[encoding], sizeof(m_Unicodes)) != 0)
      continue;
    switch (encoding) {
      case PDFFONT_ENCODING_WINANSI:
        return CPDF_Name::Create("WinAnsiEncoding");
      case PDFFONT_ENCODING_MACROMAN:
        return CPDF_Name::Create("MacRomanEncoding");
      case PDFFONT_ENCODING_MACEXPERT:
        return CPDF_Name::Create("MacExpertEncoding");
      // A match with any table other than the three named ones yields null instead of a
      // dictionary.
      default:
        return nullptr;
    }
  }
  // No table matched, so the encoding is written as WinAnsi plus differences.
  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  if (!pDict)
    return nullptr;
  pDict->SetAtName("BaseEncoding", "WinAnsiEncoding");
  CPDF_Array* pDiff = CPDF_Array::Create();
  if (!pDiff) {
    pDict->Release();
    return nullptr;
  }
  const FX_WORD* winAnsi = kEncodingUnicodes[PDFFONT_ENCODING_WINANSI];
  // Each code that differs from WinAnsi adds its own code number followed by a glyph name.
  // Consecutive differing codes therefore repeat their numbers rather than sharing one run.
  for (int code = 0; code < 256; code++) {
    if (m_Unicodes[code] == winAnsi[code])
      continue;
    FX_CHAR name[FXAGL_NAME_BUFFER];
    pDiff->AddInteger(code);
    pDiff->AddName(GlyphNameFromUnicode(m_Unicodes[code], name));
  }
  pDict->SetAt("Differences", pDiff);
  return pDict;
}

FX_BOOL GetPredefinedEncoding(int& basemap, const CFX_ByteString& value) {
  // Only these four names are recognised. Any other name leaves basemap unchanged and returns
  // FALSE.
  if (value == "WinAnsiEncoding")
    basemap = PDFFONT_ENCODING_WINANSI;
  else if (value == "MacRomanEncoding")
    basemap = PDFFONT_ENCODING_MACROMAN;
  else if (value == "MacExpertEncoding")
    basemap = PDFFONT_ENCODING_MACEXPERT;
  else if (value == "PDFDocEncoding")
    basemap = PDFFONT_ENCODING_PDFDOC;
  else
    return FALSE;
  return TRUE;
}

const FX_WORD* UnicodesForPredefinedCharSet(int encoding) {
  // Only encodings from WinAnsi up to MS symbol have a table; any other number gives null.
  if (encoding < PDFFONT_ENCODING_WINANSI || encoding > PDFFONT_ENCODING_MS_SYMBOL)
    return nullptr;
  return kEncodingUnicodes[encoding];
}

const FX_CHAR* CharNameFromPredefinedCharSet(int encoding, FX_BYTE charcode) {
  // Names exist only for encodings up to PDFDoc. Codes below 32 (below 24 for PDFDoc) have no name
  // and give null.
  if (encoding < PDFFONT_ENCODING_WINANSI || encoding > PDFFONT_ENCODING_PDFDOC)
    return nullptr;
  if (charcode < (encoding == PDFFONT_ENCODING_PDFDOC ? 24 : 32))
    return nullptr;
  return kEncodingNames[encoding][charcode];
}

const FX_CHAR* GetAdobeCharName(int iBaseEncoding, const CFX_ByteString* pCharNames, int charcode) {
  if (charcode < 0 || charcode >= 256)
    return nullptr;
  // A nonempty entry in pCharNames wins; otherwise the base encoding is consulted, but only when
  // iBaseEncoding is nonzero. An empty name becomes null.
  const FX_CHAR* name = nullptr;
  if (pCharNames && !pCharNames[charcode].IsEmpty())
    name = pCharNames[charcode].c_str();
  else if (iBaseEncoding)
    name = CharNameFromPredefinedCharSet(iBaseEncoding, static_cast<FX_BYTE>(charcode));
  return name && name[0] ? name : nullptr;
}

FX_WCHAR UnicodeFromFTCharCode(FX_DWORD encoding, FX_DWORD charcode) {
  // Only the low byte of charcode indexes a table, so 0x141 reads the same entry as 0x41. Unicode
  // charmaps keep the low 16 bits.
  int table = 0;
  switch (encoding) {
    case FXFT_ENCODING_UNICODE:
      return static_cast<FX_WCHAR>(charcode);
    case FXFT_ENCODING_ADOBE_STANDARD:
      table = PDFFONT_ENCODING_STANDARD;
      break;
    case FXFT_ENCODING_ADOBE_EXPERT:
      table = PDFFONT_ENCODING_MACEXPERT;
      break;
    case FXFT_ENCODING_ADOBE_LATIN_1:
      table = PDFFONT_ENCODING_WINANSI;
      break;
    case FXFT_ENCODING_APPLE_ROMAN:
      table = PDFFONT_ENCODING_MACROMAN;
      break;
    case PDFFONT_ENCODING_PDFDOC:
      table = PDFFONT_ENCODING_PDFDOC;
      break;
    default:
      return 0;
  }
  return kEncodingUnicodes[table][charcode & 0xFF];
}

// Unicode charmaps pass the value through, table-based charmaps search their predefined table, and
// unknown charmaps give 0.
FX_DWORD FTCharCodeFromUnicode(FX_DWORD encoding, FX_DWORD unicode) {
  switch (encoding) {
    case FXFT_ENCODING_UNICODE:
      return unicode;
    case FXFT_ENCODING_ADOBE_STANDARD:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_STANDARD], unicode);
    case FXFT_ENCODING_ADOBE_EXPERT:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_MACEXPERT], unicode);
    case FXFT_ENCODING_ADOBE_CUSTOM:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_PDFDOC], unicode);
    case FXFT_ENCODING_ADOBE_LATIN_1:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_WINANSI], unicode);
    case FXFT_ENCODING_APPLE_ROMAN:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_MACROMAN], unicode);
    case FXFT_ENCODING_MS_SYMBOL:
      return CodeInTable(kEncodingUnicodes[PDFFONT_ENCODING_MS_SYMBOL], unicode);
    default:
      return 0;
  }
}

CFX_ByteString* FPDF_NewCharNames() {
  // The memory is raw, and each of the 256 strings is then built in place. The array must be
  // released with FPDF_FreeCharNames, which runs the destructors, not with delete[].
  CFX_ByteString* pNames = static_cast<CFX_ByteString*>(FX_AllocArray(256, sizeof(CFX_ByteString)));
  if (!pNames)
    return nullptr;
  for (int i = 0; i < 256; i++)
    new (&pNames[i]) CFX_ByteString();
  return pNames;
}

void FPDF_FreeCharNames(CFX_ByteString* pCharNames) {
  // Null is accepted, so an array that was never allocated can be passed.
  if (!pCharNames)
    return;
  for (int i = 0; i < 256; i++)
    pCharNames[i].~CFX_ByteString();
  FX_Free(pCharNames);
}
