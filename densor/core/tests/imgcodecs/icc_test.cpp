// The ICC module against lcms2's transicc converting the same colours with the same profiles.
#include <cmath>
#include <sstream>
#include <string>

#include "fxcodec/fx_codec_icc.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

// Every test goes through the module held by the shared registry, so profile caches and transform
// caches built by one test persist for the tests that run after it.
CFX_IccCodec* Icc() {
  return Registry()->GetIccModule();
}

// Parses one row of numbers per text line, reading each line until its first token that is not a
// number, so "10 20 x 30" yields {10, 20}. Lines with no leading number are dropped, so row i of
// an input table lines up with row i of its reference table only if both files skip the same
// lines.
std::vector<std::vector<double>> ReadTable(const std::string& name) {
  std::vector<std::vector<double>> rows;
  Bytes table = ReadFixture(name);
  std::istringstream in(std::string(table.begin(), table.end()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> row;
    double v;
    while (fields >> v)
      row.push_back(v);
    if (!row.empty())
      rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(IccModule, ColorSpacesOfProfiles) {
  struct Case {
    const char* file;
    int code;
  };
  // Each profile is read twice, once from a byte buffer and once through a memory stream over the
  // same bytes, and both paths must report the same colour space.
  for (const Case& c : {Case{"cmyk.icc", FXICC_CS_CMYK}, Case{"srgb.icc", FXICC_CS_RGB}, Case{"gray.icc", FXICC_CS_Gray}}) {
    Bytes profile = ReadFixture(c.file);
    ASSERT_FALSE(profile.empty()) << c.file;
    EXPECT_EQ(c.code, Icc()->GetProfileColorSpace(profile.data(), static_cast<uint32_t>(profile.size()))) << c.file;
    IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(profile.data(), profile.size(), FALSE);
    EXPECT_EQ(c.code, Icc()->GetProfileColorSpaceFromFile(stream)) << c.file;
    stream->Release();
  }
  // A run of identical bytes is not a profile and must come back as unknown, as must a null
  // stream.
  Bytes junk(200, 0x41);
  EXPECT_EQ(FXICC_CS_Unknown, Icc()->GetProfileColorSpace(junk.data(), static_cast<uint32_t>(junk.size())));
  EXPECT_EQ(FXICC_CS_Unknown, Icc()->GetProfileColorSpaceFromFile(nullptr));
}

TEST(IccModule, CmykToSrgbMatchesTransicc) {
  Bytes profile = ReadFixture("cmyk.icc");
  // The component count 4 matches the CMYK profile; the gray test shows that a count which does
  // not fit the profile yields no transform.
  CFX_IccTransform* t = Icc()->CreateTransformToSrgb(profile.data(), static_cast<uint32_t>(profile.size()), 4, 0, 0);
  ASSERT_NE(nullptr, t);
  auto in = ReadTable("cmyk_in.txt");
  auto ref = ReadTable("cmyk_srgb.ref.txt");
  ASSERT_EQ(in.size(), ref.size());
  ASSERT_FALSE(in.empty());
  double worst = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    float src[4], dst[3];
    for (int k = 0; k < 4; ++k)
      src[k] = static_cast<float>(in[i][static_cast<size_t>(k)] / 100);
    Icc()->Translate(t, src, dst);
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::fabs(dst[k] * 255 - ref[i][static_cast<size_t>(k)]));
  }
  // Inputs pass through 8 bits here (transicc takes them as floats).
  EXPECT_LE(worst, 3.0);
  Icc()->DestroyTransform(t);
}

TEST(IccModule, RgbToCmykScanlinesMatchTransicc) {
  Bytes srgb = ReadFixture("srgb.icc");
  Bytes cmyk = ReadFixture("cmyk.icc");
  CFX_IccTransform* t = Icc()->CreateTransformBetween(srgb.data(), static_cast<uint32_t>(srgb.size()), 3, cmyk.data(),
                                                      static_cast<uint32_t>(cmyk.size()), 0, 0, 0);
  ASSERT_NE(nullptr, t);
  auto in = ReadTable("rgb_in.txt");
  auto ref = ReadTable("srgb_cmyk.ref.txt");
  ASSERT_EQ(in.size(), ref.size());
  // Each input row must hold exactly three values, because the bytes are packed without separators
  // and the scanline call reads three per pixel and writes four.
  Bytes src, dst(in.size() * 4);
  for (const auto& row : in)
    for (double v : row)
      src.push_back(static_cast<uint8_t>(v));
  Icc()->TranslateScanline(t, dst.data(), src.data(), static_cast<int>(in.size()));
  double worst = 0;
  for (size_t i = 0; i < in.size(); ++i)
    for (size_t k = 0; k < 4; ++k)
      worst = std::max(worst, std::fabs(dst[i * 4 + k] - ref[i][k] * 255 / 100));
  EXPECT_LE(worst, 1.5);
  Icc()->DestroyTransform(t);
}

TEST(IccModule, GrayToSrgbMatchesTransicc) {
  Bytes gray = ReadFixture("gray.icc");
  const uint32_t size = static_cast<uint32_t>(gray.size());
  // Three components do not fit a gray profile, so the request must fail rather than produce a
  // transform.
  EXPECT_EQ(nullptr, Icc()->CreateTransformToSrgb(gray.data(), size, 3, 0, 0));
  CFX_IccTransform* t = Icc()->CreateTransformToSrgb(gray.data(), size, 1, 0, 0);
  ASSERT_NE(nullptr, t);
  auto in = ReadTable("gray_in.txt");
  auto ref = ReadTable("gray_srgb.ref.txt");
  ASSERT_EQ(in.size(), ref.size());
  double worst = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    // Gray inputs are 0..255 in the table and are scaled to 0..1, so 255 becomes 1.0.
    float src = static_cast<float>(in[i][0] / 255), dst[3];
    Icc()->Translate(t, &src, dst);
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::fabs(dst[k] * 255 - ref[i][static_cast<size_t>(k)]));
  }
  EXPECT_LE(worst, 1.5);
  // Values above 1 are clamped.
  float over = 3.0f, one = 1.0f, a[3], b[3];
  Icc()->Translate(t, &over, a);
  Icc()->Translate(t, &one, b);
  EXPECT_EQ(std::vector<float>(a, a + 3), std::vector<float>(b, b + 3));
  Icc()->DestroyTransform(t);
  // A null transform must be accepted without crashing; the outputs in a are not checked
  // afterwards.
  Icc()->Translate(nullptr, &one, a);  // no transform: nothing happens
}

TEST(IccModule, CachedTransformsAreShared) {
  Bytes cmyk = ReadFixture("cmyk.icc");
  CFX_IccTransformRequest request;
  request.m_Src.m_ColorSpace = FXICC_CS_CMYK;
  request.m_Src.m_Kind = 1;
  request.m_Src.m_pData = cmyk.data();
  request.m_Src.m_Size = static_cast<uint32_t>(cmyk.size());
  request.m_Dst.m_ColorSpace = FXICC_CS_RGB;
  request.m_Dst.m_Kind = 2;
  CFX_IccTransform* first = Icc()->CreateTransform(request);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(4, first->m_nSrcComponents);
  EXPECT_EQ(3, first->m_nDstComponents);
  // An identical request returns the very same pointer, and changing only the intent yields a
  // different one, so the intent is part of the cache key.
  EXPECT_EQ(first, Icc()->CreateTransform(request));
  request.m_Intent = 1;
  EXPECT_NE(first, Icc()->CreateTransform(request));

  // Built-in grey profiles of different gamma are different profiles.
  CFX_IccTransformRequest gray;
  gray.m_Src.m_ColorSpace = FXICC_CS_Gray;
  gray.m_Src.m_Kind = 2;
  gray.m_Src.m_Gamma = 2.2;
  gray.m_Dst.m_ColorSpace = FXICC_CS_RGB;
  gray.m_Dst.m_Kind = 2;
  CFX_IccTransform* g22 = Icc()->CreateTransform(gray);
  gray.m_Src.m_Gamma = 1.8;
  CFX_IccTransform* g18 = Icc()->CreateTransform(gray);
  ASSERT_NE(nullptr, g22);
  ASSERT_NE(nullptr, g18);
  EXPECT_NE(g22, g18);
  // Mid-gray 128 must come out with different red values under gamma 2.2 and gamma 1.8, which
  // shows that the two profiles are really built differently.
  uint8_t mid = 128, out22[3], out18[3];
  Icc()->TranslateScanline(g22, out22, &mid, 1);
  Icc()->TranslateScanline(g18, out18, &mid, 1);
  EXPECT_NE(out22[0], out18[0]);

  // An unreadable profile fails, and fails again from the cache.
  Bytes junk(300, 7);
  // The request still carries intent 1 from above; only its source data is swapped for junk.
  request.m_Src.m_pData = junk.data();
  request.m_Src.m_Size = static_cast<uint32_t>(junk.size());
  EXPECT_EQ(nullptr, Icc()->CreateTransform(request));
  EXPECT_EQ(nullptr, Icc()->CreateTransform(request));
}

TEST(IccModule, BuiltInCmykTable) {
  uint8_t r, g, b;
  // Zero ink must give pure white.
  CmykToSrgbBytes(0, 0, 0, 0, r, g, b);
  EXPECT_EQ(255, r);
  EXPECT_EQ(255, g);
  EXPECT_EQ(255, b);
  // The table samples the same press profile that transicc converts through.
  auto in = ReadTable("cmyk_in.txt");
  auto ref = ReadTable("cmyk_srgb.ref.txt");
  double worst = 0, total = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    int v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = static_cast<int>(in[i][static_cast<size_t>(k)] * 255 / 100 + 0.5);
    CmykToSrgbBytes(v[0], v[1], v[2], v[3], r, g, b);
    const uint8_t out[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
      double d = std::fabs(out[k] - ref[i][static_cast<size_t>(k)]);
      worst = std::max(worst, d);
      total += d;
    }
  }
  // The table may be off by up to 24 on a single channel but must average at most 4 per channel
  // across all samples.
  EXPECT_LE(worst, 24.0);
  EXPECT_LE(total / (in.size() * 3), 4.0);
  float fr, fg, fb;
  CmykToSrgbFloats(0, 0, 0, 0, fr, fg, fb);
  EXPECT_FLOAT_EQ(1.0f, fr);
  // The float form takes inks in 0..1 and the byte form takes 0..255, so K = 1 and K = 255 must
  // give the same red value once the byte result is divided by 255.
  CmykToSrgbFloats(0, 0, 0, 1, fr, fg, fb);
  CmykToSrgbBytes(0, 0, 0, 255, r, g, b);
  EXPECT_FLOAT_EQ(r / 255.0f, fr);
}
