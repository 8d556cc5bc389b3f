// Fuzz target of the JBIG2 decoder's embedded-stream entry (the JBIG2Decode data of a PDF image).
// Contract: any input, only a result code; never a crash, a hang or an unbounded allocation.
//
// Input layout: width (2 bytes) and height (2 bytes) of the page, the length of the global
// stream (2 bytes), the global stream, then the page stream. The page is decoded in one call and
// again progressively with a pause after every segment.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fxcodec/fx_jbig2.h"

namespace {

class PauseEveryTime : public IFX_PauseQuery {
 public:
  int ShouldPause() override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  int width = 1 + ((data[0] << 8 | data[1]) % 4096);
  int height = 1 + ((data[2] << 8 | data[3]) % 4096);
  size_t globalSize = (size_t)(data[4] << 8 | data[5]);
  data += 6;
  size -= 6;
  if (globalSize > size) globalSize = size;
  const uint8_t* globals = data;
  const uint8_t* page = data + globalSize;
  uint32_t pageSize = (uint32_t)(size - globalSize);

  static CFX_Jbig2Codec* codec = new CFX_Jbig2Codec;
  int pitch = (width + 31) / 32 * 4;
  std::vector<uint8_t> dest((size_t)pitch * height);
  codec->Decode(width, height, page, pageSize, globals, (uint32_t)globalSize, dest.data(), pitch);

  PauseEveryTime pause;
  CFX_Jbig2ProgressiveState* state = codec->CreateContext();
  int status = codec->StartDecode(state, width, height, page, pageSize, globals,
                                  (uint32_t)globalSize, dest.data(), pitch, &pause);
  // Each round decodes at least one segment, and the data holds fewer segments than bytes.
  for (size_t rounds = 0; status == FXCODEC_JBIG2_TOBECONTINUE && rounds <= size; ++rounds)
    status = codec->ContinueDecode(state, &pause);
  codec->DestroyContext(state);
  return 0;
}
