// Contract: any input, never a crash, a hang or an unbounded allocation. RunLength data through
// the one-shot decoder and the scanline decoder.
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fuzz_codec_common.h"
#include "fxcodec/fx_codec_basic.h"
#include "fxcodec/fx_codec_linedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 1 + TakeByte(data, size);
  int height = 1 + TakeByte(data, size);
  int comps = 1 + TakeByte(data, size) % 4;
  FX_LPBYTE out = nullptr;
  FX_DWORD out_size = 0;
  RunLengthDecode(data, static_cast<FX_DWORD>(size), out, out_size);
  FX_Free(out);
  CFX_LineDecoder* decoder =
      FuzzRegistry()->GetBasicModule()->CreateRunLengthDecoder(data, static_cast<uint32_t>(size), width, height, comps, 8);
  if (decoder) {
    for (int y = 0; y < height; ++y)
      decoder->GetScanline(y);
    delete decoder;
  }
  return 0;
}
