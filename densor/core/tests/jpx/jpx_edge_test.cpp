// The codec adapter's contract, the decoder's checks on hand-made code-streams and JP2 files, and
// damaged input: every failure is a null decoder or a failed decode, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fxcodec/fx_codec_jpx.h"
#include "fxcodec/jpeg2000/kdu_messages.h"
#include "fxcodec/jpeg2000/kdu_params.h"
#include "test_paths.h"

namespace {

const char kGroup[] = "densor_jpx";

using Bytes = std::vector<uint8_t>;

Bytes Fixture(const std::string& name) {
  std::string s = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, name));
  return Bytes(s.begin(), s.end());
}

void Put16(Bytes& b, int v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, (int)(v >> 16));
  Put16(b, (int)(v & 0xFFFF));
}
void Segment(Bytes& b, int code, const Bytes& body) {
  Put16(b, code);
  Put16(b, (int)body.size() + 2);
  b.insert(b.end(), body.begin(), body.end());
}

// A main header: SOC, SIZ (one tile of w x h, `comps` 8-bit components), COD and QCD (reversible).
struct Header {
  uint32_t w = 16, h = 16, tw = 16, th = 16;
  int comps = 1, rsiz = 0, xcb = 4, ycb = 4, levels = 1, subsampling = 1;
  int second_subsampling = 0;  // when non-zero, component 1's sub-sampling
  int cycc = 0;
  Bytes Build() const {
    Bytes b = {0xFF, 0x4F};
    Bytes siz;
    Put16(siz, rsiz);
    for (uint32_t v : {w, h, 0u, 0u, tw, th, 0u, 0u}) Put32(siz, v);
    Put16(siz, comps);
    for (int c = 0; c < comps; c++) {
      int s = (c == 1 && second_subsampling) ? second_subsampling : subsampling;
      siz.push_back(7);
      siz.push_back((uint8_t)s);
      siz.push_back((uint8_t)s);
    }
    Segment(b, 0xFF51, siz);
    Segment(b, 0xFF52, {0, 0, 0, 1, (uint8_t)cycc, (uint8_t)levels, (uint8_t)xcb, (uint8_t)ycb, 0, 1});
    Bytes qcd = {0x40};
    for (int i = 0; i < 1 + 3 * levels; i++) qcd.push_back(9 << 3);
    Segment(b, 0xFF5C, qcd);
    return b;
  }
};

// An empty tile: one tile-part whose packets are all empty (one zero byte each, enough for any
// packet count here), then EOC.
Bytes WithEmptyTile(Bytes b) {
  Bytes body(64, 0);
  Put16(b, 0xFF90);
  Put16(b, 10);
  Put16(b, 0);
  Put32(b, (uint32_t)(12 + 2 + body.size()));
  b.push_back(0);
  b.push_back(1);
  Put16(b, 0xFF93);
  b.insert(b.end(), body.begin(), body.end());
  Put16(b, 0xFFD9);
  return b;
}

struct Decoded {
  bool created = false;
  int result = -1;
  uint32_t w = 0, h = 0, comps = 0, colours = 0;
  int channels = 0;
  Bytes pixels;
};

Decoded Decode(const Bytes& data, int own_colour = 0) {
  Decoded d;
  CFX_JpxCodec codec;
  CFX_JpxDecoder* dec = codec.CreateDecoder(data.data(), (int32_t)data.size(), own_colour);
  if (!dec) return d;
  d.created = true;
  codec.GetImageInfo(dec, d.w, d.h, d.comps, d.colours, nullptr);
  if ((uint64_t)d.w * d.h * (d.comps + 3) < (64u << 20)) {
    int maxch = d.comps > 3 ? (int)d.comps : 3;
    d.pixels.assign((size_t)d.w * d.h * maxch, 0xAB);
    uint8_t offsets[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    d.result = codec.Decode(dec, d.pixels.data(), (int32_t)(d.w * maxch), false, offsets);
    d.channels = FX_JpxDecoderChannelCount(dec);
  }
  codec.DestroyDecoder(dec);
  return d;
}

// Collects message text, so that tests can check which error was raised.
class TextSink : public codestream_message_sink {
 public:
  void add_text(const char* t) override { text += t; }
  std::string text;
};

class WithSinks : public ::testing::Test {
 protected:
  void SetUp() override {
    codestream_error_sink = &errors;
    codestream_warning_sink = &warnings;
  }
  void TearDown() override {
    codestream_error_sink = nullptr;
    codestream_warning_sink = nullptr;
  }
  TextSink errors, warnings;
};

// ---------------------------------------------------------------------------------------------
// Adapter contract

TEST(JpxAdapter, RejectsDataTooShortOrWithoutAHeader) {
  Bytes eleven(11, 0);
  EXPECT_FALSE(Decode(eleven).created);
  Bytes signature_only = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  EXPECT_FALSE(Decode(signature_only).created);
  Bytes not_jpx(64, 0x55);
  EXPECT_FALSE(Decode(not_jpx).created);
  CFX_JpxCodec codec;
  codec.DestroyDecoder(nullptr);  // ignored
}

TEST(JpxAdapter, ServesTheRegistrysJpxSlot) {
  CFX_CodecRegistry* registry = CFX_CodecRegistry::Create();
  ASSERT_NE(registry, nullptr);
  CFX_JpxCodec* module = registry->GetJpxModule();
  ASSERT_NE(module, nullptr);
  Bytes data = Fixture("ll_default.j2k");
  CFX_JpxDecoder* dec = module->CreateDecoder(data.data(), (int32_t)data.size(), 0);
  ASSERT_NE(dec, nullptr);
  uint32_t w = 0, h = 0, comps = 0, colours = 0;
  module->GetImageInfo(dec, w, h, comps, colours, nullptr);
  EXPECT_EQ(w, 333u);
  EXPECT_EQ(h, 251u);
  module->DestroyDecoder(dec);
  CFX_CodecRegistry::Destroy(registry);
}

TEST(JpxAdapter, ReportsImageInfoAndChannels) {
  Decoded raw = Decode(Fixture("ll_default.j2k"));
  ASSERT_TRUE(raw.created);
  EXPECT_EQ(raw.w, 333u);
  EXPECT_EQ(raw.h, 251u);
  EXPECT_EQ(raw.comps, 3u);
  EXPECT_EQ(raw.colours, 0u);  // a raw code-stream says nothing about colour
  EXPECT_EQ(raw.result, 1);
  EXPECT_EQ(raw.channels, 3);
  Decoded jp2 = Decode(Fixture("ll_grey_jp2.jp2"));
  ASSERT_TRUE(jp2.created);
  EXPECT_EQ(jp2.colours, 1u);
  EXPECT_EQ(jp2.channels, 1);
  // Two components give one channel; four of equal sub-sampling give three; with the caller's own
  // colour space every component is a channel.
  EXPECT_EQ(Decode(Fixture("ll_two_comps.j2k")).channels, 1);
  EXPECT_EQ(Decode(Fixture("ll_four_comps.j2k")).channels, 3);
  Decoded own = Decode(Fixture("ll_four_comps.j2k"), 1);
  EXPECT_EQ(own.channels, 4);
  std::string ref = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, "ll_four_comps.ref_3.pgx"));
  ASSERT_GE(ref.size(), 64u * 48u);
  const uint8_t* ref_px = reinterpret_cast<const uint8_t*>(ref.data()) + ref.size() - 64 * 48;
  for (int i = 0; i < 64 * 48; i++) ASSERT_EQ(own.pixels[(size_t)i * 4 + 3], ref_px[i]) << i;
}

TEST(JpxAdapter, WritesChannelsAtTheCallersOffsets) {
  Bytes data = Fixture("ll_default.j2k");
  CFX_JpxCodec codec;
  CFX_JpxDecoder* dec = codec.CreateDecoder(data.data(), (int32_t)data.size(), 0);
  ASSERT_NE(dec, nullptr);
  uint32_t w, h, n, c;
  codec.GetImageInfo(dec, w, h, n, c, nullptr);
  int pitch = (int)(w * 3 + 5);  // rows wider than the pixels
  Bytes bgr((size_t)pitch * h, 0);
  uint8_t offsets[3] = {2, 1, 0};
  ASSERT_EQ(codec.Decode(dec, bgr.data(), pitch, true, offsets), 1);
  codec.DestroyDecoder(dec);
  uint32_t rw, rh, rch;
  uint8_t* rgb;
  ASSERT_TRUE(FX_JpxDecodeToBuffer(data.data(), data.size(), false, &rw, &rh, &rch, &rgb));
  for (uint32_t y = 0; y < h; y += 17)
    for (uint32_t x = 0; x < w; x += 13)
      for (int k = 0; k < 3; k++) ASSERT_EQ(bgr[(size_t)y * pitch + x * 3 + 2 - k], rgb[((size_t)y * w + x) * 3 + k]);
  FX_JpxFreeBuffer(rgb);
}

// Fault mended: an image whose components are all sub-sampled failed to decode, since the image's
// size on the canvas is larger than its first component. It now renders at the canvas size.
TEST(JpxAdapter, DecodesImagesWhoseComponentsAreAllSubsampled) {
  Decoded d = Decode(Fixture("subsampled.j2k"));
  ASSERT_TRUE(d.created);
  ASSERT_EQ(d.result, 1);
  std::string ref = tolmark::test::ReadFile(tolmark::test::DataPath(kGroup, "subsampled.ref.ppm"));
  const uint32_t cw = 333, ch = 251;
  ASSERT_GE(ref.size(), (size_t)cw * ch * 3);
  const uint8_t* px = reinterpret_cast<const uint8_t*>(ref.data()) + ref.size() - (size_t)cw * ch * 3;
  ASSERT_EQ(d.w, 665u);
  for (uint32_t y = 0; y < ch; y++)
    for (uint32_t x = 0; x < cw; x++)
      for (int k = 0; k < 3; k++)
        ASSERT_EQ(d.pixels[((size_t)(2 * y) * d.w + 2 * x) * 3 + k], px[((size_t)y * cw + x) * 3 + k]);
}

// ---------------------------------------------------------------------------------------------
// Messages and parameters

TEST_F(WithSinks, DescribesMarkerCodes) {
  codestream_error_message m;
  m.hex_numbers = false;
  describe_marker_code(0xFF61, m);
  describe_marker_code(0xFF99, m);
  EXPECT_EQ(errors.text, std::string(KDU_CORE_ERROR) + "<PPT>0xff99");
  EXPECT_FALSE(m.hex_numbers);
}

// Fault mended: an unsigned value from the file (a box type, say) at or above 2^31 came out negative
// where long is 32 bits (Windows, both widths).
TEST_F(WithSinks, WritesUnsignedValuesWhole) {
  codestream_error_message m;
  m << 0x89ABCDEFu << " ";
  m.hex_numbers = true;
  m << 0x89ABCDEFu << " ";
  m.hex_numbers = false;
  m << -5;
  EXPECT_EQ(errors.text, std::string(KDU_CORE_ERROR) + "2309737967 89abcdef -5");
}

TEST(JpxParams, TileComponentValuesInheritTileBeforeMainComponent) {
  siz_params siz;
  cod_params* cod = kd_new<cod_params>();
  cod->link(&siz, -1, -1, 2, 2);
  cod->set(Clevels, 0, 0, 5);
  cod->relation(-1, 1, 0, false)->set(Clevels, 0, 0, 4);
  cod->relation(0, -1, 0, false)->set(Clevels, 0, 0, 3);
  int v = 0;
  ASSERT_TRUE(cod->relation(0, 1, 0, false)->get(Clevels, 0, 0, v));
  EXPECT_EQ(v, 3);  // tile 0's own value comes before component 1's main-header value
  ASSERT_TRUE(cod->relation(1, 1, 0, true)->get(Clevels, 0, 0, v));
  EXPECT_EQ(v, 4);
  ASSERT_TRUE(cod->relation(1, 0, 0, true)->get(Clevels, 0, 0, v));
  EXPECT_EQ(v, 5);
}

// Code-streams that must be refused: table of (what is wrong, header change).
TEST_F(WithSinks, RefusesIllegalMainHeaders) {
  struct Row {
    const char* what;
    Header h;
    const char* message;
  };
  // Part-1 profiles above 2 decode (jpx_faults_test.cpp); Part-2 and Part-15 code-streams do not.
  Header rsiz;
  rsiz.rsiz = 0x8000;
  Header ht;
  ht.rsiz = 0x4000;
  // Fault mended: code-block exponents beyond what the standard allows (each side 4..1024 samples,
  // at most 4096 samples) went unchecked into shifts and buffer sizes.
  Header big_blocks;
  big_blocks.xcb = 9;
  Header wide_blocks;
  wide_blocks.xcb = 6;
  wide_blocks.ycb = 6;
  Header zero_sampling;
  zero_sampling.subsampling = 0;
  Header many_tiles;
  many_tiles.w = many_tiles.h = 65536;
  many_tiles.tw = many_tiles.th = 256;
  // Fault mended: canvas sizes of 2^31 or more became negative coordinates.
  Header huge;
  huge.w = 0x80000000u;
  const Row rows[] = {
      {"Rsiz of Part-2 extensions", rsiz, "Non-Part1 SIZ marker segment encountered!"},
      {"Rsiz of the Part-15 block coder", ht, "Non-Part1 SIZ marker segment encountered!"},
      {"xcb above 8", big_blocks, "Illegal code-block dimensions"},
      {"xcb + ycb above 8", wide_blocks, "Illegal code-block dimensions"},
      {"sub-sampling 0", zero_sampling, "Image component sub-sampling factors must be strictly positive!"},
      {"65536 tiles", many_tiles, "Maximum number of allowable tiles is 65535"},
      {"canvas of 2^31", huge, "Canvas coordinates must be less than 2^31"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    errors.text.clear();
    EXPECT_FALSE(Decode(WithEmptyTile(r.h.Build())).created);
    EXPECT_NE(errors.text.find(r.message), std::string::npos) << errors.text;
  }
  // The largest legal blocks (64 x 64, 1024 x 4) are accepted.
  Header ok;
  ok.xcb = ok.ycb = 4;
  EXPECT_TRUE(Decode(WithEmptyTile(ok.Build())).created);
  ok.xcb = 8;
  ok.ycb = 0;
  EXPECT_TRUE(Decode(WithEmptyTile(ok.Build())).created);
}

TEST_F(WithSinks, ReportsBytesLeftInAQcdSegment) {
  Header h;
  h.levels = 0;
  Bytes b = {0xFF, 0x4F};
  Bytes full = h.Build();
  // Replace the QCD by a style-2 segment with one byte too many.
  size_t qcd = 0;
  for (size_t i = 2; i + 1 < full.size(); i++)
    if (full[i] == 0xFF && full[i + 1] == 0x5C) qcd = i;
  Bytes head(full.begin(), full.begin() + (long)qcd);
  Segment(head, 0xFF5C, {0x42, 0x48, 0x00, 0x12});
  errors.text.clear();
  EXPECT_FALSE(Decode(WithEmptyTile(head)).created);
  EXPECT_NE(errors.text.find("Malformed QCD/QCC marker segment encountered. The final 1 bytes were not consumed!"),
            std::string::npos)
      << errors.text;
}

// An error while tiles are decoded fills the whole buffer with 0xFF and reports failure.
TEST(JpxDecode, ErrorInsideATileFillsTheBuffer) {
  Header h;
  h.comps = 3;
  h.cycc = 1;
  h.second_subsampling = 2;  // a colour transform over components of different sub-sampling
  Decoded d = Decode(WithEmptyTile(h.Build()));
  ASSERT_TRUE(d.created);
  EXPECT_EQ(d.result, 0);
  for (size_t i = 0; i < (size_t)d.w * 3 * d.h; i++) ASSERT_EQ(d.pixels[i], 0xFF) << i;
}

TEST(JpxDecode, EmptyTileDecodesToMidGrey) {
  Header h;
  Decoded d = Decode(WithEmptyTile(h.Build()));
  ASSERT_TRUE(d.created);
  ASSERT_EQ(d.result, 1);
  ASSERT_EQ(d.channels, 1);
  for (uint32_t y = 0; y < d.h; y++)
    for (uint32_t x = 0; x < d.w; x++) ASSERT_EQ(d.pixels[(size_t)y * d.w * 3 + x], 128);
}

// ---------------------------------------------------------------------------------------------
// JP2 files made by hand

Bytes Box(const char* type, const Bytes& body) {
  Bytes b;
  Put32(b, (uint32_t)(8 + body.size()));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A grey JP2 around a 16 x 16 code-stream, with the given colour box.
Bytes Jp2(const Bytes& colr) {
  Bytes f = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  Bytes ftyp = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
  Bytes b = Box("ftyp", ftyp);
  f.insert(f.end(), b.begin(), b.end());
  Bytes ihdr;
  Put32(ihdr, 16);
  Put32(ihdr, 16);
  Put16(ihdr, 1);
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});
  Bytes jp2h = Box("ihdr", ihdr);
  jp2h.insert(jp2h.end(), colr.begin(), colr.end());
  b = Box("jp2h", jp2h);
  f.insert(f.end(), b.begin(), b.end());
  Header h;
  b = Box("jp2c", WithEmptyTile(h.Build()));
  f.insert(f.end(), b.begin(), b.end());
  return f;
}

// A grey ICC input profile with a gamma tone curve; `declared` is the size written in its header
// (0: its true size).
Bytes GreyProfile(uint32_t declared) {
  Bytes p(128, 0);
  memcpy(&p[12], "scnrGRAYXYZ ", 12);
  Put32(p, 1);  // tag count
  p.insert(p.end(), {'k', 'T', 'R', 'C'});
  Put32(p, 144);
  Put32(p, 14);
  p.insert(p.end(), {'c', 'u', 'r', 'v', 0, 0, 0, 0});
  Put32(p, 1);
  Put16(p, 0x0233);
  if (declared == 0) declared = (uint32_t)p.size();
  p[0] = (uint8_t)(declared >> 24);
  p[1] = (uint8_t)(declared >> 16);
  p[2] = (uint8_t)(declared >> 8);
  p[3] = (uint8_t)declared;
  return p;
}

TEST_F(WithSinks, Jp2ColourDescriptions) {
  // Enumerated greyscale passes through; an unknown EnumCS box is skipped and a later one used.
  Bytes grey = Box("colr", {1, 0, 0, 0, 0, 0, 17});
  Decoded d = Decode(Jp2(grey));
  ASSERT_TRUE(d.created);
  EXPECT_EQ(d.result, 1);
  Bytes two = Box("colr", {1, 0, 0, 0, 0, 0, 25});
  two.insert(two.end(), grey.begin(), grey.end());
  EXPECT_EQ(Decode(Jp2(two)).result, 1);
  // CIE Jab cannot be converted: the decode fails before touching the buffer.
  Decoded jab = Decode(Jp2(Box("colr", {1, 0, 0, 0, 0, 0, 19})));
  ASSERT_TRUE(jab.created);
  EXPECT_EQ(jab.result, 0);
  EXPECT_EQ(jab.pixels[0], 0xAB);
  // An embedded grey profile whose size matches its box is used.
  Bytes icc = {2, 0, 0};
  Bytes prof = GreyProfile(0);
  icc.insert(icc.end(), prof.begin(), prof.end());
  EXPECT_EQ(Decode(Jp2(Box("colr", icc))).result, 1);
}

// A palette: one code-stream component indexes three lookup tables through the component map.
TEST(JpxJp2, PaletteMapsIndicesToColours) {
  Bytes colr = Box("colr", {1, 0, 0, 0, 0, 0, 16});
  Bytes pclr;
  Put16(pclr, 256);
  pclr.insert(pclr.end(), {3, 7, 7, 7});
  for (int e = 0; e < 256; e++) pclr.insert(pclr.end(), {(uint8_t)(e / 2), (uint8_t)(255 - e), (uint8_t)(e == 128 ? 30 : 0)});
  Bytes cmap = {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2};
  Bytes extra = Box("pclr", pclr);
  Bytes b = Box("cmap", cmap);
  extra.insert(extra.end(), b.begin(), b.end());
  extra.insert(extra.end(), colr.begin(), colr.end());
  Decoded d = Decode(Jp2(extra));  // the empty tile decodes every sample to index 128
  ASSERT_TRUE(d.created);
  EXPECT_EQ(d.colours, 3u);
  ASSERT_EQ(d.result, 1);
  ASSERT_EQ(d.channels, 3);
  EXPECT_EQ(d.pixels[0], 64);
  EXPECT_EQ(d.pixels[1], 127);
  EXPECT_EQ(d.pixels[2], 30);
}

// A profile whose header claims more bytes than its box holds is not read past the box, nor used:
// the image decodes with its colours as they are, and a warning says why.
TEST_F(WithSinks, IgnoresAnIccProfileLargerThanItsBox) {
  Bytes icc = {2, 0, 0};
  Bytes prof = GreyProfile(4096);
  icc.insert(icc.end(), prof.begin(), prof.end());
  warnings.text.clear();
  Decoded d = Decode(Jp2(Box("colr", icc)));
  ASSERT_TRUE(d.created);
  EXPECT_EQ(d.result, 1);
  EXPECT_NE(warnings.text.find("declares a size larger than the box"), std::string::npos) << warnings.text;
}

TEST_F(WithSinks, Jp2StructureErrors) {
  // The first box is not the signature.
  Bytes f = Jp2(Box("colr", {1, 0, 0, 0, 0, 0, 17}));
  Bytes no_sig(f.begin() + 12, f.end());
  no_sig.insert(no_sig.begin(), {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x21, 0x0D, 0x0A, 0x87, 0x0A});
  EXPECT_FALSE(Decode(no_sig).created);
  // A header box with no colour description.
  EXPECT_FALSE(Decode(Jp2(Bytes())).created);
}

// ---------------------------------------------------------------------------------------------
// Damaged input

TEST(JpxDamaged, TruncationAnywhereNeverCrashes) {
  for (const char* name : {"ll_default.j2k", "ir_tiled.j2k", "ll_rgb_jp2.jp2", "pk_ppm.j2k", "ll_cprl.j2k"}) {
    SCOPED_TRACE(name);
    Bytes data = Fixture(name);
    ASSERT_FALSE(data.empty());
    size_t step = data.size() / 97 + 1;
    for (size_t n = 0; n < data.size(); n += step) {
      Bytes cut(data.begin(), data.begin() + (long)n);
      Decoded d = Decode(cut);
      if (d.created) {
        EXPECT_TRUE(d.result == 0 || d.result == 1);
      }
    }
  }
}

// A code-stream that merely ends early decodes with the data present.
TEST(JpxDamaged, CodestreamEndingInsidePacketDataStillDecodes) {
  Bytes data = Fixture("ll_layers.j2k");
  Bytes cut(data.begin(), data.begin() + (long)(data.size() * 2 / 3));
  Decoded d = Decode(cut);
  ASSERT_TRUE(d.created);
  EXPECT_EQ(d.result, 1);
}

TEST(JpxDamaged, CorruptBytesNeverCrash) {
  for (const char* name : {"ll_sop_eph.j2k", "ir_rates.j2k", "ll_poc.j2k", "pk_ppt.j2k", "ll_yuv420_jp2.jp2"}) {
    SCOPED_TRACE(name);
    Bytes data = Fixture(name);
    ASSERT_FALSE(data.empty());
    uint32_t seed = 12345;
    for (int trial = 0; trial < 60; trial++) {
      Bytes bad = data;
      for (int k = 0; k < 4; k++) {
        seed = seed * 1103515245u + 12345u;
        size_t pos = (seed >> 8) % (trial < 30 ? (bad.size() < 300 ? bad.size() : 300) : bad.size());
        seed = seed * 1103515245u + 12345u;
        bad[pos] = (uint8_t)(seed >> 16);
      }
      Decoded d = Decode(bad);
      if (d.created) {
        EXPECT_TRUE(d.result == 0 || d.result == 1);
      }
    }
  }
}

}  // namespace
