// The DCT (JPEG) module: scanline decoders for "DCTDecode" images, header facts of a JPEG
// buffer, a progressive decoder that takes its data in pieces, and the JPEG encoder of bitmaps.
// JPEG coding is IJG libjpeg (version 6b interface); this module is the glue around it.
//
// Errors inside libjpeg never escape: every operation returns to its own jump point and reports
// failure by its result. Decoders never write into the caller's data.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_Bitmap;
class CFX_LineDecoder;
struct FXJPEG_Progressive;

// An outside JPEG implementation. Once set on the module, every operation of the module and of
// its decoders is forwarded to it with the same arguments; decoders hold the provider's context.
class IFX_JpegProvider {
 public:
  virtual ~IFX_JpegProvider();
  virtual void* CreateDecoder(const uint8_t* src, uint32_t size, int width, int height, int nComps,
                              int ColorTransform) = 0;
  virtual void DestroyDecoder(void* ctx) = 0;
  // Gives the output size chosen for the request.
  virtual void ChooseOutputSize(void* ctx, int dest_width, int dest_height, int* out_width, int* out_height,
                                int* out_pitch) = 0;
  virtual int Rewind(void* ctx) = 0;
  virtual uint8_t* NextLine(void* ctx) = 0;
  virtual int GetSourceOffset(void* ctx) = 0;
  virtual int LoadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* nComps, int* bpc,
                       int* ColorTransform, uint8_t** icc_buf, uint32_t* icc_size,
                       CFX_ImageAttribute* pAttribute) = 0;
  virtual int Encode(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int quality,
                     const uint8_t* icc_buf, uint32_t icc_size, const CFX_ImageAttribute* pAttribute) = 0;
  virtual FXJPEG_Progressive* StartProgressive() = 0;
  virtual void FinishProgressive(FXJPEG_Progressive* ctx) = 0;
  virtual int InputData(FXJPEG_Progressive* ctx, const uint8_t* data, uint32_t size) = 0;
  virtual int ReadHeader(FXJPEG_Progressive* ctx, int* width, int* height, int* nComps,
                         CFX_ImageAttribute* pAttribute) = 0;
  virtual int StartScanline(FXJPEG_Progressive* ctx, int down_scale) = 0;
  virtual int ReadScanline(FXJPEG_Progressive* ctx, uint8_t* dest) = 0;
  virtual uint32_t GetAvailableInput(FXJPEG_Progressive* ctx, const uint8_t** avail_buf) = 0;
};

// Results of ReadHeader.
enum {
  FXJPEG_HEADER_OK = 0,
  FXJPEG_HEADER_ERROR = 1,
  FXJPEG_HEADER_NEED_MORE = 2,
};

// Results of StartScanline.
enum {
  FXJPEG_START_ERROR = 0,
  FXJPEG_START_OK = 1,
  // A multi-scan (progressive) image whose scans are not all in yet: supply more input and call
  // StartScanline again.
  FXJPEG_START_NEED_MORE = 2,
};

class CFX_JpegCodec : public CFX_CodecModule {
 public:
  ~CFX_JpegCodec() override;

  virtual void SetExternalProvider(IFX_JpegProvider* pProvider);
  // A scanline decoder over src (borrowed, never modified), or null. The JPEG must be at least
  // width pixels wide and have at least nComps components. ColorTransform 0 keeps the samples of a
  // 3-component JPEG without an Adobe marker as they are stored.
  virtual CFX_LineDecoder* CreateDecoder(const uint8_t* src, uint32_t size, int width, int height, int nComps,
                                         int ColorTransform);
  // 1 when the header was read. No ICC profile is returned through icc_buf and icc_size.
  virtual int LoadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* nComps, int* bpc,
                       int* ColorTransform, uint8_t** icc_buf, uint32_t* icc_size,
                       CFX_ImageAttribute* pAttribute);
  // 0 for bitmaps below 8 bits per pixel or with a palette; else 1 with a new buffer (FX_Free).
  virtual int Encode(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int quality,
                     const uint8_t* icc_buf, uint32_t icc_size, const CFX_ImageAttribute* pAttribute);

  // Progressive decoding: data arrives in pieces through InputData.
  virtual FXJPEG_Progressive* StartProgressive();
  virtual void FinishProgressive(FXJPEG_Progressive* ctx);
  // Makes the piece the current input (not copied: it must stay valid until the next call),
  // first consuming bytes that libjpeg asked to skip. Returns the skip count consumed, or the
  // count still to skip when the piece was too short (the input is then empty).
  virtual int InputData(FXJPEG_Progressive* ctx, const uint8_t* data, uint32_t size);
  // FXJPEG_HEADER_*. With an attribute, APP1 and APP3 markers are kept and the attribute filled.
  virtual int ReadHeader(FXJPEG_Progressive* ctx, int* width, int* height, int* nComps,
                         CFX_ImageAttribute* pAttribute);
  // Starts decompression at 1/down_scale. FXJPEG_START_*.
  virtual int StartScanline(FXJPEG_Progressive* ctx, int down_scale);
  // 1 when a line was read into dest.
  virtual int ReadScanline(FXJPEG_Progressive* ctx, uint8_t* dest);
  // Bytes of the current input not yet consumed; *avail_buf receives their start (null when none).
  virtual uint32_t GetAvailableInput(FXJPEG_Progressive* ctx, const uint8_t** avail_buf);

  IFX_JpegProvider* GetExternalProvider() const { return m_pProvider; }

 private:
  IFX_JpegProvider* m_pProvider = nullptr;
};
