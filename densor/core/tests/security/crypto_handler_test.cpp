// The crypto handler over fixed keys: object keys, sizes, one-piece and progressive ciphering in
// both directions, and malformed AES data.
#include <gtest/gtest.h>

#include <cstring>

#include "fdrm/crypto/fx_crypt.h"
#include "security_fixture.h"

using namespace security_test;

namespace {

// A security handler that hands out a fixed cipher and key.
class FixedKeyHandler : public CPDF_SecurityHandler {
 public:
  // ok is what GetCipher returns, so a test can make Init fail through the handler.
  FixedKeyHandler(int cipher, const std::string& key, bool ok = true) : m_Cipher(cipher), m_Key(key), m_bOk(ok) {}
  FX_BOOL OnInit(CPDF_Parser*, CPDF_Dictionary*) override { return TRUE; }
  FX_DWORD GetPermissions() override { return 0xFFFFFFFF; }
  FX_BOOL IsOwner() override { return TRUE; }
  FX_BOOL GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) override {
    cipher = m_Cipher;
    key = reinterpret_cast<FX_LPCBYTE>(m_Key.data());
    // A nonzero m_KeyLen replaces the string's length while the pointer still points at m_Key. The
    // InitRefusesUnusableKeys test passes a 40-byte key so that any length it claims up to 40
    // stays inside the string.
    keylen = m_KeyLen ? m_KeyLen : static_cast<int>(m_Key.size());
    return m_bOk;
  }
  CPDF_CryptoHandler* CreateCryptoHandler() override { return new CPDF_CryptoHandler; }
  int m_KeyLen = 0;  // overrides the key's length when nonzero

 private:
  int m_Cipher;
  std::string m_Key;
  bool m_bOk;
};

// Byte i is i*37+11 cut to a char, which gives a fixed key of any length.
std::string KeyOf(size_t n) {
  std::string key;
  for (size_t i = 0; i < n; ++i)
    key += static_cast<char>(i * 37 + 11);
  return key;
}

// Lowercase letters cycling a to z, so any length is readable and known in advance.
std::string TextOf(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i)
    text += static_cast<char>('a' + i % 26);
  return text;
}

// Returns the first keep bytes of the 16-byte MD5 digest.
std::string Md5(const std::string& data, size_t keep) {
  FX_BYTE digest[16];
  FX_MD5Digest(data.data(), static_cast<uint32_t>(data.size()), digest);
  return std::string(reinterpret_cast<char*>(digest), keep);
}

// Takes the first 16 bytes as the IV and CBC-decrypts the rest without removing padding. The data
// must hold at least 16 bytes.
std::string AesCbcDecrypt(const std::string& key, const std::string& data) {
  FX_AESContext aes;
  FX_AESSetKey(&aes, 16, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()), false);
  FX_AESSetIV(&aes, reinterpret_cast<const uint8_t*>(data.data()));
  std::string out(data.size() - 16, '\0');
  FX_AESDecrypt(&aes, reinterpret_cast<uint8_t*>(&out[0]), reinterpret_cast<const uint8_t*>(data.data()) + 16,
                static_cast<int>(out.size()));
  return out;
}

// Always adds 1 to 16 bytes, each equal to the count: 20 bytes get 12 bytes of 0x0C, and 16 bytes
// get a full block of 16 bytes of 0x10.
std::string PadPkcs7(std::string text) {
  size_t pad = 16 - text.size() % 16;
  return text + std::string(pad, static_cast<char>(pad));
}

// security is declared first, so it exists before crypto.Init uses it in the constructor.
struct Handler {
  FixedKeyHandler security;
  CPDF_CryptoHandler crypto;
  Handler(int cipher, const std::string& key) : security(cipher, key) {
    EXPECT_TRUE(crypto.Init(nullptr, &security));
  }
};

// Three bytes of object number, then two of generation, low byte first.
const std::string kObjectSuffix("\x07\x00\x00\x03\x00", 5);  // object 7, generation 3

}  // namespace

// For RC4 a 5-byte key gives a 10-byte object key and a 16-byte key gives 16. AESV3 ignores the
// object numbers: data encrypted as object 1, generation 0 decrypts as object 2, generation 5.
TEST(CryptoHandler, ObjectKeysFollowTheStandard) {
  const std::string plain = TextOf(40);
  // RC4: MD5 of key, number and generation, cut to key length + 5 (at most 16).
  for (size_t keylen : {5u, 16u}) {
    Handler h(PDFCIPHER_RC4, KeyOf(keylen));
    std::string expected = plain;
    std::string objkey = Md5(KeyOf(keylen) + kObjectSuffix, std::min<size_t>(keylen + 5, 16));
    FX_ArcFourCrypt(reinterpret_cast<uint8_t*>(&expected[0]), 40, reinterpret_cast<const uint8_t*>(objkey.data()),
                    static_cast<uint32_t>(objkey.size()));
    EXPECT_EQ(Encrypt(h.crypto, 7, 3, plain), expected) << keylen;
  }
  // AESV2: the same with the salt "sAlT", always 16 bytes.
  {
    Handler h(PDFCIPHER_AES, KeyOf(16));
    std::string objkey = Md5(KeyOf(16) + kObjectSuffix + "sAlT", 16);
    EXPECT_EQ(AesCbcDecrypt(objkey, Encrypt(h.crypto, 7, 3, plain)), PadPkcs7(plain));
  }
  // AESV3: the file key itself, the same for every object.
  {
    Handler h(PDFCIPHER_AES, KeyOf(32));
    std::string data = Encrypt(h.crypto, 1, 0, plain);
    EXPECT_EQ(AesCbcDecrypt(KeyOf(32), data), PadPkcs7(plain));
    EXPECT_EQ(DecryptString(h.crypto, 2, 5, data), plain);
  }
}

// AES output is a 16-byte IV plus the PKCS#7-padded data: 0 or 15 bytes give 16+16=32, and 16 or
// 17 give 16+32=48. RC4 and no cipher keep the input size.
TEST(CryptoHandler, EncryptedSizes) {
  struct {
    int cipher;
    size_t keylen;
    size_t in;
    size_t out;
  } const kCases[] = {
      {PDFCIPHER_AES, 16, 0, 32},  {PDFCIPHER_AES, 16, 15, 32}, {PDFCIPHER_AES, 16, 16, 48},
      {PDFCIPHER_AES, 32, 17, 48}, {PDFCIPHER_RC4, 5, 0, 0},     {PDFCIPHER_RC4, 16, 33, 33},
      {PDFCIPHER_NONE, 0, 21, 21},
  };
  for (const auto& k : kCases) {
    Handler h(k.cipher, KeyOf(k.keylen));
    EXPECT_EQ(Encrypt(h.crypto, 3, 0, TextOf(k.in)).size(), k.out) << k.cipher << "/" << k.in;
  }
  Handler aes(PDFCIPHER_AES, KeyOf(16));
  // 48 minus the 16-byte IV gives 32. With 10 bytes there is nothing left after an IV, so the
  // result is 0.
  EXPECT_EQ(aes.crypto.DecryptedSize(48), 32u);
  // Shorter than an IV: no room to reserve (not a wrapped-around size).
  EXPECT_EQ(aes.crypto.DecryptedSize(10), 0u);
  Handler rc4(PDFCIPHER_RC4, KeyOf(5));
  EXPECT_EQ(rc4.crypto.DecryptedSize(10), 10u);
}

TEST(CryptoHandler, ProgressiveDecryptionInAnyChunksGivesThePlaintext) {
  struct {
    int cipher;
    size_t keylen;
  } const kKinds[] = {{PDFCIPHER_NONE, 0}, {PDFCIPHER_RC4, 5}, {PDFCIPHER_RC4, 16}, {PDFCIPHER_AES, 16},
                      {PDFCIPHER_AES, 32}};
  for (const auto& kind : kKinds) {
    Handler h(kind.cipher, KeyOf(kind.keylen));
    for (size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
      const std::string plain = TextOf(len);
      const std::string data = Encrypt(h.crypto, 12, 1, plain);
      // Chunk sizes 1 to 34 split the data everywhere, including inside the IV and across 16-byte
      // block edges.
      for (size_t chunk = 1; chunk <= 34; ++chunk) {
        ASSERT_EQ(DecryptInChunks(h.crypto, 12, 1, data, chunk), plain)
            << "cipher " << kind.cipher << "/" << kind.keylen << " length " << len << " chunk " << chunk;
      }
      // size is passed in as the input length and read back as the output length, so back is
      // trimmed to what was written.
      FX_DWORD size = static_cast<FX_DWORD>(data.size());
      std::string back(size, '\0');
      h.crypto.CipherBlock(FALSE, 12, 1, reinterpret_cast<FX_LPCBYTE>(data.data()), size,
                           reinterpret_cast<FX_LPBYTE>(&back[0]), size);
      back.resize(size);
      EXPECT_EQ(back, plain) << "one-piece decryption, cipher " << kind.cipher << " length " << len;
    }
  }
}

TEST(CryptoHandler, ProgressiveEncryptionDecryptsBack) {
  for (size_t keylen : {16u, 32u}) {
    Handler h(PDFCIPHER_AES, KeyOf(keylen));
    for (size_t len : {0u, 5u, 16u, 40u}) {
      for (size_t chunk : {1u, 7u, 16u, 64u}) {
        const std::string plain = TextOf(len);
        CFX_BinaryBuffer out;
        // TRUE asks for encryption. The context then takes chunks through CipherChunk, and
        // EndCipher flushes the padded tail.
        FX_LPVOID context = h.crypto.BeginCipher(4, 0, TRUE);
        ASSERT_NE(context, nullptr);
        for (size_t pos = 0; pos < len; pos += chunk) {
          ASSERT_TRUE(h.crypto.CipherChunk(context, reinterpret_cast<FX_LPCBYTE>(plain.data()) + pos,
                                           static_cast<FX_DWORD>(std::min(chunk, len - pos)), out, TRUE));
        }
        ASSERT_TRUE(h.crypto.EndCipher(context, out, TRUE));
        // Empty input still gets an IV and a block of padding.
        EXPECT_EQ(out.GetSize(), static_cast<FX_STRSIZE>(32 + len / 16 * 16)) << len;
        std::string data(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
        EXPECT_EQ(DecryptString(h.crypto, 4, 0, data), plain) << keylen << "/" << len << "/" << chunk;
      }
    }
  }
}

// 20 bytes encrypt to a 16-byte IV plus two blocks, 48 bytes.
TEST(CryptoHandler, MalformedAesDataYieldsWhatTheWholeBlocksHold) {
  Handler h(PDFCIPHER_AES, KeyOf(16));
  const std::string good = Encrypt(h.crypto, 9, 0, TextOf(20));  // IV + 2 blocks
  ASSERT_EQ(good.size(), 48u);

  // A final block that decrypts to a padding value above 16: re-encrypt a block ending in 0x20.
  std::string objkey = Md5(KeyOf(16) + std::string("\x09\x00\x00\x00\x00", 5) + "sAlT", 16);
  FX_AESContext aes;
  FX_AESSetKey(&aes, 16, reinterpret_cast<const uint8_t*>(objkey.data()), 16, true);
  // The block is all 0x20, so its last byte gives a padding value of 32, above the 16-byte block
  // size.
  std::string iv(16, '\x01'), bad_block(16, '\x20');
  std::string bad(32, '\0');
  FX_AESSetIV(&aes, reinterpret_cast<const uint8_t*>(iv.data()));
  FX_AESEncrypt(&aes, reinterpret_cast<uint8_t*>(&bad[16]), reinterpret_cast<const uint8_t*>(bad_block.data()), 16);
  memcpy(&bad[0], iv.data(), 16);

  struct {
    std::string data;
    std::string plain;
  } const kCases[] = {
      {"", ""},
      {good.substr(0, 16), ""},              // only an IV
      {good.substr(0, 20), ""},              // IV and a partial block
      {good.substr(0, 40), TextOf(16)},      // the partial last block is dropped
      {good, TextOf(20)},
      {bad, ""},                             // padding value 0x20 is no padding
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DecryptInChunks(h.crypto, 9, 0, c.data, 5), c.plain) << c.data.size();
    FX_DWORD size = static_cast<FX_DWORD>(c.data.size());
    // The buffer holds at least one byte, so it exists even for empty data.
    std::string back(std::max<size_t>(size, 1), '\0');
    h.crypto.CipherBlock(FALSE, 9, 0, reinterpret_cast<FX_LPCBYTE>(c.data.data()), size,
                         reinterpret_cast<FX_LPBYTE>(&back[0]), size);
    back.resize(size);
    EXPECT_EQ(back, c.plain) << "one-piece, " << c.data.size() << " bytes";
  }
}

// With no cipher, data passes through unchanged both ways. CipherChunk and EndCipher given a null
// context return false.
TEST(CryptoHandler, IdentityPassesDataUnchanged) {
  Handler h(PDFCIPHER_NONE, "");
  EXPECT_EQ(DecryptString(h.crypto, 5, 0, "text \x01\x02"), "text \x01\x02");
  EXPECT_EQ(Encrypt(h.crypto, 5, 0, "plain"), "plain");
  EXPECT_EQ(DecryptInChunks(h.crypto, 5, 0, TextOf(30), 7), TextOf(30));
  CFX_BinaryBuffer out;
  EXPECT_FALSE(h.crypto.CipherChunk(nullptr, nullptr, 0, out, FALSE));
  EXPECT_FALSE(h.crypto.EndCipher(nullptr, out, FALSE));
}

// RC4 accepts lengths 5 and 32 but refuses 33 and -1. AES accepts only 16 and 32. A handler whose
// GetCipher fails is refused even with a valid RC4 length.
TEST(CryptoHandler, InitRefusesUnusableKeys) {
  struct {
    int cipher;
    int keylen;
    bool handler_ok;
    bool accepted;
  } const kCases[] = {
      {PDFCIPHER_RC4, 5, true, true},   {PDFCIPHER_RC4, 32, true, true},  {PDFCIPHER_RC4, 33, true, false},
      {PDFCIPHER_RC4, -1, true, false}, {PDFCIPHER_AES, 16, true, true},  {PDFCIPHER_AES, 32, true, true},
      {PDFCIPHER_AES, 5, true, false},  {PDFCIPHER_AES, 24, true, false}, {PDFCIPHER_RC4, 16, false, false},
  };
  for (const auto& k : kCases) {
    FixedKeyHandler security(k.cipher, KeyOf(40), k.handler_ok);
    security.m_KeyLen = k.keylen;
    CPDF_CryptoHandler crypto;
    EXPECT_EQ(crypto.Init(nullptr, &security), k.accepted) << k.cipher << "/" << k.keylen;
  }
}

TEST(CryptoHandler, IVsAreUnpredictable) {
  // The same data under the same key must not repeat its IV, within a handler or across handlers.
  Handler a(PDFCIPHER_AES, KeyOf(32)), b(PDFCIPHER_AES, KeyOf(32));
  const std::string plain = TextOf(16);
  std::string first = Encrypt(a.crypto, 1, 0, plain), second = Encrypt(a.crypto, 1, 0, plain),
              third = Encrypt(b.crypto, 1, 0, plain);
  // Only the first 16 bytes, the IV, are compared, both within one handler and across two handlers
  // with the same key.
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_NE(first.substr(0, 16), third.substr(0, 16));
}
