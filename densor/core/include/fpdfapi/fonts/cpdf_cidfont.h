// CPDF_CIDFont: a CID-keyed font ("Type0" with one descendant), and the GB1 font that a
// "TrueType" dictionary with a Chinese GBK name and no TrueType program becomes.
//
// Its CMap splits strings into codes of one to four bytes and maps codes to CIDs; the CID (or
// the code's Unicode value, for substitute faces) selects the glyph, through "CIDToGIDMap" when
// there is one and, in vertical writing, through the face's GSUB 'vert'/'vrt2' substitution.
// Widths come from "W"/"DW", vertical metrics from "W2"/"DW2".
#pragma once

#include <map>

#include "fpdfapi/fonts/cpdf_font.h"

class CFX_GSUBTable;
class CPDF_Array;
class CPDF_CID2UnicodeMap;
class CPDF_CMap;

class CPDF_CIDFont : public CPDF_Font {
 public:
  CPDF_CIDFont();
  ~CPDF_CIDFont() override;

  FX_BOOL IsVertWriting() const override;
  FX_BOOL IsUnicodeCompatible() const override;
  FX_DWORD GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const override;
  int CountChar(FX_LPCSTR pString, int size) const override;
  int AppendChar(FX_LPSTR buf, FX_DWORD charcode) const override;
  int GetCharSize(FX_DWORD charcode) const override;
  int GlyphFromCharCode(FX_DWORD charcode, FX_BOOL* pVertGlyph = nullptr) override;
  int GetCharWidth(FX_DWORD charcode, int level = 0) override;
  // As "W" or "DW" gives it, fractions included.
  FX_FLOAT GetCharWidthF(FX_DWORD charcode, int level = 0) override;
  void GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int level = 0) override;
  // Into the descendant's "W", for the code's CID.
  FX_BOOL WriteMissingCharWidth(FX_DWORD charcode) override;
  // Every code counts as valid.
  virtual FX_BOOL IsCharCodeValid(FX_DWORD charcode) const;

  // The code's CID through the CMap (the code itself without one).
  FX_WORD CIDFromCharCode(FX_DWORD charcode) const;
  // Vertical advance of a CID in thousandths of the text size (negative: downwards).
  short GetVertWidth(FX_WORD cid) const;
  // Position vector from the horizontal to the vertical origin of a CID.
  void GetVertOrigin(FX_WORD cid, short& vx, short& vy) const;

  const CPDF_CMap* GetCMap() const { return m_pCMap; }
  int GetCharset() const { return m_Charset; }
  FX_BOOL IsType1() const { return m_bType1; }

 protected:
  FX_BOOL Load() override;
  FX_WCHAR CodeToUnicode(FX_DWORD charcode) const override;
  FX_DWORD UnicodeToCode(FX_WCHAR unicode) const override;
  // Where no map of the page or of the character collection knows a code (an Identity font
  // without "ToUnicode"), the embedded program's Unicode charmap read backwards: the smallest
  // character it gives the code's glyph.
  CFX_WideString UnicodeFromProgram(FX_DWORD charcode) override;
  FX_DWORD CodeFromProgram(FX_WCHAR unicode) override;

 private:
  // The GB1 font of a "TrueType" dictionary with a GBK name and no "FontFile2".
  FX_BOOL LoadGB2312();
  // "W" (nElements 1) or "W2" (nElements 3) into triples or quintuples of result; pFirst (optional)
  // takes each record's first value as written, fractions and all.
  static void LoadMetricsArray(CPDF_Array* pArray, CFX_DWordArray& result, int nElements,
                               CFX_FloatArray* pFirst = nullptr);
  // The glyph of a Unicode value or CID in the face's current charmap, with the vertical
  // substitute when writing vertically.
  int GetGlyphIndex(FX_DWORD unicode, FX_BOOL* pVertGlyph);
  // Selects the face's charmap for the CMap's coding.
  void SelectCharmap();
  // The embedded program's glyph for a CID where the CID selects it (directly or through
  // "CIDToGIDMap"); -1 where the glyph is found through Unicode, or there is no program.
  int ProgramGlyphOfCID(FX_WORD cid) const;
  // Reads the program's Unicode charmap into m_ProgramUnicodes once.
  void LoadProgramUnicodes();

  CPDF_CMap* m_pCMap;
  CPDF_CMap* m_pAllocatedCMap;
  CPDF_CID2UnicodeMap* m_pCID2UnicodeMap;
  int m_Charset;
  FX_BOOL m_bType1;
  CPDF_StreamAccessor* m_pCIDToGIDMap;
  FX_BOOL m_bCIDIsGID;
  int m_DefaultWidth;
  FX_FLOAT m_DefaultWidthF;
  FX_WORD* m_pAnsiWidths;
  short m_CharBBox[256][4];  // left, top, right, bottom; right -1 = not known yet
  CFX_DWordArray m_WidthList;     // {first CID, last CID, width}
  CFX_FloatArray m_WidthFractions;  // each record's width of m_WidthList as written
  short m_DefaultVY;
  short m_DefaultW1;
  CFX_DWordArray m_VertMetrics;   // {first CID, last CID, vertical width, vx, vy}
  FX_BOOL m_bAdobeCourierStd;
  CFX_GSUBTable* m_pTTGSUBTable;
  // Glyph -> smallest character of the program's Unicode charmap, and character -> glyph.
  std::map<FX_DWORD, FX_DWORD> m_ProgramUnicodes;
  std::map<FX_DWORD, FX_DWORD> m_ProgramGlyphs;
  std::map<FX_DWORD, FX_DWORD> m_ProgramCIDs;  // glyph -> smallest CID, through "CIDToGIDMap"
  FX_BOOL m_bProgramUnicodesLoaded;
};
