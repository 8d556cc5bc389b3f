// CFX_Font: the FreeType face behind a PDF font.
//
// Every CPDF_Font owns one. The face comes either from the font program embedded in the file
// (LoadEmbedded, which keeps its own copy of the bytes for as long as the face lives) or from the
// graphics module's substitute search for a font that is not embedded (LoadSubst). Substitute
// faces belong to the face manager and are handed back to it when the font goes; embedded faces
// are closed here. Without a graphics module, or when FreeType rejects the program, there is no
// face and every question answers 0.
#pragma once

#include "fxcrt/fx_basic.h"
#include "graphics/fx_font.h"

class CFX_Font {
 public:
  CFX_Font();
  ~CFX_Font();
  FX_NONCOPYABLE(CFX_Font);

  // Copies the program and opens face 0 of it at 64 by 64 pixels. True when a face exists;
  // IsEmbedded is true afterwards in either case.
  FX_BOOL LoadEmbedded(FX_LPCBYTE data, FX_DWORD size);
  // Asks the face manager for a substitute. False only when the substitution record cannot be
  // had; a search that finds nothing leaves no face and answers true.
  FX_BOOL LoadSubst(const CFX_ByteString& faceName, FX_BOOL bTrueType, FX_DWORD flags, int weight,
                    int italicAngle, int codePage, FX_BOOL bVertical);

  // Advance of the glyph in thousandths of an em (the raw advance when the face has no units per
  // em); 0 without a face or when the glyph does not load.
  int GetGlyphWidth(FX_DWORD glyphIndex);
  // The face is an SFNT (TrueType or OpenType) face.
  FX_BOOL IsTTFont() const;

  FXFT_Face GetFace() const { return m_Face; }
  // The record of the substitute search (null for embedded faces).
  CFX_FontSubstitution* GetSubstitution() const { return m_pSubstitution; }
  FX_BOOL IsEmbedded() const { return m_bEmbedded; }
  FX_BOOL IsVertical() const { return m_bVertical; }
  // The program bytes the face reads, and their length.
  FX_LPCBYTE GetFontData() const { return m_pFontData; }
  FX_DWORD GetSize() const { return m_DataSize; }

  // The face's "GSUB" table, read once: its bytes and size, or null when the face has none or it
  // cannot be read.
  FX_LPCBYTE LoadGsubTable(FX_DWORD& size);

 private:
  FXFT_Face m_Face;
  CFX_FontSubstitution* m_pSubstitution;
  FX_LPBYTE m_pFontDataAllocation;
  FX_LPBYTE m_pFontData;
  FX_DWORD m_DataSize;
  FX_LPBYTE m_pGsubData;
  FX_DWORD m_GsubSize;
  FX_BOOL m_bGsubTried;
  FX_BOOL m_bEmbedded;
  FX_BOOL m_bVertical;
};
