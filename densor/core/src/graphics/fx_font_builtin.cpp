// The built-in font programs (embedded by fx_font_builtin_data.cpp; see fonts/README and
// fonts/LICENSE.urw-base35).
#include "graphics/fx_font.h"

extern "C" {
// Declares, with C linkage so the names match the assembler labels, where each embedded font's
// bytes start and the label that follows them.
#define FXFONT_DECLARE(name) extern const unsigned char name[], name##_end[];
FXFONT_DECLARE(densor_font_courier)
FXFONT_DECLARE(densor_font_courier_b)
FXFONT_DECLARE(densor_font_courier_bi)
FXFONT_DECLARE(densor_font_courier_i)
FXFONT_DECLARE(densor_font_helvetica)
FXFONT_DECLARE(densor_font_helvetica_b)
FXFONT_DECLARE(densor_font_helvetica_bi)
FXFONT_DECLARE(densor_font_helvetica_i)
FXFONT_DECLARE(densor_font_times)
FXFONT_DECLARE(densor_font_times_b)
FXFONT_DECLARE(densor_font_times_bi)
FXFONT_DECLARE(densor_font_times_i)
FXFONT_DECLARE(densor_font_symbol)
FXFONT_DECLARE(densor_font_dingbats)
}

namespace {

struct BuiltinFont {
  const unsigned char* m_pBegin;
  const unsigned char* m_pEnd;
};

// Indexes 0 to 13 follow the standard-name order used by the substituter: four faces per family
// (regular, bold, bold italic, italic), then symbol at 12 and dingbats at 13. Entries 14 and 15
// repeat the faces at 8 and 4.
const BuiltinFont kBuiltinFonts[16] = {
    {densor_font_courier, densor_font_courier_end},
    {densor_font_courier_b, densor_font_courier_b_end},
    {densor_font_courier_bi, densor_font_courier_bi_end},
    {densor_font_courier_i, densor_font_courier_i_end},
    {densor_font_helvetica, densor_font_helvetica_end},
    {densor_font_helvetica_b, densor_font_helvetica_b_end},
    {densor_font_helvetica_bi, densor_font_helvetica_bi_end},
    {densor_font_helvetica_i, densor_font_helvetica_i_end},
    {densor_font_times, densor_font_times_end},
    {densor_font_times_b, densor_font_times_b_end},
    {densor_font_times_bi, densor_font_times_bi_end},
    {densor_font_times_i, densor_font_times_i_end},
    {densor_font_symbol, densor_font_symbol_end},
    {densor_font_dingbats, densor_font_dingbats_end},
    // The serif and sans substitutes.
    {densor_font_times, densor_font_times_end},
    {densor_font_helvetica, densor_font_helvetica_end},
};

}  // namespace

FX_BOOL CFX_FontFaceManager::GetBuiltinFontData(int index, FX_LPCBYTE& data, FX_DWORD& size) {
  // An index outside 0 to 15 fails and leaves data and size untouched.
  if (index < 0 || index >= 16) return FALSE;
  data = kBuiltinFonts[index].m_pBegin;
  // Each end label sits before the zero byte that follows its embedded file, so the size counts
  // only the file's own bytes.
  size = static_cast<FX_DWORD>(kBuiltinFonts[index].m_pEnd - kBuiltinFonts[index].m_pBegin);
  return TRUE;
}
