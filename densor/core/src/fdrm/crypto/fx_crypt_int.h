// Byte-order helpers and message padding shared by the hash and cipher sources.
#pragma once

#include <cstdint>

namespace fx_crypt {

inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Merkle-Damgard finishing: one 0x80 byte, zeros up to the length field's place in the block,
// then the length field (already encoded by the caller).
template <typename Ctx, typename Update>
void PadMessage(Ctx* ctx, Update update, uint32_t held, uint32_t blockSize, const uint8_t* lengthField,
                uint32_t lengthSize) {
  static const uint8_t kPadding[128] = {0x80};
  const uint32_t end = blockSize - lengthSize;
  update(ctx, kPadding, held < end ? end - held : blockSize + end - held);
  update(ctx, lengthField, lengthSize);
}

// Start, one update and finish over a context on the stack.
template <typename Ctx, typename Start, typename Update, typename Finish>
void OneShot(Start start, Update update, Finish finish, const void* data, uint32_t length,
             uint8_t* digest) {
  Ctx ctx;
  start(&ctx);
  update(&ctx, data, length);
  finish(&ctx, digest);
}

}  // namespace fx_crypt
