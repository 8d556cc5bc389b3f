// The conformance bitstreams decode to their expected pages, bit for bit, through every entry:
// file and embedded form, in one call and with a pause after every segment.
#include <gtest/gtest.h>

#include "fxcrt/fx_memory.h"
#include "fxcrt/fx_stream.h"
#include "jbig2_test_support.h"
#include "test_paths.h"

using namespace jbig2test;

namespace {

struct FixtureCase {
  const char* file;
  const char* expected;  // a BMP beside it, or the PBM that jbig2dec made of it
};

const FixtureCase kFixtures[] = {
    {"042_1.jb2", "042.bmp"},        // generic region, arithmetic
    {"042_3.jb2", "042.bmp"},        // generic region, MMR
    {"042_8.jb2", "042.bmp"},        // generic region, typical prediction
    {"042_10.jb2", "042.bmp"},       // symbol dictionary and text region, arithmetic
    {"042_11.jb2", "042.bmp"},       // symbol dictionary and text region, Huffman
    {"042_21.jb2", "042.bmp"},       // generic refinement region
    {"amb_1.jb2", "amb.bmp"},        // pattern dictionary and halftone region
    {"200-2-0.jb2", "200-2-0.pbm"},  // halftone (jbig2dec's page)
};

Page Expected(const FixtureCase& c) {
  std::string name = c.expected;
  if (name.size() > 4 && name.substr(name.size() - 4) == ".pbm")
    return PageFromPbm(GeneratedBytes(name));
  return PageFromBmp(FixtureBytes(name));
}

class Jbig2Fixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Jbig2Fixture, FileDecodesToExpectedPage) {
  Page expected = Expected(GetParam());
  ASSERT_FALSE(expected.Empty()) << GetParam().expected;
  std::string file = FixtureBytes(GetParam().file);
  ASSERT_FALSE(file.empty());

  Page page = DecodeFile(file);
  EXPECT_EQ(CountDifferences(page, expected), 0) << "one call";

  CountingPause pause;
  int status = 0, rounds = 0;
  page = DecodeFileProgressive(file, &pause, &status, &rounds);
  EXPECT_EQ(status, FXCODEC_JBIG2_FINISHED);
  EXPECT_GT(rounds, 1) << "pauses were taken";
  EXPECT_EQ(CountDifferences(page, expected), 0) << "paused after every segment";
}

TEST_P(Jbig2Fixture, EmbeddedFormDecodesToExpectedPage) {
  Page expected = Expected(GetParam());
  ASSERT_FALSE(expected.Empty());
  Embedded e = FileToEmbedded(FixtureBytes(GetParam().file));
  ASSERT_EQ(e.width, expected.width);
  ASSERT_EQ(e.height, expected.height);

  Page page = DecodeEmbedded(e.globals, e.page, e.width, e.height);
  EXPECT_EQ(CountDifferences(page, expected), 0) << "one call";

  CountingPause pause;
  int status = 0, rounds = 0;
  page = DecodeEmbeddedProgressive(e.globals, e.page, e.width, e.height, &pause, &status, &rounds);
  EXPECT_EQ(status, FXCODEC_JBIG2_FINISHED);
  EXPECT_GT(rounds, 1);
  EXPECT_EQ(CountDifferences(page, expected), 0) << "paused after every segment";

  // Everything in the page stream, no global stream: the same page.
  page = DecodeEmbedded("", e.globals + e.page, e.width, e.height);
  EXPECT_EQ(CountDifferences(page, expected), 0) << "without globals";
}

INSTANTIATE_TEST_SUITE_P(Conformance, Jbig2Fixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                           std::string n = info.param.file;
                           for (char& c : n)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return n;
                         });

}  // namespace

namespace {

// The module as the registry holds it, reading files through the core's stream interface.
TEST(Jbig2Module, RegistryModuleLoadsFilesThroughStreams) {
  CFX_CodecRegistry* registry = CFX_CodecRegistry::Create();
  ASSERT_TRUE(registry);
  CFX_Jbig2Codec* codec = registry->GetJbig2Module();
  ASSERT_TRUE(codec);
  std::string file = FixtureBytes("amb_1.jb2");
  Page expected = PageFromBmp(FixtureBytes("amb.bmp"));
  IFX_MemoryStream* stream =
      FX_CreateMemoryStreamOverBuffer((FX_LPBYTE)&file[0], file.size(), FALSE);
  ASSERT_TRUE(stream);
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  ASSERT_EQ(codec->LoadFile(stream, &width, &height, &pitch, &buffer), 1);
  EXPECT_EQ(CountDifferences(PageFromBuffer(width, height, pitch, buffer, false), expected), 0);
  FX_Free(buffer);

  CFX_Jbig2ProgressiveState* state = codec->CreateContext();
  CountingPause pause;
  buffer = nullptr;
  int rc = codec->StartLoadFile(state, stream, &width, &height, &pitch, &buffer, &pause);
  while (rc == FXCODEC_JBIG2_TOBECONTINUE) rc = codec->ContinueDecode(state, &pause);
  EXPECT_EQ(rc, FXCODEC_JBIG2_FINISHED);
  EXPECT_EQ(CountDifferences(PageFromBuffer(width, height, pitch, buffer, false), expected), 0);
  FX_Free(buffer);
  codec->DestroyContext(state);
  stream->Release();

  // Without a state the progressive entries say so.
  EXPECT_EQ(codec->StartDecode(nullptr, 8, 8, nullptr, 0, nullptr, 0, nullptr, 4, nullptr),
            FXCODEC_JBIG2_NOSTATE);
  EXPECT_EQ(codec->ContinueDecode(nullptr, nullptr), FXCODEC_JBIG2_NOSTATE);
  CFX_CodecRegistry::Destroy(registry);
}

}  // namespace

namespace {

// The fuzz target's kept seeds are real streams, and not the same one twice: each is the embedded
// form of its conformance file, in the target's layout (the page's width and height less one and
// the global stream's length, two bytes each, then the global and the page stream), and decodes
// to that file's page.
TEST(Jbig2FuzzSeeds, EachSeedIsItsFilesStreamAndDecodesToItsPage) {
  struct Seed {
    const char* name;
    const char* expected;
  };
  const Seed seeds[] = {{"042_21.bin", "042.bmp"}, {"amb_1.bin", "amb.bmp"}};
  std::vector<std::string> kept;
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.name);
    std::string seed = tolmark::test::ReadFile(tolmark::test::SourcePath(std::string("densor/core/fuzz/corpus/jbig2/") + s.name));
    ASSERT_GT(seed.size(), 6u);
    for (const std::string& other : kept) EXPECT_NE(seed, other) << "the same stream kept twice";
    kept.push_back(seed);
    const auto* p = reinterpret_cast<const uint8_t*>(seed.data());
    int width = 1 + ((p[0] << 8 | p[1]) % 4096), height = 1 + ((p[2] << 8 | p[3]) % 4096);
    size_t globals = static_cast<size_t>(p[4] << 8 | p[5]);
    ASSERT_LE(6 + globals, seed.size());
    Page expected = PageFromBmp(FixtureBytes(s.expected));
    ASSERT_FALSE(expected.Empty());
    Page page = DecodeEmbedded(seed.substr(6, globals), seed.substr(6 + globals), width, height);
    EXPECT_EQ(CountDifferences(page, expected), 0);
  }
}

}  // namespace
