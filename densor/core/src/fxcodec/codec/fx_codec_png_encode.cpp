// The PNG encoder of bitmaps.
#include "fxcodec/fx_codec_png.h"

int CFX_PngCodec::Encode(const CFX_Bitmap*, IFX_FileWrite*, int, int, const CFX_ImageAttribute*) {
  return 0;
}
int CFX_PngCodec::EncodeToMemory(const CFX_Bitmap*, uint8_t**, uint32_t*, int, const CFX_ImageAttribute*) {
  return 0;
}
int CFX_PngCodec::EncodeToPath(const CFX_Bitmap*, const wchar_t*, int, const CFX_ImageAttribute*) {
  return 0;
}
int CFX_PngCodec::EncodeToPath(const CFX_Bitmap*, const char*, int, const CFX_ImageAttribute*) {
  return 0;
}
