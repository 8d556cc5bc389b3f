// CCITT fax: Group 3 (one- and two-dimensional, T.4) and Group 4 (T.6) decoding, Group 4 encoding.
// Decoded lines hold 1 bits for white and 0 bits for black unless BlackIs1 inverts them.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_LineDecoder;

class CFX_FaxCodec : public CFX_CodecModule {
 public:
  ~CFX_FaxCodec() override;

  // A fax scanline decoder over src (borrowed). Columns 0 means the image width, Rows 0 the image
  // height. K < 0 Group 4, K = 0 Group 3 one-dimensional, K > 0 Group 3 mixed. Null when the
  // geometry is unusable or memory is short.
  virtual CFX_LineDecoder* CreateDecoder(const uint8_t* src_buf, uint32_t src_size, int width, int height,
                                         int K, int EndOfLine, int EncodedByteAlign, int BlackIs1,
                                         int Columns, int Rows);

  // Group 4 encoding of a 1-bit image (0 black, 1 white) whose rows are pitch bytes apart.
  // 1 with a new buffer (the caller frees it with FX_Free), 0 on bad geometry or out of memory.
  virtual int Encode(const uint8_t* src_buf, int width, int height, int pitch, uint8_t** dest_buf,
                     uint32_t* dest_size);
};

// Decodes height rows of Group 4 data starting at *bitpos into dest (rows pitch bytes apart; pitch 0
// means (width + 7) / 8), against a reference line that starts white. 1 = white, 0 = black. The
// final bit position is written back. The module argument is not used. Rows that the data does not
// reach stay white.
void FaxDecodeG4Image(CFX_FaxCodec* module, const uint8_t* src_buf, uint32_t src_size, int* bitpos,
                     uint8_t* dest_buf, int width, int height, int pitch);
