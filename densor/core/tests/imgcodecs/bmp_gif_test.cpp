// The BMP and GIF decoders against ImageMagick's decoding of the same files, fed whole and one
// byte at a time, and their handling of damaged files.
#include <string>

#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

// Rows of a decoded BMP as packed RGB, through the palette for 1- to 8-bit images.
Bytes BmpToRgb(const BmpResult& r) {
  Bytes rgb;
  for (const Bytes& row : r.rows) {
    for (int x = 0; x < r.width; ++x) {
      // When comps is 1, each row byte is a palette index. An index at or past the palette's end
      // maps to black instead of reading outside the table.
      if (r.comps == 1) {
        // Palette entries are 0xRRGGBB, so red comes from bits 16 to 23.
        // DataOffsetInsidePaletteMovesToItsEnd, for example, reads entry 7 as 0xAB0000.
        uint32_t c = row[static_cast<size_t>(x)] < r.palette.size() ? r.palette[row[static_cast<size_t>(x)]] : 0;
        rgb.push_back(static_cast<uint8_t>(c >> 16));
        rgb.push_back(static_cast<uint8_t>(c >> 8));
        rgb.push_back(static_cast<uint8_t>(c));
      } else {
        // Multi-component rows hold blue first, so the three bytes are reversed. For 32-bit rows
        // the x * comps stride steps over each pixel's fourth byte.
        const uint8_t* p = &row[static_cast<size_t>(x * r.comps)];
        rgb.push_back(p[2]);
        rgb.push_back(p[1]);
        rgb.push_back(p[0]);
      }
    }
  }
  return rgb;
}

// Rows of a GIF frame as packed RGB through its local or the global palette.
Bytes GifFrameToRgb(const GifResult& r, const GifFrame& f) {
  // A nonzero local palette count selects the frame's own table. Palettes are flat r, g, b
  // triples, and an index beyond the table gives 0 in each channel.
  const Bytes& pal = f.pal_num ? f.palette : r.palette;
  Bytes rgb;
  for (const Bytes& row : f.rows) {
    for (uint8_t index : row) {
      for (int c = 0; c < 3; ++c)
        rgb.push_back(index * 3u + c < pal.size() ? pal[index * 3u + c] : 0);
    }
  }
  return rgb;
}

struct BmpCase {
  const char* name;
  int bits_per_pixel_out;  // components of the rows handed out
  // This is the compression code the attribute must report: 0 for plain pixels, 1 for RLE8, 2 for
  // RLE4 and 3 for bit fields, as the BMP format numbers them.
  int compression;
  // Bits per channel of 16-bit pixels (red, green, blue): the decoder shifts them up without
  // filling the low bits, where ImageMagick repeats the top bits.
  int channel_bits[3];
};

// Each name gives both the .bmp input and its .ref.rgb reference, which is packed RGB.
const BmpCase kBmpCases[] = {
    {"bmp1", 1, 0, {}},      {"bmp4", 1, 0, {}},           {"bmp8", 1, 0, {}},   {"bmp_rle8", 1, 1, {}},
    {"bmp_rle4", 1, 2, {}},  {"bmp555", 3, 3, {5, 5, 5}},  {"bmp565", 3, 3, {5, 6, 5}},
    {"bmp24", 3, 0, {}},     {"bmp32", 4, 0, {}},          {"bmp_os2", 3, 0, {}},
    {"bmp_os2_4", 1, 0, {}}, {"bmp_topdown", 3, 0, {}},
};

}  // namespace

TEST(BmpDecoder, MatchesImageMagickWholeAndBytewise) {
  for (const BmpCase& c : kBmpCases) {
    SCOPED_TRACE(c.name);
    Bytes file = ReadFixture(std::string(c.name) + ".bmp");
    ASSERT_FALSE(file.empty());
    Bytes ref = ReadFixture(std::string(c.name) + ".ref.rgb");
    // For 16-bit cases the reference keeps only each channel's top bits. Here i % 3 picks red,
    // green or blue. For 5 bits, 0xFF << 3 cut to a byte is 0xF8; for 6 bits it is 0xFC.
    if (c.channel_bits[0]) {
      for (size_t i = 0; i < ref.size(); ++i)
        ref[i] &= static_cast<uint8_t>(0xFF << (8 - c.channel_bits[i % 3]));
    }
    // The second argument is how many bytes are fed at a time, with 0 meaning the whole file at
    // once. The bytewise pass below must produce identical rows.
    BmpResult whole = DecodeBmp(file, 0);
    ASSERT_EQ(1, whole.ret) << whole.error;
    EXPECT_EQ(c.bits_per_pixel_out, whole.comps);
    EXPECT_EQ(c.compression, whole.attr->m_nBmpCompressType);
    // Every fixture must report DPI unit 3, whatever its pixel format.
    EXPECT_EQ(3, whole.attr->m_wDPIUnit);
    EXPECT_EQ(ref, BmpToRgb(whole));
    BmpResult bytewise = DecodeBmp(file, 1);
    ASSERT_EQ(1, bytewise.ret) << bytewise.error;
    EXPECT_EQ(whole.rows, bytewise.rows);
  }
}

TEST(BmpDecoder, RowNumbersFollowStorageOrder) {
  BmpResult bottom_up = DecodeBmp(ReadFixture("bmp24.bmp"), 0);
  BmpResult top_down = DecodeBmp(ReadFixture("bmp_topdown.bmp"), 0);
  ASSERT_EQ(1, bottom_up.ret);
  ASSERT_EQ(1, top_down.ret);
  EXPECT_EQ(1, top_down.top_down);
  // A bottom-up file stores the last image row first, so its first row handed out is numbered
  // height - 1, while the top-down file starts at 0. Both fixtures hold the same picture, so the
  // collected rows match regardless of storage order.
  EXPECT_EQ(bottom_up.height - 1, bottom_up.row_order.front());
  EXPECT_EQ(0, top_down.row_order.front());
  EXPECT_EQ(bottom_up.rows, top_down.rows);
}

namespace {

// A 54-byte header and the given body: 2 by 1 pixels, bit count, compression and masks.
Bytes SmallBmp(int bit_count, int compression, const Bytes& extra, const Bytes& pixels, int32_t height = 1,
               uint32_t data_offset = 0) {
  // Fields are little-endian, in file order. File size and the reserved words stay 0. The data
  // offset sits at byte 10 and the 40-byte info header starts at 14, with width at 18, height at
  // 22, bit count at 28 and compression at 30. The damaged-file tests patch bytes at these
  // offsets.
  Bytes b = {'B', 'M'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  u32(0);
  u32(0);
  // By default the pixels directly follow the header and the extra bytes (masks or palette). A
  // nonzero data_offset overrides this so bad offsets can be tested.
  u32(data_offset ? data_offset : static_cast<uint32_t>(54 + extra.size()));
  u32(40);
  u32(2);
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(static_cast<uint16_t>(bit_count));
  u32(static_cast<uint32_t>(compression));
  u32(0);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

}  // namespace

TEST(BmpDecoder, SixteenBitMasks) {
  // Without bit fields 5-5-5: 0x7FFF is white at 0xF8 per channel.
  BmpResult r = DecodeBmp(SmallBmp(16, 0, {}, {0xFF, 0x7F, 0x00, 0x00}), 0);
  ASSERT_EQ(1, r.ret) << r.error;
  // Rows come out blue, green, red, and the second pixel, 0x0000, is black. The low three bits of
  // each 0xF8 stay zero.
  EXPECT_EQ((Bytes{0xF8, 0xF8, 0xF8, 0, 0, 0}), r.rows[0]);
  // 5-6-5 bit fields: pure green 0x07E0 and pure red 0xF800.
  Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  r = DecodeBmp(SmallBmp(16, 3, masks, {0xE0, 0x07, 0x00, 0xF8}), 0);
  ASSERT_EQ(1, r.ret) << r.error;
  // Green's six bits, 63, shift up by 2 to 0xFC in the middle byte. Red's 31 shifts up by 3 to
  // 0xF8 in the last byte.
  EXPECT_EQ((Bytes{0, 0xFC, 0, 0, 0, 0xF8}), r.rows[0]);
  // Masks that share bits.
  Bytes overlapping = {0x00, 0xF8, 0, 0, 0x00, 0xFF, 0, 0, 0x1F, 0, 0, 0};
  // The green mask 0xFF00 overlaps red's 0xF800, and the decoder must refuse it with ret 0.
  r = DecodeBmp(SmallBmp(16, 3, overlapping, {0, 0, 0, 0}), 0);
  EXPECT_EQ(0, r.ret);
  EXPECT_EQ("The Bitfield Bmp File Is Corrupt", r.error);
}

TEST(BmpDecoder, DataOffsetInsidePaletteMovesToItsEnd) {
  // 8-bit, 256-entry palette; the header claims the data starts 10 bytes in.
  Bytes palette(256 * 4, 0);
  palette[4 * 7 + 2] = 0xAB;  // entry 7 red
  // Offset 10 lies inside the file header, before the 1,024-byte palette. The decoder must still
  // load the palette and read pixels from byte 54 + 1024, so both pixels are index 7.
  BmpResult r = DecodeBmp(SmallBmp(8, 0, palette, {7, 7, 0, 0}, 1, 10), 0);
  ASSERT_EQ(1, r.ret) << r.error;
  EXPECT_EQ(7, r.rows[0][0]);
  EXPECT_EQ(0xAB0000u, r.palette[7]);
}

TEST(BmpDecoder, DamagedFilesFailCleanly) {
  // ret is the decoder's return value. The message is compared only when ret is 0.
  struct Case {
    const char* what;
    Bytes file;
    int ret;
    const char* error;
  };
  Bytes palette(256 * 4, 0);
  // Each 2 by 1 file breaks one thing: byte 1 of the signature, the info size at byte 14, an
  // unknown bit count, compression 4, or bit fields at 24 bits. The RLE8 bodies are a run of 9 in
  // a 2-pixel row, a delta of 0 across and 5 down in a one-row image, and two end-of-line escapes
  // where the second lands after the only row. Three of the eight bytes a 24-bit row needs give
  // ret 2, whose message is not checked.
  const Case cases[] = {
      {"not BM", [] { Bytes b = SmallBmp(24, 0, {}, {}); b[1] = 'X'; return b; }(), 0, "Not A Bmp Image"},
      {"info size 20", [] { Bytes b = SmallBmp(24, 0, {}, {}); b[14] = 20; return b; }(), 0, "Unsupported Bmp File"},
      {"bit count 7", SmallBmp(7, 0, {}, {0, 0, 0, 0}), 0, "The Bmp File Is Corrupt"},
      {"compression 4", SmallBmp(24, 4, {}, Bytes(8, 0)), 0, "The Bmp File Is Corrupt"},
      {"bit fields on 24 bits", SmallBmp(24, 3, Bytes(12, 0), Bytes(8, 0)), 0, "The Bmp File Is Corrupt"},
      {"RLE8 run past the row", SmallBmp(8, 1, palette, {9, 1, 0, 1}), 0, "The Bmp File Is Corrupt"},
      {"RLE8 delta past the end", SmallBmp(8, 1, palette, {0, 2, 0, 5, 0, 1}), 0,
       "The Bmp File Is Corrupt Or Not Supported"},
      {"RLE8 end of line after the last row", SmallBmp(8, 1, palette, {0, 0, 0, 0}), 0, "The Bmp File Is Corrupt"},
      {"pixel data cut short", SmallBmp(24, 0, {}, {1, 2, 3}), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpResult r = DecodeBmp(c.file, 0);
    EXPECT_EQ(c.ret, r.ret);
    if (c.ret == 0) {
      EXPECT_EQ(c.error, r.error);
    }
  }
}

TEST(BmpDecoder, HugeDimensionsAreRefusedBeforeAllocating) {
  Bytes b = SmallBmp(32, 0, {}, {});
  b[18] = b[19] = b[20] = 0xFF;  // width 0x7FFFFFFF... with the top byte below
  b[21] = 0x7F;
  // The width is 0x7FFFFFFF at 4 bytes per pixel, which would need a row of about 8 GiB. The
  // header alone must get it refused, with the plain corrupt message.
  BmpResult r = DecodeBmp(b, 0);
  EXPECT_EQ(0, r.ret);
  EXPECT_EQ("The Bmp File Is Corrupt", r.error);
}

TEST(BmpDecoder, TruncatedAndCorruptedRealFilesNeverCrash) {
  for (const char* name : {"bmp_rle8.bmp", "bmp_rle4.bmp", "bmp24.bmp", "bmp555.bmp", "bmp_os2_4.bmp"}) {
    Bytes file = ReadFixture(name);
    // The cuts fall inside the 14-byte file header, inside the info header, halfway and one byte
    // short. With 7 bytes fed at a time, no prefix may report success.
    for (size_t cut : {size_t(10), size_t(30), file.size() / 2, file.size() - 1}) {
      Bytes part(file.begin(), file.begin() + static_cast<long>(cut));
      BmpResult r = DecodeBmp(part, 7);
      EXPECT_NE(1, r.ret) << name << " cut at " << cut;
    }
    // Every 37th byte is flipped, each in its own copy. The result is ignored; each decode only
    // has to return.
    for (size_t i = 0; i < file.size(); i += 37) {
      Bytes bad = file;
      bad[i] ^= 0x5A;
      DecodeBmp(bad, 0);
    }
  }
}

TEST(GifDecoder, SingleFramesMatchImageMagick) {
  for (const char* name : {"gif_plain", "gif_interlaced"}) {
    SCOPED_TRACE(name);
    Bytes file = ReadFixture(std::string(name) + ".gif");
    GifResult whole = DecodeGif(file, 0);
    ASSERT_EQ(1, whole.ret) << whole.error;
    ASSERT_EQ(1, whole.frame_count);
    EXPECT_EQ(ReadFixture(std::string(name) + ".ref.rgb"), GifFrameToRgb(whole, whole.frames[0]));
    GifResult bytewise = DecodeGif(file, 1);
    ASSERT_EQ(1, bytewise.ret) << bytewise.error;
    EXPECT_EQ(whole.frames[0].rows, bytewise.frames[0].rows);
  }
}

TEST(GifDecoder, InterlacedRowsComeInPassOrder) {
  GifResult r = DecodeGif(ReadFixture("gif_interlaced.gif"), 0);
  ASSERT_EQ(1, r.ret);
  const GifFrame& f = r.frames[0];
  EXPECT_EQ(1, f.interlace);
  std::vector<int> expected;
  const int height = static_cast<int>(f.rows.size());
  for (int pass = 0; pass < 4; ++pass) {
    // GIF interlacing stores rows in four passes: every eighth row from 0, every eighth from 4,
    // every fourth from 2, then every second from 1.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int y = start[pass]; y < height; y += step[pass])
      expected.push_back(y);
  }
  EXPECT_EQ(expected, f.row_order);
}

TEST(GifDecoder, AnimationFramesWithOffsetsAndLocalPalettes) {
  Bytes file = ReadFixture("gif_anim.gif");
  // The feed sizes are the whole file, one byte, and 13, which splits blocks at uneven points. All
  // three must give the same frames.
  for (size_t chunk : {size_t(0), size_t(1), size_t(13)}) {
    SCOPED_TRACE(chunk);
    GifResult r = DecodeGif(file, chunk);
    ASSERT_EQ(1, r.ret) << r.error;
    ASSERT_EQ(3, r.frame_count);
    EXPECT_EQ(53, r.width);
    EXPECT_EQ(41, r.height);
    // Rects are left, top, right, bottom. The third frame's right edge of 50 and bottom of 30 stay
    // inside the 53 by 41 screen.
    const int rects[3][4] = {{0, 0, 53, 41}, {7, 5, 27, 15}, {30, 20, 50, 30}};
    for (int i = 0; i < 3; ++i) {
      const GifFrame& f = r.frames[static_cast<size_t>(i)];
      EXPECT_EQ(std::vector<int>(rects[i], rects[i] + 4), std::vector<int>(f.rect, f.rect + 4)) << i;
      EXPECT_EQ(10, f.delay);
      EXPECT_EQ(ReadFixture("gif_anim_" + std::to_string(i) + ".ref.rgb"), GifFrameToRgb(r, f)) << i;
    }
    // The attribute's GIF left and top end up as the last frame's offsets, 30 and 20.
    EXPECT_EQ(30, r.attr->m_nGifLeft);
    EXPECT_EQ(20, r.attr->m_nGifTop);
  }
}

namespace {

// GIF89a of a w x h screen, an optional frame descriptor and raw image data sub-blocks.
Bytes SmallGif(const char* signature, int w, int h, int left, int top, int fw, int fh, uint8_t flags,
               const Bytes& data) {
  Bytes b(signature, signature + 6);
  auto u16 = [&](int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(w);
  u16(h);
  b.insert(b.end(), {0x80, 0, 0});  // global table of 2 entries
  b.insert(b.end(), {0, 0, 0, 255, 255, 255});
  // 0x2C starts the image descriptor. With no extension blocks, the frame follows the global
  // palette directly, and the 0x3B pushed at the end is the trailer.
  b.push_back(0x2C);
  u16(left);
  u16(top);
  u16(fw);
  u16(fh);
  // Flag 0x40 marks interlacing. Without a local table the frame uses the black and white global
  // palette.
  b.push_back(flags);
  b.push_back(2);  // minimum code size
  // With minimum code size 2, codes start at 3 bits, 4 is clear, 5 is end, and the first free
  // table entry is 6. Every code list in these tests is built on those values.
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0x3B);
  return b;
}

// Codes of `size` bits packed least significant bit first into one sub-block and a terminator.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes block;
  uint32_t acc = 0;
  int bits = 0;
  for (auto [code, size] : codes) {
    // acc never holds more than 7 leftover bits plus one code of up to 12 bits, so 32 bits are
    // enough.
    acc |= static_cast<uint32_t>(code) << bits;
    bits += size;
    while (bits >= 8) {
      block.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits)
    block.push_back(static_cast<uint8_t>(acc));
  // The length byte is the block size cut to 8 bits, so one call yields a proper sub-block only up
  // to 255 bytes. FullTableKeepsDecodingUntilCleared re-splits longer output.
  Bytes out = {static_cast<uint8_t>(block.size())};
  out.insert(out.end(), block.begin(), block.end());
  out.push_back(0);
  return out;
}

}  // namespace

TEST(GifDecoder, HeaderAndDescriptorChecks) {
  Bytes data = PackCodes({{4, 3}, {1, 3}, {5, 3}});  // clear, 1, end
  struct Case {
    const char* what;
    Bytes file;
    int ret;
    const char* error;
  };
  // The frame past the right edge starts at left 2 with width 3 on a 4-wide screen, so it reaches
  // 5. In the out-of-range case, after clear and one literal the next free entry is still 6, so
  // code 7 names an entry that does not yet exist.
  const Case cases[] = {
      {"GIF87a", SmallGif("GIF87a", 1, 1, 0, 0, 1, 1, 0, data), 1, ""},
      {"GIF89a", SmallGif("GIF89a", 1, 1, 0, 0, 1, 1, 0, data), 1, ""},
      {"GIF90b", SmallGif("GIF90b", 1, 1, 0, 0, 1, 1, 0, data), 0, "Not A Gif Image"},
      {"frame past the right edge", SmallGif("GIF89a", 4, 4, 2, 0, 3, 1, 0, data), 0,
       "Image Data Out Of LSD, The File May Be Corrupt"},
      {"no screen size", SmallGif("GIF89a", 0, 0, 0, 0, 0, 0, 0, data), 0, "No Image Header Info"},
      {"code out of range", SmallGif("GIF89a", 4, 1, 0, 0, 4, 1, 0, PackCodes({{4, 3}, {1, 3}, {7, 3}})), 0,
       "Decode Error, Out Of Range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifResult r = DecodeGif(c.file, 0);
    EXPECT_EQ(c.ret, r.ret);
    if (c.ret == 0) {
      EXPECT_EQ(c.error, r.error);
    }
  }
}

TEST(GifDecoder, TenRowInterlacedFrameOrder) {
  // A 1 x 10 interlaced frame of ten pixels: clear, then ten single codes, then end.
  std::vector<std::pair<int, int>> codes = {{4, 3}};
  // This tracks the table as the decoder does. The first code after clear adds no entry and each
  // later one does; once next reaches 1 << size, the following codes are one bit wider. Traced:
  // codes 0 to 2 are 3 bits, next hits 8 after the third, and codes 3 to 9 and the end code are 4
  // bits, with next ending at 15.
  int next = 6, size = 3;
  for (int i = 0; i < 10; ++i) {
    codes.push_back({i & 1, size});
    if (i > 0 && ++next == (1 << size) && size < 12)
      size++;
  }
  codes.push_back({5, size});
  // Flag 0x40 makes the frame interlaced. Ten rows give the passes {0, 8}, {4}, {2, 6} and {1, 3,
  // 5, 7, 9}.
  GifResult r = DecodeGif(SmallGif("GIF89a", 1, 10, 0, 0, 1, 10, 0x40, PackCodes(codes)), 0);
  ASSERT_EQ(1, r.ret) << r.error;
  EXPECT_EQ((std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}), r.frames[0].row_order);
}

TEST(GifDecoder, FullTableKeepsDecodingUntilCleared) {
  // Minimum code size 2: after enough codes the table fills (4,096 entries) and the encoder goes
  // on without a clear code ("deferred clear"); those codes must still decode.
  std::vector<std::pair<int, int>> codes = {{4, 3}};
  // The first code after clear adds no entry. Each of the 4,090 codes that take next from 6 to
  // 4096 then adds one, so 4,091 zero pixels precede the twenty ones. The width stops at 12
  // because size < 12 blocks a 13th bit.
  int next = 6, size = 3;
  int pixels = 0;
  codes.push_back({0, size});
  pixels++;
  while (next < 4096) {
    codes.push_back({0, size});  // each adds an entry: (previous, 0)
    pixels++;
    if (++next == (1 << size) && size < 12)
      size++;
  }
  // With the table full, these 12-bit literals add no entries, and the end code is also 12 bits.
  // pixels totals 4,111, which becomes the row width.
  for (int i = 0; i < 20; ++i) {
    codes.push_back({1, 12});
    pixels++;
  }
  codes.push_back({5, 12});
  Bytes packed = PackCodes(codes);
  // Split the one large block into sub-blocks of at most 255 bytes.
  Bytes block(packed.begin() + 1, packed.end() - 1);
  Bytes data;
  for (size_t i = 0; i < block.size(); i += 255) {
    size_t n = std::min<size_t>(255, block.size() - i);
    data.push_back(static_cast<uint8_t>(n));
    data.insert(data.end(), block.begin() + static_cast<long>(i), block.begin() + static_cast<long>(i + n));
  }
  data.push_back(0);
  GifResult r = DecodeGif(SmallGif("GIF89a", pixels, 1, 0, 0, pixels, 1, 0, data), 0);
  ASSERT_EQ(1, r.ret) << r.error;
  const Bytes& row = r.frames[0].rows[0];
  // Index pixels - 21 is the last zero before the twenty codes sent after the table filled; pixels
  // - 1 is the last of those ones.
  EXPECT_EQ(0, row[static_cast<size_t>(pixels - 21)]);
  EXPECT_EQ(1, row[static_cast<size_t>(pixels - 1)]);
}

TEST(GifDecoder, TruncatedAndCorruptedRealFilesNeverCrash) {
  for (const char* name : {"gif_anim.gif", "gif_interlaced.gif"}) {
    Bytes file = ReadFixture(name);
    // 5 falls inside the signature, and 13 lands just past the 6-byte signature and 7-byte screen
    // descriptor. Then come 40, halfway and one byte short, each fed 11 bytes at a time.
    for (size_t cut : {size_t(5), size_t(13), size_t(40), file.size() / 2, file.size() - 1}) {
      Bytes part(file.begin(), file.begin() + static_cast<long>(cut));
      GifResult r = DecodeGif(part, 11);
      EXPECT_NE(1, r.ret) << name << " cut at " << cut;
    }
    // Every 29th byte is flipped, each in its own copy. Only a return is required, with no result
    // checked.
    for (size_t i = 0; i < file.size(); i += 29) {
      Bytes bad = file;
      bad[i] ^= 0xA5;
      DecodeGif(bad, 0);
    }
  }
}
