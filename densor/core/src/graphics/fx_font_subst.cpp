// Font substitution: standard-font aliases, style words, code pages, and the search for the face
// that stands in for a PDF font that is not embedded.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/fx_font.h"

namespace {

struct AliasRow {
  const FX_CHAR* m_pName;
  int m_Index;
};

// Sorted by name without case.
const AliasRow kStandardAliases[] = {
    {"Arial", 4},
    {"Arial,Bold", 5},
    {"Arial,BoldItalic", 6},
    {"Arial,Italic", 7},
    {"Arial-Bold", 5},
    {"Arial-BoldItalic", 6},
    {"Arial-BoldItalicMT", 6},
    {"Arial-BoldMT", 5},
    {"Arial-Italic", 7},
    {"Arial-ItalicMT", 7},
    {"ArialBold", 5},
    {"ArialBoldItalic", 6},
    {"ArialItalic", 7},
    {"ArialMT", 4},
    {"ArialMT,Bold", 5},
    {"ArialMT,BoldItalic", 6},
    {"ArialMT,Italic", 7},
    {"ArialRoundedMTBold", 5},
    {"Courier", 0},
    {"Courier,Bold", 1},
    {"Courier,BoldItalic", 2},
    {"Courier,Italic", 3},
    {"Courier-Bold", 1},
    {"Courier-BoldOblique", 2},
    {"Courier-Oblique", 3},
    {"CourierBold", 1},
    {"CourierBoldItalic", 2},
    {"CourierItalic", 3},
    {"CourierNew", 0},
    {"CourierNew,Bold", 1},
    {"CourierNew,BoldItalic", 2},
    {"CourierNew,Italic", 3},
    {"CourierNew-Bold", 1},
    {"CourierNew-BoldItalic", 2},
    {"CourierNew-Italic", 3},
    {"CourierNewBold", 1},
    {"CourierNewBoldItalic", 2},
    {"CourierNewItalic", 3},
    {"CourierNewPS-BoldItalicMT", 2},
    {"CourierNewPS-BoldMT", 1},
    {"CourierNewPS-ItalicMT", 3},
    {"CourierNewPSMT", 0},
    {"CourierStd", 0},
    {"CourierStd-Bold", 1},
    {"CourierStd-BoldOblique", 2},
    {"CourierStd-Oblique", 3},
    {"Helvetica", 4},
    {"Helvetica,Bold", 5},
    {"Helvetica,BoldItalic", 6},
    {"Helvetica,Italic", 7},
    {"Helvetica-Bold", 5},
    {"Helvetica-BoldItalic", 6},
    {"Helvetica-BoldOblique", 6},
    {"Helvetica-Italic", 7},
    {"Helvetica-Oblique", 7},
    {"HelveticaBold", 5},
    {"HelveticaBoldItalic", 6},
    {"HelveticaItalic", 7},
    {"Symbol", 12},
    {"SymbolMT", 12},
    {"Times-Bold", 9},
    {"Times-BoldItalic", 10},
    {"Times-Italic", 11},
    {"Times-Roman", 8},
    {"TimesBold", 9},
    {"TimesBoldItalic", 10},
    {"TimesItalic", 11},
    {"TimesNewRoman", 8},
    {"TimesNewRoman,Bold", 9},
    {"TimesNewRoman,BoldItalic", 10},
    {"TimesNewRoman,Italic", 11},
    {"TimesNewRoman-Bold", 9},
    {"TimesNewRoman-BoldItalic", 10},
    {"TimesNewRoman-Italic", 11},
    {"TimesNewRomanBold", 9},
    {"TimesNewRomanBoldItalic", 10},
    {"TimesNewRomanItalic", 11},
    {"TimesNewRomanPS", 8},
    {"TimesNewRomanPS-Bold", 9},
    {"TimesNewRomanPS-BoldItalic", 10},
    {"TimesNewRomanPS-BoldItalicMT", 10},
    {"TimesNewRomanPS-BoldMT", 9},
    {"TimesNewRomanPS-Italic", 11},
    {"TimesNewRomanPS-ItalicMT", 11},
    {"TimesNewRomanPSMT", 8},
    {"TimesNewRomanPSMT,Bold", 9},
    {"TimesNewRomanPSMT,BoldItalic", 10},
    {"TimesNewRomanPSMT,Italic", 11},
    {"ZapfDingbats", 13},
};

// Indexed by the values in kStandardAliases and by the first 14 built-in fonts, with four styles
// per family in the order regular, bold, bold italic, italic.
const FX_CHAR* const kStandardNames[14] = {
    "Courier",     "Courier-Bold",     "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",       "Times-BoldItalic",      "Times-Italic",
    "Symbol",      "ZapfDingbats"};

// Style words, tried from the last to the first.
enum { kStyleBold = 0, kStyleItalic, kStyleBoldItalic, kStyleReg, kStyleRegular, kStyleCount };
// Trying from the last word means "BoldItalic" is checked before "Bold" and "Italic", and
// "Regular" before "Reg". A name ending in "BoldItalic" therefore reports both styles, not italic
// alone.
const FX_CHAR* const kStyleWords[kStyleCount] = {"Bold", "Italic", "BoldItalic", "Reg", "Regular"};

const struct {
  const FX_CHAR* m_pKey;
  const FX_CHAR* m_pName;
} kScriptAliases[] = {
    {"AGaramondPro", "Adobe Garamond Pro"},
    {"BankGothicBT-Medium", "BankGothic Md BT"},
    {"ForteMT", "Forte"},
};

// Maps a code page to the charset value MapFont is given. A code page not listed gets the default
// charset.
const struct {
  int m_CodePage;
  int m_Charset;
} kCodePageCharsets[] = {
    {0, 1},       {42, 2},      {437, 254},   {850, 255},   {874, 222},   {932, 128},
    {936, 134},   {949, 129},   {950, 136},   {1250, 238},  {1251, 204},  {1252, 0},
    {1253, 161},  {1254, 162},  {1255, 177},  {1256, 178},  {1257, 186},  {1258, 163},
    {1361, 130},  {10000, 77},  {10001, 78},  {10002, 81},  {10003, 79},  {10004, 84},
    {10005, 83},  {10006, 85},  {10007, 89},  {10008, 80},  {10021, 87},  {10029, 88},
    {10081, 86},
};

// Compares a C string with b without case, reading positions past b's end as zero. Returns -1, 0
// or 1 in the manner of strcmp.
int CompareNoCase(const FX_CHAR* a, const CFX_ByteString& b) {
  for (int i = 0;; i++) {
    int ca = FXSYS_tolower(static_cast<unsigned char>(a[i]));
    int cb = FXSYS_tolower(b.GetAt(i));
    if (i >= b.GetLength()) cb = 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// EndsWith requires the string to be longer than the word, so a name that is only a style word
// keeps its family. StartsWith also accepts an exact match.
bool EndsWith(const CFX_ByteString& s, const FX_CHAR* word) {
  FX_STRSIZE n = static_cast<FX_STRSIZE>(FXSYS_strlen(word));
  return s.GetLength() > n && s.Right(n) == word;
}

bool StartsWith(const CFX_ByteString& s, const FX_CHAR* word) {
  FX_STRSIZE n = static_cast<FX_STRSIZE>(FXSYS_strlen(word));
  return s.GetLength() >= n && s.Left(n) == word;
}

// The style word at the end (bFamily) or at the start of a name, or -1.
int GetStyleType(const CFX_ByteString& s, bool bFamily) {
  for (int i = kStyleCount - 1; i >= 0; i--) {
    if (bFamily ? EndsWith(s, kStyleWords[i]) : StartsWith(s, kStyleWords[i])) return i;
  }
  return -1;
}

// Installed names compare without spaces and without case.
CFX_ByteString NormalizeFaceName(const CFX_ByteString& name) {
  CFX_ByteString s = name;
  s.Remove(' ');
  s.MakeLower();
  return s;
}

bool IsCjkCharset(int charset) {
  return charset == FXFONT_SHIFTJIS_CHARSET || charset == FXFONT_HANGEUL_CHARSET ||
         charset == FXFONT_GB2312_CHARSET || charset == FXFONT_CHINESEBIG5_CHARSET;
}

const FX_DWORD kTagTtcf = 0x74746366;  // 'ttcf'
const FX_DWORD kTagName = 0x6e616d65;  // 'name'

}  // namespace

// Binary search of the sorted alias table. On a hit, the name is replaced by its standard name and
// that name's index is returned, so "Courier,Bold" becomes "Courier-Bold" and yields 1. On a miss,
// the name is unchanged and -1 is returned.
int StandardFontName_Normalize(CFX_ByteString& name) {
  int lo = 0, hi = static_cast<int>(FX_ArraySize(kStandardAliases)) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = CompareNoCase(kStandardAliases[mid].m_pName, name);
    if (cmp == 0) {
      int index = kStandardAliases[mid].m_Index;
      name = kStandardNames[index];
      return index;
    }
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

int CodePageToCharset(int codePage) {
  for (const auto& row : kCodePageCharsets)
    if (row.m_CodePage == codePage) return row.m_Charset;
  return FXFONT_DEFAULT_CHARSET;
}

// Reads the header's record count and string offset, then returns the first 12-byte record for
// platform 1, encoding 0 and the given name ID. The string's bounds are checked against size
// before copying, and any miss or overrun gives an empty string.
CFX_ByteString TrueTypeNameTable_GetName(FX_LPCBYTE table, FX_DWORD size, FX_DWORD nameId) {
  if (!table || size < 6) return CFX_ByteString();
  FX_DWORD count = FXWORD_GET_MSBFIRST(table + 2);
  FX_DWORD strings = FXWORD_GET_MSBFIRST(table + 4);
  // count comes from two bytes, so 6 + count * 12 cannot overflow, and this check bounds every
  // record read below.
  if (6 + count * 12 > size) return CFX_ByteString();
  for (FX_DWORD i = 0; i < count; i++) {
    FX_LPCBYTE rec = table + 6 + i * 12;
    if (FXWORD_GET_MSBFIRST(rec) != 1 || FXWORD_GET_MSBFIRST(rec + 2) != 0 ||
        FXWORD_GET_MSBFIRST(rec + 6) != nameId)
      continue;
    FX_DWORD length = FXWORD_GET_MSBFIRST(rec + 8);
    FX_DWORD offset = strings + FXWORD_GET_MSBFIRST(rec + 10);
    if (offset > size || length > size - offset) return CFX_ByteString();
    return CFX_ByteString(table + offset, static_cast<FX_STRSIZE>(length));
  }
  return CFX_ByteString();
}

// Finds which entry of the collection's offset table equals offset, reading entries only while
// they lie inside size. It returns 0 both for a match at the first entry and for no match, and
// FindSubstFont tells these apart.
int GetTTCIndex(FX_LPCBYTE collection, FX_DWORD size, FX_DWORD offset) {
  if (!collection || size < 12) return 0;
  FX_DWORD count = FXDWORD_GET_MSBFIRST(collection + 8);
  for (FX_DWORD i = 0; i < count && 12 + i * 4 + 4 <= size; i++) {
    if (FXDWORD_GET_MSBFIRST(collection + 12 + i * 4) == offset) return static_cast<int>(i);
  }
  return 0;
}

CFX_FontSubstitution::CFX_FontSubstitution()
    : m_ExtHandle(nullptr),
      m_Charset(0),
      m_SubstFlags(0),
      m_Weight(0),
      m_ItalicAngle(0),
      m_bSubstOfCJK(FALSE),
      m_WeightCJK(0),
      m_bItalicCJK(FALSE) {}

IFX_FontSubstituter::~IFX_FontSubstituter() {}

// ---------------------------------------------------------------------------------------------
// CFX_FontSubstituter

CFX_FontSubstituter::CFX_FontSubstituter(CFX_FontFaceManager* pManager)
    : m_pManager(pManager), m_bListLoaded(FALSE), m_pFontSource(nullptr) {
  m_MMFaces[0] = m_MMFaces[1] = nullptr;
  for (auto& face : m_StandardFaces) face = nullptr;
}

// Closes the built-in faces this object loaded, frees the name strings it owns and releases the
// font source.
CFX_FontSubstituter::~CFX_FontSubstituter() {
  for (auto& face : m_StandardFaces)
    if (face) FT_Done_Face(face);
  for (auto& face : m_MMFaces)
    if (face) FT_Done_Face(face);
  for (int i = 0; i < m_InstalledNames.GetSize(); i++)
    FX_Delete(static_cast<CFX_ByteString*>(m_InstalledNames[i]));
  for (int i = 0; i < m_CharsetFaces.GetSize(); i++)
    FX_Delete(static_cast<CFX_ByteString*>(m_CharsetFaces[i]));
  if (m_pFontSource) m_pFontSource->Release();
}

// Takes ownership of pSource and releases any source held before.
void CFX_FontSubstituter::SetSystemFontSource(IFX_SystemFontSource* pSource) {
  if (m_pFontSource) m_pFontSource->Release();
  m_pFontSource = pSource;
}

CFX_ByteString CFX_FontSubstituter::GetInstalledFont(int index) const {
  if (index < 0 || index >= m_InstalledNames.GetSize()) return CFX_ByteString();
  return *static_cast<CFX_ByteString*>(m_InstalledNames[index]);
}

// The flag is set before enumerating, so enumeration runs at most once per substituter and only
// after a source is set.
void CFX_FontSubstituter::EnsureEnumerated() {
  if (m_bListLoaded || !m_pFontSource) return;
  m_bListLoaded = TRUE;
  m_pFontSource->EnumFontList(this);
}

// Keeps the first face name seen for each charset, in the parallel arrays m_Charsets and
// m_CharsetFaces. Then the name is appended to the installed list, unless it repeats the name from
// the previous call.
void CFX_FontSubstituter::AddInstalledFont(const CFX_ByteString& name, int charset) {
  if (!m_pFontSource) return;
  if (m_Charsets.Find(static_cast<FX_DWORD>(charset)) < 0) {
    CFX_ByteString* pFace = FX_New<CFX_ByteString>(name);
    if (pFace && m_Charsets.Add(static_cast<FX_DWORD>(charset)) && m_CharsetFaces.Add(pFace)) {
    } else {
      // If either add failed, the two arrays would fall out of step, so a charset added without
      // its face is taken back.
      if (m_Charsets.GetSize() > m_CharsetFaces.GetSize()) m_Charsets.RemoveAt(m_Charsets.GetSize() - 1);
      FX_Delete(pFace);
    }
  }
  if (name == m_LastFamily) return;
  bool bLocalized = false;
  // A name with any character comparing above 128 is treated as localised.
  for (FX_STRSIZE i = 0; i < name.GetLength(); i++)
    if (name.GetAt(i) > 128) bLocalized = true;
  if (bLocalized) {
    // A localised face is preceded by its PostScript name, so that PDF names find it.
    void* hFont = m_pFontSource->GetFont(name.c_str());
    if (!hFont) {
      FX_BOOL bExact;
      hFont = m_pFontSource->MapFont(0, 0, FXFONT_DEFAULT_CHARSET, 0, name.c_str(), bExact);
    }
    if (hFont) {
      FX_DWORD size = m_pFontSource->GetFontData(hFont, kTagName, nullptr, 0);
      FX_LPBYTE table = size ? FX_AllocN<FX_BYTE>(size) : nullptr;
      if (table) {
        m_pFontSource->GetFontData(hFont, kTagName, table, size);
        // Name ID 6 is the face's PostScript name. It is stored with a leading blank, which marks
        // it as an alias of the entry that follows it.
        CFX_ByteString psName = TrueTypeNameTable_GetName(table, size, 6);
        if (!psName.IsEmpty()) {
          CFX_ByteString* pAlias = FX_New<CFX_ByteString>(CFX_ByteString(" ") + psName);
          if (pAlias && !m_InstalledNames.Add(pAlias)) FX_Delete(pAlias);
        }
        FX_Free(table);
      }
      m_pFontSource->DeleteFont(hFont);
    }
  }
  CFX_ByteString* pName = FX_New<CFX_ByteString>(name);
  if (pName && !m_InstalledNames.Add(pName)) FX_Delete(pName);
  m_LastFamily = name;
}

// Searches from the newest entry back. An entry that begins with a blank is a PostScript alias, so
// the localised name stored right after it is returned. Normalising drops the blank, so "foo"
// matches " Foo".
CFX_ByteString CFX_FontSubstituter::SearchInstalledList(const CFX_ByteString& norm) const {
  for (int i = m_InstalledNames.GetSize() - 1; i >= 0; i--) {
    const CFX_ByteString& entry = *static_cast<CFX_ByteString*>(m_InstalledNames[i]);
    if (NormalizeFaceName(entry) != norm) continue;
    if (entry.GetAt(0) == ' ') return GetInstalledFont(i + 1);
    return entry;
  }
  return CFX_ByteString();
}

// Returns an installed name that normalises to the same string as name, or an empty string. The
// enumerated list is searched only when it is already loaded, or when bList asks for it to be
// built.
CFX_ByteString CFX_FontSubstituter::FindInstalledFont(const CFX_ByteString& name, bool bList) {
  CFX_ByteString norm = NormalizeFaceName(name);
  if (m_bListLoaded) {
    CFX_ByteString listed = SearchInstalledList(norm);
    if (!listed.IsEmpty()) return listed;
  }
  // The system's answer for the name as written, then for a name written without its blanks
  // ("TimesNewRoman", as PDF writers store it) with a blank before each word's capital; the list
  // adds the other names that match only without their blanks, and the PostScript names of
  // localised faces.
  CFX_ByteString face;
  if (m_pFontSource && !name.IsEmpty() && m_pFontSource->FindFace(name.c_str(), face) &&
      NormalizeFaceName(face) == norm)
    return face;
  if (m_pFontSource && name.Find(' ') < 0) {
    CFX_ByteString spaced;
    for (int i = 0; i < name.GetLength(); i++) {
      FX_CHAR c = name.GetAt(i);
      // A blank goes before each capital that follows a lower-case letter, so "FooBarSans" becomes
      // "Foo Bar Sans".
      if (i > 0 && c >= 'A' && c <= 'Z' && name.GetAt(i - 1) >= 'a' && name.GetAt(i - 1) <= 'z') spaced += ' ';
      spaced += c;
    }
    if (spaced != name && m_pFontSource->FindFace(spaced.c_str(), face) && NormalizeFaceName(face) == norm)
      return face;
  }
  // Without bList the list is never built here, and a list that was already searched above is not
  // searched again.
  if (!bList || m_bListLoaded) return CFX_ByteString();
  EnsureEnumerated();
  return SearchInstalledList(norm);
}

// Indexes 0 to 13 use the standard slots and 14 and 15 use the substitute slots. Each face is
// loaded once and kept until the substituter is destroyed; a failed load is retried on the next
// call.
FXFT_Face CFX_FontSubstituter::GetBuiltinFace(int index) {
  FXFT_Face* pSlot = index < 14 ? &m_StandardFaces[index] : &m_MMFaces[index - 14];
  if (!*pSlot) {
    FX_LPCBYTE data;
    FX_DWORD size;
    if (CFX_FontFaceManager::GetBuiltinFontData(index, data, size))
      *pSlot = m_pManager->LoadFaceFromMemory(data, size, 0);
  }
  return *pSlot;
}

// Standard indexes 0 to 11 return that face as it is. Any other index is served by a regular or
// bold face of the serif or sans family, flagged FXFONT_SUBST_MM, with the angle and weight
// recorded for the caller to simulate.
FXFT_Face CFX_FontSubstituter::UseBuiltinFont(CFX_FontSubstitution* pSubst, int stdIndex,
                                              int italicAngle, int weight, int pitchFamily) {
  if (stdIndex >= 0 && stdIndex < 12) {
    pSubst->m_Family = kStandardNames[stdIndex];
    return GetBuiltinFace(stdIndex);
  }
  pSubst->m_SubstFlags |= FXFONT_SUBST_MM;
  pSubst->m_ItalicAngle = italicAngle;
  if (weight) pSubst->m_Weight = weight;
  // The built-in substitutes have no weight axis: a bold request takes the bold face.
  const bool bBold = weight >= 600;
  if (pitchFamily & FXFONT_FF_ROMAN) {
    // The serif substitute records four fifths of the weight, so 700 is stored as 560.
    pSubst->m_Weight = pSubst->m_Weight * 4 / 5;
    pSubst->m_Family = "Zeride Riviz";
    // Weights from 600 up take face 9 or 5, the bold serif and bold sans faces. Lighter weights
    // take the regular copies at 14 and 15.
    return GetBuiltinFace(bBold ? 9 : 14);
  }
  pSubst->m_Family = "Rovida Sans";
  return GetBuiltinFace(bBold ? 5 : 15);
}

// Returns a FreeType face for a PDF font name and fills pSubst with the family used, its charset
// and flags, and the weight and slant the caller must simulate. The numbered steps run in order,
// and several of them end early with a built-in face.
FXFT_Face CFX_FontSubstituter::FindSubstFont(const CFX_ByteString& faceName, FX_BOOL bTrueType,
                                             FX_DWORD flags, int weight, int italicAngle,
                                             int codePage, CFX_FontSubstitution* pSubst) {
  // 1. Weight and slant are the caller's only when it says so.
  if (!(flags & FXFONT_USEEXTERNATTR)) {
    // Without FXFONT_USEEXTERNATTR, the caller's weight and angle are ignored and an upright
    // weight of 400 is assumed.
    weight = 400;
    italicAngle = 0;
  }
  // baseWeight is the caller's weight, or 400 when the caller passes 0.
  const int baseWeight = weight ? weight : 400;

  // 2. The working name.
  CFX_ByteString subst = faceName;
  subst.Remove(' ');
  if (bTrueType && subst.GetAt(0) == '@') subst = subst.Mid(1);
  // A known alias rewrites subst to its standard name, so later comparisons see "Courier-Bold" for
  // "Courier,Bold".
  int stdIndex = StandardFontName_Normalize(subst);

  // 3. The symbol fonts.
  if (subst == "Symbol" && !bTrueType) {
    // Only a non-TrueType "Symbol" takes the built-in symbol face. A TrueType font of that name
    // goes on to the system search.
    pSubst->m_Family = "Ravovi Razuve";
    pSubst->m_SubstFlags |= FXFONT_SUBST_STANDARD;
    pSubst->m_Charset = FXFONT_SYMBOL_CHARSET;
    return GetBuiltinFace(12);
  }
  if (subst == "ZapfDingbats") {
    pSubst->m_Family = "Rovida Dingbats";
    pSubst->m_SubstFlags |= FXFONT_SUBST_STANDARD;
    pSubst->m_Charset = FXFONT_SYMBOL_CHARSET;
    return GetBuiltinFace(13);
  }

  // 4. Family and style.
  bool bBold = false, bItalic = false, bHeavy = false, bStyleFound = false;
  int pitchFamily = 0;
  CFX_ByteString family, style;
  bool bHasComma = false, bHasHyphen = false;
  FX_STRSIZE comma = subst.Find(',');
  // familyIndex starts as the whole name's index; with a comma, the part before the comma replaces
  // it. For example, "Times-Roman,Bold" is no alias, but its family "Times-Roman" is index 8.
  int familyIndex = stdIndex;
  if (comma >= 0) {
    family = subst.Left(comma);
    familyIndex = StandardFontName_Normalize(family);
    style = subst.Mid(comma + 1);
    bHasComma = true;
  } else {
    family = subst;
  }
  // A standard family sets the style from its position within its group of four, and the pitch
  // from its group: 0 to 3 are fixed pitch and 8 to 11 are roman.
  if (familyIndex >= 0 && familyIndex < 12) {
    stdIndex = familyIndex;
    int s = familyIndex % 4;
    bBold = s == 1 || s == 2;
    bItalic = s == 2 || s == 3;
    if (familyIndex / 4 == 0) pitchFamily = FXFONT_FF_FIXEDPITCH;
    if (familyIndex / 4 == 2) pitchFamily = FXFONT_FF_ROMAN;
  } else {
    // Otherwise a hyphen splits off the style, unless a comma already did. A name with neither,
    // such as "FooBold", loses its trailing style word instead and becomes family "Foo" with bold
    // set.
    if (!bHasComma) {
      FX_STRSIZE hyphen = family.Find('-');
      if (hyphen >= 0) {
        style = family.Mid(hyphen + 1);
        family = family.Left(hyphen);
        bHasHyphen = true;
      }
    }
    if (bHasComma || !bHasHyphen) {
      int type = GetStyleType(family, true);
      if (type >= 0) {
        family = family.Left(family.GetLength() - static_cast<FX_STRSIZE>(FXSYS_strlen(kStyleWords[type])));
        bStyleFound = true;
        bBold = type == kStyleBold || type == kStyleBoldItalic;
        bItalic = type == kStyleItalic || type == kStyleBoldItalic;
      }
    }
    // The descriptor flags supply the pitch and family bits only for non-standard names.
    if (flags & FXFONT_FIXED_PITCH) pitchFamily |= FXFONT_FF_FIXEDPITCH;
    if (flags & FXFONT_SERIF) pitchFamily |= FXFONT_FF_ROMAN;
    if (flags & FXFONT_SCRIPT) pitchFamily |= FXFONT_FF_SCRIPT;
  }

  // 5. The style part, piece by piece.
  bool bStylePartMatched = false;
  // Comma-separated pieces are read in order. An unknown first piece fails the whole style, while
  // later unknown pieces are skipped. A second bold piece makes the font heavy, and an italic
  // piece ends the reading, failing when it follows a bold one. So "Foo,BoldItalic" sets bold and
  // italic, and "Foo,Bold,Bold" sets heavy.
  if (!style.IsEmpty()) {
    bool bFailed = false, bFirst = true, bAfterBold = false;
    FX_STRSIZE pos = 0;
    while (pos <= style.GetLength()) {
      FX_STRSIZE next = style.Find(',', pos);
      if (next < 0) next = style.GetLength();
      CFX_ByteString piece = style.Mid(pos, next - pos);
      pos = next + 1;
      int type = GetStyleType(piece, false);
      if (type < 0) {
        if (bFirst) bFailed = true;
        if (bFirst) break;
        continue;
      }
      bFirst = false;
      bStylePartMatched = true;
      bStyleFound = true;
      if (type == kStyleBold) {
        if (bBold) bHeavy = true;
        bBold = true;
        bAfterBold = true;
      } else if (type == kStyleBoldItalic) {
        if (bBold) bHeavy = true;
        bBold = true;
        bItalic = true;
        bAfterBold = true;
      } else if (type == kStyleItalic) {
        if (bAfterBold) bFailed = true;
        bItalic = true;
        break;
      }
    }
    // A failed style is not stripped: the whole working name becomes the family, and no style or
    // standard font is assumed.
    if (bFailed) {
      family = subst;
      stdIndex = -1;
      bBold = bItalic = bHeavy = bStyleFound = false;
      bStylePartMatched = false;
    }
  }

  // 6. Weight and slant of the style.
  int styleWeight = bHeavy ? 900 : (bBold ? 700 : 400);
  // A style found in the name overrides the caller's weight here; without one, the caller's weight
  // stands.
  weight = bStyleFound ? styleWeight : baseWeight;
  // A style the name gives ("Verdana-Bold", "Georgia,Bold") holds for whatever face stands in,
  // unless the caller's own weight is heavier still.
  const int namedWeight = bStyleFound ? FX_MAX(styleWeight, baseWeight) : baseWeight;

  // A standard font asked for with a style becomes its styled sibling.
  if (stdIndex >= 0 && stdIndex < 12 && stdIndex % 4 == 0) {
    // Only a family's regular entry is advanced: bold adds 1, bold italic adds 2 and italic adds
    // 3. So "Times-Roman,Bold" goes from 8 to 9.
    if (bBold && bItalic)
      stdIndex += 2;
    else if (bBold)
      stdIndex += 1;
    else if (bItalic)
      stdIndex += 3;
  }

  // 7. Charset.
  int charset;
  // A code page picks the charset from the table. Without one, a symbolic non-standard font asks
  // for the symbol charset, and every other font asks for ANSI.
  if (codePage)
    charset = CodePageToCharset(codePage);
  else
    charset = (stdIndex < 0 && (flags & FXFONT_SYMBOLIC)) ? FXFONT_SYMBOL_CHARSET : FXFONT_ANSI_CHARSET;
  const bool bCjk = IsCjkCharset(charset);

  // 8. Nothing installed to look at.
  if (!m_pFontSource) {
    // With no source, every name gets a built-in face, flagged as standard.
    pSubst->m_SubstFlags |= FXFONT_SUBST_STANDARD;
    return UseBuiltinFont(pSubst, stdIndex, italicAngle, baseWeight, pitchFamily);
  }

  // 9. Script fonts.
  if (family.Find("Script") < 0) {
    // A name without "Script" may match a key in kScriptAliases and take that row's family name. A
    // name with it is mapped by its boldness and by the word it contains.
    for (const auto& row : kScriptAliases) {
      if (family.Find(row.m_pKey) >= 0) {
        family = row.m_pName;
        break;
      }
    }
  } else if (bBold) {
    family = "ScriptMTBold";
  } else if (family.Find("Palace") >= 0) {
    family = "PalaceScriptMT";
  } else if (family.Find("French") >= 0) {
    family = "FrenchScriptMT";
  } else if (family.Find("FreeStyle") >= 0) {
    family = "FreeStyleScript";
  }

  // 10. An installed face of the family, or of the whole name. A standard name is a PostScript
  // name, which a face installed under it carries as written: the system is asked for it alone,
  // without listing every face. CJK requests take the list, which also holds the faces of each
  // charset and the names the Chinese fall-backs look for.
  if (bCjk) EnsureEnumerated();
  // Standard names never build the list. Other names may build it, once the direct system lookups
  // fail.
  const bool bList = stdIndex < 0;
  CFX_ByteString match = FindInstalledFont(family, bList);
  // The whole name is tried next only when stripping changed it and the style came neither from a
  // comma nor from a matched hyphen part. For example, "FooBold" is tried after "Foo".
  if (match.IsEmpty() && family != subst && !bHasComma && (!bHasHyphen || !bStylePartMatched))
    match = FindInstalledFont(subst, bList);
  const bool bInstalled = !match.IsEmpty();
  const bool bStandard = stdIndex >= 0;

  // 11. What to ask the system for.
  FX_BOOL bAskItalic;
  // An installed or standard face is asked for with the style's weight and an upright angle, and
  // with italic only when the style says so.
  if (bInstalled || bStandard) {
    weight = styleWeight;
    italicAngle = 0;
    bAskItalic = bItalic;
  } else if (bCjk) {
    // A CJK request with no installed match records the style it wanted in the CJK fields of
    // pSubst.
    pSubst->m_bSubstOfCJK = TRUE;
    pSubst->m_WeightCJK = bStyleFound ? styleWeight : 400;
    pSubst->m_bItalicCJK = bItalic;
    weight = styleWeight;
    bAskItalic = bItalic;
  } else {
    // Other names use the named weight, except the one family listed here, which also loses the
    // roman bit and takes the style weight alone.
    if (family == "MyriadPro") {
      pitchFamily &= ~FXFONT_FF_ROMAN;
      weight = styleWeight;
    } else {
      weight = namedWeight;
    }
    // Italic is asked for when a slant was given, when the style says italic, or when the
    // descriptor flags it.
    bAskItalic = italicAngle != 0 || bItalic;
    if (flags & FXFONT_ITALIC) bAskItalic = TRUE;
  }
  if (bInstalled || bStandard) {
    pSubst->m_SubstFlags |= FXFONT_SUBST_EXACT;
    // An installed match replaces the family with its installed spelling, and a standard name then
    // overrides that with its standard name.
    if (bInstalled) family = match;
    if (bStandard) {
      family = kStandardNames[stdIndex];
      pSubst->m_SubstFlags |= FXFONT_SUBST_STANDARD;
    }
  }

  // 12. The system's font.
  FX_BOOL bExact = bInstalled ? TRUE : FALSE;
  // bExact goes in as whether an installed name was found and comes back as the source's answer,
  // which sets FXFONT_SUBST_EXACT.
  void* hFont = m_pFontSource->MapFont(weight, bAskItalic, charset, pitchFamily, family.c_str(), bExact);
  if (bExact) pSubst->m_SubstFlags |= FXFONT_SUBST_EXACT;

  // 13. Fall-backs.
  if (!hFont) {
    // CJK retries go back to the caller's weight and angle.
    if (bCjk) {
      weight = baseWeight;
      bAskItalic = italicAngle != 0;
    }
    if (bInstalled) {
      // An installed match is then opened by name; if that fails, a built-in face is used.
      hFont = m_pFontSource->GetFont(match.c_str());
      if (!hFont) return UseBuiltinFont(pSubst, stdIndex, italicAngle, baseWeight, pitchFamily);
    } else if (charset == FXFONT_SYMBOL_CHARSET) {
      pSubst->m_SubstFlags |= FXFONT_SUBST_NONSYMBOL;
      // The symbol charset retries once as a plain font. With FXFONT_SYMBOLIC cleared and no code
      // page, the recursive call picks ANSI and cannot come back through this branch.
      return FindSubstFont(family, bTrueType, flags & ~FXFONT_SYMBOLIC, weight, italicAngle, 0, pSubst);
    } else if (charset == FXFONT_ANSI_CHARSET) {
      pSubst->m_SubstFlags |= FXFONT_SUBST_STANDARD;
      // For ANSI, an italic style with no given angle is simulated at -12 on the built-in face,
      // which receives the named weight.
      return UseBuiltinFont(pSubst, stdIndex, bItalic && italicAngle == 0 ? -12 : italicAngle, namedWeight,
                            pitchFamily);
    } else {
      // Other charsets take the first face the enumeration recorded for that charset, or a
      // built-in face when none was seen.
      EnsureEnumerated();
      int seen = m_Charsets.Find(static_cast<FX_DWORD>(charset));
      if (seen < 0) return UseBuiltinFont(pSubst, stdIndex, italicAngle, baseWeight, pitchFamily);
      hFont = m_pFontSource->GetFont(static_cast<CFX_ByteString*>(m_CharsetFaces[seen])->c_str());
      if (!hFont) return nullptr;
    }
  }

  // 14. The system font's face, shared through the face cache.
  pSubst->m_ExtHandle = m_pFontSource->RetainFont(hFont);
  CFX_ByteString faceName2;
  if (m_pFontSource->GetFaceName(hFont, faceName2)) pSubst->m_Family = faceName2;
  // A request for the default charset records the charset the font reports.
  if (charset == FXFONT_DEFAULT_CHARSET) m_pFontSource->GetFontCharset(hFont, charset);
  pSubst->m_Charset = charset;
  // Sizes are asked for with a null buffer. A non-zero ttcf size that is no smaller than the
  // font's own size is handled as a collection.
  FX_DWORD ttcSize = m_pFontSource->GetFontData(hFont, kTagTtcf, nullptr, 0);
  FX_DWORD fontSize = m_pFontSource->GetFontData(hFont, 0, nullptr, 0);
  FXFT_Face face = nullptr;
  if (ttcSize && fontSize && fontSize <= ttcSize) {
    FX_BYTE head[1024];
    // The header is zero-filled, so a collection shorter than 1024 bytes is summed as if padded
    // with zeros.
    FXSYS_memset(head, 0, sizeof(head));
    m_pFontSource->GetFontData(hFont, kTagTtcf, head, ttcSize < 1024 ? ttcSize : 1024);
    FX_DWORD checksum = 0;
    // The key is the collection size and the sum of its first 256 little-endian 32-bit words, such
    // as "100000:12345", so the same collection reached through different fonts shares one entry.
    for (int i = 0; i < 256; i++)
      checksum += static_cast<FX_DWORD>(head[i * 4]) | (static_cast<FX_DWORD>(head[i * 4 + 1]) << 8) |
                  (static_cast<FX_DWORD>(head[i * 4 + 2]) << 16) | (static_cast<FX_DWORD>(head[i * 4 + 3]) << 24);
    CFX_ByteString key;
    key.Format("%d:%d", static_cast<int>(ttcSize), static_cast<int>(checksum));
    // The font's data starts at its own table directory. Where the source reports the whole
    // collection instead (Wine does), no directory matches, and the face is found by its name.
    FX_DWORD offset = ttcSize - fontSize;
    // With ttcSize 100000 and fontSize 40000, the font is expected to start at 60000, and
    // GetTTCIndex looks that offset up in the offset table.
    int faceIndex = GetTTCIndex(head, sizeof(head), offset);
    // Index 0 counts only when the first table entry really holds offset; otherwise -1 makes the
    // cache pick the face by family name.
    if (faceIndex == 0 && (ttcSize < 16 || FXDWORD_GET_MSBFIRST(head + 12) != offset)) faceIndex = -1;
    // A cached collection is tried first, then one opened from its file, then one read into
    // memory. From that point AddCachedTTCFace owns data, on success or failure.
    face = m_pManager->GetCachedTTCFace(key, faceIndex, pSubst->m_Family);
    CFX_ByteString file;
    if (!face && m_pFontSource->GetFontFile(hFont, file))
      face = m_pManager->AddCachedFileFace(key, 2, file, faceIndex, pSubst->m_Family);
    if (!face) {
      FX_LPBYTE data = FX_AllocN<FX_BYTE>(ttcSize);
      if (data && m_pFontSource->GetFontData(hFont, kTagTtcf, data, ttcSize) == ttcSize)
        face = m_pManager->AddCachedTTCFace(key, data, ttcSize, faceIndex, pSubst->m_Family);
      else
        FX_Free(data);
    }
  } else if (fontSize) {
    CFX_ByteString key;
    key.Format("%s,%d%c", pSubst->m_Family.c_str(), weight, bAskItalic ? 'I' : 'N');
    face = m_pManager->GetCachedFace(key);
    CFX_ByteString file;
    // The source's own face index selects the face within the file or the bytes.
    if (!face && m_pFontSource->GetFontFile(hFont, file))
      face = m_pManager->AddCachedFileFace(key, 1, file, m_pFontSource->GetFaceIndex(hFont), CFX_ByteString());
    if (!face) {
      FX_LPBYTE data = FX_AllocN<FX_BYTE>(fontSize);
      if (data && m_pFontSource->GetFontData(hFont, 0, data, fontSize) == fontSize)
        face = m_pManager->AddCachedFace(key, data, fontSize, m_pFontSource->GetFaceIndex(hFont));
      else
        FX_Free(data);
    }
  }
  // No size or load produced a face, so the handle is dropped and null is returned.
  if (!face) {
    m_pFontSource->DeleteFont(hFont);
    return nullptr;
  }

  // 15. What the caller has to simulate.
  bool bFaceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  // m_Weight is recorded only when the face's bold flag disagrees with the weight. A bold face
  // asked for 900 records 900, while a regular face asked for 400 records nothing.
  if ((bFaceBold && weight != 700) || (!bFaceBold && weight != 400)) pSubst->m_Weight = weight;
  // Italic asked of a face without an italic style is simulated: no angle becomes -12, and an
  // angle under 5 degrees either way becomes 0.
  if (bAskItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    if (italicAngle == 0)
      italicAngle = -12;
    else if (FXSYS_abs(italicAngle) < 5)
      italicAngle = 0;
    pSubst->m_ItalicAngle = italicAngle;
  }
  // The handle from MapFont or GetFont is dropped, and pSubst keeps the retained one.
  m_pFontSource->DeleteFont(hFont);
  return face;
}
