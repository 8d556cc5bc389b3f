// FreeType helpers shared by the font loaders.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "fxcrt/fx_basic.h"

// Makes the face's first charmap of that platform and encoding id current; false when it has
// none.
bool FPDF_SelectCharmap(FT_Face face, int platformId, int encodingId);

// The first glyph other than 0 of code, 0xF000 + code, 0xF100 + code and 0xF200 + code in the
// current charmap (symbol fonts keep their codes in one of these pages); 0 when none.
FT_UInt FPDF_SymbolGlyph(FT_Face face, FX_DWORD code);

// The glyph of a glyph name (0 when the face has none of that name).
FT_UInt FPDF_GlyphFromName(FT_Face face, const FX_CHAR* name);

class CPDF_Dictionary;

// Glyph metrics (widths, boxes, ascent, stem width: thousandths of the text size) as fonts keep
// them: simple fonts hold widths and boxes in 16 bits, and no real font comes near that. A file's
// value beyond the range is clamped to it before any arithmetic.
constexpr int kMaxGlyphMetric = 32767;
inline int FPDF_ClampMetric(FX_INT64 value) {
  return value < -kMaxGlyphMetric ? -kMaxGlyphMetric
                                  : (value > kMaxGlyphMetric ? kMaxGlyphMetric : static_cast<int>(value));
}
inline FX_FLOAT FPDF_ClampMetricF(FX_FLOAT value) {
  if (!(value == value))
    return 0;
  return value < -kMaxGlyphMetric ? -kMaxGlyphMetric : (value > kMaxGlyphMetric ? kMaxGlyphMetric : value);
}

// The font descriptor's "Flags" (the default, non-symbolic, when absent). Integers are read with
// their 32 bits; a real beyond what a 32-bit word holds says nothing, and the default holds.
FX_DWORD FPDF_DescriptorFlags(CPDF_Dictionary* pFontDesc);

// A new direct font dictionary of a standard Type 1 font: "Type" "Font", "Subtype" "Type1" and
// "BaseFont"; null when out of memory.
CPDF_Dictionary* FPDF_NewStandardFontDict(const CFX_ByteString& baseFont);

// Appends to an array that may grow to millions of units: the array grows by its own size, not
// by the containers' default step, so appending stays linear.
template <class T>
FX_BOOL FPDF_AddGrowing(CFX_ArrayTemplate<T>& array, const T& value) {
  int size = array.GetSize();
  if (size == array.GetCapacity() && !array.SetSize(size, size < 1024 ? 1024 : size))
    return FALSE;
  return array.Add(value);
}
