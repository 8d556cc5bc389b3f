// Single-byte fonts: Type 1 (also MMType1 and unknown subtypes), TrueType, and the common base
// they share with Type 3 fonts. Codes are one byte; glyphs for all 256 codes are chosen once at
// load from the encoding, the "Differences" names and the face's charmaps; widths and boxes come
// from "Widths" or the face and are kept per code on first request.
#pragma once

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"

class CPDF_SimpleFont : public CPDF_Font {
 public:
  ~CPDF_SimpleFont() override;

  FX_BOOL IsUnicodeCompatible() const override;
  int GlyphFromCharCode(FX_DWORD charcode, FX_BOOL* pVertGlyph = nullptr) override;
  int GetCharWidth(FX_DWORD charcode, int level = 0) override;
  FX_FLOAT GetCharWidthF(FX_DWORD charcode, int level = 0) override;
  void GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int level = 0) override;
  // Into "Widths", growing "FirstChar".."LastChar" to the code where needed.
  FX_BOOL WriteMissingCharWidth(FX_DWORD charcode) override;

  const CPDF_FontEncoding* GetEncoding() const { return &m_Encoding; }
  int GetBaseEncoding() const { return m_BaseEncoding; }

 protected:
  CPDF_SimpleFont();

  FX_WCHAR CodeToUnicode(FX_DWORD charcode) const override;
  FX_DWORD UnicodeToCode(FX_WCHAR unicode) const override;
  // Glyph numbers of the 256 codes.
  virtual void LoadGlyphMap() = 0;

  // Widths, encoding, glyph map and metrics shared by Type 1 and TrueType fonts.
  FX_BOOL LoadCommon();
  // A substitute face for a font without a usable program.
  void LoadSubstFont();
  // Width and box of one code from the face.
  void LoadCharMetrics(int charcode);

  CPDF_FontEncoding m_Encoding;
  FX_WORD m_GlyphIndex[256];
  FX_WORD m_ExtGID[256];
  CFX_ByteString* m_pCharNames;
  int m_BaseEncoding;
  FX_WORD m_CharWidth[256];
  // The widths of "Widths" as written, where they are not whole numbers (0 elsewhere: the whole
  // width stands).
  FX_FLOAT m_CharWidthFraction[256];
  short m_CharBBox[256][4];  // left, top, right, bottom; left -1 = not known yet
  FX_BOOL m_bUseFontWidth;
};

class CPDF_Type1Font : public CPDF_SimpleFont {
 public:
  CPDF_Type1Font();
  ~CPDF_Type1Font() override;

  int GlyphFromCharCodeExt(FX_DWORD charcode) override;
  // Index of the standard font (0 to 13), -1 when the font is none.
  int GetBase14Font() const { return m_Base14Font; }

 protected:
  FX_BOOL Load() override;
  void LoadGlyphMap() override;

  int m_Base14Font;
};

class CPDF_TrueTypeFont : public CPDF_SimpleFont {
 public:
  CPDF_TrueTypeFont();
  ~CPDF_TrueTypeFont() override;

 protected:
  FX_BOOL Load() override;
  void LoadGlyphMap() override;
};
