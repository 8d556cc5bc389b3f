// Helpers of the print tests: the test printer (a CUPS queue writing each job to a file, made by
// print-queue.sh), waiting for CUPS to finish a job, the job's file rasterised by Ghostscript, and
// the sheet the layout says should print, built from the core's own page renders.
#pragma once
#include <windows.h>
#include <gdiplus.h>
#include <winspool.h>

#include <sstream>
#include <string>
#include <vector>

#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "print/PrintJob.h"
#include "print/PrintSettings.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace printtest {

using viewtest::Shot;

struct TestPrinter {
  std::wstring name;      // the CUPS queue, as Wine lists it
  std::string spoolPosix; // the file the queue writes
  std::string spoolHost;
};

// The printer of a test group's fixtures (print-queue.sh wrote printer.txt).
inline TestPrinter LoadTestPrinter(const std::string& group) {
  TestPrinter p;
  std::istringstream in(tolmark::test::ReadFile(tolmark::test::DataPath(group, "printer.txt")));
  std::string name;
  std::getline(in, name);
  std::getline(in, p.spoolPosix);
  p.name = doctest::Wide(name);
  p.spoolHost = tolmark::test::HostPath(p.spoolPosix);
  return p;
}

// Makes the printer this prefix's default, printing at dpi (its stored device mode).
inline bool SetUpTestPrinter(const TestPrinter& p, int dpi) {
  if (!::SetDefaultPrinterW(p.name.c_str())) return false;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(p.name.c_str()), &h, &access)) return false;
  DWORD need = 0;
  ::GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> data(need);
  bool ok = need > 0 && ::GetPrinterW(h, 2, data.data(), need, &need);
  DEVMODEW* mode = ok ? reinterpret_cast<PRINTER_INFO_2W*>(data.data())->pDevMode : nullptr;
  if (mode != nullptr) {
    mode->dmPrintQuality = static_cast<short>(dpi);
    mode->dmYResolution = static_cast<short>(dpi);
    mode->dmPaperSize = DMPAPER_A4;
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmDuplex = DMDUP_SIMPLEX;
    mode->dmCopies = 1;
    mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION | DM_PAPERSIZE | DM_ORIENTATION | DM_DUPLEX | DM_COPIES;
    ok = ::SetPrinterW(h, 2, data.data(), 0) != FALSE;
  }
  ::ClosePrinter(h);
  return ok && mode != nullptr;
}

inline void ClearSpool(const TestPrinter& p) { ::DeleteFileA(p.spoolHost.c_str()); }

// Jobs Wine's spooler still holds for the printer.
inline int WineJobCount(const TestPrinter& p) {
  HANDLE h = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(p.name.c_str()), &h, nullptr)) return -1;
  DWORD need = 0, count = 0;
  ::EnumJobsW(h, 0, 100, 1, nullptr, 0, &need, &count);
  std::vector<BYTE> data(need + 1);
  if (need > 0) ::EnumJobsW(h, 0, 100, 1, data.data(), need, &need, &count);
  ::ClosePrinter(h);
  return static_cast<int>(count);
}

// Jobs CUPS has not finished for the queue.
inline int CupsJobCount(const TestPrinter& p) {
  doctest::ShellResult r = doctest::RunHostShell("lpstat -o " + doctest::Quote(doctest::Narrow(p.name)) + " | wc -l");
  return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

// A PNG file's pixels, through GDI+.
inline bool LoadPng(const std::string& path, Shot* out) {
  static ULONG_PTR token = 0;
  if (token == 0) {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
  }
  Gdiplus::Bitmap bitmap(doctest::Wide(path).c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
  out->width = static_cast<int>(bitmap.GetWidth());
  out->height = static_cast<int>(bitmap.GetHeight());
  Gdiplus::Rect all(0, 0, out->width, out->height);
  Gdiplus::BitmapData data;
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) != Gdiplus::Ok) return false;
  out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
  for (int y = 0; y < out->height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    for (int x = 0; x < out->width; ++x) {
      uint8_t* d = &out->rgb[(static_cast<size_t>(y) * out->width + x) * 3];
      d[0] = row[x * 3 + 2];
      d[1] = row[x * 3 + 1];
      d[2] = row[x * 3];
    }
  }
  bitmap.UnlockBits(&data);
  return true;
}

// The job's file rasterised by Ghostscript (png16m, edges of shapes and text anti-aliased as the
// core draws them) at dpi, one picture per sheet, once CUPS has finished the job (at most
// timeoutMs); empty when it did not or gs fails. Landscape sheets come out of the driver as
// portrait pages with the picture turned a quarter back (the test PPD's landscape orientation is
// Plus90): they are turned upright.
inline std::vector<Shot> RasterizeSpool(const TestPrinter& p, int dpi, int timeoutMs = 30000) {
  std::vector<Shot> sheets;
  std::string prefix = p.spoolPosix + "-sheet", spool = doctest::Quote(p.spoolPosix);
  std::string queue = doctest::Quote(doctest::Narrow(p.name));
  // One script (each start of a host program costs time under Wine): wait, rasterise, report the
  // sheet count and whether the sheets are landscape.
  doctest::ShellResult r = doctest::RunHostShell(
      "(for i in $(seq " + std::to_string(timeoutMs / 100) + "); do "
      "if [ -s " + spool + " ] && [ -z \"$(lpstat -o " + queue + ")\" ]; then exit 0; fi; "
      "sleep 0.1; done; exit 1) && rm -f " + doctest::Quote(prefix) + "-*.png && "
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -r" +
      std::to_string(dpi) + " -o " + doctest::Quote(prefix + "-%03d.png") + " " + spool + " && ls " +
      doctest::Quote(prefix) + "-*.png | wc -l && grep -c '^%%Orientation: Landscape' " + spool + " || true");
  std::istringstream out(r.output);
  int count = 0, landscape = 0;
  if (!(out >> count)) return sheets;
  out >> landscape;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "-%03d.png", i);
    Shot s;
    if (!LoadPng(tolmark::test::HostPath(prefix + name), &s)) return {};
    sheets.push_back(landscape > 0 ? viewtest::Turned(s, 1) : s);
  }
  return sheets;
}

// ---- the sheets the layout says ----------------------------------------------------------------------

// The core's picture of a page at the rectangle's size, turned by rotation quarter turns.
inline Shot RenderPage(IQndCore_Page* page, int width, int height, int rotation) {
  Shot s;
  s.width = width;
  s.height = height;
  s.rgb.assign(static_cast<size_t>(width) * height * 3, 255);
  if (width <= 0 || height <= 0) return s;
  IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(0, width, height);
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  bitmap->Clear(0xFFFFFFFF);
  page->GetDisplayMatrix(matrix, 0, 0, width, height, rotation);
  context->AppendPage(page, matrix);
  QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 0x80000008u};
  context->Render(bitmap, matrix, &options);
  int pitch = (width * 24 + 31) / 32 * 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = bitmap->GetBuffer() + static_cast<size_t>(y) * pitch + x * 3;
      uint8_t* d = &s.rgb[(static_cast<size_t>(y) * width + x) * 3];
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
    }
  context->Release();
  matrix->Release();
  bitmap->Release();
  return s;
}

// A white sheet of the paper's size.
inline Shot BlankSheet(const CPrintSettings& s) {
  Shot sheet;
  sheet.width = s.PaperWidth;
  sheet.height = s.PaperHeight;
  sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 255);
  return sheet;
}

// Pastes a picture at (x, y) of the printable area (device space), keeping to the clip (device
// space as well).
inline void Paste(Shot& sheet, const CPrintSettings& s, const Shot& picture, int x, int y, RECT clip) {
  RECT printable = {0, 0, s.PaperWidth - 2 * s.OffsetX, s.PaperHeight - 2 * s.OffsetY};
  IntersectRect(&clip, &clip, &printable);
  for (int py = 0; py < picture.height; ++py)
    for (int px = 0; px < picture.width; ++px) {
      int dx = x + px, dy = y + py;
      if (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom) continue;
      int sx = dx + s.OffsetX, sy = dy + s.OffsetY;
      if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) continue;
      const uint8_t* from = picture.At(px, py);
      uint8_t* to = &sheet.rgb[(static_cast<size_t>(sy) * sheet.width + sx) * 3];
      to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
}

// One pixel of a line of the sheet in device space (black).
inline void Dot(Shot& sheet, const CPrintSettings& s, int x, int y) {
  int sx = x + s.OffsetX, sy = y + s.OffsetY;
  if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) return;
  uint8_t* to = &sheet.rgb[(static_cast<size_t>(sy) * sheet.width + sx) * 3];
  to[0] = to[1] = to[2] = 0;
}

inline void Frame(Shot& sheet, const CPrintSettings& s, RECT r) {
  for (int x = r.left; x <= r.right; ++x) Dot(sheet, s, x, r.top), Dot(sheet, s, x, r.bottom);
  for (int y = r.top; y <= r.bottom; ++y) Dot(sheet, s, r.left, y), Dot(sheet, s, r.right, y);
}

// The picture turned clockwise by quarter turns.
inline Shot Turned(const Shot& s, int quarters) { return viewtest::Turned(s, quarters); }

// Describes where two pictures differ most, for failure messages.
inline std::string Describe(const viewtest::Difference& d) {
  std::ostringstream o;
  o << "worst block difference " << d.worst << " at (" << d.worstX << ", " << d.worstY << "), " << d.over << " of "
    << d.blocks << " blocks above 32";
  return o.str();
}

}  // namespace printtest
