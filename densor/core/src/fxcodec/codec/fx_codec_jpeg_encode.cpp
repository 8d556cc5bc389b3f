// The JPEG encoder of bitmaps.
#include "fxcodec/fx_codec_jpeg.h"

int CFX_JpegCodec::Encode(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int quality,
                          const uint8_t* icc_buf, uint32_t icc_size, const CFX_ImageAttribute* pAttribute) {
  if (m_pProvider)
    return m_pProvider->Encode(pSource, dest_buf, dest_size, quality, icc_buf, icc_size, pAttribute);
  return 0;
}
