// Flate (zlib) and LZW decoding with the PNG and TIFF predictors, Flate encoding, and the plain
// inflate stream used by the streaming flate filter.
//
// "Predictor" values: 0, 1 and 3 to 9 none; 2 TIFF; 10 and above PNG (each row starts with a
// filter-type byte).
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_LineDecoder;

class CFX_FlateCodec : public CFX_CodecModule {
 public:
  ~CFX_FlateCodec() override;

  // A flate scanline decoder over src (borrowed). Colors x BitsPerComponent x Columns of 0 means the
  // image's own components, bits per component and width. Null when the geometry is unusable.
  virtual CFX_LineDecoder* CreateDecoder(const uint8_t* src_buf, uint32_t src_size, int width, int height,
                                         int nComps, int bpc, int predictor, int Colors,
                                         int BitsPerComponent, int Columns);

  // Decodes the whole source. Returns the source bytes consumed, or 0xFFFFFFFF on failure (no
  // buffer then). The buffer (FX_Free) holds dest_size bytes and a terminating zero.
  // Flate data that breaks off or turns bad after some output yields that output.
  virtual uint32_t FlateOrLZWDecode(bool bLZW, const uint8_t* src_buf, uint32_t src_size, int EarlyChange,
                                    int predictor, int Colors, int BitsPerComponent, int Columns,
                                    uint32_t estimated_size, uint8_t** dest_buf, uint32_t* dest_size);

  // zlib at its strongest setting. 1 with a new buffer, 0 when it cannot be made.
  virtual int Encode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf, uint32_t* dest_size);
  // Flate data coded again as Encode codes it. 1 with a new buffer holding the shorter of the
  // source and its new coding (the source on a tie), only when the source inflates to its proper
  // end; otherwise 0 and no buffer.
  virtual int Recompress(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf, uint32_t* dest_size);
  // Applies the TIFF (2) or PNG (10 and above) predictor first; other predictors as Encode.
  virtual int EncodeWithPredictor(const uint8_t* src_buf, uint32_t src_size, int predictor, int Colors,
                                  int BitsPerComponent, int Columns, uint8_t** dest_buf, uint32_t* dest_size);

  // An incremental deflate stream at the strongest setting; null when it cannot be created.
  virtual void* CreateDeflateStream();
  virtual void SetDeflateInput(void* stream, const uint8_t* data, uint32_t size);
  // Deflates into out; *size gives the room and receives the bytes written. zlib's result.
  virtual int Deflate(void* stream, uint8_t* out, uint32_t* size, bool finish);
  virtual uint32_t GetDeflateAvailOut(void* stream);
  virtual void EndDeflateStream(void* stream);
};

typedef void* (*FX_InflateAlloc)(void* opaque, unsigned int count, unsigned int size);
typedef void (*FX_InflateFree)(void* opaque, void* address);

// Plain inflate stream for the streaming flate filter. Null when it cannot be created.
void* FlateInflate_Create(FX_InflateAlloc alloc_func, FX_InflateFree free_func);
void FlateInflate_SetInput(void* stream, const uint8_t* data, uint32_t size);
// Inflates with a synchronising flush into dest; bytes not written are zeroed. zlib's result.
int FlateInflate_Decompress(void* stream, uint8_t* dest, uint32_t size);
uint32_t FlateInflate_GetAvailIn(void* stream);
uint32_t FlateInflate_GetAvailOut(void* stream);
void FlateInflate_Destroy(void* stream);
// count x size bytes from the core allocator; null when the product overflows.
void* FlateInflate_Alloc(void* opaque, unsigned int count, unsigned int size);
void FlateInflate_Free(void* opaque, void* address);
