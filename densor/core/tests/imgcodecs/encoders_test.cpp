// The JPEG, PNG and TIFF encoders, read back by this library's decoders and checked for the
// markers, chunks and tags they must write.
#include <cstring>
#include <string>

#include "fxcodec/fx_codec_icc.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcodec/fx_codec_tiff.h"
#include "encoder_sources.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

// The APPn markers of a JPEG as (code, payload) pairs, in order.
std::vector<std::pair<int, Bytes>> AppMarkers(const uint8_t* jpg, uint32_t size) {
  std::vector<std::pair<int, Bytes>> markers;
  // The walk starts after the 2-byte SOI and continues while each segment begins with 0xFF,
  // stopping at SOS (0xDA), where entropy-coded data follows. A segment's big-endian length counts
  // its own two bytes, so the payload runs from i + 4 to i + 2 + len.
  for (uint32_t i = 2; i + 4 <= size && jpg[i] == 0xFF && jpg[i + 1] != 0xDA;) {
    uint32_t len = static_cast<uint32_t>(jpg[i + 2] << 8 | jpg[i + 3]);
    // 0xE0 to 0xEF are APP0 to APP15, and the pair stores n.
    if (jpg[i + 1] >= 0xE0 && jpg[i + 1] <= 0xEF)
      markers.push_back({jpg[i + 1] - 0xE0, Bytes(jpg + i + 4, jpg + i + 2 + len)});
    i += 2 + len;
  }
  return markers;
}

// A PNG read progressively as 8-bit RGBA (red first): no background is composited there.
Bytes ProgressiveRgba(const uint8_t* data, uint32_t size) {
  struct Client {
    Bytes image;
    size_t row_bytes = 0;
  } client;
  CFX_PngCodec* png = Registry()->GetPngModule();
  png->SetCallbacks(
      [](void* p, int w, int h, int, int, int* color_type, double*) -> int {
        Client* c = static_cast<Client*>(p);
        *color_type = 6;
        c->row_bytes = static_cast<size_t>(w) * 4;
        c->image.assign(c->row_bytes * static_cast<size_t>(h), 0);
        return 1;
      },
      [](void* p, int row, uint8_t** buf) -> int {
        Client* c = static_cast<Client*>(p);
        *buf = c->image.data() + static_cast<size_t>(row) * c->row_bytes;
        return 1;
      },
      nullptr);
  FXPNG_Progressive* ctx = png->StartProgressive(&client);
  // The whole file goes in one call, so both callbacks run inside it.
  png->InputData(ctx, data, size, nullptr);
  png->FinishProgressive(ctx);
  // The reader hands out blue first.
  for (size_t i = 0; i < client.image.size(); i += 4)
    std::swap(client.image[i], client.image[i + 2]);
  return client.image;
}

}  // namespace

TEST(JpegEncoder, RoundTripsThroughTheDecoder) {
  CFX_JpegCodec* jpeg = Registry()->GetJpegModule();
  struct Case {
    int format;
    int comps;
  };
  // Rgb32 encodes and decodes as three components, grey as one and CMYK as four.
  for (const Case& c : {Case{FXDIB_Rgb, 3}, Case{FXDIB_Rgb32, 3}, Case{FXDIB_8bppRgb, 1}, Case{FXDIB_Cmyk, 4}}) {
    SCOPED_TRACE(c.format);
    auto bitmap = SourceBitmap(c.format);
    ASSERT_NE(nullptr, bitmap);
    uint8_t* buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(1, jpeg->Encode(bitmap.get(), &buf, &size, 95, nullptr, 0, nullptr));
    CFX_LineDecoder* d = jpeg->CreateDecoder(buf, size, 97, 61, c.comps, 1);
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(c.comps, d->GetComponentCount());
    Bytes decoded;
    for (int y = 0; y < 61; ++y) {
      const uint8_t* line = d->GetScanline(y);
      ASSERT_NE(nullptr, line);
      decoded.insert(decoded.end(), line, line + 97 * c.comps);
    }
    delete d;
    FX_Free(buf);
    if (c.comps == 4) {
      // CMYK goes out inverted (the Adobe convention) and comes back as stored.
      for (uint8_t& v : decoded)
        v = static_cast<uint8_t>(255 - v);
    }
    // At quality 95, every sample must stay within 40 of the source.
    EXPECT_LE(MaxDiff(BitmapSamples(*bitmap, c.comps), decoded), 40);
  }
  auto palette = PaletteBitmap(FXDIB_8bppRgb);
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  // Palette bitmaps, 8-bit with a palette or 1-bit, must be refused with 0.
  EXPECT_EQ(0, jpeg->Encode(palette.get(), &buf, &size, 75, nullptr, 0, nullptr));
  EXPECT_EQ(0, jpeg->Encode(PaletteBitmap(FXDIB_1bppRgb).get(), &buf, &size, 75, nullptr, 0, nullptr));
}

TEST(JpegEncoder, IccExifAndAuthorMarkers) {
  CFX_JpegCodec* jpeg = Registry()->GetJpegModule();
  auto bitmap = SourceBitmap(FXDIB_Rgb);
  // 70,000 bytes of i * 7 mod 256 are more than one APP2 segment holds, which forces a split into
  // two chunks.
  Bytes icc(70000);
  for (size_t i = 0; i < icc.size(); ++i)
    icc[i] = static_cast<uint8_t>(i * 7);
  CFX_ImageAttribute attr;
  attr.m_nXDPI = 300;
  attr.m_nYDPI = 150;
  attr.m_wDPIUnit = 1;
  // This is a minimal little-endian TIFF header: II, 42, then first IFD offset 8.
  Bytes exif = {'I', 'I', 42, 0, 8, 0, 0, 0};
  attr.m_Exif.SetRawData(exif.data(), static_cast<uint32_t>(exif.size()));
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(1, jpeg->Encode(bitmap.get(), &buf, &size, 75, icc.data(), static_cast<uint32_t>(icc.size()), &attr));
  auto markers = AppMarkers(buf, size);
  std::vector<Bytes> icc_chunks;
  Bytes exif_out, app3;
  for (auto& [code, payload] : markers) {
    if (code == 2)
      icc_chunks.push_back(payload);
    else if (code == 1)
      exif_out = payload;
    else if (code == 3)
      app3 = payload;
  }
  ASSERT_EQ(2u, icc_chunks.size());
  Bytes joined;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(0, memcmp(icc_chunks[i].data(), "ICC_PROFILE\0", 12));
    // Sequence numbers start at 1, and each chunk records the total of 2.
    EXPECT_EQ(i + 1, icc_chunks[i][12]);
    EXPECT_EQ(2, icc_chunks[i][13]);
    joined.insert(joined.end(), icc_chunks[i].begin() + 14, icc_chunks[i].end());
  }
  EXPECT_EQ(icc, joined);
  // A segment length is at most 65,535 and counts its 2 length bytes, leaving 65,533: the 14-byte
  // ICC header plus 65,519 profile bytes. The second chunk carries the remaining 4,481.
  EXPECT_EQ(65519u + 14, icc_chunks[0].size());
  Bytes expected_exif = {'E', 'x', 'i', 'f', 0, 0};
  expected_exif.insert(expected_exif.end(), exif.begin(), exif.end());
  // The APP1 payload is the Exif\0\0 prefix followed by the raw data unchanged.
  EXPECT_EQ(expected_exif, exif_out);
  EXPECT_EQ(22u, app3.size());  // empty author: length byte, 20, twenty time bytes
  EXPECT_EQ(0, app3[0]);
  EXPECT_EQ(20, app3[1]);

  // And the reader gets them back.
  CFX_ImageAttribute back;
  int w, h, comps, bpc, transform;
  // LoadInfo fills back from the markers just written. DPI, unit and Exif must come back exactly
  // as set.
  ASSERT_EQ(1, jpeg->LoadInfo(buf, size, &w, &h, &comps, &bpc, &transform, nullptr, nullptr, &back));
  EXPECT_EQ(300, back.m_nXDPI);
  EXPECT_EQ(150, back.m_nYDPI);
  EXPECT_EQ(1, back.m_wDPIUnit);
  EXPECT_EQ(exif, Bytes(back.m_Exif.GetRawData(), back.m_Exif.GetRawData() + back.m_Exif.GetRawSize()));
  FX_Free(buf);

  // A long author is cut to 255 bytes.
  attr.m_strAuthor = CFX_ByteString(std::string(300, 'a').c_str());
  memcpy(attr.m_strTime, "2024:01:02 03:04:05", 20);
  ASSERT_EQ(1, jpeg->Encode(bitmap.get(), &buf, &size, 75, nullptr, 0, &attr));
  ASSERT_EQ(1, jpeg->LoadInfo(buf, size, &w, &h, &comps, &bpc, &transform, nullptr, nullptr, &back));
  EXPECT_EQ(255, back.m_strAuthor.GetLength());
  EXPECT_EQ(0, memcmp(back.m_strTime, "2024:01:02 03:04:05", 20));
  FX_Free(buf);
}

TEST(PngEncoder, EveryBitmapFormatRoundTrips) {
  CFX_PngCodec* png = Registry()->GetPngModule();
  struct Case {
    int format;
    int color_type;
    int interlace;
  };
  const Case cases[] = {
      {FXDIB_1bppRgb, 3, 0}, {FXDIB_8bppRgb, 0, 0}, {FXDIB_8bppMask, 0, 0}, {FXDIB_Rgb, 2, 0},
      {FXDIB_Rgb32, 2, 1},   {FXDIB_Argb, 6, 0},    {FXDIB_Argb, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // 1bpp needs a palette, so it uses the checkerboard; all other formats use the fixture
    // pictures.
    auto bitmap = c.format == FXDIB_1bppRgb ? PaletteBitmap(c.format) : SourceBitmap(c.format);
    ASSERT_NE(nullptr, bitmap);
    uint8_t* buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(1, png->EncodeToMemory(bitmap.get(), &buf, &size, c.interlace, nullptr)) << png->GetLastError();
    CFX_PngDecoder* d = png->CreateDecoderFromMemory(buf, size, nullptr);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(c.color_type, d->GetColorType());
    // Adam7 interlacing has 7 passes; a non-interlaced file has 1.
    EXPECT_EQ(c.interlace ? 7 : 1, d->GetPassCount());
    d->SetExpandPalette();
    d->SetExpandGray();
    // Colour types with bit 2 set (2, 3 and 6) come out blue first. That matches the bitmap's raw
    // byte order compared below.
    if (c.color_type & 2)
      d->SetBgr();
    ASSERT_EQ(1, d->ApplyTransforms());
    const uint8_t* image = d->ReadImage();
    ASSERT_NE(nullptr, image);
    const int comps = d->GetChannels();
    Bytes decoded(image, image + static_cast<size_t>(d->GetRowBytes()) * d->GetHeight());
    // After expansion to BGR, the first pixel, red, is 0, 0, 255 and the second, blue, is 255, 0,
    // 0.
    if (c.format == FXDIB_1bppRgb) {
      // Red and blue checkerboard.
      EXPECT_EQ((Bytes{0, 0, 255, 255, 0, 0}), Bytes(decoded.begin(), decoded.begin() + 6));
    } else if (c.format == FXDIB_Argb) {
      // The encoder writes a white bKGD chunk, and the file decoder composites onto it.
      ASSERT_EQ(3, comps);
      Bytes bgra = BitmapSamples(*bitmap, 4), expected;
      for (size_t k = 0; k < bgra.size(); k += 4) {
        const int a = bgra[k + 3];
        for (int ch : {2, 1, 0})
          expected.push_back(static_cast<uint8_t>((bgra[k + ch] * a + 255 * (255 - a) + 127) / 255));
      }
      EXPECT_LE(MaxDiff(expected, decoded), 1);
      // The progressive reader gives the uncomposited RGBA, which must equal the source exactly.
      EXPECT_EQ(BitmapSamples(*bitmap, 4), ProgressiveRgba(buf, size));
    } else {
      Bytes expected;
      for (int y = 0; y < bitmap->GetHeight(); ++y) {
        const uint8_t* row = bitmap->GetScanline(y);
        // Each pixel contributes the first comps bytes of its raw scanline slot: Rgb32 drops its
        // fourth byte, and grey keeps its single byte.
        for (int x = 0; x < bitmap->GetWidth(); ++x)
          expected.insert(expected.end(), row + x * (bitmap->GetBPP() / 8),
                          row + x * (bitmap->GetBPP() / 8) + comps);
      }
      EXPECT_EQ(expected, decoded);
    }
    delete d;
    FX_Free(buf);
  }
  auto cmyk = SourceBitmap(FXDIB_Cmyk);
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  // CMYK has no PNG colour type, so encoding fails with this message.
  EXPECT_EQ(0, png->EncodeToMemory(cmyk.get(), &buf, &size, 0, nullptr));
  EXPECT_STREQ("Source DIB Format Error", png->GetLastError());
  FX_Free(buf);
}

TEST(PngEncoder, AttributeChunks) {
  CFX_PngCodec* png = Registry()->GetPngModule();
  auto bitmap = SourceBitmap(FXDIB_Rgb);
  CFX_ImageAttribute attr;
  attr.m_nXDPI = 3780;
  attr.m_nYDPI = 3780;
  attr.m_wDPIUnit = 3;
  attr.m_strAuthor = "Writer";
  memcpy(attr.m_strTime, "2020:02:03 04:05:06", 20);
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(1, png->EncodeToMemory(bitmap.get(), &buf, &size, 0, &attr));
  CFX_ImageAttribute back;
  // The attribute is filled while the decoder is created, so the decoder can be deleted before the
  // checks.
  CFX_PngDecoder* d = png->CreateDecoderFromMemory(buf, size, &back);
  ASSERT_NE(nullptr, d);
  delete d;
  FX_Free(buf);
  EXPECT_EQ(3780, back.m_nXDPI);
  EXPECT_EQ(3, back.m_wDPIUnit);
  EXPECT_STREQ("Writer", back.m_strAuthor.c_str());
  EXPECT_EQ(0, memcmp(back.m_strTime, "2020:02:03 04:05:06", 20));
}

namespace {

// Writes the bitmaps as one TIFF in memory.
Bytes EncodeTiff(const std::vector<const CFX_Bitmap*>& bitmaps, const CFX_ImageAttribute* attr = nullptr) {
  IFX_MemoryStream* stream = FX_CreateMemoryStream(TRUE);
  // Every page gets the same attribute; with none, a null array is passed.
  std::vector<const CFX_ImageAttribute*> attrs(bitmaps.size(), attr);
  int ok = Registry()->GetTiffModule()->EncodeFrames(stream, bitmaps.data(), static_cast<int>(bitmaps.size()),
                                                     attr ? attrs.data() : nullptr);
  Bytes out;
  // An empty result is how callers detect a failed encode.
  if (ok)
    out.assign(stream->GetBuffer(), stream->GetBuffer() + stream->GetSize());
  stream->Release();
  return out;
}

}  // namespace

TEST(TiffEncoder, PagesRoundTripThroughTheDecoder) {
  CFX_TiffCodec* tiff = Registry()->GetTiffModule();
  auto rgb = SourceBitmap(FXDIB_Rgb);
  auto gray = SourceBitmap(FXDIB_8bppRgb);
  auto palette = PaletteBitmap(FXDIB_8bppRgb);
  auto bilevel = PaletteBitmap(FXDIB_1bppRgb);
  auto argb = SourceBitmap(FXDIB_Argb);
  std::vector<const CFX_Bitmap*> pages = {rgb.get(), gray.get(), palette.get(), bilevel.get(), argb.get()};
  Bytes file = EncodeTiff(pages);
  ASSERT_FALSE(file.empty());
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(file.data(), file.size(), FALSE);
  FXTIFF_Context* ctx = tiff->CreateDecoder(stream);
  ASSERT_NE(nullptr, ctx);
  int count = 0;
  tiff->GetFrameCount(ctx, &count);
  EXPECT_EQ(5, count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    int w, h, comps, bpc;
    ASSERT_EQ(1, tiff->LoadFrameInfo(ctx, i, &w, &h, &comps, &bpc, nullptr));
    const CFX_Bitmap* page = pages[static_cast<size_t>(i)];
    EXPECT_EQ(page->GetWidth(), w);
    CFX_Bitmap back;
    // Grey pages without a palette are decoded into ARGB; every other page decodes into its own
    // format.
    ASSERT_TRUE(back.Create(w, h, page->GetFormat() == FXDIB_8bppRgb && !page->GetPalette() ? FXDIB_Argb
                                                                                              : page->GetFormat()));
    ASSERT_EQ(1, tiff->Decode(ctx, &back));
    if (back.GetFormat() == FXDIB_Argb && page->GetFormat() != FXDIB_Argb) {
      // Grey pages come back through RGBA.
      Bytes rgba = BitmapSamples(back, 4), g;
      // The first byte of each ARGB pixel is compared with the page's grey sample.
      for (size_t k = 0; k < rgba.size(); k += 4)
        g.push_back(rgba[k]);
      EXPECT_EQ(BitmapSamples(*page, 1), g);
    } else if (page->GetBPP() == 1) {
      for (int y = 0; y < h; ++y)
        EXPECT_EQ(0, memcmp(page->GetScanline(y), back.GetScanline(y), (static_cast<size_t>(w) + 7) / 8));
      // Palette entry 1 must survive as opaque blue.
      EXPECT_EQ(0xFF0000FFu, back.GetPaletteArgb(1));
    } else {
      // 8-bit palette pages compare indices, 32-bit pages four bytes per pixel, and the rest
      // three.
      int comps_out = page->GetBPP() == 8 ? 1 : (page->GetBPP() == 32 ? 4 : 3);
      EXPECT_EQ(BitmapSamples(*page, comps_out), BitmapSamples(back, comps_out));
    }
  }
  tiff->DestroyDecoder(ctx);
  stream->Release();

  auto mask = SourceBitmap(FXDIB_8bppMask);
  // An 8-bit mask cannot be written: the encode fails and EncodeTiff returns empty.
  EXPECT_TRUE(EncodeTiff({mask.get()}).empty());
}

TEST(TiffEncoder, CmykPagesAreWrittenAsInks) {
  // Written as separated (CMYK) samples, they come back through the built-in conversion.
  auto cmyk = SourceBitmap(FXDIB_Cmyk);
  Bytes file = EncodeTiff({cmyk.get()});
  ASSERT_FALSE(file.empty());
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(file.data(), file.size(), FALSE);
  CFX_TiffCodec* tiff = Registry()->GetTiffModule();
  FXTIFF_Context* ctx = tiff->CreateDecoder(stream);
  ASSERT_NE(nullptr, ctx);
  int w, h, comps, bpc;
  ASSERT_EQ(1, tiff->LoadFrameInfo(ctx, 0, &w, &h, &comps, &bpc, nullptr));
  EXPECT_EQ(4, comps);
  CFX_Bitmap back;
  ASSERT_TRUE(back.Create(w, h, FXDIB_Argb));
  // The decoder turns inks into RGB with alpha 255. The expected pixels are built through
  // CmykToSrgbBytes and must match exactly.
  ASSERT_EQ(1, tiff->Decode(ctx, &back));
  Bytes inks = BitmapSamples(*cmyk, 4), expected;
  for (size_t i = 0; i < inks.size(); i += 4) {
    uint8_t r, g, b;
    CmykToSrgbBytes(inks[i], inks[i + 1], inks[i + 2], inks[i + 3], r, g, b);
    expected.insert(expected.end(), {r, g, b, 255});
  }
  EXPECT_EQ(expected, BitmapSamples(back, 4));
  tiff->DestroyDecoder(ctx);
  stream->Release();
}

TEST(TiffEncoder, PageTagsAndAttribute) {
  auto rgb = SourceBitmap(FXDIB_Rgb);
  CFX_ImageAttribute attr;
  attr.m_nXDPI = 200;
  attr.m_nYDPI = 100;
  attr.m_wDPIUnit = 1;
  attr.m_strAuthor = "Painter";
  memcpy(attr.m_strTime, "2021:05:06 07:08:09", 20);
  // Both a single page and three copies of one bitmap must carry the resolution on every page.
  for (int pages : {1, 3}) {
    SCOPED_TRACE(pages);
    std::vector<const CFX_Bitmap*> bitmaps(static_cast<size_t>(pages), rgb.get());
    Bytes file = EncodeTiff(bitmaps, &attr);
    ASSERT_FALSE(file.empty());
    IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(file.data(), file.size(), FALSE);
    FXTIFF_Context* ctx = Registry()->GetTiffModule()->CreateDecoder(stream);
    ASSERT_NE(nullptr, ctx);
    for (int i = 0; i < pages; ++i) {
      int w, h, comps, bpc;
      CFX_ImageAttribute back;
      ASSERT_EQ(1, Registry()->GetTiffModule()->LoadFrameInfo(ctx, i, &w, &h, &comps, &bpc, &back));
      EXPECT_EQ(200, back.m_nXDPI);
      EXPECT_EQ(100, back.m_nYDPI);
      EXPECT_EQ(1, back.m_wDPIUnit);
    }
    Registry()->GetTiffModule()->DestroyDecoder(ctx);
    stream->Release();
  }
}
