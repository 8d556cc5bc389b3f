// The image class: DIB sections of either row order, pixels written to files in the five formats
// and read back, device-dependent bitmaps saved, drawing on a device context, and the failures a
// caller must be able to tell apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "classlib/CImage.h"

namespace {

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"classlib-image-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// A 24-bit picture with a colour that depends on the position, and a dark bar, so that swapped
// rows, swapped channels and a lost column all show.
void Paint(CImage& image) {
  for (int y = 0; y < image.GetHeight(); ++y) {
    auto* row = static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(image.GetPitch()) * y;
    for (int x = 0; x < image.GetWidth(); ++x) {
      BYTE* p = row + x * (image.GetBPP() / 8);
      bool bar = x >= 10 && x < 20;
      p[0] = bar ? 0 : static_cast<BYTE>(x * 4);      // blue
      p[1] = bar ? 0 : static_cast<BYTE>(y * 4);      // green
      p[2] = bar ? 0 : static_cast<BYTE>(255 - y * 2);  // red
    }
  }
}

COLORREF PixelOf(const CImage& image, int x, int y) {
  auto* p = static_cast<const BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(image.GetPitch()) * y +
            x * (image.GetBPP() / 8);
  return RGB(p[2], p[1], p[0]);
}

int Worst(const CImage& a, const CImage& b) {
  int worst = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      COLORREF p = PixelOf(a, x, y), q = PixelOf(b, x, y);
      worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                        std::abs(GetBValue(p) - GetBValue(q))});
    }
  return worst;
}

TEST(Image, RowOrderFollowsTheSignOfTheHeight) {
  CImage bottomUp, topDown;
  ASSERT_TRUE(bottomUp.Create(40, 30, 24));
  ASSERT_TRUE(topDown.Create(40, -30, 24));
  EXPECT_TRUE(bottomUp.IsDIBSection());
  EXPECT_EQ(bottomUp.GetHeight(), 30);
  EXPECT_EQ(topDown.GetHeight(), 30);
  EXPECT_EQ(bottomUp.GetPitch(), -120);
  EXPECT_EQ(topDown.GetPitch(), 120);
  Paint(bottomUp);
  Paint(topDown);
  // Both show the same picture: red fades going down.
  HDC a = bottomUp.GetDC(), b = topDown.GetDC();
  for (int y : {0, 29})
    for (int x : {0, 15, 39}) EXPECT_EQ(GetPixel(a, x, y), GetPixel(b, x, y)) << x << "," << y;
  EXPECT_EQ(GetPixel(a, 0, 0), RGB(255, 0, 0));
  bottomUp.ReleaseDC();
  topDown.ReleaseDC();
  EXPECT_FALSE(CImage().Create(0, 10, 24));
  EXPECT_FALSE(CImage().Create(10, 10, 7));
}

TEST(Image, EachFormatWritesAFileThatReadsBack) {
  CImage original;
  ASSERT_TRUE(original.Create(64, 48, 24));
  Paint(original);
  struct Case {
    const wchar_t* name;
    int tolerance;  // largest channel difference after the round trip
  };
  // JPEG is lossy (the hard edges of the bar ring); GIF keeps 256 colours of a picture that has
  // more.
  for (const Case& c : {Case{L"a.bmp", 0}, Case{L"a.png", 0}, Case{L"a.tiff", 0}, Case{L"a.jpg", 64},
                        Case{L"a.gif", 20}}) {
    std::wstring path = TempFile(c.name);
    ASSERT_EQ(original.Save(path.c_str()), S_OK) << c.name;
    CImage back;
    ASSERT_EQ(back.Load(path.c_str()), S_OK) << c.name;
    ASSERT_EQ(back.GetWidth(), 64);
    ASSERT_EQ(back.GetHeight(), 48);
    EXPECT_LE(Worst(original, back), c.tolerance) << c.name;
    // The dark bar stays dark in every format.
    EXPECT_LT(GetRValue(PixelOf(back, 15, 24)) + GetGValue(PixelOf(back, 15, 24)), 80) << c.name;
    DeleteFileW(path.c_str());
  }
}

TEST(Image, ExplicitFormatWinsOverTheExtension) {
  CImage image;
  ASSERT_TRUE(image.Create(8, 8, 24));
  Paint(image);
  std::wstring path = TempFile(L"named.bin");
  // No encoder is known for ".bin"; the format decides.
  EXPECT_EQ(image.Save(path.c_str()), E_FAIL);
  ASSERT_EQ(image.Save(path.c_str(), Gdiplus::ImageFormatPNG), S_OK);
  char magic[4] = {};
  FILE* f = _wfopen(path.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  fread(magic, 1, 4, f);
  fclose(f);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  DeleteFileW(path.c_str());
}

TEST(Image, DeviceDependentBitmapSavesThroughItsHandle) {
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(screen, 20, 10);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, ddb);
  RECT left = {0, 0, 10, 10}, right = {10, 0, 20, 10};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(memory, &left, blue);
  FillRect(memory, &right, green);
  SelectObject(memory, old);
  DeleteObject(blue);
  DeleteObject(green);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  CImage image;
  image.Attach(ddb);
  EXPECT_FALSE(image.IsDIBSection());
  EXPECT_EQ(image.GetWidth(), 20);
  EXPECT_EQ(image.GetHeight(), 10);
  std::wstring path = TempFile(L"ddb.png");
  ASSERT_EQ(image.Save(path.c_str()), S_OK);
  CImage back;
  ASSERT_EQ(back.Load(path.c_str()), S_OK);
  EXPECT_EQ(PixelOf(back, 2, 5), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(back, 17, 5), RGB(0, 255, 0));
  DeleteFileW(path.c_str());
  // Detached, the handle is the caller's again.
  HBITMAP handle = image.Detach();
  EXPECT_TRUE(image.IsNull());
  EXPECT_NE(GetObjectType(handle), 0u);
  DeleteObject(handle);
}

TEST(Image, DrawScalesIntoTheRectangle) {
  CImage image;
  ASSERT_TRUE(image.Create(10, 10, 24));
  Paint(image);
  CImage target;
  ASSERT_TRUE(target.Create(40, 40, 24));
  HDC dc = target.GetDC();
  RECT all = {0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(image.Draw(dc, RECT{20, 20, 40, 40}));
  target.ReleaseDC();
  EXPECT_EQ(PixelOf(target, 5, 5), RGB(255, 255, 255));
  // Source pixel (0, 0) is pure red; twice as large it covers (20..21, 20..21).
  COLORREF corner = PixelOf(target, 20, 20);
  EXPECT_GT(GetRValue(corner), 200);
  EXPECT_LT(GetGValue(corner), 40);
}

TEST(Image, FilesThatAreNotPicturesLeaveTheImageEmpty) {
  std::wstring path = TempFile(L"not-a-picture.png");
  FILE* f = _wfopen(path.c_str(), L"wb");
  fputs("%PDF-1.4 not an image", f);
  fclose(f);
  CImage image;
  ASSERT_TRUE(image.Create(4, 4, 24));
  EXPECT_NE(image.Load(path.c_str()), S_OK);
  EXPECT_TRUE(image.IsNull());
  EXPECT_NE(image.Load(TempFile(L"missing.png").c_str()), S_OK);
  EXPECT_EQ(image.Save(path.c_str()), E_FAIL);  // nothing to save
  DeleteFileW(path.c_str());
}

}  // namespace
