// SHA-1, SHA-256, SHA-384 and SHA-512 as in FIPS 180-4.
#include "fdrm/crypto/fx_crypt.h"

#include <cstring>

#include "fdrm/crypto/fx_crypt_int.h"

namespace {

using fx_crypt::LoadBE32;
using fx_crypt::StoreBE32;

// Reads two big-endian halves, high word first.
inline uint64_t LoadBE64(const uint8_t* p) {
  return uint64_t(LoadBE32(p)) << 32 | LoadBE32(p + 4);
}

inline void StoreBE64(uint8_t* p, uint64_t v) {
  StoreBE32(p, uint32_t(v >> 32));
  StoreBE32(p + 4, uint32_t(v));
}

// n must be 1 to 31 (1 to 63 for Rotr64), because a shift by the full width is undefined; every
// caller in this file passes a constant in that range.
inline uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t Rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Shared buffering of the three hashes: complete a held partial block, run whole blocks straight
// from the caller's data, keep the rest. Returns the new count of held bytes.
template <size_t kBlock, typename Transform>
uint32_t FeedBlocks(uint8_t* buffer, uint32_t held, const uint8_t* input, uint32_t length,
                    Transform transform) {
  if (length == 0)
    return held;
  // A held partial block is completed first; if the input cannot fill it, the bytes are only
  // appended.
  if (held) {
    uint32_t room = uint32_t(kBlock) - held;
    if (length < room) {
      memcpy(buffer + held, input, length);
      return held + length;
    }
    memcpy(buffer + held, input, room);
    transform(buffer);
    input += room;
    length -= room;
  }
  // Whole blocks are hashed straight from the caller's data and the remainder is kept. Example
  // with 64-byte blocks: held 60 and length 10 copies 4 bytes, hashes the buffer, runs no whole
  // block, keeps 6 and returns 6.
  for (; length >= kBlock; input += kBlock, length -= uint32_t(kBlock))
    transform(input);
  memcpy(buffer, input, length);
  return length;
}

// SHA-1 and SHA-256 end alike: pad, append the length in bits as 64 bits big-endian, write the
// state words big-endian.
template <typename Ctx, typename Update>
void Finish32(Ctx* ctx, Update update, uint32_t held, uint32_t bytesHigh, uint32_t bytesLow,
              const uint32_t* state, int words, uint8_t* digest) {
  // The bit count is the 64-bit byte count times 8, so the high word takes bytesHigh shifted left
  // 3 plus the top 3 bits of bytesLow. Example: bytesLow 0x20000000 gives high word 1 and low word
  // 0.
  uint8_t lengthBytes[8];
  StoreBE32(lengthBytes, (bytesHigh << 3) | (bytesLow >> 29));
  StoreBE32(lengthBytes + 4, bytesLow << 3);
  // The length is encoded before padding because padding goes through update, which advances the
  // counters; the final block is transformed inside that update. With 60 bytes held, the pad is 60
  // bytes, so the length ends a second block (60 + 60 + 8 = 128).
  fx_crypt::PadMessage(ctx, update, held, 64, lengthBytes, 8);
  for (int i = 0; i < words; ++i)
    StoreBE32(digest + 4 * i, state[i]);
}

// ---- SHA-1 ----

void Sha1Transform(uint32_t h[5], const uint8_t block[64]) {
  // Expands the 16 message words to 80, each the XOR of four earlier ones rotated left by 1.
  uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = LoadBE32(block + 4 * t);
  for (int t = 16; t < 80; ++t)
    w[t] = Rotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // Runs four stages of 20 rounds, each with its own function and constant: choose, parity,
  // majority, then parity again.
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    // The new a is the rotated a plus the stage function, e, the constant and the message word;
    // the other words move down one place, with b rotated left by 30.
    uint32_t temp = Rotl32(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = Rotl32(b, 30);
    b = a;
    a = temp;
  }
  // The block's result is added into the chaining state rather than stored over it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// ---- SHA-256 ----

#define S256_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// CH picks y where x is set and z elsewhere, and MAJ gives the majority bit; both use fewer
// operations than the plain forms.
#define S256_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
// The big sigmas mix the working variables in each round; the small sigmas (SSIG) mix message
// words in the schedule.
#define S256_BSIG0(x) (Rotr32(x, 2) ^ Rotr32(x, 13) ^ Rotr32(x, 22))
#define S256_BSIG1(x) (Rotr32(x, 6) ^ Rotr32(x, 11) ^ Rotr32(x, 25))
#define S256_SSIG0(x) (Rotr32(x, 7) ^ Rotr32(x, 18) ^ ((x) >> 3))
#define S256_SSIG1(x) (Rotr32(x, 17) ^ Rotr32(x, 19) ^ ((x) >> 10))
// Message word t (t >= 16) computed in a 16-word ring.
#define S256_W(t) \
  (w[(t) & 15] += S256_SSIG1(w[((t) - 2) & 15]) + w[((t) - 7) & 15] + S256_SSIG0(w[((t) - 15) & 15]))
// Performs one round without moving the eight variables: it adds t1 into d and puts t1 + t2 into
// h, which become the new e and a. Callers rotate the argument names by one per round, so after
// every 8 rounds, and thus after all 64, a to h are back under their own names.
#define S256_ROUND(a, b, c, d, e, f, g, h, x, k)          \
  do {                                                    \
    uint32_t t1 = (h) + S256_BSIG1(e) + S256_CH(e, f, g) + (k) + (x); \
    uint32_t t2 = S256_BSIG0(a) + S256_MAJ(a, b, c);      \
    (d) += t1;                                            \
    (h) = t1 + t2;                                        \
  } while (0)

void Sha256Transform(uint32_t state[8], const uint8_t block[64]) {
  // Only a 16-word ring of message words is kept, and S256_W replaces word t - 16 with word t. For
  // t = 16, w[0] gains SSIG1(w[14]) + w[9] + SSIG0(w[1]).
  uint32_t w[16];
  for (int i = 0; i < 16; ++i)
    w[i] = LoadBE32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

  S256_ROUND(a, b, c, d, e, f, g, h, w[0], 0x428a2f98);
  S256_ROUND(h, a, b, c, d, e, f, g, w[1], 0x71374491);
  S256_ROUND(g, h, a, b, c, d, e, f, w[2], 0xb5c0fbcf);
  S256_ROUND(f, g, h, a, b, c, d, e, w[3], 0xe9b5dba5);
  S256_ROUND(e, f, g, h, a, b, c, d, w[4], 0x3956c25b);
  S256_ROUND(d, e, f, g, h, a, b, c, w[5], 0x59f111f1);
  S256_ROUND(c, d, e, f, g, h, a, b, w[6], 0x923f82a4);
  S256_ROUND(b, c, d, e, f, g, h, a, w[7], 0xab1c5ed5);
  S256_ROUND(a, b, c, d, e, f, g, h, w[8], 0xd807aa98);
  S256_ROUND(h, a, b, c, d, e, f, g, w[9], 0x12835b01);
  S256_ROUND(g, h, a, b, c, d, e, f, w[10], 0x243185be);
  S256_ROUND(f, g, h, a, b, c, d, e, w[11], 0x550c7dc3);
  S256_ROUND(e, f, g, h, a, b, c, d, w[12], 0x72be5d74);
  S256_ROUND(d, e, f, g, h, a, b, c, w[13], 0x80deb1fe);
  S256_ROUND(c, d, e, f, g, h, a, b, w[14], 0x9bdc06a7);
  S256_ROUND(b, c, d, e, f, g, h, a, w[15], 0xc19bf174);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(16), 0xe49b69c1);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(17), 0xefbe4786);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(18), 0x0fc19dc6);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(19), 0x240ca1cc);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(20), 0x2de92c6f);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(21), 0x4a7484aa);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(22), 0x5cb0a9dc);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(23), 0x76f988da);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(24), 0x983e5152);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(25), 0xa831c66d);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(26), 0xb00327c8);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(27), 0xbf597fc7);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(28), 0xc6e00bf3);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(29), 0xd5a79147);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(30), 0x06ca6351);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(31), 0x14292967);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(32), 0x27b70a85);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(33), 0x2e1b2138);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(34), 0x4d2c6dfc);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(35), 0x53380d13);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(36), 0x650a7354);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(37), 0x766a0abb);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(38), 0x81c2c92e);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(39), 0x92722c85);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(40), 0xa2bfe8a1);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(41), 0xa81a664b);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(42), 0xc24b8b70);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(43), 0xc76c51a3);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(44), 0xd192e819);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(45), 0xd6990624);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(46), 0xf40e3585);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(47), 0x106aa070);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(48), 0x19a4c116);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(49), 0x1e376c08);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(50), 0x2748774c);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(51), 0x34b0bcb5);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(52), 0x391c0cb3);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(53), 0x4ed8aa4a);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(54), 0x5b9cca4f);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(55), 0x682e6ff3);
  S256_ROUND(a, b, c, d, e, f, g, h, S256_W(56), 0x748f82ee);
  S256_ROUND(h, a, b, c, d, e, f, g, S256_W(57), 0x78a5636f);
  S256_ROUND(g, h, a, b, c, d, e, f, S256_W(58), 0x84c87814);
  S256_ROUND(f, g, h, a, b, c, d, e, S256_W(59), 0x8cc70208);
  S256_ROUND(e, f, g, h, a, b, c, d, S256_W(60), 0x90befffa);
  S256_ROUND(d, e, f, g, h, a, b, c, S256_W(61), 0xa4506ceb);
  S256_ROUND(c, d, e, f, g, h, a, b, S256_W(62), 0xbef9a3f7);
  S256_ROUND(b, c, d, e, f, g, h, a, S256_W(63), 0xc67178f2);

  // Adds into the chaining state, as SHA-1 does.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#undef S256_CH
#undef S256_MAJ
#undef S256_BSIG0
#undef S256_BSIG1
#undef S256_SSIG0
#undef S256_SSIG1
#undef S256_W
#undef S256_ROUND

// ---- SHA-384 / SHA-512 ----
// The constants stay as text and are read when used: once per update, which serves every block
// of it (the revision 6 password hash feeds these hashes some kilobytes per round).

const char* const kSha512RoundConstants[80] = {
    "428a2f98d728ae22", "7137449123ef65cd", "b5c0fbcfec4d3b2f", "e9b5dba58189dbbc",
    "3956c25bf348b538", "59f111f1b605d019", "923f82a4af194f9b", "ab1c5ed5da6d8118",
    "d807aa98a3030242", "12835b0145706fbe", "243185be4ee4b28c", "550c7dc3d5ffb4e2",
    "72be5d74f27b896f", "80deb1fe3b1696b1", "9bdc06a725c71235", "c19bf174cf692694",
    "e49b69c19ef14ad2", "efbe4786384f25e3", "0fc19dc68b8cd5b5", "240ca1cc77ac9c65",
    "2de92c6f592b0275", "4a7484aa6ea6e483", "5cb0a9dcbd41fbd4", "76f988da831153b5",
    "983e5152ee66dfab", "a831c66d2db43210", "b00327c898fb213f", "bf597fc7beef0ee4",
    "c6e00bf33da88fc2", "d5a79147930aa725", "06ca6351e003826f", "142929670a0e6e70",
    "27b70a8546d22ffc", "2e1b21385c26c926", "4d2c6dfc5ac42aed", "53380d139d95b3df",
    "650a73548baf63de", "766a0abb3c77b2a8", "81c2c92e47edaee6", "92722c851482353b",
    "a2bfe8a14cf10364", "a81a664bbc423001", "c24b8b70d0f89791", "c76c51a30654be30",
    "d192e819d6ef5218", "d69906245565a910", "f40e35855771202a", "106aa07032bbd1b8",
    "19a4c116b8d2d0c8", "1e376c085141ab53", "2748774cdf8eeb99", "34b0bcb5e19b48a8",
    "391c0cb3c5c95a63", "4ed8aa4ae3418acb", "5b9cca4f7763e373", "682e6ff3d6b2b8a3",
    "748f82ee5defb2fc", "78a5636f43172f60", "84c87814a1f0ab72", "8cc702081a6439ec",
    "90befffa23631e28", "a4506cebde82bde9", "bef9a3f7b2c67915", "c67178f2e372532b",
    "ca273eceea26619c", "d186b8c721c0c207", "eada7dd6cde0eb1e", "f57d4f7fee6ed178",
    "06f067aa72176fba", "0a637dc5a2c898a6", "113f9804bef90dae", "1b710b35131c471b",
    "28db77f523047d84", "32caab7b40c72493", "3c9ebe0a15c9bebc", "431d67c49c100d4c",
    "4cc5d4becb3e42b6", "597f299cfc657e2a", "5fcb6fab3ad6faec", "6c44198c4a475817",
};

// SHA-384's initial state words, held as hex text and parsed by Sha512Begin.
const char* const kSha384Initial[8] = {
    "cbbb9d5dc1059ed8", "629a292a367cd507", "9159015a3070dd17", "152fecd8f70e5939",
    "67332667ffc00b31", "8eb44a8768581511", "db0c2e0d64f98fa7", "47b5481dbefa4fa4",
};

// SHA-512's initial state words, in the same form.
const char* const kSha512Initial[8] = {
    "6a09e667f3bcc908", "bb67ae8584caa73b", "3c6ef372fe94f82b", "a54ff53a5f1d36f1",
    "510e527fade682d1", "9b05688c2b3e6c1f", "1f83d9abfb41bd6b", "5be0cd19137e2179",
};

// Has the same structure as SHA-256, on 64-bit words with 80 rounds and a full 80-word schedule. k
// is the already parsed constant table, passed in so that parsing happens once per update rather
// than once per block.
void Sha512Transform(uint64_t state[8], const uint64_t k[80], const uint8_t block[128]) {
  uint64_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = LoadBE64(block + 8 * t);
  for (int t = 16; t < 80; ++t) {
    uint64_t s0 = Rotr64(w[t - 15], 1) ^ Rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
    uint64_t s1 = Rotr64(w[t - 2], 19) ^ Rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 80; ++t) {
    uint64_t s1 = Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41);
    uint64_t ch = (e & f) ^ (~e & g);
    uint64_t t1 = h + s1 + ch + k[t] + w[t];
    uint64_t s0 = Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39);
    uint64_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint64_t t2 = s0 + maj;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Clears the 128-bit byte count (total[1] high, total[0] low) and parses the eight initial words.
// SHA-384 and SHA-512 differ only here and in how many words Sha512End writes.
void Sha512Begin(FX_SHA512Context* ctx, const char* const initial[8]) {
  ctx->total[0] = ctx->total[1] = 0;
  for (int i = 0; i < 8; ++i)
    ctx->state[i] = FX_ParseHex64(initial[i]);
}

// The length field is the 128-bit bit count: the byte count shifted left 3, with the top 3 bits of
// total[0] moving into the high half. Held bytes are total[0] mod 128, and the 16-byte length
// fills the end of a block, so padding runs up to byte 112. words is 6 for SHA-384 (48 bytes) and
// 8 for SHA-512.
void Sha512End(FX_SHA512Context* ctx, uint8_t* digest, int words) {
  uint8_t lengthBytes[16];
  StoreBE64(lengthBytes, (ctx->total[1] << 3) | (ctx->total[0] >> 61));
  StoreBE64(lengthBytes + 8, ctx->total[0] << 3);
  fx_crypt::PadMessage(ctx, FX_SHA512Update, uint32_t(ctx->total[0] & 0x7F), 128, lengthBytes, 16);
  for (int i = 0; i < words; ++i)
    StoreBE64(digest + 8 * i, ctx->state[i]);
}

}  // namespace

// Reads at most 16 hex digits in either case and stops early at the end of the text or at any
// other character, returning the value read so far. Example: "1f" gives 31 and "1g" gives 1.
uint64_t FX_ParseHex64(const char* text) {
  uint64_t value = 0;
  for (int i = 0; i < 16 && text[i]; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    // Digits shift in from the right, so the first one read is the most significant; 16 digits
    // fill exactly 64 bits.
    value = value << 4 | uint64_t(digit);
  }
  return value;
}

// ---- SHA-1 ----

void FX_SHA1Start(FX_SHA1Context* ctx) {
  ctx->h[0] = 0x67452301;
  ctx->h[1] = 0xefcdab89;
  ctx->h[2] = 0x98badcfe;
  ctx->h[3] = 0x10325476;
  ctx->h[4] = 0xc3d2e1f0;
  // Clears the held-byte count and the 64-bit byte count (countHigh:countLow).
  ctx->held = 0;
  ctx->countHigh = ctx->countLow = 0;
}

void FX_SHA1Update(FX_SHA1Context* ctx, const void* data, uint32_t length) {
  // The byte count carries into countHigh when the low word wraps; for example, countLow
  // 0xFFFFFFF0 plus 0x20 gives low 0x10 and one carry.
  uint32_t low = ctx->countLow + length;
  if (low < ctx->countLow)
    ++ctx->countHigh;
  ctx->countLow = low;
  // SHA-1 keeps its held bytes in a separate field, updated from FeedBlocks' result.
  ctx->held = FeedBlocks<64>(ctx->block, ctx->held, static_cast<const uint8_t*>(data), length,
                             [ctx](const uint8_t* b) { Sha1Transform(ctx->h, b); });
}

void FX_SHA1Finish(FX_SHA1Context* ctx, uint8_t digest[20]) {
  // Padding goes back through FX_SHA1Update and changes the counts and buffer, so FX_SHA1Start
  // must run before the context hashes again.
  Finish32(ctx, FX_SHA1Update, ctx->held, ctx->countHigh, ctx->countLow, ctx->h, 5, digest);
}

void FX_SHA1Digest(const void* data, uint32_t length, uint8_t digest[20]) {
  fx_crypt::OneShot<FX_SHA1Context>(FX_SHA1Start, FX_SHA1Update, FX_SHA1Finish, data, length, digest);
}

// ---- SHA-256 ----

void FX_SHA256Start(FX_SHA256Context* ctx) {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Held bytes are derived from the byte count, so clearing it is enough.
  ctx->total[0] = ctx->total[1] = 0;
  memcpy(ctx->state, kInitial, sizeof(kInitial));
}

void FX_SHA256Update(FX_SHA256Context* ctx, const void* data, uint32_t length) {
  if (length == 0)
    return;
  // Held bytes are the count mod 64, read before the count grows; a wrap of the low word carries
  // into total[1].
  uint32_t held = ctx->total[0] & 0x3F;
  ctx->total[0] += length;
  if (ctx->total[0] < length)
    ++ctx->total[1];
  FeedBlocks<64>(ctx->buffer, held, static_cast<const uint8_t*>(data), length,
                 [ctx](const uint8_t* b) { Sha256Transform(ctx->state, b); });
}

// Passes the count mod 64 as the held bytes, plus both count words; the digest is the 8 state
// words.
void FX_SHA256Finish(FX_SHA256Context* ctx, uint8_t digest[32]) {
  Finish32(ctx, FX_SHA256Update, ctx->total[0] & 0x3F, ctx->total[1], ctx->total[0], ctx->state, 8,
           digest);
}

void FX_SHA256Digest(const void* data, uint32_t length, uint8_t digest[32]) {
  fx_crypt::OneShot<FX_SHA256Context>(FX_SHA256Start, FX_SHA256Update, FX_SHA256Finish, data, length, digest);
}

// ---- SHA-384 / SHA-512 ----

void FX_SHA384Start(FX_SHA512Context* ctx) { Sha512Begin(ctx, kSha384Initial); }
void FX_SHA512Start(FX_SHA512Context* ctx) { Sha512Begin(ctx, kSha512Initial); }

// Follows the same flow as SHA-256 with 128-byte blocks: held bytes are the count mod 128, and a
// wrap of total[0] carries into total[1].
void FX_SHA512Update(FX_SHA512Context* ctx, const void* data, uint32_t length) {
  if (length == 0)
    return;
  uint32_t held = uint32_t(ctx->total[0] & 0x7F);
  ctx->total[0] += length;
  if (ctx->total[0] < length)
    ++ctx->total[1];
  uint64_t k[80];
  for (int t = 0; t < 80; ++t)
    k[t] = FX_ParseHex64(kSha512RoundConstants[t]);
  FeedBlocks<128>(ctx->buffer, held, static_cast<const uint8_t*>(data), length,
                  [ctx, &k](const uint8_t* b) { Sha512Transform(ctx->state, k, b); });
}

// Both finish through Sha512End; SHA-384 writes only the first six state words.
void FX_SHA384Finish(FX_SHA512Context* ctx, uint8_t digest[48]) { Sha512End(ctx, digest, 6); }
void FX_SHA512Finish(FX_SHA512Context* ctx, uint8_t digest[64]) { Sha512End(ctx, digest, 8); }

void FX_SHA384Digest(const void* data, uint32_t length, uint8_t digest[48]) {
  fx_crypt::OneShot<FX_SHA512Context>(FX_SHA384Start, FX_SHA512Update, FX_SHA384Finish, data, length, digest);
}

void FX_SHA512Digest(const void* data, uint32_t length, uint8_t digest[64]) {
  fx_crypt::OneShot<FX_SHA512Context>(FX_SHA512Start, FX_SHA512Update, FX_SHA512Finish, data, length, digest);
}
