// Generic region decoding (T.88 6.2) with arithmetic or MMR coding, and generic refinement
// region decoding (T.88 6.3). Both also serve the dictionaries, text and halftone regions.
#pragma once

#include "fxcodec/jbig2/jbig2_arith.h"
#include "fxcodec/jbig2/jbig2_bitmap.h"

// Number of contexts of a generic template (0 to 3) and of a refinement template (0 or 1).
inline uint32_t Jbig2GenericContextCount(int gbTemplate) {
  return gbTemplate == 0 ? 65536 : gbTemplate == 1 ? 8192 : 1024;
}
inline uint32_t Jbig2RefinementContextCount(int grTemplate) {
  return grTemplate == 0 ? 8192 : 1024;
}

class CFX_Jbig2GenericRegionProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2GenericRegionProc(CFX_Jbig2Allocator* allocator)
      : CFX_Jbig2Object(allocator) {}

  // Starts arithmetic decoding into the image in the slot (made there when empty); status.
  int StartDecodeArith(CFX_Jbig2Bitmap** image, CFX_Jbig2ArithDecoder* decoder,
                       CFX_Jbig2ArithContext* contexts, IFX_PauseQuery* pause);
  int ContinueDecode(IFX_PauseQuery* pause);
  int DecodeArith(IFX_PauseQuery* pause);
  // Decodes an MMR-coded region from the stream's bit position in one call; status.
  int StartDecodeMmr(CFX_Jbig2Bitmap** image, CFX_Jbig2Stream* stream, IFX_PauseQuery* pause);
  // Whole-region decoding without pause points; null when the image cannot be made.
  CFX_Jbig2Bitmap* DecodeArithWhole(CFX_Jbig2ArithDecoder* decoder,
                                    CFX_Jbig2ArithContext* contexts);
  // True when the AT pixels sit at their nominal places for GBTEMPLATE.
  bool HasNominalAt() const;

  // Parameters (T.88 Table 2).
  int MMR = 0;
  uint32_t GBW = 0;
  uint32_t GBH = 0;
  int GBTEMPLATE = 0;
  int TPGDON = 0;
  int USESKIP = 0;
  const CFX_Jbig2Bitmap* SKIP = nullptr;
  int8_t GBAT[8] = {};
  // Dictionaries stop a region once the data is long used up: what follows is no symbol.
  bool m_bStopOnOverrun = false;

  // Progressive state.
  int m_loopIndex = 0;
  IFX_PauseQuery* m_pPause = nullptr;
  int m_ProssiveStatus = 0;
  CFX_Jbig2Bitmap** m_pImage = nullptr;
  CFX_Jbig2ArithDecoder* m_pArithDecoder = nullptr;
  CFX_Jbig2ArithContext* m_gbContext = nullptr;
  int m_DecodeType = 0;
  int LTP = 0;
  FX_Jbig2Rect m_ReplaceRect = {};
};

class CFX_Jbig2RefinementRegionProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2RefinementRegionProc(CFX_Jbig2Allocator* allocator)
      : CFX_Jbig2Object(allocator) {}

  // New image (without data for a zero size), or null when it cannot be made.
  CFX_Jbig2Bitmap* Decode(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts);

  int GRW = 0;
  int GRH = 0;
  int GRTEMPLATE = 0;
  const CFX_Jbig2Bitmap* GRREFERENCE = nullptr;
  int GRREFERENCEDX = 0;
  int GRREFERENCEDY = 0;
  int TPGRON = 0;
  int8_t GRAT[4] = {};
  bool m_bStopOnOverrun = false;
};
