#include "fxcodec/jbig2/jbig2_mmr.h"

#include "fxcodec/fx_codec_fax.h"

void Jbig2DecodeMmr(const uint8_t* src, uint32_t size, int* bitpos, uint8_t* dest, int width,
                    int height, int pitch) {
  FaxDecodeG4Image(nullptr, src, size, bitpos, dest, width, height, pitch);
}
