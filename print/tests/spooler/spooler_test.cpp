// Printing for real: through Wine's spooler to the test printer, a CUPS queue that writes each job
// to a PostScript file (../support/print-queue.sh). Every sheet of the file is rasterised by
// Ghostscript (png16m) at the printer's resolution and compared with the sheet the layout says it
// should be: the core's own picture of each page, placed, turned and clipped as the layout gives
// it. The table covers the layouts (actual size, fit, shrink, custom scale, auto-rotate, 2, 4, 6,
// 9 and 16 pages per sheet with their orders and borders, posters with overlap and marks, booklets,
// page ranges with odd or even pages and reverse order, pages printed as images); then the direct
// print against the path the Print dialog takes, the progress messages and a cancel, copies, a page
// that cannot be rendered, the application's printer settings, and the view's Ctrl+P.
//
// Tolerance: pictures are compared in blocks of 8 x 8 printer pixels (1/12 in at 100 dpi); no block
// may differ by more than 64 (of 255) in a channel's mean, and at most 1 % of the blocks by more
// than 32. What is compared: PostScript written by Wine's driver (pages go as drawing, pages with
// transparency as pictures) and drawn by Ghostscript with anti-aliased edges, as the core draws
// them, against the core's bitmap of the same pages.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "print/DirectPrintJob.h"
#include "print/PrintProgressDlg.h"
#include "print/PrintSession.h"
#include "print/PrinterManager.h"
#include "print/tests/support/PrintTestSupport.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "screenshot_win.h"

namespace {

CQuandorApp g_app;

using printtest::Shot;

constexpr int kDpi = 100;

std::string Data(const std::string& name) { return tolmark::test::DataPath("print_spooler", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

// A picture saved beside the screenshots, for looking at a failed comparison.
void SaveShot(const Shot& s, const std::string& name) {
  Gdiplus::Bitmap bitmap(s.width, s.height, PixelFormat24bppRGB);
  Gdiplus::Rect all(0, 0, s.width, s.height);
  Gdiplus::BitmapData data;
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data) != Gdiplus::Ok) return;
  for (int y = 0; y < s.height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = s.At(x, y);
      row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
    }
  }
  bitmap.UnlockBits(&data);
  CLSID png;
  if (tolmark::test::PngEncoder(&png))
    bitmap.Save(doctest::Wide(tolmark::test::ScreenshotFolder() + "\\" + name + ".png").c_str(), &png, nullptr);
}

struct DocumentCloser {
  void operator()(IQndCore_Document* d) const {
    if (d) {
      d->Close(0);
      DERIR_ReleaseDocument(d);
    }
  }
};
using Document = std::unique_ptr<IQndCore_Document, DocumentCloser>;

Document Load(const std::string& file) {
  Document d(DERIR_NewDocument());
  if (d && d->Load(WData(file).c_str(), 0) != QNDCORE_LOAD_OK) d.reset();
  return d;
}

struct SessionReleaser {
  void operator()(IQndEdt_PrintSession* s) const {
    if (s) s->Release();
  }
};
using Session = std::unique_ptr<IQndEdt_PrintSession, SessionReleaser>;

// The sheet the layout of a job says it printed: each page of the sheet as the core draws it, at
// its place, turned and clipped; page borders when asked for.
Shot ExpectedSheet(CPrintJob& job, IQndCore_Document* doc, int sheet) {
  const CPrintSettings& s = *job.Settings;
  Shot out = printtest::BlankSheet(s);
  auto page = [&](int index) { return doc->GetPage(index); };
  if (s.PageScaleType == 5) {
    for (int i = 0; i < s.GetPlacementCount(); ++i) {
      const PagePlacement* p = s.GetPlacement(i);
      int count = std::max(1, p->TilesAcross) * std::max(1, p->TilesDown);
      if (p->PageIndex < 0 || sheet < p->FirstTile || sheet >= p->FirstTile + count) continue;
      CRect clip = job.GetPlacementRect(i, sheet), content = job.GetTileContentRect(i, sheet);
      IQndCore_Page* pg = page(p->PageIndex);
      Shot picture = printtest::RenderPage(pg, content.Width(), content.Height(), p->Rotation);
      pg->Release();
      printtest::Paste(out, s, picture, content.left, content.top, clip);
      break;
    }
    return out;
  }
  for (int k = 0; k < s.GetPlacementCount(); ++k) {
    const PagePlacement* p = s.GetPlacement(k);
    if (p->Sheet != sheet || !p->Included || p->PageIndex < 0) continue;
    CRect r = job.GetPlacementRect(k, -1);
    IQndCore_Page* pg = page(p->PageIndex);
    Shot picture = printtest::RenderPage(pg, r.Width(), r.Height(), p->Rotation);
    pg->Release();
    printtest::Paste(out, s, picture, r.left, r.top, r);
    if (s.PrintBorder) {
      int w = s.PaperWidth - 2 * s.OffsetX, h = s.PaperHeight - 2 * s.OffsetY;
      printtest::Frame(out, s, RECT{std::max<LONG>(r.left, 1), std::max<LONG>(r.top, 1), std::min<LONG>(r.right, w - 1),
                                    std::min<LONG>(r.bottom, h - 1)});
    }
    if (s.MultiPage == 0) break;
  }
  return out;
}

// The printable part of a poster's tile sheet.
RECT TileClip(CPrintJob& job, int tile) {
  const CPrintSettings& s = *job.Settings;
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    const PagePlacement* p = s.GetPlacement(i);
    int count = std::max(1, p->TilesAcross) * std::max(1, p->TilesDown);
    if (p->PageIndex >= 0 && tile >= p->FirstTile && tile < p->FirstTile + count) return job.GetPlacementRect(i, tile);
  }
  return RECT{};
}

int DarkPixels(const Shot& s, RECT r) {
  int n = 0;
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, s.height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, s.width); ++x)
      if (viewtest::IsDark(s.At(x, y))) ++n;
  return n;
}

class Spooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once for the program: both suites share the application.
    static bool started = false;
    if (!started) {
      started = true;
      apptest::DeleteProfile();
      g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
      ASSERT_TRUE(g_app.InitInstance());
      g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    }
    printer_ = printtest::LoadTestPrinter("print_spooler");
    ASSERT_FALSE(printer_.name.empty()) << "no test printer (print-queue.sh)";
    ASSERT_TRUE(printtest::SetUpTestPrinter(printer_, kDpi));
  }
  void SetUp() override { printtest::ClearSpool(printer_); }
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  // Waits for CUPS and rasterises the job's file.
  // The sheets of the job just printed (CUPS waited for).
  std::vector<Shot> Sheets() {
    std::vector<Shot> sheets = printtest::RasterizeSpool(printer_, kDpi);
    EXPECT_FALSE(sheets.empty()) << "CUPS did not finish the job, or Ghostscript could not read it";
    return sheets;
  }

  // Compares the first sheets printed with the layout's; names the pictures after the case.
  void ExpectSheetsAsLaid(CPrintJob& job, const std::string& file, const std::vector<Shot>& sheets, int most,
                          const std::string& name) {
    Document doc = Load(file);
    ASSERT_TRUE(doc);
    const CPrintSettings& s = *job.Settings;
    for (int j = 0; j < std::min<int>(most, static_cast<int>(sheets.size())); ++j) {
      Shot expected = ExpectedSheet(job, doc.get(), j);
      Shot printed = sheets[j];
      // What lies outside the printable area is the driver's to clip (Wine's PostScript driver
      // does not): the layout's sheet is its printable area.
      RECT printable = {s.OffsetX, s.OffsetY, std::min(printed.width, s.PaperWidth - s.OffsetX),
                        std::min(printed.height, s.PaperHeight - s.OffsetY)};
      if (s.PageScaleType != 5 && printed.width >= printable.right && printed.height >= printable.bottom &&
          expected.width == printed.width && expected.height == printed.height) {
        printed = viewtest::Crop(printed, printable);
        expected = viewtest::Crop(expected, printable);
      }
      // Posters: the tile's printable part, less the band along its sides where the overlap marks
      // are drawn over the page (they are checked apart).
      if (s.PageScaleType == 5) {
        RECT clip = TileClip(job, j);
        int band = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiX) +
                   static_cast<int>(s.DpiX * 0.2) + 2;
        InflateRect(&clip, -band, -band);
        OffsetRect(&clip, s.OffsetX, s.OffsetY);
        RECT sheet = {0, 0, printed.width, printed.height};
        IntersectRect(&clip, &clip, &sheet);
        printed = viewtest::Crop(printed, clip);
        expected = viewtest::Crop(expected, clip);
      }
      viewtest::Difference d = viewtest::Compare(printed, expected, 8);
      std::string shot = "print-" + name + "-" + std::to_string(j + 1);
      SaveShot(sheets[j], shot);
      if (!d.WithinBounds()) SaveShot(expected, shot + "-expected");
      EXPECT_TRUE(d.WithinBounds()) << name << ", sheet " << j + 1 << " (" << sheets[j].width << " x " << sheets[j].height
                                    << " printed, " << expected.width << " x " << expected.height
                                    << " laid out): " << printtest::Describe(d);
    }
  }

  static printtest::TestPrinter printer_;
};
printtest::TestPrinter Spooler::printer_;

// ---- the layouts ----------------------------------------------------------------------------------------

struct LayoutRow {
  const char* name;
  const char* file;
  std::function<void(CPrintSession*)> setup;
  int sheets;
  bool landscape;
  int compared;  // sheets compared with the layout
};

TEST_F(Spooler, LayoutsPrintAsTheLayoutSays) {
  auto range = [](int from, int to) {
    return [from, to](CPrintSession* s) { s->SetPageRange(3, from, to); };
  };
  auto grid = [](int across, int down, int order, int border, int from, int to) {
    return [=](CPrintSession* s) {
      s->SetPageRange(3, from, to);
      s->SetScaling(3, 1);
      s->SetPagesPerSheet(5, across, down);
      s->SetPageOrder(order);
      s->SetPrintBorder(border);
    };
  };
  const LayoutRow rows[] = {
      {"actual-size", "pages.pdf", [&](CPrintSession* s) { range(1, 3)(s), s->SetScaling(0, 1); }, 3, false, 3},
      {"fit", "pages.pdf", range(3, 6), 4, false, 4},
      {"shrink", "pages.pdf", [&](CPrintSession* s) { range(4, 6)(s), s->SetScaling(2, 1); }, 3, false, 3},
      {"custom-60", "pages.pdf", [&](CPrintSession* s) { range(1, 2)(s), s->SetScaling(4, 0.6f); }, 2, false, 2},
      {"no-auto-rotate", "pages.pdf", [&](CPrintSession* s) { range(3, 3)(s), s->SetAutoRotate(0); }, 1, false, 1},
      {"rotated", "pages.pdf", [&](CPrintSession* s) { range(1, 1)(s), s->Rotate(1); }, 1, false, 1},
      {"2-up", "pages.pdf", grid(2, 1, 0, 1, 1, 4), 2, false, 2},
      {"4-up-vertical", "pages.pdf", grid(2, 2, 2, 0, 1, 8), 2, false, 2},
      {"6-up-reversed", "pages.pdf", grid(2, 3, 1, 1, 1, 6), 1, false, 1},
      {"9-up-vertical-reversed", "pages.pdf", grid(3, 3, 3, 1, 1, 8), 1, false, 1},
      {"16-up", "pages.pdf", grid(4, 4, 0, 0, 1, 8), 1, false, 1},
      {"odd-reversed", "pages.pdf",
       [&](CPrintSession* s) { range(1, 6)(s), s->SetOddEven(1), s->SetReversePages(1); }, 3, false, 3},
      {"even", "pages.pdf", [&](CPrintSession* s) { range(1, 4)(s), s->SetOddEven(2); }, 2, false, 2},
      {"as-image", "pages.pdf", [&](CPrintSession* s) { range(6, 7)(s), s->SetPrintAsImage(1); }, 2, false, 2},
      // Clips, a shading, a soft mask, a group at half alpha, a blend mode, outlined text: nothing
      // of them lost on paper.
      {"effects", "effects.pdf", range(1, 1), 1, false, 1},
      {"booklet", "pages.pdf", [&](CPrintSession* s) { range(1, 4)(s), s->SetScaling(6, 1); }, 2, true, 2},
      {"poster", "pages.pdf",
       [&](CPrintSession* s) {
         range(1, 1)(s);
         s->SetScaling(5, 1.6f);
         static_cast<CPrintSession*>(s)->GetSettings().CutMarks = 1;
         static_cast<CPrintSession*>(s)->GetSettings().Overlap = 0.25;
       },
       4, false, 4},
      // A landscape page that needs fewer tiles on turned paper turns the printer's paper.
      {"poster-turned", "pages.pdf", [&](CPrintSession* s) { range(3, 3)(s), s->SetScaling(5, 0.9f); }, 1, true, 1},
      // "Tile only large pages": a page that fits prints once, at its size.
      {"poster-small-page", "pages.pdf",
       [&](CPrintSession* s) {
         range(6, 6)(s);
         s->SetScaling(5, 2.0f);
         static_cast<CPrintSession*>(s)->GetSettings().TileOnlyLarge = 1;
       },
       1, false, 1},
  };
  for (const LayoutRow& row : rows) {
    SCOPED_TRACE(row.name);
    printtest::ClearSpool(printer_);
    Session holder(CreatePrintSession(nullptr, 1, WData(row.file).c_str()));
    CPrintSession* session = static_cast<CPrintSession*>(holder.get());
    row.setup(session);
    ASSERT_EQ(session->Print(), 1);
    std::vector<Shot> sheets = Sheets();
    ASSERT_EQ(static_cast<int>(sheets.size()), row.sheets);
    for (const Shot& sheet : sheets) EXPECT_EQ(sheet.width > sheet.height, row.landscape) << "sheet orientation";
    ExpectSheetsAsLaid(*session->GetDirectJob(), row.file, sheets, row.compared, row.name);
    if (std::string(row.name) == "booklet") {
      // Both sides of a booklet: the printer's device mode turns to short-edge duplex.
      std::string ps = tolmark::test::ReadFile(printer_.spoolHost);
      EXPECT_NE(ps.find("*Duplex DuplexTumble"), std::string::npos) << "short-edge duplex in the job";
    }
    if (std::string(row.name) == "actual-size") {
      // Opaque pages go to the printer as drawing, not as pictures of the page: the widest
      // picture in the job is the pages' own small image (120 points square).
      std::string ps = tolmark::test::ReadFile(printer_.spoolHost);
      int widest = 0;
      for (size_t at = ps.find("/Width "); at != std::string::npos; at = ps.find("/Width ", at + 1))
        widest = std::max(widest, std::atoi(ps.c_str() + at + 7));
      EXPECT_GT(widest, 0);
      EXPECT_LE(widest, 120 * kDpi / 72 + 2) << "the widest picture in the job";
    }
    if (std::string(row.name) == "poster-small-page") {
      EXPECT_EQ(session->GetSettings().GetPlacement(0)->Tiled, 0);
      EXPECT_EQ(session->GetSettings().GetPlacement(0)->Scale, 1.0);
    }
    if (std::string(row.name) == "poster") {
      // Cut marks in the printable area's corners: an L at 0.2 in.
      const CPrintSettings& s = session->GetSettings();
      int m = static_cast<int>(s.DpiX * 0.2);
      RECT corner = {s.OffsetX, s.OffsetY, s.OffsetX + m + 1, s.OffsetY + m + 1};
      EXPECT_GT(DarkPixels(sheets[0], corner), m) << "corner marks";
      // Overlap marks halfway down the side that another tile continues: on the first tile's
      // right, not on the second's (the last column).
      int overlap = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiX);
      int x = s.PaperWidth - s.OffsetX - (m - 1 + overlap / 2 + 1), y = s.OffsetY + s.PaperHeight / 2;
      RECT side = {x - 6, y - 6, x + 6, y + 6};
      EXPECT_GT(DarkPixels(sheets[0], side), 4) << "overlap marks on the right of tile 1";
      EXPECT_EQ(DarkPixels(sheets[1], side), 0) << "no overlap marks on the right of the last column";
    }
  }
}

// What prints of annots.pdf for each choice of what to print: a red square and a blue stamp that
// carry the Print flag, a note (never printed), a green square without the Print flag, a grey form
// field and the page's own grey bar.
TEST_F(Spooler, AnnotationsPrintByTheirFlagAndWhatToPrint) {
  struct Mark {
    char key;
    const char* name;
    float x, y;       // its middle, in page points
    int r, g, b;      // its colour when printed
  };
  const Mark marks[] = {{'s', "square", 155, 575, 255, 0, 0},     {'n', "note", 320, 620, 255, 255, 0},
                        {'u', "unflagged", 375, 475, 0, 255, 0},  {'t', "stamp", 155, 325, 0, 0, 255},
                        {'f', "field", 400, 230, 128, 128, 128}, {'c', "content", 100, 80, 204, 204, 204}};
  struct Row {
    int printWhat;
    const char* shown;  // the keys of the marks that print (the note and the unflagged square never do)
  };
  const Row rows[] = {{0, "fc"}, {1, "stfc"}, {2, "tfc"}, {3, "f"}};
  for (const Row& row : rows) {
    SCOPED_TRACE("PrintWhat " + std::to_string(row.printWhat));
    printtest::ClearSpool(printer_);
    Session holder(CreatePrintSession(nullptr, 1, WData("annots.pdf").c_str()));
    CPrintSession* session = static_cast<CPrintSession*>(holder.get());
    session->SetPageRange(3, 1, 1);
    session->SetScaling(0, 1);
    session->SetPrintWhat(row.printWhat);
    ASSERT_EQ(session->Print(), 1);
    std::vector<Shot> sheets = Sheets();
    ASSERT_EQ(sheets.size(), 1u);
    SaveShot(sheets[0], "print-annots-" + std::to_string(row.printWhat));
    CPrintJob& job = *session->GetDirectJob();
    const CPrintSettings& s = session->GetSettings();
    CRect r = job.GetPlacementRect(0, -1);
    for (const Mark& m : marks) {
      int x = s.OffsetX + r.left + static_cast<int>(m.x / 595 * r.Width());
      int y = s.OffsetY + r.top + static_cast<int>((842 - m.y) / 842 * r.Height());
      const uint8_t* p = sheets[0].At(x, y);
      bool shown = std::strchr(row.shown, m.key) != nullptr;
      bool looks = std::abs(p[0] - m.r) < 48 && std::abs(p[1] - m.g) < 48 && std::abs(p[2] - m.b) < 48;
      bool white = p[0] > 240 && p[1] > 240 && p[2] > 240;
      EXPECT_TRUE(shown ? looks : white) << m.name << (shown ? " printed" : " left out") << " at " << x << "," << y
                                         << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
  }
}

// ---- the core's device on the printer -------------------------------------------------------------------

// A progressive render that pauses after every step.
struct EveryStep : IQndCore_Pause {
  int NeedToPause() override { return 1; }
};

// The core's device on a device context of the test printer, with the printable area's offsets.
struct PrinterDevice {
  CPrinterManager printers;
  HDC hdc = nullptr;
  int offsetX = 0, offsetY = 0;
  IQndCore_WindowsDevice* device = nullptr;
  ~PrinterDevice() {
    if (device) device->Release();
  }
  bool Open(const printtest::TestPrinter& printer) {
    CDC* dc = printers.RefreshPrinters() ? printers.CreatePrinterDC(CString(printer.name.c_str()), -1, 7) : nullptr;
    if (dc == nullptr) return false;
    hdc = dc->GetSafeHdc();
    offsetX = dc->GetDeviceCaps(PHYSICALOFFSETX), offsetY = dc->GetDeviceCaps(PHYSICALOFFSETY);
    device = DERIR_CreateWindowsDevice();
    return device != nullptr && device->Attach(hdc, 0, 0, 2);
  }
};

TEST_F(Spooler, TheCoresDeviceKeepsEachPrinterPageToItself) {
  PrinterDevice printer;
  ASSERT_TRUE(printer.Open(printer_));
  HDC hdc = printer.hdc;
  int offsetX = printer.offsetX, offsetY = printer.offsetY;
  IQndCore_WindowsDevice* device = printer.device;
  Document doc = Load("pages.pdf");
  ASSERT_TRUE(doc);
  IQndCore_Page* page = doc->GetPage(0);
  auto square = [&](int l, int t, int r, int b, uint32_t argb) {
    QndCore_PathPoint points[] = {{float(l), float(t), 6}, {float(r), float(t), 2}, {float(r), float(b), 2},
                                  {float(l), float(b), 3}};
    return device->DrawPolygon(points, 4, -1, argb, 0, 1);
  };
  DOCINFOW info = {sizeof(info), L"device", nullptr, nullptr, 0};
  ASSERT_GT(::StartDocW(hdc, &info), 0);
  // Sheet 1: a clip and a saved state that the page leaves open are gone after EndPage.
  ::StartPage(hdc);
  EXPECT_TRUE(device->BeginDoc());
  EXPECT_TRUE(device->BeginPage());
  EXPECT_EQ(device->RestoreState(0), 0) << "the page's own state is not popped";
  QndCore_Rect clip = {0, 0, 200, 200};
  device->SetClipRect(&clip);
  square(0, 0, 400, 400, 0xFFFF0000);
  device->SaveState();
  QndCore_Rect tiny = {0, 0, 10, 10};
  device->SetClipRect(&tiny);
  EXPECT_TRUE(device->EndPage());
  square(300, 300, 400, 400, 0xFF0000FF);
  ::EndPage(hdc);
  // Sheet 2: a page rendered in steps straight onto the printer, within its rectangle.
  ::StartPage(hdc);
  EXPECT_TRUE(device->BeginPage());
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(matrix, 40, 60, 400, 566, 0);
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  context->AppendPage(page, matrix);
  IQndCore_ProgressiveRenderer* renderer = DERIR_NewProgressiveRenderer();
  QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 0x80000008u};
  EveryStep pause;
  int status = renderer->StartOnDevice(context, device, &options, &pause, 0);
  int steps = 1;
  while (status == 1) status = renderer->Continue(&pause), ++steps;
  EXPECT_EQ(status, 2);
  EXPECT_GT(steps, 1) << "the render went in steps";
  renderer->Release();
  context->Release();
  EXPECT_TRUE(device->EndDoc()) << "ends the open page too";
  ::EndPage(hdc);
  ::EndDoc(hdc);

  std::vector<Shot> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 2u);
  auto at = [&](const Shot& s, int x, int y) { return s.At(x + offsetX, y + offsetY); };
  EXPECT_TRUE(viewtest::IsRed(at(sheets[0], 150, 150))) << "inside the page's clip";
  EXPECT_EQ(at(sheets[0], 250, 250)[0], 255) << "outside the page's clip: white";
  const uint8_t* blue = at(sheets[0], 350, 350);
  EXPECT_TRUE(blue[2] > 180 && blue[0] < 80) << "drawn after EndPage, the page's clip gone";
  SaveShot(sheets[0], "print-device-1");
  Shot expected = printtest::RenderPage(page, 400, 566, 0);
  Shot printed = viewtest::Crop(sheets[1], RECT{40 + offsetX, 60 + offsetY, 440 + offsetX, 626 + offsetY});
  viewtest::Difference d = viewtest::Compare(printed, expected, 8);
  EXPECT_TRUE(d.WithinBounds()) << printtest::Describe(d);
  matrix->Release();
  page->Release();
}

// A picture drawn on the printer (a page printed as a picture) arrives pixel for pixel, whatever its
// parts hold: one colour, a few colours, a couple of hundred, a photograph's many; at sizes and
// places that are no multiple of anything, through a clip, in both pixel formats.
TEST_F(Spooler, APictureReachesThePrinterPixelForPixel) {
  constexpr int kW = 333, kH = 301;
  // The picture's colour at (x, y): white ground, a solid block, twelve stripes, a 200-colour
  // checkerboard and a gradient of thousands of colours.
  auto color = [](int x, int y) -> uint32_t {
    if (x >= 21 && x < 151 && y < 140) return 0x2060C0;
    if (x >= 161 && x < 318 && y >= 11 && y < 140) return 0x101010u * static_cast<uint32_t>((x - 161) / 13 % 12 + 2);
    if (x >= 11 && x < 211 && y >= 151 && y < 290)
      return 0x600000u + 0x0103u * static_cast<uint32_t>((x / 7 + y / 7) % 200);
    if (x >= 221 && y >= 151) return static_cast<uint32_t>(((x - 221) * 2) << 16 | ((y - 151) * 255 / 150) << 8 | 0x40);
    return 0xFFFFFF;
  };
  PrinterDevice printer;
  ASSERT_TRUE(printer.Open(printer_));
  HDC hdc = printer.hdc;
  IQndCore_WindowsDevice* device = printer.device;
  DOCINFOW info = {sizeof(info), L"picture", nullptr, nullptr, 0};
  ASSERT_GT(::StartDocW(hdc, &info), 0);
  struct Placed {
    int format, x, y;
    QndCore_Rect clip;  // device pixels; empty: none
  };
  const Placed placed[] = {{3, 37, 23, {0, 0, 0, 0}}, {0, 401, 29, {0, 0, 0, 0}}, {3, 59, 411, {100, 450, 300, 650}}};
  ::StartPage(hdc);
  device->BeginPage();
  for (const Placed& p : placed) {
    IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(p.format, kW, kH);
    ASSERT_NE(bitmap, nullptr);
    int bytes = p.format == 0 ? 3 : 4, pitch = (kW * bytes + 3) / 4 * 4;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* px = bitmap->GetBuffer() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
        uint32_t c = color(x, y);
        px[0] = c & 0xFF, px[1] = c >> 8 & 0xFF, px[2] = c >> 16 & 0xFF;
        if (bytes == 4) px[3] = 0xFF;
      }
    device->SaveState();
    if (p.clip.right > 0) device->SetClipRect(&p.clip);
    EXPECT_TRUE(device->DrawBitmap(bitmap, p.x, p.y, 0));
    device->RestoreState(0);
    bitmap->Release();
  }
  device->EndPage();
  ::EndPage(hdc);
  ::EndDoc(hdc);
  std::vector<Shot> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  SaveShot(sheets[0], "print-picture");
  for (const Placed& p : placed) {
    int wrong = 0, worst = 0;
    for (int y = -3; y < kH + 3; ++y)
      for (int x = -3; x < kW + 3; ++x) {
        bool inside = x >= 0 && y >= 0 && x < kW && y < kH;
        if (p.clip.right > 0)
          inside = inside && p.x + x >= p.clip.left && p.x + x < p.clip.right && p.y + y >= p.clip.top &&
                   p.y + y < p.clip.bottom;
        uint32_t c = inside ? color(x, y) : 0xFFFFFF;
        const uint8_t* got = sheets[0].At(printer.offsetX + p.x + x, printer.offsetY + p.y + y);
        int d = std::max({std::abs(got[0] - static_cast<int>(c >> 16)),
                          std::abs(got[1] - static_cast<int>(c >> 8 & 0xFF)),
                          std::abs(got[2] - static_cast<int>(c & 0xFF))});
        worst = std::max(worst, d);
        if (d > 2) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "format " << p.format << " at " << p.x << "," << p.y << ": worst difference " << worst;
  }
}

// ---- the dialog's way: a job on a worker thread behind the progress dialog --------------------------

// Prepares a job as the Print dialog does when the user changes nothing: the default printer, every
// page, the Size mode's fit, one uncollated colour copy in the device mode.
void PrepareAsDialogDefaults(CPrintSession* session, CPrintJob& job) {
  CPrinterManager& printers = session->GetPrinters();
  CPrintSettings& s = session->GetSettings();
  // As the session's Print does before it runs the dialog.
  session->GetHolder().ClearPageCache();
  session->GetHolder().InitPageCache();
  job.Bind(&s, &session->GetHolder(), &printers, nullptr);
  ASSERT_NE(printers.RefreshPrinters(), 0);
  printers.SetSelectedPrinter(printers.GetDefaultPrinterName());
  CString name = printers.GetSelectedPrinter();
  CPrinterEntry* entry = printers.GetPrinterEntry(name);
  ASSERT_NE(entry, nullptr);
  printers.LoadDevMode(entry);
  ASSERT_NE(entry->devMode, nullptr);
  s.Orientation = entry->devMode->dmOrientation;
  s.PrintWhat = 0;
  if (s.Placements.empty())
    for (int i = 0; i < session->GetHolder().GetPageCount(); ++i) s.AppendPlacement(i);
  s.SetLayoutType(s.SizeOption);
  entry->devMode->dmCopies = 1;
  entry->devMode->dmCollate = 0;
  entry->devMode->dmColor = DMCOLOR_COLOR;
  job.PrinterDC = printers.CreatePrinterDC(name, -1, 7);
  ASSERT_NE(job.PrinterDC, nullptr);
  job.ReadPrinterMetrics(job.PrinterDC, 0);
  job.FilterPlacements();
  job.AssignSheets();
  job.AutoRotatePlacements();
  job.ComputeScales();
}

// What the progress dialog is sent, in order, as its message loop takes it.
struct ProgressRecord {
  std::vector<MSG> messages;
  bool cancelAtFirstPage = false;
  DWORD cancelledAt = 0;
  DWORD finishedAt = 0;
  std::wstring lastText;  // the dialog's text line when the end arrived
  bool shot = false;
};
ProgressRecord* g_record = nullptr;
// Set once the test has pressed Cancel at the first report (cancelAtFirstPage).
HANDLE g_cancelPressed = nullptr;

// The progress dialog whose worker, with cancelAtFirstPage, waits after its first report until the
// test has pressed Cancel: a fast machine prints the whole job before the dialog's thread takes
// that report, and the cancel would come too late to show anything.
class HeldProgressDlg : public CPrintProgressDlg {
 public:
  HeldProgressDlg(CPrintJob* job, CWnd* parent, bool hold) : CPrintProgressDlg(job, parent), m_hold(hold) {}
  void OnPageProgress(int done, int total) override {
    CPrintProgressDlg::OnPageProgress(done, total);
    if (m_hold && done == 0) ::WaitForSingleObject(g_cancelPressed, 60000);
  }

 private:
  bool m_hold;
};

LRESULT CALLBACK RecordProgress(int code, WPARAM removal, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && removal == PM_REMOVE && g_record != nullptr && m->message >= WM_PRINT_PAGE_DONE &&
      m->message <= WM_PRINT_STATUS) {
    g_record->messages.push_back(*m);
    if (m->message == WM_PRINT_FINISHED) {
      g_record->finishedAt = ::GetTickCount();
      g_record->lastText = doctest::WindowText(::GetDlgItem(m->hwnd, IDC_PRINT_PROGRESS_TEXT));
    }
    if (m->message == WM_PRINT_PAGE_DONE && g_record->cancelAtFirstPage && g_record->cancelledAt == 0) {
      g_record->cancelledAt = ::GetTickCount();
      // Sent, not posted: the cancel is taken before the held worker goes on.
      ::SendMessageW(m->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(m->hwnd, IDCANCEL)));
      ::SetEvent(g_cancelPressed);
    }
    // The dialog shows the first sheet's report once it has taken it.
    if (m->message == WM_PRINT_PAGE_DONE && m->wParam == 1 && !g_record->shot && !g_record->cancelAtFirstPage) {
      g_record->shot = true;
      tolmark::test::SaveScreenshot(m->hwnd, "print-progress-dialog");
    }
  }
  return ::CallNextHookEx(nullptr, code, removal, lp);
}

INT_PTR RunProgress(CPrintJob& job, ProgressRecord& record) {
  g_record = &record;
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &RecordProgress, nullptr, ::GetCurrentThreadId());
  g_cancelPressed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HeldProgressDlg dialog(&job, g_app.m_pMainWnd, record.cancelAtFirstPage);
  INT_PTR result = dialog.DoModal();
  ::UnhookWindowsHookEx(hook);
  ::CloseHandle(g_cancelPressed);
  g_cancelPressed = nullptr;
  g_record = nullptr;
  return result;
}

TEST_F(Spooler, DirectPrintEqualsTheDialogsDefaults) {
  Session direct(CreatePrintSession(nullptr, 1, WData("pages.pdf").c_str()));
  ASSERT_EQ(direct->Print(), 1);
  std::vector<Shot> directSheets = Sheets();
  ASSERT_EQ(directSheets.size(), 8u);

  printtest::ClearSpool(printer_);
  Session dialogSession(CreatePrintSession(nullptr, 0, WData("pages.pdf").c_str()));
  CPrintSession* session = static_cast<CPrintSession*>(dialogSession.get());
  CPrintJob job;
  PrepareAsDialogDefaults(session, job);
  ProgressRecord record;
  EXPECT_EQ(RunProgress(job, record), 2);
  std::vector<Shot> dialogSheets = Sheets();
  ASSERT_EQ(dialogSheets.size(), 8u);
  for (size_t j = 0; j < dialogSheets.size(); ++j) {
    viewtest::Difference d = viewtest::Compare(directSheets[j], dialogSheets[j], 8);
    EXPECT_TRUE(d.WithinBounds()) << "sheet " << j + 1 << ": " << printtest::Describe(d);
    EXPECT_LT(d.worst, 8) << "sheet " << j + 1 << " should be the same picture";
  }
  ExpectSheetsAsLaid(job, "pages.pdf", dialogSheets, 2, "dialog-defaults");
}

TEST_F(Spooler, ProgressArrivesInOrderAndCancelEndsThePrintMidWay) {
  Session holder(CreatePrintSession(nullptr, 0, WData("long.pdf").c_str()));
  CPrintSession* session = static_cast<CPrintSession*>(holder.get());
  {
    CPrintJob job;
    PrepareAsDialogDefaults(session, job);
    ProgressRecord record;
    DWORD start = ::GetTickCount();
    EXPECT_EQ(RunProgress(job, record), 2);
    std::printf("12 sheets through the progress dialog: %lu ms\n", ::GetTickCount() - start);
    ASSERT_FALSE(record.messages.empty());
    EXPECT_EQ(record.messages.back().message, static_cast<UINT>(WM_PRINT_FINISHED)) << "the end comes last";
    int nextSheet = 0, lastBand = 0, bandRuns = 0;
    for (const MSG& m : record.messages) {
      if (m.message == WM_PRINT_PAGE_DONE) {
        EXPECT_EQ(static_cast<int>(m.wParam), nextSheet++);
        EXPECT_EQ(m.lParam, 12);
        lastBand = 0;
      } else if (m.message == WM_PRINT_BAND_DONE) {
        EXPECT_EQ(static_cast<int>(m.wParam), lastBand + 1) << "bands in order, within their sheet";
        lastBand = static_cast<int>(m.wParam);
        if (m.wParam == static_cast<WPARAM>(m.lParam)) ++bandRuns;
      }
    }
    EXPECT_EQ(nextSheet, 12);
    EXPECT_EQ(bandRuns, 4) << "the four pages with transparency print through bitmap bands";
    EXPECT_EQ(record.lastText, L"Printing 12 of 12 : 100 %");
    std::vector<Shot> sheets = Sheets();
    EXPECT_EQ(sheets.size(), 12u);
    ExpectSheetsAsLaid(job, "long.pdf", sheets, 3, "progress");
  }
  {
    printtest::ClearSpool(printer_);
    session->GetSettings().ClearPlacements();
    CPrintJob job;
    PrepareAsDialogDefaults(session, job);
    ProgressRecord record;
    record.cancelAtFirstPage = true;
    EXPECT_EQ(RunProgress(job, record), 2) << "a cancelled print ends the dialog the same way";
    ASSERT_NE(record.cancelledAt, 0u);
    EXPECT_LT(record.finishedAt - record.cancelledAt, 3000u) << "the worker stops at its next check";
    EXPECT_EQ(printtest::WineJobCount(printer_), 0) << "no job is left open in Wine's spooler";
    std::vector<Shot> sheets = Sheets();
    EXPECT_EQ(printtest::CupsJobCount(printer_), 0) << "nor in the CUPS queue";
    std::printf("cancelled at the first sheet's report: %zu of 12 sheets printed\n", sheets.size());
    EXPECT_GE(sheets.size(), 1u);
    EXPECT_LT(sheets.size(), 12u) << "the file holds only the sheets printed before the cancel";
  }
}

// Every copy prints the whole sequence, and later copies still find their pages.
TEST_F(Spooler, CopiesPrintTheWholeSheetSequenceEachTime) {
  Session holder(CreatePrintSession(nullptr, 1, WData("pages.pdf").c_str()));
  CPrintSession* session = static_cast<CPrintSession*>(holder.get());
  session->SetPageRange(3, 1, 4);
  session->SetScaling(3, 1);
  session->SetPagesPerSheet(5, 2, 1);
  session->SetCopies(2);
  ASSERT_EQ(session->Print(), 1);
  std::vector<Shot> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 4u);
  for (int j = 0; j < 2; ++j) {
    viewtest::Difference d = viewtest::Compare(sheets[j], sheets[j + 2], 8);
    EXPECT_LT(d.worst, 8) << "copy 2, sheet " << j + 1 << ": " << printtest::Describe(d);
  }
  ExpectSheetsAsLaid(*session->GetDirectJob(), "pages.pdf", sheets, 2, "copies");
}

struct ProgressLog : IQndEdt_PrintProgress {
  void OnPageProgress(int, int) override {}
  void OnFlattenProgress(int, int) override {}
  void OnFinished() override { ++finished; }
  void OnStatus(int kind, int value) override { statuses.push_back({kind, value}); }
  int finished = 0;
  std::vector<std::pair<int, int>> statuses;
};

TEST_F(Spooler, APageThatCannotBeRenderedPrintsBlankAndIsReported) {
  Session holder(CreatePrintSession(nullptr, 0, WData("pages.pdf").c_str()));
  CPrintSession* session = static_cast<CPrintSession*>(holder.get());
  session->SetPageRange(3, 1, 3);
  CPrintJob job;
  PrepareAsDialogDefaults(session, job);
  ProgressLog log;
  job.Progress = &log;
  // The holder no longer serves page 2.
  session->GetHolder().ReleasePage(1);
  EXPECT_EQ(job.PrintPages(job.PrinterDC->GetSafeHdc(), 1, 0), 0) << "the print reports the failure";
  EXPECT_EQ(job.FailedPages, 1);
  ASSERT_EQ(log.statuses.size(), 1u);
  EXPECT_EQ(log.statuses[0], (std::pair<int, int>{kPrintStatusPageFailed, 1}));
  EXPECT_EQ(log.finished, 1);
  std::vector<Shot> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 3u) << "the sheet still prints";
  const CPrintSettings& s = session->GetSettings();
  RECT printable = {s.OffsetX, s.OffsetY, s.PaperWidth - s.OffsetX, s.PaperHeight - s.OffsetY};
  EXPECT_EQ(DarkPixels(sheets[1], printable), 0) << "blank";
  int inked = 0;
  for (int y = printable.top; y < printable.bottom; ++y)
    for (int x = printable.left; x < printable.right; ++x) inked += sheets[1].At(x, y)[0] < 250 ? 1 : 0;
  EXPECT_EQ(inked, 0) << "nothing at all on the sheet of the missing page";
  std::vector<Shot> others = {sheets[0]};
  ExpectSheetsAsLaid(job, "pages.pdf", others, 1, "failed-page");
}

// ---- the editor's commands ------------------------------------------------------------------------------

// Waits for the Print dialog and presses its Print button once its preview had time to render.
void PressPrintInTheDialog() {
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < 20000) {
    HWND d = ::FindWindowW(L"#32770", L"Print");
    if (d != nullptr && ::IsWindowVisible(d)) {
      ::Sleep(500);
      ::PostMessageW(::GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
      return;
    }
    ::Sleep(100);
  }
}

class SpoolerView : public Spooler {
 protected:
  CQndEdt_PDFView* OpenInEditor(const std::string& name) {
    CQuandorDoc* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData(name).c_str()));
    if (doc == nullptr) return nullptr;
    apptest::Pump(300);
    return doc->GetPDFView();
  }
};

TEST_F(SpoolerView, CtrlPAndTheFramesPrintCommandPrintTheOpenDocument) {
  CQndEdt_PDFView* view = OpenInEditor("annots.pdf");
  ASSERT_NE(view, nullptr);
  ::SetForegroundWindow(g_app.m_pMainWnd->m_hWnd);
  view->SetFocus();
  apptest::Pump(100);
  INPUT keys[4] = {};
  for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_CONTROL;
  keys[1].ki.wVk = 'P';
  keys[2].ki.wVk = 'P';
  keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[3].ki.wVk = VK_CONTROL;
  keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  // The print runs behind the progress dialog: its messages are recorded as it takes them.
  ProgressRecord record;
  g_record = &record;
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &RecordProgress, nullptr, ::GetCurrentThreadId());
  // Ctrl+P opens the Print dialog; its Print button prints.
  std::thread presser(PressPrintInTheDialog);
  ASSERT_EQ(::SendInput(4, keys, sizeof(INPUT)), 4u);
  apptest::Pump(500);
  presser.join();
  apptest::Pump(200);
  ::UnhookWindowsHookEx(hook);
  g_record = nullptr;
  std::vector<Shot> sheets = Sheets();
  EXPECT_EQ(sheets.size(), 1u) << "Ctrl+P prints the document";
  ASSERT_FALSE(record.messages.empty()) << "behind the progress dialog";
  EXPECT_EQ(record.messages.back().message, static_cast<UINT>(WM_PRINT_FINISHED));
  EXPECT_EQ(record.messages.front().message, static_cast<UINT>(WM_PRINT_PAGE_DONE)) << "the one sheet's report";
  EXPECT_EQ(record.messages.front().lParam, 1);

  printtest::ClearSpool(printer_);
  std::thread again(PressPrintInTheDialog);
  g_app.m_pMainWnd->SendMessage(WM_COMMAND, 32961, 0);  // "Print..." of the tab menu
  again.join();
  apptest::Pump(200);
  sheets = Sheets();
  EXPECT_EQ(sheets.size(), 1u) << "the main frame's Print... reaches the view";
}

// The application's printer (what the last Print dialog chose) brings its device mode: here A5.
TEST_F(SpoolerView, ThePrintUsesTheApplicationsPrinterSettings) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(::OpenPrinterW(const_cast<wchar_t*>(printer_.name.c_str()), &printer, nullptr));
  LONG size = ::DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(printer_.name.c_str()), nullptr, nullptr, 0);
  HGLOBAL modeBlock = ::GlobalAlloc(GHND, static_cast<SIZE_T>(size));
  DEVMODEW* mode = static_cast<DEVMODEW*>(::GlobalLock(modeBlock));
  ASSERT_EQ(::DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(printer_.name.c_str()), mode, nullptr,
                                  DM_OUT_BUFFER),
            IDOK);
  ::ClosePrinter(printer);
  mode->dmPaperSize = DMPAPER_A5;
  mode->dmPrintQuality = mode->dmYResolution = kDpi;
  mode->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
  ::GlobalUnlock(modeBlock);
  std::wstring driver = printer_.name, port = L"CUPS:" + printer_.name;
  size_t chars = 4 + driver.size() + 1 + printer_.name.size() + 1 + port.size() + 1;
  HGLOBAL namesBlock = ::GlobalAlloc(GHND, chars * sizeof(wchar_t));
  DEVNAMES* names = static_cast<DEVNAMES*>(::GlobalLock(namesBlock));
  wchar_t* text = reinterpret_cast<wchar_t*>(names);
  names->wDriverOffset = 4;
  wcscpy(text + 4, driver.c_str());
  names->wDeviceOffset = static_cast<WORD>(4 + driver.size() + 1);
  wcscpy(text + names->wDeviceOffset, printer_.name.c_str());
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + printer_.name.size() + 1);
  wcscpy(text + names->wOutputOffset, port.c_str());
  ::GlobalUnlock(namesBlock);
  SelectAppPrinter(namesBlock, modeBlock);

  CQndEdt_PDFView* view = OpenInEditor("pages.pdf");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::wstring(view->GetPrintDocument()->GetPrinterName()), printer_.name);
  Session holder(CreatePrintSession(view->GetPrintDocument(), 1, L""));
  CPrintSession* session = static_cast<CPrintSession*>(holder.get());
  session->SetPageRange(3, 1, 1);
  ASSERT_EQ(session->Print(), 1);
  SelectAppPrinter(nullptr, nullptr);
  std::vector<Shot> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_NEAR(sheets[0].width, 583, 2) << "A5 from the application's device mode";
  ExpectSheetsAsLaid(*session->GetDirectJob(), "pages.pdf", sheets, 1, "application-printer");
}

}  // namespace
