// The TIFF module's reading against ImageMagick's decoding of the same files.
#include <cstring>
#include <string>

#include "fxcodec/fx_codec_icc.h"
#include "fxcodec/fx_codec_tiff.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

CFX_TiffCodec* Tiff() {
  return Registry()->GetTiffModule();
}

// A fixture opened as a TIFF reading context; the stream stays alive with it.
struct OpenTiff {
  // Declared first, so the bytes are built before the stream over them and destroyed after it.
  Bytes data;
  IFX_MemoryStream* stream = nullptr;
  FXTIFF_Context* ctx = nullptr;

  explicit OpenTiff(const std::string& name) : data(ReadFixture(name)) {
    stream = FX_CreateMemoryStreamOverBuffer(data.data(), data.size(), FALSE);
    // The context is null when the bytes are not a readable TIFF; the destructor and DecodeFrame
    // check for that.
    ctx = Tiff()->CreateDecoder(stream);
  }
  explicit OpenTiff(const Bytes& bytes) : data(bytes) {
    stream = FX_CreateMemoryStreamOverBuffer(data.data(), data.size(), FALSE);
    ctx = Tiff()->CreateDecoder(stream);
  }
  ~OpenTiff() {
    if (ctx)
      Tiff()->DestroyDecoder(ctx);
    // The decoder is destroyed before the stream it reads from is released.
    stream->Release();
  }
};

// Decodes frame 0 into a bitmap of the format; null when Decode refuses.
std::unique_ptr<CFX_Bitmap> DecodeFrame(OpenTiff& t, int frame, int format) {
  int w = 0, h = 0, comps = 0, bpc = 0;
  // LoadFrameInfo selects the frame and gives its size, and the bitmap is made exactly that size
  // before Decode.
  if (!t.ctx || !Tiff()->LoadFrameInfo(t.ctx, frame, &w, &h, &comps, &bpc, nullptr))
    return nullptr;
  auto bitmap = std::make_unique<CFX_Bitmap>();
  if (!bitmap->Create(w, h, format) || !Tiff()->Decode(t.ctx, bitmap.get()))
    return nullptr;
  return bitmap;
}

// Palette bitmaps as packed RGB.
Bytes PaletteToRgb(const CFX_Bitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      // 1bpp indices are packed most significant bit first: x = 10 reads byte 1, shifted right by
      // 5.
      int index = bitmap.GetBPP() == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
      FX_DWORD c = bitmap.GetPaletteArgb(index);
      // The palette entry is ARGB, with red in bits 16 to 23, green in 8 to 15 and blue in the low
      // byte.
      out.push_back(static_cast<uint8_t>(c >> 16));
      out.push_back(static_cast<uint8_t>(c >> 8));
      out.push_back(static_cast<uint8_t>(c));
    }
  }
  return out;
}

}  // namespace

TEST(TiffDecoder, StripsAndTilesThroughRGBA) {
  Bytes ref = ReadFixture("tif_rgb.ref.rgba");
  // The plain, striped and tiled files must all give the same pixels as the one reference.
  for (const char* name : {"tif_rgb.tif", "tif_strips.tif", "tif_tiles.tif"}) {
    SCOPED_TRACE(name);
    OpenTiff t(name);
    ASSERT_NE(nullptr, t.ctx);
    auto bitmap = DecodeFrame(t, 0, FXDIB_Argb);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(ref, BitmapSamples(*bitmap, 4));
  }
}

TEST(TiffDecoder, LineByLineForStripedPaletteAndRgb) {
  struct Case {
    const char* file;
    const char* ref;
    int format;
  };
  for (const Case& c : {Case{"tif_pal.tif", "tif_pal.ref.rgb", FXDIB_8bppRgb}, Case{"tif_pal8.tif", "tif_pal8.ref.rgb", FXDIB_8bppRgb},
                        Case{"tif_pal1.tif", "tif_pal1.ref.rgb", FXDIB_1bppRgb}}) {
    SCOPED_TRACE(c.file);
    OpenTiff t(c.file);
    auto bitmap = DecodeFrame(t, 0, c.format);
    ASSERT_NE(nullptr, bitmap);
    // A palette format must come out with a palette attached, or PaletteToRgb would have nothing
    // to look up.
    ASSERT_NE(nullptr, bitmap->GetPalette());
    // The colour map's 16-bit values keep their high byte; ImageMagick rounds.
    EXPECT_LE(MaxDiff(ReadFixture(c.ref), PaletteToRgb(*bitmap)), 1);
  }
  OpenTiff strips("tif_strips.tif");
  auto rgb = DecodeFrame(strips, 0, FXDIB_Rgb);
  ASSERT_NE(nullptr, rgb);
  Bytes ref = ReadFixture("tif_rgb.ref.rgba");
  Bytes ref_rgb;
  for (size_t i = 0; i < ref.size(); i += 4)
    ref_rgb.insert(ref_rgb.end(), ref.begin() + static_cast<long>(i), ref.begin() + static_cast<long>(i + 3));
  EXPECT_EQ(ref_rgb, BitmapSamples(*rgb, 3));
}

TEST(TiffDecoder, WhatTheLinePathRefuses) {
  OpenTiff tiles("tif_tiles.tif");
  EXPECT_EQ(nullptr, DecodeFrame(tiles, 0, FXDIB_Rgb));  // tiled: only the RGBA path
  OpenTiff gray("tif_gray.tif");
  EXPECT_EQ(nullptr, DecodeFrame(gray, 0, FXDIB_8bppRgb));  // min-is-black is not a palette
  auto argb = DecodeFrame(gray, 0, FXDIB_Argb);
  ASSERT_NE(nullptr, argb);
  Bytes rgba = BitmapSamples(*argb, 4);
  Pnm pgm = ReadPnm("src.pgm");
  // The gray value must appear as the second byte of every output pixel.
  for (size_t i = 0; i < pgm.samples.size(); ++i)
    ASSERT_EQ(pgm.samples[i], rgba[i * 4 + 1]) << i;
  // A bitmap of another size is refused.
  int w, h, comps, bpc;
  ASSERT_EQ(1, Tiff()->LoadFrameInfo(gray.ctx, 0, &w, &h, &comps, &bpc, nullptr));
  CFX_Bitmap small;
  // One pixel narrower than the frame's width.
  ASSERT_TRUE(small.Create(w - 1, h, FXDIB_Argb));
  EXPECT_EQ(0, Tiff()->Decode(gray.ctx, &small));
}

TEST(TiffDecoder, BilevelGroup4ThroughRGBA) {
  OpenTiff t("tif_bw.tif");
  auto bitmap = DecodeFrame(t, 0, FXDIB_Argb);
  ASSERT_NE(nullptr, bitmap);
  Bytes rgba = BitmapSamples(*bitmap, 4);
  Bytes gray;
  for (size_t i = 0; i < rgba.size(); i += 4)
    gray.push_back(rgba[i]);
  EXPECT_EQ(ReadFixture("tif_bw.ref.gray"), gray);
}

TEST(TiffDecoder, CmykWithoutProfileUsesTheBuiltInTable) {
  OpenTiff t("tif_cmyk.tif");
  auto bitmap = DecodeFrame(t, 0, FXDIB_Argb);
  ASSERT_NE(nullptr, bitmap);
  Bytes cmyk = ReadFixture("tif_cmyk.ref.cmyk");
  Bytes expected;
  for (size_t i = 0; i < cmyk.size(); i += 4) {
    uint8_t r, g, b;
    // The support's built-in CMYK conversion gives the expected colour of each pixel, with alpha
    // fully opaque.
    CmykToSrgbBytes(cmyk[i], cmyk[i + 1], cmyk[i + 2], cmyk[i + 3], r, g, b);
    expected.insert(expected.end(), {r, g, b, 255});
  }
  EXPECT_EQ(expected, BitmapSamples(*bitmap, 4));
}

TEST(TiffDecoder, CmykWithProfileMatchesTransicc) {
  OpenTiff t("tif_cmyk_icc.tif");
  auto bitmap = DecodeFrame(t, 0, FXDIB_Argb);
  ASSERT_NE(nullptr, bitmap);
  Bytes rgba = BitmapSamples(*bitmap, 4);
  Bytes rgb;
  for (size_t i = 0; i < rgba.size(); i += 4)
    rgb.insert(rgb.end(), rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i + 3));
  // transicc converted the file's samples through its embedded profile to sRGB.
  EXPECT_LE(MaxDiff(ReadFixture("tif_cmyk_icc.ref.rgb"), rgb), 2);
  // and not through the built-in table.
  Bytes cmyk = ReadFixture("tif_cmyk_icc.ref.cmyk");
  Bytes table;
  for (size_t i = 0; i < cmyk.size(); i += 4) {
    uint8_t r, g, b;
    CmykToSrgbBytes(cmyk[i], cmyk[i + 1], cmyk[i + 2], cmyk[i + 3], r, g, b);
    table.insert(table.end(), {r, g, b});
  }
  // Being more than 2 away from the built-in conversion shows the embedded profile was used.
  EXPECT_GT(MaxDiff(table, rgb), 2);
}

TEST(TiffDecoder, MultipageFramesAndInfo) {
  OpenTiff t("tif_multi.tif");
  ASSERT_NE(nullptr, t.ctx);
  int count = 0;
  ASSERT_EQ(1, Tiff()->GetFrameCount(t.ctx, &count));
  EXPECT_EQ(3, count);
  // Width, height and component count for each of the three frames.
  const int expected[3][3] = {{97, 61, 3}, {53, 41, 3}, {97, 61, 1}};
  for (int i = 0; i < 3; ++i) {
    int w, h, comps, bpc;
    CFX_ImageAttribute attr;
    ASSERT_EQ(1, Tiff()->LoadFrameInfo(t.ctx, i, &w, &h, &comps, &bpc, &attr)) << i;
    EXPECT_EQ(expected[i][0], w);
    EXPECT_EQ(expected[i][1], h);
    EXPECT_EQ(expected[i][2], comps);
    EXPECT_EQ(8, bpc);
  }
  int w, h, comps, bpc;
  // Frame index 3 is one past the last of three frames.
  EXPECT_EQ(0, Tiff()->LoadFrameInfo(t.ctx, 3, &w, &h, &comps, &bpc, nullptr));
  auto second = DecodeFrame(t, 1, FXDIB_Argb);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(ReadFixture("small.ref.rgba"), BitmapSamples(*second, 4));
}

TEST(TiffDecoder, DamagedFilesNeverCrash) {
  for (const char* name : {"tif_rgb.tif", "tif_tiles.tif", "tif_pal.tif", "tif_multi.tif"}) {
    Bytes file = ReadFixture(name);
    // Cuts inside the header, near the start, halfway, and 10 bytes short of the end.
    for (size_t cut : {size_t(8), size_t(100), file.size() / 2, file.size() - 10}) {
      OpenTiff t(Bytes(file.begin(), file.begin() + static_cast<long>(cut)));
      DecodeFrame(t, 0, FXDIB_Argb);
    }
    // About sixty damaged copies per file; XOR with 0x7E flips the six middle bits.
    for (size_t i = 0; i < file.size(); i += file.size() / 60) {
      Bytes bad = file;
      bad[i] ^= 0x7E;
      OpenTiff t(bad);
      DecodeFrame(t, 0, FXDIB_Argb);
      // The same context is decoded through the RGBA path and then the palette line path.
      DecodeFrame(t, 0, FXDIB_8bppRgb);
    }
  }
}
