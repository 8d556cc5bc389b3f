// A client for the progressive BMP and GIF decoders in the fuzz targets: it holds the whole input
// and feeds it in pieces of a size taken from the input itself, repositioning when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct FuzzImageClient {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t chunk = 1;
  size_t pos = 0;
  size_t piece_start = 0;
  std::vector<uint8_t> piece;

  // The next piece: the unread rest of the last one, then up to `chunk` new bytes.
  bool Next(const uint8_t* left, uint32_t left_size) {
    if (pos >= size)
      return false;
    size_t n = size - pos < chunk ? size - pos : chunk;
    std::vector<uint8_t> next(left, left + left_size);
    next.insert(next.end(), data + pos, data + pos + n);
    piece_start = pos - left_size;
    pos += n;
    piece.swap(next);
    return true;
  }
  bool Seek(size_t offset) {
    if (offset > size)
      return false;
    pos = offset;
    piece.clear();
    return Next(nullptr, 0);
  }
};

// Runs step until it stops asking for input, feeding the decoder's context as it asks.
template <typename Module, typename Context, typename Step>
int FuzzFeedLoop(Module* module, Context* ctx, FuzzImageClient& client, Step step) {
  int ret;
  while ((ret = step()) == 2) {
    const uint8_t* left = nullptr;
    uint32_t n = module->GetAvailableInput(ctx, &left);
    if (!client.Next(left, n))
      break;
    module->InputData(ctx, client.piece.data(), static_cast<uint32_t>(client.piece.size()));
  }
  return ret;
}
