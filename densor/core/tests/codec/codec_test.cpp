#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_driver.h"
#include "fxcodec/fx_codec_basic.h"
#include "fxcodec/fx_codec_jpx.h"
#include "fxcodec/fx_jbig2.h"
#include "test_paths.h"

using codec_test::Decode;
using codec_test::ParseParams;
using codec_test::Registry;
using tolmark::test::DataPath;
using tolmark::test::ReadFile;

namespace {

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  std::string list = ReadFile(DataPath("densor_codec", "cases.txt"));
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos)
      end = list.size();
    if (end > start)
      names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

struct Case {
  std::string name;
  std::string coded;
  std::string expected;
  codec_test::Params params;
};

Case LoadCase(const std::string& name) {
  Case c;
  c.name = name;
  c.coded = ReadFile(DataPath("densor_codec", name + ".in"));
  c.expected = ReadFile(DataPath("densor_codec", name + ".out"));
  c.params = ParseParams(ReadFile(DataPath("densor_codec", name + ".txt")));
  return c;
}

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::string Str(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

}  // namespace

// Data made by outside encoders (zlib, libtiff's LZW, PackBits and CCITT encoders, python's
// ASCII85) decodes to the bytes that went in.
TEST(CodecFixtures, DecodeOutsideEncoders) {
  std::vector<std::string> names = Cases();
  ASSERT_GE(names.size(), 30u) << "fixtures missing";
  for (const std::string& name : names) {
    Case c = LoadCase(name);
    codec_test::Result r = Decode(name, c.params, Bytes(c.coded), static_cast<uint32_t>(c.coded.size()));
    EXPECT_TRUE(r.ok) << name;
    EXPECT_TRUE(Str(r.data) == c.expected) << name << ": got " << r.data.size() << " bytes, want " << c.expected.size();
  }
}

// The scanline decoders give the same rows as the whole-buffer decoders, line by line and after
// a rewind.
TEST(CodecFixtures, ScanlineDecodersMatch) {
  for (const char* name : {"png_gray8", "png_rgb8", "png_gray1", "png_16bit", "png_noise_rgb8", "png_noise_16bit",
                           "tiff_rgb8", "tiff_16bit", "tiff_4bit"}) {
    Case c = LoadCase(name);
    const codec_test::Params& p = c.params;
    int row = (p.colors * p.bpc * p.columns + 7) / 8;
    int rows = static_cast<int>(c.expected.size() / row);
    CFX_LineDecoder* d = Registry()->GetFlateModule()->CreateDecoder(
        Bytes(c.coded), static_cast<uint32_t>(c.coded.size()), p.columns, rows, p.colors, p.bpc, p.predictor,
        p.colors, p.bpc, p.columns);
    ASSERT_NE(d, nullptr) << name;
    for (int y = 0; y < rows; ++y) {
      const uint8_t* line = d->GetScanline(y);
      ASSERT_NE(line, nullptr) << name << " row " << y;
      EXPECT_EQ(0, memcmp(line, c.expected.data() + y * row, row)) << name << " row " << y;
    }
    const uint8_t* first = d->GetScanline(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(0, memcmp(first, c.expected.data(), row)) << name << " after rewind";
    delete d;
  }
  // Predictor rows narrower than the image lines: lines are assembled from several rows.
  Case c = LoadCase("png_gray8");
  CFX_LineDecoder* d = Registry()->GetFlateModule()->CreateDecoder(Bytes(c.coded), static_cast<uint32_t>(c.coded.size()),
                                                                   74, 12, 1, 8, 15, 1, 8, 37);
  ASSERT_NE(d, nullptr);
  for (int y = 0; y < 12; ++y) {
    const uint8_t* line = d->GetScanline(y);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(0, memcmp(line, c.expected.data() + y * 74, 74)) << "row " << y;
  }
  delete d;
}

// Damaged and truncated data: every decoder ends with a failure or with data, never with a crash,
// a hang or a runaway allocation (ASan and the test timeout watch for those). Truncated flate and
// LZW data decode to a prefix of the full result.
TEST(CodecFixtures, DamagedAndTruncatedInput) {
  for (const std::string& name : Cases()) {
    Case c = LoadCase(name);
    const size_t n = c.coded.size();
    for (size_t cut : {size_t(0), size_t(1), n / 3, n / 2, n > 0 ? n - 1 : 0}) {
      std::string part = c.coded.substr(0, cut);
      codec_test::Result r = Decode(name, c.params, Bytes(part), static_cast<uint32_t>(part.size()));
      if (r.ok && (name.rfind("flate_", 0) == 0 || c.params.kind == "LZW") && c.params.predictor == 0) {
        EXPECT_EQ(0, c.expected.compare(0, r.data.size(), Str(r.data))) << name << " cut at " << cut;
      }
    }
    std::string damaged = c.coded;
    for (size_t i = 0; i < damaged.size(); i += 1 + damaged.size() / 17)
      damaged[i] = static_cast<char>(damaged[i] ^ (0x5A + i));
    Decode(name, c.params, Bytes(damaged), static_cast<uint32_t>(damaged.size()));
  }
}

TEST(Registry, CreatesTheBuiltInModules) {
  CFX_CodecRegistry* r = CFX_CodecRegistry::Create();
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->GetBasicModule(), nullptr);
  EXPECT_NE(r->GetFaxModule(), nullptr);
  EXPECT_NE(r->GetFlateModule(), nullptr);
  EXPECT_NE(r->GetJpxModule(), nullptr);
  EXPECT_NE(r->GetJbig2Module(), nullptr);
  CFX_CodecRegistry::Destroy(r);
  CFX_CodecRegistry::Destroy(nullptr);

  CFX_ImageAttribute attribute;
  ASSERT_TRUE(attribute.m_Exif.SetTagValue(0x0112, "\x01\x00", 2));
  ASSERT_TRUE(attribute.m_Exif.SetTagValue(0x0112, "\x06\x00", 2));  // replaces the value
  uint32_t tag_size = 0;
  const uint8_t* orientation = attribute.m_Exif.GetTagValue(0x0112, &tag_size);
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(tag_size, 2u);
  EXPECT_EQ(orientation[0], 6);
  attribute.m_Exif.Clear();
  EXPECT_EQ(attribute.m_Exif.GetTagValue(0x0112), nullptr);

  CFX_Jbig2Allocator* a = CFX_Jbig2Allocator::Get();
  EXPECT_EQ(a->AllocArray(65536, 65536), nullptr);
  void* p = a->AllocArray(0, 5);
  a->Free(p);
  EXPECT_EQ(a->AllocArray3(65536, 65536, 2), nullptr);
}

TEST(RunLength, EncoderOutputs) {
  struct {
    std::string in, out;
  } cases[] = {
      {"aaab", std::string("\xFE" "a" "\x00" "b" "\x80", 5)},
      {"abc", "\x02" "abc" "\x80"},
      {std::string(200, 'b'), "\x81" "b" "\xB9" "b" "\x80"},
      {"", "\x80"},
  };
  for (auto& c : cases) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(1, Registry()->GetBasicModule()->RunLengthEncode(Bytes(c.in), static_cast<uint32_t>(c.in.size()), &out, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), c.out);
    FX_Free(out);
  }
  // Round trip through the decoder over long literal and repeat runs.
  std::string data;
  for (int i = 0; i < 5000; ++i)
    data += static_cast<char>((i / 300) % 2 ? 'x' : (i * 7) & 0xFF);
  uint8_t* enc = nullptr;
  uint32_t enc_size = 0;
  ASSERT_EQ(1, Registry()->GetBasicModule()->RunLengthEncode(Bytes(data), static_cast<uint32_t>(data.size()), &enc, &enc_size));
  FX_LPBYTE dec = nullptr;
  FX_DWORD dec_size = 0;
  EXPECT_EQ(enc_size, RunLengthDecode(enc, enc_size, dec, dec_size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), dec_size), data);
  FX_Free(enc);
  FX_Free(dec);
}

TEST(RunLength, DecoderEdges) {
  // Runs continue across lines.
  const uint8_t data[] = {0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80};
  CFX_LineDecoder* d = Registry()->GetBasicModule()->CreateRunLengthDecoder(data, sizeof(data), 8, 6, 1, 1);
  ASSERT_NE(d, nullptr);
  const char expect[] = "abcxxx";
  for (int y = 0; y < 6; ++y) {
    const uint8_t* line = d->GetScanline(y);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], static_cast<uint8_t>(expect[y])) << y;
  }
  delete d;
  // Runs that do not cover the image: no decoder.
  EXPECT_EQ(nullptr, Registry()->GetBasicModule()->CreateRunLengthDecoder(data, sizeof(data), 8, 7, 1, 1));
  // Geometry whose size overflows 32 bits: no decoder (it would pass a wrapped size check).
  EXPECT_EQ(nullptr, Registry()->GetBasicModule()->CreateRunLengthDecoder(data, sizeof(data), 65536, 65536, 4, 8));

  // One-shot decoder: a literal cut short is padded with zeros; 20 MiB of output fails.
  FX_LPBYTE out = nullptr;
  FX_DWORD size = 0;
  const uint8_t short_literal[] = {0x04, 'a', 'b'};
  EXPECT_EQ(3u, RunLengthDecode(short_literal, 3, out, size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), std::string("ab\0\0\0", 5));
  FX_Free(out);
  std::vector<uint8_t> bomb;
  for (int i = 0; i < 20 * 1024 * 1024 / 128 + 1; ++i) {
    bomb.push_back(0x81);
    bomb.push_back(0);
  }
  EXPECT_EQ(0xFFFFFFFFu, RunLengthDecode(bomb.data(), static_cast<FX_DWORD>(bomb.size()), out, size));
  EXPECT_EQ(out, nullptr);
}

TEST(ASCII85, EncoderAndDecoderEdges) {
  struct {
    std::string in, out;
  } cases[] = {
      {std::string(4, '\0'), "z~>"},
      {std::string(1, '\0'), "!!~>"},
      {"", "~>"},
  };
  for (auto& c : cases) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(1, Registry()->GetBasicModule()->A85Encode(Bytes(c.in), static_cast<uint32_t>(c.in.size()), &out, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), c.out);
    FX_Free(out);
  }
  // Line breaks after the 15th group of five characters, then every 15 groups.
  std::string groups(64 * 4, '\x7F');
  uint8_t* enc = nullptr;
  uint32_t enc_size = 0;
  ASSERT_EQ(1, Registry()->GetBasicModule()->A85Encode(Bytes(groups), static_cast<uint32_t>(groups.size()), &enc, &enc_size));
  std::string text(reinterpret_cast<char*>(enc), enc_size);
  EXPECT_EQ(text.find("\r\n"), 75u);
  EXPECT_EQ(text.find("\r\n", 77), 77u + 75u);
  FX_LPBYTE dec = nullptr;
  FX_DWORD dec_size = 0;
  EXPECT_EQ(enc_size, A85Decode(enc, enc_size, dec, dec_size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), dec_size), groups);
  FX_Free(enc);
  FX_Free(dec);

  // Fifteen digits and the end marker: twelve bytes, both closing characters consumed.
  std::string fifteen = "87cURD]i,\"Ebo80~>";
  EXPECT_EQ(fifteen.size(), A85Decode(Bytes(fifteen), static_cast<FX_DWORD>(fifteen.size()), dec, dec_size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), dec_size), "Hello World!");
  FX_Free(dec);
  // A final group of a single digit writes nothing.
  EXPECT_EQ(1u, A85Decode(Bytes(std::string("!")), 1, dec, dec_size));
  EXPECT_EQ(dec_size, 0u);
  FX_Free(dec);
}

TEST(Flate, EncoderOutputInflatesWithZlib) {
  std::string data;
  for (int i = 0; i < 50000; ++i)
    data += static_cast<char>("stream data "[i % 12] + (i / 1000));
  uint8_t* enc = nullptr;
  uint32_t enc_size = 0;
  ASSERT_EQ(1, Registry()->GetFlateModule()->Encode(Bytes(data), static_cast<uint32_t>(data.size()), &enc, &enc_size));
  std::vector<uint8_t> back(data.size());
  uLongf back_size = static_cast<uLongf>(back.size());
  ASSERT_EQ(Z_OK, uncompress(back.data(), &back_size, enc, enc_size));
  EXPECT_EQ(std::string(back.begin(), back.begin() + back_size), data);
  FX_Free(enc);
}

// Encoding with each predictor and decoding again gives the data back; zlib's own inflate shows
// the rows that the PNG predictors wrote.
TEST(Flate, PredictorsBothWays) {
  struct {
    int predictor, colors, bpc, columns;
  } variants[] = {{2, 3, 8, 10}, {2, 1, 16, 7}, {2, 1, 4, 9}, {2, 1, 2, 13}, {2, 1, 1, 20},
                  {10, 1, 8, 7}, {11, 3, 8, 5}, {12, 1, 8, 7}, {13, 2, 8, 6}, {14, 4, 8, 3}, {15, 1, 8, 7}};
  for (auto& v : variants) {
    int row = (v.colors * v.bpc * v.columns + 7) / 8;
    std::string data;
    for (int i = 0; i < row * 9 + row / 2; ++i)
      data += static_cast<char>((i * 37) ^ (i / row * 11));
    uint8_t* enc = nullptr;
    uint32_t enc_size = 0;
    ASSERT_EQ(1, Registry()->GetFlateModule()->EncodeWithPredictor(Bytes(data), static_cast<uint32_t>(data.size()),
                                                                   v.predictor, v.colors, v.bpc, v.columns, &enc,
                                                                   &enc_size));
    FX_LPBYTE dec = nullptr;
    FX_DWORD dec_size = 0;
    Registry()->GetFlateModule()->FlateOrLZWDecode(false, enc, enc_size, 1, v.predictor, v.colors, v.bpc, v.columns,
                                                   0, &dec, &dec_size);
    std::string back(reinterpret_cast<char*>(dec), dec_size);
    if (v.bpc < 8 && v.predictor == 2) {
      // Whole rows round-trip; the partial last row is compared only as far as whole samples go.
      EXPECT_EQ(back.substr(0, row * 9), data.substr(0, row * 9)) << "predictor " << v.predictor << " bpc " << v.bpc;
    } else {
      EXPECT_EQ(back, data) << "predictor " << v.predictor << " colors " << v.colors << " bpc " << v.bpc;
    }
    if (v.predictor >= 10) {
      std::vector<uint8_t> raw(data.size() * 2 + 64);
      uLongf raw_size = static_cast<uLongf>(raw.size());
      ASSERT_EQ(Z_OK, uncompress(raw.data(), &raw_size, enc, enc_size));
      int type = v.predictor <= 14 ? v.predictor - 10 : 0;
      EXPECT_EQ(raw[0], type);
      EXPECT_EQ(raw[row + 1], type);
    }
    FX_Free(enc);
    FX_Free(dec);
  }
}

// The Paeth predictor picks whichever of left (a), up (b) and upper-left (c) lies nearest to
// a + b - c, preferring a, then b, on ties. A two-row image holds one triple per column pair:
// row 0 "c b", row 1 "a x", so x is predicted from (a, b, c). The grid holds every kind of tie.
TEST(Flate, PaethPredictorOverATableOfTriples) {
  auto nearest = [](int a, int b, int c) {
    int p = a + b - c;
    int best = a;
    for (int candidate : {b, c}) {
      if (abs(p - candidate) < abs(p - best))
        best = candidate;
    }
    return best;
  };
  std::vector<int> values = {1, 128, 254};
  for (int v = 0; v <= 255; v += 17)
    values.push_back(v);
  std::string rows[2];
  for (int a : values) {
    for (int b : values) {
      for (int c : values) {
        rows[0] += static_cast<char>(c);
        rows[0] += static_cast<char>(b);
        rows[1] += static_cast<char>(a);
        rows[1] += static_cast<char>((a * 7 + b * 3 + c) & 0xFF);
      }
    }
  }
  const int columns = static_cast<int>(rows[0].size());
  // Both rows filtered with Paeth, from the definition above.
  std::string filtered;
  for (int r = 0; r < 2; ++r) {
    filtered += '\x04';
    for (int i = 0; i < columns; ++i) {
      int a = i ? static_cast<uint8_t>(rows[r][i - 1]) : 0;
      int b = r ? static_cast<uint8_t>(rows[0][i]) : 0;
      int c = r && i ? static_cast<uint8_t>(rows[0][i - 1]) : 0;
      filtered += static_cast<char>(static_cast<uint8_t>(rows[r][i]) - nearest(a, b, c));
    }
  }
  const std::string image = rows[0] + rows[1];

  // Decoding the filtered rows gives the image back.
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(filtered.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  ASSERT_EQ(Z_OK, compress(packed.data(), &packed_size, Bytes(filtered), static_cast<uLong>(filtered.size())));
  FX_LPBYTE dec = nullptr;
  FX_DWORD dec_size = 0;
  Registry()->GetFlateModule()->FlateOrLZWDecode(false, packed.data(), static_cast<FX_DWORD>(packed_size), 1, 15, 1, 8,
                                                 columns, 0, &dec, &dec_size);
  ASSERT_NE(dec, nullptr);
  EXPECT_TRUE(std::string(reinterpret_cast<char*>(dec), dec_size) == image) << "decoded rows differ";
  FX_Free(dec);

  // Encoding with predictor 14 writes the same filtered rows.
  uint8_t* enc = nullptr;
  uint32_t enc_size = 0;
  ASSERT_EQ(1, Registry()->GetFlateModule()->EncodeWithPredictor(Bytes(image), static_cast<uint32_t>(image.size()), 14,
                                                                 1, 8, columns, &enc, &enc_size));
  std::vector<uint8_t> raw(filtered.size() + 16);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  ASSERT_EQ(Z_OK, uncompress(raw.data(), &raw_size, enc, enc_size));
  EXPECT_TRUE(std::string(raw.begin(), raw.begin() + raw_size) == filtered) << "filtered rows differ";
  FX_Free(enc);
}

TEST(Flate, DamagedDataAndLimits) {
  FX_LPBYTE out = nullptr;
  FX_DWORD size = 0;
  CFX_FlateCodec* flate = Registry()->GetFlateModule();
  // Not flate data at all: a clear failure, not an empty success.
  EXPECT_EQ(0xFFFFFFFFu, flate->FlateOrLZWDecode(false, Bytes(std::string("garbage!")), 8, 1, 0, 1, 8, 1, 0, &out, &size));
  EXPECT_EQ(out, nullptr);
  // A bomb beyond the decoder limit fails instead of allocating without bound: a proper stream of
  // 1100 MiB of zeros. A megabyte is compressed once and flushed with a fresh dictionary, so its
  // bytes decode to a megabyte of zeros wherever they stand, and copies of them make the stream
  // (compressing the whole took minutes on a busy machine); the checksum is the whole's.
  const uInt mib = 1 << 20;
  const int megabytes = 1100;
  std::vector<uint8_t> zeros(mib);
  z_stream zs;
  memset(&zs, 0, sizeof(zs));
  ASSERT_EQ(Z_OK, deflateInit(&zs, 1));
  std::vector<uint8_t> buffer(compressBound(mib) + 64);
  auto deflated = [&](uInt in, int flush) {
    zs.next_in = zeros.data();
    zs.avail_in = in;
    zs.next_out = buffer.data();
    zs.avail_out = static_cast<uInt>(buffer.size());
    deflate(&zs, flush);
    return std::vector<uint8_t>(buffer.data(), zs.next_out);
  };
  std::vector<uint8_t> bomb = deflated(mib, Z_FULL_FLUSH);  // the header and the first megabyte
  const std::vector<uint8_t> megabyte = deflated(mib, Z_FULL_FLUSH);
  const std::vector<uint8_t> end = deflated(0, Z_FINISH);  // the last block and the checksum
  deflateEnd(&zs);
  for (int i = 1; i < megabytes; ++i)
    bomb.insert(bomb.end(), megabyte.begin(), megabyte.end());
  bomb.insert(bomb.end(), end.begin(), end.end());
  uLong sum = adler32(0L, Z_NULL, 0);
  const uLong megabyte_sum = adler32(adler32(0L, Z_NULL, 0), zeros.data(), mib);
  for (int i = 0; i < megabytes; ++i)
    sum = adler32_combine(sum, megabyte_sum, mib);
  for (int i = 0; i < 4; ++i)
    bomb[bomb.size() - 4 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
  uint32_t bomb_size = static_cast<uint32_t>(bomb.size());
  EXPECT_EQ(0xFFFFFFFFu, flate->FlateOrLZWDecode(false, bomb.data(), bomb_size, 1, 0, 1, 8, 1, 0, &out, &size));
  EXPECT_EQ(out, nullptr);
  // LZW that starts with a code above 257 fails.
  const uint8_t bad_lzw[] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0xFFFFFFFFu, flate->FlateOrLZWDecode(true, bad_lzw, 3, 1, 0, 1, 8, 1, 0, &out, &size));
  // Predictor rows filtered with type 7 come out unfiltered is covered by the fixture png_badtype.
}

// LZW switches to 10-bit codes one code earlier with EarlyChange 1 than with 0: a stream written
// for one setting decodes differently under the other.
TEST(LZW, EarlyChangeMovesTheCodeWidthSwitch) {
  // 300 distinct pairs fill the table past 511 entries; written with 9-bit codes until the
  // switch point of EarlyChange 0 (code 511 defined), the data decodes under 0 but not the same under 1.
  std::vector<int> codes;
  for (int i = 0; i < 300; ++i)
    codes.push_back(i % 256);
  auto pack = [](const std::vector<int>& cs, bool early) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int nbits = 0, width = 9, entries = 0;
    auto put = [&](int code) {
      acc = (acc << width) | static_cast<uint32_t>(code);
      nbits += width;
      while (nbits >= 8) {
        out.push_back(static_cast<uint8_t>(acc >> (nbits - 8)));
        nbits -= 8;
      }
    };
    for (size_t i = 0; i < cs.size(); ++i) {
      put(cs[i]);
      if (i > 0) {
        entries++;
        int threshold = entries + (early ? 1 : 0);
        if (threshold == 254) width = 10;
      }
    }
    put(257);
    if (nbits)
      out.push_back(static_cast<uint8_t>(acc << (8 - nbits)));
    return out;
  };
  std::string expect;
  for (int c : codes)
    expect += static_cast<char>(c);
  for (bool early : {false, true}) {
    std::vector<uint8_t> data = pack(codes, early);
    FX_LPBYTE out = nullptr;
    FX_DWORD size = 0;
    FX_DWORD used = Registry()->GetFlateModule()->FlateOrLZWDecode(true, data.data(), static_cast<uint32_t>(data.size()),
                                                                   early ? 1 : 0, 0, 1, 8, 1, 0, &out, &size);
    ASSERT_NE(used, 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), expect) << "EarlyChange " << early;
    FX_Free(out);
    // The same data read with the other setting goes wrong after the switch point.
    used = Registry()->GetFlateModule()->FlateOrLZWDecode(true, data.data(), static_cast<uint32_t>(data.size()),
                                                          early ? 0 : 1, 0, 1, 8, 1, 0, &out, &size);
    EXPECT_TRUE(used == 0xFFFFFFFFu || std::string(reinterpret_cast<char*>(out), size) != expect);
    FX_Free(out);
  }
}

TEST(Fax, EncoderEdgesAndRoundTrip) {
  // An all-white row after a white reference line is the single vertical-0 code: one bit per row.
  std::vector<uint8_t> white(4 * 8, 0xFF);
  uint8_t* enc = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(1, Registry()->GetFaxModule()->Encode(white.data(), 32, 8, 4, &enc, &size));
  ASSERT_EQ(size, 1u);
  EXPECT_EQ(enc[0], 0xFF);
  FX_Free(enc);

  // Worst case for the coder: a checkerboard whose rows need many horizontal codes.
  const int w = 301, h = 40, pitch = (w + 7) / 8;
  std::vector<uint8_t> img(pitch * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (((x / (1 + y % 3)) + y) % 2)
        img[y * pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  ASSERT_EQ(1, Registry()->GetFaxModule()->Encode(img.data(), w, h, pitch, &enc, &size));
  std::vector<uint8_t> dest(pitch * h);
  int bitpos = 0;
  FaxDecodeG4Image(nullptr, enc, size, &bitpos, dest.data(), w, h, pitch);
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < pitch; ++i) {
      uint8_t mask = (i == pitch - 1 && w % 8) ? static_cast<uint8_t>(0xFF << (8 - w % 8)) : 0xFF;
      ASSERT_EQ(dest[y * pitch + i] & mask, img[y * pitch + i] & mask) << "row " << y << " byte " << i;
    }
  }
  EXPECT_LE((bitpos + 7) / 8, static_cast<int>(size));
  FX_Free(enc);
}

TEST(Fax, DecoderOptions) {
  Case c = LoadCase("fax_203_g4");
  const codec_test::Params& p = c.params;
  // BlackIs1 inverts every line, padding included.
  CFX_LineDecoder* normal = Registry()->GetFaxModule()->CreateDecoder(Bytes(c.coded), static_cast<uint32_t>(c.coded.size()),
                                                                      p.columns, p.rows, -1, 0, 0, 0, 0, 0);
  CFX_LineDecoder* inverted = Registry()->GetFaxModule()->CreateDecoder(Bytes(c.coded), static_cast<uint32_t>(c.coded.size()),
                                                                        p.columns, p.rows, -1, 0, 0, 1, 0, 0);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(inverted, nullptr);
  EXPECT_EQ(normal->GetWidth(), 203);
  EXPECT_EQ(normal->GetPitch(), 28);
  for (int y = 0; y < p.rows; ++y) {
    std::vector<uint8_t> a(normal->GetScanline(y), normal->GetScanline(y) + 28);
    const uint8_t* b = inverted->GetScanline(y);
    for (int i = 0; i < 28; ++i)
      ASSERT_EQ(a[i], static_cast<uint8_t>(~b[i]));
  }
  // Same line twice: the same buffer, not decoded again. Going back rewinds.
  const uint8_t* line5 = normal->GetScanline(5);
  EXPECT_EQ(line5, normal->GetScanline(5));
  std::vector<uint8_t> first(normal->GetScanline(0), normal->GetScanline(0) + 28);
  normal->GetScanline(9);
  EXPECT_EQ(0, memcmp(normal->GetScanline(0), first.data(), 28));
  // With a cache, line 0 after line 5 comes from the cache; (-203, -97) acts as (203, 97).
  normal->SetDownScale(-203, -97);
  normal->GetScanline(5);
  EXPECT_EQ(0, memcmp(normal->GetScanline(0), first.data(), 28));
  EXPECT_EQ(0, normal->SkipToLine(0, nullptr));
  delete normal;
  delete inverted;

  // Unusable geometry: no decoder.
  EXPECT_EQ(nullptr, Registry()->GetFaxModule()->CreateDecoder(Bytes(c.coded), 10, 0, 10, -1, 0, 0, 0, 0, 0));
  EXPECT_EQ(nullptr, Registry()->GetFaxModule()->CreateDecoder(Bytes(c.coded), 10, 10, -5, -1, 0, 0, 0, 0, 0));
}
