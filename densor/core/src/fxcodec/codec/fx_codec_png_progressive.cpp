// The PNG module's progressive reader: libpng's push reader over pieces of input. The client
// always sees 8-bit samples, in the colour type its header callback asks for.
#include <string.h>

#include "fx_codec_input.h"
#include "fx_codec_png_int.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcrt/fx_basic.h"

namespace {

constexpr char kHeaderCallbackError[] = "Read Header Callback Error";
constexpr char kNoPaletteOutput[] = "Not Support Output Palette Now";
constexpr char kBufferCallbackError[] = "Ask Scanline buffer Callback Error";

}  // namespace

// Per-decode state that libpng callbacks reach through the progressive pointer. It is allocated by
// the context allocator and freed through m_FreeFunc.
struct FXPNG_Progressive {
  FXPNG_ErrorTarget m_ErrorTarget;
  png_structp m_pPng;
  png_infop m_pInfo;
  CFX_PngCodec* m_pModule;
  void* m_pClient;
  void* (*m_AllocFunc)(size_t);
  void (*m_FreeFunc)(void*);
};

namespace {

// Runs once libpng has read the header. Samples are first brought to 8 bits, so the callback is
// told depth 8 whatever the file stores. The callback may change wanted, which starts as the
// file's colour type, and gamma; a refusal stops decoding.
void OnHeader(png_structp png_ptr, png_infop info_ptr) {
  FXPNG_Progressive* ctx = static_cast<FXPNG_Progressive*>(png_get_progressive_ptr(png_ptr));
  CFX_PngCodec* module = ctx->m_pModule;
  const int width = static_cast<int>(png_get_image_width(png_ptr, info_ptr));
  const int height = static_cast<int>(png_get_image_height(png_ptr, info_ptr));
  const int bit_depth = png_get_bit_depth(png_ptr, info_ptr);
  const int color_type = png_get_color_type(png_ptr, info_ptr);
  if (bit_depth > 8)
    png_set_strip_16(png_ptr);
  else if (bit_depth < 8 && color_type != PNG_COLOR_TYPE_PALETTE)
    png_set_expand_gray_1_2_4_to_8(png_ptr);
  const int passes = png_set_interlace_handling(png_ptr);
  int wanted = color_type;
  double gamma = 1.0;
  if (!module->GetHeaderCallback() ||
      !module->GetHeaderCallback()(ctx->m_pClient, width, height, 8, passes, &wanted, &gamma))
    png_error(png_ptr, kHeaderCallbackError);
  // Samples stay as stored unless the client asked for another display gamma.
  if (gamma != 1.0)
    png_set_gamma(png_ptr, gamma, FXPNG_FileGamma(png_ptr, info_ptr));

  const bool image_color = (color_type & PNG_COLOR_MASK_COLOR) != 0;
  const bool image_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0;
  const bool wanted_alpha = (wanted & PNG_COLOR_MASK_ALPHA) != 0;
  switch (wanted) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png_ptr);
      // Error action 1 converts silently, with red weighted 0.299, green 0.587 and the remainder
      // given to blue.
      if (image_color)
        png_set_rgb_to_gray(png_ptr, 1, 0.299, 0.587);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (color_type != PNG_COLOR_TYPE_PALETTE)
        png_error(png_ptr, kNoPaletteOutput);
      // Packing gives each 1, 2 or 4-bit index a byte of its own.
      if (bit_depth < 8)
        png_set_packing(png_ptr);
      break;
    default:
      if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png_ptr);
      if (!image_color)
        png_set_gray_to_rgb(png_ptr);
      png_set_bgr(png_ptr);
      break;
  }
  if (wanted != PNG_COLOR_TYPE_PALETTE) {
    // A palette image with tRNS counts as having alpha, because libpng's palette expansion also
    // turns tRNS into alpha.
    const bool has_alpha = image_alpha || (color_type == PNG_COLOR_TYPE_PALETTE &&
                                           png_get_valid(png_ptr, info_ptr, PNG_INFO_tRNS));
    if (!wanted_alpha && has_alpha)
      png_set_strip_alpha(png_ptr);
    else if (wanted_alpha && !has_alpha)
      png_set_add_alpha(png_ptr, 0xFF, PNG_FILLER_AFTER);
  }
  // Must follow all png_set_* calls made above and come before the first row arrives.
  png_read_update_info(png_ptr, info_ptr);
}

void OnRow(png_structp png_ptr, png_bytep new_row, png_uint_32 row_num, int pass) {
  // libpng passes a null row when an interlaced pass brings no new pixels for that row.
  if (!new_row)
    return;
  FXPNG_Progressive* ctx = static_cast<FXPNG_Progressive*>(png_get_progressive_ptr(png_ptr));
  CFX_PngCodec* module = ctx->m_pModule;
  uint8_t* dest = nullptr;
  if (!module->GetScanlineBufferCallback() ||
      !module->GetScanlineBufferCallback()(ctx->m_pClient, static_cast<int>(row_num), &dest) || !dest)
    png_error(png_ptr, kBufferCallbackError);
  // This pass's pixels are merged into the client's buffer, so the buffer must keep what earlier
  // passes put there.
  png_progressive_combine_row(png_ptr, dest, new_row);
  if (module->GetRowDoneCallback())
    module->GetRowDoneCallback()(ctx->m_pClient, pass, static_cast<int>(row_num));
}

void OnEnd(png_structp, png_infop) {}

// Behind the jump point; false after an error.
bool ProcessData(FXPNG_Progressive* ctx, const uint8_t* data, uint32_t size) {
  jmp_buf jump;
  ctx->m_ErrorTarget.m_pJump = &jump;
  if (setjmp(jump))
    return false;
  // The callbacks run inside this call, so their png_error calls jump back here.
  png_process_data(ctx->m_pPng, ctx->m_pInfo, const_cast<uint8_t*>(data), size);
  return true;
}

bool SetUp(FXPNG_Progressive* ctx) {
  jmp_buf jump;
  ctx->m_ErrorTarget.m_pJump = &jump;
  if (setjmp(jump))
    return false;
  png_set_progressive_read_fn(ctx->m_pPng, ctx, OnHeader, OnRow, OnEnd);
  return true;
}

}  // namespace

// On any failure the partly built context is released and null returned, with the error text in
// m_szLastError.
FXPNG_Progressive* CFX_PngCodec::StartProgressive(void* client) {
  FXPNG_Progressive* ctx = static_cast<FXPNG_Progressive*>(FXCODEC_ContextAlloc(sizeof(FXPNG_Progressive)));
  if (!ctx)
    return nullptr;
  // Zeroing lets FinishProgressive handle a context whose libpng objects were never created.
  memset(ctx, 0, sizeof(*ctx));
  ctx->m_pModule = this;
  ctx->m_pClient = client;
  ctx->m_AllocFunc = FXCODEC_ContextAlloc;
  ctx->m_FreeFunc = FXCODEC_ContextFree;
  ctx->m_ErrorTarget.m_pLastError = m_szLastError;
  ctx->m_pPng = FXPNG_CreateRead(&ctx->m_ErrorTarget);
  if (ctx->m_pPng)
    ctx->m_pInfo = png_create_info_struct(ctx->m_pPng);
  if (!ctx->m_pPng || !ctx->m_pInfo || !SetUp(ctx)) {
    FinishProgressive(ctx);
    return nullptr;
  }
  return ctx;
}

void CFX_PngCodec::FinishProgressive(FXPNG_Progressive* ctx) {
  if (!ctx)
    return;
  if (ctx->m_pPng)
    png_destroy_read_struct(&ctx->m_pPng, ctx->m_pInfo ? &ctx->m_pInfo : nullptr, nullptr);
  ctx->m_FreeFunc(ctx);
}

int CFX_PngCodec::InputData(FXPNG_Progressive* ctx, const uint8_t* data, uint32_t size,
                            CFX_ImageAttribute* pAttribute) {
  if (ProcessData(ctx, data, size))
    return 1;
  // A refused header has already had its chunks read, so the attributes can still be filled from
  // them.
  if (pAttribute && strcmp(m_szLastError, kHeaderCallbackError) == 0)
    FXPNG_FillAttribute(ctx->m_pPng, ctx->m_pInfo, pAttribute);
  return 0;
}
