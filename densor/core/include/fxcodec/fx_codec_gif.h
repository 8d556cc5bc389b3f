// The GIF module: a progressive GIF decoder of this library's own. The client feeds the file in
// pieces (InputData), tells the decoder where each piece lies in the file, repositions its input
// at a frame's image data when asked, supplies memory for local colour tables and receives
// decoded rows (one palette index per pixel) through a callback. Operations return 1 when done,
// 2 when they need more input (the unread bytes of the piece, GetAvailableInput, must come again
// at the front of the next piece) and 0 on error, with the reason in GetLastError.
//
// Order of use: ReadHeader, LoadFrameInfo until it returns 1 (the trailer), then LoadFrame for
// each wanted frame.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

struct FXGIF_Context;

class CFX_GifCodec : public CFX_CodecModule {
 public:
  // Stores the file offset of the current input piece in *position.
  typedef void (*RecordPositionCallback)(void* client, uint32_t* position);
  // Memory of size bytes for the local colour table of a frame (owned by the client), or null.
  typedef uint8_t* (*LocalPaletteCallback)(void* client, int frame_num, uint32_t size);
  // A frame's image data starts at data_position: the client continues its input there (calling
  // InputData, possibly from inside the callback) and returns nonzero, or 0 when it cannot.
  // The rectangle is (left, top, right, bottom); palette entries 0 means the global palette;
  // transparent index -1 means none.
  typedef int (*FramePositionCallback)(void* client, uint32_t data_position, const int* rect, int pal_num,
                                       const uint8_t* palette, int delay, int user_input, int trans_index,
                                       int disposal, int interlace);
  // A decoded row of the frame (frame width bytes); row_number counts from the frame's top.
  typedef void (*RowCallback)(void* client, int row_number, const uint8_t* row);

  CFX_GifCodec();
  ~CFX_GifCodec() override;

  virtual const char* GetLastError();
  virtual FXGIF_Context* Start(void* client);
  virtual void Finish(FXGIF_Context* ctx);
  virtual uint32_t GetAvailableInput(FXGIF_Context* ctx, const uint8_t** avail_buf);
  // The piece is not copied: it must stay valid while the decoder reads it.
  virtual void InputData(FXGIF_Context* ctx, const uint8_t* data, uint32_t size);
  // The global palette (3 bytes per entry, null without one) belongs to the context.
  virtual int ReadHeader(FXGIF_Context* ctx, int* width, int* height, int* pal_num, const uint8_t** palette,
                         int* bg_index, CFX_ImageAttribute* pAttribute);
  virtual int LoadFrameInfo(FXGIF_Context* ctx, int* frame_num);
  virtual int LoadFrame(FXGIF_Context* ctx, int frame, CFX_ImageAttribute* pAttribute);

  void SetCallbacks(RecordPositionCallback record_position, LocalPaletteCallback local_palette,
                    FramePositionCallback frame_position, RowCallback row) {
    m_RecordPositionCallback = record_position;
    m_LocalPaletteCallback = local_palette;
    m_FramePositionCallback = frame_position;
    m_RowCallback = row;
  }

 private:
  friend struct FXGIF_Context;
  RecordPositionCallback m_RecordPositionCallback = nullptr;
  LocalPaletteCallback m_LocalPaletteCallback = nullptr;
  FramePositionCallback m_FramePositionCallback = nullptr;
  RowCallback m_RowCallback = nullptr;
  char m_szLastError[256];
};
