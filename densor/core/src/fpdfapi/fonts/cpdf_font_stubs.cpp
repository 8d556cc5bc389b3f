// Placeholder bodies while the font loaders are written; each goes to its class's own source.
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/cpdf_simplefont.h"
#include "fpdfapi/fonts/cpdf_tounicodemap.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"

// Every conversion through this char map yields an empty string, and the code page is 0.
static CFX_WideString CharMapToWide(const CFX_CharMap*, const CFX_ByteString&) { return CFX_WideString(); }
static CFX_ByteString CharMapToBytes(const CFX_CharMap*, const CFX_WideString&) { return CFX_ByteString(); }
static FX_INT32 CharMapCodePage() { return 0; }

CPDF_FontCharMap::CPDF_FontCharMap(CPDF_Font* pFont) : m_pFont(pFont) {
  m_GetWideString = CharMapToWide;
  m_GetByteString = CharMapToBytes;
  m_GetCodePage = CharMapCodePage;
}

// Both factories return null for every input, so callers always take their failure path.
CPDF_Font* CPDF_Font::CreateFontF(CPDF_Document*, CPDF_Dictionary*) { return nullptr; }
CPDF_Font* CPDF_Font::GetStockFont(CPDF_Document*, const CFX_ByteStringView&) { return nullptr; }
CPDF_Font::CPDF_Font()
    : m_pDocument(nullptr), m_pCharMap(nullptr), m_FontType(0), m_pFontFile(nullptr), m_pFontDict(nullptr),
      m_pToUnicodeMap(nullptr), m_bToUnicodeLoaded(FALSE), m_Flags(0), m_StemV(0), m_Ascent(0), m_Descent(0),
      m_ItalicAngle(0), m_pFontFileStream(nullptr) {}
CPDF_Font::~CPDF_Font() {}
FX_BOOL CPDF_Font::IsVertWriting() const { return FALSE; }
FX_BOOL CPDF_Font::IsUnicodeCompatible() const { return FALSE; }
// At or past the end this returns 0 and leaves offset unchanged.
FX_DWORD CPDF_Font::GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const {
  return offset < nStrLen ? static_cast<FX_BYTE>(pString[offset++]) : 0;
}
int CPDF_Font::CountChar(FX_LPCSTR, int size) const { return size; }
int CPDF_Font::AppendChar(FX_LPSTR buf, FX_DWORD charcode) const { *buf = static_cast<FX_CHAR>(charcode); return 1; }
int CPDF_Font::GetCharSize(FX_DWORD) const { return 1; }
int CPDF_Font::GlyphFromCharCodeExt(FX_DWORD charcode) { return GlyphFromCharCode(charcode); }
int CPDF_Font::GetCharTypeWidth(FX_DWORD) { return 0; }
CFX_WideString CPDF_Font::UnicodeFromCharCode(FX_DWORD) { return CFX_WideString(); }
// Every character maps to code -1.
FX_DWORD CPDF_Font::CharCodeFromUnicode(FX_WCHAR) { return static_cast<FX_DWORD>(-1); }
void CPDF_Font::AppendChar(CFX_ByteString&, FX_DWORD) const {}
void CPDF_Font::CheckFontMetrics() {}
void CPDF_Font::LoadFontDescriptor(CPDF_Dictionary*) {}
void CPDF_Font::LoadUnicodeMap() {}
void CPDF_Font::LoadPDFEncoding(CPDF_Object*, int&, CFX_ByteString*&, FX_BOOL, FX_BOOL) {}
// Font units pass through unscaled.
int CPDF_Font::TT2PDF(int value) const { return value; }

CPDF_SimpleFont::CPDF_SimpleFont() : m_pCharNames(nullptr), m_BaseEncoding(0), m_bUseFontWidth(FALSE) {}
CPDF_SimpleFont::~CPDF_SimpleFont() {}
FX_BOOL CPDF_SimpleFont::IsUnicodeCompatible() const { return FALSE; }
// Every code yields glyph -1, which GetCharTypeWidth in cpdf_font.cpp treats as missing.
int CPDF_SimpleFont::GlyphFromCharCode(FX_DWORD, FX_BOOL*) { return -1; }
int CPDF_SimpleFont::GetCharWidth(FX_DWORD, int) { return 0; }
void CPDF_SimpleFont::GetCharBBox(FX_DWORD, CFX_IntRect& rect, int) { rect = CFX_IntRect(); }
FX_WCHAR CPDF_SimpleFont::CodeToUnicode(FX_DWORD) const { return 0; }
FX_DWORD CPDF_SimpleFont::UnicodeToCode(FX_WCHAR) const { return static_cast<FX_DWORD>(-1); }
FX_BOOL CPDF_SimpleFont::LoadCommon() { return TRUE; }
void CPDF_SimpleFont::LoadSubstFont() {}
void CPDF_SimpleFont::LoadCharMetrics(int) {}
CPDF_Type1Font::CPDF_Type1Font() : m_Base14Font(-1) {}
CPDF_Type1Font::~CPDF_Type1Font() {}
int CPDF_Type1Font::GlyphFromCharCodeExt(FX_DWORD) { return -1; }
// The Type1, TrueType and Type3 loaders report success, so CreateFontF in cpdf_font.cpp would keep
// such a font.
FX_BOOL CPDF_Type1Font::Load() { return TRUE; }
void CPDF_Type1Font::LoadGlyphMap() {}
CPDF_TrueTypeFont::CPDF_TrueTypeFont() {}
CPDF_TrueTypeFont::~CPDF_TrueTypeFont() {}
FX_BOOL CPDF_TrueTypeFont::Load() { return TRUE; }
void CPDF_TrueTypeFont::LoadGlyphMap() {}

CPDF_Type3Char::CPDF_Type3Char()
    : m_bColored(FALSE), m_bPageRequired(FALSE), m_pForm(nullptr), m_pBitmap(nullptr), m_Width(0) {}
CPDF_Type3Char::~CPDF_Type3Char() {}
CPDF_Type3Font::CPDF_Type3Font()
    : m_pCharProcs(nullptr), m_pPageResources(nullptr), m_pFontResources(nullptr) {}
CPDF_Type3Font::~CPDF_Type3Font() {}
int CPDF_Type3Font::GetCharWidth(FX_DWORD, int) { return 0; }
// The type width is GetCharWidth with level 0, which is 0 here.
int CPDF_Type3Font::GetCharTypeWidth(FX_DWORD charcode) { return GetCharWidth(charcode, 0); }
void CPDF_Type3Font::GetCharBBox(FX_DWORD, CFX_IntRect& rect, int) { rect = CFX_IntRect(); }
CPDF_Type3Char* CPDF_Type3Font::LoadChar(FX_DWORD, int) { return nullptr; }
FX_BOOL CPDF_Type3Font::Load() { return TRUE; }

// The CID width getters return these members: GetCharWidth gives m_DefaultWidth (1000),
// GetVertWidth gives m_DefaultW1 (-1000), and GetVertOrigin gives vx 500 with vy from m_DefaultVY
// (880).
CPDF_CIDFont::CPDF_CIDFont()
    : m_pCMap(nullptr), m_pAllocatedCMap(nullptr), m_pCID2UnicodeMap(nullptr), m_Charset(0), m_bType1(FALSE),
      m_pCIDToGIDMap(nullptr), m_bCIDIsGID(FALSE), m_DefaultWidth(1000), m_pAnsiWidths(nullptr),
      m_DefaultVY(880), m_DefaultW1(-1000), m_bAdobeCourierStd(FALSE), m_pTTGSUBTable(nullptr) {}
CPDF_CIDFont::~CPDF_CIDFont() {}
FX_BOOL CPDF_CIDFont::IsVertWriting() const { return FALSE; }
FX_BOOL CPDF_CIDFont::IsUnicodeCompatible() const { return FALSE; }
// Code splitting and appending go to the single-byte base versions, so each CID code is one byte.
FX_DWORD CPDF_CIDFont::GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const {
  return CPDF_Font::GetNextChar(pString, nStrLen, offset);
}
int CPDF_CIDFont::CountChar(FX_LPCSTR, int size) const { return size; }
int CPDF_CIDFont::AppendChar(FX_LPSTR buf, FX_DWORD charcode) const { return CPDF_Font::AppendChar(buf, charcode); }
int CPDF_CIDFont::GetCharSize(FX_DWORD) const { return 1; }
int CPDF_CIDFont::GlyphFromCharCode(FX_DWORD, FX_BOOL*) { return -1; }
int CPDF_CIDFont::GetCharWidth(FX_DWORD, int) { return m_DefaultWidth; }
void CPDF_CIDFont::GetCharBBox(FX_DWORD, CFX_IntRect& rect, int) { rect = CFX_IntRect(); }
FX_BOOL CPDF_CIDFont::IsCharCodeValid(FX_DWORD) const { return TRUE; }
// The CID is the low 16 bits of the code, so 0x12345 gives 0x2345.
FX_WORD CPDF_CIDFont::CIDFromCharCode(FX_DWORD charcode) const { return static_cast<FX_WORD>(charcode); }
short CPDF_CIDFont::GetVertWidth(FX_WORD) const { return m_DefaultW1; }
void CPDF_CIDFont::GetVertOrigin(FX_WORD, short& vx, short& vy) const { vx = 500; vy = m_DefaultVY; }
// A FALSE result makes CreateFontF in cpdf_font.cpp delete the font and return null.
FX_BOOL CPDF_CIDFont::Load() { return FALSE; }
FX_WCHAR CPDF_CIDFont::CodeToUnicode(FX_DWORD) const { return 0; }
FX_DWORD CPDF_CIDFont::UnicodeToCode(FX_WCHAR) const { return 0; }

// Every dictionary yields no font, so LoadFont below always returns null.
CPDF_Font* CPDF_DocPageData::GetFont(CPDF_Dictionary*) { return nullptr; }
CPDF_Font* CPDF_DocPageData::GetStandardFont(const CFX_ByteString&, const CPDF_FontEncoding*) { return nullptr; }
void CPDF_DocPageData::ReleaseFont(CPDF_Dictionary*) {}
CPDF_Font* CPDF_Document::LoadFont(CPDF_Dictionary* pFontDict) {
  // A null dictionary skips the page data lookup, and missing page data also yields null.
  CPDF_DocPageData* pData = pFontDict ? GetPageData() : nullptr;
  return pData ? pData->GetFont(pFontDict) : nullptr;
}




