// The Windows device on real windows under Wine: a page drawn into a window as the editor draws
// one (rendered into a core bitmap, then drawn by the device) and one rendered in steps straight
// onto the window's device context both read back as the core bitmap of the page; lines,
// polygons, clip and saved states on a device context whose pixels the test holds. Screenshots
// go to the build tree's screenshots folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core_objects.h"
#include "qndcore/QndCore.h"
#include "screenshot_win.h"
#include "test_paths.h"

namespace {

using core_test::Owned;

struct DocumentReleaser {
  void operator()(IQndCore_Document* d) const {
    if (d) {
      d->Close(0);
      DERIR_ReleaseDocument(d);
    }
  }
};

// Pixels as B, G, R (alpha dropped), rows top-down.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
  const uint8_t* At(int x, int y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};

Pixels FromBitmap(IQndCore_Bitmap* b) {
  Pixels p{b->GetWidth(), b->GetHeight(), {}};
  int bpp = b->GetBPP() / 8, pitch = (p.width * b->GetBPP() + 31) / 32 * 4;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* s = b->GetBuffer() + static_cast<size_t>(y) * pitch + x * bpp;
      p.bgr.insert(p.bgr.end(), s, s + 3);
    }
  return p;
}

// What a device context shows in (0, 0, w, h), through a 32-bit DIB section.
Pixels ReadBack(HDC dc, int w, int h) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, section);
  BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  GdiFlush();
  Pixels p{w, h, {}};
  const uint8_t* s = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < w * h; ++i, s += 4) p.bgr.insert(p.bgr.end(), s, s + 3);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(section);
  return p;
}

int WorstDifference(const Pixels& a, const Pixels& b) {
  if (a.width != b.width || a.height != b.height) return 255;
  int worst = 0;
  for (size_t i = 0; i < a.bgr.size(); ++i) worst = std::max(worst, std::abs(a.bgr[i] - b.bgr[i]));
  return worst;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A screenshot of the window once what was drawn has reached the screen.
bool Screenshot(HWND window, const std::string& name) {
  GdiFlush();
  for (int i = 0; i < 5; ++i) {
    Pump();
    Sleep(20);
  }
  return tolmark::test::SaveScreenshot(window, name);
}

class TimePause : public IQndCore_Pause {
 public:
  explicit TimePause(DWORD ms) : m_start(GetTickCount()), m_ms(ms) {}
  int NeedToPause() override { return GetTickCount() - m_start > m_ms ? 1 : 0; }

 private:
  DWORD m_start, m_ms;
};

class WinDevice : public ::testing::Test {
 protected:
  static constexpr int kW = 533, kH = 400;  // the probe page (400 x 300 points) at 96 dpi

  void SetUp() override {
    ASSERT_NE(PDF_LoadSDK(), 0);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QndDeviceTest";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    m_window = CreateWindowExW(0, L"QndDeviceTest", L"Device test", WS_POPUP | WS_VISIBLE, 20, 20, kW, kH, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ASSERT_NE(m_window, nullptr);
    UpdateWindow(m_window);
    Pump();
    m_doc.reset(DERIR_NewDocument());
    std::string path = tolmark::test::HostPath(tolmark::test::DataPath("quandorcore_windevice", "probe.pdf"));
    ASSERT_EQ(m_doc->Load(std::wstring(path.begin(), path.end()).c_str(), 0), 0);
    m_page.reset(m_doc->GetPage(0));
    ASSERT_NE(m_page, nullptr);
    m_page->Parse();
  }
  void TearDown() override {
    m_page.reset();
    m_doc.reset();
    if (m_window) DestroyWindow(m_window);
    PDF_UnLoadSDK();
  }

  // The page rendered into a core bitmap of the window's size on white.
  Owned<IQndCore_Bitmap> RenderBitmap(int format) {
    Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
    m_page->GetDisplayMatrix(matrix.get(), 0, 0, kW, kH, 0);
    Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(format, kW, kH));
    bitmap->Clear(0xFFFFFF);
    Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
    context->AppendPage(m_page.get(), matrix.get());
    QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
    EXPECT_NE(context->Render(bitmap.get(), matrix.get(), &options), 0);
    return bitmap;
  }

  HWND m_window = nullptr;
  std::unique_ptr<IQndCore_Document, DocumentReleaser> m_doc;
  Owned<IQndCore_Page> m_page;
};

TEST_F(WinDevice, APageDrawnIntoAWindowReadsBackAsTheCoreBitmap) {
  Owned<IQndCore_Bitmap> bitmap = RenderBitmap(2);
  HDC dc = GetDC(m_window);
  Owned<IQndCore_WindowsDevice> device(DERIR_CreateWindowsDevice());
  ASSERT_NE(device->Attach(dc, 0, 0, 2), 0);
  ASSERT_NE(device->DrawBitmap(bitmap.get(), 0, 0, 0), 0);
  device.reset();
  GdiFlush();
  Pixels shown = ReadBack(dc, kW, kH);
  ReleaseDC(m_window, dc);
  EXPECT_LE(WorstDifference(shown, FromBitmap(bitmap.get())), 2);
  EXPECT_TRUE(Screenshot(m_window, "quandorcore_windevice_page"));
}

TEST_F(WinDevice, APageRenderedInStepsOntoTheWindowIsTheCoreBitmap) {
  Owned<IQndCore_Bitmap> expected = RenderBitmap(3);
  Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
  m_page->GetDisplayMatrix(matrix.get(), 0, 0, kW, kH, 0);
  Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
  context->AppendPage(m_page.get(), matrix.get());
  HDC dc = GetDC(m_window);
  Owned<IQndCore_WindowsDevice> device(DERIR_CreateWindowsDevice());
  ASSERT_NE(device->Attach(dc, 0, 0, 2), 0);
  Owned<IQndCore_ProgressiveRenderer> renderer(DERIR_NewProgressiveRenderer());
  QndCore_RenderOptions options{0, 0xFFFFFF, 0, 0x80000008};
  int status;
  {
    TimePause pause(70);
    status = renderer->StartOnDevice(context.get(), device.get(), &options, &pause, 0);
  }
  while (status == 1) {
    TimePause pause(70);
    status = renderer->Continue(&pause);
  }
  EXPECT_EQ(status, 2);
  GdiFlush();
  Pixels shown = ReadBack(dc, kW, kH);
  ReleaseDC(m_window, dc);
  EXPECT_LE(WorstDifference(shown, FromBitmap(expected.get())), 2);
  EXPECT_TRUE(Screenshot(m_window, "quandorcore_windevice_progressive"));
}

TEST_F(WinDevice, LinesPolygonsClipAndStatesOnAMemoryContext) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 100, 100);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, surface);
  RECT all = {0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Owned<IQndCore_WindowsDevice> device(DERIR_CreateWindowsDevice());
  ASSERT_NE(device->Attach(dc, 10, 0, 2), 0);  // everything lands 10 pixels further right
  // A translucent blue square with an opaque red outline two pixels wide.
  QndCore_PathPoint square[5] = {{10, 10, 6}, {40, 10, 2}, {40, 40, 2}, {10, 40, 2}, {10, 10, 2}};
  ASSERT_NE(device->DrawPolygon(square, 5, 2, 0x800000FF, 0xFFFF0000, 1), 0);
  ASSERT_NE(device->DrawLine(0, 60, 30, 60, 0xFF000000, 0, 0), 0);
  // Saved state, then a clip: a bitmap drawn across the clip's edge shows only inside it.
  Owned<IQndCore_Bitmap> green(DERIR_NewDIBitmap(3, 40, 20));
  green->Clear(0xFF00FF00);
  ASSERT_NE(device->SaveState(), 0);
  QndCore_Rect clip{0, 70, 20, 100};
  ASSERT_NE(device->SetClipRect(&clip), 0);
  ASSERT_NE(device->DrawBitmap(green.get(), 0, 75, 0), 0);
  ASSERT_NE(device->RestoreState(0), 0);
  EXPECT_EQ(device->RestoreState(0), 0);  // nothing saved any more
  device.reset();
  Pixels p = ReadBack(dc, 100, 100);
  auto expect = [&](int x, int y, int b, int g, int r, const char* what) {
    const uint8_t* c = p.At(x, y);
    EXPECT_NEAR(c[0], b, 3) << what;
    EXPECT_NEAR(c[1], g, 3) << what;
    EXPECT_NEAR(c[2], r, 3) << what;
  };
  expect(35, 25, 255, 127, 127, "inside the translucent fill");
  expect(20, 10, 0, 0, 255, "on the outline");
  expect(5, 25, 255, 255, 255, "left of the shifted square");
  expect(25, 60, 0, 0, 0, "on the line");
  expect(25, 62, 255, 255, 255, "beside the line");
  expect(20, 80, 0, 255, 0, "the bitmap inside the clip");
  expect(40, 80, 255, 255, 255, "the bitmap outside the clip");
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
}

}  // namespace
