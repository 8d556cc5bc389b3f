// improc.api as the optimiser binds it: its functions through the loader, and what it codes for
// a bitonal profile and for direct parameters on grey, colour and black-and-white pictures.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include <jpeglib.h>

#include "densor.h"
#include "fxcodec/fx_codec_fax.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "imageopt_support.h"
#include "pde_image_optimizer.h"
#include "pde_improc_module.h"
#include "pde_profiles.h"

using namespace imageopt_test;

namespace {

// What one Encode call read back: the encoder's layer count, the part count and info of layer 0,
// and a copy of part 0's data; counts stay 0 and bytes empty when the encoder reports no layer.
struct Coded {
  int layers = 0;
  int parts = 0;
  ImprocPartInfo info = {};
  std::vector<uint8_t> bytes;
};

// Runs one image through the module in the optimiser's call order.
Coded Encode(CPDE_ImprocModule& m, const std::vector<uint8_t>& bgr, int width, int height, const char16_t* profile) {
  Coded out;
  int status = 0;
  // The context and encoder are created before any other call and released last, the encoder
  // before the context.
  ImprocHandle context = m.ImprocCreateContext(0);
  ImprocHandle encoder = m.ImprocCreateEncoder(&status);
  EXPECT_NE(context, 0u);
  EXPECT_NE(encoder, 0u);
  if (profile) {
    m.ImprocSetProfile(encoder, profile);
  } else {
    ImprocParams params;
    m.ImprocDefaultParams(&params);
    // The same foreground and background subsamples, 6 and 1, that the 150-dpi resolution row
    // holds in the last test.
    params.m_FgSubsample = 6;
    params.m_BgSubsample = 1;
    m.ImprocSetParams(encoder, &params);
  }
  // Rows are padded to a multiple of 4 bytes: width 61 gives 183 bytes, rounded to 184, while 240
  // gives 720 unchanged.
  m.ImprocSetImage(encoder, bgr.data(), (width * 3 + 3) / 4 * 4, 1, width, height, 150);
  m.ImprocEncode(encoder);
  out.layers = m.ImprocLayerCount(encoder, &status);
  // Only part 0 of layer 0 is read; the tests assert that layers and parts are both 1 before
  // relying on it.
  if (out.layers > 0) {
    ImprocHandle layer = m.ImprocGetLayer(encoder, 0, &status);
    out.parts = m.ImprocPartCount(layer, &status);
    ImprocHandle part = m.ImprocGetPart(layer, 0, &status);
    m.ImprocGetPartInfo(part, &out.info);
    const uint32_t size = m.ImprocDataSize(out.info.m_Data, &status);
    // The data is copied out before ImprocFreeData, which is called even when the lock returned
    // null.
    const uint8_t* bytes = m.ImprocLockData(out.info.m_Data, &status);
    if (bytes)
      out.bytes.assign(bytes, bytes + size);
    m.ImprocFreeData(bytes);
  }
  m.ImprocReleaseEncoder(encoder);
  m.ImprocReleaseContext(context);
  return out;
}

// width x height, rows padded to 4 bytes; pixel(x, y) gives blue, green, red.
template <typename F>
std::vector<uint8_t> Picture(int width, int height, F pixel) {
  // Same 4-byte row padding as Encode passes; the padding bytes stay zero.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> bgr(static_cast<size_t>(stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // p points at the pixel's blue byte, and the callback fills p[0], p[1], p[2] as blue, green,
      // red.
      uint8_t* p = &bgr[static_cast<size_t>(y) * stride + x * 3];
      pixel(x, y, p);
    }
  }
  return bgr;
}

// The markers of a JPEG stream up to its first scan (the byte after each FF).
std::vector<uint8_t> Markers(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> out;
  // Starts at 2 to step over the SOI marker; each step needs four bytes (FF, code, two length
  // bytes) and stops at the first byte that is not FF.
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    out.push_back(jpeg[at + 1]);
    // Start of scan ends the header; entropy-coded data follows its segment, so the walk stops
    // there.
    if (jpeg[at + 1] == 0xDA)
      break;
    // The big-endian length counts its own two bytes but not the FF and code, hence the added 2: a
    // length of 16 at offset 2 moves the walk to 20.
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
  }
  return out;
}

// The same pixels through libjpeg at the same quality with its standard Huffman tables.
size_t StandardJpegSize(const std::vector<uint8_t>& bgr, int width, int height, bool grey, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // force_baseline TRUE keeps quantisation values within 8 bits, so the comparison is with a
  // baseline file at the same quality.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &bgr[static_cast<size_t>(y) * stride];
    for (int x = 0; x < width; ++x) {
      if (grey) {
        // Grey takes the blue byte alone, which is enough because the grey picture repeats one
        // value in all three channels.
        row[x] = src[x * 3];
      } else {
        // libjpeg is fed RGB, so each pixel's BGR bytes are swapped.
        row[x * 3] = src[x * 3 + 2];
        row[x * 3 + 1] = src[x * 3 + 1];
        row[x * 3 + 2] = src[x * 3];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Only the size is wanted; the buffer libjpeg allocated is freed.
  free(mem);
  return size;
}

}  // namespace

TEST(ImprocModule, PicturesAreBaselineJpegWithTablesFittedToTheImage) {
  ZQSHRINK_InitEnv();
  CPDE_ImprocModule m;
  // The module is loaded from the folder of the running test program.
  ASSERT_TRUE(m.Load(CFX_WideString::FromUTF8(InFolder(OwnFolder(), "improc.api").c_str())));
  const int w = 240, h = 180;
  auto photo = [](int x, int y, uint8_t* p) {
    // Squares and products give a busy, non-repeating pattern so the encoder has real detail to
    // code; % 256 keeps each channel within a byte.
    p[0] = static_cast<uint8_t>((x * x / 7 + y * 3) % 256);
    p[1] = static_cast<uint8_t>((x * 2 + y * y / 5) % 256);
    p[2] = static_cast<uint8_t>((x * y / 9) % 256);
  };
  auto grey = [&photo](int x, int y, uint8_t* p) {
    photo(x, y, p);
    // Green and red copy blue, so the grey picture is the photo's blue channel.
    p[1] = p[2] = p[0];
  };
  for (bool bGrey : {false, true}) {
    SCOPED_TRACE(bGrey ? "grey" : "colour");
    std::vector<uint8_t> bgr = bGrey ? Picture(w, h, grey) : Picture(w, h, photo);
    Coded coded = Encode(m, bgr, w, h, nullptr);
    ASSERT_EQ(coded.info.m_ResultType, IMPROC_RESULT_DCT);
    std::vector<uint8_t> markers = Markers(coded.bytes);
    // Baseline, readable everywhere: a SOF0 frame, no progressive or extended one.
    EXPECT_NE(std::find(markers.begin(), markers.end(), 0xC0), markers.end());
    EXPECT_EQ(std::find(markers.begin(), markers.end(), 0xC1), markers.end());
    EXPECT_EQ(std::find(markers.begin(), markers.end(), 0xC2), markers.end());
    // The same quantisation with the standard Huffman tables takes more bytes.
    EXPECT_LT(coded.bytes.size(), StandardJpegSize(bgr, w, h, bGrey, 72));
  }
}

TEST(ImprocModule, CodesBitonalAsGroup4AndPicturesAsJpeg) {
  ZQSHRINK_InitEnv();
  CPDE_ImprocModule m;
  ASSERT_TRUE(m.Load(CFX_WideString::FromUTF8(InFolder(OwnFolder(), "improc.api").c_str())));
  const int w = 61, h = 40;
  // Blocks 5 wide and 4 high alternate black and white; the same expression is checked against the
  // decoded fax lines below.
  auto checker = [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = ((x / 5 + y / 4) % 2) ? 255 : 0; };
  // x * 4 + y wraps at 256 as a byte, so at 61 wide the ramp restarts partway across.
  auto grey = [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 4 + y); };
  auto colour = [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 4);
    p[1] = static_cast<uint8_t>(y * 6);
    p[2] = 200;
  };
  // Pure colours: every byte 0 or 255, as in black and white, yet not grey in one channel only.
  auto pure = [](uint8_t blue, uint8_t green, uint8_t red) {
    return [=](int, int, uint8_t* p) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    };
  };
  // Level 3 of the bitonal group at 150 dpi and of the scan group at 400 dpi, both of them
  // resolutions in the profile table.
  const char16_t* bitonal = ImprocProfileTable::GetProfileForDpi(
      ImprocProfileTable::kGroups[ImprocProfileTable::kBitonal].m_Levels[3], 150);
  const char16_t* scan = ImprocProfileTable::GetProfileForDpi(
      ImprocProfileTable::kGroups[ImprocProfileTable::kScan].m_Levels[3], 400);
  const struct {
    const char* name;
    std::vector<uint8_t> bgr;
    const char16_t* profile;
    int type, components, bpc;
  } cases[] = {
      {"bitonal profile", Picture(w, h, checker), bitonal, IMPROC_RESULT_CCITT, 1, 1},
      {"black and white, direct", Picture(w, h, checker), nullptr, IMPROC_RESULT_CCITT, 1, 1},
      {"grey, direct", Picture(w, h, grey), nullptr, IMPROC_RESULT_DCT, 1, 8},
      {"colour, direct", Picture(w, h, colour), nullptr, IMPROC_RESULT_DCT, 3, 8},
      {"pure red, direct", Picture(w, h, pure(0, 0, 255)), nullptr, IMPROC_RESULT_DCT, 3, 8},
      {"pure blue, direct", Picture(w, h, pure(255, 0, 0)), nullptr, IMPROC_RESULT_DCT, 3, 8},
      {"colour, scan profile", Picture(w, h, colour), scan, IMPROC_RESULT_DCT, 3, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case expects one layer with one part at the full picture size, with no mask part and
    // no globals.
    Coded coded = Encode(m, c.bgr, w, h, c.profile);
    ASSERT_EQ(coded.layers, 1);
    ASSERT_EQ(coded.parts, 1);
    EXPECT_EQ(coded.info.m_ResultType, c.type);
    EXPECT_EQ(coded.info.m_Components, c.components);
    EXPECT_EQ(coded.info.m_BitsPerComponent, c.bpc);
    EXPECT_EQ(coded.info.m_Width, w);
    EXPECT_EQ(coded.info.m_Height, h);
    EXPECT_EQ(coded.info.m_MaskPart, 0u);
    EXPECT_EQ(coded.info.m_Globals, 0u);
    ASSERT_FALSE(coded.bytes.empty());
    if (c.type == IMPROC_RESULT_CCITT) {
      // Our fax decoder gives the checkerboard back: 0 bits black.
      CFX_FaxCodec fax;
      // Decoded as Group 4 data (K below zero) at the picture's width and height.
      CFX_LineDecoder* dec = fax.CreateDecoder(coded.bytes.data(), static_cast<uint32_t>(coded.bytes.size()), w, h,
                                               -1, 0, 0, 0, w, h);
      ASSERT_NE(dec, nullptr);
      for (int y = 0; y < h; ++y) {
        const uint8_t* line = dec->GetScanline(y);
        ASSERT_NE(line, nullptr);
        for (int x = 0; x < w; ++x)
          ASSERT_EQ((line[x / 8] >> (7 - x % 8)) & 1, ((x / 5 + y / 4) % 2) ? 1 : 0) << x << "," << y;
      }
      delete dec;
    } else {
      CFX_JpegCodec jpeg;
      int jw = 0, jh = 0, comps = 0, bpc = 0, transform = 0;
      // Only the header is read; its size and component count must match, with 3 components for
      // pure red and pure blue as for any colour picture.
      ASSERT_TRUE(jpeg.LoadInfo(coded.bytes.data(), static_cast<uint32_t>(coded.bytes.size()), &jw, &jh, &comps, &bpc,
                                &transform, nullptr, nullptr, nullptr));
      EXPECT_EQ(jw, w);
      EXPECT_EQ(jh, h);
      EXPECT_EQ(comps, c.components);
    }
  }
}

TEST(ImprocModule, ResolutionRowsAndFilterNames) {
  const struct {
    int dpi, row;
  } rows[] = {{0, 100}, {125, 100}, {126, 150}, {150, 150}, {249, 200}, {250, 200}, {251, 300}, {450, 400},
              {550, 500}, {551, 600}, {5000, 600}};
  // The pairs pin the borders: 125 still gives 100 and 126 gives 150, 250 gives 200 and 251 gives
  // 300, and anything from 551 up gives 600.
  for (const auto& r : rows)
    EXPECT_EQ(PDE_NearestResolutionRow(r.dpi).m_Dpi, r.row) << r.dpi;
  EXPECT_EQ(PDE_NearestResolutionRow(150).m_A, 6);
  EXPECT_EQ(PDE_NearestResolutionRow(150).m_B, 1);
  // The filter names are indexed by result type.
  EXPECT_STREQ(ImprocResultFilterTable[IMPROC_RESULT_CCITT], "CCITTFaxDecode");
  EXPECT_STREQ(ImprocResultFilterTable[IMPROC_RESULT_DCT], "DCTDecode");
}
