// AES (Rijndael with 16-, 24- and 32-byte blocks) and CBC mode, as in FIPS 197 and SP 800-38A.
// Blocks are held as big-endian 32-bit words, one per column; rounds use tables that merge
// SubBytes, ShiftRows and MixColumns (and their inverses), built at compile time from the S-boxes.
#include "fdrm/crypto/fx_crypt.h"

#include <array>

namespace {

// Byte substitution used by the last encryption round and by the key schedule (SubWord), and used
// in InvMixColumn to cancel the inverse substitution folded into kTd.
constexpr uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Byte substitution used by the last decryption round and folded into the decryption tables;
// InvMixColumn relies on kSbox undoing it.
constexpr uint8_t kInvSbox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};

// Multiplies in GF(2^8). For each set bit of b, lowest first, it adds (XORs) the current a into r,
// then doubles a, reducing by 0x1b when the top bit is shifted out. Example: GfMul(0x80, 2)
// doubles 0x80 to 0x1b and returns 0x1b. There are at most eight passes, since b loses a bit each
// time.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1)
      r ^= a;
    a = uint8_t((a & 0x80) ? (a << 1) ^ 0x1b : a << 1);
    b >>= 1;
  }
  return r;
}

// Packs four bytes with b0 as the most significant, so b0 is row 0 of the column.
constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
}

// Rotates right by n whole bytes, which moves each byte n rows down the column. n = 0 is returned
// unchanged because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t Rotr8(uint32_t w, int n) { return n ? (w >> (8 * n)) | (w << (32 - 8 * n)) : w; }

// Table t of the forward round: byte x in row t of a column gives S(x) times the MixColumns column.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeEncTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = kSbox[x];
    // Builds (2s, s, s, 3s), which is MixColumns' first column times S(x). Rotating it by r bytes
    // gives table r; for example, table 1 holds (3s, 2s, s, s), the contribution of a byte sitting
    // in row 1.
    uint32_t w = Word(GfMul(s, 2), s, s, GfMul(s, 3));
    for (int r = 0; r < 4; ++r)
      t[r][x] = Rotr8(w, r);
  }
  return t;
}

constexpr std::array<std::array<uint32_t, 256>, 4> MakeDecTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = kInvSbox[x];
    // Uses the same scheme with InvMixColumns' column (14, 9, 13, 11) times the
    // inverse-substituted byte.
    uint32_t w = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
    for (int r = 0; r < 4; ++r)
      t[r][x] = Rotr8(w, r);
  }
  return t;
}

// Being constexpr, both tables are filled during compilation.
constexpr auto kTe = MakeEncTables();
constexpr auto kTd = MakeDecTables();

// Row 0 is the most significant byte, matching Word and LoadBE32.
inline uint8_t Byte(uint32_t w, int row) { return uint8_t(w >> (24 - 8 * row)); }

// ShiftRows offsets of rows 1 to 3 for a block of Nb columns.
template <int Nb>
struct Shifts {
  static constexpr int c1 = 1;
  // Blocks of 4 and 6 columns shift their rows by 1, 2 and 3 columns; blocks of 8 shift by 1, 3
  // and 4.
  static constexpr int c2 = Nb == 8 ? 3 : 2;
  static constexpr int c3 = Nb == 8 ? 4 : 3;
};

// Processes one block in place. It adds round key 0, then runs Nr - 1 table rounds, each doing
// SubBytes, ShiftRows, MixColumns and the next round key. The last round does only SubBytes and
// ShiftRows through kSbox. Output column j takes row r from column (j + c_r) % Nb; with Nb = 4,
// column 0 takes rows 1, 2 and 3 from columns 1, 2 and 3.
template <int Nb>
void EncryptBlock(const FX_AESContext* ctx, uint32_t* block) {
  constexpr int c1 = Shifts<Nb>::c1, c2 = Shifts<Nb>::c2, c3 = Shifts<Nb>::c3;
  const uint32_t* rk = ctx->encKeys;
  uint32_t s[Nb], t[Nb];
  for (int j = 0; j < Nb; ++j)
    s[j] = block[j] ^ rk[j];
  for (int round = 1; round < ctx->Nr; ++round) {
    rk += Nb;
    for (int j = 0; j < Nb; ++j) {
      t[j] = kTe[0][Byte(s[j], 0)] ^ kTe[1][Byte(s[(j + c1) % Nb], 1)] ^
             kTe[2][Byte(s[(j + c2) % Nb], 2)] ^ kTe[3][Byte(s[(j + c3) % Nb], 3)] ^ rk[j];
    }
    for (int j = 0; j < Nb; ++j)
      s[j] = t[j];
  }
  // The last round key starts at word Nr * Nb, right after the last one the loop used.
  rk += Nb;
  for (int j = 0; j < Nb; ++j) {
    block[j] = Word(kSbox[Byte(s[j], 0)], kSbox[Byte(s[(j + c1) % Nb], 1)],
                    kSbox[Byte(s[(j + c2) % Nb], 2)], kSbox[Byte(s[(j + c3) % Nb], 3)]) ^
               rk[j];
  }
}

// Mirrors EncryptBlock over decKeys, kTd and kInvSbox. It works only because FX_AESExpandKey
// stores decKeys in equivalent-inverse-cipher form.
template <int Nb>
void DecryptBlock(const FX_AESContext* ctx, uint32_t* block) {
  // Inverse ShiftRows moves row r right by its offset: column j takes it from column j - c.
  constexpr int c1 = Nb - Shifts<Nb>::c1, c2 = Nb - Shifts<Nb>::c2, c3 = Nb - Shifts<Nb>::c3;
  const uint32_t* rk = ctx->decKeys;
  uint32_t s[Nb], t[Nb];
  for (int j = 0; j < Nb; ++j)
    s[j] = block[j] ^ rk[j];
  for (int round = 1; round < ctx->Nr; ++round) {
    rk += Nb;
    for (int j = 0; j < Nb; ++j) {
      t[j] = kTd[0][Byte(s[j], 0)] ^ kTd[1][Byte(s[(j + c1) % Nb], 1)] ^
             kTd[2][Byte(s[(j + c2) % Nb], 2)] ^ kTd[3][Byte(s[(j + c3) % Nb], 3)] ^ rk[j];
    }
    for (int j = 0; j < Nb; ++j)
      s[j] = t[j];
  }
  rk += Nb;
  for (int j = 0; j < Nb; ++j) {
    block[j] = Word(kInvSbox[Byte(s[j], 0)], kInvSbox[Byte(s[(j + c1) % Nb], 1)],
                    kInvSbox[Byte(s[(j + c2) % Nb], 2)], kInvSbox[Byte(s[(j + c3) % Nb], 3)]) ^
               rk[j];
  }
}

uint32_t SubWord(uint32_t w) {
  return Word(kSbox[Byte(w, 0)], kSbox[Byte(w, 1)], kSbox[Byte(w, 2)], kSbox[Byte(w, 3)]);
}

// Computes InvMixColumns of one column, used to turn encryption round keys into decryption ones.
uint32_t InvMixColumn(uint32_t w) {
  // The decryption tables hold InvMixColumns after the inverse S-box; undo that S-box first.
  return kTd[0][kSbox[Byte(w, 0)]] ^ kTd[1][kSbox[Byte(w, 1)]] ^ kTd[2][kSbox[Byte(w, 2)]] ^
         kTd[3][kSbox[Byte(w, 3)]];
}

inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

// Sets Nb, Nr and the block functions, expands the key into encKeys (Nr + 1 round keys of Nb words
// each), then derives decKeys from them. Sizes are rounded down to 16, 24 or 32 bytes; anything
// below 24 counts as 16.
void FX_AESExpandKey(FX_AESContext* ctx, int blockLength, const uint8_t* key, int keyLength) {
  // Rijndael sizes only; callers pass 16 or 32.
  const int Nb = blockLength >= 32 ? 8 : blockLength >= 24 ? 6 : 4;
  const int Nk = keyLength >= 32 ? 8 : keyLength >= 24 ? 6 : 4;
  ctx->Nb = Nb;
  // The round count follows the larger of block and key. A 16-byte block with a 32-byte key gives
  // Nk = 8, Nr = 14 and 60 schedule words.
  ctx->Nr = (Nb > Nk ? Nb : Nk) + 6;
  // The size is chosen once here, so each block call needs no size check.
  switch (Nb) {
    case 6:
      ctx->encryptBlock = EncryptBlock<6>;
      ctx->decryptBlock = DecryptBlock<6>;
      break;
    case 8:
      ctx->encryptBlock = EncryptBlock<8>;
      ctx->decryptBlock = DecryptBlock<8>;
      break;
    default:
      ctx->encryptBlock = EncryptBlock<4>;
      ctx->decryptBlock = DecryptBlock<4>;
      break;
  }

  const int total = (ctx->Nr + 1) * Nb;
  uint32_t* w = ctx->encKeys;
  // The first Nk schedule words are the key itself, read big-endian.
  for (int i = 0; i < Nk; ++i)
    w[i] = LoadBE32(key + 4 * i);
  // The round constant doubles in GF(2^8) after each use: 1, 2, 4, ..., 0x80, then 0x1b.
  uint8_t rcon = 1;
  for (int i = Nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    // Every Nk words, the previous word is rotated one byte left, substituted, and given the round
    // constant in its top byte. Only 32-byte keys also substitute the word four places after that.
    if (i % Nk == 0) {
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
      rcon = GfMul(rcon, 2);
    } else if (Nk > 6 && i % Nk == 4) {
      temp = SubWord(temp);
    }
    w[i] = w[i - Nk] ^ temp;
  }

  // Equivalent inverse cipher: round keys in reverse round order, InvMixColumns applied to all
  // but the first and the last.
  uint32_t* d = ctx->decKeys;
  // Decryption round key r is encryption round key Nr - r. The middle ones pass through
  // InvMixColumns so that DecryptBlock can add them after its table step.
  for (int round = 0; round <= ctx->Nr; ++round) {
    const uint32_t* src = w + (ctx->Nr - round) * Nb;
    for (int j = 0; j < Nb; ++j) {
      d[round * Nb + j] = (round == 0 || round == ctx->Nr) ? src[j] : InvMixColumn(src[j]);
    }
  }
}

void FX_AESSetKey(FX_AESContext* ctx, int blockLength, const uint8_t* key, int keyLength, bool) {
  FX_AESExpandKey(ctx, blockLength, key, keyLength);
}

// Loads the chaining value as Nb big-endian words, so the key must be set first to fix Nb.
void FX_AESSetIV(FX_AESContext* ctx, const uint8_t* iv) {
  for (int j = 0; j < ctx->Nb; ++j)
    ctx->iv[j] = LoadBE32(iv + 4 * j);
}

// CBC encryption: each block is XORed with the chaining value, encrypted, written out and kept as
// the next chaining value, so consecutive calls continue one stream. A trailing part shorter than
// a block is neither read nor written. out may equal in, because a block is loaded whole before it
// is stored.
void FX_AESEncrypt(FX_AESContext* ctx, uint8_t* out, const uint8_t* in, int length) {
  const int blockBytes = 4 * ctx->Nb;
  // Eight words hold the largest block, 32 bytes.
  uint32_t block[8];
  for (; length >= blockBytes; length -= blockBytes, in += blockBytes, out += blockBytes) {
    for (int j = 0; j < ctx->Nb; ++j)
      block[j] = LoadBE32(in + 4 * j) ^ ctx->iv[j];
    ctx->encryptBlock(ctx, block);
    for (int j = 0; j < ctx->Nb; ++j) {
      ctx->iv[j] = block[j];
      StoreBE32(out + 4 * j, block[j]);
    }
  }
}

// CBC decryption: the ciphertext block is copied into cipher before being decrypted in place,
// because it becomes the next chaining value only after the old one is XORed into the output. As
// with encryption, a trailing partial block is skipped and out may equal in.
void FX_AESDecrypt(FX_AESContext* ctx, uint8_t* out, const uint8_t* in, int length) {
  const int blockBytes = 4 * ctx->Nb;
  uint32_t block[8], cipher[8];
  for (; length >= blockBytes; length -= blockBytes, in += blockBytes, out += blockBytes) {
    for (int j = 0; j < ctx->Nb; ++j)
      block[j] = cipher[j] = LoadBE32(in + 4 * j);
    ctx->decryptBlock(ctx, block);
    for (int j = 0; j < ctx->Nb; ++j) {
      StoreBE32(out + 4 * j, block[j] ^ ctx->iv[j]);
      ctx->iv[j] = cipher[j];
    }
  }
}
