/*
 * Draws the Print dialog's sheet preview, a static control that renders each selected page
 * placement into a band bitmap through the core's progressive renderer. Refresh recomputes each
 * placement's preview scale and marks a rebuild. The next paint then recreates the backing bitmap,
 * calls StartRenders and starts a timer; each tick continues the unfinished renders for one step
 * and repaints. Layout rectangles from the dialog are in printable-area printer pixels, and
 * GetMapping or, on a turned sheet, ToTurnedBand maps them to preview pixels. In poster mode the
 * mouse hovers over and selects tiles, and a double click zooms into the selected tile and back
 * out.
 */
#include "print/PrintPreview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "print/PrintDlg.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"

namespace {

const UINT_PTR kRenderTimer = 1;
const uint32_t kRenderStepMs = 70;
const COLORREF kFrameColour = 0x666666;
const COLORREF kGridColour = 0x969696;
const COLORREF kHoverColour = 0x808080;
const COLORREF kSelectColour = 0x606060;

// The overlap setting in printer pixels at the given dpi, through ConvertUnit and PointsToPixels.
int OverlapPrinterPixels(const CPrintSettings& s, int dpi) {
  return CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), dpi);
}

// Outlines r without filling it, because the null brush leaves the interior as drawn.
void FrameRect(HDC dc, const CRect& r, COLORREF colour, int width, int style) {
  HPEN pen = ::CreatePen(style, width, colour);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

}  // namespace

// One page being rendered: the record with its core objects, where its band goes in the preview,
// and the pause object its steps run under.
struct CPrintPreviewStatic::Render {
  // finished becomes true once Start or Continue returns status 2 or 3; until then the timer keeps
  // calling Continue.
  CPageRenderRecord record;
  CPrintPause pause;
  bool finished = false;
};

CPrintPreviewStatic::CPrintPreviewStatic() {
  m_white = ::CreateSolidBrush(0xFFFFFF);
  m_font = ::CreateFontW(11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, L"Tahoma");
}

CPrintPreviewStatic::~CPrintPreviewStatic() {
  // The renders go first; their band bitmaps are separate from the backing bitmap deleted next.
  DestroyRenders();
  if (m_bitmapDC != nullptr) {
    ::SelectObject(m_bitmapDC, m_oldBitmap);
    ::DeleteDC(m_bitmapDC);
  }
  if (m_bitmap != nullptr) ::DeleteObject(m_bitmap);
  ::DeleteObject(m_white);
  ::DeleteObject(m_font);
}

void CPrintPreviewStatic::Attach(CPrintDlg* dialog, CPrintSettings* settings) {
  m_dialog = dialog;
  m_settings = settings;
  // Without SS_NOTIFY a static control is transparent to the mouse, and WindowProc would receive
  // no mouse messages.
  if (m_hWnd != nullptr) ModifyStyle(0, SS_NOTIFY);
}

CRect CPrintPreviewStatic::GetPreviewRect() {
  CRect r;
  GetClientRect(&r);
  // One pixel is kept free on every side of the client area.
  r.DeflateRect(1, 1);
  return r;
}

// Throughout this file, PageScaleType 5 is the poster layout.
bool CPrintPreviewStatic::IsPoster() const { return m_settings != nullptr && m_settings->PageScaleType == 5; }

int CPrintPreviewStatic::PosterTileCount() const {
  // Counts below 1 are taken as 1, so an unset grid counts as one tile.
  return std::max(1, m_settings->TilesAcross) * std::max(1, m_settings->TilesDown);
}

void CPrintPreviewStatic::Refresh() {
  if (m_settings == nullptr || m_dialog == nullptr) return;
  CPrintSettings& s = *m_settings;
  // The band follows the sheet the dialog shows now, not the one of its last paint.
  m_dialog->UpdateSheetSize();
  CRect preview = GetPreviewRect();
  // The paper in preview pixels is printer pixels / printer dpi × preview dpi. The ratio fits that
  // paper into the preview rectangle: a 1000×1400 paper in a 500×560 rectangle gives min(0.5, 0.4)
  // = 0.4.
  double paperW = s.DpiX > 0 ? static_cast<double>(s.PaperWidth) / s.DpiX * s.PreviewDpiX : 0;
  double paperH = s.DpiY > 0 ? static_cast<double>(s.PaperHeight) / s.DpiY * s.PreviewDpiY : 0;
  double ratio = paperW > 0 && paperH > 0 ? std::min(preview.Width() / paperW, preview.Height() / paperH) : 0;
  // On the turned band the paper lies the other way.
  double turnedRatio = paperW > 0 && paperH > 0 ? std::min(preview.Width() / paperH, preview.Height() / paperW) : 0;
  CRect band;
  bool turned = GetTurnedBand(&band) != 0;
  // Unselected placements and placements without a page (PageIndex < 0) keep their scales.
  for (PagePlacement* p : s.Placements) {
    if (!p->Selected || p->PageIndex < 0) continue;
    // The band shows the printed sheet turned: the view keeps the scale it prints at, which is
    // its fit on the sheet turned.
    double viewScale = 0;
    switch (s.PageScaleType) {
      // Size options start from the fitted sheet: option 0 takes the fit as it is, and option 4
      // multiplies it by CustomScale.
      case 0:
        p->PreviewScale = ratio;
        viewScale = turnedRatio;
        break;
      case 4:
        p->PreviewScale = ratio * s.CustomScale;
        viewScale = turnedRatio * s.CustomScale;
        break;
      // Poster placements use the dialog's zoom, multiplied by CustomScale only while the
      // placement is tiled.
      case 5:
        p->PreviewScale = p->Tiled ? s.PreviewZoom * s.CustomScale : s.PreviewZoom;
        break;
      case 1:
      case 2:
        // In PageRange 1 both options use the dialog's view fit; otherwise each placement gets its
        // own fit scale.
        if (s.PageRange == 1) {
          double fit = m_dialog->GetViewFitScale();
          p->PreviewScale = ratio * fit;
          viewScale = turnedRatio * fit;
        } else {
          p->PreviewScale = ratio * m_dialog->GetFitScale(p);
        }
        break;
      default:
        p->PreviewScale = ratio * m_dialog->GetFitScale(p);
        break;
    }
    // viewScale stays 0 for a poster, for other types, and for options 1 and 2 outside PageRange
    // 1. GetTurnedBand returns 0 for all of these, so turned is false and the 0 is never used.
    p->PreviewViewScale = turned ? viewScale : p->PreviewScale;
  }
  m_dialog->ComputeScales();
  // The renders are not restarted here: the next Paint sees the flag, rebuilds the backing bitmap
  // and starts them.
  m_rebuildPending = 1;
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
}

int CPrintPreviewStatic::ComputePosterTiles(PagePlacement* p) {
  CPrintSettings& s = *m_settings;
  CPrinterEntry* entry = m_dialog->GetSelectedPrinterEntry();
  DEVMODEW* mode = entry != nullptr ? entry->devMode : nullptr;
  // With auto-rotate, the printer's orientation is first set to the settings' orientation and the
  // printer DC recreated, so the counts start from that paper.
  if (s.AutoRotate && mode != nullptr && mode->dmOrientation != s.Orientation) {
    mode->dmOrientation = static_cast<short>(s.Orientation);
    mode->dmFields |= DM_ORIENTATION;
    m_dialog->CreatePrinterDC();
  }
  // Without printer resolutions no tiles can be counted, and 0 tells the caller that the poster
  // failed.
  if (s.DpiX <= 0 || s.DpiY <= 0) return 0;
  auto toPreviewX = [&](int length) { return static_cast<double>(length) / s.DpiX * s.PreviewDpiX; };
  auto toPreviewY = [&](int length) { return static_cast<double>(length) / s.DpiY * s.PreviewDpiY; };
  // ox and oy hold both margins, the physical offset on each side, in preview pixels.
  double ox = 2 * toPreviewX(s.OffsetX), oy = 2 * toPreviewY(s.OffsetY);
  double pw = CPrintJob::PointsToPixels(p->Width, s.PreviewDpiX), ph = CPrintJob::PointsToPixels(p->Height, s.PreviewDpiY);
  double vx = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.PreviewDpiX);
  double vy = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.PreviewDpiY);
  int marks = s.Labels || s.CutMarks ? 1 : 0;
  // Cut marks or labels take 0.2 inch at preview dpi on each side, 0.4 inch per direction in all.
  double mx = s.PreviewDpiX * 0.2 * 2 * marks, my = s.PreviewDpiY * 0.2 * 2 * marks;
  // Tile counts on a paper of a x b; false when the paper leaves no room for a tile.
  auto counts = [&](double a, double b, int* across, int* down) {
    // The page scaled by CustomScale is what gets tiled.
    double sw = pw * s.CustomScale, sh = ph * s.CustomScale;
    // With TileOnlyLarge, a page that fits the paper unscaled keeps its own size and is not tiled.
    if (s.TileOnlyLarge && pw <= a && ph <= b) {
      sw = pw, sh = ph;
      p->Tiled = 0;
    }
    double x, y;
    // Each tile after the first adds its room less one overlap. With page 1000, overlap 50 and 300
    // of room before the overlap, tiles = ceil((1000 − 50) / (300 − 50)) = ceil(3.8) = 4. An
    // overlap that is not smaller than the page is ignored.
    if (vx < sw && vy < sh) {
      double roomX = a - ox - mx - vx, roomY = b - oy - my - vy;
      if (roomX <= 0 || roomY <= 0) return false;
      x = std::ceil((sw - vx) / roomX), y = std::ceil((sh - vy) / roomY);
    } else {
      double roomX = a - ox - mx, roomY = b - oy - my;
      if (roomX <= 0 || roomY <= 0) return false;
      x = std::ceil(sw / roomX), y = std::ceil(sh / roomY);
    }
    // A poster of more sheets than anyone prints is refused.
    if (x * y > 1000) return false;
    *across = static_cast<int>(x);
    *down = static_cast<int>(y);
    return true;
  };
  // Tiled is set before the first count, and the count may clear it for a page that fits.
  p->Tiled = 1;
  double paperW = toPreviewX(s.PaperWidth), paperH = toPreviewY(s.PaperHeight);
  int across = 1, down = 1;
  if (!counts(paperW, paperH, &across, &down)) return 0;
  // Auto-rotate also counts on the paper turned. A smaller sheet count wins and toggles the
  // printer between portrait (1) and landscape (2); otherwise Tiled is restored, since the turned
  // count may have cleared it.
  if (s.AutoRotate && mode != nullptr) {
    int tiled = p->Tiled;
    int ta = 0, td = 0;
    if (counts(paperH, paperW, &ta, &td) && ta * td < across * down) {
      across = ta, down = td;
      mode->dmOrientation = static_cast<short>(mode->dmOrientation == 1 ? 2 : 1);
      mode->dmFields |= DM_ORIENTATION;
      m_dialog->CreatePrinterDC();
    } else {
      p->Tiled = tiled;
    }
  }
  across = std::max(across, 1);
  down = std::max(down, 1);
  // The new counts are stored first, because CarrySelectionToGrid reads the old grid from
  // TileGridAcross and the new one from TilesAcross.
  if (across != s.TilesAcross || down != s.TilesDown) {
    s.TilesDown = down;
    s.TilesAcross = across;
    CarrySelectionToGrid();
  }
  p->TilesAcross = across;
  p->TilesDown = down;
  return 1;
}

void CPrintPreviewStatic::CarrySelectionToGrid() {
  CPrintSettings& s = *m_settings;
  // Without a selection or a recorded grid there is nothing to carry.
  if (s.SelectedTileX < 0 || s.SelectedTileY < 0 || s.TileGridAcross <= 0) return;
  // The selection keeps its row-major index, clamped to the last tile. Tile (2,1) of a 3-wide grid
  // is index 5; in a new 2×2 grid it is clamped to 3, which is (1,1).
  int index = s.SelectedTileY * s.TileGridAcross + s.SelectedTileX;
  index = std::min(index, s.TilesAcross * s.TilesDown - 1);
  s.SelectedTileX = index % s.TilesAcross;
  s.SelectedTileY = index / s.TilesAcross;
  s.TileGridAcross = s.TilesAcross;
  s.TileGridDown = s.TilesDown;
}

// ---- geometry -------------------------------------------------------------------------------------------

void CPrintPreviewStatic::GetMapping(double* kx, double* ky, double* originX, double* originY) {
  const CPrintSettings& s = *m_settings;
  CRect preview = GetPreviewRect();
  double w = s.PaperWidth, h = s.PaperHeight;
  // An unzoomed poster maps the whole tiled area onto the preview: tiles × paper less the shared
  // overlaps. Three tiles of 2400 with overlap 100 span 3·2400 − 2·100 = 7000.
  if (IsPoster() && !m_tileZoomed) {
    int ox = OverlapPrinterPixels(s, s.DpiX), oy = OverlapPrinterPixels(s, s.DpiY);
    w = static_cast<double>(s.PaperWidth) * s.TilesAcross - (s.TilesAcross - 1) * ox;
    h = static_cast<double>(s.PaperHeight) * s.TilesDown - (s.TilesDown - 1) * oy;
  }
  *kx = w > 0 ? preview.Width() / w : 0;
  *ky = h > 0 ? preview.Height() / h : 0;
  // Layout rectangles count from the printable area's corner.
  *originX = -s.OffsetX;
  *originY = -s.OffsetY;
}

int CPrintPreviewStatic::GetTurnedBand(CRect* band) {
  if (m_settings == nullptr || m_dialog == nullptr) return 0;
  const CPrintSettings& s = *m_settings;
  // Only the sizes of the Size page scale the view; a poster keeps its tile grid upright.
  bool sized = s.PageScaleType == 0 || s.PageScaleType == 1 || s.PageScaleType == 2 || s.PageScaleType == 4;
  const PagePlacement* p = s.GetPlacement(0);
  // The sheet turns only in PageRange 1, with auto-rotate on, a Size-page option and a first
  // placement that has a page.
  if (s.PageRange != 1 || !s.AutoRotate || !sized || p == nullptr || p->PageIndex < 0) return 0;
  // Only a view at least as wide as it is tall qualifies.
  if (CPrintJob::PointsToPixels(p->Width, s.PreviewDpiX) < CPrintJob::PointsToPixels(p->Height, s.PreviewDpiY)) return 0;
  double sheetW = m_dialog->SheetWidthInches, sheetH = m_dialog->SheetHeightInches;
  // Only a sheet that is portrait or square qualifies.
  if (sheetW <= 0 || sheetH <= 0 || sheetW > sheetH) return 0;
  // A view that prints upright (a landscape page's view that is not wide) would show on a turned
  // sheet that does not print: the sheet is turned only to bring a view printed a quarter turned
  // back upright.
  if (p->Rotation % 2 == 0) return 0;
  CRect preview = GetPreviewRect();
  // The band is the sheet laid sideways at full preview width, with height = width × sheet width /
  // sheet height. A preview 400 wide on an 8.5×11 sheet gives 309, centred vertically.
  int height = static_cast<int>(preview.Width() / sheetH * sheetW);
  if (height <= 0 || height > preview.Height()) return 0;
  band->left = preview.left;
  band->right = preview.right;
  band->top = preview.top + (preview.Height() - height) / 2;
  band->bottom = band->top + height;
  // A view turned a quarter back comes upright on the sheet turned a quarter forward.
  return p->Rotation == 3 ? 1 : 3;
}

CRect CPrintPreviewStatic::ToTurnedBand(const CRect& r, const CRect& band, int turn) const {
  const CPrintSettings& s = *m_settings;
  // The whole sheet: printable-area rectangles start at the physical offsets.
  double x0 = r.left + s.OffsetX, x1 = r.right + s.OffsetX, y0 = r.top + s.OffsetY, y1 = r.bottom + s.OffsetY;
  double left, right, top, bottom;
  // Turn 1 maps sheet (x, y) to band (PaperHeight − y, x), and turn 3 maps it to (y, PaperWidth −
  // x).
  if (turn == 1) {
    left = s.PaperHeight - y1, right = s.PaperHeight - y0, top = x0, bottom = x1;
  } else {
    left = y0, right = y1, top = s.PaperWidth - x1, bottom = s.PaperWidth - x0;
  }
  // The band spans the sheet's height across and its width down.
  double kx = s.PaperHeight > 0 ? static_cast<double>(band.Width()) / s.PaperHeight : 0;
  double ky = s.PaperWidth > 0 ? static_cast<double>(band.Height()) / s.PaperWidth : 0;
  // Coordinates are rounded to the nearest pixel by floor(v + 0.5).
  auto x = [&](double v) { return static_cast<int>(std::floor(band.left + v * kx + 0.5)); };
  auto y = [&](double v) { return static_cast<int>(std::floor(band.top + v * ky + 0.5)); };
  return CRect(x(left), y(top), x(right), y(bottom));
}

CRect CPrintPreviewStatic::GetPagePreviewRect(int i) {
  const CPrintSettings& s = *m_settings;
  CRect band;
  // On a turned band the placement's rectangle goes through ToTurnedBand; posters never take this
  // path, since GetTurnedBand does not turn them.
  if (int turn = GetTurnedBand(&band)) return ToTurnedBand(m_dialog->GetPlacementRect(i, -1), band, turn);
  double kx, ky, ox, oy;
  GetMapping(&kx, &ky, &ox, &oy);
  CRect r;
  if (IsPoster()) {
    const PagePlacement* p = s.GetPlacement(i);
    int tile = p != nullptr ? p->FirstTile : 0;
    // When zoomed into a poster, the rectangle is the selected tile's content: the placement's
    // first tile plus the selected tile's row-major index.
    if (m_tileZoomed && s.SelectedTileX >= 0) tile += s.SelectedTileY * std::max(1, p->TilesAcross) + s.SelectedTileX;
    r = m_dialog->GetTileContentRect(i, tile);
  } else {
    r = m_dialog->GetPlacementRect(i, -1);
  }
  CRect preview = GetPreviewRect();
  auto x = [&](double v) { return static_cast<int>(std::floor(preview.left + (v - ox) * kx + 0.5)); };
  auto y = [&](double v) { return static_cast<int>(std::floor(preview.top + (v - oy) * ky + 0.5)); };
  return CRect(x(r.left), y(r.top), x(r.right), y(r.bottom));
}

CRect CPrintPreviewStatic::GetTileRect(int column, int row) {
  const CPrintSettings& s = *m_settings;
  CRect preview = GetPreviewRect();
  double kx, ky, ox, oy;
  GetMapping(&kx, &ky, &ox, &oy);
  // The tiles split the preview less one overlap evenly, and each tile reaches one overlap
  // further, so neighbours share a strip vx wide. With width 600, vx 30 and 3 across, column 1
  // spans 190 to 410.
  int vx = static_cast<int>(OverlapPrinterPixels(s, s.DpiX) * kx), vy = static_cast<int>(OverlapPrinterPixels(s, s.DpiY) * ky);
  int lx = preview.Width() - vx, ly = preview.Height() - vy;
  int across = std::max(1, s.TilesAcross), down = std::max(1, s.TilesDown);
  return CRect(column * lx / across + preview.left, row * ly / down + preview.top,
               lx * (column + 1) / across + vx + preview.left, ly * (row + 1) / down + vy + preview.top);
}

CPoint CPrintPreviewStatic::TileAt(CPoint point) {
  const CPrintSettings& s = *m_settings;
  CRect preview = GetPreviewRect();
  double kx, ky, ox, oy;
  GetMapping(&kx, &ky, &ox, &oy);
  int vx = static_cast<int>(OverlapPrinterPixels(s, s.DpiX) * kx), vy = static_cast<int>(OverlapPrinterPixels(s, s.DpiY) * ky);
  int x = point.x - preview.left, y = point.y - preview.top;
  // A point outside the preview gives (-1, -1), which callers read as no tile.
  if (x < 0 || y < 0 || x >= preview.Width() || y >= preview.Height()) return CPoint(-1, -1);
  int across = std::max(1, s.TilesAcross), down = std::max(1, s.TilesDown);
  // This inverts GetTileRect's left edges, and points in the first overlap strip fall in column 0.
  // With width 600, vx 30 and 3 across, x = 300 gives 270·3/570 = 1.
  int column = x < vx ? 0 : (x - vx) * across / std::max(1, preview.Width() - vx);
  int row = y < vy ? 0 : (y - vy) * down / std::max(1, preview.Height() - vy);
  return CPoint(std::min(column, across - 1), std::min(row, down - 1));
}

// ---- renders -------------------------------------------------------------------------------------------

void CPrintPreviewStatic::DestroyRenders() {
  for (Render* r : m_records) {
    // delete runs the record's destructor, which releases whatever is still set.
    if (r->record.Renderer != nullptr || r->record.Context != nullptr) r->record.ReleaseAll();
    delete r;
  }
  m_records.clear();
}

void CPrintPreviewStatic::StartRenders() {
  DestroyRenders();
  CPrintSettings& s = *m_settings;
  CRect preview = GetPreviewRect();
  double kx, ky, ox, oy;
  GetMapping(&kx, &ky, &ox, &oy);
  CRect band;
  int turn = GetTurnedBand(&band);
  // Where a printable-area rectangle lies in the preview.
  auto onPreview = [&](const CRect& r) {
    if (turn) return ToTurnedBand(r, band, turn);
    return CRect(static_cast<int>(preview.left + (r.left - ox) * kx), static_cast<int>(preview.top + (r.top - oy) * ky),
                 static_cast<int>(preview.left + (r.right - ox) * kx), static_cast<int>(preview.top + (r.bottom - oy) * ky));
  };
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    PagePlacement* p = s.GetPlacement(i);
    if (!p->Selected || p->PageIndex < 0) continue;
    CRect rect = GetPagePreviewRect(i);
    // What the sheet can show of the page: its printable part (a poster tile's, when zoomed).
    CRect clip;
    if (IsPoster() && m_tileZoomed) {
      // A zoomed poster shows only the selected tile's part, and negative selection indices count
      // as 0.
      int tile = p->FirstTile + std::max(0, s.SelectedTileY) * std::max(1, p->TilesAcross) + std::max(0, s.SelectedTileX);
      clip = onPreview(m_dialog->GetPlacementRect(i, tile));
    } else if (IsPoster()) {
      clip = preview;
    } else {
      // The printable area in printable-area coordinates is the paper less the offset on both
      // sides.
      clip = onPreview(CRect(0, 0, s.PaperWidth - 2 * s.OffsetX, s.PaperHeight - 2 * s.OffsetY));
      // A grid page keeps to its own cell; the current view prints only the view.
      clip.IntersectRect(clip, rect);
      if (s.PageRange == 1) clip.IntersectRect(clip, onPreview(m_dialog->GetViewClipRect()));
    }
    // Nothing is drawn outside the band on a turned sheet, nor outside the preview.
    clip.IntersectRect(clip, turn ? band : preview);
    CRect visible;
    if (!visible.IntersectRect(rect, clip) || visible.IsRectEmpty()) {
      // With MultiPage 0 only the first selected placement is tried, so if it is not visible the
      // loop ends.
      if (s.MultiPage == 0) break;
      continue;
    }
    IQndCore_Page* page = m_dialog->Holder->GetPage(p->PageIndex);
    // A page the holder cannot supply is skipped before anything is created for it.
    if (page == nullptr) continue;
    std::unique_ptr<Render> r(new Render);
    CPageRenderRecord& rec = r->record;
    rec.Page = page;
    rec.PageIndex = p->PageIndex;
    rec.BandLeft = visible.left;
    rec.BandTop = visible.top;
    // PrepareRender and FinishRender bracket each use of the page: here around setup and the first
    // step, and in OnTimerTick around each Continue.
    page->PrepareRender();
    // The matrix starts as the identity. GetDisplayMatrix then places the whole page rectangle
    // relative to the band's corner, so the band holds only the visible part.
    rec.DisplayMatrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
    rec.Context = DERIR_NewRenderContext();
    rec.BandBitmap = DERIR_NewDIBitmap(0, visible.Width(), visible.Height());
    rec.RasterDevice = DERIR_CreateVedaDevice();
    rec.Renderer = DERIR_NewProgressiveRenderer();
    // If any core object is missing, the Render goes out of scope with the unique_ptr, and its
    // record's destructor releases what was created.
    if (rec.DisplayMatrix == nullptr || rec.Context == nullptr || rec.BandBitmap == nullptr || rec.RasterDevice == nullptr ||
        rec.Renderer == nullptr) {
      page->FinishRender();
      continue;
    }
    // On the turned band the sheet's turn brings the page back upright.
    page->GetDisplayMatrix(rec.DisplayMatrix, rect.left - visible.left, rect.top - visible.top, rect.Width(), rect.Height(),
                           turn ? 0 : p->Rotation);
    // With PrintWhat 3 the page's content is not appended, but AddAnnotations still runs.
    if (s.PrintWhat != 3) rec.Context->AppendPage(page, rec.DisplayMatrix);
    m_dialog->AddAnnotations(&rec, page, rec.Context, rec.DisplayMatrix);
    // The band is cleared before the first step, so parts not yet rendered show that fill.
    rec.BandBitmap->Clear(0xFFFFFFFF);
    rec.RasterDevice->Attach(rec.BandBitmap);
    QndCore_RenderOptions options = {s.Gray, 0xFFFFFF, 0, 0x80000008u};
    r->pause.Start(kRenderStepMs);
    // The first step runs at once; statuses 2 and 3 end the render, and any other status leaves it
    // to the timer.
    int status = rec.Renderer->Start(rec.Context, rec.RasterDevice, &options, &r->pause, 0);
    r->finished = status == 2 || status == 3;
    page->FinishRender();
    // Ownership passes to m_records, and DestroyRenders deletes the record.
    m_records.push_back(r.release());
    if (s.MultiPage == 0) break;
  }
}

int CPrintPreviewStatic::IsRendering() const {
  // A pending rebuild counts as rendering, because the next paint will start new renders.
  if (m_rebuildPending) return 1;
  for (const Render* r : m_records)
    if (!r->finished) return 1;
  return 0;
}

void CPrintPreviewStatic::OnTimerTick() {
  // With a rebuild due, the current renders are stale and the timer stops; Paint restarts the
  // timer after StartRenders.
  if (m_rebuildPending) {
    KillTimer(kRenderTimer);
    return;
  }
  // Unfinished renders continue from the last record back, each with a fresh step of
  // kRenderStepMs.
  for (size_t k = m_records.size(); k-- > 0;) {
    Render* r = m_records[k];
    if (!r->finished) {
      r->pause.Start(kRenderStepMs);
      r->record.Page->PrepareRender();
      int status = r->record.Renderer->Continue(&r->pause);
      r->record.Page->FinishRender();
      r->finished = status == 2 || status == 3;
    }
  }
  bool pending = false;
  for (Render* r : m_records) pending = pending || !r->finished;
  if (!pending) KillTimer(kRenderTimer);
  // The whole control is repainted at once, so the bands rendered so far appear after every tick.
  Invalidate(FALSE);
  UpdateWindow();
}

// ---- painting ------------------------------------------------------------------------------------------

void CPrintPreviewStatic::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  CRect preview = GetPreviewRect();
  if (m_settings != nullptr && m_dialog != nullptr && m_dialog->PrintersReady && preview.Width() > 0 &&
      preview.Height() > 0) {
    // The backing bitmap is remade and the renders restarted when a rebuild is pending, on the
    // first paint, or when the client size has changed.
    if (m_rebuildPending || m_bitmap == nullptr || m_bitmapSize != client.Size()) {
      if (m_bitmapDC == nullptr) m_bitmapDC = ::CreateCompatibleDC(dc);
      if (m_bitmap != nullptr) {
        ::SelectObject(m_bitmapDC, m_oldBitmap);
        ::DeleteObject(m_bitmap);
      }
      m_bitmap = ::CreateCompatibleBitmap(dc, client.Width(), client.Height());
      m_bitmapSize = client.Size();
      m_oldBitmap = ::SelectObject(m_bitmapDC, m_bitmap);
      ::FillRect(m_bitmapDC, &client, m_white);
      m_rebuildPending = 0;
      StartRenders();
      // A 0 ms timer, so the first Continue runs as soon as the message loop reaches WM_TIMER.
      SetTimer(kRenderTimer, 0, nullptr);
    }
    // The pages as far as they are rendered.
    for (Render* r : m_records) {
      IQndCore_Bitmap* band = r->record.BandBitmap;
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = band->GetWidth();
      // Bands are copied on every paint, finished or not, and are read as top-down 24-bit DIBs
      // because of the negative height.
      info.bmiHeader.biHeight = -band->GetHeight();
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 24;
      info.bmiHeader.biCompression = BI_RGB;
      ::SetDIBitsToDevice(m_bitmapDC, r->record.BandLeft, r->record.BandTop, band->GetWidth(), band->GetHeight(), 0, 0, 0,
                          band->GetHeight(), band->GetBuffer(), &info, DIB_RGB_COLORS);
    }
    // Borders and the poster grid go on a copy made for this paint, so the backing bitmap holds
    // only page content and hover marks do not pile up.
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP frame = ::CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ old = ::SelectObject(memory, frame);
    ::FillRect(memory, &client, m_white);
    ::BitBlt(memory, 0, 0, client.Width(), client.Height(), m_bitmapDC, 0, 0, SRCCOPY);
    const CPrintSettings& s = *m_settings;
    if (s.PrintBorder) {
      for (int i = 0; i < s.GetPlacementCount(); ++i) {
        const PagePlacement* p = s.GetPlacement(i);
        if (!p->Selected || p->PageIndex < 0) continue;
        CRect r = GetPagePreviewRect(i);
        // Each page gets a 1-pixel black border on its preview rectangle.
        FrameRect(memory, r, 0, 1, PS_SOLID);
        if (s.MultiPage == 0) break;
      }
    }
    // The grid is drawn only over the whole poster, never in a zoomed tile.
    if (IsPoster() && !m_tileZoomed) DrawPosterGrid(memory);
    ::BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    // The outer frame lies around the control, on the dialog: a static control paints with its
    // parent's clipping.
    CRect outer = client;
    outer.InflateRect(3, 3);
    FrameRect(dc, outer, RGB(0x66, 0x66, 0x66), 2, PS_INSIDEFRAME);
    ::SelectObject(memory, old);
    ::DeleteObject(frame);
    ::DeleteDC(memory);
  } else {
    ::FillRect(dc, &client, m_white);
  }
  ::EndPaint(m_hWnd, &ps);
}

void CPrintPreviewStatic::DrawPosterGrid(HDC dc) {
  const CPrintSettings& s = *m_settings;
  // A single tile needs no grid.
  if (PosterTileCount() <= 1) return;
  CRect preview = GetPreviewRect();
  double kx, ky, ox, oy;
  GetMapping(&kx, &ky, &ox, &oy);
  int vx = static_cast<int>(OverlapPrinterPixels(s, s.DpiX) * kx), vy = static_cast<int>(OverlapPrinterPixels(s, s.DpiY) * ky);
  HPEN pen = ::CreatePen(PS_DOT, 1, kGridColour);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::SetBkMode(dc, TRANSPARENT);
  // Grid lines lie on GetTileRect's left edges, i·(width − vx)/across; the overlap strips
  // themselves are not drawn.
  for (int i = 1; i < s.TilesAcross; ++i) {
    int x = preview.left + (preview.Width() - vx) * i / s.TilesAcross;
    ::MoveToEx(dc, x, preview.top, nullptr);
    ::LineTo(dc, x, preview.bottom);
  }
  for (int j = 1; j < s.TilesDown; ++j) {
    int y = preview.top + (preview.Height() - vy) * j / s.TilesDown;
    ::MoveToEx(dc, preview.left, y, nullptr);
    ::LineTo(dc, preview.right, y);
  }
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  // A marked tile gets a dotted outline on its rectangle and a solid one a pixel outside it;
  // negative coordinates mean no tile.
  auto mark = [&](int x, int y, COLORREF outer) {
    if (x < 0 || y < 0) return;
    CRect r = GetTileRect(x, y);
    FrameRect(dc, r, kGridColour, 1, PS_DOT);
    r.InflateRect(1, 1);
    FrameRect(dc, r, outer, 1, PS_SOLID);
  };
  mark(s.SelectedTileX, s.SelectedTileY, kSelectColour);
  // Hover is drawn after the selection, so it wins where the two meet.
  mark(s.HoverTileX, s.HoverTileY, kHoverColour);
}

// ---- poster interaction --------------------------------------------------------------------------------

void CPrintPreviewStatic::OnMouseMoveAt(CPoint point) {
  // Hover applies only to an unzoomed poster of several tiles.
  if (!IsPoster() || PosterTileCount() <= 1 || m_tileZoomed) return;
  // Leave tracking is requested once per entry; OnMouseLeaveHere clears m_mouseTracked, so the
  // next move requests it again.
  if (!m_mouseTracked) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_mouseTracked = 1;
  }
  CPrintSettings& s = *m_settings;
  CPoint tile = TileAt(point);
  if (tile.x == s.HoverTileX && tile.y == s.HoverTileY) return;
  if (s.HoverTileX >= 0) {
    CRect old = GetTileRect(s.HoverTileX, s.HoverTileY);
    // Inflated by 2 so that the old tile's solid outline, drawn outside the tile, is repainted as
    // well.
    old.InflateRect(2, 2);
    InvalidateRect(&old, FALSE);
  }
  s.HoverTileX = tile.x;
  s.HoverTileY = tile.y;
  if (tile.x >= 0) {
    CRect now = GetTileRect(tile.x, tile.y);
    now.InflateRect(2, 2);
    InvalidateRect(&now, FALSE);
  }
}

void CPrintPreviewStatic::OnMouseLeaveHere() {
  m_mouseTracked = 0;
  if (m_settings == nullptr) return;
  m_settings->HoverTileX = m_settings->HoverTileY = -1;
  Invalidate(FALSE);
}

void CPrintPreviewStatic::OnClickAt(CPoint point) {
  if (!IsPoster() || PosterTileCount() <= 1 || m_tileZoomed) return;
  CPrintSettings& s = *m_settings;
  CPoint tile = TileAt(point);
  if (tile.x < 0) return;
  // The first selection records the grid it was made in, which CarrySelectionToGrid later maps
  // from.
  if (s.TileGridAcross == 0) {
    s.TileGridAcross = s.TilesAcross;
    s.TileGridDown = s.TilesDown;
  }
  if (tile.x == s.SelectedTileX && tile.y == s.SelectedTileY) return;
  if (s.SelectedTileX >= 0) {
    CRect old = GetTileRect(s.SelectedTileX, s.SelectedTileY);
    old.InflateRect(2, 2);
    InvalidateRect(&old, FALSE);
  }
  s.SelectedTileX = tile.x;
  s.SelectedTileY = tile.y;
  CRect now = GetTileRect(tile.x, tile.y);
  now.InflateRect(2, 2);
  InvalidateRect(&now, FALSE);
}

void CPrintPreviewStatic::OnDoubleClickAt(CPoint point) {
  if (!IsPoster() || PosterTileCount() <= 1) return;
  // Outside a zoom, the double click first selects the tile under it, and without a selection
  // there is nothing to zoom into; inside a zoom it always zooms back out.
  if (!m_tileZoomed) OnClickAt(point);
  if (!m_tileZoomed && m_settings->SelectedTileX < 0) return;
  m_tileZoomed = !m_tileZoomed;
  m_dialog->RefreshPreview();
}

LRESULT CPrintPreviewStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    // The background is never erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kRenderTimer) {
        OnTimerTick();
        return 0;
      }
      // Other timers go to the default handling.
      break;
    case WM_MOUSEMOVE:
      OnMouseMoveAt(CPoint(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeaveHere();
      return 0;
    case WM_LBUTTONDOWN:
      OnClickAt(CPoint(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClickAt(CPoint(lParam));
      return 0;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
