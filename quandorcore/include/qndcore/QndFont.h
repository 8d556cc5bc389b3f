// Fonts of a core document: the names by which the editor matches a PDF font to an installed one,
// and what typing needs of a font (glyphs, style).
// Fonts come from their document (IQndCore_Document::LoadFont, LoadStandardFont, and a
// paragraph's GetFontAt) and belong to it: they stay valid while the document is open and, after it
// closed or loaded another file, while anything handed out for it is held (a page, an annotation
// list, a structure analyser, ...). Release on them does nothing.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

#if defined(_WIN32)
#include <windows.h>
#else
// The Windows logical-font record, field for field, for the platforms that have none.
struct tagLOGFONTW {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  wchar_t lfFaceName[32];
};
typedef tagLOGFONTW LOGFONTW;
#endif

// Names are wide texts valid as long as the font; a PDF name that is not UTF-8 is read byte by
// byte as Latin-1. Any of them may be null.
class IQndCore_Font {
 public:
  virtual void Release() = 0;
  // The font dictionary's BaseFont as written: a subset keeps its tag ("ABCDEF+" in front).
  virtual const wchar_t* GetName() = 0;
  // The family name of the face the core draws the font with: the embedded program's, or that of
  // the installed or built-in font standing in for it.
  virtual const wchar_t* GetFontName() = 0;
  // The FontName of the font descriptor (of the descendant font for a Type 0 font).
  virtual const wchar_t* GetDisplayName() = 0;
  // Nonzero for an embedded font whose BaseFont carries a subset tag: six capital letters and "+".
  virtual int IsSubset() = 0;
  // Nonzero when text in this font can show the character (a Unicode code point): the font encodes
  // it and its program has a glyph for it.
  virtual int HasGlyph(uint32_t unicode) = 0;
  // Nonzero when an installed font can stand in for this one for new characters: fonts that are
  // not embedded, or embedded as a subset of a face the system has; 0 for Type 3 fonts.
  virtual int CanMapToSystem() = 0;
  // The font descriptor's flags (1 fixed pitch, 2 serif, 4 symbolic, 32 non-symbolic, 64 italic,
  // 0x40000 force bold).
  virtual int GetFlags() = 0;
  virtual int IsBold() = 0;
  virtual int IsItalic() = 0;

 protected:
  ~IQndCore_Font() = default;  // owned by its document
};
