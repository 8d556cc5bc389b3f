// The built-in font programs, embedded at compile time from the URW base 35 fonts (see
// fonts/README and fonts/LICENSE.urw-base35).
#include "graphics/fx_font.h"

#ifndef DENSOR_URW_FONT_DIR
#define DENSOR_URW_FONT_DIR "/usr/share/fonts/opentype/urw-base35"
#endif

#define FXFONT_STR2(x) #x
#define FXFONT_STR(x) FXFONT_STR2(x)
#if defined(_WIN32)
#define FXFONT_SECTION ".pushsection .rdata,\"dr\"\n"
#define FXFONT_HIDDEN(sym)
#else
#define FXFONT_SECTION ".pushsection .rodata\n"
#define FXFONT_HIDDEN(sym) ".hidden " sym "\n"
#endif
#define FXFONT_SYM(name) FXFONT_STR(__USER_LABEL_PREFIX__) #name

// Defines name[] and name_end[] over the bytes of the file.
#define FXFONT_EMBED(name, file)                                                   \
  __asm__(FXFONT_SECTION ".balign 16\n"                                          \
          ".globl " FXFONT_SYM(name) "\n" FXFONT_HIDDEN(FXFONT_SYM(name))        \
          FXFONT_SYM(name) ":\n"                                                 \
          ".incbin \"" DENSOR_URW_FONT_DIR "/" file "\"\n"                         \
          ".globl " FXFONT_SYM(name##_end) "\n" FXFONT_HIDDEN(FXFONT_SYM(name##_end)) \
          FXFONT_SYM(name##_end) ":\n"                                           \
          ".byte 0\n"                                                            \
          ".popsection\n");                                                          \
  extern "C" const unsigned char name[];                                         \
  extern "C" const unsigned char name##_end[];

FXFONT_EMBED(densor_font_courier, "NimbusMonoPS-Regular.otf")
FXFONT_EMBED(densor_font_courier_b, "NimbusMonoPS-Bold.otf")
FXFONT_EMBED(densor_font_courier_bi, "NimbusMonoPS-BoldItalic.otf")
FXFONT_EMBED(densor_font_courier_i, "NimbusMonoPS-Italic.otf")
FXFONT_EMBED(densor_font_helvetica, "NimbusSans-Regular.otf")
FXFONT_EMBED(densor_font_helvetica_b, "NimbusSans-Bold.otf")
FXFONT_EMBED(densor_font_helvetica_bi, "NimbusSans-BoldItalic.otf")
FXFONT_EMBED(densor_font_helvetica_i, "NimbusSans-Italic.otf")
FXFONT_EMBED(densor_font_times, "NimbusRoman-Regular.otf")
FXFONT_EMBED(densor_font_times_b, "NimbusRoman-Bold.otf")
FXFONT_EMBED(densor_font_times_bi, "NimbusRoman-BoldItalic.otf")
FXFONT_EMBED(densor_font_times_i, "NimbusRoman-Italic.otf")
FXFONT_EMBED(densor_font_symbol, "StandardSymbolsPS.otf")
FXFONT_EMBED(densor_font_dingbats, "D050000L.otf")

namespace {

struct BuiltinFont {
  const unsigned char* m_pBegin;
  const unsigned char* m_pEnd;
};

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
  if (index < 0 || index >= 16) return FALSE;
  data = kBuiltinFonts[index].m_pBegin;
  size = static_cast<FX_DWORD>(kBuiltinFonts[index].m_pEnd - kBuiltinFonts[index].m_pBegin);
  return TRUE;
}
