// Damaged and hostile input ends in an error status (or, where the data still makes sense, a
// page), never in a crash, a hang or an unbounded allocation. The sanitizer build runs the same.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "cpu_time.h"
#include "fxcodec/jbig2/jbig2_decoder.h"
#include "jbig2_segments.h"
#include "jbig2_test_support.h"

using namespace jbig2test;

namespace {

const char* const kFiles[] = {"042_1.jb2", "042_3.jb2",  "042_8.jb2", "042_10.jb2",
                              "042_11.jb2", "042_21.jb2", "amb_1.jb2", "200-2-0.jb2"};

// Where each segment lies in the file: its header's and its data's offsets.
struct SegmentPlace {
  SegmentSpan seg;
  size_t headerAt;
  size_t dataAt;  // npos when the data could not be found
};

std::vector<SegmentPlace> PlaceSegments(const std::string& file) {
  std::vector<SegmentPlace> places;
  size_t at = 0;
  for (const SegmentSpan& seg : ParseFileSegments(file)) {
    size_t headerAt = file.find(seg.header, at);
    if (headerAt == std::string::npos) continue;
    size_t dataAt = file.find(seg.data.substr(0, 32), headerAt + seg.header.size());
    places.push_back({seg, headerAt, dataAt});
    at = headerAt + seg.header.size();
  }
  return places;
}

// Positions worth damaging: every header byte and the start of every segment's data (where
// the region and dictionary parameters are), skipping the extension segments' comments.
std::vector<size_t> InterestingOffsets(const std::string& file) {
  std::vector<size_t> offsets;
  for (const SegmentPlace& p : PlaceSegments(file)) {
    for (size_t i = 0; i < p.seg.header.size(); ++i) offsets.push_back(p.headerAt + i);
    if (p.seg.type != 62 && !p.seg.data.empty() && p.dataAt != std::string::npos)
      for (size_t i = 0; i < p.seg.data.size() && i < 24; ++i) offsets.push_back(p.dataAt + i);
  }
  return offsets;
}

// Where to cut a file. A cut costs a decode of everything before it, and most of them lie past a
// whole page region, so the cuts are chosen by what the decoder meets at the end:
// - every byte of the first header of each length, which ends the header inside each of its
//   fields (headers of one length have their fields at the same places); the later ones at their
//   start, middle and last byte, so that every segment's header also ends short after what came
//   before it has been decoded;
// - every one of the first 24 bytes of each segment's data, which ends it inside each of the
//   region and dictionary parameters;
// - the coded data of each segment at a quarter, a half and three quarters, and one byte short of
//   its end, so that every kind of coded data (arithmetic, MMR, Huffman; generic, text, refinement,
//   pattern and halftone) runs out once inside;
// - one byte short of the whole file.
std::vector<size_t> TruncationPoints(const std::string& file) {
  std::set<size_t> cuts;
  std::set<size_t> headerLengths;
  for (const SegmentPlace& p : PlaceSegments(file)) {
    size_t length = p.seg.header.size();
    if (headerLengths.insert(length).second) {
      for (size_t i = 0; i < length; ++i) cuts.insert(p.headerAt + i);
    } else {
      cuts.insert(p.headerAt);
      cuts.insert(p.headerAt + length / 2);
      cuts.insert(p.headerAt + length - 1);
    }
    if (p.seg.data.empty() || p.dataAt == std::string::npos) continue;
    size_t size = p.seg.data.size();
    if (p.seg.type != 62)
      for (size_t i = 0; i < size && i < 24; ++i) cuts.insert(p.dataAt + i);
    for (int quarter = 1; quarter < 4; ++quarter) cuts.insert(p.dataAt + size * quarter / 4);
    cuts.insert(p.dataAt + size - 1);
  }
  cuts.insert(file.size() - 1);
  return std::vector<size_t>(cuts.begin(), cuts.end());
}

class Jbig2DamagedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(Jbig2DamagedFile, TruncatedFailsOrDecodesAndNeverCrashes) {
  std::string file = FixtureBytes(GetParam());
  ASSERT_FALSE(file.empty());
  for (size_t cut : TruncationPoints(file)) {
    std::string part = file.substr(0, cut);
    DecodeFile(part);
    CountingPause pause;
    DecodeFileProgressive(part, &pause);
  }
}

TEST_P(Jbig2DamagedFile, FlippedBytesFailOrDecodeAndNeverCrash) {
  std::string file = FixtureBytes(GetParam());
  ASSERT_FALSE(file.empty());
  static const uint8_t kMasks[] = {0xFF, 0x80, 0x01, 0x40};
  int n = 0;
  for (size_t at : InterestingOffsets(file)) {
    std::string damaged = file;
    damaged[at] = (char)(damaged[at] ^ kMasks[n++ % 4]);
    DecodeFile(damaged);
  }
}

std::string FileCaseName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum((unsigned char)c)) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Jbig2DamagedFile, ::testing::ValuesIn(kFiles), FileCaseName);

class Jbig2DamagedEmbedded : public ::testing::TestWithParam<const char*> {};

TEST_P(Jbig2DamagedEmbedded, DamagedStreamsNeverCrash) {
  Embedded e = FileToEmbedded(FixtureBytes(GetParam()));
  ASSERT_FALSE(e.page.empty());
  // Cut inside the globals, inside the page stream, and flip header bytes of both.
  for (size_t i = 1; i < 12; ++i) {
    DecodeEmbedded(e.globals.substr(0, e.globals.size() * i / 12), e.page, e.width, e.height);
    DecodeEmbedded(e.globals, e.page.substr(0, e.page.size() * i / 12), e.width, e.height);
  }
  for (size_t at = 0; at < 64; ++at) {
    std::string g = e.globals, p = e.page;
    if (at < g.size()) g[at] = (char)(g[at] ^ 0xFF);
    if (at < p.size()) p[at] = (char)(p[at] ^ 0xFF);
    DecodeEmbedded(g, e.page, e.width, e.height);
    DecodeEmbedded(e.globals, p, e.width, e.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Jbig2DamagedEmbedded,
                         ::testing::Values("042_10.jb2", "042_11.jb2", "042_21.jb2", "amb_1.jb2"),
                         FileCaseName);

// Hostile values in otherwise well-formed segments, with the outcome each must have.
struct HostileCase {
  const char* what;
  std::string stream;  // embedded page stream (no globals)
  bool decodes;        // true: succeeds (page content not checked here)
};

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  std::string page = Segment(0, 48, {}, PageInfo(64, 64));
  // Arbitrary bytes serve as arithmetic data: the MQ decoder reads anything.
  std::string noise(64, '\x5A');

  {
    std::string d;
    PutBe16(&d, 0);  // arithmetic, template 0
    d += std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
    PutBe32(&d, 1);
    PutBe32(&d, 0xFFFFFFFF);  // SDNUMNEWSYMS
    cases.push_back({"four billion new symbols", page + Segment(1, 0, {}, d + noise), false});
  }
  {
    std::string d;
    PutBe16(&d, 0);
    d += std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
    PutBe32(&d, 65535);
    PutBe32(&d, 65535);  // allowed counts, garbage data: the decoder must stop on its own
    cases.push_back({"65535 symbols from noise", page + Segment(1, 0, {}, d + noise), false});
  }
  {
    std::string d = RegionInfo(0x7FFFFFFF, 0x7FFFFFFF, 0, 0);
    d.push_back('\0');
    d += std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
    cases.push_back({"generic region far beyond the page", page + Segment(1, 38, {}, d + noise), false});
  }
  {
    std::string d = RegionInfo(0x20000000, 16, 0, 0);
    d.push_back('\x01');  // MMR
    cases.push_back({"MMR region beyond the image limit", page + Segment(1, 38, {}, d + noise), false});
  }
  {
    // Only the rows that land on the page are decoded; the rest of the height costs nothing.
    std::string d = RegionInfo(64, 0x7FFFFFFF, 0, 0);
    d.push_back('\x01');
    cases.push_back({"MMR region reaching far below the page", page + Segment(1, 38, {}, d + noise), true});
  }
  {
    std::string d = RegionInfo(64, 64, 0, 0);
    PutBe16(&d, 0);                   // arithmetic text region
    PutBe32(&d, 0xFFFFFFFF);          // SBNUMINSTANCES
    cases.push_back({"text region referring to a missing dictionary",
                     page + Segment(2, 6, {1}, d + noise), false});
    cases.push_back({"four billion text instances", page + Segment(2, 6, {}, d + noise), false});
  }
  {
    std::string d = RegionInfo(64, 64, 0, 0);
    d.push_back('\0');
    PutBe32(&d, 0xFFFF);  // HGW
    PutBe32(&d, 0xFFFF);  // HGH
    PutBe32(&d, 0);
    PutBe32(&d, 0);
    PutBe16(&d, 256);
    PutBe16(&d, 0);
    std::string pd("\x00\x04\x04", 3);
    PutBe32(&pd, 1);
    cases.push_back({"halftone grid of four billion cells",
                     page + Segment(1, 16, {}, pd + noise) + Segment(2, 22, {1}, d + noise), false});
    cases.push_back({"halftone referring to a missing dictionary",
                     page + Segment(2, 22, {1}, d + noise), false});
  }
  {
    // Table segment: HTPS 1, HTRS 1, lines of prefix length 1 three times: not a prefix code.
    std::string t;
    t.push_back('\x00');
    PutBe32(&t, 0);
    PutBe32(&t, 2);
    t.push_back('\xFF');  // line 1: PREFLEN 1 RANGELEN 1, line 2: 1 1, lower 1, upper 1
    t.push_back('\xFF');
    cases.push_back({"Huffman table that is no prefix code", page + Segment(1, 53, {}, t), false});
  }
  {
    std::vector<uint32_t> refs(65);
    for (uint32_t i = 0; i < 65; ++i) refs[i] = i;
    cases.push_back({"65 referred-to segments", page + Segment(70, 62, refs, ""), false});
  }
  {
    cases.push_back({"referred-to number not below the segment's",
                     page + Segment(5, 62, {5}, ""), false});
  }
  {
    std::string d;
    d.push_back('\0');
    d.push_back('\x10');
    d.push_back('\x10');
    PutBe32(&d, 0x10000);
    cases.push_back({"pattern dictionary with GRAYMAX 65536", page + Segment(1, 16, {}, d), false});
  }
  {
    std::string d = RegionInfo(16, 16, 0, 0);
    d.push_back('\0');
    d += std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
    cases.push_back({"region before any page information", Segment(1, 38, {}, d + noise), false});
  }
  {
    cases.push_back({"reserved segment type is skipped", page + Segment(1, 33, {}, noise), true});
  }
  return cases;
}

TEST(Jbig2BadInput, HostileValuesEndInTheirOutcome) {
  for (const HostileCase& c : HostileCases()) {
    // Each case ends within milliseconds; the limit catches one that runs on.
    tolmark::test::CpuTimer timer;
    Page page = DecodeEmbedded("", c.stream, 64, 64);
    EXPECT_EQ(!page.Empty(), c.decodes) << c.what;
    EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(0.5)) << c.what;
    // The file form (sequential organisation) ends the same way.
    Page filePage = DecodeFile(SequentialFile(c.stream));
    EXPECT_EQ(!filePage.Empty(), c.decodes) << c.what << " (file)";
  }
}

TEST(Jbig2BadInput, PageTooLargeForMemoryIsAFailureNotAnEmptySuccess) {
  // 100,000 x 10,000 pixels exceeds the image limit: the file must fail, not hand out a null page.
  std::string file = SequentialFile(Segment(0, 48, {}, PageInfo(100000, 10000)) + Segment(1, 49, {}, ""));
  int width = -1, height = -1, pitch = -1;
  uint8_t* buffer = nullptr;
  CFX_Jbig2Codec codec;
  EXPECT_EQ(codec.LoadFileData((const uint8_t*)file.data(), (uint32_t)file.size(), &width, &height,
                               &pitch, &buffer),
            0);
  EXPECT_EQ(buffer, nullptr);
  int status = 0;
  CountingPause pause;
  EXPECT_TRUE(DecodeFileProgressive(file, &pause, &status).Empty());
  EXPECT_EQ(status, FXCODEC_JBIG2_FAILED);
}

}  // namespace
