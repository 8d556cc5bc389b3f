// Contract: any input, never a crash, a hang or an unbounded allocation. ASCIIHex decoding.
#include "fpdfapi/parser/fpdf_parser_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FX_LPBYTE out = nullptr;
  FX_DWORD out_size = 0;
  HexDecode(data, static_cast<FX_DWORD>(size), out, out_size);
  FX_Free(out);
  return 0;
}
