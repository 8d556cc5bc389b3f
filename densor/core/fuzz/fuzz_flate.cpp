// Contract: any input, never a crash, a hang or an unbounded allocation. Flate data, with
// predictor parameters taken from the first bytes, through the whole-buffer decoder and the
// scanline decoder.
#include "fuzz_codec_common.h"
#include "fxcodec/fx_codec_flate.h"
#include "fxcodec/fx_codec_linedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFX_FlateCodec* flate = FuzzRegistry()->GetFlateModule();
  const int predictors[] = {0, 1, 2, 10, 11, 12, 13, 14, 15};
  int predictor = predictors[TakeByte(data, size) % 9];
  int colors = 1 + TakeByte(data, size) % 4;
  int bpc = 1 << (TakeByte(data, size) % 5);
  int columns = 1 + TakeByte(data, size) % 64;
  int height = 1 + TakeByte(data, size) % 64;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  flate->FlateOrLZWDecode(false, data, static_cast<uint32_t>(size), 1, predictor, colors, bpc, columns, 0, &out,
                          &out_size);
  FX_Free(out);
  CFX_LineDecoder* decoder = flate->CreateDecoder(data, static_cast<uint32_t>(size), columns, height, colors, bpc,
                                                  predictor, colors, bpc, columns);
  if (decoder) {
    for (int y = 0; y < height; ++y)
      decoder->GetScanline(y);
    decoder->GetScanline(0);
    delete decoder;
  }
  return 0;
}
