// Contract: any input, never a crash, a hang or an unbounded allocation. The GIF decoder reads a
// file fed in pieces (the first input byte picks their size), scans its blocks and decodes every
// frame.
#include <vector>

#include "fuzz_codec_common.h"
#include "fuzz_image_client.h"
#include "fxcodec/fx_codec_gif.h"

namespace {

// State the decoder callbacks share through the pointer given to Start: the feed, the palettes it
// was handed, and the current frame's height, which bounds the rows it may report.
struct GifClient {
  CFX_GifCodec* module;
  FXGIF_Context* ctx;
  FuzzImageClient feed;
  std::vector<std::vector<uint8_t>> palettes;
  int frame_height;
  uint32_t checksum;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFX_GifCodec* module = FuzzRegistry()->GetGifModule();
  GifClient client{module, nullptr, FuzzImageClient(), {}, 0, 0};
  // The taken byte b gives pieces of 1 + 16 * b bytes: 0 gives 1, 255 gives 4081.
  client.feed.chunk = 1 + TakeByte(data, size) * 16u;
  client.feed.data = data;
  client.feed.size = size;
  module->SetCallbacks(
      [](void* p, uint32_t* position) {
        *position = static_cast<uint32_t>(static_cast<GifClient*>(p)->feed.piece_start);
      },
      [](void* p, int, uint32_t pal_size) -> uint8_t* {
        GifClient* c = static_cast<GifClient*>(p);
        // Each palette has its own vector, and moving a vector keeps its buffer, so pointers
        // handed out earlier survive later reallocation.
        c->palettes.emplace_back(pal_size);
        return c->palettes.back().data();
      },
      [](void* p, uint32_t position, const int* rect, int, const uint8_t*, int, int, int, int, int) -> int {
        GifClient* c = static_cast<GifClient*>(p);
        c->frame_height = rect[3] - rect[1];
        // Repositions to where the frame's data starts, discarding the current piece; fails past
        // the input's end.
        if (!c->feed.Seek(position))
          return 0;
        c->module->InputData(c->ctx, c->feed.piece.data(), static_cast<uint32_t>(c->feed.piece.size()));
        return 1;
      },
      [](void* p, int row, const uint8_t* buf) {
        GifClient* c = static_cast<GifClient*>(p);
        // Rows stay inside the frame.
        if (row < 0 || row >= c->frame_height)
          __builtin_trap();
        c->checksum += buf[0];
      });
  client.ctx = module->Start(&client);
  if (!client.ctx)
    return 0;
  int width, height, pal_num, bg_index, frames = 0;
  const uint8_t* palette;
  // Header, frame info, then each frame, in that order; each step is fed more input while it
  // returns 2.
  int ret = FuzzFeedLoop(module, client.ctx, client.feed, [&] {
    return module->ReadHeader(client.ctx, &width, &height, &pal_num, &palette, &bg_index, nullptr);
  });
  if (ret == 1)
    ret = FuzzFeedLoop(module, client.ctx, client.feed, [&] { return module->LoadFrameInfo(client.ctx, &frames); });
  // At most 64 frames are decoded, whatever the file claims.
  for (int i = 0; ret == 1 && i < frames && i < 64; ++i)
    ret = FuzzFeedLoop(module, client.ctx, client.feed, [&] { return module->LoadFrame(client.ctx, i, nullptr); });
  module->Finish(client.ctx);
  return 0;
}
