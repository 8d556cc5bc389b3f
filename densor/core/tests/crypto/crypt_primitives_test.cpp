// The hashes and ciphers against the published vectors (RFC 1321, FIPS 180-4, FIPS 197,
// SP 800-38A, RFC 6229), plus the streaming properties the PDF code relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdrm/crypto/fx_crypt.h"

namespace {

// Lowercase hex, high nibble first, two characters per byte, so {0xAB, 0x01} gives "ab01"; the
// vectors below are written in this form.
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// Reads two digits at a time; a trailing odd digit is dropped because the loop needs i + 1 < size,
// and a pair that is not hex makes std::stoi throw.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The long FIPS messages: kMsg448 is 56 characters (448 bits) and kMsg896 is 112 characters (896
// bits).
const std::string kMillionA(1000000, 'a');
const char kMsg448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char kMsg896[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
    "opqrstnopqrstu";

// The int cast of these values (0 to 4) is what failure messages print to identify the hash.
enum class Hash { kMD5, kSHA1, kSHA256, kSHA384, kSHA512 };

std::string Digest(Hash h, const std::string& msg) {
  // Sized for the largest digest, SHA-512's 64 bytes; each case hex-encodes only its own length of
  // 16, 20, 32, 48 or 64.
  uint8_t out[64];
  const uint32_t n = uint32_t(msg.size());
  switch (h) {
    case Hash::kMD5: FX_MD5Digest(msg.data(), n, out); return Hex(out, 16);
    case Hash::kSHA1: FX_SHA1Digest(msg.data(), n, out); return Hex(out, 20);
    case Hash::kSHA256: FX_SHA256Digest(msg.data(), n, out); return Hex(out, 32);
    case Hash::kSHA384: FX_SHA384Digest(msg.data(), n, out); return Hex(out, 48);
    case Hash::kSHA512: FX_SHA512Digest(msg.data(), n, out); return Hex(out, 64);
  }
  // Reached only for a value outside the enum.
  return {};
}

// The same hash fed in two updates, split at `at`.
std::string DigestSplit(Hash h, const std::string& msg, size_t at) {
  const char* p = msg.data();
  // at may be 0 or msg.size(), which makes one of the two updates zero-length; it must not exceed
  // msg.size(), or b wraps around.
  uint32_t a = uint32_t(at), b = uint32_t(msg.size() - at);
  uint8_t out[64];
  switch (h) {
    case Hash::kMD5: {
      FX_MD5Context c;
      FX_MD5Start(&c);
      FX_MD5Update(&c, p, a);
      FX_MD5Update(&c, p + a, b);
      FX_MD5Finish(&c, out);
      return Hex(out, 16);
    }
    case Hash::kSHA1: {
      FX_SHA1Context c;
      FX_SHA1Start(&c);
      FX_SHA1Update(&c, p, a);
      FX_SHA1Update(&c, p + a, b);
      FX_SHA1Finish(&c, out);
      return Hex(out, 20);
    }
    case Hash::kSHA256: {
      FX_SHA256Context c;
      FX_SHA256Start(&c);
      FX_SHA256Update(&c, p, a);
      FX_SHA256Update(&c, p + a, b);
      FX_SHA256Finish(&c, out);
      return Hex(out, 32);
    }
    case Hash::kSHA384:
    case Hash::kSHA512: {
      FX_SHA512Context c;
      // SHA-384 uses the SHA-512 context and update function; only its start values and its
      // shorter finish differ.
      h == Hash::kSHA384 ? FX_SHA384Start(&c) : FX_SHA512Start(&c);
      FX_SHA512Update(&c, p, a);
      FX_SHA512Update(&c, p + a, b);
      if (h == Hash::kSHA384) {
        FX_SHA384Finish(&c, out);
        return Hex(out, 48);
      }
      FX_SHA512Finish(&c, out);
      return Hex(out, 64);
    }
  }
  return {};
}

struct HashVector {
  Hash hash;
  std::string message;
  // Lowercase hex, compared as a string with the output of Hex.
  const char* digest;
};

const HashVector kHashVectors[] = {
    // RFC 1321, appendix A.5
    {Hash::kMD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {Hash::kMD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {Hash::kMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {Hash::kMD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {Hash::kMD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {Hash::kMD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {Hash::kMD5,
     "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // FIPS 180-4 examples (one-block, two-block and million-'a' messages)
    {Hash::kSHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {Hash::kSHA1, kMsg448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {Hash::kSHA1, kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {Hash::kSHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {Hash::kSHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {Hash::kSHA256, kMsg448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {Hash::kSHA256, kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {Hash::kSHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {Hash::kSHA384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {Hash::kSHA384, kMsg896,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {Hash::kSHA384, kMillionA,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {Hash::kSHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {Hash::kSHA512, kMsg896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {Hash::kSHA512, kMillionA,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    {Hash::kSHA512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
};

TEST(CryptHash, PublishedVectors) {
  for (const HashVector& v : kHashVectors) {
    // The message length is printed instead of the message, since one vector is a million bytes.
    EXPECT_EQ(Digest(v.hash, v.message), v.digest)
        << "hash " << int(v.hash) << " of " << v.message.size() << " bytes";
  }
}

TEST(CryptHash, EverySplitPointGivesTheSameDigest) {
  // 300 bytes crosses two 128-byte blocks and four 64-byte blocks, so every buffering path runs.
  std::string msg;
  // Byte i is i*7+3 truncated to char, so the 300 bytes are not one repeated value.
  for (int i = 0; i < 300; ++i)
    msg += char(i * 7 + 3);
  for (Hash h : {Hash::kMD5, Hash::kSHA1, Hash::kSHA256, Hash::kSHA384, Hash::kSHA512}) {
    const std::string whole = Digest(h, msg);
    // All 301 split points from 0 to 300 are tried, including an empty first or second half, and
    // ASSERT_EQ stops at the first mismatch.
    for (size_t at = 0; at <= msg.size(); ++at)
      ASSERT_EQ(DigestSplit(h, msg, at), whole) << "hash " << int(h) << " split at " << at;
  }
}

TEST(CryptHash, PaddingBoundaryLengths) {
  // Messages whose length leaves no room for the length field in the last block (55/56/63/64,
  // 111/112/127/128) against digests of byte-by-byte hashing of the same input.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 111u, 112u, 119u, 127u, 128u, 129u}) {
    // Only SHA-256 runs here. With 64-byte blocks, a message needs room for the 0x80 byte plus an
    // 8-byte length, so 55 bytes fit in one block (55+1+8=64), 56 forces a second, and 119 = 64+55
    // is the same boundary one block later.
    std::string msg(len, 'x');
    FX_SHA256Context c;
    FX_SHA256Start(&c);
    // Feeding one byte per update forces the buffered path on every byte, which is then checked
    // against the one-shot digest.
    for (char ch : msg)
      FX_SHA256Update(&c, &ch, 1);
    uint8_t out[32];
    FX_SHA256Finish(&c, out);
    EXPECT_EQ(Hex(out, 32), Digest(Hash::kSHA256, msg)) << len;
  }
  // Known values at the 56-byte boundary (from FIPS 180-4's two-block example lengths).
  EXPECT_EQ(Digest(Hash::kMD5, std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(CryptHash, ParseHex64) {
  // As these cases show, parsing accepts either letter case, stops at the first non-hex character,
  // and reads at most 16 digits.
  EXPECT_EQ(FX_ParseHex64("428a2f98d728ae22"), 0x428a2f98d728ae22ULL);
  EXPECT_EQ(FX_ParseHex64("ABCDEF0123456789"), 0xabcdef0123456789ULL);
  EXPECT_EQ(FX_ParseHex64("12g4"), 0x12ULL);
  EXPECT_EQ(FX_ParseHex64("1234567890abcdef99"), 0x1234567890abcdefULL);  // 16 digits at most
}

TEST(CryptRC4, Rfc6229Keystream) {
  struct {
    const char* key;
    const char* at0;
    const char* at4096;
  } const kCases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97",
       "a36a4c301ae8ac13610ccbc12256cacc"},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> key = Bytes(c.key);
    // Encrypting zeros yields the keystream itself; 4112 = 4096 + 16, so the window checked at
    // offset 4096 fits.
    std::vector<uint8_t> stream(4112, 0);
    FX_ArcFourCrypt(stream.data(), uint32_t(stream.size()), key.data(), uint32_t(key.size()));
    EXPECT_EQ(Hex(stream.data(), 16), c.at0);
    EXPECT_EQ(Hex(stream.data() + 4096, 16), c.at4096);

    // The same keystream in uneven pieces.
    FX_ArcFourContext ctx;
    // The context keeps the cipher state between FX_ArcFourCryptStream calls, unlike
    // FX_ArcFourCrypt, which starts from the key each time.
    FX_ArcFourSetup(&ctx, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> pieces(4112, 0);
    // Piece sizes run 1, 4, 13, 40, 24, 73, ... and always stay between 1 and 97; std::min trims
    // the last piece to what is left.
    for (size_t pos = 0, step = 1; pos < pieces.size(); pos += step, step = step * 3 % 97 + 1)
      FX_ArcFourCryptStream(&ctx, pieces.data() + pos, uint32_t(std::min(step, pieces.size() - pos)));
    EXPECT_EQ(pieces, stream);
  }
}

TEST(CryptRC4, ClassicTextVectorsAndRoundTrip) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } const kCases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const auto& c : kCases) {
    std::string data = c.plain;
    std::string key = c.key;
    auto* p = reinterpret_cast<uint8_t*>(&data[0]);
    auto* k = reinterpret_cast<const uint8_t*>(key.data());
    FX_ArcFourCrypt(p, uint32_t(data.size()), k, uint32_t(key.size()));
    EXPECT_EQ(Hex(p, data.size()), c.cipher);
    // A second call with the same key restarts the same keystream, and XOR with it restores the
    // plaintext.
    FX_ArcFourCrypt(p, uint32_t(data.size()), k, uint32_t(key.size()));
    EXPECT_EQ(data, c.plain);
  }
}

TEST(CryptAES, Fips197Blocks) {
  // FIPS 197 appendix C: one block under 128-, 192- and 256-bit keys (CBC with a zero IV is the
  // plain block cipher for one block).
  const std::vector<uint8_t> plain = Bytes("00112233445566778899aabbccddeeff");
  struct {
    const char* key;
    const char* cipher;
    int rounds;
  } const kCases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089", 14},
  };
  const uint8_t zero[16] = {};
  for (const auto& c : kCases) {
    std::vector<uint8_t> key = Bytes(c.key);
    FX_AESContext ctx;
    // Block length 16 is AES proper; the round count follows the key, giving 10, 12 and 14 for
    // 16-, 24- and 32-byte keys.
    FX_AESSetKey(&ctx, 16, key.data(), int(key.size()), true);
    EXPECT_EQ(ctx.Nr, c.rounds);
    uint8_t out[16];
    FX_AESSetIV(&ctx, zero);
    FX_AESEncrypt(&ctx, out, plain.data(), 16);
    EXPECT_EQ(Hex(out, 16), c.cipher);
    // The IV is reset because the context carries the chaining value left by the previous call.
    FX_AESSetIV(&ctx, zero);
    FX_AESDecrypt(&ctx, out, out, 16);  // in place
    EXPECT_EQ(Hex(out, 16), Hex(plain.data(), 16));
  }
}

TEST(CryptAES, Sp80038aCbc) {
  // SP 800-38A F.2.1/F.2.2 (CBC-AES128) and F.2.5/F.2.6 (CBC-AES256).
  const std::vector<uint8_t> iv = Bytes("000102030405060708090a0b0c0d0e0f");
  const std::string plainHex =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
  const std::vector<uint8_t> plain = Bytes(plainHex);
  struct {
    const char* key;
    const char* cipher;
  } const kCases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> key = Bytes(c.key);
    FX_AESContext ctx;
    FX_AESSetKey(&ctx, 16, key.data(), int(key.size()), true);
    std::vector<uint8_t> out(64);
    FX_AESSetIV(&ctx, iv.data());
    FX_AESEncrypt(&ctx, out.data(), plain.data(), 64);
    EXPECT_EQ(Hex(out.data(), 64), c.cipher);

    // Block-by-block calls continue the same CBC chain.
    std::vector<uint8_t> stepwise(64);
    // The IV is reset again so the four 16-byte calls start the chain from the same point as the
    // one 64-byte call.
    FX_AESSetIV(&ctx, iv.data());
    for (int i = 0; i < 64; i += 16)
      FX_AESEncrypt(&ctx, stepwise.data() + i, plain.data() + i, 16);
    EXPECT_EQ(stepwise, out);

    std::vector<uint8_t> back(64);
    FX_AESSetIV(&ctx, iv.data());
    // Decrypting in two 32-byte halves checks that the chaining value carries across decrypt calls
    // too.
    FX_AESDecrypt(&ctx, back.data(), out.data(), 32);
    FX_AESDecrypt(&ctx, back.data() + 32, out.data() + 32, 32);
    EXPECT_EQ(Hex(back.data(), 64), plainHex);

    // Zero and negative lengths leave the output and chaining value alone.
    FX_AESSetIV(&ctx, iv.data());
    // Only the first byte is 0xAA and the rest are zero, so the check below looks only at
    // untouched[0].
    uint8_t untouched[16] = {0xAA};
    FX_AESEncrypt(&ctx, untouched, plain.data(), 0);
    FX_AESEncrypt(&ctx, untouched, plain.data(), -16);
    EXPECT_EQ(untouched[0], 0xAA);
    // Had either no-op call moved the chaining value, this block would not equal the first 16
    // bytes of the reference ciphertext.
    FX_AESEncrypt(&ctx, untouched, plain.data(), 16);
    EXPECT_EQ(Hex(untouched, 16), std::string(c.cipher).substr(0, 32));
  }
}

TEST(CryptAES, WideRijndaelBlocksRoundTrip) {
  // 24- and 32-byte Rijndael blocks: no FIPS vectors exist, so check that decryption inverts
  // encryption and that the cipher actually changes every block.
  std::vector<uint8_t> key(32);
  for (int i = 0; i < 32; ++i)
    key[i] = uint8_t(i * 29 + 1);
  for (int blockLen : {24, 32}) {
    for (int keyLen : {16, 24, 32}) {
      FX_AESContext ctx;
      FX_AESSetKey(&ctx, blockLen, key.data(), keyLen, true);
      EXPECT_EQ(ctx.Nb, blockLen / 4);
      // Rounds are max(Nb, Nk) + 6 words; for example, a 24-byte block with a 16-byte key gives
      // 24/4 + 6 = 12, and any 32-byte block gives 14.
      EXPECT_EQ(ctx.Nr, std::max(blockLen, keyLen) / 4 + 6);
      // Three blocks make the CBC chain run across block boundaries at each block size.
      std::vector<uint8_t> iv(blockLen, 0x5C), plain(blockLen * 3), enc(blockLen * 3), dec(blockLen * 3);
      for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i);
      FX_AESSetIV(&ctx, iv.data());
      FX_AESEncrypt(&ctx, enc.data(), plain.data(), int(plain.size()));
      EXPECT_NE(enc, plain);
      FX_AESSetIV(&ctx, iv.data());
      FX_AESDecrypt(&ctx, dec.data(), enc.data(), int(enc.size()));
      EXPECT_EQ(dec, plain) << blockLen << "/" << keyLen;
    }
  }
}

TEST(CryptRandom, FillsBuffersDifferently) {
  uint8_t a[300] = {}, b[300] = {};
  ASSERT_TRUE(FX_GenerateCryptoRandom(a, sizeof(a)));
  ASSERT_TRUE(FX_GenerateCryptoRandom(b, sizeof(b)));
  EXPECT_NE(Hex(a, sizeof(a)), Hex(b, sizeof(b)));
  // Both buffers start zeroed, so this catches a call that reports success but leaves the buffer
  // untouched.
  EXPECT_NE(Hex(a, 16), std::string(32, '0'));
}

}  // namespace
