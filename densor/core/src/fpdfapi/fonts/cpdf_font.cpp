/*
 * Builds and serves the base PDF font object that every font subtype extends. CreateFontF picks
 * the subclass from the dictionary's Subtype, and for TrueType also from the first four bytes of
 * BaseFont and whether FontFile2 is present; it then attaches a char map and runs the subclass's
 * Load. Text moves from byte string to codes through GetNextChar, then to Unicode through
 * UnicodeFromCharCode, which reads the ToUnicode stream on first use and falls back to the
 * subclass's CodeToUnicode and UnicodeFromProgram. CharCodeFromUnicode runs the same chain in
 * reverse. LoadFontDescriptor fills flags, metrics and the embedded program, whose stream is
 * shared through the document's page data and released by the destructor. CheckFontMetrics later
 * fills a missing box, ascent or descent.
 */
#include "fpdfapi/fonts/cpdf_font.h"

#include <algorithm>

#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/cpdf_simplefont.h"
#include "fpdfapi/fonts/cpdf_tounicodemap.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

// The GBK bytes of the Chinese font names 宋体, 楷体, 黑体, 仿宋 and 新宋: a "TrueType" font
// whose name starts with one of them and that carries no TrueType program is a GB1 CID font.
const FX_BYTE kChineseFontNames[5][4] = {{0xCB, 0xCE, 0xCC, 0xE5},
                                         {0xBF, 0xAC, 0xCC, 0xE5},
                                         {0xBA, 0xDA, 0xCC, 0xE5},
                                         {0xB7, 0xC2, 0xCB, 0xCE},
                                         {0xD0, 0xC2, 0xCB, 0xCE}};

// Decodes one code at a time and relies on GetNextChar to advance offset on each call. The base
// version steps one byte, or jumps to the end when offset is out of range. A code with no Unicode
// text is kept as its raw value, so byte 0x41 with no mapping becomes U+0041.
CFX_WideString FontBytesToWide(const CFX_CharMap* pMap, const CFX_ByteString& bytes) {
  // The cast holds because these callbacks are installed only by the CPDF_FontCharMap constructor.
  CPDF_Font* pFont = static_cast<const CPDF_FontCharMap*>(pMap)->m_pFont;
  CFX_WideString result;
  int offset = 0;
  while (offset < bytes.GetLength()) {
    FX_DWORD code = pFont->GetNextChar(bytes.c_str(), bytes.GetLength(), offset);
    CFX_WideString text = pFont->UnicodeFromCharCode(code);
    if (text.IsEmpty())
      result += static_cast<FX_WCHAR>(code);
    else
      result += text;
  }
  return result;
}

// Maps each wide character to a code and appends it with the font's own AppendChar, so one
// character may take several bytes in multi-byte fonts.
CFX_ByteString FontWideToBytes(const CFX_CharMap* pMap, const CFX_WideString& wide) {
  CPDF_Font* pFont = static_cast<const CPDF_FontCharMap*>(pMap)->m_pFont;
  CFX_ByteString result;
  for (FX_STRSIZE i = 0; i < wide.GetLength(); i++)
    pFont->AppendChar(result, pFont->CharCodeFromUnicode(wide[i]));
  return result;
}

FX_INT32 FontCodePage() {
  return 0;
}

// Degrees of an italic angle that lay the letters flat.
constexpr int kQuarterTurn = 90;
// The heaviest weight a face has (usWeightClass).
constexpr int kMaxFontWeight = 1000;

}  // namespace

// Only the first charmap whose platform and encoding IDs both match is tried. The result is true
// only when FreeType accepts it, and a later duplicate entry is never tried.
bool FPDF_SelectCharmap(FT_Face face, int platformId, int encodingId) {
  for (int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap charmap = face->charmaps[i];
    if (charmap->platform_id == platformId && charmap->encoding_id == encodingId)
      return FT_Set_Charmap(face, charmap) == 0;
  }
  return false;
}

// Symbol fonts often place glyphs in the U+F000 page. Code 0x41 tries 0x41, then 0xF041, 0xF141
// and 0xF241, and the first nonzero glyph index wins. A result of 0 means none matched.
FT_UInt FPDF_SymbolGlyph(FT_Face face, FX_DWORD code) {
  static const FX_DWORD kPages[4] = {0, 0xF000, 0xF100, 0xF200};
  for (FX_DWORD page : kPages) {
    FT_UInt glyph = FT_Get_Char_Index(face, page + code);
    if (glyph)
      return glyph;
  }
  return 0;
}

FT_UInt FPDF_GlyphFromName(FT_Face face, const FX_CHAR* name) {
  // The cast only satisfies FreeType's non-const parameter. A name the face does not contain
  // yields glyph 0.
  return FT_Get_Name_Index(face, const_cast<FT_String*>(name));
}

FX_DWORD FPDF_DescriptorFlags(CPDF_Dictionary* pFontDesc) {
  CPDF_Object* pFlags = pFontDesc->GetElementValue("Flags");
  if (!pFlags)
    return PDFFONT_NONSYMBOLIC;
  // Only a non-integer number is range-checked before the float-to-unsigned conversion. The
  // negated comparison also sends NaN to PDFFONT_NONSYMBOLIC. A real such as 32.7 truncates to 32,
  // while a negative real falls through to GetInteger.
  if (pFlags->IsNumber() && !static_cast<CPDF_Number*>(pFlags)->IsInteger()) {
    FX_FLOAT value = pFlags->GetNumber();
    if (!(value > -2147483648.0f && value < 4294967296.0f))
      return PDFFONT_NONSYMBOLIC;
    if (value >= 0)
      return static_cast<FX_DWORD>(value);
  }
  // An integer goes straight through the cast, so -1 becomes 0xFFFFFFFF with every flag bit set.
  return static_cast<FX_DWORD>(pFlags->GetInteger());
}

// The caller owns the new dictionary; GetStockFont releases it when the font cannot be made or
// cached.
CPDF_Dictionary* FPDF_NewStandardFontDict(const CFX_ByteString& baseFont) {
  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  if (!pDict)
    return nullptr;
  pDict->SetAtName("Type", "Font");
  pDict->SetAtName("Subtype", "Type1");
  pDict->SetAtName("BaseFont", baseFont);
  return pDict;
}

// The char map does not own m_pFont. Instead the font owns the char map and frees it in its
// destructor.
CPDF_FontCharMap::CPDF_FontCharMap(CPDF_Font* pFont) : m_pFont(pFont) {
  m_GetWideString = FontBytesToWide;
  m_GetByteString = FontWideToBytes;
  m_GetCodePage = FontCodePage;
}

// m_bToUnicodeLoaded starts false, so the first Unicode lookup in either direction loads the
// ToUnicode stream.
CPDF_Font::CPDF_Font()
    : m_pDocument(nullptr),
      m_pCharMap(nullptr),
      m_FontType(0),
      m_pFontFile(nullptr),
      m_pFontDict(nullptr),
      m_pToUnicodeMap(nullptr),
      m_bToUnicodeLoaded(FALSE),
      m_Flags(0),
      m_StemV(0),
      m_Ascent(0),
      m_Descent(0),
      m_ItalicAngle(0),
      m_pFontFileStream(nullptr),
      m_bCheckingMetrics(FALSE) {}

CPDF_Font::~CPDF_Font() {
  // The cast lets FX_Delete destroy the concrete type that CreateFontF made with FX_New.
  FX_Delete(static_cast<CPDF_FontCharMap*>(m_pCharMap));
  delete m_pToUnicodeMap;
  // A file is released only when one was loaded and the font belongs to a document. Stock fonts
  // have no document and never load one.
  if (m_pFontFile && m_pDocument) {
    if (CPDF_DocPageData* pData = m_pDocument->GetPageData())
      pData->ReleaseFontFile(m_pFontFileStream);
  }
}

// Any Subtype other than TrueType, Type3 or Type0, including a missing one, becomes a Type1 font.
CPDF_Font* CPDF_Font::CreateFontF(CPDF_Document* pDoc, CPDF_Dictionary* pFontDict) {
  if (!pFontDict)
    return nullptr;
  CFX_ByteString type = pFontDict->GetString("Subtype");
  CPDF_Font* pFont = nullptr;
  if (type == "TrueType") {
    // A BaseFont shorter than four bytes yields a shorter tag, which the length check below
    // rejects.
    CFX_ByteString tag = pFontDict->GetString("BaseFont").Left(4);
    bool bChinese = false;
    for (const FX_BYTE* name : kChineseFontNames) {
      if (tag.GetLength() == 4 && FXSYS_memcmp(tag.c_str(), name, 4) == 0)
        bChinese = true;
    }
    CPDF_Dictionary* pFontDesc = pFontDict->GetDict("FontDescriptor");
    // A matching name that carries its own FontFile2 program stays a TrueType font.
    if (bChinese && (!pFontDesc || !pFontDesc->KeyExist("FontFile2"))) {
      CPDF_CIDFont* pCIDFont = new CPDF_CIDFont;
      if (pCIDFont)
        pCIDFont->m_FontType = PDFFONT_CIDFONT;
      pFont = pCIDFont;
    } else {
      CPDF_TrueTypeFont* pTTFont = new CPDF_TrueTypeFont;
      if (pTTFont)
        pTTFont->m_FontType = PDFFONT_TRUETYPE;
      pFont = pTTFont;
    }
  } else if (type == "Type3") {
    CPDF_Type3Font* pType3 = new CPDF_Type3Font;
    if (pType3)
      pType3->m_FontType = PDFFONT_TYPE3;
    pFont = pType3;
  } else if (type == "Type0") {
    CPDF_CIDFont* pCIDFont = new CPDF_CIDFont;
    if (pCIDFont)
      pCIDFont->m_FontType = PDFFONT_CIDFONT;
    pFont = pCIDFont;
  } else {
    CPDF_Type1Font* pType1 = new CPDF_Type1Font;
    if (pType1)
      pType1->m_FontType = PDFFONT_TYPE1;
    pFont = pType1;
  }
  if (!pFont)
    return nullptr;
  // Dictionary, document and BaseFont are set before Load because the loaders read them. A failed
  // Load deletes the font, and the destructor frees the char map.
  pFont->m_pCharMap = FX_New<CPDF_FontCharMap>(pFont);
  pFont->m_pFontDict = pFontDict;
  pFont->m_pDocument = pDoc;
  pFont->m_BaseFont = pFontDict->GetString("BaseFont");
  if (!pFont->m_pCharMap || !pFont->Load()) {
    delete pFont;
    return nullptr;
  }
  return pFont;
}

CPDF_Font* CPDF_Font::GetStockFont(CPDF_Document* pDoc, const CFX_ByteStringView& name) {
  CFX_ByteString fontName(name);
  // A negative index means the name is not one of the standard fonts.
  int index = StandardFontName_Normalize(fontName);
  CPDF_FontGlobals* pGlobals = CPDF_FontGlobals::Get();
  if (index < 0 || !pGlobals)
    return nullptr;
  if (CPDF_Font* pFont = pGlobals->FindStockFont(pDoc, index))
    return pFont;
  CPDF_Dictionary* pDict = FPDF_NewStandardFontDict(fontName);
  if (!pDict)
    return nullptr;
  pDict->SetAtName("Encoding", "WinAnsiEncoding");
  // With no document, LoadFontDescriptor loads no embedded program, so a stock font draws from its
  // name and encoding alone.
  CPDF_Font* pFont = CreateFontF(nullptr, pDict);
  if (!pFont || !pGlobals->SetStockFont(pDoc, index, pFont)) {
    // The font is deleted before the dictionary it points to is released.
    delete pFont;
    pDict->Release();
    return nullptr;
  }
  return pFont;
}

FX_BOOL CPDF_Font::IsVertWriting() const {
  return m_Font.IsVertical();
}

FX_BOOL CPDF_Font::IsUnicodeCompatible() const {
  return FALSE;
}

FX_DWORD CPDF_Font::GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const {
  // Both a negative offset and one at or past the end move offset to the end, so a loop stepping
  // by this call stops.
  if (offset < 0 || offset >= nStrLen) {
    offset = nStrLen;
    return 0;
  }
  // The unsigned cast keeps byte 0xE9 as 233 rather than a negative value.
  return static_cast<FX_BYTE>(pString[offset++]);
}

int CPDF_Font::CountChar(FX_LPCSTR, int size) const {
  return size;
}

int CPDF_Font::AppendChar(FX_LPSTR buf, FX_DWORD charcode) const {
  *buf = static_cast<FX_CHAR>(charcode);
  return 1;
}

int CPDF_Font::GetCharSize(FX_DWORD) const {
  return 1;
}

int CPDF_Font::GlyphFromCharCodeExt(FX_DWORD charcode) {
  return GlyphFromCharCode(charcode);
}

int CPDF_Font::GetCharTypeWidth(FX_DWORD charcode) {
  if (!m_Font.GetFace())
    return 0;
  int glyph = GlyphFromCharCode(charcode);
  // 0xFFFF and negative glyph indices both count as missing and give width 0.
  if (glyph == 0xFFFF || glyph < 0)
    return 0;
  return m_Font.GetGlyphWidth(static_cast<FX_DWORD>(glyph));
}

FX_BOOL CPDF_Font::WriteMissingCharWidth(FX_DWORD) {
  return FALSE;
}

int CPDF_Font::GlyphAdvance(FX_DWORD charcode) {
  FXFT_Face face = m_Font.GetFace();
  int glyph = GlyphFromCharCode(charcode);
  // Glyph 0 also counts as missing here.
  if (!face || glyph <= 0)
    return 0;
  // A built-in substitute is fitted first: its advance is the one it draws with.
  CFX_FontSubstitution* pSubst = m_Font.GetSubstitution();
  if (pSubst && (pSubst->m_SubstFlags & FXFONT_SUBST_MM))
    return m_Font.GetGlyphWidth(static_cast<FX_DWORD>(glyph));
  // The glyph is loaded in font units and converted by TT2PDF. At 2048 units per em, an advance of
  // 1229 gives (1229000 + 1024) / 2048 = 600. A FreeType error gives 0.
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH))
    return 0;
  return TT2PDF(face->glyph->metrics.horiAdvance);
}

void CPDF_Font::AppendChar(CFX_ByteString& str, FX_DWORD charcode) const {
  // Relies on every override of the raw AppendChar writing at most four bytes.
  FX_CHAR buf[4];
  int len = AppendChar(buf, charcode);
  str += CFX_ByteStringView(buf, len);
}

void CPDF_Font::LoadUnicodeMap() {
  // The flag is set first, so a font without ToUnicode is not searched again, and m_pToUnicodeMap
  // stays null.
  m_bToUnicodeLoaded = TRUE;
  CPDF_Stream* pStream = m_pFontDict ? m_pFontDict->GetStream("ToUnicode") : nullptr;
  if (!pStream)
    return;
  m_pToUnicodeMap = new CPDF_ToUnicodeMap;
  if (m_pToUnicodeMap)
    m_pToUnicodeMap->Load(pStream);
}

// Lookup order is the ToUnicode entry, then the subclass's CodeToUnicode, then UnicodeFromProgram,
// which is empty in the base class. An empty result means unknown.
CFX_WideString CPDF_Font::UnicodeFromCharCode(FX_DWORD charcode) {
  if (!m_bToUnicodeLoaded)
    LoadUnicodeMap();
  if (m_pToUnicodeMap) {
    CFX_WideString text = m_pToUnicodeMap->Lookup(charcode);
    if (!text.IsEmpty())
      return text;
  }
  FX_WCHAR unicode = CodeToUnicode(charcode);
  return unicode ? CFX_WideString(unicode) : UnicodeFromProgram(charcode);
}

CFX_WideString CPDF_Font::UnicodeFromProgram(FX_DWORD) {
  return CFX_WideString();
}

FX_DWORD CPDF_Font::CodeFromProgram(FX_WCHAR) {
  return 0;
}

FX_DWORD CPDF_Font::CharCodeFromUnicode(FX_WCHAR unicode) {
  if (!m_bToUnicodeLoaded)
    LoadUnicodeMap();
  if (m_pToUnicodeMap) {
    FX_DWORD code = m_pToUnicodeMap->ReverseLookup(unicode);
    // A reverse lookup of 0 counts as not found, so code 0 is never taken from ToUnicode.
    if (code)
      return code;
  }
  FX_DWORD code = UnicodeToCode(unicode);
  // Both 0 and -1 from UnicodeToCode count as not found. When the program's code does not
  // round-trip either, that 0 or -1 is returned.
  if (code && code != static_cast<FX_DWORD>(-1))
    return code;
  // A code the page's map already gives another character is not taken for this one.
  FX_DWORD own = CodeFromProgram(unicode);
  if (own) {
    CFX_WideString back = UnicodeFromCharCode(own);
    if (back.GetLength() == 1 && back[0] == unicode)
      return own;
  }
  return code;
}

void CPDF_Font::LoadFontDescriptor(CPDF_Dictionary* pFontDesc) {
  m_Flags = FPDF_DescriptorFlags(pFontDesc);
  if (pFontDesc->KeyExist("ItalicAngle") && pFontDesc->GetNumber("ItalicAngle") < 0) {
    // Only a negative angle sets the italic flag. A positive angle leaves m_ItalicAngle at 0.
    m_Flags |= PDFFONT_ITALIC;
    // A lean of a quarter turn or more lays the letters flat: the font is italic, at no angle of
    // its own.
    int angle = pFontDesc->GetInteger("ItalicAngle");
    // -12 is kept as it is, while -90 or -120 becomes 0.
    m_ItalicAngle = angle > -kQuarterTurn ? angle : 0;
  }
  // A metric beyond what any font has says nothing: it is passed over as if absent (a stem width
  // of 600,000,000 asks for no weight, an ascent of 1e30 for no height).
  auto metric = [pFontDesc](const CFX_ByteStringView& key, int* out) {
    if (!pFontDesc->KeyExist(key))
      return;
    int value = pFontDesc->GetInteger(key);
    if (value == FPDF_ClampMetric(value))
      *out = value;
  };
  metric("StemV", &m_StemV);
  // A negative stem width becomes 0, so SubstituteWeight never yields a negative weight.
  if (m_StemV < 0)
    m_StemV = 0;
  metric("Ascent", &m_Ascent);
  metric("Descent", &m_Descent);
  // The flag depends only on the five keys being present, even if a value failed the range check
  // above.
  if (pFontDesc->KeyExist("ItalicAngle") && pFontDesc->KeyExist("StemV") && pFontDesc->KeyExist("Ascent") &&
      pFontDesc->KeyExist("Descent") && pFontDesc->KeyExist("CapHeight")) {
    m_Flags |= PDFFONT_USEEXTERNATTR;
  }
  // A descent above 10 is taken as a sign error, so 200 becomes -200. Values from 1 to 10 stay
  // positive.
  if (m_Descent > 10)
    m_Descent = -m_Descent;
  if (CPDF_Array* pBBox = pFontDesc->GetArray("FontBBox")) {
    int box[4];
    bool bInRange = true;
    for (int i = 0; i < 4; i++) {
      box[i] = pBBox->GetIntegerAt(i);
      bInRange = bInRange && box[i] == FPDF_ClampMetric(box[i]);
    }
    // A box with any entry out of range is dropped whole, and the all-zero m_FontBBox then lets
    // CheckFontMetrics derive one.
    if (bInRange) {
      m_FontBBox.left = box[0];
      m_FontBBox.bottom = box[1];
      m_FontBBox.right = box[2];
      m_FontBBox.top = box[3];
    }
  }
  // Lookup order is FontFile, then FontFile2, then FontFile3, and the first stream present wins.
  CPDF_Stream* pFontFile = pFontDesc->GetStream("FontFile");
  if (!pFontFile)
    pFontFile = pFontDesc->GetStream("FontFile2");
  if (!pFontFile)
    pFontFile = pFontDesc->GetStream("FontFile3");
  if (!pFontFile || !m_pDocument)
    return;
  m_pFontFile = m_pDocument->LoadFontFile(pFontFile);
  if (!m_pFontFile)
    return;
  // The stream is kept so the destructor can hand the same key back to ReleaseFontFile.
  m_pFontFileStream = pFontFile;
  if (!m_Font.LoadEmbedded(m_pFontFile->GetData(), m_pFontFile->GetSize())) {
    // FreeType cannot read the program: the font behaves as not embedded.
    if (CPDF_DocPageData* pData = m_pDocument->GetPageData())
      pData->ReleaseFontFile(pFontFile);
    m_pFontFile = nullptr;
    m_pFontFileStream = nullptr;
  }
}

// iBaseEncoding is read and updated in place, and pCharNames is allocated here only when a
// Differences array needs it. Without an Encoding entry, a font named Symbol gets the MS or Adobe
// symbol encoding, and a non-embedded builtin font gets WinAnsi.
void CPDF_Font::LoadPDFEncoding(CPDF_Object* pEncoding, int& iBaseEncoding, CFX_ByteString*& pCharNames,
                                FX_BOOL bEmbedded, FX_BOOL bTrueType) {
  if (!pEncoding) {
    if (m_BaseFont == "Symbol")
      iBaseEncoding = bTrueType ? PDFFONT_ENCODING_MS_SYMBOL : PDFFONT_ENCODING_ADOBE_SYMBOL;
    else if (!bEmbedded && iBaseEncoding == PDFFONT_ENCODING_BUILTIN)
      iBaseEncoding = PDFFONT_ENCODING_WINANSI;
    return;
  }
  if (pEncoding->IsName()) {
    // A symbol or ZapfDingbats base chosen earlier is never replaced by a named encoding.
    if (iBaseEncoding == PDFFONT_ENCODING_ADOBE_SYMBOL || iBaseEncoding == PDFFONT_ENCODING_ZAPFDINGBATS)
      return;
    if ((m_Flags & PDFFONT_SYMBOLIC) && m_BaseFont == "Symbol") {
      if (!bTrueType)
        iBaseEncoding = PDFFONT_ENCODING_ADOBE_SYMBOL;
      return;
    }
    CFX_ByteString name = pEncoding->GetString();
    // A named MacExpertEncoding is read as WinAnsi for every font type; inside a dictionary this
    // happens only for TrueType.
    if (name == "MacExpertEncoding")
      name = "WinAnsiEncoding";
    GetPredefinedEncoding(iBaseEncoding, name);
    return;
  }
  CPDF_Dictionary* pDict = pEncoding->AsDictionary();
  if (!pDict)
    return;
  if (iBaseEncoding != PDFFONT_ENCODING_ADOBE_SYMBOL && iBaseEncoding != PDFFONT_ENCODING_ZAPFDINGBATS) {
    CFX_ByteString name = pDict->GetString("BaseEncoding");
    if (bTrueType && name == "MacExpertEncoding")
      name = "WinAnsiEncoding";
    GetPredefinedEncoding(iBaseEncoding, name);
  }
  if ((!bEmbedded || bTrueType) && iBaseEncoding == PDFFONT_ENCODING_BUILTIN)
    iBaseEncoding = PDFFONT_ENCODING_STANDARD;
  CPDF_Array* pDiffs = pDict->GetArray("Differences");
  if (!pDiffs)
    return;
  if (!pCharNames)
    pCharNames = FPDF_NewCharNames();
  if (!pCharNames)
    return;
  int code = 0;
  // A number sets the next code, and each name fills that slot and moves to the next. [32 /space
  // /exclam 200 /Egrave] fills 32, 33 and 200. Codes outside 0 to 255 are counted but not stored,
  // so [-1 /a /b] skips /a and puts /b at 0. The 0x7FFFFFFF cap keeps the counter from
  // overflowing.
  for (int i = 0; i < pDiffs->GetCount(); i++) {
    CPDF_Object* pElement = pDiffs->GetElementValue(i);
    if (!pElement)
      continue;
    if (pElement->IsName()) {
      if (code >= 0 && code < 256)
        pCharNames[code] = pElement->GetString();
      if (code < 0x7FFFFFFF)
        code++;
    } else if (pElement->IsNumber()) {
      code = pElement->GetInteger();
    }
  }
}

int CPDF_Font::TT2PDF(FX_INT64 value) const {
  FXFT_Face face = const_cast<CFX_Font&>(m_Font).GetFace();
  int unitsPerEm = face ? face->units_per_EM : 0;
  // Without a face or a units-per-em value the input is not scaled.
  if (unitsPerEm == 0)
    return static_cast<FX_WORD>(value);
  // A program may give any value (a CFF box, say): the product is taken in 64 bits, and what the
  // metrics cannot hold is clamped.
  if (value > INT32_MAX || value < INT32_MIN)
    value = value < 0 ? INT32_MIN : INT32_MAX;
  // Scales to 1000 units per em with half-unit rounding. At 2048, 1854 gives (1854000 + 1024) /
  // 2048 = 905.
  return FPDF_ClampMetric((value * 1000 + unitsPerEm / 2) / unitsPerEm);
}

int CPDF_Font::SubstituteWeight(FX_BOOL bSimple) const {
  // A simple font with a stem width of 140 or more uses 4 × StemV + 140, so 150 gives 740. Any
  // other case uses 5 × StemV, so 100 gives 500. The cap turns 300 in a simple font (1260) into
  // 1000.
  int weight = !bSimple || m_StemV < 140 ? m_StemV * 5 : m_StemV * 4 + 140;
  return std::min(weight, kMaxFontWeight);
}

void CPDF_Font::CheckFontMetrics() {
  // A call made while one is already running returns at once, so the GetCharBBox calls below
  // cannot loop back into this method.
  if (m_bCheckingMetrics)
    return;
  m_bCheckingMetrics = TRUE;
  // An all-zero box means none was read from the descriptor.
  if (m_FontBBox.left == 0 && m_FontBBox.top == 0 && m_FontBBox.right == 0 && m_FontBBox.bottom == 0) {
    FXFT_Face face = m_Font.GetFace();
    if (face) {
      m_FontBBox.left = TT2PDF(face->bbox.xMin);
      m_FontBBox.bottom = TT2PDF(face->bbox.yMin);
      m_FontBBox.right = TT2PDF(face->bbox.xMax);
      m_FontBBox.top = TT2PDF(face->bbox.yMax);
      // With a face, ascent and descent are always replaced, even if the descriptor gave them.
      m_Ascent = TT2PDF(face->ascender);
      m_Descent = TT2PDF(face->descender);
    } else {
      bool bFirst = true;
      // Without a face, the box is the union of the boxes of codes 0 to 255 that have nonzero
      // width. If no code has one, the box stays zero.
      for (FX_DWORD code = 0; code < 256; code++) {
        CFX_IntRect rect;
        GetCharBBox(code, rect);
        if (rect.left == rect.right)
          continue;
        if (bFirst) {
          m_FontBBox = rect;
          bFirst = false;
          continue;
        }
        m_FontBBox.left = FX_MIN(m_FontBBox.left, rect.left);
        m_FontBBox.right = FX_MAX(m_FontBBox.right, rect.right);
        m_FontBBox.top = FX_MAX(m_FontBBox.top, rect.top);
        m_FontBBox.bottom = FX_MIN(m_FontBBox.bottom, rect.bottom);
      }
    }
  }
  if (m_Ascent == 0 && m_Descent == 0) {
    CFX_IntRect rect;
    GetCharBBox('A', rect);
    // A glyph box of zero height falls back to the font box edge: top for 'A' and bottom for 'g'.
    m_Ascent = rect.bottom == rect.top ? m_FontBBox.top : rect.top;
    GetCharBBox('g', rect);
    m_Descent = rect.bottom == rect.top ? m_FontBBox.bottom : rect.bottom;
  }
  m_bCheckingMetrics = FALSE;
}
