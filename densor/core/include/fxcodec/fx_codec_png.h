// The PNG module: reading and writing PNG image files over the library's streams. PNG coding is
// libpng; this module is the glue: stream adapters, error capture into the module's last-error
// text, the transformations offered to callers, bitmap layouts and the metadata carried in
// CFX_ImageAttribute.
//
// Two ways to read: a CFX_PngDecoder over a whole file (random access by pass and row, or the
// whole image at once), or the progressive reader, which takes the file in pieces and hands rows
// to the callbacks set on the module.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_Bitmap;
class IFX_FileRead;
class IFX_FileWrite;
struct FXPNG_Progressive;

// A PNG file opened for reading; its header has been read.
class CFX_PngDecoder {
 public:
  // Out of line so that MinGW emits the vtable in one place.
  virtual ~CFX_PngDecoder();

  // Reads row `row` of interlace pass `pass` into buffer (the pass's pixels are merged into what
  // the buffer holds). Going back re-reads the file from its start. 1 on success.
  virtual int ReadScanline(int pass, int row, uint8_t* buffer) = 0;
  // The whole image, height x row bytes, owned by the decoder; null on error.
  virtual uint8_t* ReadImage() = 0;
  virtual int GetPassCount() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetChannels() = 0;
  virtual int GetBitDepth() = 0;
  virtual int GetRowBytes() = 0;
  virtual int GetColorType() = 0;
  // Gamma of the display the samples are meant for. 1.0 (the default) leaves samples as stored;
  // any other value corrects from the file's gamma to it.
  virtual void SetScreenGamma(double gamma) = 0;
  virtual void SetStrip16() = 0;
  virtual void SetStripAlpha() = 0;
  virtual void SetExpandGray() = 0;
  virtual void SetExpandPalette() = 0;
  virtual void SetGrayToRgb() = 0;
  virtual void SetBgr() = 0;
  virtual void SetSwapAlpha() = 0;
  virtual void SetSwap16() = 0;
  // A filler byte after (or before) each pixel.
  virtual void SetFiller(int after, int value) = 0;
  virtual void SetTrnsToAlpha() = 0;
  // Composites onto the colour: red in bits 8-15, green 16-23, blue 24-31, grey 0-7.
  virtual void SetBackground(uint32_t color) = 0;
  // Hands the requests to libpng and updates the sizes; call after the setters, before reading.
  virtual int ApplyTransforms() = 0;
};

class CFX_PngCodec : public CFX_CodecModule {
 public:
  // Progressive reading. The header callback gets the file's colour type and the screen gamma
  // offered (1.0) and may change both (the colour type asked for; PNG colour type codes); it
  // returns nonzero to go on. The scanline-buffer callback gives the destination of a row.
  typedef int (*HeaderCallback)(void* client, int width, int height, int bpc, int pass, int* color_type,
                                double* gamma);
  typedef int (*ScanlineBufferCallback)(void* client, int row, uint8_t** buffer);
  typedef void (*RowDoneCallback)(void* client, int pass, int row);

  CFX_PngCodec();
  ~CFX_PngCodec() override;

  virtual CFX_PngDecoder* CreateDecoder(IFX_FileRead* pFile, int bTakeOver, CFX_ImageAttribute* pAttribute);
  // Over a memory stream of the buffer, which must outlive the decoder.
  virtual CFX_PngDecoder* CreateDecoderFromMemory(const uint8_t* buffer, uint32_t size,
                                                  CFX_ImageAttribute* pAttribute);
  virtual CFX_PngDecoder* CreateDecoderFromPath(const wchar_t* path, CFX_ImageAttribute* pAttribute);
  virtual CFX_PngDecoder* CreateDecoderFromPath(const char* path, CFX_ImageAttribute* pAttribute);
  virtual int Encode(const CFX_Bitmap* pSource, IFX_FileWrite* pFile, int bInterlace, int bTakeOver,
                     const CFX_ImageAttribute* pAttribute);
  // The encoded file in a new buffer (FX_Free).
  virtual int EncodeToMemory(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int bInterlace,
                             const CFX_ImageAttribute* pAttribute);
  virtual int EncodeToPath(const CFX_Bitmap* pSource, const wchar_t* path, int bInterlace,
                           const CFX_ImageAttribute* pAttribute);
  virtual int EncodeToPath(const CFX_Bitmap* pSource, const char* path, int bInterlace,
                           const CFX_ImageAttribute* pAttribute);
  virtual const char* GetLastError();
  virtual FXPNG_Progressive* StartProgressive(void* client);
  virtual void FinishProgressive(FXPNG_Progressive* ctx);
  // 1 when the piece was consumed, 0 on error. After the error "Read Header Callback Error" the
  // attribute (when given) has been filled from the header.
  virtual int InputData(FXPNG_Progressive* ctx, const uint8_t* data, uint32_t size, CFX_ImageAttribute* pAttribute);

  void SetCallbacks(HeaderCallback header, ScanlineBufferCallback scanline_buffer, RowDoneCallback row_done) {
    m_HeaderCallback = header;
    m_ScanlineBufferCallback = scanline_buffer;
    m_RowDoneCallback = row_done;
  }
  HeaderCallback GetHeaderCallback() const { return m_HeaderCallback; }
  ScanlineBufferCallback GetScanlineBufferCallback() const { return m_ScanlineBufferCallback; }
  RowDoneCallback GetRowDoneCallback() const { return m_RowDoneCallback; }
  char* LastErrorText() { return m_szLastError; }

 private:
  HeaderCallback m_HeaderCallback = nullptr;
  ScanlineBufferCallback m_ScanlineBufferCallback = nullptr;
  RowDoneCallback m_RowDoneCallback = nullptr;
  char m_szLastError[256];
};
