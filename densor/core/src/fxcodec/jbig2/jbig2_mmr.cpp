/*
 * Wraps the fax codec's Group 4 decoder and reports failure when a region with rows consumed no
 * bits.
 */
#include "fxcodec/jbig2/jbig2_mmr.h"

#include "fxcodec/fx_codec_fax.h"

bool Jbig2DecodeMmr(const uint8_t* src, uint32_t size, int* bitpos, uint8_t* dest, int width,
                    int height, int pitch) {
  int start = *bitpos;
  FaxDecodeG4Image(nullptr, src, size, bitpos, dest, width, height, pitch);
  return height <= 0 || *bitpos != start;
}
