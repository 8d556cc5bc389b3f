// Embedded block decoding (MQ arithmetic decoder and the three coding passes) of one code-block.
#pragma once

#include "fxcodec/jpeg2000/kdu_base.h"

// The coded data of one code-block as the block decoder reads it.
struct block_coding {
  kdu_coords size;
  int orientation = 0;
  int modes = 0;
  int K_max_prime = 0;
  int missing_msbs = 0;
  int num_passes = 0;
  const int* pass_lengths = nullptr;
  // The passes' bytes, followed by two bytes the decoder may overwrite while it works (it puts
  // them back before it returns).
  kdu_byte* bytes = nullptr;
};

class block_decoder {
 public:
  // Room the buffers of decode need: no code-block holds more than 4096 samples, and its context
  // words never pass this either.
  static constexpr int kSampleWords = 4096;
  static constexpr int kContextWords = 4096;
  // Decodes the passes of `block` into `samples`: 32-bit sign-magnitude words in raster order,
  // `block.size.x` per row, with the most significant coded bit-plane at bit 30 - missing MSBs.
  // `contexts` is working room. Both belong to the caller (one pair per thread), so that blocks
  // can be decoded side by side; nothing is allocated and no error is raised.
  static void decode(const block_coding& block, kdu_int32* samples, kdu_int32* contexts);
};
