// CPDF_Font: a font resource of a page ("Type" "Font") as the content parser, text objects,
// the content generator and form appearances see it.
//
// A font splits byte strings into character codes, maps each code to a glyph of its face, to a
// width and a box (thousandths of the text size, y up) and to Unicode text and back. Fonts are
// made by CreateFontF and shared per document through the document's font cache
// (CPDF_DocPageData::GetFont / ReleaseFont); only the stock standard fonts (GetStockFont) live
// outside it. Loading never trusts the dictionary: missing keys take defaults, bad values are
// clipped, and a font program FreeType rejects leaves the font to a substitute face.
#pragma once

#include "fpdfapi/fonts/cfx_font.h"
#include "fxcrt/fx_basic.h"

class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Font;
class CPDF_Object;
class CPDF_Stream;
class CPDF_StreamAccessor;
class CPDF_ToUnicodeMap;

// Font type codes (GetFontType).
#define PDFFONT_TYPE1 1
#define PDFFONT_TRUETYPE 2
#define PDFFONT_TYPE3 3
#define PDFFONT_CIDFONT 4

// Font descriptor flags (GetFlags).
#define PDFFONT_FIXEDPITCH 0x1
#define PDFFONT_SERIF 0x2
#define PDFFONT_SYMBOLIC 0x4
#define PDFFONT_SCRIPT 0x8
#define PDFFONT_NONSYMBOLIC 0x20
#define PDFFONT_ITALIC 0x40
#define PDFFONT_ALLCAP 0x10000
#define PDFFONT_SMALLCAP 0x20000
#define PDFFONT_FORCEBOLD 0x40000
// Set by the loader when the descriptor gives all of "ItalicAngle", "StemV", "Ascent",
// "Descent" and "CapHeight": the substitute search then trusts those metrics.
#define PDFFONT_USEEXTERNATTR 0x80000

// The font's text conversions as a CFX_CharMap: byte text splits into codes (GetNextChar) and
// each code becomes its Unicode text; wide text maps unit by unit to codes (AppendChar).
struct CPDF_FontCharMap : public CFX_CharMap {
  explicit CPDF_FontCharMap(CPDF_Font* pFont);
  CPDF_Font* m_pFont;
};

class CPDF_Font : public CFX_Object {
 public:
  // The font for a font dictionary, or null when it cannot be loaded (only CID fonts fail).
  // Called by the document's font cache; pDoc may be null (stock fonts).
  static CPDF_Font* CreateFontF(CPDF_Document* pDoc, CPDF_Dictionary* pFontDict);
  // The shared standard font of that name (aliases accepted) for the document, or null when the
  // name is no standard font.
  static CPDF_Font* GetStockFont(CPDF_Document* pDoc, const CFX_ByteStringView& name);

  // Out of line so that MinGW emits the vtable in one place.
  virtual ~CPDF_Font();

  virtual FX_BOOL IsVertWriting() const;
  // Codes can be turned into Unicode text and back through the font's own tables.
  virtual FX_BOOL IsUnicodeCompatible() const;
  // The code starting at offset in the string of nStrLen bytes; offset moves past it. Never reads
  // past nStrLen.
  virtual FX_DWORD GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const;
  // Number of codes in the string.
  virtual int CountChar(FX_LPCSTR pString, int size) const;
  // Writes the code's bytes to buf (room for 4) and returns their number.
  virtual int AppendChar(FX_LPSTR buf, FX_DWORD charcode) const;
  // Number of bytes of the code.
  virtual int GetCharSize(FX_DWORD charcode) const;
  // The face's glyph for the code, or -1. pVertGlyph (optional) tells whether a vertical
  // substitute was chosen.
  virtual int GlyphFromCharCode(FX_DWORD charcode, FX_BOOL* pVertGlyph = nullptr) = 0;
  virtual int GlyphFromCharCodeExt(FX_DWORD charcode);
  // Advance of the code in thousandths of the text size. level: nesting of Type 3 glyph
  // procedures (0 at page level).
  virtual int GetCharWidth(FX_DWORD charcode, int level = 0) = 0;
  // The width as the font's dictionary gives it, fractions included: where glyphs stand is summed
  // from these (documents written by TeX give widths in tenths, which whole numbers would lose).
  virtual FX_FLOAT GetCharWidthF(FX_DWORD charcode, int level = 0) {
    return static_cast<FX_FLOAT>(GetCharWidth(charcode, level));
  }
  // Advance of the code's glyph as the face has it.
  virtual int GetCharTypeWidth(FX_DWORD charcode);
  // Box of the code's glyph in thousandths of the text size (y up: top above bottom).
  virtual void GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int level = 0) = 0;
  // For a code that text newly shows: where the dictionary lists no width of the code's own (the
  // code lies outside the widths it lists, or is listed as 0, as producers list the codes a page
  // did not use), writes the advance of the glyph the code is drawn with (the embedded program's,
  // or the substitute face's) into the dictionary and takes it from now on, so that every reader
  // places what follows the code alike. True when it wrote one. Fonts whose widths come from their
  // face alone, or from glyph procedures, write nothing.
  virtual FX_BOOL WriteMissingCharWidth(FX_DWORD charcode);

  // Unicode text of the code: the ToUnicode map's first, else the font's own value, else what the
  // embedded program's own Unicode charmap says of the code's glyph; empty when none knows it.
  CFX_WideString UnicodeFromCharCode(FX_DWORD charcode);
  // The code for a Unicode value: the ToUnicode map's first, else the font's own, else the code
  // of the program's glyph for it that reads back as the value; -1 (as FX_DWORD) or 0 when none.
  FX_DWORD CharCodeFromUnicode(FX_WCHAR unicode);
  // Appends the code's bytes.
  void AppendChar(CFX_ByteString& str, FX_DWORD charcode) const;
  // Fills a zero font box and missing ascent and descent from the face or the glyph boxes.
  void CheckFontMetrics();
  CFX_CharMap* GetCharMap() const { return m_pCharMap; }

  CPDF_Document* GetDocument() const { return m_pDocument; }
  CFX_Font* GetFace() { return &m_Font; }
  int GetFontType() const { return m_FontType; }
  const CFX_ByteString& GetBaseFont() const { return m_BaseFont; }
  FX_DWORD GetFlags() const { return m_Flags; }
  FX_BOOL IsEmbedded() const { return m_pFontFile != nullptr; }
  CPDF_StreamAccessor* GetFontFile() const { return m_pFontFile; }
  CPDF_Dictionary* GetFontDict() const { return m_pFontDict; }
  void GetFontBBox(CFX_IntRect& rect) const { rect = m_FontBBox; }
  int GetAscent() const { return m_Ascent; }
  int GetDescent() const { return m_Descent; }
  int GetItalicAngle() const { return m_ItalicAngle; }
  int GetStemV() const { return m_StemV; }

 protected:
  CPDF_Font();

  virtual FX_BOOL Load() = 0;
  virtual FX_WCHAR CodeToUnicode(FX_DWORD charcode) const = 0;
  virtual FX_DWORD UnicodeToCode(FX_WCHAR unicode) const = 0;
  // The character the embedded program's Unicode charmap gives the code's glyph, for fonts whose
  // codes select glyphs without going through Unicode; empty by default.
  virtual CFX_WideString UnicodeFromProgram(FX_DWORD charcode);
  // The code whose glyph the program's Unicode charmap gives the value; 0 when none (by default).
  virtual FX_DWORD CodeFromProgram(FX_WCHAR unicode);

  // Reads the font descriptor (flags, metrics, font box) and loads its font program.
  void LoadFontDescriptor(CPDF_Dictionary* pFontDesc);
  // Loads the ToUnicode stream on first use.
  void LoadUnicodeMap();
  // The "Encoding" of a simple font: base encoding and "Differences" names (pCharNames gets an
  // array of 256 names, see FPDF_NewCharNames, when there are differences).
  void LoadPDFEncoding(CPDF_Object* pEncoding, int& iBaseEncoding, CFX_ByteString*& pCharNames,
                       FX_BOOL bEmbedded, FX_BOOL bTrueType);
  // A design-unit value of the face in thousandths of an em, within ±32,767.
  int TT2PDF(FX_INT64 value) const;
  // The weight a substitute face is asked for, from the stem width: times 5 below 140 (CID fonts
  // always), else times 4 plus 140; at most 1000, the heaviest weight a face has.
  int SubstituteWeight(FX_BOOL bSimple) const;
  // The advance of the code's glyph in thousandths of an em, rounded as the face's metrics are
  // read; 0 when the code has no glyph, or only glyph 0 (the missing-glyph box).
  int GlyphAdvance(FX_DWORD charcode);

  CPDF_Document* m_pDocument;
  CFX_Font m_Font;
  CFX_CharMap* m_pCharMap;
  int m_FontType;
  CFX_ByteString m_BaseFont;
  CPDF_StreamAccessor* m_pFontFile;
  CPDF_Dictionary* m_pFontDict;
  CPDF_ToUnicodeMap* m_pToUnicodeMap;
  FX_BOOL m_bToUnicodeLoaded;
  FX_DWORD m_Flags;
  CFX_IntRect m_FontBBox;  // glyph space ×1000, y up
  int m_StemV;  // 0 to 32,767 (larger ones are passed over)
  int m_Ascent;
  int m_Descent;
  int m_ItalicAngle;

 private:
  friend struct CPDF_FontCharMap;
  // The stream m_pFontFile was loaded from (to give it back to the document's cache).
  CPDF_Stream* m_pFontFileStream;
  // CheckFontMetrics is running: a Type 3 glyph procedure that selects its own font while the
  // font's box is being measured must not start measuring again.
  FX_BOOL m_bCheckingMetrics;
};
