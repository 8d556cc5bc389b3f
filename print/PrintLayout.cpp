// The sheet layout: which placements print and in which order, the sheet each lands on, how it is
// turned and scaled, its rectangle on the sheet, poster tiles and booklet imposition.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintJob.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"

namespace {

// Truncated, as every length of the layout; the small term keeps settings stored as floats (0.02 in
// is 0.0199999996) from losing a pixel.
int InchesToPixels(double inches, int dpi) { return static_cast<int>(inches * dpi + 1e-4); }

// Marks around a poster tile: 0.2 in on each side when cut marks or labels are printed.
int MarksMargin(const CPrintSettings& s, int dpi) { return s.CutMarks || s.Labels ? InchesToPixels(0.2, dpi) : 0; }

// The poster overlap in printer pixels: the stored inches as points, then pixels.
int OverlapPixels(const CPrintSettings& s, int dpi) {
  // ConvertUnit from code 1 (inches) to code 0 (points) multiplies by 72, and PointsToPixels
  // truncates. For example, 0.25 in at 600 dpi is 18 pt, which is 18 × 600 / 72 = 150 pixels.
  return CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), dpi);
}

// False for blanks, whose indices are negative, so the odd or even filter never treats a blank as
// odd.
bool OddIndex(int page) { return page >= 0 && page % 2 == 1; }

// Removes placements by the odd or even choice; blanks stay.
void FilterOddEven(CPrintSettings& s) {
  // Only choices 1 and 2 filter. Choice 1 drops odd indices and keeps odd page numbers; choice 2
  // keeps even page numbers. Any other value leaves the list as it is.
  if (s.OddEven != 1 && s.OddEven != 2) return;
  // The walk runs backwards so that removing index i leaves the indices still to be visited, all
  // below i, where they were.
  for (int i = s.GetPlacementCount() - 1; i >= 0; --i) {
    int page = s.GetPlacement(i)->PageIndex;
    if (page < 0) continue;
    // Odd page numbers have even indices.
    if ((s.OddEven == 1 && OddIndex(page)) || (s.OddEven == 2 && !OddIndex(page))) s.RemovePlacement(i);
  }
}

}  // namespace

// Unit codes index kPerInch, which holds units per inch: code 0 is points and code 1 is inches, as
// OverlapPixels uses them. A source code outside 0..4 gives 0. A target of 1, or any unknown
// target, returns inches. For example, 0.5 in converted from 1 to 0 is 0.5 × 72 = 36.
float CPrintJob::ConvertUnit(float value, int from, int to) {
  static const float kPerInch[] = {72.0f, 1.0f, 2.54f, 6.0f, 25.4f};
  if (from < 0 || from > 4) return 0;
  float inches = value / kPerInch[from];
  if (to == 0 || to == 2 || to == 3 || to == 4) return inches * kPerInch[to];
  return inches;
}

// Truncates toward zero in float arithmetic. For example, 10 pt at 600 dpi is 6000 / 72 = 83.33,
// which gives 83.
int CPrintJob::PointsToPixels(float points, int resolution) { return static_cast<int>(points * resolution / 72); }

int CPrintJob::FilterPlacements() {
  CPrintSettings& s = *Settings;
  // The odd or even filter runs only for page ranges 0, 3 and 4, and never for scale type 6.
  if ((s.PageRange == 0 || s.PageRange == 3 || s.PageRange == 4) && s.PageScaleType != 6) FilterOddEven(s);
  // Clearing ReversePending makes the reversal happen once per setting of the flag. A second call
  // without the reset would undo it.
  if (s.ReversePages && ReversePending) {
    ReverseSheets();
    ReversePending = 0;
  }
  int per = s.GetFacingCount(2);
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    PagePlacement* p = s.GetPlacement(i);
    // Only the placements of the sheet starting at PreviewFirst are marked selected. For example,
    // with PreviewFirst 4 and 4 per sheet, indices 4..7 are selected. Every placement is included
    // again.
    p->Selected = i >= s.PreviewFirst && i <= s.PreviewFirst + per - 1 ? 1 : 0;
    p->Included = 1;
  }
  return s.GetPlacementCount() > 0 ? 1 : 0;
}

// Pads with blanks (-1) up to a whole number of sheets, then swaps whole sheets of n placements
// and keeps the order within each sheet. For example, 5 placements at n 2 are padded to 6, giving
// 3 sheets: sheets 0 and 2 swap and sheet 1 stays. Returning early when n < 1 avoids the modulo
// and division by zero.
void CPrintJob::ReverseSheets() {
  CPrintSettings& s = *Settings;
  int n = s.GetFacingCount(2);
  if (n < 1) return;
  while (s.GetPlacementCount() % n != 0) s.AppendPlacement(-1);
  int sheets = s.GetPlacementCount() / n;
  for (int i = 0; i < sheets / 2; ++i)
    for (int k = 0; k < n; ++k)
      std::swap(s.Placements[static_cast<size_t>(i * n + k)], s.Placements[static_cast<size_t>((sheets - 1 - i) * n + k)]);
}

// The sheet is the placement index divided by the placements per sheet, capped at (count + n - 1)
// / n. For example, placement 4 with n 2 is sheet 2. With no count per sheet, everything is sheet
// 0.
int CPrintJob::GetSheetIndex(int placement) const {
  int n = Settings->GetFacingCount(2);
  if (n < 1) return 0;
  int count = Settings->GetPlacementCount();
  return std::min(placement / n, (count + n - 1) / n);
}

// For page range 1 only placement 0 is set up. Its turn is the document view's rotation plus the
// settings' rotation, mod 4, and an odd turn swaps width and height. For example, view 1 plus
// settings 2 gives 3, so the stored height is the page's width. Without a print document the view
// rotation counts as 0.
void CPrintJob::AssignSheets() {
  CPrintSettings& s = *Settings;
  if (s.PageRange == 1) {
    PagePlacement* p = s.GetPlacement(0);
    if (p == nullptr) return;
    int d = ((Document ? Document->GetViewRotation() : 0) + s.Rotation) % 4;
    float h = Holder->GetPageHeight(p->PageIndex), w = Holder->GetPageWidth(p->PageIndex);
    p->Height = d % 2 ? w : h;
    p->Width = d % 2 ? h : w;
    p->Rotation = d;
    p->Sheet = GetSheetIndex(0);
    return;
  }
  // A quarter or three-quarter turn swaps the page's width and height. Blanks are skipped and keep
  // whatever size and sheet they had.
  bool turned = s.Rotation == 1 || s.Rotation == 3;
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    PagePlacement* p = s.GetPlacement(i);
    if (p->PageIndex < 0) continue;
    float h = Holder->GetPageHeight(p->PageIndex), w = Holder->GetPageWidth(p->PageIndex);
    p->Height = turned ? w : h;
    p->Width = turned ? h : w;
    p->Rotation = s.Rotation;
    p->Sheet = GetSheetIndex(i);
  }
}

void CPrintJob::AutoRotatePlacements() {
  CPrintSettings& s = *Settings;
  // Skipped when auto-rotation is off, when a rotation was chosen explicitly, and for the poster
  // type 5. Because of this, the code below can assume a rotation of 0.
  if (s.AutoRotate == 0 || s.Rotation != 0 || s.PageScaleType == 5) return;
  bool portrait;
  // With several pages per sheet, the shape of one cell decides, not the paper's. For example,
  // paper 6600 × 4800 with 2 across and 1 down gives cells of 3300 × 4800, which are portrait.
  if (s.MultiPage == 1 && s.HorzFacingCount > 0 && s.VertFacingCount > 0)
    portrait = static_cast<double>(s.PaperWidth) / s.HorzFacingCount < static_cast<double>(s.PaperHeight) / s.VertFacingCount;
  else
    portrait = s.PaperWidth < s.PaperHeight;
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    PagePlacement* p = s.GetPlacement(i);
    if (s.PageRange == 1) {
      // The core gives the page's own rotation in quarter turns.
      int d = (Holder->GetPageRotation(p->PageIndex) + p->Rotation) % 4;
      // The view is in page space, where top lies above bottom, so top minus bottom gives a
      // positive height.
      int w = static_cast<int>(ViewRect.right - ViewRect.left), h = static_cast<int>(ViewRect.top - ViewRect.bottom);
      if (d % 2) std::swap(w, h);
      if ((portrait && w > h) || (!portrait && h > w)) {
        // Adding 3 mod 4 turns back one quarter: 0 becomes 3 and 1 becomes 0. The stored size
        // swaps to match the new turn.
        p->Rotation = (p->Rotation + 3) % 4;
        std::swap(p->Height, p->Width);
      }
      continue;
    }
    if (p->PageIndex < 0) continue;
    float ph = Holder->GetPageHeight(p->PageIndex), pw = Holder->GetPageWidth(p->PageIndex);
    // The rotation is set to 3 rather than added, because AssignSheets gave these placements the
    // settings' rotation, which is 0 here, and their unturned sizes.
    if ((portrait && ph < pw) || (!portrait && ph > pw)) {
      p->Height = pw;
      p->Width = ph;
      p->Rotation = 3;
    }
  }
}

// Must run after AutoRotatePlacements, since the fit scales read each placement's turned width and
// height. Excluded placements and blanks keep their old scale. Type 2 is fitted but capped at 1
// inside the fit routines. Type 5 uses the custom scale only for tiled placements.
void CPrintJob::ComputeScales() {
  CPrintSettings& s = *Settings;
  for (PagePlacement* p : s.Placements) {
    if (!p->Included || p->PageIndex < 0) continue;
    switch (s.PageScaleType) {
      case 0:
        p->Scale = 1;
        break;
      case 1:
      case 2:
        p->Scale = s.PageRange == 1 ? GetViewFitScale() : GetFitScale(p);
        break;
      case 6:
        p->Scale = GetFitScale(p);
        break;
      case 5:
        p->Scale = p->Tiled ? s.CustomScale : 1;
        break;
      default:
        p->Scale = s.CustomScale;
        break;
    }
  }
}

CSize CPrintJob::GetGapTotals() const {
  const CPrintSettings& s = *Settings;
  // The gap in inches times the dpi, for each gap between pages. For example, 0.25 in at 600 dpi
  // with 3 across is 0.25 × 600 × 2 = 300 pixels.
  return CSize(static_cast<int>(s.DpiX * s.SheetGap * (s.GetFacingCount(0) - 1)),
               static_cast<int>(s.DpiY * s.SheetGap * (s.GetFacingCount(1) - 1)));
}

double CPrintJob::GetFitScale(const PagePlacement* p) const {
  const CPrintSettings& s = *Settings;
  CSize gaps = GetGapTotals();
  // The space for pages is the paper less both offsets, all gaps and both margins. For example,
  // 5100 - 2 × 75 = 4950 with no gaps or margins.
  double availW = s.PaperWidth - 2.0 * s.OffsetX - gaps.cx - 2.0 * InchesToPixels(s.MarginX, s.DpiX);
  double availH = s.PaperHeight - 2.0 * s.OffsetY - gaps.cy - 2.0 * InchesToPixels(s.MarginY, s.DpiY);
  int w = PointsToPixels(p->Width, s.DpiX), h = PointsToPixels(p->Height, s.DpiY);
  int across = s.GetFacingCount(0), down = s.GetFacingCount(1);
  if (w <= 0 || h <= 0 || across <= 0 || down <= 0) return 0;
  // The space per cell is divided by the page's pixel size. For example, 4950 / 1 / 5100 (612 pt
  // at 600 dpi) is 0.97, and 6450 / 6600 is 0.977, so the scale is 0.97. It is 0 for an empty
  // page, no cells or negative space.
  double sx = availW / across / w, sy = availH / down / h;
  if (sx < 0 || sy < 0) return 0;
  double scale = std::min(sx, sy);
  if (s.PageScaleType == 2) scale = std::min(scale, 1.0);
  return scale;
}

double CPrintJob::GetViewFitScale() const {
  const CPrintSettings& s = *Settings;
  CRect view = GetViewRect();
  if (view.Width() == 0 || view.Height() == 0) return 0;
  // The paper size over the view size, with no offsets, gaps or margins taken off. The view is
  // already in printer pixels.
  double sx = static_cast<double>(s.PaperWidth) / view.Width(), sy = static_cast<double>(s.PaperHeight) / view.Height();
  double scale = std::min(std::fabs(sy), sx);
  if (s.PageScaleType == 2) scale = std::min(scale, 1.0);
  return scale;
}

// Takes the largest scaled page on the sheet, in points, rounded to whole points and then turned
// into pixels. For example, 612 × 0.5 = 306 pt at 600 dpi is 2550 pixels. With MultiPage 0 only
// the first placement on the sheet counts.
CSize CPrintJob::GetCellSize(int sheet) const {
  const CPrintSettings& s = *Settings;
  double w = 0, h = 0;
  for (const PagePlacement* p : s.Placements) {
    if (p->Sheet != sheet) continue;
    w = std::max(w, p->Width * p->Scale);
    h = std::max(h, p->Height * p->Scale);
    if (s.MultiPage == 0) break;
  }
  return CSize(PointsToPixels(static_cast<float>(std::floor(w + 0.5)), s.DpiX),
               PointsToPixels(static_cast<float>(std::floor(h + 0.5)), s.DpiY));
}

CPoint CPrintJob::GetCenterOffset(int sheet) const {
  const CPrintSettings& s = *Settings;
  if (!s.AutoCenter) return CPoint(0, 0);
  int contentW, contentH;
  if (s.PageRange == 1) {
    CRect view = GetViewRect();
    const PagePlacement* p = s.GetPlacement(0);
    double scale = p ? p->Scale : 1;
    contentW = static_cast<int>(view.Width() * scale);
    contentH = static_cast<int>(view.Height() * scale);
  } else {
    CSize cell = GetCellSize(sheet);
    contentW = cell.cx * s.GetFacingCount(0);
    contentH = cell.cy * s.GetFacingCount(1);
  }
  CSize gaps = GetGapTotals();
  // Half the space left after content. For example, (4950 - 2 × 2400) / 2 = 75. It turns negative
  // when the content is larger than the space; GetViewClipRect clamps that at 0.
  int x = (s.PaperWidth - 2 * s.OffsetX - gaps.cx - 2 * InchesToPixels(s.MarginX, s.DpiX) - contentW) / 2;
  int y = (s.PaperHeight - 2 * s.OffsetY - gaps.cy - 2 * InchesToPixels(s.MarginY, s.DpiY) - contentH) / 2;
  return CPoint(x, y);
}

int CPrintJob::GetColumn(int i) const {
  const CPrintSettings& s = *Settings;
  // Counts are raised to at least 1 so the modulo and division cannot divide by zero.
  int per = std::max(1, s.GetFacingCount(2)), a = std::max(1, s.GetFacingCount(0)), d = std::max(1, s.GetFacingCount(1));
  int r = i % per;
  // Order 0 fills across, left to right; order 1 across, right to left; order 2 down, then left to
  // right; order 3 down, then right to left. For example, with 2 × 2 and r 1, orders 0 to 3 give
  // columns 1, 0, 0, 1.
  switch (s.PageOrder) {
    case 1:
      return a - 1 - r % a;
    case 2:
      return r / d;
    case 3:
      return a - 1 - r / d;
    default:
      return r % a;
  }
}

int CPrintJob::GetRow(int i) const {
  const CPrintSettings& s = *Settings;
  int per = std::max(1, s.GetFacingCount(2)), a = std::max(1, s.GetFacingCount(0)), d = std::max(1, s.GetFacingCount(1));
  int r = i % per;
  // For orders 2 and 3 the rows fill first. For example, with 2 × 2 and r 1, the row is 1 for
  // those orders and 0 otherwise.
  return s.PageOrder == 2 || s.PageOrder == 3 ? r % d : r / a;
}

CRect CPrintJob::GetPlacementRect(int i, int tile) const {
  const CPrintSettings& s = *Settings;
  const PagePlacement* p = s.GetPlacement(i);
  if (p == nullptr) return CRect();
  int marginX = InchesToPixels(s.MarginX, s.DpiX), marginY = InchesToPixels(s.MarginY, s.DpiY);
  // Poster tiles begin from the whole sheet. The first column and row start at the poster offset;
  // later ones start just inside the marks margin.
  if (s.PageScaleType == 5) {
    CRect r;
    r.right = s.PaperWidth;
    r.bottom = s.PaperHeight;
    CPoint offset = GetPosterOffset(i);
    r.left = offset.x;
    r.top = offset.y;
    int across = std::max(1, p->TilesAcross);
    // Tiles are numbered row by row from the placement's FirstTile, which CountSheets sets, so it
    // must have run. For example, FirstTile 4, 3 across and tile 8 give column 1, row 1.
    int column = (tile - p->FirstTile) % across, row = (tile - p->FirstTile) / across;
    int marksX = MarksMargin(s, s.DpiX), marksY = MarksMargin(s, s.DpiY);
    if (column > 0) r.left = marksX;
    if (row > 0) r.top = marksY;
    if (s.PageRange == 1) {
      CRect view = GetViewRect();
      r.left = std::max<LONG>(r.left, 0);
      r.top = std::max<LONG>(r.top, 0);
      int viewW = static_cast<int>(view.Width() * p->Scale), viewH = static_cast<int>(view.Height() * p->Scale);
      // On the last column the tile reaches the printable right edge; otherwise it reaches the
      // scaled view width from its left edge.
      r.right = column == across - 1 ? s.PaperWidth - s.OffsetX : r.left + viewW;
      r.bottom = row == std::max(1, p->TilesDown) - 1 ? s.PaperHeight - s.OffsetY : r.top + viewH;
      if (!s.AutoCenter) {
        int overlapX = OverlapPixels(s, s.DpiX), overlapY = OverlapPixels(s, s.DpiY);
        CSize gaps = GetGapTotals();
        // Without centring, the space the poster leaves over across all tiles comes off the last
        // column or row, so the tile ends where the view ends.
        int spareX = (s.PaperWidth - 2 * s.OffsetX) * across - gaps.cx - 2 * marginX - viewW - overlapX * (across - 1) -
                     (marksX ? 2 * marksX * across : 0);
        int down = std::max(1, p->TilesDown);
        int spareY = (s.PaperHeight - 2 * s.OffsetY) * down - gaps.cy - 2 * marginY - viewH - overlapY * (down - 1) -
                     (marksY ? 2 * marksY * down : 0);
        if (column == across - 1 && spareX > 0) r.right -= spareX;
        if (row == down - 1 && spareY > 0) r.bottom -= spareY;
      }
    } else {
      r.right = s.PaperWidth - 2 * s.OffsetX;
      r.bottom = s.PaperHeight - 2 * s.OffsetY;
    }
    r.right -= marksX;
    r.bottom -= marksY;
    return r;
  }
  // Grid pages start at the centring offset and the margin, step one cell plus one gap per column
  // or row, and are centred inside a larger cell. For example, a 2550-pixel cell with a 150-pixel
  // gap puts column 1 at 2700 plus base and margin.
  CPoint base = GetCenterOffset(p->Sheet);
  int w = PointsToPixels(p->Width, s.DpiX), h = PointsToPixels(p->Height, s.DpiY);
  double left, top;
  if (s.PageRange == 1) {
    CRect view = GetViewRect();
    // For page range 1 the page is shifted so the view's top-left corner lands on the centring
    // offset.
    left = base.x - view.left * p->Scale;
    top = base.y - view.top * p->Scale;
  } else {
    CSize cell = GetCellSize(p->Sheet);
    int gapX = static_cast<int>(s.DpiX * s.SheetGap), gapY = static_cast<int>(s.DpiY * s.SheetGap);
    left = static_cast<double>(cell.cx + gapX) * GetColumn(i) + base.x + marginX;
    top = static_cast<double>(cell.cy + gapY) * GetRow(i) + base.y + marginY;
    left += std::max(0.0, (cell.cx - w * p->Scale) / 2);
    top += std::max(0.0, (cell.cy - h * p->Scale) / 2);
  }
  CRect r;
  r.left = static_cast<LONG>(left);
  r.top = static_cast<LONG>(top);
  r.right = static_cast<LONG>(left + w * p->Scale);
  r.bottom = static_cast<LONG>(top + h * p->Scale);
  return r;
}

CPoint CPrintJob::GetPosterOffset(int i) const {
  const CPrintSettings& s = *Settings;
  const PagePlacement* p = s.GetPlacement(i);
  int marksX = MarksMargin(s, s.DpiX), marksY = MarksMargin(s, s.DpiY);
  // Without centring the poster starts just inside the marks margin.
  if (!s.AutoCenter || p == nullptr) return CPoint(marksX, marksY);
  double w, h;
  if (s.PageRange == 1) {
    CRect view = GetViewRect();
    w = view.Width() * p->Scale;
    h = view.Height() * p->Scale;
  } else {
    w = p->Width * p->Scale;
    h = p->Height * p->Scale;
  }
  int across = std::max(1, p->TilesAcross), down = std::max(1, p->TilesDown);
  // The view rectangle is in printer pixels already; page sizes are points.
  int contentW = std::max(0, static_cast<int>(std::floor(w + 0.5)));
  int contentH = std::max(0, static_cast<int>(std::floor(h + 0.5)));
  if (s.PageRange != 1) {
    contentW = PointsToPixels(static_cast<float>(contentW), s.DpiX);
    contentH = PointsToPixels(static_cast<float>(contentH), s.DpiY);
  }
  // The overlaps repeat page content on neighbouring tiles, so they add to the width to be
  // centred.
  contentW += OverlapPixels(s, s.DpiX) * (across - 1);
  contentH += OverlapPixels(s, s.DpiY) * (down - 1);
  CSize gaps = GetGapTotals();
  // The content is centred over the printable span of all tiles, counting one 0.2 in of marks per
  // tile. For example, 2 across at 5100 with 75 offsets, content 9000 and overlap 150 give (10200
  // - 300 - 9150) / 2 = 375.
  int x = (s.PaperWidth * across - 2 * s.OffsetX * across - gaps.cx - 2 * InchesToPixels(s.MarginX, s.DpiX) - contentW -
           (marksX ? InchesToPixels(0.2, s.DpiX) * across : 0)) /
          2;
  int y = (s.PaperHeight * down - 2 * s.OffsetY * down - gaps.cy - 2 * InchesToPixels(s.MarginY, s.DpiY) - contentH -
           (marksY ? InchesToPixels(0.2, s.DpiY) * down : 0)) /
          2;
  return CPoint(x, y);
}

CRect CPrintJob::GetTileContentRect(int i, int tile) const {
  const CPrintSettings& s = *Settings;
  const PagePlacement* p = s.GetPlacement(i);
  if (p == nullptr) return CRect();
  int across = std::max(1, p->TilesAcross);
  int column = (tile - p->FirstTile) % across, row = (tile - p->FirstTile) / across;
  int marksX = MarksMargin(s, s.DpiX), marksY = MarksMargin(s, s.DpiY);
  // Each further column shifts the page by the printable width less the overlap and both marks
  // margins. For example, 4950 - 150 gives 4800, so column 2 starts 9600 pixels further into the
  // page.
  int stepX = s.PaperWidth - 2 * s.OffsetX - OverlapPixels(s, s.DpiX) - 2 * marksX;
  int stepY = s.PaperHeight - 2 * s.OffsetY - OverlapPixels(s, s.DpiY) - 2 * marksY;
  CPoint offset = GetPosterOffset(i);
  double left = offset.x, top = offset.y;
  if (s.PageRange == 1) {
    CRect view = GetViewRect();
    left -= view.left * p->Scale;
    top -= view.top * p->Scale;
  }
  left -= static_cast<double>(stepX) * column;
  top -= static_cast<double>(stepY) * row;
  int w = PointsToPixels(p->Width, s.DpiX), h = PointsToPixels(p->Height, s.DpiY);
  return CRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + w * p->Scale),
               static_cast<int>(top + h * p->Scale));
}

int CPrintJob::CountSheets() {
  CPrintSettings& s = *Settings;
  // For posters, the sheets are tiles. Each placement gets the running total as its FirstTile,
  // which GetPlacementRect and GetTileContentRect rely on. Blanks get no tiles and no FirstTile.
  if (s.PageScaleType == 5) {
    int total = 0;
    for (PagePlacement* p : s.Placements) {
      if (p->PageIndex < 0) continue;
      p->FirstTile = total;
      total += std::max(1, p->TilesAcross) * std::max(1, p->TilesDown);
    }
    return total;
  }
  if (s.PageRange == 1 || s.PageRange == 2) return s.GetPlacementCount() > 0 ? 1 : 0;
  int per = s.GetFacingCount(2);
  if (per < 1) return 0;
  // Rounded up. For example, 7 placements at 4 per sheet make 2 sheets.
  return (s.GetPlacementCount() + per - 1) / per;
}

void CPrintJob::BuildBooklet(int orientation) {
  if (orientation != 1 && orientation != 2) return;
  CPrintSettings& s = *Settings;
  // Unlike FilterPlacements, page range 4 is not filtered here.
  if (s.PageRange == 0 || s.PageRange == 3) FilterOddEven(s);
  int count = s.GetPlacementCount();
  if (count == 1) {
    s.InsertBlankPlacement(s.Binding == 0 ? 1 : 0);
    return;
  }
  if (count == 0) return;
  while (s.GetPlacementCount() % 4 != 0) s.AppendPlacement(-1);
  count = s.GetPlacementCount();
  std::vector<PagePlacement*> copy = s.Placements;
  s.Placements.clear();
  // Pairs the k-th placement from the front with the k-th from the back, swapping the pair's order
  // on alternate pairs. For example, with 8 placements and Binding 0, the pairs are (0,7), (6,1),
  // (2,5), (4,3); Binding 1 gives (7,0), (1,6), (5,2), (3,4). Only pointers are rearranged, so
  // every placement object is kept.
  for (int k = 0; k < count / 2; ++k) {
    PagePlacement* front = copy[static_cast<size_t>(k)];
    PagePlacement* back = copy[static_cast<size_t>(count - 1 - k)];
    bool backFirst = s.Binding == 1 ? k % 2 == 0 : k % 2 == 1;
    s.Placements.push_back(backFirst ? back : front);
    s.Placements.push_back(backFirst ? front : back);
  }
  if (s.BookletSubset == 1 || s.BookletSubset == 2) {
    int pairs = count / 2;
    // Pairs are counted from the end of the list (the front sides are the 2nd, 4th, ... from the
    // end), and removed from the end first so that the pairs before keep their places.
    for (int fromEnd = 1; fromEnd <= pairs; ++fromEnd) {
      bool odd = fromEnd % 2 == 1;
      if ((s.BookletSubset == 1 && odd) || (s.BookletSubset == 2 && !odd)) {
        // For example, with 4 pairs, subset 1 removes pairs 3 and 1 and subset 2 removes pairs 2
        // and 0.
        int pair = pairs - fromEnd;
        // The higher index goes first, so the lower one is still at pair × 2 when it is removed.
        s.RemovePlacement(pair * 2 + 1);
        s.RemovePlacement(pair * 2);
      }
    }
  }
}

CRect CPrintJob::GetViewRect() const {
  const CPrintSettings& s = *Settings;
  const PagePlacement* p = s.GetPlacement(0);
  IQndCore_Page* page = p ? Holder->GetPage(p->PageIndex) : nullptr;
  if (page == nullptr) return CRect();
  // Maps the page-space view into device pixels through the display matrix of placement 0, at its
  // unscaled pixel size and turn. Without a page or a matrix the result is an empty rectangle.
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix == nullptr) return CRect();
  page->GetDisplayMatrix(matrix, 0, 0, PointsToPixels(p->Width, s.DpiX), PointsToPixels(p->Height, s.DpiY),
                         p->Rotation);
  float left = ViewRect.left, bottom = ViewRect.bottom, right = ViewRect.right, top = ViewRect.top;
  matrix->TransformRect(left, bottom, right, top);
  matrix->Release();
  // Device space: y grows downwards, so the box's "bottom" is the top edge.
  CRect r(static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(right), static_cast<int>(top));
  r.NormalizeRect();
  return r;
}

CRect CPrintJob::GetViewClipRect() const {
  const CPrintSettings& s = *Settings;
  const PagePlacement* p = s.GetPlacement(0);
  if (p == nullptr || p->PageIndex < 0) return CRect();
  CRect view = GetViewRect();
  CPoint c = GetCenterOffset(p->Sheet);
  // A negative centring offset is clamped at 0 so the clip starts on the sheet.
  int x = std::max<int>(0, c.x), y = std::max<int>(0, c.y);
  return CRect(x, y, x + static_cast<int>(view.Width() * p->Scale), y + static_cast<int>(view.Height() * p->Scale));
}

int CPrintJob::MatchPaper(const CString& printer, int page) {
  // Turns points into tenths of a millimetre rounded to whole millimetres, the unit of
  // DC_PAPERSIZE. For example, 612 pt is 21.59 cm; adding 0.05 gives 21.64, and 216.4 truncates to
  // 216, so the result is 2160.
  auto tenths = [](float points) { return static_cast<int>((points / 72 * 2.54 + 0.05) * 10) * 10; };
  int pageW = tenths(Holder->GetPageWidth(page)), pageH = tenths(Holder->GetPageHeight(page));
  CPrinterEntry* entry = Printers ? Printers->GetPrinterEntry(printer) : nullptr;
  const wchar_t* port = entry && entry->info ? entry->info->pPortName : nullptr;
  // With no output buffer the call returns the number of papers. The second pair of calls must
  // return the same count, or there is no match.
  int count = ::DeviceCapabilitiesW(printer, port, DC_PAPERS, nullptr, nullptr);
  if (count <= 0) return -1;
  std::vector<WORD> codes(static_cast<size_t>(count));
  std::vector<POINT> sizes(static_cast<size_t>(count));
  if (::DeviceCapabilitiesW(printer, port, DC_PAPERS, reinterpret_cast<LPWSTR>(codes.data()), nullptr) != count ||
      ::DeviceCapabilitiesW(printer, port, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()), nullptr) != count)
    return -1;
  bool pagePortrait = pageW <= pageH;
  int winner = -1;
  double best = 0;
  std::vector<int> fallbacks;
  for (int i = 0; i < count; ++i) {
    // Paper sizes are rounded to whole millimetres too. For example, 2159 becomes 2160, so a
    // 612-pt width matches it exactly.
    int paperW = static_cast<int>(sizes[i].x / 10.0 + 0.5) * 10, paperH = static_cast<int>(sizes[i].y / 10.0 + 0.5) * 10;
    bool same = (paperW <= paperH) == pagePortrait;
    // The paper is compared in the page's orientation, so a landscape paper is measured against
    // the page's swapped sides.
    double dx = same ? paperW - pageW : paperW - pageH, dy = same ? paperH - pageH : paperH - pageW;
    // Papers smaller in both directions are kept aside and used only when nothing else fits.
    if (dx < 0 && dy < 0) {
      fallbacks.push_back(i);
      continue;
    }
    // A paper short in one direction is accepted only when the other direction matches exactly.
    if ((dx < 0 && std::fabs(dy) > 0.00001) || (dy < 0 && std::fabs(dx) > 0.00001)) continue;
    double distance = std::sqrt(dx * dx + dy * dy);
    // An exact match ends the search at once; otherwise the nearest paper by distance wins.
    if (distance == 0) {
      winner = i;
      break;
    }
    if (winner < 0 || distance < best) {
      winner = i;
      best = distance;
    }
  }
  if (winner < 0) {
    for (int i : fallbacks) {
      bool same = (sizes[i].x <= sizes[i].y) == pagePortrait;
      // The fallbacks are measured with unrounded paper sizes.
      double dx = same ? sizes[i].x - pageW : sizes[i].x - pageH, dy = same ? sizes[i].y - pageH : sizes[i].y - pageW;
      double distance = std::sqrt(dx * dx + dy * dy);
      if (winner < 0 || distance < best) {
        winner = i;
        best = distance;
      }
    }
  }
  if (winner < 0) return -1;
  // The chosen paper code is stored for the page as well as returned; -1 means no code was stored.
  Holder->SetPaperCode(page, codes[static_cast<size_t>(winner)]);
  return codes[static_cast<size_t>(winner)];
}

void CPrintJob::ReleasePageIfLast(int page, int placement) {
  // Only later placements are checked, so the page is released at its last use in list order. A
  // negative placement always releases it.
  if (placement >= 0) {
    for (int k = placement + 1; k < Settings->GetPlacementCount(); ++k)
      if (Settings->GetPlacement(k)->PageIndex == page) return;
  }
  Holder->ReleasePage(page);
}
