// Pattern dictionary, halftone region and gray-scale image decoding, arithmetic or MMR.
#pragma once

#include "fxcodec/jbig2/jbig2_decoder.h"

class CFX_Jbig2PatternDictProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2PatternDictProc(CFX_Jbig2Allocator* allocator)
      : CFX_Jbig2Object(allocator) {}

  CFX_Jbig2PatternDict* DecodeArith(CFX_Jbig2ArithDecoder* decoder,
                                    CFX_Jbig2ArithContext* contexts) {
    return Decode(decoder, contexts, nullptr);
  }
  CFX_Jbig2PatternDict* DecodeMmr(CFX_Jbig2Stream* stream) {
    return Decode(nullptr, nullptr, stream);
  }
  // Arithmetic with decoder and contexts, MMR with the stream (HDMMR tells which).
  CFX_Jbig2PatternDict* Decode(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts,
                               CFX_Jbig2Stream* stream);

  int HDMMR = 0;
  uint8_t HDPW = 0;
  uint8_t HDPH = 0;
  uint32_t GRAYMAX = 0;
  int HDTEMPLATE = 0;
};

class CFX_Jbig2GrayScaleProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2GrayScaleProc(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}

  // GSW x GSH gray values, row by row, freed by the caller through the allocator; null when a
  // plane or the array cannot be made.
  uint32_t* DecodeArith(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts) {
    return Decode(decoder, contexts, nullptr);
  }
  uint32_t* DecodeMmr(CFX_Jbig2Stream* stream) { return Decode(nullptr, nullptr, stream); }
  uint32_t* Decode(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts,
                   CFX_Jbig2Stream* stream);

  int GSMMR = 0;
  int GSUSESKIP = 0;
  uint32_t GSBPP = 0;
  uint32_t GSW = 0;
  uint32_t GSH = 0;
  int GSTEMPLATE = 0;
  const CFX_Jbig2Bitmap* GSKIP = nullptr;
};

class CFX_Jbig2HalftoneRegionProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2HalftoneRegionProc(CFX_Jbig2Allocator* allocator)
      : CFX_Jbig2Object(allocator) {}

  CFX_Jbig2Bitmap* DecodeArith(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts) {
    return Decode(decoder, contexts, nullptr);
  }
  CFX_Jbig2Bitmap* DecodeMmr(CFX_Jbig2Stream* stream) { return Decode(nullptr, nullptr, stream); }
  CFX_Jbig2Bitmap* Decode(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts,
                          CFX_Jbig2Stream* stream);

  int HBW = 0;
  int HBH = 0;
  int HMMR = 0;
  int HTEMPLATE = 0;
  uint32_t HNUMPATS = 0;
  CFX_Jbig2Bitmap** HPATS = nullptr;
  int HDEFPIXEL = 0;
  int HCOMBOP = 0;
  int HENABLESKIP = 0;
  uint32_t HGW = 0;
  uint32_t HGH = 0;
  int32_t HGX = 0;
  int32_t HGY = 0;
  uint16_t HRX = 0;
  uint16_t HRY = 0;
  int HPW = 0;
  int HPH = 0;
};
