// The viewer's operations: window and device, page layout, zoom, scrolling, navigation and the
// record of previous views.
#include <algorithm>
#include <cmath>

#include "document/QndPageImpl.h"
#include "QndSdk.h"
#include "render/QndViewerImpl.h"

namespace qndcore {

namespace {

float ClampScale(float s) { return std::min(QNDCORE_MAX_SCALE, std::max(QNDCORE_MIN_SCALE, s)); }

int ClampLength(int v) { return std::max(0, std::min(v, 4096)); }

bool IsZoomMode(int mode) {
  return mode == QNDCORE_ZOOM_CUSTOM || mode == QNDCORE_ZOOM_ACTUAL || mode == QNDCORE_ZOOM_FIT_PAGE ||
         mode == QNDCORE_ZOOM_FIT_WIDTH || mode == QNDCORE_ZOOM_FIT_HEIGHT || mode == QNDCORE_ZOOM_FIT_VISIBLE;
}

int LayoutMode(int mode) { return mode >= 0 && mode <= 3 ? mode : QNDCORE_LAYOUT_CONTINUOUS; }

}  // namespace

Viewer::Viewer() = default;

// Defined here so that the vtable lives in the DLL (MinGW).
Viewer::~Viewer() {
  CancelJob();
  m_pictures.clear();
  if (m_view) m_view->Release();
}

void Viewer::Release() { delete this; }

void Viewer::SetEventHandler(IQndCore_ViewerEventHandler* handler, int) {
  CancelJob();
  DropPictures(true);
  m_handler = handler;
  m_shown.clear();
  m_timer = false;
  ReadPages();
  Relayout(nullptr);
}

void Viewer::SetClientSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == m_clientW && height == m_clientH) return;
  bool shown = m_clientW > 0 && m_clientH > 0;
  // Under a fitting zoom, what showed in the middle of the top edge shows in the middle of the new
  // top edge: pages wider than the window (a landscape page among portrait ones) would otherwise
  // leave the current page off centre, cut at one side, when the window grows or shrinks. Under a
  // scale of the user's the pages stay where they were in the window, as far as they reach: a
  // task panel opening beside them moves nothing under the pointer, also where they are smaller
  // than the window and would otherwise go to its middle.
  Anchor anchor = AnchorAt(m_clientW / 2, 0);
  bool fitting = m_zoomMode == QNDCORE_ZOOM_FIT_WIDTH || m_zoomMode == QNDCORE_ZOOM_FIT_PAGE;
  if (fitting) anchor.clientX = width / 2;
  m_clientW = width;
  m_clientH = height;
  if (shown) {
    Relayout(&anchor, m_zoomMode == QNDCORE_ZOOM_CUSTOM || m_zoomMode == QNDCORE_ZOOM_ACTUAL);
    return;
  }
  // The first size after the view went to a page without a window to show it in: nothing showed
  // to keep in place. A fitting zoom shows that page in the middle; a scale of the user's (a
  // remembered place) keeps the place it was given.
  Relayout(nullptr);
  if (m_positioned && (m_zoomMode == QNDCORE_ZOOM_FIT_WIDTH || m_zoomMode == QNDCORE_ZOOM_FIT_PAGE))
    PlaceAcross(m_current);
}

void Viewer::PlaceAcross(int index) {
  if (index < 0 || index >= static_cast<int>(m_slots.size()) || !m_slots[index].placed) return;
  const Slot& s = m_slots[index];
  m_scrollX = s.w <= m_clientW ? s.x + s.w / 2 - m_clientW / 2 : s.x - m_record.sideMargin;
  ClampScroll();
  m_dirty = true;
  UpdateShown(false);
  Schedule();
}

void Viewer::SetDeviceInfo(int dpiX, int dpiY, const QndCore_ViewerLayout* layout) {
  m_dpiX = dpiX > 0 ? dpiX : 96;
  m_dpiY = dpiY > 0 ? dpiY : 96;
  if (layout) {
    m_record = *layout;
    for (int32_t* v : {&m_record.marginLeft, &m_record.marginTop, &m_record.marginRight, &m_record.marginBottom,
                       &m_record.pageGap, &m_record.sideMargin, &m_record.labelHeight})
      *v = ClampLength(*v);
    m_mode = LayoutMode(m_record.showMode);
    m_facing = m_record.facing;
    m_rotation = ((m_record.rotation % 4) + 4) % 4;
    m_zoomMode = QNDCORE_ZOOM_CUSTOM;
    m_customScale = std::isfinite(m_record.scale) && m_record.scale > 0 ? ClampScale(m_record.scale) : 1.0f;
  }
  CancelJob();
  DropPictures(true);
  Relayout(nullptr);
}

void Viewer::SetPageLayout(int mode, int facing) {
  m_mode = LayoutMode(mode);
  m_facing = facing;
  Relayout(nullptr);
}

void Viewer::GetPageLayout(int* mode, int* facing) {
  if (mode) *mode = m_mode;
  if (facing) *facing = m_facing;
}

void Viewer::SetZoom(int mode, float scale, int x, int y, int flags) {
  if (!IsZoomMode(mode)) return;
  if (mode == QNDCORE_ZOOM_CUSTOM) {
    if (!std::isfinite(scale) || scale <= 0) return;
    m_customScale = ClampScale(scale);
  }
  m_zoomMode = mode;
  if (!flags) return;
  bool middle = x < 0 || y < 0;
  Anchor anchor = AnchorAt(middle ? m_clientW / 2 : x, middle ? 0 : y);
  float next = LowerForContent(ScaleForMode(mode));
  // An unchanged scale keeps the scroll position to the pixel.
  Relayout(next == m_scale ? nullptr : &anchor);
  // Fit width and fit page show the current page whole across, in the middle, wherever the part
  // of it at the anchor was (a page wider than the window at the old scale showed its left part).
  if (mode == QNDCORE_ZOOM_FIT_WIDTH || mode == QNDCORE_ZOOM_FIT_PAGE) PlaceAcross(m_current);
  float left = 0, width = 0;
  if (mode == QNDCORE_ZOOM_FIT_VISIBLE && m_current < static_cast<int>(m_slots.size()) &&
      m_slots[m_current].placed && VisibleContent(m_current, &left, &width)) {
    m_scrollX = m_slots[m_current].x + static_cast<int>(PixelsX(left, m_scale)) - m_record.sideMargin;
    ClampScroll();
    UpdateShown(false);
    Schedule();
  }
}

float Viewer::GetFitScale(int mode) {
  switch (mode) {
    case QNDCORE_ZOOM_ACTUAL: return 1.0f;
    case QNDCORE_ZOOM_FIT_PAGE:
    case QNDCORE_ZOOM_FIT_WIDTH:
    case QNDCORE_ZOOM_FIT_HEIGHT:
    case QNDCORE_ZOOM_FIT_VISIBLE: return LowerForContent(ScaleForMode(mode));
    default: return m_scale;
  }
}

void Viewer::SetScrollX(int x) { ScrollBy(x - m_scrollX, 0, 0); }
void Viewer::SetScrollY(int y) { ScrollBy(0, y - m_scrollY, 0); }

void Viewer::ScrollBy(int dx, int dy, int) {
  int x = m_scrollX, y = m_scrollY;
  m_scrollX = static_cast<int>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, 0LL + m_scrollX + dx)));
  m_scrollY = static_cast<int>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, 0LL + m_scrollY + dy)));
  ClampScroll();
  if (x == m_scrollX && y == m_scrollY) return;
  m_dirty = true;
  UpdateShown(true);
  Schedule();
}

void Viewer::GetContentSize(int* width, int* height) {
  if (width) *width = ExtentX();
  if (height) *height = ExtentY();
}

int Viewer::GetPageRect(QndCore_Rect* rect, int index, int flags) {
  if (!rect) return 0;
  *rect = {0, 0, 0, 0};
  if (index < 0 || index >= static_cast<int>(m_slots.size()) || !m_slots[index].placed) return 0;
  const Slot& s = m_slots[index];
  int dx = flags == 1 ? 0 : OffsetX() - m_scrollX, dy = flags == 1 ? 0 : OffsetY() - m_scrollY;
  *rect = {s.x + dx, s.y + dy, s.x + s.w + dx, s.y + s.h + dy};
  return 1;
}

int Viewer::GetPageBounds(QndCore_Rect* rect, int index) {
  if (!GetPageRect(rect, index, 0)) return 0;
  int half = m_record.pageGap / 2, rest = m_record.pageGap - half;
  rect->left -= half;
  rect->top -= half;
  rect->right += rest;
  rect->bottom += rest + m_record.labelHeight;
  return 1;
}

void Viewer::ShowPage(int index) {
  SetCurrent(index, true);
  Relayout(nullptr);
  const Slot& s = m_slots[index];
  if (!s.placed) return;
  m_scrollY = s.y - m_record.pageGap;
  int left = m_scrollX - OffsetX();
  bool whole = s.x >= left && s.x + s.w <= left + m_clientW;
  if (!whole) m_scrollX = s.w <= m_clientW ? s.x + s.w / 2 - m_clientW / 2 : s.x - m_record.sideMargin;
  m_positioned = true;
  ClampScroll();
  m_dirty = true;
  UpdateShown(false);
  Schedule();
}

void Viewer::GotoPage(int index, int flags) {
  if (index < 0 || index >= static_cast<int>(m_slots.size())) return;
  if ((flags & 1) && m_positioned) Record();
  ShowPage(index);
}

void Viewer::GotoPagePos(int index, int x, int y) {
  if (index < 0 || index >= static_cast<int>(m_slots.size())) return;
  if (m_positioned) Record();
  ShowPage(index);
  const Slot& s = m_slots[index];
  if (!s.placed) return;
  m_scrollX = s.x + x + OffsetX();
  m_scrollY = s.y + y + OffsetY();
  ClampScroll();
  UpdateShown(false);
  Schedule();
}

void Viewer::GotoDestination(int index, int kind, float left, float top, float zoom, int) {
  if (index < 0 || index >= static_cast<int>(m_slots.size())) return;
  if (m_positioned) Record();
  switch (kind) {
    case QNDCORE_DEST_XYZ:
      if (std::isfinite(zoom) && zoom > 0) {
        m_zoomMode = QNDCORE_ZOOM_CUSTOM;
        m_customScale = ClampScale(zoom);
      }
      break;
    case QNDCORE_DEST_FIT: m_zoomMode = QNDCORE_ZOOM_FIT_PAGE; break;
    case QNDCORE_DEST_FITH: m_zoomMode = QNDCORE_ZOOM_FIT_WIDTH; break;
    case QNDCORE_DEST_FITV: m_zoomMode = QNDCORE_ZOOM_FIT_HEIGHT; break;
    default: break;
  }
  ShowPage(index);
  const Slot& s = m_slots[index];
  IQndCore_Page* page = m_handler && s.placed ? m_handler->GetPage(index) : nullptr;
  if (!page) return;
  bool useLeft = std::isfinite(left) && (kind == QNDCORE_DEST_XYZ || kind == QNDCORE_DEST_FITV);
  bool useTop = std::isfinite(top) && (kind == QNDCORE_DEST_XYZ || kind == QNDCORE_DEST_FITH);
  CFX_Matrix m = static_cast<Page*>(page)->DisplayMatrix(s.x, s.y, s.w, s.h, m_rotation);
  float x = useLeft ? left : 0, y = useTop ? top : 0;
  m.TransformPoint(x, y);
  if (useLeft) m_scrollX = static_cast<int>(std::lround(x)) + OffsetX();
  if (useTop) m_scrollY = static_cast<int>(std::lround(y)) + OffsetY();
  ClampScroll();
  UpdateShown(false);
  Schedule();
}

Viewer::View Viewer::CurrentView() const {
  View v;
  v.page = m_current;
  v.zoomMode = m_zoomMode;
  v.scale = m_zoomMode == QNDCORE_ZOOM_CUSTOM ? m_customScale : m_scale;
  if (m_current >= 0 && m_current < static_cast<int>(m_slots.size()) && m_slots[m_current].placed) {
    const Slot& s = m_slots[m_current];
    v.fx = static_cast<double>(m_scrollX - OffsetX() - s.x) / s.w;
    v.fy = static_cast<double>(m_scrollY - OffsetY() - s.y) / s.h;
  }
  return v;
}

void Viewer::Record() {
  m_back.push_back(CurrentView());
  if (m_back.size() > kMaxHistory) m_back.erase(m_back.begin());
  m_forward.clear();
}

void Viewer::Apply(const View& v) {
  if (v.page < 0 || v.page >= static_cast<int>(m_slots.size())) return;
  m_zoomMode = v.zoomMode;
  if (v.zoomMode == QNDCORE_ZOOM_CUSTOM) m_customScale = v.scale;
  ShowPage(v.page);
  const Slot& s = m_slots[v.page];
  if (!s.placed) return;
  m_scrollX = static_cast<int>(std::lround(s.x + v.fx * s.w)) + OffsetX();
  m_scrollY = static_cast<int>(std::lround(s.y + v.fy * s.h)) + OffsetY();
  ClampScroll();
  UpdateShown(false);
  Schedule();
}

void Viewer::GoBack() {
  if (m_back.empty()) return;
  View v = m_back.back();
  m_back.pop_back();
  m_forward.push_back(CurrentView());
  Apply(v);
}

void Viewer::GoForward() {
  if (m_forward.empty()) return;
  View v = m_forward.back();
  m_forward.pop_back();
  m_back.push_back(CurrentView());
  Apply(v);
}

void Viewer::SetRotation(int quarterTurns) {
  int r = ((quarterTurns % 4) + 4) % 4;
  if (r == m_rotation) return;
  m_rotation = r;
  Relayout(nullptr);
}

void Viewer::ResetLayout() {
  CancelJob();
  DropPictures(true);
  // The pages may be other pages now (inserted, deleted, replaced): every page on show is
  // announced again, after those that left were told so.
  if (m_handler) {
    for (size_t i = 0; i < m_shown.size(); ++i)
      if (m_shown[i]) m_handler->OnPageShown(static_cast<int>(i), 0);
  }
  std::fill(m_shown.begin(), m_shown.end(), 0);
  ReadPages();
  Relayout(nullptr);
  // Pages that went away are gone from the history too.
  int n = static_cast<int>(m_slots.size());
  auto gone = [n](const View& v) { return v.page >= n; };
  m_back.erase(std::remove_if(m_back.begin(), m_back.end(), gone), m_back.end());
  m_forward.erase(std::remove_if(m_forward.begin(), m_forward.end(), gone), m_forward.end());
  if (m_handler) m_handler->OnLayoutChanged();
}

void Viewer::UpdateLayout() {
  Anchor anchor = AnchorAt(m_clientW / 2, 0);
  Relayout(&anchor);
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Viewer* DERIR_NewViewer(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::Viewer;
}
