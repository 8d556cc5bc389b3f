// Files that other decoders read and that once decoded wrongly here (make-fault-fixtures.py):
// palettes (also without their mapping box), sub-sampled components at odd origins, tiles side by
// side in several tile-parts, repeated tile-part markers, deep samples under colour conversion,
// unusable ICC profiles and vendor colours, other Rsiz profiles and short QCD segments. Each must
// decode completely (every byte of the image written, through both decode entries) and match its
// reference, decoded as colours or, for a caller with a colour space of its own, as components; a
// file marked "-" must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "jpx_images.h"
#include "test_paths.h"

using namespace jpx_test;

namespace {

const char kGroup[] = "densor_jpx";

struct Fault {
  std::string name, file, ref;
  int channels = 0, tolerance = 0;
  double mean = 0;
  std::string decode;  // "colour" or "components"
  bool own_colour() const { return decode == "components"; }
};

std::vector<Fault> LoadFaults() {
  std::vector<Fault> faults;
  std::ifstream in(tolmark::test::DataPath(kGroup, "faults.txt"));
  Fault f;
  while (in >> f.name >> f.file >> f.ref >> f.channels >> f.tolerance >> f.mean >> f.decode) faults.push_back(f);
  return faults;
}

// The image through the codec into a buffer first filled with `fill`; empty when it fails.
std::vector<uint8_t> DecodeFilled(const std::string& data, bool own_colour, uint8_t fill, uint32_t& w, uint32_t& h,
                                  int& channels) {
  CFX_JpxCodec codec;
  CFX_JpxDecoder* dec =
      codec.CreateDecoder(reinterpret_cast<const uint8_t*>(data.data()), (int32_t)data.size(), own_colour ? 1 : 0);
  if (!dec) return {};
  uint32_t comps = 0, colours = 0;
  codec.GetImageInfo(dec, w, h, comps, colours, nullptr);
  // Laid out for as many channels as the caller of GetImageInfo must expect at most.
  const uint32_t most = colours > comps ? colours : comps > 3 ? comps : 3;
  std::vector<uint8_t> buf((size_t)w * h * most, fill);
  uint8_t offsets[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  int ok = codec.Decode(dec, buf.data(), (int32_t)(w * most), false, offsets);
  channels = FX_JpxDecoderChannelCount(dec);
  codec.DestroyDecoder(dec);
  if (!ok) return {};
  // The image: rows of w pixels of the channels the decoder writes, each row `most` pixels apart.
  std::vector<uint8_t> image;
  for (size_t y = 0; y < h; y++)
    image.insert(image.end(), buf.begin() + y * w * most, buf.begin() + y * w * most + (size_t)w * channels);
  return image;
}

// One file: refused when its reference is "-", else decoded completely and like the reference.
void CheckFault(const Fault& f) {
  const std::string data = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, f.file));
  ASSERT_FALSE(data.empty());
  uint32_t w = 0, h = 0, ch = 0;
  uint8_t* out = nullptr;
  const bool decoded =
      FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), f.own_colour(), &w, &h, &ch, &out);
  if (f.ref == "-") {
    EXPECT_FALSE(decoded);
    FX_JpxFreeBuffer(out);
    return;
  }
  ASSERT_TRUE(decoded);
  std::vector<uint8_t> image(out, out + (size_t)w * h * ch);
  FX_JpxFreeBuffer(out);
  EXPECT_EQ((int)ch, f.channels);
  // Every byte written: decodes into buffers filled differently agree with the first.
  for (uint8_t fill : {0x00, 0xFF}) {
    uint32_t w2 = 0, h2 = 0;
    int ch2 = 0;
    std::vector<uint8_t> again = DecodeFilled(data, f.own_colour(), fill, w2, h2, ch2);
    ASSERT_EQ(again.size(), image.size()) << "fill " << (int)fill;
    size_t differ = 0;
    for (size_t i = 0; i < image.size(); i++) differ += again[i] != image[i];
    EXPECT_EQ(differ, 0u) << "bytes left unwritten under fill " << (int)fill;
  }
  Plane ref;
  ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, f.ref), ref));
  ASSERT_EQ((int)w, ref.width);
  ASSERT_EQ((int)h, ref.height);
  ASSERT_EQ((int)ch, ref.channels);
  const int bits = ref.maxval > 255 ? 16 : 8;
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < image.size(); i++) {
    int d = std::abs((int)image[i] - Expected8(ref.samples[i], bits));
    worst = d > worst ? d : worst;
    sum += d;
  }
  EXPECT_LE(worst, f.tolerance);
  EXPECT_LE(sum / (double)image.size(), f.mean);
}

}  // namespace

TEST(JpxFaults, DecodeCompletelyAsPeersDo) {
  std::vector<Fault> faults = LoadFaults();
  ASSERT_FALSE(faults.empty()) << "no fixtures in " << tolmark::test::DataPath(kGroup, "faults.txt");
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    CheckFault(f);
  }
}
