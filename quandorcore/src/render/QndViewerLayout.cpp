// The viewer's layout: page sizes, rows, scales of the zoom modes and the anchors that keep a
// place on a page through a change of layout.
#include <algorithm>
#include <cmath>
#include <limits>

#include "document/QndPageImpl.h"
#include "render/QndViewerImpl.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

namespace qndcore {

namespace {

// Rows of facing pages hold at most this many (a facing value from a caller is only a wish).
constexpr int kMaxColumns = 64;

// Non-finite scales (NaN or infinite) fall back to 1; any other scale is clamped to the range
// QNDCORE_MIN_SCALE..QNDCORE_MAX_SCALE.
float ClampScale(float s) {
  if (!std::isfinite(s)) return 1.0f;
  return std::min(QNDCORE_MAX_SCALE, std::max(QNDCORE_MIN_SCALE, s));
}

// A side that is not finite or not positive takes the fallback unchanged; any other is clamped to
// kMinPageSide..kMaxPageSide, so 0.2 becomes 1 and 20000 becomes 14400.
float ClampSide(float v, float fallback) {
  if (!std::isfinite(v) || v <= 0) return fallback;
  return std::min(Viewer::kMaxPageSide, std::max(Viewer::kMinPageSide, v));
}

// Rounds to the nearest pixel but never below 1, so every placed page is at least one pixel
// across; 612 points at 96 dpi and scale 1 give 816.
int Pixels(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

}  // namespace

bool Viewer::HasLayout() const { return m_handler && m_clientW > 0 && m_clientH > 0 && !m_slots.empty(); }

void Viewer::ReadPages() {
  // No handler or no document gives no pages, and a negative page count is read as 0.
  IQndCore_Document* doc = m_handler ? m_handler->GetDocument() : nullptr;
  int n = doc ? std::max(0, doc->GetPageCount()) : 0;
  m_widths.assign(static_cast<size_t>(n), 0.0f);
  m_heights.assign(static_cast<size_t>(n), 0.0f);
  if (n > 0) doc->GetPageSizes(n, m_widths.data(), m_heights.data());
  for (int i = 0; i < n; ++i) {
    // A page of absurd size keeps a size the layout can hold.
    m_widths[i] = ClampSide(m_widths[i], 612.0f);
    m_heights[i] = ClampSide(m_heights[i], 792.0f);
  }
  // Flags of pages that remain keep their value, so UpdateShown reports no new change for them;
  // the current page is pulled back to the last page, or to 0 when there is none.
  m_shown.resize(static_cast<size_t>(n), 0);
  if (m_current >= n) m_current = n > 0 ? n - 1 : 0;
}

int Viewer::ColumnsFor(float scale) const {
  int n = static_cast<int>(m_widths.size());
  bool continuous = m_mode == QNDCORE_LAYOUT_CONTINUOUS || m_mode == QNDCORE_LAYOUT_CONTINUOUS_FACING;
  int columns = 1;
  // Filling columns applies only in the continuous modes: as many cells (widest page plus one gap)
  // as the free width holds, with one gap added because n pages have n - 1 gaps between them. A
  // 612-point page at 96 dpi and scale 1 is 816 pixels, so with gap 8 and 2000 free pixels this
  // gives (2000 + 8) / 824 = 2 columns.
  if (m_record.fillColumns && continuous) {
    float widest = 0;
    for (int i = 0; i < n; ++i) widest = std::max(widest, m_rotation % 2 ? m_heights[i] : m_widths[i]);
    int avail = m_clientW - m_record.marginLeft - m_record.marginRight - 2 * m_record.sideMargin;
    int cell = Pixels(PixelsX(widest, scale)) + m_record.pageGap;
    columns = cell > 0 ? (avail + m_record.pageGap) / cell : 1;
  } else if (m_mode == QNDCORE_LAYOUT_FACING || m_mode == QNDCORE_LAYOUT_CONTINUOUS_FACING) {
    columns = std::max(2, m_facing);
  }
  // The count stays between 1 and the lesser of kMaxColumns and the page count, so a negative free
  // width gives one column.
  return std::max(1, std::min({columns, kMaxColumns, std::max(1, n)}));
}

void Viewer::RowOf(int page, int* first, int* count) const {
  int n = static_cast<int>(m_widths.size());
  // With fillColumns a row here is one page, so the fit modes size that page alone. Otherwise page
  // 5 with 2 columns lies in the row 4..5, and the count is cut short at the end of the document.
  int columns = m_record.fillColumns ? 1 : ColumnsFor(m_scale);
  *first = page / columns * columns;
  *count = std::max(0, std::min(columns, n - *first));
}

bool Viewer::VisibleContent(int index, float* left, float* width) {
  IQndCore_Page* page = m_handler ? m_handler->GetPage(index) : nullptr;
  if (!page) return false;
  m_handler->ParsePage(index);
  Page* core = static_cast<Page*>(page);
  CPDF_Page* pdf = core->GetPdfPage();
  if (!pdf || !pdf->IsParsed()) return false;
  CFX_FloatRect box;
  bool any = false;
  FX_POSITION pos = pdf->GetFirstObjectPosition();
  while (pos) {
    CPDF_PageObject* obj = pdf->GetNextObject(pos);
    if (!obj) continue;
    CFX_FloatRect r = obj->GetRect();
    // Rectangles without area are skipped; so are NaN edges, since every comparison with them
    // fails.
    if (!(r.left < r.right && r.bottom < r.top)) continue;
    if (any) {
      box.Union(r);
    } else {
      box = r;
      any = true;
    }
  }
  if (!any) return false;
  // The union is cut to the page's box, so objects reaching past the page do not widen the result.
  box.Intersect(core->GetBBox());
  if (!(box.left < box.right && box.bottom < box.top)) return false;
  // Measured in hundredths of a point across the page as shown.
  float shownW = m_rotation % 2 ? m_heights[index] : m_widths[index];
  float shownH = m_rotation % 2 ? m_widths[index] : m_heights[index];
  // Working in hundredths of a point keeps the whole-unit rounding of Pixels below 0.01 point. The
  // matrix applies the view's rotation, so left and width are measured across the page as shown.
  CFX_Matrix m = core->DisplayMatrix(0, 0, Pixels(shownW * 100.0), Pixels(shownH * 100.0), m_rotation);
  m.TransformRect(box);
  *left = box.left / 100.0f;
  *width = (box.right - box.left) / 100.0f;
  return *width > 0;
}

float Viewer::ScaleForMode(int mode) {
  switch (mode) {
    case QNDCORE_ZOOM_CUSTOM: return m_customScale;
    case QNDCORE_ZOOM_ACTUAL: return 1.0f;
    case QNDCORE_ZOOM_FIT_PAGE:
    case QNDCORE_ZOOM_FIT_WIDTH:
    case QNDCORE_ZOOM_FIT_HEIGHT:
    case QNDCORE_ZOOM_FIT_VISIBLE: break;
    default: return m_scale;
  }
  // With no pages or no client there is nothing to fit, and the scale stays as it is.
  if (m_widths.empty() || m_clientW <= 0 || m_clientH <= 0) return m_scale;
  int first = 0, count = 0;
  RowOf(std::min(m_current, static_cast<int>(m_widths.size()) - 1), &first, &count);
  double sumW = 0, maxH = 0;
  for (int i = first; i < first + count; ++i) {
    sumW += m_rotation % 2 ? m_heights[i] : m_widths[i];
    maxH = std::max<double>(maxH, m_rotation % 2 ? m_widths[i] : m_heights[i]);
  }
  const QndCore_ViewerLayout& r = m_record;
  // Rounding each page's picture to whole pixels may add a pixel a page: that much is kept free.
  double availW = m_clientW - r.marginLeft - r.marginRight - 2.0 * r.sideMargin - r.pageGap * (count - 1.0) - count;
  double availH = m_clientH - r.marginTop - r.marginBottom - 2.0 * r.pageGap - r.labelHeight - 1.0;
  // Example at 96 dpi with no margins, gap 8, label height 18 and one 612 by 792 page in a 1000 by
  // 800 client. availW 999 gives fitW ≈ 1.22. availH 765 gives fitH ≈ 0.72, which is what FIT_PAGE
  // takes.
  double fitW = availW / (sumW * m_dpiX / 72.0);
  double fitH = availH / (maxH * m_dpiY / 72.0);
  double fit = fitW;
  if (mode == QNDCORE_ZOOM_FIT_HEIGHT) fit = fitH;
  if (mode == QNDCORE_ZOOM_FIT_PAGE) fit = std::min(fitW, fitH);
  float left = 0, width = 0;
  // FIT_VISIBLE measures the current page alone, not its row, and fits its drawn width to the
  // client width less margins and one rounding pixel. When nothing is measurable it keeps fitW.
  if (mode == QNDCORE_ZOOM_FIT_VISIBLE && VisibleContent(m_current, &left, &width)) {
    fit = (m_clientW - r.marginLeft - r.marginRight - 2.0 * r.sideMargin - 1.0) / (width * m_dpiX / 72.0);
  }
  // A fit that is negative, zero or NaN, as from a client smaller than its margins, gives the
  // smallest scale.
  if (!(fit > 0)) return QNDCORE_MIN_SCALE;
  return ClampScale(static_cast<float>(fit));
}

float Viewer::LowerForContent(float scale) {
  // Columns are counted at the requested scale, because they decide how many rows the content has.
  int columns = ColumnsFor(scale);
  double rowsPt = 0, fixed = m_record.marginTop + m_record.marginBottom + m_record.pageGap;
  int n = static_cast<int>(m_widths.size());
  bool single = m_mode == QNDCORE_LAYOUT_SINGLE || m_mode == QNDCORE_LAYOUT_FACING;
  // The single and facing modes measure only the first row; the continuous modes sum every row.
  for (int first = 0; first < n && !(single && first > 0); first += columns) {
    double h = 0;
    for (int i = first; i < std::min(n, first + columns); ++i)
      h = std::max<double>(h, m_rotation % 2 ? m_widths[i] : m_heights[i]);
    rowsPt += h;
    // Each row adds a gap, the label height and one rounding pixel, none of which grow with the
    // scale.
    fixed += m_record.pageGap + m_record.labelHeight + 1;
  }
  if (rowsPt <= 0 || fixed + PixelsY(static_cast<float>(rowsPt), scale) <= kMaxContentSide) return scale;
  // The scale is solved so that the fixed pixels plus the rows' pixels just reach the limit, then
  // lowered by 0.1% to keep rounding under it. For example, 10000 rows of 14400 points at 96 dpi
  // cost 192000000 pixels per unit of scale, so scale 10 comes down to about 5.59. The result is
  // kept above the smallest positive float, not above QNDCORE_MIN_SCALE.
  double lowered = (kMaxContentSide - fixed) / (rowsPt * m_dpiY / 72.0);
  return std::max(static_cast<float>(lowered * 0.999), std::numeric_limits<float>::min());
}

void Viewer::Layout() {
  int n = static_cast<int>(m_widths.size());
  // In the single and facing modes only the current page's row is placed. The other slots stay
  // unplaced at zero size, and AnchorAt, Restore, UpdateShown and the drawing skip them.
  m_slots.assign(static_cast<size_t>(n), Slot());
  m_columns = ColumnsFor(m_scale);
  const QndCore_ViewerLayout& r = m_record;
  int firstRow = 0, lastRow = n;
  if (n > 0 && (m_mode == QNDCORE_LAYOUT_SINGLE || m_mode == QNDCORE_LAYOUT_FACING)) {
    int count = 0;
    RowOf(std::min(m_current, n - 1), &firstRow, &count);
    lastRow = firstRow + count;
  }
  int widest = 0;
  // The first pass sizes each page in pixels and finds the widest row, gaps included; the second
  // pass centres every row within that width.
  for (int first = firstRow; first < lastRow; first += m_columns) {
    int end = std::min(lastRow, first + m_columns), rowW = r.pageGap * (end - first - 1);
    for (int i = first; i < end; ++i) {
      Slot& s = m_slots[i];
      s.w = Pixels(PixelsX(m_rotation % 2 ? m_heights[i] : m_widths[i], m_scale));
      s.h = Pixels(PixelsY(m_rotation % 2 ? m_widths[i] : m_heights[i], m_scale));
      rowW += s.w;
    }
    widest = std::max(widest, rowW);
  }
  int y = r.marginTop + r.pageGap;
  for (int first = firstRow; first < lastRow; first += m_columns) {
    int end = std::min(lastRow, first + m_columns), rowW = r.pageGap * (end - first - 1), rowH = 0;
    for (int i = first; i < end; ++i) {
      rowW += m_slots[i].w;
      rowH = std::max(rowH, m_slots[i].h);
    }
    // A narrower row is centred: with rows of 1424 and 816 pixels, the second starts (1424 - 816)
    // / 2 = 304 pixels in.
    int x = r.marginLeft + r.sideMargin + (widest - rowW) / 2;
    for (int i = first; i < end; ++i) {
      Slot& s = m_slots[i];
      s.placed = true;
      s.x = x;
      s.y = y + (rowH - s.h) / 2;
      x += s.w + r.pageGap;
    }
    // Each row is followed by its label height and a gap.
    y += rowH + r.labelHeight + r.pageGap;
  }
  m_contentW = n > 0 ? r.marginLeft + 2 * r.sideMargin + widest + r.marginRight : 0;
  m_contentH = n > 0 ? y + r.marginBottom : 0;
}

namespace {

// The layout's start along one axis: after the blank before it where the layout and its blank
// fill the client, else the middle of the slack moved by the shift, within it.
int Offset(int client, int content, int shift, int lead, int tail) {
  int extent = content + lead + tail;
  // When the layout and its blank fill the client, the layout starts after the lead blank and
  // scrolling does the rest.
  if (extent >= client) return lead;
  int slack = client - extent;
  // Client 1000 and content 600 leave a slack of 400. Shift 0 starts the layout at 200, shift 300
  // at 400 (flush right) and shift -300 at 0.
  return lead + std::max(0, std::min(slack, slack / 2 + shift));
}

// How one axis puts the layout's start at a client coordinate (origin): off the middle where the
// layout is smaller than the client and has the room, else by scrolling, with blank beside the
// layout where the scroll range ends, at most `most` of it on either side. Where that blank is
// too little to fill the client, the layout keeps to the client as near the origin as it can.
struct Placing {
  int shift = 0, scroll = 0;
  int lead = 0, tail = 0;
};

Placing PlaceAt(int client, int content, long long origin, int mostLead, int mostTail) {
  Placing p;
  long long slack = static_cast<long long>(client) - content;
  // When the origin lies within the slack, a shift alone places the layout. With client 1000,
  // content 600 and origin 50, the shift is 50 - 200 = -150, which Offset turns back into 50.
  if (slack > 0 && origin >= 0 && origin <= slack) {
    p.shift = static_cast<int>(origin - slack / 2);
    return p;
  }
  // Otherwise a positive origin becomes blank before the layout, up to mostLead. A negative origin
  // is reached by scrolling past the layout's start.
  long long lead = std::max<long long>(0, std::min<long long>(origin, mostLead));
  long long scroll = std::max<long long>(0, lead - origin);
  // The tail blank is just enough for the scroll range to reach that scroll with the client full,
  // at most mostTail. With client 1000, content 600 and origin 500 this gives lead 500, scroll 0
  // and tail 0; the extent is 1100, so 100 pixels remain to scroll.
  long long tail = std::max<long long>(0, std::min<long long>(slack - lead + scroll, mostTail));
  // When the capped blank cannot fill the client, no blank is kept and a shift places the layout,
  // with the origin pulled into 0..slack.
  if (content + lead + tail < client) {
    p.shift = static_cast<int>(std::max<long long>(0, std::min(slack, origin)) - slack / 2);
    return p;
  }
  p.lead = static_cast<int>(lead);
  p.tail = static_cast<int>(tail);
  p.scroll = static_cast<int>(std::min<long long>(scroll, INT32_MAX));
  return p;
}

}  // namespace

int Viewer::OffsetX() const { return Offset(m_clientW, m_contentW, m_shiftX, m_blankX.lead, m_blankX.tail); }
int Viewer::OffsetY() const { return Offset(m_clientH, m_contentH, m_shiftY, m_blankY.lead, m_blankY.tail); }

// Scroll stays between 0 and the extent beyond the client; an extent smaller than the client
// allows only 0.
void Viewer::ClampScroll() {
  m_scrollX = std::max(0, std::min(m_scrollX, std::max(0, ExtentX() - m_clientW)));
  m_scrollY = std::max(0, std::min(m_scrollY, std::max(0, ExtentY() - m_clientH)));
}

Viewer::Anchor Viewer::AnchorAt(int clientX, int clientY) const {
  Anchor a;
  a.clientX = clientX;
  a.clientY = clientY;
  // The client point in content coordinates: add the scroll, then subtract where the layout starts
  // in the client.
  int px = clientX + m_scrollX - OffsetX(), py = clientY + m_scrollY - OffsetY();
  long long best = std::numeric_limits<long long>::max();
  for (size_t i = 0; i < m_slots.size(); ++i) {
    const Slot& s = m_slots[i];
    if (!s.placed) continue;
    // Distance to the slot's rectangle, 0 inside it. The nearest placed page wins, the lower index
    // on a tie, and a page that holds the point ends the search.
    long long dx = px < s.x ? s.x - px : (px > s.x + s.w ? px - s.x - s.w : 0);
    long long dy = py < s.y ? s.y - py : (py > s.y + s.h ? py - s.y - s.h : 0);
    long long d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      a.page = static_cast<int>(i);
      // For points in a gap or margin the fractions fall outside 0..1, and Restore puts such a
      // point back at the same distance from the page.
      a.fx = static_cast<double>(px - s.x) / s.w;
      a.fy = static_cast<double>(py - s.y) / s.h;
    }
    if (d == 0) break;
  }
  return a;
}

void Viewer::Restore(const Anchor& a, bool keepPlace, const Blank& keptX, const Blank& keptY) {
  // An anchor on a page no longer placed, such as another row in the single and facing modes,
  // leaves the scroll unchanged.
  if (a.page < 0 || a.page >= static_cast<int>(m_slots.size()) || !m_slots[a.page].placed) return;
  const Slot& s = m_slots[a.page];
  double x = s.x + a.fx * s.w, y = s.y + a.fy * s.h;
  if (keepPlace) {
    // Places the layout's start so that the page point lands on the anchor's client point, using
    // no more blank than was kept.
    PlaceOrigin(std::llround(a.clientX - x), std::llround(a.clientY - y), keptX, keptY);
    return;
  }
  // Offset here is that of a centred layout, since Relayout has already cleared shift and blank.
  // Slot y 1000, height 1056 and fy 0.5 give y 1528; client y 400 and offset 0 then give scroll
  // 1128.
  m_scrollX = static_cast<int>(std::lround(x - a.clientX + OffsetX()));
  m_scrollY = static_cast<int>(std::lround(y - a.clientY + OffsetY()));
}

void Viewer::Relayout(const Anchor* anchor, bool keepPlace) {
  // The scale is set before Layout, because Layout sizes every slot at m_scale.
  m_scale = LowerForContent(ScaleForMode(m_zoomMode));
  Layout();
  // A window that changes size keeps the blank that still holds the pages in place; nothing else
  // does.
  Blank keptX = m_blankX, keptY = m_blankY;
  m_shiftX = m_shiftY = 0;
  m_blankX = m_blankY = Blank();
  if (anchor) Restore(*anchor, keepPlace, keptX, keptY);
  // Restore may ask for a scroll outside the new range.
  ClampScroll();
  m_dirty = true;
  // The current page is not followed here, so it survives a change of layout.
  UpdateShown(false);
  Schedule();
}

void Viewer::PlaceOrigin(long long x, long long y, const Blank& mostX, const Blank& mostY) {
  Placing px = PlaceAt(m_clientW, m_contentW, x, mostX.lead, mostX.tail);
  Placing py = PlaceAt(m_clientH, m_contentH, y, mostY.lead, mostY.tail);
  m_shiftX = px.shift;
  m_shiftY = py.shift;
  m_blankX = {px.lead, px.tail};
  m_blankY = {py.lead, py.tail};
  m_scrollX = px.scroll;
  m_scrollY = py.scroll;
}

void Viewer::MoveContent(int dx, int dy) {
  if (m_slots.empty() || m_clientW <= 0 || m_clientH <= 0) return;
  const Blank any = {kMaxBlank, kMaxBlank};
  // The layout's present start in the client plus the move. 0LL keeps the sum in 64 bits, so large
  // offsets and scrolls do not overflow int. Any blank up to kMaxBlank may be created.
  PlaceOrigin(0LL + OffsetX() - m_scrollX + dx, 0LL + OffsetY() - m_scrollY + dy, any, any);
  ClampScroll();
  m_dirty = true;
  UpdateShown(true);
  Schedule();
}

void Viewer::UpdateShown(bool followCurrent) {
  int n = static_cast<int>(m_slots.size());
  m_shown.resize(static_cast<size_t>(n), 0);
  int offX = OffsetX(), offY = OffsetY();
  // The current page is the first page under the client's centre, or else the one showing the most
  // area; the earlier page wins a tie.
  int centreX = m_clientW / 2, centreY = m_clientH / 2;
  int best = -1, atCentre = -1;
  long long bestArea = 0;
  std::vector<int> entered, left;
  for (int i = 0; i < n; ++i) {
    const Slot& s = m_slots[i];
    bool shown = false;
    if (s.placed && m_clientW > 0 && m_clientH > 0) {
      int l = s.x - m_scrollX + offX, t = s.y - m_scrollY + offY;
      int cl = std::max(0, l), ct = std::max(0, t), cr = std::min(m_clientW, l + s.w), cb = std::min(m_clientH, t + s.h);
      shown = cl < cr && ct < cb;
      if (shown) {
        if (centreX >= l && centreX < l + s.w && centreY >= t && centreY < t + s.h && atCentre < 0) atCentre = i;
        long long area = static_cast<long long>(cr - cl) * (cb - ct);
        if (area > bestArea) {
          bestArea = area;
          best = i;
        }
      }
    }
    // Only changes are reported, and pages that left are reported before pages that entered.
    if (shown != (m_shown[i] != 0)) {
      m_shown[i] = shown ? 1 : 0;
      (shown ? entered : left).push_back(i);
    }
  }
  if (m_handler) {
    for (int i : left) m_handler->OnPageShown(i, 0);
    for (int i : entered) m_handler->OnPageShown(i, 1);
  }
  if (followCurrent) {
    // When no page is shown, the current page stays as it is.
    int page = atCentre >= 0 ? atCentre : best;
    if (page >= 0) SetCurrent(page, true);
  }
}

void Viewer::SetCurrent(int page, bool notify) {
  // An unchanged page sends no notice.
  if (page == m_current) return;
  m_current = page;
  if (notify && m_handler) m_handler->OnCurrentPageChanged(page);
}

}  // namespace qndcore
