// Building blocks and stream-level rules: images and their composition, the integer and Huffman
// decoders, table segments, and how segment streams start, stop and skip.
#include <gtest/gtest.h>

#include "fxcodec/jbig2/jbig2_decoder.h"
#include "fxcodec/jbig2/jbig2_generic.h"
#include "jbig2_encoder.h"
#include "jbig2_regions.h"
#include "jbig2_segments.h"
#include "jbig2_test_support.h"

using namespace jbig2test;

namespace {

CFX_Jbig2Allocator* Al() { return CFX_Jbig2Allocator::Get(); }

struct Image {
  CFX_Jbig2Bitmap* b;
  Image(int w, int h, int fill) : b(CFX_Jbig2Object::New<CFX_Jbig2Bitmap>(Al(), w, h)) {
    if (b) b->Fill(fill);
  }
  ~Image() { CFX_Jbig2Object::Delete(b); }
};

TEST(Jbig2Bitmap, SizesAndLimits) {
  Image one(1, 1, 0);
  EXPECT_EQ(one.b->m_nStride, 4);
  Image huge(100000, 10000, 0);  // 125,000,000 bytes: beyond the limit
  EXPECT_FALSE(huge.b->HasData());
  EXPECT_EQ(huge.b->ComposeFrom(0, 0, one.b, JBIG2_COMPOSE_OR), 0);
  Image empty(0, 5, 0);
  EXPECT_FALSE(empty.b->HasData());
}

TEST(Jbig2Bitmap, ComposeOperatorsMatchThePixelRule) {
  // Every operator at many offsets against a per-pixel reference, partial bytes included.
  Page dst0 = NoisePage(53, 17, 3, 50), src0 = NoisePage(29, 11, 9, 50);
  for (int op = 0; op <= 4; ++op) {
    for (int x = -31; x <= 55; x += 5) {
      for (int y = -12; y <= 18; y += 6) {
        Image dst(53, 17, 0), src(29, 11, 0);
        for (int j = 0; j < 17; ++j)
          for (int i = 0; i < 53; ++i) dst.b->SetPixel(i, j, dst0.Pixel(i, j));
        for (int j = 0; j < 11; ++j)
          for (int i = 0; i < 29; ++i) src.b->SetPixel(i, j, src0.Pixel(i, j));
        dst.b->ComposeFrom(x, y, src.b, (JBig2ComposeOp)op);
        for (int j = 0; j < 17; ++j) {
          for (int i = 0; i < 53; ++i) {
            int d = dst0.Pixel(i, j), expect = d;
            int sx = i - x, sy = j - y;
            if (sx >= 0 && sx < 29 && sy >= 0 && sy < 11) {
              int s = src0.Pixel(sx, sy);
              expect = op == 0 ? (d | s) : op == 1 ? (d & s) : op == 2 ? (d ^ s) : op == 3 ? !(d ^ s) : s;
            }
            ASSERT_EQ(dst.b->GetPixel(i, j), expect) << "op " << op << " at " << x << "," << y;
          }
        }
      }
    }
  }
  Image dst(8, 8, 0), src(8, 8, 1);
  EXPECT_EQ(dst.b->ComposeFrom(-8, 0, src.b, JBIG2_COMPOSE_OR), 0);       // wholly left
  EXPECT_EQ(dst.b->ComposeFrom(0x100001, 0, src.b, JBIG2_COMPOSE_OR), 0);  // too far
}

TEST(Jbig2Bitmap, ExpandAndSubImage) {
  Image img(20, 10, 0);
  img.b->SetPixel(19, 9, 1);
  ASSERT_TRUE(img.b->Expand(20, 1));
  EXPECT_EQ(img.b->m_nHeight, 20);
  for (int y = 10; y < 20; ++y)
    for (int b = 0; b < img.b->m_nStride; ++b) EXPECT_EQ(img.b->GetLine(y)[b], 0xFF);
  EXPECT_EQ(img.b->GetPixel(19, 9), 1);
  Page noise = NoisePage(77, 9, 5, 40);
  Image src(77, 9, 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 77; ++x) src.b->SetPixel(x, y, noise.Pixel(x, y));
  for (int x0 : {0, 3, 8, 32, 37, 60}) {
    CFX_Jbig2Bitmap* sub = src.b->SubImage(x0, 2, 77 - x0, 5);
    ASSERT_TRUE(sub && sub->HasData());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 77 - x0; ++x) ASSERT_EQ(sub->GetPixel(x, y), noise.Pixel(x0 + x, y + 2));
    // Bits past the width read as 0.
    EXPECT_EQ(sub->GetLine(0)[sub->LineBytes() - 1] & (0xFF >> ((77 - x0) % 8 ? (77 - x0) % 8 : 8)), 0);
    CFX_Jbig2Object::Delete(sub);
  }
}

TEST(Jbig2Entropy, IntegerDecoderSignAndOutOfBand) {
  const int values[] = {0, 1, -1, 3, 4, -5, 19, 20, 83, 84, 339, 340, 4435, 4436, 100000, -100000};
  MqEncoder mq;
  for (int v : values) EncodeInteger(&mq, 0, v);
  EncodeInteger(&mq, 0, 0, true);
  std::string data = mq.Finish();
  CFX_Jbig2Stream stream(Al(), (const uint8_t*)data.data(), (uint32_t)data.size());
  CFX_Jbig2ArithDecoder decoder(Al(), &stream);
  CFX_Jbig2ArithIntDecoder ints(Al());
  for (int v : values) {
    int got = 12345;
    ASSERT_EQ(ints.Decode(&decoder, &got), 0);
    EXPECT_EQ(got, v);
  }
  int got;
  EXPECT_EQ(ints.Decode(&decoder, &got), 1) << "sign 1 with magnitude 0 is OOB";
}

std::string TableSegmentData(uint8_t flags, int32_t low, int32_t high, const std::vector<int>& bits) {
  std::string d;
  d.push_back((char)flags);
  PutBe32(&d, (uint32_t)low);
  PutBe32(&d, (uint32_t)high);
  uint32_t acc = 0;
  int n = 0;
  for (int b : bits) {
    acc = (acc << 1) | (uint32_t)b;
    if (++n == 8) {
      d.push_back((char)acc);
      acc = 0;
      n = 0;
    }
  }
  if (n) d.push_back((char)(acc << (8 - n)));
  return d;
}

TEST(Jbig2Huffman, TableSegments) {
  // HTPS 2, HTRS 2 (flags bits 1-3 and 4-6 hold size - 1); HTLOW == HTHIGH: one ordinary line.
  std::string d = TableSegmentData(0x12, 5, 5, {0, 1, 0, 0,  1, 0,  1, 1});
  CFX_Jbig2Stream s1(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  CFX_Jbig2HuffmanTable t1(Al(), &s1);
  ASSERT_TRUE(t1.IsOK());
  EXPECT_EQ(t1.NTEMP, 3u);
  // With HTOOB: ordinary lines (two, of range 4 each) plus three.
  d = TableSegmentData(0x13, 0, 8, {1, 0, 1, 0,  1, 0, 1, 0,  1, 0,  1, 1,  1, 1});
  CFX_Jbig2Stream s2(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  CFX_Jbig2HuffmanTable t2(Al(), &s2);
  ASSERT_TRUE(t2.IsOK());
  EXPECT_EQ(t2.NTEMP, 2u + 3u);
  // Cut short: not valid.
  d = TableSegmentData(0x12, 0, 100, {0, 1, 0, 1});
  CFX_Jbig2Stream s3(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  CFX_Jbig2HuffmanTable t3(Al(), &s3);
  EXPECT_FALSE(t3.IsOK());
}

TEST(Jbig2Huffman, StandardTablesDecodeRangesAndOutOfBand) {
  CFX_Jbig2HuffmanTable* b3 = CFX_Jbig2HuffmanTable::CreateStandard(Al(), 3);
  ASSERT_TRUE(b3);
  // B.3: the lower range line (prefix 11111111, after the first line's 11111110) subtracts;
  // OOB is 111110.
  std::vector<int> v = {1, 1, 1, 1, 1, 1, 1, 1};  // lower range line
  for (int i = 0; i < 32; ++i) v.push_back(i == 31 ? 1 : 0);  // range bits: 1
  for (int b : {1, 1, 1, 1, 1, 0}) v.push_back(b);            // OOB
  for (int b : {0}) v.push_back(b);                            // value 0
  std::string d = TableSegmentData(0, 0, 0, v).substr(9);
  CFX_Jbig2Stream stream(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  CFX_Jbig2HuffmanDecoder dec(Al(), &stream);
  int value = 0;
  EXPECT_EQ(dec.DecodeValue(b3, &value), 0);
  EXPECT_EQ(value, -258);
  EXPECT_EQ(dec.DecodeValue(b3, &value), 1);
  EXPECT_EQ(dec.DecodeValue(b3, &value), 0);
  EXPECT_EQ(value, 0);
  CFX_Jbig2Object::Delete(b3);
}

TEST(Jbig2Huffman, CodesFollowLineOrderAndPrefixCodesAreRequired) {
  CFX_Jbig2CanonicalCode code;
  const int32_t lens[] = {3, 2, 3, 2, 0, 3};
  uint32_t codes[6];
  ASSERT_TRUE(code.Build(Al(), lens, 6, codes));
  EXPECT_EQ(codes[1], 0u);  // 00
  EXPECT_EQ(codes[3], 1u);  // 01
  EXPECT_EQ(codes[0], 4u);  // 100
  EXPECT_EQ(codes[2], 5u);  // 101
  EXPECT_EQ(codes[5], 6u);  // 110
  code.Release(Al());
  const int32_t overfull[] = {1, 1, 1};
  CFX_Jbig2CanonicalCode bad;
  EXPECT_FALSE(bad.Build(Al(), overfull, 3, nullptr));
  bad.Release(Al());
}

TEST(Jbig2Huffman, SymbolIdTableRunCodes) {
  // Run-code lengths: code 1 -> 2 bits, code 32 -> 2 bits, code 33 -> 2 bits, code 34 -> 2 bits.
  std::vector<int> bits;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  for (int i = 0; i < 35; ++i) put(i == 1 || i >= 32 ? 2 : 0, 4);
  // Canonical codes in line order: run 1 = 00, 32 = 01, 33 = 10, 34 = 11.
  put(1, 2);  // 32: repeat the previous length (none yet: 0) 3 + 0 times
  put(0, 2);
  put(0, 2);  // run code 1: length 1
  put(2, 2);  // 33: zeros 3 + 1 times
  put(1, 3);
  std::string d = TableSegmentData(0, 0, 0, bits).substr(9);
  CFX_Jbig2Stream stream(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  CFX_Jbig2SymbolIdTable table(Al());
  ASSERT_TRUE(table.Decode(&stream, 8));
  const int expected[] = {0, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table.m_pCodes[i].codelen, expected[i]) << i;
  CFX_Jbig2SymbolIdTable tooMany(Al());
  CFX_Jbig2Stream again(Al(), (const uint8_t*)d.data(), (uint32_t)d.size());
  EXPECT_FALSE(tooMany.Decode(&again, 5)) << "a repeat past the symbols fails";
}

// A white 16 x 16 region with operator REPLACE over a black page, as a generic region segment.
std::string WhiteRegion(uint32_t number, int x, int y, uint32_t length = 0xFFFFFFF0) {
  Page white;
  white.width = white.height = 16;
  white.bits.assign(2 * 16, 0);
  GenericParams g;
  std::string d = RegionInfo(16, 16, x, y, 4);
  d.push_back(0);
  d.append((const char*)g.at, 8);
  d += EncodeGeneric(white, g);
  if (length == 0xFFFFFFFF) PutBe32(&d, 16);  // the row count ending data of unknown length
  return Segment(number, 38, {}, d, 1, length);
}

TEST(Jbig2Streams, StartStopAndSkip) {
  std::string black = Segment(0, 48, {}, PageInfo(32, 32, 0x04));  // default pixel 1
  Page page;
  // No data fails; a few bytes read no segment and leave the page (white after inversion).
  EXPECT_TRUE(DecodeEmbedded("", "", 32, 32).Empty());
  page = DecodeEmbedded("", std::string(10, '\0'), 32, 32);
  ASSERT_FALSE(page.Empty());
  EXPECT_EQ(CountDifferences(page, Page{32, 32, std::vector<uint8_t>(128, 0)}), 0);
  // Not a JBIG2 file.
  EXPECT_TRUE(DecodeFile("\x97JB2 not really a file").Empty());
  // REPLACE puts white over the black page; a reserved segment in between is skipped, and
  // segments after the end of the page are not read.
  page = DecodeEmbedded("", black + Segment(1, 33, {}, "junk") + WhiteRegion(2, 8, 8) +
                                Segment(3, 49, {}, "") + WhiteRegion(4, 0, 0), 32, 32);
  ASSERT_FALSE(page.Empty());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(page.Pixel(x, y), (x >= 8 && x < 24 && y >= 8 && y < 24) ? 0 : 1) << x << "," << y;
  // Data of unknown length: the region's row count is skipped and the next segment read.
  page = DecodeEmbedded("", black + WhiteRegion(1, 0, 0, 0xFFFFFFFF) + WhiteRegion(2, 16, 16), 32, 32);
  ASSERT_FALSE(page.Empty());
  EXPECT_EQ(page.Pixel(0, 0), 0);
  EXPECT_EQ(page.Pixel(31, 31), 0);
  EXPECT_EQ(page.Pixel(31, 0), 1);
}

TEST(Jbig2Streams, LongReferredFormAndWideSegmentNumbers) {
  std::string page = Segment(0, 48, {}, PageInfo(16, 16));
  std::vector<uint32_t> five = {0, 1, 2, 3, 4};
  std::string s = page;
  for (uint32_t n = 1; n <= 4; ++n) s += Segment(n, 62, {}, "");
  s += Segment(5, 62, five, "") + Segment(300, 62, {5}, "") + Segment(70000, 62, {300}, "");
  EXPECT_FALSE(DecodeEmbedded("", s, 16, 16).Empty());
}

// Random-access files pause between data parts and go on with the next one.
TEST(Jbig2Streams, RandomAccessFilesPauseBetweenDataParts) {
  Page expected = PageFromBmp(FixtureBytes("042.bmp"));
  for (int every : {1, 2, 3}) {
    CountingPause pause(every);
    int status = 0;
    Page page = DecodeFileProgressive(FixtureBytes("042_10.jb2"), &pause, &status);
    EXPECT_EQ(status, FXCODEC_JBIG2_FINISHED);
    EXPECT_EQ(CountDifferences(page, expected), 0) << "every " << every;
  }
  // The same segments in a sequential file.
  std::string segments;
  for (const SegmentSpan& s : ParseFileSegments(FixtureBytes("042_10.jb2"))) segments += s.header + s.data;
  EXPECT_EQ(CountDifferences(DecodeFile(SequentialFile(segments)), expected), 0);
}

}  // namespace
