// Fuzz target for the JPEG 2000 codec adapter.
// Contract: any input, never a crash, a hang or a leak; the decoder answers with a null decoder or a
// failed decode. Inputs that broke it are kept as small files and replayed by the jpx tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  bool small = false;
  for (int own_colour = 0; own_colour < 2; own_colour++) {
    CFX_JpxCodec codec;
    CFX_JpxDecoder* dec = codec.CreateDecoder(data, (int32_t)size, own_colour);
    if (!dec) return 0;
    uint32_t w = 0, h = 0, comps = 0, colours = 0;
    codec.GetImageInfo(dec, w, h, comps, colours, nullptr);
    uint32_t ch = comps > 3 ? comps : 3;
    // Keep each run small: large canvases are only opened, not decoded.
    small = w && h && ch <= 64 && (uint64_t)w * h * ch <= (4u << 20);
    if (small) {
      std::vector<uint8_t> buf((size_t)w * h * ch);
      uint8_t offsets[64];
      for (int i = 0; i < 64; i++) offsets[i] = (uint8_t)i;
      codec.Decode(dec, buf.data(), (int32_t)(w * ch), false, offsets);
    }
    codec.DestroyDecoder(dec);
  }
  // The one-call entry sizes its own buffer from the channels the decode writes (three for a
  // palette of one component).
  uint32_t w = 0, h = 0, ch = 0;
  uint8_t* out = nullptr;
  if (small && FX_JpxDecodeToBuffer(data, size, false, &w, &h, &ch, &out)) FX_JpxFreeBuffer(out);
  return 0;
}
