// Contract: any input, never a crash, a hang or an unbounded allocation. LZW data with either
// EarlyChange setting and a TIFF or PNG predictor.
#include "fuzz_codec_common.h"
#include "fxcodec/fx_codec_flate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t flags = TakeByte(data, size);
  int predictor = (flags & 2) ? 2 : (flags & 4) ? 12 : 0;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  FuzzRegistry()->GetFlateModule()->FlateOrLZWDecode(true, data, static_cast<uint32_t>(size), flags & 1, predictor,
                                                     1 + (flags >> 4) % 4, 8, 1 + (flags >> 3), 0, &out, &out_size);
  FX_Free(out);
  return 0;
}
