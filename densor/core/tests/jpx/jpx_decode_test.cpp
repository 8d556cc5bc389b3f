// Decodes every generated fixture through the codec adapter and compares it with opj_decompress's
// decoding of the same file: exactly for lossless 5/3 code-streams, within a small tolerance for 9/7.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "jpx_images.h"
#include "test_paths.h"

namespace {

using namespace jpx_test;

const char kGroup[] = "densor_jpx";

struct Case {
  std::string name, file, ref;
  int channels, bits, tolerance;
};

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::ifstream in(tolmark::test::DataPath(kGroup, "cases.txt"));
  Case c;
  while (in >> c.name >> c.file >> c.ref >> c.channels >> c.bits >> c.tolerance) cases.push_back(c);
  return cases;
}

// Reference planes for one case: one multi-channel PNM, or one PGX per component.
bool LoadReference(const Case& c, int channels, std::vector<Plane>& planes) {
  std::string path = tolmark::test::DataPath(kGroup, c.ref);
  if (c.ref.size() > 4 && c.ref.substr(c.ref.size() - 4) == ".pgx") {
    std::string base = path.substr(0, path.size() - 4);
    for (int ch = 0; ch < channels; ch++) {
      Plane p;
      if (!ReadImage(base + "_" + std::to_string(ch) + ".pgx", p)) return false;
      planes.push_back(p);
    }
    return true;
  }
  Plane p;
  if (!ReadImage(path, p)) return false;
  planes.push_back(p);
  return true;
}

TEST(JpxDecode, MatchesTheReferenceDecoder) {
  std::vector<Case> cases = LoadCases();
  ASSERT_FALSE(cases.empty()) << "no fixtures in " << tolmark::test::DataPath(kGroup, "cases.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, c.file));
    ASSERT_FALSE(data.empty());
    uint32_t w = 0, h = 0, ch = 0;
    uint8_t* out = nullptr;
    ASSERT_TRUE(FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), false, &w, &h,
                                     &ch, &out));
    EXPECT_EQ((int)ch, c.channels);
    std::vector<Plane> ref;
    ASSERT_TRUE(LoadReference(c, (int)ch, ref));
    ASSERT_EQ((int)w, ref[0].width);
    ASSERT_EQ((int)h, ref[0].height);
    int max_diff = 0;
    long long sum_diff = 0;
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++)
        for (uint32_t k = 0; k < ch; k++) {
          const Plane& p = ref.size() > 1 ? ref[k] : ref[0];
          int refv = ref.size() > 1 ? p.samples[(size_t)y * w + x] : p.samples[((size_t)y * w + x) * p.channels + k];
          int expect = Expected8(refv, c.bits);
          int d = std::abs((int)out[((size_t)y * w + x) * ch + k] - expect);
          if (d > max_diff) max_diff = d;
          sum_diff += d;
        }
    FX_JpxFreeBuffer(out);
    EXPECT_LE(max_diff, c.tolerance);
    // Lossy decodes may differ by rounding here and there, never throughout.
    EXPECT_LE((double)sum_diff / ((double)w * h * ch), c.tolerance ? 0.5 : 0.0);
  }
}

// Code-blocks (one tile) and whole tiles (several) decoded on several threads land where one thread
// would put them: the bytes are the same for every case, whole or tiled, lossless or lossy, and for
// any thread count (two: one worker beside the caller).
TEST(JpxDecode, OneThreadGivesTheSameBytesAsSeveral) {
  std::vector<Case> cases = LoadCases();
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, c.file));
    ASSERT_FALSE(data.empty());
    std::string first;
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      uint32_t w = 0, h = 0, ch = 0;
      uint8_t* out = nullptr;
      ASSERT_TRUE(FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), false, &w, &h,
                                       &ch, &out, threads));
      std::string bytes(reinterpret_cast<const char*>(out), (size_t)w * h * ch);
      FX_JpxFreeBuffer(out);
      if (threads == 1)
        first = bytes;
      else
        EXPECT_TRUE(bytes == first);
    }
  }
}

}  // namespace
