// The document view's navigation: going to pages and destinations, the scroll bars, scrolling by
// a distance, zooming by steps and to the fit modes, and keeping the current page, the scroll bars,
// the page bar and the application's listeners up to date afterwards.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "document/IQndEdt_Document.h"
#include "document/PDFView.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"

// The steps as 64-bit values of the 32-bit floats they are written as, so that 0.0833, 0.3333 and
// 0.6667 compare as the viewer's scales do.
const double CQndEdt_PDFView::kZoomSteps[CQndEdt_PDFView::kZoomStepCount] = {
    double(0.0833f), 0.125, 0.25, double(0.3333f), 0.5, double(0.6667f), 0.75, 1.0, 1.25, 1.5,
    2.0,             3.0,   4.0,  6.0,             8.0, 12.0,            16.0, 32.0, 64.0};

namespace {

// The fit modes inserted among the steps, in the order they are tested.
const int kFitModes[] = {QNDCORE_ZOOM_FIT_PAGE, QNDCORE_ZOOM_FIT_WIDTH, QNDCORE_ZOOM_FIT_HEIGHT,
                         QNDCORE_ZOOM_FIT_VISIBLE};

}  // namespace

// Brings the surroundings in line after the view has moved; each flag picks one step. The page bar
// gets the one-based page number and the page count, and it gets the zoom only when zoomToo is set
// and a viewer exists.
void CQndEdt_PDFView::RefreshAfterMove(bool scrollBars, bool invalidate, bool broadcast, bool pageBar, bool zoomToo) {
  if (scrollBars) UpdateScrollBars();
  if (invalidate) Invalidate();
  if (broadcast) {
    if (CQuandorApp* app = QndGetApp()) app->NotifyCurrentPageChanged(m_nCurrentPage);
  }
  if (pageBar && m_pPageBar != nullptr) {
    m_pPageBar->SetPageInfo(m_nCurrentPage + 1, GetPageCount());
    if (zoomToo && m_pViewer != nullptr) m_pPageBar->SetZoom(m_pViewer->GetZoomScale());
  }
}

void CQndEdt_PDFView::GoToPage(int index, int flag) {
  // An index outside the document lands on the first page rather than being clamped to the last
  // one.
  if (index < 0 || index >= GetPageCount()) index = 0;
  m_nCurrentPage = index;
  // Marks the view as positioned; ApplyZoom does nothing until one of the go-to methods has set
  // this.
  m_bPositioned = 1;
  ApplyPageLayoutRule();
  if (m_pViewer != nullptr) m_pViewer->GotoPage(index, flag);
  RefreshAfterMove(true, true, true, true);
}

// Works like GoToPage, but asks the viewer for a position on the page instead of the flag-driven
// placement.
void CQndEdt_PDFView::GoToPagePos(int index, int x, int y) {
  if (index < 0 || index >= GetPageCount()) index = 0;
  m_nCurrentPage = index;
  m_bPositioned = 1;
  ApplyPageLayoutRule();
  if (m_pViewer != nullptr) m_pViewer->GotoPagePos(index, x, y);
  RefreshAfterMove(true, true, true, true);
}

void CQndEdt_PDFView::GoToPageView(int page, int kind, float left, float top, float zoom, int reserved) {
  // Unlike GoToPage, a destination on a page that does not exist is ignored and the view stays
  // where it is.
  if (page < 0 || page >= GetPageCount()) return;
  // The destination's page becomes the current one, as with GoToPage: the page bar and the panes
  // follow it.
  m_nCurrentPage = page;
  m_bPositioned = 1;
  ApplyPageLayoutRule();
  if (m_pViewer != nullptr) m_pViewer->GotoDestination(page, kind, left, top, zoom, reserved);
  RefreshAfterMove(true, true, true, true);
}

// The page pointer must be valid; zoom, left and top are filled in by GetPageViewPos for the
// current page.
void CQndEdt_PDFView::GetCurrentDestination(int* page, float* zoom, float* left, float* top) {
  *page = m_nCurrentPage;
  GetPageViewPos(m_nCurrentPage, zoom, left, top);
}

void CQndEdt_PDFView::SetPageLayout(int mode, int facing) {
  if (m_pViewer == nullptr) return;
  m_pViewer->SetPageLayout(mode, facing);
  // After the layout changes, the current page is shown from its top-left corner, which also
  // refreshes the scroll bars, the page bar and the listeners.
  GoToPagePos(m_nCurrentPage, 0, 0);
}

void CQndEdt_PDFView::UpdateScrollBars() {
  if (m_pViewer == nullptr || m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int contentW = 0, contentH = 0;
  m_pViewer->GetContentSize(&contentW, &contentH);
  ::EnableScrollBar(m_hWnd, SB_HORZ, client.Width() >= contentW ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
  GetClientRect(&client);
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, contentW, UINT(client.right + 1),
                   m_pViewer->GetScrollX(), 0};
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  si.nPos = m_pViewer->GetScrollY();
  if (client.Height() < contentH) {
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
    si.nMax = contentH;
    si.nPage = UINT(client.bottom + 1);
  } else {
    // Range and page change places: the bar stays on screen, disabled.
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
    si.nMax = client.Height();
    si.nPage = UINT(contentH + 1);
  }
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  if (si.nMax == client.Height()) ::EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
  // The line step is a twentieth of the client size, scaled by the zoom, with integer division
  // first: a width of 810 at scale 1.5 gives (810 / 20) * 1.5 = 40 * 1.5 = 60 pixels.
  float scale = m_pViewer->GetZoomScale();
  GetClientRect(&client);
  m_nLineStepX = static_cast<int>((client.Width() / 20) * scale);
  m_nLineStepY = static_cast<int>((client.Height() / 20) * scale);
  m_pViewer->Refresh();
}

// Picks the page that contains the client centre. Failing that, it picks the page with the largest
// visible area. If no page is visible, m_nCurrentPage keeps its value.
void CQndEdt_PDFView::UpdateCurrentPageFromView() {
  if (m_pViewer == nullptr) return;
  CRect client;
  GetClientRect(&client);
  POINT centre = {client.left + client.Width() / 2, client.top + client.Height() / 2};
  long long largest = 0;
  for (int i = 0; i < GetPageCount(); ++i) {
    QndCore_Rect r;
    m_pViewer->GetPageRect(&r, i, 0);
    RECT page = {r.left, r.top, r.right, r.bottom}, shown;
    if (::PtInRect(&page, centre)) {
      m_nCurrentPage = i;
      return;
    }
    if (!::IntersectRect(&shown, &page, &client)) continue;
    // The area is computed in 64 bits so that large device rectangles at high zoom cannot overflow
    // an int.
    long long area = static_cast<long long>(shown.right - shown.left) * (shown.bottom - shown.top);
    // The comparison is strict, so on equal areas the earlier page wins.
    if (area > largest) {
      largest = area;
      m_nCurrentPage = i;
    }
  }
}

// Dereferences m_pViewer without a check, so callers must have a viewer. Only the position is
// copied to the bar; the range is left alone. The view is then repainted at once.
void CQndEdt_PDFView::ScrollPositionChanged(bool horizontal) {
  m_bViewMoved = 1;
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  si.nPos = horizontal ? m_pViewer->GetScrollX() : m_pViewer->GetScrollY();
  ::SetScrollInfo(m_hWnd, horizontal ? SB_HORZ : SB_VERT, &si, TRUE);
  Invalidate();
  UpdateWindow();
}

void CQndEdt_PDFView::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
  if (m_pViewer == nullptr) return;
  // SIF_ALL fetches nTrackPos, the full 32-bit thumb position; the nPos argument carries only 16
  // bits.
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
  int contentW = 0, contentH = 0;
  m_pViewer->GetContentSize(&contentW, &contentH);
  CRect client;
  GetClientRect(&client);
  int x0 = m_pViewer->GetScrollX();
  switch (nSBCode) {
    case SB_LINELEFT: m_pViewer->ScrollBy(-m_nLineStepX, 0, 0); break;
    case SB_LINERIGHT: m_pViewer->ScrollBy(m_nLineStepX, 0, 0); break;
    case SB_PAGELEFT: m_pViewer->ScrollBy(-client.Width(), 0, 0); break;
    case SB_PAGERIGHT: m_pViewer->ScrollBy(client.Width(), 0, 0); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: m_pViewer->SetScrollX(si.nTrackPos); break;
    case SB_LEFT: m_pViewer->SetScrollX(0); break;
    // The rightmost scroll position is the content width less the client width.
    case SB_RIGHT: m_pViewer->SetScrollX(contentW - client.Width()); break;
    default: break;
  }
  // When the viewer's position did not change (already at an end, or an unhandled code), nothing
  // is refreshed or broadcast and the base handler is not called.
  if (m_pViewer->GetScrollX() == x0) return;
  ScrollPositionChanged(true);
  UpdateCurrentPageFromView();
  // Only the listeners hear of the new page; horizontal scrolling leaves the page bar as it is.
  RefreshAfterMove(false, false, true, false);
  CView::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CQndEdt_PDFView::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
  if (m_pViewer == nullptr) return;
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  int contentW = 0, contentH = 0;
  m_pViewer->GetContentSize(&contentW, &contentH);
  CRect client;
  GetClientRect(&client);
  int y0 = m_pViewer->GetScrollY();
  switch (nSBCode) {
    case SB_LINEUP: m_pViewer->ScrollBy(0, -m_nLineStepY, 0); break;
    case SB_LINEDOWN: m_pViewer->ScrollBy(0, m_nLineStepY, 0); break;
    // Clicks in the trough page by the client height, as the horizontal bar does by its width.
    case SB_PAGEUP: m_pViewer->ScrollBy(0, -client.Height(), 0); break;
    case SB_PAGEDOWN: m_pViewer->ScrollBy(0, client.Height(), 0); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: m_pViewer->SetScrollY(si.nTrackPos); break;
    case SB_TOP: m_pViewer->SetScrollY(0); break;
    // The bottom position is the content height less the client height.
    case SB_BOTTOM: m_pViewer->SetScrollY(contentH - client.Height()); break;
    default: break;
  }
  if (m_pViewer->GetScrollY() == y0) return;
  ScrollPositionChanged(false);
  UpdateCurrentPageFromView();
  // The page bar gets the new page number but not the zoom, which scrolling does not change.
  RefreshAfterMove(false, false, true, true, false);
  CView::OnVScroll(nSBCode, nPos, pScrollBar);
}

bool CQndEdt_PDFView::OnNavigationKey(UINT key) {
  if (m_pViewer == nullptr) return false;
  // The high bit of GetKeyState is set while Ctrl is held down.
  bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (key) {
    case VK_UP: OnVScroll(SB_LINEUP, 0, nullptr); return true;
    case VK_DOWN: OnVScroll(SB_LINEDOWN, 0, nullptr); return true;
    case VK_PRIOR: OnVScroll(SB_PAGEUP, 0, nullptr); return true;
    case VK_NEXT: OnVScroll(SB_PAGEDOWN, 0, nullptr); return true;
    case VK_LEFT: OnHScroll(SB_LINELEFT, 0, nullptr); return true;
    case VK_RIGHT: OnHScroll(SB_LINERIGHT, 0, nullptr); return true;
    case VK_HOME:
      // Ctrl+Home scrolls to the top of the whole content, while plain Home goes to the first page
      // through GoToPage.
      if (ctrl) {
        OnVScroll(SB_TOP, 0, nullptr);
      } else {
        GoToPage(0, 1);
      }
      return true;
    case VK_END:
      if (ctrl) {
        OnVScroll(SB_BOTTOM, 0, nullptr);
      } else {
        // With an empty document this asks for page -1, which GoToPage turns into page 0.
        GoToPage(GetPageCount() - 1, 1);
      }
      return true;
    default: return false;
  }
}

// Returns the distance actually moved, which can be less than dx and dy at the ends of the scroll
// range. Only the axes that moved are synced to their bars. The current page is recomputed, but
// nothing is broadcast.
POINT CQndEdt_PDFView::ScrollBy(int dx, int dy, int flags) {
  POINT moved = {0, 0};
  if (m_pViewer == nullptr) return moved;
  int x0 = m_pViewer->GetScrollX(), y0 = m_pViewer->GetScrollY();
  m_pViewer->ScrollBy(dx, dy, flags);
  if (m_pViewer->GetScrollX() != x0) ScrollPositionChanged(true);
  if (m_pViewer->GetScrollY() != y0) ScrollPositionChanged(false);
  UpdateCurrentPageFromView();
  moved.x = m_pViewer->GetScrollX() - x0;
  moved.y = m_pViewer->GetScrollY() - y0;
  return moved;
}

void CQndEdt_PDFView::DragScroll(int x, int y, int lastX, int lastY) {
  if (m_pViewer == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int contentW = 0, contentH = 0;
  m_pViewer->GetContentSize(&contentW, &contentH);
  // Does nothing when the whole content fits in the client area in both directions.
  if (client.Width() >= contentW && client.Height() >= contentH) return;
  // The content follows the pointer: dragging from x = 100 to x = 130 scrolls by 100 - 130 = -30.
  ScrollBy(lastX - x, lastY - y, 1);
}

void CQndEdt_PDFView::ShowPageRect(int page, const CFloatRect& rect) {
  if (page < 0 || page >= GetPageCount() || m_pViewer == nullptr) return;
  CQndEdt_ViewPage* viewPage = GetViewPage(page);
  if (viewPage == nullptr) return;
  // The previous hit rectangle is kept so that its highlight can be repainted away.
  CFloatRect old = viewPage->GetSearchHit();
  viewPage->SetSearchHit(rect);
  RECT r, o, client;
  viewPage->PageToDeviceRect(rect, &r);
  viewPage->PageToDeviceRect(old, &o);
  GetClientRect(&client);
  // When the new hit lies wholly inside the client area, there is no scrolling; only the union of
  // the old and new hit rectangles is repainted.
  if (r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom) {
    RECT both;
    ::UnionRect(&both, &r, &o);
    CWnd::InvalidateRect(&both, TRUE);
    return;
  }
  // Horizontally, the view scrolls just far enough to bring the overhanging left or right edge
  // inside the client area; the left edge is tested first.
  int dx = r.left < client.left ? r.left - client.left : (r.right > client.right ? r.right - client.right : 0);
  int dy = r.top < client.top ? r.top - client.top : (r.bottom > client.bottom ? r.bottom - client.bottom / 2 : 0);
  m_pViewer->ScrollBy(dx, dy, 0);
  // One SCROLLINFO serves both bars; only nPos changes between the two calls.
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, m_pViewer->GetScrollX(), 0};
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  si.nPos = m_pViewer->GetScrollY();
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  Invalidate();
  UpdateWindow();
  UpdateCurrentPageFromView();
  RefreshAfterMove(false, false, true, true);
}

// ---- zoom ----------------------------------------------------------------------------------------------

bool CQndEdt_PDFView::NextZoomStep(bool up, double* step, int* mode) {
  // Builds a sorted list of the fixed steps with the four fit scales merged in. It returns the
  // next entry strictly above or below the current scale. The return value is false when the
  // current scale is already at or beyond the list's end in that direction.
  if (m_pViewer == nullptr) return false;
  std::vector<double> list(kZoomSteps, kZoomSteps + kZoomStepCount);
  double fits[4];
  for (int k = 0; k < 4; ++k) {
    fits[k] = m_pViewer->GetFitScale(kFitModes[k]);
    auto at = std::upper_bound(list.begin(), list.end(), fits[k]);
    // upper_bound keeps the list sorted and puts a fit scale after any equal step. A fit scale
    // above every fixed step is not added.
    if (at != list.end()) list.insert(at, fits[k]);
  }
  double c = m_pViewer->GetZoomScale();
  // For example, zooming up at 64.0 or above, or down at 0.0833 or below, returns false and leaves
  // step and mode untouched.
  if (up ? !(list.back() > c) : !(list.front() < c)) return false;
  double v = 1.0;
  bool found = false;
  if (up) {
    for (double s : list)
      if (s > c) {
        v = s;
        found = true;
        break;
      }
  } else {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (*it < c) {
        v = *it;
        found = true;
        break;
      }
  }
  if (!found) v = 1.0;
  *step = v;
  *mode = v == 1.0 ? QNDCORE_ZOOM_ACTUAL : QNDCORE_ZOOM_CUSTOM;
  for (int k = 0; k < 4; ++k) {
    // A fit scale that equals v overrides the actual or custom mode, and the first match in
    // kFitModes order wins.
    if (v == fits[k]) {
      *mode = kFitModes[k];
      break;
    }
  }
  return true;
}

void CQndEdt_PDFView::ApplyZoom(int mode, double scale, int x, int y) {
  // The moved flag is set even when the zoom itself is skipped.
  m_bViewMoved = 1;
  if (!m_bPositioned || m_pViewer == nullptr) return;
  // The position -1, -1 is passed through from SetZoom as given.
  m_pViewer->SetZoom(mode, static_cast<float>(scale), x, y, 1);
  UpdateScrollBars();
  UpdateCurrentPageFromView();
  RefreshAfterMove(false, true, true, true);
}

void CQndEdt_PDFView::SetZoom(int mode, double scale, int) {
  // A mode of 0 means there is no zoom to apply.
  if (mode == 0) return;
  ApplyZoom(mode, scale, -1, -1);
  // The page bar is updated again after the full refresh inside ApplyZoom.
  RefreshAfterMove(false, false, false, true);
}

void CQndEdt_PDFView::MoveBesidePanel(const RECT& rect) {
  if (m_pViewer == nullptr || m_hWnd == nullptr) {
    MoveWindow(&rect, TRUE);
    return;
  }
  int mode = m_pViewer->GetZoomMode();
  // Only the mode changes: the pages keep their scale when the window's width changes.
  if (mode != QNDCORE_ZOOM_CUSTOM && mode != QNDCORE_ZOOM_ACTUAL)
    m_pViewer->SetZoom(QNDCORE_ZOOM_CUSTOM, m_pViewer->GetZoomScale(), -1, -1, 0);
  // The screen point to hold: the pointer's over the view (a press or a drag may be under way
  // there), else the view's centre. The viewer keeps the pages in place in the window as far as
  // they reach; a window edge that moves on the screen (the navigation panel's) is scrolled back.
  // On a click into the view the clicked page point stays even where the pages would have to leave
  // the narrower window (blank beside them where the scroll range ends): the user aimed at it.
  CRect client;
  GetClientRect(&client);
  POINT screen = {0, 0}, at = {0, 0};
  ::GetCursorPos(&screen);
  at = screen;
  ::ScreenToClient(m_hWnd, &at);
  bool pointer = client.PtInRect(at) != FALSE;
  if (!pointer) {
    at = client.CenterPoint();
    screen = at;
    ::ClientToScreen(m_hWnd, &screen);
  }
  // Without a page under the held point, the current page serves as the reference.
  int index = PageAtPoint(at);
  if (index < 0) index = m_nCurrentPage;
  CQndEdt_ViewPage* page = index >= 0 && index < GetPageCount() ? GetViewPage(index) : nullptr;
  CFloatPoint held;
  // The page point is taken before the window moves, so its new device position can be compared
  // afterwards.
  if (page != nullptr) page->DeviceToPagePoint(at, &held);
  MoveWindow(&rect, TRUE);
  if (page == nullptr) return;
  POINT now, want = screen;
  page->PageToDevicePoint(held, &now);
  ::ScreenToClient(m_hWnd, &want);
  // No correction is needed when the held page point is already back at its screen position.
  if (now.x == want.x && now.y == want.y) return;
  // During a click into the view, MoveContent shifts the pages by the full difference, even past
  // the scroll range. Otherwise ScrollBy moves them as far as the range allows.
  if (pointer && m_nClickDepth > 0) {
    m_pViewer->MoveContent(want.x - now.x, want.y - now.y);
    m_bViewMoved = 1;
    UpdateScrollBars();
    Invalidate();
    UpdateWindow();
    UpdateCurrentPageFromView();
  } else {
    ScrollBy(now.x - want.x, now.y - want.y, 0);
  }
  // Where the pages still could not stay, a press under way goes on on the pages as it found them.
  POINT after;
  page->PageToDevicePoint(held, &after);
  // While a press is recorded, whatever part of the difference could not be taken back is added to
  // m_ptPressShift.
  if (m_nPressPage >= 0) {
    m_ptPressShift.x += after.x - want.x;
    m_ptPressShift.y += after.y - want.y;
  }
}

void CQndEdt_PDFView::ZoomByStep(bool up, bool wheel, POINT point) {
  double step = 0;
  int mode = 0;
  // With no step left in that direction, nothing changes.
  if (!NextZoomStep(up, &step, &mode)) return;
  if (!wheel) {
    // Buttons and menu commands zoom without keeping any point fixed.
    SetZoom(mode, step, 0);
    return;
  }
  // The wheel zooms about the mouse: the page point under it stays under it.
  CQndEdt_ViewPage* page = m_nCurrentPage >= 0 ? GetViewPage(m_nCurrentPage) : nullptr;
  if (page == nullptr) return;
  CFloatPoint under;
  page->DeviceToPagePoint(point, &under);
  double old = m_pViewer->GetZoomScale();
  // Zooming down by the wheel always uses the custom mode, even when the step matches a fit scale.
  SetZoom(up ? mode : QNDCORE_ZOOM_CUSTOM, step, 0);
  // When the old scale was already at the last fixed step in that direction, the pages are not
  // moved to follow the pointer.
  bool movable = up ? old < kZoomSteps[kZoomStepCount - 1] : old > kZoomSteps[0];
  if (!movable) return;
  POINT now;
  page->PageToDevicePoint(under, &now);
  // For example, the pointer at (100, 100) with its page point now at (150, 130) scrolls by (50,
  // 30), which puts that point back under the pointer.
  DragScroll(point.x, point.y, now.x, now.y);
}

void CQndEdt_PDFView::OnZoomIn() { ZoomByStep(true, false, POINT{0, 0}); }
void CQndEdt_PDFView::OnZoomOut() { ZoomByStep(false, false, POINT{0, 0}); }

void CQndEdt_PDFView::OnFitPage() {
  // The fit scale is read from the viewer first, so SetZoom receives both the mode and its current
  // scale.
  if (m_pViewer) SetZoom(QNDCORE_ZOOM_FIT_PAGE, m_pViewer->GetFitScale(QNDCORE_ZOOM_FIT_PAGE), 0);
}
// Actual size is always scale 1.0.
void CQndEdt_PDFView::OnActualSize() { SetZoom(QNDCORE_ZOOM_ACTUAL, 1.0, 0); }
void CQndEdt_PDFView::OnFitWidth() {
  if (m_pViewer) SetZoom(QNDCORE_ZOOM_FIT_WIDTH, m_pViewer->GetFitScale(QNDCORE_ZOOM_FIT_WIDTH), 0);
}
void CQndEdt_PDFView::OnFitVisible() {
  if (m_pViewer) SetZoom(QNDCORE_ZOOM_FIT_VISIBLE, m_pViewer->GetFitScale(QNDCORE_ZOOM_FIT_VISIBLE), 0);
}

// ---- pages ---------------------------------------------------------------------------------------------

void CQndEdt_PDFView::OnPreviousPage() { GoToPage(std::max(0, m_nCurrentPage - 1), 1); }

// Stays on the last page. With no pages, the target is -1, which GoToPage turns into 0.
void CQndEdt_PDFView::OnNextPage() { GoToPage(std::min(GetPageCount() - 1, m_nCurrentPage + 1), 1); }

LRESULT CQndEdt_PDFView::OnGoToPageMessage(WPARAM, LPARAM lParam) {
  // lParam carries a one-based page number. Numbers outside the document are ignored, and the
  // message always returns 0.
  int n = static_cast<int>(lParam) - 1;
  if (n >= 0 && n < GetPageCount()) GoToPage(n, 1);
  return 0;
}
