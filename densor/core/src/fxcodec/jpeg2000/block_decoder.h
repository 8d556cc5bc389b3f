// Embedded block decoding (MQ arithmetic decoder and the three coding passes) of one code-block.
#pragma once

#include "fxcodec/jpeg2000/codestream.h"

class block_decoder {
 public:
  // Decodes the passes held in `block` into its sample buffer: 32-bit sign-magnitude words in raster
  // order, `block->size.x` per row, with the most significant coded bit-plane at bit 30 - missing MSBs.
  void decode(cs_block* block);
};
