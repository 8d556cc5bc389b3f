// Decodes every generated fixture through the codec adapter and compares it with opj_decompress's
// decoding of the same file: exactly for lossless 5/3 code-streams, within a small tolerance for 9/7.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "test_paths.h"

namespace {

const char kGroup[] = "densor_jpx";

struct Plane {
  int width = 0, height = 0, maxval = 0, channels = 0;
  std::vector<int> samples;  // interleaved
};

// PNM (P5/P6, 8 or 16 bits) or PGX as opj_decompress writes them.
bool ReadImage(const std::string& path, Plane& img) {
  std::string data = tolmark::test::ReadFile(path);
  if (data.size() < 3) return false;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && (isspace((unsigned char)data[pos]) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') pos++;
      else
        pos++;
    }
    size_t start = pos;
    while (pos < data.size() && !isspace((unsigned char)data[pos])) pos++;
    return data.substr(start, pos - start);
  };
  std::string magic = token();
  int bytes_per = 1;
  bool big_endian = true;
  if (magic == "P5" || magic == "P6") {
    img.channels = (magic == "P6") ? 3 : 1;
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    img.maxval = std::stoi(token());
    bytes_per = img.maxval > 255 ? 2 : 1;
  } else if (magic == "PG") {
    std::string endian = token();
    big_endian = (endian == "ML");
    std::string sign = token();
    int depth = std::stoi(token());
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    img.channels = 1;
    img.maxval = (1 << depth) - 1;
    bytes_per = depth > 8 ? 2 : 1;
  } else {
    return false;
  }
  pos++;
  size_t n = (size_t)img.width * img.height * img.channels;
  if (data.size() < pos + n * bytes_per) return false;
  img.samples.resize(n);
  for (size_t i = 0; i < n; i++) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + pos + i * bytes_per;
    img.samples[i] = bytes_per == 1 ? p[0] : (big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
  }
  return true;
}

// The byte the decoder produces for an unsigned sample of `bits` bits: the sample's nominal value
// rounded to 8 bits.
int Expected8(int v, int bits) {
  long long s = (long long)v << (29 - bits);
  long long r = (s + (1LL << 20)) >> 21;
  return r < 0 ? 0 : r > 255 ? 255 : (int)r;
}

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

}  // namespace
