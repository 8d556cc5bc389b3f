// The BMP module: a progressive BMP decoder of this library's own. The client feeds the file in
// pieces (InputData), repositions its input when the decoder asks for the pixel data's offset,
// and receives decoded rows through a callback. Operations return 1 when done, 2 when they need
// more input (the unread bytes of the piece, GetAvailableInput, must come again at the front of
// the next piece) and 0 on error, with the reason in GetLastError.
//
// Rows handed out: 1 byte per pixel (palette index) for 1-, 4- and 8-bit images, blue, green,
// red for 16- and 24-bit images, the stored 4 bytes for 32-bit images.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

struct FXBMP_Context;

class CFX_BmpCodec : public CFX_CodecModule {
 public:
  // The pixel data starts at offset: the client continues its input there (calling InputData,
  // possibly from inside the callback) and returns nonzero, or returns 0 when it cannot.
  typedef int (*ImagePositionCallback)(void* client, uint32_t offset);
  // A decoded row; row_number counts from the top of the image.
  typedef void (*RowCallback)(void* client, int row_number, const uint8_t* row);

  CFX_BmpCodec();
  ~CFX_BmpCodec() override;

  virtual const char* GetLastError();
  virtual FXBMP_Context* Start(void* client);
  virtual void Finish(FXBMP_Context* ctx);
  virtual uint32_t GetAvailableInput(FXBMP_Context* ctx, const uint8_t** avail_buf);
  // The piece is not copied: it must stay valid while the decoder reads it.
  virtual void InputData(FXBMP_Context* ctx, const uint8_t* data, uint32_t size);
  // Palette entries are 0x00RRGGBB; the palette belongs to the context. With an attribute: unit 3
  // (per metre), the resolutions and the compression.
  virtual int ReadHeader(FXBMP_Context* ctx, int* width, int* height, int* top_down, int* components,
                         int* pal_num, const uint32_t** palette, CFX_ImageAttribute* pAttribute);
  virtual int LoadImage(FXBMP_Context* ctx);

  void SetCallbacks(ImagePositionCallback image_position, RowCallback row) {
    m_ImagePositionCallback = image_position;
    m_RowCallback = row;
  }

 private:
  friend struct FXBMP_Context;
  ImagePositionCallback m_ImagePositionCallback = nullptr;
  RowCallback m_RowCallback = nullptr;
  char m_szLastError[256];
};
