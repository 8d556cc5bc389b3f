// Core bitmaps and the raster device: formats and row layout, clearing, resampling, compositing,
// lines; and image files loaded through the PDF core's codecs, compared with what outside
// decoders (ImageMagick, djpeg) make of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core_objects.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace {

using tolmark::test::DataPath;
using tolmark::test::HostPath;
using tolmark::test::ReadFile;

using core_test::Owned;

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }

  // The pixel at (x, y) as the bitmap stores it: B, G, R, A (A 255 for opaque formats).
  static std::vector<int> Pixel(IQndCore_Bitmap* b, int x, int y) {
    int bpp = b->GetBPP() / 8, pitch = (b->GetWidth() * b->GetBPP() + 31) / 32 * 4;
    const uint8_t* p = b->GetBuffer() + y * pitch + x * bpp;
    return {p[0], p[1], p[2], bpp == 4 && b->GetBPP() == 32 && IsArgb(b) ? p[3] : 255};
  }
  static bool IsArgb(IQndCore_Bitmap* b) { return b == m_argb; }
  static IQndCore_Bitmap* m_argb;
};
IQndCore_Bitmap* BitmapTest::m_argb = nullptr;

TEST_F(BitmapTest, FormatsSizesAndRowLayout) {
  struct Case {
    int format, width, height, bpp;
  } cases[] = {{0, 5, 3, 24}, {2, 5, 3, 32}, {3, 5, 3, 32}, {0, 1, 1, 24}};
  for (const Case& c : cases) {
    Owned<IQndCore_Bitmap> b(DERIR_NewDIBitmap(c.format, c.width, c.height));
    ASSERT_NE(b, nullptr) << c.format;
    EXPECT_EQ(b->GetWidth(), c.width);
    EXPECT_EQ(b->GetHeight(), c.height);
    EXPECT_EQ(b->GetBPP(), c.bpp);
    ASSERT_NE(b->GetBuffer(), nullptr);
  }
  // Formats not offered, empty or negative sizes, and sizes beyond what can be drawn.
  for (auto [format, w, h] : {std::tuple{1, 4, 4}, {4, 4, 4}, {-1, 4, 4}, {2, 0, 4}, {2, 4, -3}, {2, 40000, 2},
                              {2, 30000, 30000}}) {
    EXPECT_EQ(DERIR_NewDIBitmap(format, w, h), nullptr) << format << " " << w << "x" << h;
  }
}

TEST_F(BitmapTest, ClearTakesWhiteWithOrWithoutAlphaAndPremultiplies) {
  Owned<IQndCore_Bitmap> argb(DERIR_NewDIBitmap(2, 3, 2)), rgb(DERIR_NewDIBitmap(0, 3, 2));
  m_argb = argb.get();
  argb->Clear(0xFFFFFF);  // white without alpha is opaque white
  EXPECT_EQ(Pixel(argb.get(), 2, 1), (std::vector<int>{255, 255, 255, 255}));
  argb->Clear(0);  // transparent
  EXPECT_EQ(Pixel(argb.get(), 0, 0), (std::vector<int>{0, 0, 0, 0}));
  argb->Clear(0x80FF8000);  // half-transparent orange, premultiplied
  EXPECT_EQ(Pixel(argb.get(), 1, 1), (std::vector<int>{0, 64, 128, 128}));
  rgb->Clear(0x00F5F5F4);
  EXPECT_EQ(Pixel(rgb.get(), 2, 1), (std::vector<int>{0xF4, 0xF5, 0xF5, 255}));
  rgb->Clear(0x808080);  // a grey is filled as bytes, rows of 9 bytes in 12
  EXPECT_EQ(Pixel(rgb.get(), 2, 1), (std::vector<int>{0x80, 0x80, 0x80, 255}));
  m_argb = nullptr;
}

// Page-sized pictures reuse the memory of those given back, a smaller one (a print's shorter last
// band) that of a larger one: a new one starts zeroed whichever way it is first used, and a clear
// leaves no earlier pixel in its rows' padding.
TEST_F(BitmapTest, APictureInTheMemoryOfAnEarlierOneStartsAfresh) {
  // Format 0, 1001 pixels wide: rows of 3003 bytes in 3004.
  constexpr int kWidth = 1001, kHeight = 1000, kPitch = 3004;
  enum Use { kRead, kClearGrey, kStretch };
  for (int height : {kHeight, kHeight * 3 / 4}) {
    for (Use use : {kRead, kClearGrey, kStretch}) {
      {
        Owned<IQndCore_Bitmap> earlier(DERIR_NewDIBitmap(0, kWidth, kHeight));
        ASSERT_NE(earlier, nullptr);
        std::fill_n(earlier->GetBuffer(), size_t(kPitch) * kHeight, uint8_t(0xAB));
      }
      Owned<IQndCore_Bitmap> b(DERIR_NewDIBitmap(0, kWidth, height));
      ASSERT_NE(b, nullptr);
      if (use == kClearGrey) b->Clear(0x808080);
      if (use == kStretch) {
        ASSERT_NE(b->Stretch(kWidth, height + 1), 0);
      }
      const uint8_t* p = b->GetBuffer();
      int rows = use == kStretch ? height + 1 : height, wrong = 0;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kPitch; ++x)
          wrong += p[size_t(y) * kPitch + x] != (use == kClearGrey && x < kWidth * 3 ? 0x80 : 0);
      EXPECT_EQ(wrong, 0) << use << " " << height;
    }
  }
}

TEST_F(BitmapTest, StretchResamplesInPlace) {
  Owned<IQndCore_Bitmap> b(DERIR_NewDIBitmap(0, 4, 2));
  // Left half red, right half blue.
  uint8_t* p = b->GetBuffer();
  int pitch = 12;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* q = p + y * pitch + x * 3;
      q[0] = x < 2 ? 0 : 255;
      q[1] = 0;
      q[2] = x < 2 ? 255 : 0;
    }
  ASSERT_NE(b->Stretch(8, 3), 0);
  EXPECT_EQ(b->GetWidth(), 8);
  EXPECT_EQ(b->GetHeight(), 3);
  EXPECT_EQ(Pixel(b.get(), 0, 1), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(b.get(), 7, 2), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(b->Stretch(0, 5), 0);
  EXPECT_EQ(b->Stretch(5, 40000), 0);
  EXPECT_EQ(b->GetWidth(), 8);
}

TEST_F(BitmapTest, TransferCompositesOverAndClipsToBothBitmaps) {
  Owned<IQndCore_Bitmap> back(DERIR_NewDIBitmap(3, 4, 4)), band(DERIR_NewDIBitmap(2, 3, 3));
  back->Clear(0xFFFFFFFF);
  band->Clear(0x80000000);  // half-transparent black
  // Placed at (2, 2): only its top-left 2 x 2 pixels land inside.
  ASSERT_NE(back->TransferBitmap(2, 2, 3, 3, band.get(), 0, 0), 0);
  std::vector<int> grey = Pixel(back.get(), 3, 3), white = Pixel(back.get(), 1, 3);
  EXPECT_NEAR(grey[0], 127, 1);
  EXPECT_EQ(white, (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(back->TransferBitmap(4, 0, 2, 2, band.get(), 0, 0), 0);  // wholly outside
  EXPECT_EQ(back->TransferBitmap(0, 0, 2, 2, nullptr, 0, 0), 0);
}

TEST_F(BitmapTest, RasterDeviceDrawsLinesAndBitmapsInsideItsClip) {
  Owned<IQndCore_Bitmap> b(DERIR_NewDIBitmap(3, 10, 10));
  b->Clear(0xFFFFFFFF);
  Owned<IQndCore_RasterDevice> dev(DERIR_CreateVedaDevice());
  ASSERT_NE(dev->Attach(b.get()), 0);
  // One pixel wide, end points included, nothing beside it.
  ASSERT_NE(dev->DrawLine(2, 3, 6, 3, 0xFF000000, 0, 0), 0);
  for (int x = 0; x < 10; ++x)
    for (int y = 2; y <= 4; ++y)
      EXPECT_EQ(Pixel(b.get(), x, y)[0], y == 3 && x >= 2 && x <= 6 ? 0 : 255) << x << "," << y;
  // A line from a point to itself sets that pixel; alpha 128 replaces the colour's own.
  dev->DrawLine(8, 8, 8, 8, 0xFF0000FF, 0, 128);
  std::vector<int> dot = Pixel(b.get(), 8, 8);
  EXPECT_EQ(dot[0], 255);
  EXPECT_NEAR(dot[2], 127, 1);
  EXPECT_EQ(Pixel(b.get(), 9, 8)[2], 255);
  // Clipped to the rectangle.
  QndCore_Rect clip{0, 6, 10, 7};
  ASSERT_NE(dev->SetClipRect(&clip), 0);
  dev->DrawLine(0, 5, 0, 8, 0xFF000000, 0, 0);
  EXPECT_EQ(Pixel(b.get(), 0, 5)[0], 255);
  EXPECT_EQ(Pixel(b.get(), 0, 6)[0], 0);
  EXPECT_EQ(Pixel(b.get(), 0, 7)[0], 255);
  Owned<IQndCore_Bitmap> red(DERIR_NewDIBitmap(0, 3, 3));
  red->Clear(0xFFFF0000);
  ASSERT_NE(dev->DrawBitmap(red.get(), 4, 5, 0), 0);
  EXPECT_EQ(Pixel(b.get(), 5, 6), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(b.get(), 5, 7)[0], 255);  // below the clip
  EXPECT_EQ(Pixel(b.get(), 5, 5)[0], 255);  // above it
}

// Straight RGBA reference bytes, premultiplied for comparison with format 2.
std::vector<int> Premultiplied(const std::string& ref, size_t i) {
  int a = static_cast<uint8_t>(ref[i + 3]);
  auto pm = [a](int c) { return (c * a + 127) / 255; };
  return {pm(static_cast<uint8_t>(ref[i + 2])), pm(static_cast<uint8_t>(ref[i + 1])), pm(static_cast<uint8_t>(ref[i])),
          a};
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST_F(BitmapTest, LoadsImageFilesAsOutsideDecodersSeeThem) {
  struct Case {
    const char* file;
    int tolerance;
  } cases[] = {{"rgb24.bmp", 0}, {"pal8.bmp", 0}, {"rgb.jpg", 2},  {"gray.jpg", 2}, {"rgba.png", 1},
               {"rgba-bkgd.png", 1}, {"pal.png", 0},   {"trans.gif", 0}, {"rgba.tif", 1}, {"rgb.tif", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = DataPath("quandorcore_bitmap", c.file);
    std::string ref = ReadFile(path + ".rgba");
    ASSERT_EQ(ref.size(), 37u * 23u * 4u);
    Owned<IQndCore_Bitmap> b(DERIR_LoadDIBitmap(Wide(HostPath(path)).c_str()));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetWidth(), 37);
    ASSERT_EQ(b->GetHeight(), 23);
    ASSERT_EQ(b->GetBPP(), 32);
    m_argb = b.get();
    int worst = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        std::vector<int> got = Pixel(b.get(), x, y), want = Premultiplied(ref, (y * 37 + x) * 4);
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
      }
    m_argb = nullptr;
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST_F(BitmapTest, FilesThatAreNoPicturesGiveNothing) {
  for (const char* file : {"truncated.png", "text.bmp", "missing.png"}) {
    EXPECT_EQ(DERIR_LoadDIBitmap(Wide(HostPath(DataPath("quandorcore_bitmap", file))).c_str()), nullptr) << file;
  }
  EXPECT_EQ(DERIR_LoadDIBitmap(nullptr), nullptr);
}

}  // namespace
