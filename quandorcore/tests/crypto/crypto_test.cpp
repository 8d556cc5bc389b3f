// The core's crypto helpers against published test vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qndcore/QndCore.h"

namespace {

// Gives the bytes as lower-case hex, high nibble first, so ciphers and digests compare as plain
// strings. For example, byte 0xbb becomes "bb".
std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Each case enciphers the text in place and checks the result against the hex. The same call then
// runs again with the same key, and that second pass must give back the original text.
TEST(Crypto, ArcFourVectorsAndRoundTrip) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipherHex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    std::string data = c.plain;
    // The call overwrites data in place, and its length is passed separately. This matters because
    // the text is in a std::string that the call changes directly.
    DERIR_ArcFourCryptBlock(reinterpret_cast<unsigned char*>(&data[0]), static_cast<uint32_t>(data.size()),
                            reinterpret_cast<const unsigned char*>(c.key), static_cast<uint32_t>(std::strlen(c.key)));
    EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(data.data()), data.size()), c.cipherHex) << c.key;
    DERIR_ArcFourCryptBlock(reinterpret_cast<unsigned char*>(&data[0]), static_cast<uint32_t>(data.size()),
                            reinterpret_cast<const unsigned char*>(c.key), static_cast<uint32_t>(std::strlen(c.key)));
    EXPECT_EQ(data, c.plain);
  }
  // Nothing to do: nothing changes and nothing crashes.
  unsigned char one = 'x';
  // A null key of length zero and null data of length zero must both leave the byte as it was.
  DERIR_ArcFourCryptBlock(&one, 1, nullptr, 0);
  DERIR_ArcFourCryptBlock(nullptr, 0, reinterpret_cast<const unsigned char*>("k"), 1);
  EXPECT_EQ(one, 'x');
}

// MD5 and SHA-256 of the empty input, of a three-byte input and of 1000 bytes of 'a'. The longest
// input runs over many 64-byte blocks of both digests.
TEST(Crypto, DigestVectors) {
  struct Case {
    std::string input;
    const char* md5;
    const char* sha256;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8",
       "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const Case& c : cases) {
    // The output buffers fit each digest exactly: 16 bytes for MD5 and 32 for SHA-256.
    unsigned char md5[16], sha[32];
    DERIR_MD5(reinterpret_cast<const unsigned char*>(c.input.data()), static_cast<uint32_t>(c.input.size()), md5);
    DERIR_SHA256(reinterpret_cast<const unsigned char*>(c.input.data()), static_cast<uint32_t>(c.input.size()), sha);
    // A failure prints the input's size instead of the input, since the 1000-byte case is too long
    // to read.
    EXPECT_EQ(Hex(md5, 16), c.md5) << c.input.size();
    EXPECT_EQ(Hex(sha, 32), c.sha256) << c.input.size();
  }
}

}  // namespace
