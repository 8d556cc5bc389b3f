// RC4 (ARCFOUR): key schedule and keystream.
#include "fdrm/crypto/fx_crypt.h"

// Starts from the identity permutation and swaps each entry with one picked by the running sum j,
// cycling through the key bytes. An empty key leaves the identity and avoids a modulo by zero.
void FX_ArcFourSetup(FX_ArcFourContext* ctx, const uint8_t* key, uint32_t keyLength) {
  ctx->x = 0;
  ctx->y = 0;
  for (int i = 0; i < 256; ++i)
    ctx->m[i] = i;
  if (keyLength == 0)
    return;
  int j = 0;
  for (int i = 0; i < 256; ++i) {
    int a = ctx->m[i];
    j = (j + a + key[uint32_t(i) % keyLength]) & 0xFF;
    ctx->m[i] = ctx->m[j];
    ctx->m[j] = a;
  }
}

// XORs one keystream byte into each data byte in place and saves x and y, so a later call
// continues the same stream. Encrypting and decrypting are the same operation.
void FX_ArcFourCryptStream(FX_ArcFourContext* ctx, uint8_t* data, uint32_t length) {
  int x = ctx->x;
  int y = ctx->y;
  int* m = ctx->m;
  for (uint32_t i = 0; i < length; ++i) {
    x = (x + 1) & 0xFF;
    int a = m[x];
    y = (y + a) & 0xFF;
    int b = m[y];
    m[x] = b;
    m[y] = a;
    data[i] ^= uint8_t(m[(a + b) & 0xFF]);
  }
  ctx->x = x;
  ctx->y = y;
}

void FX_ArcFourCrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength) {
  FX_ArcFourContext ctx;
  FX_ArcFourSetup(&ctx, key, keyLength);
  FX_ArcFourCryptStream(&ctx, data, length);
}
