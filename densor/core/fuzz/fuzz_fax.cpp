// Contract: any input, never a crash, a hang or an unbounded allocation. CCITT fax data with its
// parameters (K, EndOfLine, EncodedByteAlign, BlackIs1, Columns, Rows) taken from the first
// bytes, through the scanline decoder and the Group 4 image decoder that JBIG2 uses.
#include <vector>

#include "fuzz_codec_common.h"
#include "fxcodec/fx_codec_fax.h"
#include "fxcodec/fx_codec_linedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t flags = TakeByte(data, size);
  int columns = 1 + TakeByte(data, size) * 8 + TakeByte(data, size) % 8;
  int rows = 1 + TakeByte(data, size);
  int k = (flags & 3) == 0 ? -1 : (flags & 3) == 1 ? 0 : 2;
  CFX_LineDecoder* decoder = FuzzRegistry()->GetFaxModule()->CreateDecoder(
      data, static_cast<uint32_t>(size), columns, rows, k, flags & 4, flags & 8, flags & 16, columns, rows);
  if (decoder) {
    for (int y = 0; y < rows; ++y)
      decoder->GetScanline(y);
    decoder->GetSourceOffset();
    delete decoder;
  }
  int pitch = (columns + 7) / 8;
  std::vector<uint8_t> image(static_cast<size_t>(pitch) * rows);
  int bitpos = 0;
  FaxDecodeG4Image(nullptr, data, static_cast<uint32_t>(size), &bitpos, image.data(), columns, rows, pitch);
  return 0;
}
