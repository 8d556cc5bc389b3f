// Contract: any input, never a crash, a hang or an unbounded allocation. The BMP decoder reads a
// file fed in pieces (the first input byte picks their size) and hands out its rows.
#include "fuzz_codec_common.h"
#include "fuzz_image_client.h"
#include "fxcodec/fx_codec_bmp.h"

namespace {

struct BmpClient {
  CFX_BmpCodec* module;
  FXBMP_Context* ctx;
  FuzzImageClient feed;
  uint32_t checksum;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFX_BmpCodec* module = FuzzRegistry()->GetBmpModule();
  BmpClient client{module, nullptr, FuzzImageClient(), 0};
  client.feed.chunk = 1 + TakeByte(data, size) * 16u;
  client.feed.data = data;
  client.feed.size = size;
  module->SetCallbacks(
      [](void* p, uint32_t offset) -> int {
        BmpClient* c = static_cast<BmpClient*>(p);
        if (!c->feed.Seek(offset))
          return 0;
        c->module->InputData(c->ctx, c->feed.piece.data(), static_cast<uint32_t>(c->feed.piece.size()));
        return 1;
      },
      [](void* p, int row, const uint8_t* buf) {
        // Touch the row's first byte so that a bad row pointer shows.
        static_cast<BmpClient*>(p)->checksum += static_cast<uint32_t>(row) + buf[0];
      });
  client.ctx = module->Start(&client);
  if (!client.ctx)
    return 0;
  int width, height, top_down, comps, pal_num;
  const uint32_t* palette;
  int ret = FuzzFeedLoop(module, client.ctx, client.feed, [&] {
    return module->ReadHeader(client.ctx, &width, &height, &top_down, &comps, &pal_num, &palette, nullptr);
  });
  if (ret == 1)
    FuzzFeedLoop(module, client.ctx, client.feed, [&] { return module->LoadImage(client.ctx); });
  module->Finish(client.ctx);
  return 0;
}
