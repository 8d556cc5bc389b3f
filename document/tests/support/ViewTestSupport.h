// Helpers of the document view's tests: pixels read back from windows and the screen, pdftoppm's
// pictures of pages, and the measure that compares two pictures.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document/PDFView.h"
#include "document/ViewPage.h"
#include "document/tests/support/DocTestSupport.h"
#include "block_edges.h"
#include "test_paths.h"

namespace viewtest {

// ---- pictures ------------------------------------------------------------------------------------------

// RGB pixels, rows top-down.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The pixels of a device context's rectangle, through a 32-bit DIB section.
inline Shot Grab(HDC source, const RECT& r) {
  Shot s;
  s.width = r.right - r.left;
  s.height = r.bottom - r.top;
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), s.width, -s.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(source);
  HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, s.width, s.height, source, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < s.width * s.height; ++i, p += 4) s.rgb.insert(s.rgb.end(), {p[2], p[1], p[0]});
  DeleteDC(memory);
  DeleteObject(section);
  return s;
}

// What a window shows in its client area, read from the screen (the window is on top).
inline Shot ScreenOf(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  HDC screen = GetDC(nullptr);
  Shot s = Grab(screen, r);
  ReleaseDC(nullptr, screen);
  return s;
}

inline Shot Crop(const Shot& s, RECT r) {
  Shot c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) c.rgb.insert(c.rgb.end(), s.At(x, y), s.At(x, y) + 3);
  return c;
}

// Turned clockwise by quarter turns.
inline Shot Turned(const Shot& s, int quarters) {
  Shot t = s;
  for (int q = 0; q < quarters % 4; ++q) {
    Shot n;
    n.width = t.height;
    n.height = t.width;
    for (int y = 0; y < n.height; ++y)
      for (int x = 0; x < n.width; ++x) n.rgb.insert(n.rgb.end(), t.At(y, t.height - 1 - x), t.At(y, t.height - 1 - x) + 3);
    t = n;
  }
  return t;
}

// The part of a picture of width x height that becomes part r of it once turned clockwise by
// quarter turns (as Turned does).
inline RECT UnturnedPart(RECT r, int width, int height, int quarters) {
  for (int k = quarters % 4; k > 0; --k) {
    // Turn k-1 is width x height when k-1 is even, height x width otherwise.
    int before = (k - 1) % 2 ? width : height;
    r = RECT{r.top, before - r.right, r.bottom, before - r.left};
  }
  return r;
}

// pdftoppm's picture of a page (1-based) at width x height; with crop, only that part of it (a
// page zoomed far in is too large to draw whole).
inline bool Pdftoppm(const std::string& pdf, int page, int width, int height, Shot* out,
                     const RECT* crop = nullptr) {
  static int serial = 0;
  std::string prefix = pdf + ".ref-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
  std::ostringstream cmd;
  cmd << "pdftoppm -q -f " << page << " -l " << page << " -singlefile -scale-to-x " << width << " -scale-to-y "
      << height << " ";
  if (crop != nullptr)
    cmd << "-x " << crop->left << " -y " << crop->top << " -W " << crop->right - crop->left << " -H "
        << crop->bottom - crop->top << " ";
  cmd << doctest::Quote(doctest::PosixPath(pdf)) << " " << doctest::Quote(doctest::PosixPath(prefix));
  if (doctest::RunHostShell(cmd.str()).status != 0) return false;
  std::string data = tolmark::test::ReadFile(prefix + ".ppm");
  DeleteFileA((prefix + ".ppm").c_str());
  std::istringstream in(data);
  std::string magic;
  int max = 0;
  in >> magic >> out->width >> out->height >> max;
  in.get();
  size_t bytes = static_cast<size_t>(out->width) * out->height * 3;
  if (magic != "P6" || max != 255 || data.size() < static_cast<size_t>(in.tellg()) + bytes) return false;
  out->rgb.assign(data.end() - bytes, data.end());
  return true;
}

// Block means compared channel by channel, on blocks of about a twelfth of an inch: they absorb
// what anti-aliasing and glyph hinting move by a pixel and still see a misplaced line or a missing
// word. Within bounds when no block differs by more than 64 (a quarter of full contrast: a bold
// heading's edges drawn a pixel apart at screen resolutions below 100 dpi reach that) and at most
// 1 % of the blocks (one on small pictures) by more than 32.
struct Difference {
  double worst = 0;
  int over = 0, blocks = 0;
  int worstX = 0, worstY = 0;
  bool WithinBounds() const { return worst <= 64 && (over <= 1 || over * 100 <= blocks); }
};

inline Difference Compare(const Shot& a, const Shot& b, int block) {
  Difference d;
  if (a.width != b.width || a.height != b.height) return Difference{255, 1, 1, 0, 0};
  std::vector<int> ys = tolmark::test::BlockEdges(a.height, block), xs = tolmark::test::BlockEdges(a.width, block);
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      int bx = xs[i], by = ys[j], w = xs[i + 1] - bx, h = ys[j + 1] - by;
      if (w <= 0 || h <= 0) continue;
      double sum[2][3] = {};
      for (int y = by; y < by + h; ++y)
        for (int x = bx; x < bx + w; ++x)
          for (int k = 0; k < 3; ++k) {
            sum[0][k] += a.At(x, y)[k];
            sum[1][k] += b.At(x, y)[k];
          }
      double diff = 0;
      for (int k = 0; k < 3; ++k) diff = std::max(diff, std::fabs(sum[0][k] - sum[1][k]) / (w * h));
      ++d.blocks;
      if (diff > 32) ++d.over;
      if (diff > d.worst) {
        d.worst = diff;
        d.worstX = bx;
        d.worstY = by;
      }
    }
  return d;
}

inline BOOL CALLBACK FindViewProc(HWND h, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (wcscmp(cls, L"QndEdtPDFView") != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = h;
  return FALSE;
}

// The document view of a program's main window (found by its window class), or null.
inline HWND FindView(HWND main) {
  HWND view = nullptr;
  EnumChildWindows(main, &FindViewProc, reinterpret_cast<LPARAM>(&view));
  return view;
}

inline bool IsDark(const uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }
inline bool IsRed(const uint8_t* p) { return p[0] > 180 && p[1] < 130 && p[2] < 130; }

}  // namespace viewtest
