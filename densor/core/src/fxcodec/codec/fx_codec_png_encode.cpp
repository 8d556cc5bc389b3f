// The PNG encoder of bitmaps.
#include <string.h>

#include "fx_codec_input.h"
#include "fx_codec_png_int.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcrt/fx_basic.h"
#include "graphics/fx_dib.h"

namespace {

constexpr char kWriteError[] = "Write Error, Not Enough Buffer";
constexpr char kFlushError[] = "Flush Error";
constexpr char kFormatError[] = "Source DIB Format Error";
constexpr char kTooLarge[] = "Image Too Large";
constexpr char kOpenFailed[] = "File Open Failed!";
constexpr char kNoMemory[] = "Not Enough Memory";

// libpng's write callback. A failed WriteBlock raises png_error, which jumps back to WritePng's
// setjmp.
void WriteToFile(png_structp png_ptr, png_bytep data, png_size_t length) {
  IFX_FileWrite* file = static_cast<IFX_FileWrite*>(png_get_io_ptr(png_ptr));
  if (!file->WriteBlock(data, length))
    png_error(png_ptr, kWriteError);
}

void FlushFile(png_structp png_ptr) {
  IFX_FileWrite* file = static_cast<IFX_FileWrite*>(png_get_io_ptr(png_ptr));
  if (!file->Flush())
    png_error(png_ptr, kFlushError);
}

// Behind the jump point: nothing with a destructor lives here.
bool WritePng(FXPNG_ErrorTarget* target, png_structp png, png_infop info, const CFX_Bitmap* bitmap,
              IFX_FileWrite* file, int interlace, const CFX_ImageAttribute* attr) {
  jmp_buf jump;
  target->m_pJump = &jump;
  if (setjmp(jump))
    return false;
  png_set_write_fn(png, file, WriteToFile, FlushFile);
  const int bpp = bitmap->GetBPP();
  const int format = bitmap->GetFormat();
  // Channels and depth follow from bpp: 32 gives 4 channels of 8 bits, 24 gives 3 of 8, 8 gives 1
  // of 8, and 1 gives 1 of 1.
  const int channels = bpp == 32 ? 4 : (bpp <= 8 ? 1 : 3);
  const int bit_depth = bpp / channels;
  const FX_DWORD* palette = bitmap->GetPalette();
  png_color_16 background = {};
  // The bKGD colour is white. For 1-bit gray without a palette, white is sample value 1, the
  // largest that depth holds.
  background.red = background.green = background.blue = background.gray = 255;
  if (bpp == 1 && !palette)
    background.gray = 1;
  int color_type;
  switch (format) {
    case FXDIB_1bppRgb:
    case FXDIB_8bppRgb:
      color_type = palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
      break;
    case FXDIB_1bppMask:
    case FXDIB_8bppMask:
      color_type = PNG_COLOR_TYPE_GRAY;
      break;
    case FXDIB_Rgb:
    case FXDIB_Rgb32:
      color_type = PNG_COLOR_TYPE_RGB;
      break;
    case FXDIB_Argb:
      color_type = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    default:
      // png_error doesn't return, so color_type is set on every path that continues.
      png_error(png, kFormatError);
  }
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  if (height > 0x3FFFFFFF)
    png_error(png, kTooLarge);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth, color_type,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[256];
    // Palette words are read as 0xRRGGBB: 2 entries at 1 bpp and 256 at 8 bpp.
    const int count = bpp == 1 ? 2 : 256;
    for (int i = 0; i < count; ++i) {
      entries[i].red = static_cast<png_byte>(palette[i] >> 16);
      entries[i].green = static_cast<png_byte>(palette[i] >> 8);
      entries[i].blue = static_cast<png_byte>(palette[i]);
    }
    png_set_PLTE(png, info, entries, count);
  } else {
    png_set_bKGD(png, info, &background);
  }
  if (attr) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(attr->m_nXDPI), static_cast<png_uint_32>(attr->m_nYDPI),
                 attr->m_wDPIUnit == 3 ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    char time[21];
    // The first 20 bytes of m_strTime plus a terminator, so strlen stops at 20 at most.
    memcpy(time, attr->m_strTime, 20);
    time[20] = 0;
    png_text text[2] = {};
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Time");
    text[0].text = time;
    text[0].text_length = strlen(time);
    text[1].compression = PNG_TEXT_COMPRESSION_NONE;
    text[1].key = const_cast<char*>("Author");
    text[1].text = const_cast<char*>(attr->m_strAuthor.c_str());
    text[1].text_length = static_cast<size_t>(attr->m_strAuthor.GetLength());
    png_set_text(png, info, text, 2);
  }
  png_write_info(png, info);
  // Rgb32 rows carry 4 bytes per pixel. The filler setting drops the fourth byte when writing, so
  // the file stores 3 channels.
  if (format == FXDIB_Rgb32)
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Colour rows are given in blue-green-red order, which png_set_bgr tells libpng.
  if (color_type & PNG_COLOR_MASK_COLOR)
    png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  // Each pass walks all rows and libpng keeps only the pixels of that pass, so every row is fed
  // once per pass: 7 times when interlaced.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(bitmap->GetScanline(y)));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

int CFX_PngCodec::Encode(const CFX_Bitmap* pSource, IFX_FileWrite* pFile, int bInterlace, int bTakeOver,
                         const CFX_ImageAttribute* pAttribute) {
  if (!pSource || !pFile || !pSource->GetBuffer()) {
    FXCODEC_SetLastError(m_szLastError, kFormatError);
    if (pFile && bTakeOver)
      pFile->Release();
    return 0;
  }
  // target lives on this frame and png is destroyed below, so the target outlives every use libpng
  // makes of it.
  FXPNG_ErrorTarget target = {m_szLastError, nullptr};
  png_structp png = FXPNG_CreateWrite(&target);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info)
    ok = WritePng(&target, png, info, pSource, pFile, bInterlace, pAttribute);
  else
    FXCODEC_SetLastError(m_szLastError, kNoMemory);
  // Reached after success and after a jump alike, so the libpng objects are freed either way.
  if (png)
    png_destroy_write_struct(&png, info ? &info : nullptr);
  if (bTakeOver)
    pFile->Release();
  return ok ? 1 : 0;
}

int CFX_PngCodec::EncodeToMemory(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int bInterlace,
                                 const CFX_ImageAttribute* pAttribute) {
  IFX_MemoryStream* stream = FX_CreateMemoryStream(TRUE);
  if (!stream) {
    FXCODEC_SetLastError(m_szLastError, kNoMemory);
    return 0;
  }
  // FALSE keeps the stream alive so its buffer can be taken. Buffer and size are handed out
  // whatever Encode returned.
  int result = Encode(pSource, stream, bInterlace, FALSE, pAttribute);
  *dest_size = static_cast<uint32_t>(stream->GetSize());
  *dest_buf = stream->GetBuffer();
  stream->DetachBuffer();
  stream->Release();
  return result;
}

int CFX_PngCodec::EncodeToPath(const CFX_Bitmap* pSource, const wchar_t* path, int bInterlace,
                               const CFX_ImageAttribute* pAttribute) {
  IFX_FileWrite* file = FX_CreateFileWriteW(path);
  if (!file) {
    FXCODEC_SetLastError(m_szLastError, kOpenFailed);
    return 0;
  }
  // TRUE makes Encode release the file.
  return Encode(pSource, file, bInterlace, TRUE, pAttribute);
}

int CFX_PngCodec::EncodeToPath(const CFX_Bitmap* pSource, const char* path, int bInterlace,
                               const CFX_ImageAttribute* pAttribute) {
  IFX_FileWrite* file = FX_CreateFileWrite(path);
  if (!file) {
    FXCODEC_SetLastError(m_szLastError, kOpenFailed);
    return 0;
  }
  return Encode(pSource, file, bInterlace, TRUE, pAttribute);
}
