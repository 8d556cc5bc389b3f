// Contract: any input, never a crash, a hang or an unbounded allocation. ASCII85 decoding, and
// encoding the input and decoding it back.
#include <cstring>

#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fuzz_codec_common.h"
#include "fxcodec/fx_codec_basic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FX_LPBYTE out = nullptr;
  FX_DWORD out_size = 0;
  A85Decode(data, static_cast<FX_DWORD>(size), out, out_size);
  FX_Free(out);
  uint8_t* enc = nullptr;
  uint32_t enc_size = 0;
  if (FuzzRegistry()->GetBasicModule()->A85Encode(data, static_cast<uint32_t>(size), &enc, &enc_size)) {
    A85Decode(enc, enc_size, out, out_size);
    if (out_size != size || (size && memcmp(out, data, size) != 0))
      __builtin_trap();  // our own output must decode to the input
    FX_Free(out);
    FX_Free(enc);
  }
  return 0;
}
