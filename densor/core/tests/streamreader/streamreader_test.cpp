// The progressive stream reader: every filter against the codec fixtures' decoded data, read in
// requests of several sizes, and the decrypting filter over AES and RC4 streams.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/cpdf_streamreader.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_flate.h"
#include "test_paths.h"

namespace {

using Bytes = std::string;

// Registers a codec registry with the module manager once per process; the static's initializer
// runs only on the first call, so every test can call this without creating a second registry.
void SetUpRegistry() {
  static bool done = [] {
    CPDF_ModuleManager::Create()->SetCodecRegistry(CFX_CodecRegistry::Create());
    return true;
  }();
  (void)done;
}

// Reads a named file from the densor_streamreader test data directory into a byte string.
Bytes Fixture(const std::string& name) {
  return tolmark::test::ReadFile(tolmark::test::DataPath("densor_streamreader", name));
}

// A memory stream of the bytes with the given dictionary (owned by the stream).
CPDF_Stream* MakeStream(const Bytes& data, CPDF_Dictionary* dict) {
  // Allocates at least one byte so an empty input still gives the stream a buffer; the copy and
  // its true length are then handed to the stream.
  FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(data.size() ? data.size() : 1));
  memcpy(copy, data.data(), data.size());
  return new CPDF_Stream(copy, static_cast<FX_DWORD>(data.size()), dict);
}

// Everything a reader delivers, in requests of `request` bytes.
Bytes ReadAll(const CPDF_Stream* stream, FX_BOOL raw, FX_DWORD request) {
  // Each call takes a fresh reader, so repeated calls on one stream each start from its first
  // byte; raw TRUE asks for the stored bytes rather than the filtered ones.
  CPDF_StreamReader* reader = stream->GetStreamReader(raw);
  Bytes out;
  std::vector<FX_BYTE> buf(request);
  for (;;) {
    FX_DWORD n = reader->ReadBlock(buf.data(), request);
    // A zero-length read is taken as the end of the data; nothing after it is asked for.
    if (!n)
      break;
    // A reader may return less than asked but never more.
    EXPECT_LE(n, request);
    out.append(reinterpret_cast<const char*>(buf.data()), n);
  }
  // The reader is created and deleted within each call, so the stream is left ready for the next
  // one.
  delete reader;
  return out;
}

// The stream dictionary for a codec fixture case: its filter and parameter line.
CPDF_Dictionary* CaseDict(const std::string& name, const std::string& params) {
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  CPDF_Dictionary* parms = new CPDF_Dictionary;
  // The parameter text is a list of words: LZW or Fax choose the filter, and any other word is a
  // parameter name followed by its integer value, e.g. "Columns 64" sets Columns to 64.
  std::istringstream in(params);
  std::string word;
  std::string filter = "FlateDecode";
  while (in >> word) {
    if (word == "LZW") {
      filter = "LZWDecode";
    } else if (word == "Fax") {
      filter = "CCITTFaxDecode";
      parms->SetAtBoolean("BlackIs1", TRUE);
    } else {
      int value = 0;
      in >> value;
      parms->SetAtInteger(word == "BitsPerComponent" ? "BitsPerComponent" : word.c_str(), value);
    }
  }
  // A case name beginning with a85 or runlength picks the filter regardless of the parameter
  // words; rfind at position 0 is a prefix test.
  if (name.rfind("a85", 0) == 0)
    filter = "ASCII85Decode";
  else if (name.rfind("runlength", 0) == 0)
    filter = "RunLengthDecode";
  dict->SetAtName("Filter", filter.c_str());
  // The parameter dictionary is attached even when empty, so every case carries DecodeParms.
  dict->SetAt("DecodeParms", parms);
  return dict;
}

}  // namespace

TEST(StreamReader, EveryFilterMatchesTheDecodedFixtures) {
  SetUpRegistry();
  std::istringstream cases(Fixture("cases.txt"));
  std::string name;
  int checked = 0;
  while (cases >> name) {
    // Broken inputs are the one-shot decoders' concern; the streaming filters simply stop.
    if (name == "png_badtype" || name.rfind("flate_5", 0) == 0)
      continue;
    SCOPED_TRACE(name);
    Bytes coded = Fixture(name + ".in");
    Bytes decoded = Fixture(name + ".out");
    CPDF_Stream* stream = MakeStream(coded, CaseDict(name, Fixture(name + ".txt")));
    // Requests of 1 and 7 bytes make every filter stop and resume mid-output, while 4096 and
    // 100000 take it in few or single blocks; all four must match the fixture.
    for (FX_DWORD request : {1u, 7u, 4096u, 100000u}) {
      Bytes out = ReadAll(stream, FALSE, request);
      EXPECT_EQ(decoded.size(), out.size()) << request;
      EXPECT_TRUE(decoded == out) << request;
    }
    // A raw reader must return the coded bytes unchanged, here in 13-byte requests.
    EXPECT_TRUE(coded == ReadAll(stream, TRUE, 13));
    // Release frees the stream together with the dictionary built for it.
    stream->Release();
    checked++;
  }
  // The count keeps an empty or short cases list from passing with nothing checked.
  EXPECT_GT(checked, 30);
}

TEST(StreamReader, DctFilterMatchesDjpeg) {
  SetUpRegistry();
  for (const char* name : {"base", "prog"}) {
    SCOPED_TRACE(name);
    Bytes jpg = Fixture(std::string(name) + ".jpg");
    Bytes rgb = Fixture(std::string(name) + ".rgb");
    ASSERT_FALSE(jpg.empty());
    // Whole, and without its final EOI marker.
    for (const Bytes& data : {jpg, jpg.substr(0, jpg.size() - 2)}) {
      CPDF_Dictionary* dict = new CPDF_Dictionary;
      dict->SetAtName("Filter", "DCT");
      CPDF_Stream* stream = MakeStream(data, dict);
      Bytes out = ReadAll(stream, FALSE, 1000);
      // The decoded size must match exactly even for the cut input, so losing the end marker must
      // not lose any rows.
      ASSERT_EQ(rgb.size(), out.size());
      int worst = 0;
      for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(out[i]) - static_cast<uint8_t>(rgb[i])));
      EXPECT_LE(worst, 1);
      stream->Release();
    }
  }
}

TEST(StreamReader, ChainsNamesAndEdges) {
  SetUpRegistry();
  struct Case {
    const char* what;
    const char* filter;  // one name, or two separated by a space (an array)
    Bytes coded;
    Bytes decoded;
  };
  // Each case is read with requests of 1, 3 and 1000. In the last case, hex 02 copies the next
  // three bytes "abc", FD (253) repeats 7A 257-253=4 times, and 80 ends the data, giving
  // "abczzzz"; in the RunLength case FE likewise gives three z's and 80 stops before the junk.
  const Case cases[] = {
      {"hex", "ASCIIHexDecode", "48 65 6c6C\n6f>ignored", "Hello"},
      {"hex with an odd last digit", "AHx", "414>", std::string("A@", 2)},
      {"A85 without its closing ~> keeps whole groups only", "A85", "87cURD]i,\"Ebk", "Hello Wo"},
      {"A85 partial group at ~", "ASCII85Decode", "87cURD]i,\"Ebk~>", "Hello Worl"},
      {"A85 first-four name match", "ASCIIxyz", "87cUR~>", "Hell"},
      {"RunLength ends at 128", "RunLengthDecode", std::string("\x02" "abc" "\xFE" "z" "\x80" "junk", 10), "abczzz"},
      {"unknown names pass through", "Nonsense ASCIIHexDecode", "4142", "AB"},
      {"hex then run length", "AHx RL", "02616263FD7A80", "abczzzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPDF_Dictionary* dict = new CPDF_Dictionary;
    std::string filter = c.filter;
    // A filter string with one space becomes a two-element Filter array applied in order; without
    // a space it is a single name.
    size_t space = filter.find(' ');
    if (space == std::string::npos) {
      dict->SetAtName("Filter", filter.c_str());
    } else {
      CPDF_Array* names = new CPDF_Array;
      names->AddName(filter.substr(0, space).c_str());
      names->AddName(filter.substr(space + 1).c_str());
      dict->SetAt("Filter", names);
    }
    CPDF_Stream* stream = MakeStream(c.coded, dict);
    for (FX_DWORD request : {1u, 3u, 1000u})
      EXPECT_EQ(c.decoded, ReadAll(stream, FALSE, request)) << request;
    stream->Release();
  }
}

TEST(StreamReader, FlateNamesAndBrokenData) {
  SetUpRegistry();
  Bytes coded = Fixture("flate_4.in");
  Bytes decoded = Fixture("flate_4.out");
  ASSERT_FALSE(coded.empty());
  // A name beginning with the four characters of "FlateDecode" still makes a Flate filter.
  for (const char* name : {"FlateDecode", "Fl", "FlatXYZ"}) {
    CPDF_Dictionary* dict = new CPDF_Dictionary;
    dict->SetAtName("Filter", name);
    CPDF_Stream* stream = MakeStream(coded, dict);
    EXPECT_TRUE(decoded == ReadAll(stream, FALSE, 500)) << name;
    stream->Release();
  }
  // An inflate error in the middle: what came before it is delivered.
  Bytes broken = coded;
  // Overwriting the second half with 0xFF makes inflate fail partway, so the reader must yield a
  // non-empty prefix shorter than the full output.
  for (size_t i = broken.size() / 2; i < broken.size(); ++i)
    broken[i] = static_cast<char>(0xFF);
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "FlateDecode");
  CPDF_Stream* stream = MakeStream(broken, dict);
  Bytes out = ReadAll(stream, FALSE, 777);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), decoded.size());
  // The whole-buffer decoder also keeps what came out before the error.
  FX_LPBYTE whole = nullptr;
  FX_DWORD whole_size = 0;
  // Runs the whole-buffer Flate decoder on the same broken bytes; its output must equal the
  // streamed output byte for byte, so both decoders stop at the same point.
  CPDF_ModuleManager::Get()->GetFlateCodec()->FlateOrLZWDecode(
      false, reinterpret_cast<FX_LPCBYTE>(broken.data()), static_cast<FX_DWORD>(broken.size()), 1, 0, 0, 0, 0, 0,
      &whole, &whole_size);
  EXPECT_TRUE(Bytes(reinterpret_cast<char*>(whole), whole_size) == out);
  // The whole-buffer result is allocated by the codec and freed here with FX_Free.
  FX_Free(whole);
  stream->Release();
}

TEST(StreamReader, LzwCodeBeingDefined) {
  SetUpRegistry();
  // 9-bit codes: 'a' (97), then 258 (the code being defined: "aa"), then end (257).
  const int codes[] = {256, 97, 258, 257};
  Bytes coded;
  unsigned acc = 0, bits = 0;
  for (int code : codes) {
    // Codes are packed most significant bit first. Tracing: 256 gives byte 0x80 leaving one bit 0;
    // 97 gives 0x18 leaving 01; 258 gives 0x60 leaving 010; 257 gives 0x50 leaving 0001, which the
    // padding after the loop turns into 0x10. Five bytes in all.
    acc = (acc << 9) | static_cast<unsigned>(code);
    bits += 9;
    while (bits >= 8) {
      coded += static_cast<char>(acc >> (bits - 8));
      bits -= 8;
      acc &= (1u << bits) - 1;
    }
  }
  if (bits)
    coded += static_cast<char>(acc << (8 - bits));
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "LZW");
  CPDF_Stream* stream = MakeStream(coded, dict);
  // Code 258 is used before the decoder has added it, so it must be taken as the previous string
  // plus its first byte, "aa"; 2-byte requests split the three output bytes across reads.
  EXPECT_EQ("aaa", ReadAll(stream, FALSE, 2));
  stream->Release();
}

TEST(StreamReader, FaxRowsUntilTheInputEnds) {
  SetUpRegistry();
  // Rows 0 and no image height: rows are decoded as long as there is data.
  Bytes coded = Fixture("fax_64_g4.in");
  Bytes decoded = Fixture("fax_64_g4.out");
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "CCITTFaxDecode");
  CPDF_Dictionary* parms = new CPDF_Dictionary;
  // K of -1 selects pure two-dimensional (Group 4) coding; with no Rows entry the decoder keeps
  // producing 64-column rows until the input runs out.
  parms->SetAtInteger("K", -1);
  parms->SetAtInteger("Columns", 64);
  parms->SetAtBoolean("BlackIs1", TRUE);
  dict->SetAt("DecodeParms", parms);
  CPDF_Stream* stream = MakeStream(coded, dict);
  Bytes out = ReadAll(stream, FALSE, 100);
  // The reader may deliver more rows than the fixture holds, so only the fixture's length is
  // compared.
  ASSERT_GE(out.size(), decoded.size());
  EXPECT_TRUE(out.compare(0, decoded.size(), decoded) == 0);
  stream->Release();
}

namespace {

// A security handler that hands out a fixed cipher and key.
class FixedKeyHandler : public CPDF_SecurityHandler {
 public:
  // Stores the cipher and key that GetCipher hands back; no parser or document state is involved.
  FixedKeyHandler(int cipher, const std::string& key) : m_Cipher(cipher), m_Key(key) {}
  FX_BOOL OnInit(CPDF_Parser*, CPDF_Dictionary*) override { return TRUE; }
  FX_DWORD GetPermissions() override { return 0xFFFFFFFF; }
  FX_BOOL IsOwner() override { return TRUE; }
  FX_BOOL GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) override {
    cipher = m_Cipher;
    key = reinterpret_cast<FX_LPCBYTE>(m_Key.data());
    keylen = static_cast<int>(m_Key.size());
    return TRUE;
  }
  // Returns no handler; the test constructs its own CPDF_CryptoHandler and initialises it from
  // this object.
  CPDF_CryptoHandler* CreateCryptoHandler() override { return nullptr; }

 private:
  int m_Cipher;
  std::string m_Key;
};

}  // namespace

TEST(StreamReader, DecryptsWithTheStreamsHandler) {
  SetUpRegistry();
  Bytes plain;
  // 5000 bytes is not a multiple of 16 (312 blocks plus 8), so the AES case ends in a partial
  // block.
  for (int i = 0; i < 5000; ++i)
    plain += static_cast<char>('a' + i % 26);
  for (int cipher : {PDFCIPHER_AES, PDFCIPHER_RC4}) {
    SCOPED_TRACE(cipher);
    FixedKeyHandler security(cipher, "0123456789abcdef");
    CPDF_CryptoHandler crypto;
    ASSERT_TRUE(crypto.Init(nullptr, &security));
    // A direct stream has object number 0, and streams keep no generation: key of (0, 0).
    const FX_DWORD objnum = 0;
    // The encrypted size is asked for rather than taken as the plain size, since a cipher may add
    // bytes.
    FX_DWORD size = crypto.EncryptedSize(objnum, 0, reinterpret_cast<FX_LPCBYTE>(plain.data()),
                                         static_cast<FX_DWORD>(plain.size()));
    std::vector<FX_BYTE> encrypted(size);
    crypto.EncryptBuffer(objnum, 0, reinterpret_cast<FX_LPCBYTE>(plain.data()), static_cast<FX_DWORD>(plain.size()),
                         encrypted.data(), size);
    CPDF_Stream* stream = MakeStream(Bytes(reinterpret_cast<char*>(encrypted.data()), size), new CPDF_Dictionary);
    // The crypto handler lives on the stack of this loop body, so the stream is released at the
    // end of the same iteration, before crypto goes out of scope.
    stream->SetCryptoHandler(&crypto);
    // Requests of 7 and 13 cut across 16-byte blocks, 16 matches them, and the larger ones take
    // most or all of the data at once.
    for (FX_DWORD request : {7u, 13u, 16u, 4096u, 65536u}) {
      // Even a raw read decrypts: raw skips the filters, not the stream's crypto handler.
      EXPECT_TRUE(plain == ReadAll(stream, TRUE, request)) << request;
    }
    // A copy into a caller's file holds no handler, so it gets the decrypted bytes.
    CPDF_Stream* copy = stream->Clone(
        FALSE, [](CPDF_Stream*, void*) -> IFX_FileStream* { return FX_CreateMemoryStream(TRUE); }, nullptr);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, copy->GetCryptoHandler());
    EXPECT_TRUE(plain == ReadAll(copy, TRUE, 1000));
    // The copy's file is fetched before Release and released after it, since it is freed as a
    // separate object.
    IFX_FileRead* copied_file = copy->GetFile();
    copy->Release();
    if (copied_file)
      copied_file->Release();
    stream->Release();
  }
}
