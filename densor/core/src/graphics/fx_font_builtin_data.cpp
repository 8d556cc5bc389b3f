// The bytes of the built-in fonts, from the URW base 35 font files (see fonts/README). This unit
// holds nothing but the embedding statements, so that the sections they switch do not mix with
// compiled code.
#ifndef DENSOR_URW_FONT_DIR
#define DENSOR_URW_FONT_DIR "/usr/share/fonts/opentype/urw-base35"
#endif

#define FXFONT_STR2(x) #x
#define FXFONT_STR(x) FXFONT_STR2(x)
#if defined(_WIN32)
#define FXFONT_SECTION ".section .rdata,\"dr\"\n"
#define FXFONT_HIDDEN(sym)
#else
#define FXFONT_SECTION ".section .rodata\n"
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
          ".text\n");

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

