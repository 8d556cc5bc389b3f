// Single-byte encodings of simple fonts: the built-in code-to-Unicode tables and glyph names of
// the standard encodings, the encoding of a font as 256 Unicode values, and the conversions
// between FreeType charmap codes and Unicode.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Object;

// Base-encoding codes (the index of the built-in tables).
#define PDFFONT_ENCODING_BUILTIN 0
#define PDFFONT_ENCODING_WINANSI 1
#define PDFFONT_ENCODING_MACROMAN 2
#define PDFFONT_ENCODING_MACEXPERT 3
#define PDFFONT_ENCODING_STANDARD 4
#define PDFFONT_ENCODING_ADOBE_SYMBOL 5
#define PDFFONT_ENCODING_ZAPFDINGBATS 6
#define PDFFONT_ENCODING_PDFDOC 7
#define PDFFONT_ENCODING_MS_SYMBOL 8

// FreeType charmap encoding tags, as 32-bit values of their four letters.
#define FXFT_ENCODING_TAG(a, b, c, d) \
  ((FX_DWORD(FX_BYTE(a)) << 24) | (FX_DWORD(FX_BYTE(b)) << 16) | (FX_DWORD(FX_BYTE(c)) << 8) | FX_BYTE(d))
#define FXFT_ENCODING_UNICODE FXFT_ENCODING_TAG('u', 'n', 'i', 'c')
#define FXFT_ENCODING_MS_SYMBOL FXFT_ENCODING_TAG('s', 'y', 'm', 'b')
#define FXFT_ENCODING_ADOBE_STANDARD FXFT_ENCODING_TAG('A', 'D', 'O', 'B')
#define FXFT_ENCODING_ADOBE_EXPERT FXFT_ENCODING_TAG('A', 'D', 'B', 'E')
#define FXFT_ENCODING_ADOBE_CUSTOM FXFT_ENCODING_TAG('A', 'D', 'B', 'C')
#define FXFT_ENCODING_ADOBE_LATIN_1 FXFT_ENCODING_TAG('l', 'a', 't', '1')
#define FXFT_ENCODING_APPLE_ROMAN FXFT_ENCODING_TAG('a', 'r', 'm', 'n')
#define FXFT_ENCODING_GB2312 FXFT_ENCODING_TAG('g', 'b', ' ', ' ')
#define FXFT_ENCODING_BIG5 FXFT_ENCODING_TAG('b', 'i', 'g', '5')
#define FXFT_ENCODING_SJIS FXFT_ENCODING_TAG('s', 'j', 'i', 's')
#define FXFT_ENCODING_JOHAB FXFT_ENCODING_TAG('j', 'o', 'h', 'a')

// 256 Unicode values, one per code (0: none).
class CPDF_FontEncoding {
 public:
  // All zero.
  CPDF_FontEncoding();
  // A copy of a built-in table (all zero for a code without one).
  explicit CPDF_FontEncoding(int predefinedEncoding);

  FX_BOOL IsIdentical(const CPDF_FontEncoding* pOther) const;
  FX_WCHAR UnicodeFromCharCode(FX_BYTE charcode) const { return m_Unicodes[charcode]; }
  // The first code with that value, or -1.
  int CharCodeFromUnicode(FX_WCHAR unicode) const;
  void SetUnicode(FX_BYTE charcode, FX_WCHAR unicode) { m_Unicodes[charcode] = unicode; }

  // The object that describes the encoding in a font dictionary: the name of WinAnsi, MacRoman or
  // MacExpert when it equals one, null when it equals StandardEncoding or Adobe Symbol, else a
  // new direct dictionary of "BaseEncoding" WinAnsiEncoding and the "Differences" from it.
  CPDF_Object* Realize() const;

  FX_WCHAR m_Unicodes[256];
};

// "WinAnsiEncoding" 1, "MacRomanEncoding" 2, "MacExpertEncoding" 3, "PDFDocEncoding" 7; false
// (basemap unchanged) for any other name.
FX_BOOL GetPredefinedEncoding(int& basemap, const CFX_ByteString& value);
// The 256 Unicode values of base encodings 1 to 8, or null.
const FX_WORD* UnicodesForPredefinedCharSet(int encoding);
// The standard glyph name of a code in base encodings 1 to 7, or null (codes below 32, or below
// 24 in PDFDocEncoding, have none).
const FX_CHAR* CharNameFromPredefinedCharSet(int encoding, FX_BYTE charcode);
// The "Differences" name of the code when there is one, else the base encoding's name; null for
// an empty name or a code outside 0 to 255.
const FX_CHAR* GetAdobeCharName(int iBaseEncoding, const CFX_ByteString* pCharNames, int charcode);

// Unicode of a code in a FreeType charmap of that encoding tag (0 when not known).
FX_WCHAR UnicodeFromFTCharCode(FX_DWORD encoding, FX_DWORD charcode);
// Code of a Unicode value in a FreeType charmap of that encoding tag (0 when not known).
FX_DWORD FTCharCodeFromUnicode(FX_DWORD encoding, FX_DWORD unicode);

// The "Differences" names of a simple font: 256 empty names, or null when out of memory; free
// with FPDF_FreeCharNames (null is ignored).
CFX_ByteString* FPDF_NewCharNames();
void FPDF_FreeCharNames(CFX_ByteString* pCharNames);
