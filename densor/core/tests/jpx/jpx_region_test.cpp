// The region decompressor driven directly: rational expansion (blending rows and columns by the
// quarter-step rule when the denominator is above 1) and the precision of irreversible decoding,
// with high precision (reals) and without (16-bit fixed point), measured against opj_decompress and
// grk_decompress (make-fault-fixtures.py makes the streams and the peers' decodings).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "fxcodec/jpeg2000/codestream.h"
#include "fxcodec/jpeg2000/kdu_base.h"
#include "fxcodec/jpeg2000/kdu_codestream.h"
#include "fxcodec/jpeg2000/kdu_messages.h"
#include "fxcodec/jpeg2000/region_decompressor.h"
#include "fxcodec/jpeg2000/synthesis.h"
#include "jpx_images.h"
#include "test_paths.h"

using namespace jpx_test;

namespace {

const char kGroup[] = "densor_jpx";

class MemorySource : public kdu_compressed_source {
 public:
  explicit MemorySource(const std::string& d) : data(d) {}
  int capabilities() override { return KDU_SOURCE_CAP_SEQUENTIAL | KDU_SOURCE_CAP_SEEKABLE; }
  int read_bytes(kdu_byte* buf, int n) override {
    int count = (int)data.size() - pos < n ? (int)data.size() - pos : n;
    if (count <= 0) return 0;
    memcpy(buf, data.data() + pos, count);
    pos += count;
    return count;
  }
  bool seek_to(kdu_long offset) override {
    pos = (int)offset;
    return true;
  }
  kdu_long current_pos() override { return pos; }

 private:
  const std::string& data;
  int pos = 0;
};

struct Rendered {
  kdu_dims dims;  // on the rendering canvas
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;  // interleaved
};

// How a code-stream is rendered: the expansion num/den, line precision, resolution levels
// discarded, on the canvas itself (as the codec adapter renders) or on channel 0's grid, and the
// samples suggested for each call of process.
struct Settings {
  kdu_coords num{1, 1}, den{1, 1};
  bool high_precision = false;
  int discard = 0;
  bool canvas = false;
  int increment = 100000;
};

// A raw code-stream rendered into 8-bit channels: the region given, or the whole image. Width 0
// when it fails.
Rendered Render(const std::string& stream, const Settings& s, const kdu_dims* region = nullptr) {
  Rendered out;
  MemorySource source(stream);
  kdu_codestream cs;
  try {
    cs.open_input(&source);
    kdu_channel_mapping mapping;
    mapping.configure(cs);
    kdu_dims dims = s.canvas ? cs.component_dims(-1)
                             : kdu_region_decompressor::get_rendered_image_dims(cs, &mapping, -1, s.discard, s.num, s.den);
    if (region) dims = *region;
    out.dims = dims;
    out.width = dims.size.x;
    out.height = dims.size.y;
    out.channels = mapping.num_channels;
    out.samples.assign((size_t)dims.area() * out.channels, 0);
    std::vector<kdu_byte*> bufs;
    for (int c = 0; c < out.channels; c++) bufs.push_back(out.samples.data() + c);
    kdu_region_decompressor decomp;
    decomp.set_canvas_rendering(s.canvas);
    if (!decomp.start(cs, &mapping, -1, s.discard, INT_MAX, dims, s.num, s.den, s.high_precision)) {
      out.width = 0;
    } else {
      kdu_dims incomplete = dims, fresh;
      while (decomp.process(bufs.data(), false, out.channels, dims.pos, out.width * out.channels, s.increment, 0,
                            incomplete, fresh, 8, false) &&
             !incomplete.is_empty()) {
      }
      if (!decomp.end_render() || !incomplete.is_empty()) out.width = 0;
    }
  } catch (kdu_exception&) {
    out.width = 0;
  }
  if (cs.exists()) cs.release();
  return out;
}

// A raw code-stream rendered whole at the expansion num/den, into 8-bit channels.
Rendered Render(const std::string& stream, kdu_coords num, kdu_coords den, bool high_precision) {
  Settings s;
  s.num = num;
  s.den = den;
  s.high_precision = high_precision;
  return Render(stream, s);
}

// The first component (or the first three, through the tile's colour transform) of an irreversible
// raw code-stream at its own bit depth: every tile decoded with real lines, and each sample rounded
// to the nearest level, as opj_decompress writes it.
Plane DecodeAtDepth(const std::string& stream) {
  Plane out;
  MemorySource source(stream);
  kdu_codestream cs;
  try {
    cs.open_input(&source);
    cs.apply_input_restrictions(0, 0, 0, 0, nullptr);
    const int comps = cs.num_components() >= 3 ? 3 : 1;
    const kdu_dims image = cs.component_dims(0);
    const int bits = cs.component_bit_depth(0);
    out.width = image.size.x;
    out.height = image.size.y;
    out.channels = comps;
    out.maxval = (1 << bits) - 1;
    out.samples.assign((size_t)image.area() * comps, 0);
    const kdu_dims tiles = cs.valid_tiles();
    for (int ty = 0; ty < tiles.size.y; ty++) {
      for (int tx = 0; tx < tiles.size.x; tx++) {
        cs_tile* tile = cs.open_tile(kdu_coords(tiles.pos.y + ty, tiles.pos.x + tx));
        sample_allocator allocator;
        allocator.restart();
        kdu_pull_ifc* engines[3] = {nullptr, nullptr, nullptr};
        for (int c = 0; c < comps; c++)
          engines[c] = create_tile_component_engine(tile->comps[c].resolutions + tile->comps[c].apparent_dwt_levels,
                                                    &allocator, false, block_source());
        allocator.finalize();
        const kdu_dims part = tile->comps[0].resolutions[tile->comps[0].apparent_dwt_levels].dims;
        std::vector<float> lines[3];
        for (int c = 0; c < comps; c++) lines[c].resize((size_t)part.size.x + 16);
        for (int y = 0; y < part.size.y; y++) {
          for (int c = 0; c < comps; c++) engines[c]->pull(lines[c].data());
          if (comps == 3 && tile->use_ycc) inverse_ict_real(lines[0].data(), lines[1].data(), lines[2].data(), part.size.x);
          for (int x = 0; x < part.size.x; x++) {
            for (int c = 0; c < comps; c++) {
              double v = std::nearbyint(lines[c][x] * (double)(1 << bits)) + (1 << (bits - 1));
              size_t at = ((size_t)(part.pos.y + y - image.pos.y) * out.width + (part.pos.x + x - image.pos.x)) * comps + c;
              out.samples[at] = (int)std::min(std::max(v, 0.0), (double)out.maxval);
            }
          }
        }
        for (int c = 0; c < comps; c++) kd_delete(engines[c]);
        tile->close();
      }
    }
  } catch (kdu_exception&) {
    out.width = 0;
  }
  if (cs.exists()) cs.release();
  return out;
}

// Sample i of an image as the adapter's 8-bit byte (deeper images are rounded to 8 bits).
int As8(const Plane& p, size_t i) {
  int bits = 8;
  while ((1 << bits) <= p.maxval) bits++;
  return bits > 8 ? Expected8(p.samples[i], bits) : p.samples[i];
}

std::string Data(const std::string& name) {
  return tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, name));
}

}  // namespace

// Expansion by 3/2 in both directions over a ramp of 16 levels a row (or a column): the blended
// rows (columns) lie a quarter, a half or three quarters of a step between two neighbours, in
// order; expansion by 2 repeats each row (column) twice.
TEST(JpxRegion, RationalExpansionBlendsRowsAndColumns) {
  for (const char* axis : {"x", "y"}) {
    SCOPED_TRACE(std::string("ramp along ") + axis);
    const bool along_y = axis[0] == 'y';
    const std::string stream = Data(std::string("ramp_") + axis + ".j2k");
    ASSERT_FALSE(stream.empty());
    Rendered r = Render(stream, kdu_coords(3, 3), kdu_coords(2, 2), false);
    ASSERT_EQ(r.width, 24);
    ASSERT_EQ(r.height, 24);
    std::vector<int> profile;  // along the ramp; every sample across it is the same
    for (int i = 0; i < 24; i++) {
      int v = r.samples[along_y ? (size_t)i * 24 : (size_t)i];
      for (int j = 0; j < 24; j++)
        EXPECT_EQ(r.samples[along_y ? (size_t)i * 24 + j : (size_t)j * 24 + i], v) << "at " << i << ", " << j;
      profile.push_back(v);
    }
    int quarters[4] = {0, 0, 0, 0};
    for (int i = 0; i < 24; i++) {
      EXPECT_EQ(profile[i] % 4, 0) << i;
      quarters[(profile[i] / 4) % 4]++;
      if (i > 0) {
        EXPECT_GE(profile[i], profile[i - 1]) << i;
        EXPECT_LE(profile[i] - profile[i - 1], 16) << i;
      }
    }
    EXPECT_GT(quarters[1] + quarters[2] + quarters[3], 8) << "no blended row or column";
    Rendered twice = Render(stream, kdu_coords(2, 2), kdu_coords(1, 1), false);
    ASSERT_EQ(twice.width, 32);
    for (int i = 0; i < 32; i++) {
      int v = twice.samples[along_y ? (size_t)i * 32 : (size_t)i];
      EXPECT_EQ(v, 16 * (i / 2)) << i;
    }
  }
}

// 9/7 streams, 8-bit and 12-bit (one with two layers in LRCP order): with high precision our
// decoding agrees with both peers to within rounding (no sample more than 1 apart at 8 bits; mean
// squared difference below 0.01, and for 12-bit streams below 0.05, since the peers round to 12 bits
// first and that second rounding moves a sixteenth of the samples that lie near a half) and, at 8
// bits, is as close to the source image as theirs; the 16-bit fixed-point path is measurably
// further off.
TEST(JpxRegion, HighPrecisionReachesIrreversibleComponents) {
  std::ifstream list(tolmark::test::DataPath(kGroup, "precision.txt"));
  std::string name, file, opj, grk, src;
  int cases = 0;
  while (list >> name >> file >> opj >> grk >> src) {
    SCOPED_TRACE(name);
    cases++;
    const std::string stream = Data(file);
    Plane peers[2], source;
    ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, opj), peers[0]));
    ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, grk), peers[1]));
    ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, src), source));
    const bool deep = source.maxval > 255;
    double mse[2] = {0, 0}, to_source[2] = {0, 0}, peer_to_source = 0;
    for (int hp = 0; hp < 2; hp++) {
      Rendered r = Render(stream, kdu_coords(1, 1), kdu_coords(1, 1), hp == 1);
      ASSERT_EQ(r.width, source.width);
      ASSERT_EQ(r.height, source.height);
      ASSERT_EQ(r.channels, source.channels);
      const size_t n = r.samples.size();
      for (const Plane& peer : peers) {
        int worst = 0;
        double sum = 0;
        for (size_t i = 0; i < n; i++) {
          int d = (int)r.samples[i] - As8(peer, i);
          worst = std::max(worst, std::abs(d));
          sum += (double)d * d;
        }
        mse[hp] = std::max(mse[hp], sum / n);
        if (hp) {
          EXPECT_LE(worst, 1);
          EXPECT_LT(sum / n, deep ? 0.05 : 0.01);
        }
      }
      for (size_t i = 0; i < n; i++) {
        double d = (double)r.samples[i] - As8(source, i);
        to_source[hp] += d * d / n;
        if (hp) {
          double p = (double)As8(peers[0], i) - As8(source, i);
          peer_to_source += p * p / n;
        }
      }
    }
    EXPECT_LT(mse[1] * (deep ? 2 : 10), mse[0]) << "the fixed-point path is as close to the peers as the real one";
    if (!deep) {
      EXPECT_LE(to_source[1], peer_to_source + 0.01);
    }
    // The codec adapter decodes with high precision.
    uint32_t w, h, ch;
    uint8_t* out = nullptr;
    ASSERT_TRUE(FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), false, &w,
                                     &h, &ch, &out));
    Rendered r = Render(stream, kdu_coords(1, 1), kdu_coords(1, 1), true);
    EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.end(), out));
    FX_JpxFreeBuffer(out);
  }
  EXPECT_EQ(cases, 7);
}

// 12-bit irreversible streams with several quality layers (one tiled, one RGB through the colour
// transform) against opj_decompress at 12 bits: the real path dequantises and synthesises each
// sample to within the final rounding of the reference (a sample lying near a half may round the
// other way), never a level more.
TEST(JpxRegion, TwelveBitLayeredStreamsMatchTheReferenceAtTwelveBits) {
  std::ifstream list(tolmark::test::DataPath(kGroup, "precision12.txt"));
  std::string name, file, opj;
  int cases = 0;
  while (list >> name >> file >> opj) {
    SCOPED_TRACE(name);
    cases++;
    Plane ref;
    ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, opj), ref));
    ASSERT_EQ(ref.maxval, 4095);
    Plane ours = DecodeAtDepth(Data(file));
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    ASSERT_EQ(ours.channels, ref.channels);
    int peak = 0;
    double sum = 0;
    for (size_t i = 0; i < ref.samples.size(); i++) {
      int d = ours.samples[i] - ref.samples[i];
      peak = std::max(peak, std::abs(d));
      sum += (double)d * d;
    }
    EXPECT_LE(peak, 1);
    EXPECT_LT(sum / (double)ref.samples.size(), 0.02);
  }
  EXPECT_EQ(cases, 3);
}

// Bytes made from 9/7 samples round to the nearest level, never down: against opj_decompress the
// mean signed difference over each image stays near zero, in 16-bit fixed point and in reals,
// straight from the components' lines (no expansion) and through the channels' own lines
// (expansion by 2 repeats each sample). Rounding half a level down would still keep the mean
// absolute difference below a level.
TEST(JpxRegion, BytesOfIrreversibleSamplesAreNotBiased) {
  std::ifstream list(tolmark::test::DataPath(kGroup, "precision.txt"));
  std::string name, file, opj, grk, src;
  int cases = 0;
  while (list >> name >> file >> opj >> grk >> src) {
    cases++;
    const std::string stream = Data(file);
    Plane peer;
    ASSERT_TRUE(ReadImage(tolmark::test::DataPath(kGroup, opj), peer));
    for (int hp = 0; hp < 2; hp++)
      for (int factor : {1, 2}) {
        SCOPED_TRACE(name + (hp ? ", reals" : ", fixed point") + ", expanded by " + std::to_string(factor));
        Rendered r = Render(stream, kdu_coords(factor, factor), kdu_coords(1, 1), hp == 1);
        ASSERT_EQ(r.width, peer.width * factor);
        ASSERT_EQ(r.height, peer.height * factor);
        ASSERT_EQ(r.channels, peer.channels);
        double sum = 0;
        for (int y = 0; y < r.height; y++)
          for (int x = 0; x < r.width; x++)
            for (int c = 0; c < r.channels; c++) {
              const size_t at = ((size_t)y * r.width + x) * r.channels + c;
              const size_t ref = ((size_t)(y / factor) * peer.width + x / factor) * peer.channels + c;
              sum += (int)r.samples[at] - As8(peer, ref);
            }
        const double mean = sum / (double)r.samples.size();
        // Within 0.05 of a level here (the fixed-point path a little above, the real one below).
        EXPECT_LT(std::fabs(mean), 0.15);
      }
  }
  EXPECT_EQ(cases, 7);
}

// A region that starts inside a tile, at odd offsets, and reaches across several tiles decodes to
// the bytes of the whole image's decoding cropped to it: the tile's rows and columns before the
// region are decoded and passed over. At several resolution levels, expanded by whole factors, in
// fixed point and in reals, and on the canvas as the codec adapter renders; its rows come a few at
// a time. (Rational factors are left out: their quarter-step blending starts afresh at the region's
// first row and column, as at a tile's.)
TEST(JpxRegion, RegionInsideTilesIsTheWholeImageCropped) {
  const char* streams[] = {"ll_tiles.j2k", "ll_odd_tiles.j2k", "ll_tile_offsets.j2k", "ll_three_levels_tiled.j2k",
                           "ir_tiled.j2k", "prec_tiled_q50.j2k"};
  struct Way {
    const char* what;
    int discard, factor;
    bool canvas;
  };
  const Way ways[] = {
      {"full resolution", 0, 1, false},
      {"one level discarded", 1, 1, false},
      {"two levels discarded", 2, 1, false},
      {"expanded by 2", 0, 2, false},
      {"one level discarded, expanded by 3", 1, 3, false},
      {"on the canvas", 0, 1, true},
  };
  for (const char* file : streams) {
    const std::string stream = Data(file);
    ASSERT_FALSE(stream.empty()) << file;
    for (const Way& way : ways)
      for (int hp = 0; hp < 2; hp++) {
        SCOPED_TRACE(std::string(file) + ", " + way.what + (hp ? ", reals" : ", fixed point"));
        Settings s;
        s.num = kdu_coords(way.factor, way.factor);
        s.discard = way.discard;
        s.canvas = way.canvas;
        s.high_precision = hp == 1;
        const Rendered whole = Render(stream, s);
        ASSERT_GT(whole.width, 0);
        const kdu_dims& w = whole.dims;
        kdu_dims region;
        region.pos.y = w.pos.y + (w.size.y / 5 | 1);
        region.pos.x = w.pos.x + (w.size.x * 2 / 7 | 1);
        region.size.y = w.size.y * 3 / 5 | 1;
        region.size.x = w.size.x / 2 | 1;
        s.increment = 1000;
        const Rendered part = Render(stream, s, &region);
        ASSERT_EQ(part.width, region.size.x);
        ASSERT_EQ(part.height, region.size.y);
        const int ch = whole.channels;
        size_t differing = 0, first = SIZE_MAX;
        for (int y = 0; y < part.height; y++)
          for (int x = 0; x < part.width * ch; x++) {
            const size_t at = (size_t)y * part.width * ch + x;
            const size_t from = (size_t)(y + region.pos.y - w.pos.y) * whole.width * ch + (region.pos.x - w.pos.x) * ch + x;
            if (part.samples[at] != whole.samples[from]) {
              differing++;
              if (first == SIZE_MAX) first = at;
            }
          }
        EXPECT_EQ(differing, 0u) << "first at row " << (first / ch / part.width) << ", column "
                                 << (first / ch % part.width) << " of the region";
      }
  }
}
