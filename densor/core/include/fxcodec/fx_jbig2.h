// The JBIG2 codec module: decodes JBIG2 images (ITU-T T.88), either the data of a PDF image stream
// filtered with JBIG2Decode (with its optional stream of global segments) or a stand-alone JBIG2
// file, in one call or progressively with a pause object.
//
// Ownership. An embedded decode writes into the caller's destination and never keeps it. A file
// decode hands out the page as a block from the core allocator (FX_Free it). Progressive file
// decoding hands the page out at the first pause already; from then on the block belongs to the
// caller, and every later StartLoadFile/ContinueDecode return rewrites the caller's width, height,
// pitch and buffer variables, because a page of unknown height moves when it grows. Use the values
// of the latest return; a failed or abandoned decoding leaves the block (as last reported) with the
// caller too.
#pragma once

#include <stdint.h>

#include "fxcodec/fx_codec.h"

class CFX_Jbig2Decoder;
class CFX_Jbig2Bitmap;

// Status codes of the progressive operations.
enum {
  FXCODEC_JBIG2_FAILED = -1,
  FXCODEC_JBIG2_TOBECONTINUE = 3,
  FXCODEC_JBIG2_FINISHED = 4,
  FXCODEC_JBIG2_OUTOFMEMORY = 5,
  FXCODEC_JBIG2_NOSTATE = 10,
};

// State of one progressive decoding (CreateContext makes it zero-filled).
struct CFX_Jbig2ProgressiveState {
  int m_Reserved;
  int m_Width;
  int m_Height;
  const uint8_t* m_pSrcData;
  uint32_t m_SrcSize;
  const uint8_t* m_pGlobalData;
  uint32_t m_GlobalSize;
  uint8_t* m_pDestBuf;
  int m_DestPitch;
  int m_bFileDecode;
  IFX_PauseQuery* m_pPause;
  CFX_Jbig2Decoder* m_pDecoder;
  CFX_Jbig2Bitmap* m_pPageImage;
  // File decoding: the whole file, and the caller's output variables refreshed at every return.
  uint8_t* m_pFileData;
  int* m_pOutWidth;
  int* m_pOutHeight;
  int* m_pOutPitch;
  uint8_t** m_ppOutBuffer;
};

class CFX_Jbig2Codec : public CFX_CodecModule {
 public:
  CFX_Jbig2Codec();
  ~CFX_Jbig2Codec() override;

  // Decodes the first page of a JBIG2 file. Nonzero on success; the page (1 is black) is a block
  // of height * pitch bytes that the caller frees with FX_Free.
  virtual int LoadFile(IFX_FileRead* file, int* width, int* height, int* pitch, uint8_t** buffer);

  // Decodes an embedded stream into dest (pitch bytes per row, cleared first). The output follows
  // the PDF sample convention: 1 is white. Nonzero on success.
  virtual int Decode(int width, int height, const uint8_t* data, uint32_t size,
                     const uint8_t* globalData, uint32_t globalSize, uint8_t* dest, int pitch);

  virtual CFX_Jbig2ProgressiveState* CreateContext();
  virtual int StartLoadFile(CFX_Jbig2ProgressiveState* state, IFX_FileRead* file, int* width,
                            int* height, int* pitch, uint8_t** buffer, IFX_PauseQuery* pause);
  virtual int StartDecode(CFX_Jbig2ProgressiveState* state, int width, int height,
                          const uint8_t* data, uint32_t size, const uint8_t* globalData,
                          uint32_t globalSize, uint8_t* dest, int pitch, IFX_PauseQuery* pause);
  virtual int ContinueDecode(CFX_Jbig2ProgressiveState* state, IFX_PauseQuery* pause);
  virtual void DestroyContext(CFX_Jbig2ProgressiveState* state);

  // The file entries over bytes already in memory (data stays the caller's).
  int LoadFileData(const uint8_t* data, uint32_t size, int* width, int* height, int* pitch,
                   uint8_t** buffer);
  int StartLoadFileData(CFX_Jbig2ProgressiveState* state, const uint8_t* data, uint32_t size,
                        int* width, int* height, int* pitch, uint8_t** buffer,
                        IFX_PauseQuery* pause);

  CFX_Jbig2Allocator* GetAllocator() const { return m_pAllocator; }

 private:
  int FinishFile(CFX_Jbig2ProgressiveState* state);
  void ReportFilePage(CFX_Jbig2ProgressiveState* state);

  CFX_Jbig2Allocator* m_pAllocator;
};
