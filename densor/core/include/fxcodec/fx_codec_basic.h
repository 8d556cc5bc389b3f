// RunLength and ASCII85 encoding, and the RunLength scanline decoder.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_LineDecoder;

class CFX_BasicCodec : public CFX_CodecModule {
 public:
  ~CFX_BasicCodec() override;

  // RunLengthDecode format of PDF, ending with the end-of-data byte 128 (alone for empty input).
  // 1 with a new buffer (the caller frees it with FX_Free), 0 when it cannot be allocated.
  virtual int RunLengthEncode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf,
                              uint32_t* dest_size);
  // ASCII85 with CR LF after about every 75 characters and the end marker "~>". Same contract.
  virtual int A85Encode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf, uint32_t* dest_size);
  // A RunLength scanline decoder over src (borrowed); null when the runs cannot cover the image.
  virtual CFX_LineDecoder* CreateRunLengthDecoder(const uint8_t* src_buf, uint32_t src_size, int width,
                                                  int height, int nComps, int bpc);
};

// Walks RunLength data from its first byte to the end-of-data byte (or the end of the source) and
// adds up the bytes it decodes to. False when the sum reaches limit or wraps around 32 bits.
bool FXCODEC_RunLengthDecodedSize(const uint8_t* src_buf, uint32_t src_size, uint32_t limit, uint32_t* total);
