// The TIFF module: reading TIFF frames into bitmaps and writing bitmaps as (multi-page) TIFF
// files over the library's streams. TIFF coding is libtiff; this module is the glue.
//
// Reading: CreateDecoder, LoadFrameInfo for the frame wanted (it selects the frame), Decode into a
// bitmap of the frame's size, DestroyDecoder. A 32-bit bitmap takes any frame libtiff can turn
// into RGBA (tiles, CMYK, grey, palette); other bitmaps take striped palette or RGB frames line
// by line. Writing: CreateEncoder with the page count, EncodeFrame per page, DestroyEncoder; or
// EncodeFrames for all at once.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_Bitmap;
class IFX_FileRead;
class IFX_FileWrite;
struct FXTIFF_Context;

class CFX_TiffCodec : public CFX_CodecModule {
 public:
  ~CFX_TiffCodec() override;

  // A reading context over the file (not owned; it must outlive the context), or null.
  virtual FXTIFF_Context* CreateDecoder(IFX_FileRead* pFile);
  virtual int GetFrameCount(FXTIFF_Context* ctx, int* count);
  // Selects the frame; 1 when it exists. With an attribute: resolution, unit and some tags.
  virtual int LoadFrameInfo(FXTIFF_Context* ctx, int frame, int* width, int* height, int* comps, int* bpc,
                            CFX_ImageAttribute* pAttribute);
  virtual int Decode(FXTIFF_Context* ctx, CFX_Bitmap* pBitmap);
  virtual void DestroyDecoder(FXTIFF_Context* ctx);
  // All bitmaps as the pages of one file; 1 when every page was written.
  virtual int EncodeFrames(IFX_FileWrite* pFile, const CFX_Bitmap* const* bitmaps, int count,
                           const CFX_ImageAttribute* const* attributes);
  // A writing context (the file is not owned), or null.
  virtual FXTIFF_Context* CreateEncoder(IFX_FileWrite* pFile, int page_count);
  // Appends one page. On failure the context is destroyed as well and 0 returned.
  virtual int EncodeFrame(FXTIFF_Context* ctx, const CFX_Bitmap* pBitmap, const CFX_ImageAttribute* pAttribute);
  virtual void DestroyEncoder(FXTIFF_Context* ctx);
};
