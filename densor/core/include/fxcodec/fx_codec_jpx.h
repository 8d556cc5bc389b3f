// The JPEG 2000 module of the codec registry: decodes JPEG 2000 code-streams and JP2 files held in
// memory into 8-bit samples. It is the only door into the JPEG 2000 decoder; no error inside the
// decoder leaves it other than as a null decoder or a failed decode.
//
// The registry creates the module in its JPX slot (CFX_CodecModule's operator new takes the block
// from FX_Alloc and gives null when it cannot be had; the constructor cannot fail) and destroys it
// through the module base's virtual destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fxcodec/fx_codec.h"

class CFX_JpxDecoder;

// A progressive caller may pass one of these to stop decoding between increments.
class IFX_JpxPause {
 public:
  virtual bool NeedToPauseNow() = 0;

 protected:
  ~IFX_JpxPause() = default;
};

// The optional record of GetImageInfo: only its third field is written (JP2 files only).
struct CFX_JpxImageInfoRecord {
  int32_t reserved0;
  int32_t reserved1;
  float display_resolution;  // vertical grid points per metre; 0 when the file gives none
};

class CFX_JpxCodec : public CFX_CodecModule {
 public:
  CFX_JpxCodec();
  // Out of line so that MinGW emits the vtable in one place.
  ~CFX_JpxCodec() override;
  // A decoder over src_buf, which is read in place and must outlive the decoder; null when the data
  // is not a JPEG 2000 code-stream or JP2 file that can be opened. own_colour nonzero: the caller
  // applies its own colour space, so every component becomes an output channel, unconverted.
  virtual CFX_JpxDecoder* CreateDecoder(const uint8_t* src_buf, int32_t src_size, int32_t own_colour);
  // num_colours: the colour-channel count of a JP2 file's channel definitions, 0 for a code-stream.
  virtual void GetImageInfo(CFX_JpxDecoder* decoder, uint32_t& width, uint32_t& height,
                            uint32_t& num_components, uint32_t& num_colours,
                            CFX_JpxImageInfoRecord* record);
  // Writes height rows of `pitch` bytes: the sample of channel c at row r, column k is one byte at
  // dest_buf + offsets[c] + r * pitch + k * (number of channels). Returns 1 when the whole image
  // was decoded; on a decoding error the buffer is filled with 0xFF and 0 is returned.
  virtual int Decode(CFX_JpxDecoder* decoder, uint8_t* dest_buf, int32_t pitch, bool translate,
                     const uint8_t* offsets);
  virtual void DestroyDecoder(CFX_JpxDecoder* decoder);

  // How many threads the decoders this module creates from now on may use (whole tiles side by
  // side in a tiled image, code-blocks otherwise): n < 1 restores the default, one per processor
  // (at most 32). One thread decodes everything on the caller's; any count gives the same samples.
  // Small images use fewer threads than set.
  void SetThreadCount(int n);
  int GetThreadCount() const { return m_nThreads; }

 private:
  int m_nThreads;
};

// The number of output channels that Decode writes per pixel (valid after a successful Decode or
// StartDecode); the caller uses it to size its pixel stride.
int FX_JpxDecoderChannelCount(CFX_JpxDecoder* decoder);

// One decode entry for tests, fuzzing and benchmarks: decodes `data` completely into `out` as
// height rows of width * channels bytes (channels interleaved, in channel order). Returns false
// when the data cannot be opened or decoded.
// threads: as CFX_JpxCodec::SetThreadCount (0: the default).
bool FX_JpxDecodeToBuffer(const uint8_t* data, size_t size, bool own_colour, uint32_t* width,
                          uint32_t* height, uint32_t* channels, uint8_t** out, int threads = 0);
void FX_JpxFreeBuffer(uint8_t* buffer);
