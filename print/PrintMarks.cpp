// What the job draws around pages: page borders, poster cut and overlap marks, and tile labels.
#include <algorithm>
#include <vector>

#include "print/PrintJob.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"

namespace {

struct Segment {
  int x1, y1, x2, y2;
};

// Draws every segment with one 1-pixel solid black pen; the old object is selected back before the
// pen is deleted, because a pen still selected into a device context must not be deleted.
void DrawSegments(HDC dc, const std::vector<Segment>& segments) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = ::SelectObject(dc, pen);
  for (const Segment& s : segments) {
    ::MoveToEx(dc, s.x1, s.y1, nullptr);
    ::LineTo(dc, s.x2, s.y2);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// A polyline of two or three points as segments.
void AddPath(std::vector<Segment>& out, std::initializer_list<POINT> points) {
  // Each point is joined to the next, so n points give n - 1 segments and one point gives none.
  const POINT* p = points.begin();
  for (size_t i = 1; i < points.size(); ++i) out.push_back({p[i - 1].x, p[i - 1].y, p[i].x, p[i].y});
}

}  // namespace

void CPrintJob::DrawFrame(int l, int t, int r, int b, int width, COLORREF colour) {
  if (m_dc == nullptr) return;
  // A wide pen's stroke straddles the line, so each side moves inward by half the width to keep
  // the stroke inside the rectangle; with width 5, every side moves 2 pixels.
  if (width > 1) {
    l += width / 2;
    t += width / 2;
    r -= width / 2;
    b -= width / 2;
  }
  HPEN pen = ::CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = ::SelectObject(m_dc, pen);
  ::MoveToEx(m_dc, l, t, nullptr);
  ::LineTo(m_dc, r, t);
  ::LineTo(m_dc, r, b);
  ::LineTo(m_dc, l, b);
  ::LineTo(m_dc, l, t);
  ::SelectObject(m_dc, old);
  ::DeleteObject(pen);
}

void CPrintJob::DrawPageBorder(const CRect& rect) {
  const CPrintSettings& s = *Settings;
  if (!s.PrintBorder) return;
  // Both margins are taken as equal. A paper width of 5100 with OffsetX 100 gives 4900, so a right
  // side at 4900 becomes 4899. DrawFrame itself returns when there is no device context.
  int printableW = s.PaperWidth - 2 * s.OffsetX, printableH = s.PaperHeight - 2 * s.OffsetY;
  int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // Sides on the printable area's edges move a pixel inward, so that they print.
  if (l < 1) l = 1;
  if (t < 1) t = 1;
  if (r >= printableW) r = printableW - 1;
  if (b >= printableH) b = printableH - 1;
  DrawFrame(l, t, r, b, 1, RGB(0, 0, 0));
}

void CPrintJob::DrawCutMarks(const PagePlacement* p, int tile) {
  const CPrintSettings& s = *Settings;
  if (!s.CutMarks || m_dc == nullptr || p == nullptr) return;
  // m and n are 0.2 inch in pixels, less one: at 600 dpi, 120 - 1 = 119. Each corner of the
  // printable area then gets an L of two segments.
  int m = static_cast<int>(s.DpiX * 0.2) - 1, n = static_cast<int>(s.DpiY * 0.2) - 1;
  int W = s.PaperWidth - 2 * s.OffsetX, H = s.PaperHeight - 2 * s.OffsetY;  // printable edges
  std::vector<Segment> lines;
  AddPath(lines, {{0, n}, {m, n}, {m, 0}});
  AddPath(lines, {{W, n}, {W - m, n}, {W - m, 0}});
  AddPath(lines, {{W, H - n}, {W - m, H - n}, {W - m, H}});
  AddPath(lines, {{0, H - n}, {m, H - n}, {m, H}});
  // e and f are the overlap setting in pixels across and down; if either is zero, only the corner
  // marks are drawn.
  int e = PointsToPixels(ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiX);
  int f = PointsToPixels(ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiY);
  if (e != 0 && f != 0) {
    // The minimum of 1 keeps the division from dividing by zero. c and r count row by row from
    // FirstTile: with three across, FirstTile + 4 is column 1, row 1.
    int across = std::max(1, p->TilesAcross), down = std::max(1, p->TilesDown);
    int c = (tile - p->FirstTile) % across, r = (tile - p->FirstTile) / across;
    // The left side's marks; the right side mirrors them about the printable width.
    std::vector<Segment> side;
    {
      // v is the middle of the overlap strip past the corner mark and w is its inner edge; with m
      // = n = 119 and e = 60, v = 149, w = 179, a = 39 and t = 78. u is half the paper height, not
      // half of H.
      int v = m + e / 2, w = m + e, a = n / 3, t = 2 * a, u = s.PaperHeight / 2;
      AddPath(side, {{v, t}, {v, n}});
      AddPath(side, {{w, a}, {w, n}, {w + a, n}});
      AddPath(side, {{m + 1, u}, {v + 1, u}});
      AddPath(side, {{v + 1, u - t}, {v + 1, u + t}});
      AddPath(side, {{v, H - t}, {v, H - n}});
      AddPath(side, {{w, H - a}, {w, H - n}, {w + a, H - n}});
    }
    // Marks go only on sides that meet another tile, and the top and bottom follow the same rule
    // by row.
    if (c > 0) lines.insert(lines.end(), side.begin(), side.end());
    if (c < across - 1)
      for (const Segment& g : side) lines.push_back({W - g.x1, g.y1, W - g.x2, g.y2});
    // The top's marks: the same figures with the axes exchanged; the bottom mirrors them.
    std::vector<Segment> top;
    {
      int v = n + f / 2, w = n + f, a = m / 3, t = 2 * a, u = s.PaperWidth / 2;
      AddPath(top, {{t, v}, {m, v}});
      AddPath(top, {{a, w}, {m, w}, {m, w + a}});
      AddPath(top, {{u, n + 1}, {u, v + 1}});
      AddPath(top, {{u - t, v + 1}, {u + t, v + 1}});
      AddPath(top, {{W - t, v}, {W - m, v}});
      AddPath(top, {{W - a, w}, {W - m, w}, {W - m, w + a}});
    }
    if (r > 0) lines.insert(lines.end(), top.begin(), top.end());
    if (r < down - 1)
      for (const Segment& g : top) lines.push_back({g.x1, H - g.y1, g.x2, H - g.y2});
  }
  DrawSegments(m_dc, lines);
}

void CPrintJob::DrawLabel(int column, int row, int index, const CString& path) {
  const CPrintSettings& s = *Settings;
  if (!s.Labels || m_dc == nullptr) return;
  int oldBk = ::SetBkMode(m_dc, TRANSPARENT);
  HGDIOBJ oldFont = s.LabelFont ? ::SelectObject(m_dc, s.LabelFont) : nullptr;
  // Window extent at screen size and viewport g and h times larger make each logical unit g by h
  // device pixels: at 600 dpi, 600 / 96 = 6 and 6 * 2 / 3 = 4.
  int oldMode = ::SetMapMode(m_dc, MM_ANISOTROPIC);
  int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  // Below 192 dots per inch the factors would be 0; they stay at least 1.
  int g = std::max(1, (::GetDeviceCaps(m_dc, LOGPIXELSX) / 96) * 2 / 3);
  int h = std::max(1, (::GetDeviceCaps(m_dc, LOGPIXELSY) / 96) * 2 / 3);
  SIZE oldWindow, oldViewport;
  ::SetWindowExtEx(m_dc, sw, sh, &oldWindow);
  ::SetViewportExtEx(m_dc, sw * g, sh * h, &oldViewport);
  // ReverseFind gives -1 for an absent separator, so max takes the last of either kind and a bare
  // name stays whole.
  int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  CString name = slash >= 0 ? path.Mid(slash + 1) : path;
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  CString text;
  // Numbers are 1-based and unpadded, followed by the local time at drawing: column 0, row 1,
  // index 2 of C:\a\b.pdf starts "(1,2) -3- b.pdf".
  text.Format(L"(%d,%d) -%d- %s %d-%d-%d %d:%d:%d", column + 1, row + 1, index + 1, name.GetString(), now.wYear,
              now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  int overlap = PointsToPixels(ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiX);
  // Offsets are divided by g and h because the mapping multiplies them back: at 600 dpi with a
  // 60-pixel overlap, x = (120 + 60) / 4 = 45, drawn 180 pixels in.
  int x = static_cast<int>((s.DpiX * 0.2 + overlap) / g), y = static_cast<int>(s.DpiY * 0.2 * 0.1 / h);
  ::TextOutW(m_dc, x, y, text, text.GetLength());
  ::SetViewportExtEx(m_dc, oldViewport.cx, oldViewport.cy, nullptr);
  ::SetWindowExtEx(m_dc, oldWindow.cx, oldWindow.cy, nullptr);
  ::SetMapMode(m_dc, oldMode);
  if (oldFont) ::SelectObject(m_dc, oldFont);
  ::SetBkMode(m_dc, oldBk);
}
