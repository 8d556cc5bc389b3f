// The thumbnail pane's input: selecting pages with clicks, Ctrl, Shift and a rubber band, dragging
// the selected pages to a new place in the document, the context menu, and scrolling with the
// wheel, the keys and the scroll bar.
#include <algorithm>

#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "classlib/AfxGlobals.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "panels/NavPageThumbnView.h"
#include "resources/resource.h"

namespace {

const int kDragStart = 5;   // pixels a press must move to become a drag
const int kDropStart = 20;  // pixels a drag must move before it shows a drop place

}  // namespace

// The viewer's scroll position, or (0,0) without a viewer. Adding it turns a client point into a
// content point and subtracting it turns it back, so the press point and the band stay fixed to
// the pages while the pane scrolls.
CPoint CQndEdt_NavPageThumbnView::ScrollOffset() const {
  return m_pViewer ? CPoint(m_pViewer->GetScrollX(), m_pViewer->GetScrollY()) : CPoint(0, 0);
}

// Tests only the image rectangle, so a click on a number label or a gap hits no page and gives -1.
// The first match in item order wins.
int CQndEdt_NavPageThumbnView::HitTestItem(CPoint point) const {
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (m_items[i]->GetRect(FALSE).PtInRect(point)) return i;
  return -1;
}

// Unlike HitTestItem, this tests the whole cell of each selected page, label included. Selection
// entries that have no item are skipped.
BOOL CQndEdt_NavPageThumbnView::HitTestSelected(CPoint point) const {
  for (int k = 0; k < m_selection.GetSize(); ++k) {
    CThumbnPageItem* item = GetItem(m_selection[k]);
    if (item != nullptr && item->GetRect(TRUE).PtInRect(point)) return TRUE;
  }
  return FALSE;
}

// A linear scan of m_selection, which holds page indices in the order they were added, not sorted.
BOOL CQndEdt_NavPageThumbnView::IsSelected(int index) const {
  for (int k = 0; k < m_selection.GetSize(); ++k)
    if (m_selection[k] == index) return TRUE;
  return FALSE;
}

void CQndEdt_NavPageThumbnView::AddToSelection(int index) {
  if (!IsSelected(index)) m_selection.Add(index);
}

// Repaints only the cells that were selected, each grown by 4 pixels so the frame on their edge is
// erased too, then empties the list. With no window yet, only the list is cleared.
void CQndEdt_NavPageThumbnView::ClearSelection() {
  CRect all;
  for (int k = 0; k < m_selection.GetSize(); ++k) {
    CThumbnPageItem* item = GetItem(m_selection[k]);
    if (item == nullptr) continue;
    CRect cell = item->GetRect(TRUE);
    cell.InflateRect(4, 4);
    all.UnionRect(all, cell);
  }
  if (!all.IsRectEmpty() && m_hWnd != nullptr) InvalidateRect(&all, TRUE);
  m_selection.RemoveAll();
}

// Only the navigation pane turns the document view's page; in organiser mode a click selects
// without navigating.
void CQndEdt_NavPageThumbnView::NavigateTo(int index) {
  if (m_bOrganiser) return;
  if (m_pPDFView != nullptr) m_pPDFView->GoToPage(index, 1);
  Invalidate(FALSE);
}

// In navigation mode, Ctrl adds the page to the selection and a plain click goes to the page and
// drops the selection. In organiser mode, Shift extends from the previous current page; other
// clicks select the page, keeping an existing selection that already contains it so the group can
// be dragged together.
void CQndEdt_NavPageThumbnView::OnLButtonDown(UINT nFlags, CPoint point) {
  // A modifier counts if either the message flags or the live key state report it.
  bool ctrl = (nFlags & MK_CONTROL) != 0 || ::GetKeyState(VK_CONTROL) < 0;
  bool shift = (nFlags & MK_SHIFT) != 0 || ::GetKeyState(VK_SHIFT) < 0;
  int i = HitTestItem(point);
  // -2 means no drop place; it is reset on each press so a target left from an earlier drag is
  // never used on release.
  m_nDropTarget = -2;
  if (i < 0) {
    // In organiser mode a click on empty space also drops the current page, erasing its frame, and
    // the main frame's range text is blanked.
    if (m_bOrganiser && m_pCurrent != nullptr) {
      CRect cell = m_pCurrent->GetRect(TRUE);
      cell.InflateRect(2, 2);
      InvalidateRect(&cell, TRUE);
      m_pCurrent = nullptr;
    }
    ClearSelection();
    m_strRange.Empty();
    if (CMainFrame* main = QndGetMainFrame()) main->SetPageRangeText(CString());
  } else {
    CThumbnPageItem* old = m_pCurrent;
    m_pCurrent = m_items[i];
    if (!m_bOrganiser) {
      if (ctrl) {
        AddToSelection(i);
      } else {
        NavigateTo(i);
        ClearSelection();
      }
    } else if (shift) {
      // Adds every index between the old current page and the clicked one, both ends included: old
      // 2 and click 5 add 2, 3, 4 and 5. Nothing is added without an earlier current page or when
      // Shift-clicking that same page. The early return means no capture, drag or band starts.
      int from = IndexOf(old);
      if (old != nullptr && from != i) {
        for (int k = std::min(from, i); k <= std::max(from, i); ++k) AddToSelection(k);
      }
      Invalidate(FALSE);
      ReportRangeText();
      return;
    } else {
      if (!ctrl && !IsSelected(i)) ClearSelection();
      CRect cell = m_items[i]->GetRect(TRUE);
      cell.InflateRect(2, 2);
      InvalidateRect(&cell, TRUE);
      if (!IsSelected(i)) {
        AddToSelection(i);
        ReportRangeText();
      }
    }
    // The old current page's frame has to be erased, so the whole pane is repainted.
    if (old != nullptr) Invalidate(FALSE);
  }
  CPoint scroll = ScrollOffset();
  // Kept in content coordinates so the band anchor and the drag distance stay right if the pane
  // scrolls mid-gesture.
  m_ptPress = point + scroll;
  m_bPressed = TRUE;
  // Mode -1 is a press that may turn into a page drag, 0 a rubber band started on empty space, and
  // 1 a drag in progress.
  m_nMouseMode = (i >= 0 || (point.x == 0 && point.y == 0)) ? -1 : 0;
  m_ptLast = point;
  m_rcBand.SetRectEmpty();
  ::SetCapture(m_hWnd);
  SetFocus();
}

// The band is normalised from the press point and the current point in content coordinates. The
// repaint covers the old and new band, grown 4 pixels for the outline and mapped back to client
// coordinates.
void CQndEdt_NavPageThumbnView::UpdateRubberBand(CPoint point) {
  CPoint scroll = ScrollOffset();
  CRect old = m_rcBand;
  CPoint at = point + scroll;
  m_rcBand = CRect(std::min(m_ptPress.x, at.x), std::min(m_ptPress.y, at.y), std::max(m_ptPress.x, at.x),
                   std::max(m_ptPress.y, at.y));
  CRect both;
  both.UnionRect(old, m_rcBand);
  both.InflateRect(4, 4);
  both.OffsetRect(-scroll.x, -scroll.y);
  InvalidateRect(&both, FALSE);
}

// Hover and leave tracking is requested once, until OnMouseLeave clears m_bTracking; moves without
// the left button stop here.
void CQndEdt_NavPageThumbnView::OnMouseMove(UINT nFlags, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (!(nFlags & MK_LBUTTON)) return;
  CPoint at = point + ScrollOffset();
  if (m_nMouseMode == -1 && m_bPressed) {
    // A move past kDragStart on either axis, e.g. 6 pixels, switches to dragging.
    if (std::abs(at.x - m_ptPress.x) > kDragStart || std::abs(at.y - m_ptPress.y) > kDragStart) m_nMouseMode = 1;
  } else if (m_nMouseMode == 0) {
    m_ptLast = point;
    UpdateRubberBand(point);
  }
  // No drop place is computed over a selected page, so pages are never dropped onto themselves,
  // and none before the pointer is kDropStart pixels from the press.
  if (m_nMouseMode == 1 && !HitTestSelected(point)) {
    if (std::abs(at.x - m_ptPress.x) >= kDropStart || std::abs(at.y - m_ptPress.y) >= kDropStart) {
      m_nDropTarget = ComputeDropTarget(point);
      // ComputeDropTarget has just saved the old marker in m_rcPrevMarker, so both the old and the
      // new marker are repainted.
      CRect dirty = m_rcPrevMarker;
      dirty.UnionRect(dirty, m_rcMarker);
      dirty.InflateRect(2, 2);
      InvalidateRect(&dirty, FALSE);
    }
  }
}

// Returns the index after which the dragged pages go, -1 for before the first page, or -2 for no
// place. Only the visible run is searched, and selected cells are skipped. The marker is a 4-pixel
// strip on a cell edge. On a cell's leading half, the marker sits on the previous unselected
// visible cell when there is one. Example: with three columns, the left half of cell 5 gives 4.
int CQndEdt_NavPageThumbnView::ComputeDropTarget(CPoint point) {
  int columns = m_pViewer ? m_pViewer->GetColumnCount() : 0;
  if (columns == 0) return -2;
  m_rcPrevMarker = m_rcMarker;
  m_rcMarker.SetRectEmpty();
  int first = -1, end = -1;
  VisibleRun(&first, &end);
  CRect previous;
  bool walked = false;
  for (int i = first; i >= 0 && i < end; ++i) {
    if (IsSelected(i)) continue;
    CRect cell = m_items[i]->GetRect(TRUE);
    if (cell.PtInRect(point)) {
      CPoint centre = cell.CenterPoint();
      if (columns == 1) {
        if (point.y > centre.y) {
          m_rcMarker = CRect(cell.left, cell.bottom - 4, cell.right, cell.bottom);
          return i;
        }
        m_rcMarker = walked ? CRect(previous.left, previous.bottom - 4, previous.right, previous.bottom)
                            : CRect(cell.left, cell.top - 4, cell.right, cell.top);
        return i - 1;
      }
      if (point.x > centre.x) {
        m_rcMarker = CRect(cell.right - 4, cell.top, cell.right, cell.bottom);
        return i;
      }
      m_rcMarker = walked ? CRect(previous.right - 4, previous.top, previous.right, previous.bottom)
                          : CRect(cell.left - 4, cell.top, cell.left, cell.bottom);
      return i - 1;
    }
    previous = cell;
    walked = true;
  }
  return -2;
}

void CQndEdt_NavPageThumbnView::OnLButtonUp(UINT, CPoint point) {
  // Capture is released first, so a release anywhere ends the gesture.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  CPoint scroll = ScrollOffset();
  if (m_nMouseMode == 0) {
    // A band selection replaces the old selection with every visible page whose image meets the
    // band, after the band is shifted from content to client coordinates.
    if (!m_rcBand.IsRectEmpty()) {
      CRect band = m_rcBand;
      band.OffsetRect(-scroll.x, -scroll.y);
      m_selection.RemoveAll();
      int first = -1, end = -1;
      VisibleRun(&first, &end);
      for (int i = first; i >= 0 && i < end; ++i) {
        CRect image = m_items[i]->GetRect(FALSE), both;
        if (both.IntersectRect(image, band)) m_selection.Add(i);
      }
      if (m_bOrganiser) ReportRangeText();
    }
    m_nMouseMode = -1;
    Invalidate(FALSE);
    m_rcBand.SetRectEmpty();
  } else if (m_nMouseMode == 1) {
    // A press and release on the same page count as a click: the page becomes current, and in
    // navigation mode the document view goes to it.
    int pressed = HitTestItem(m_ptPress - scroll);
    int released = HitTestItem(point);
    if (pressed >= 0 && pressed == released) {
      m_nMouseMode = -1;
      m_pCurrent = m_items[pressed];
      if (m_bOrganiser) {
        ReportRangeText();
      } else {
        NavigateTo(pressed);
      }
      ClearSelection();
    } else if (!HitTestSelected(point) && m_nDropTarget != -2) {
      // A drag that started on a page while nothing was selected moves that page alone.
      if (m_selection.GetSize() == 0 && pressed >= 0) m_selection.Add(pressed);
      int n = m_selection.GetSize();
      // The drop result names the page after which to insert, so the insert index is one higher: a
      // drop result of 4 gives target 5.
      int target = m_nDropTarget + 1;
      int moved = n == 1 ? m_selection[0] : -1;
      IQndEdt_Document* doc = DocumentInterface();
      if (doc != nullptr && n > 0) {
        CArray<int, int> pages;
        // The indices are copied into a list of the call's own before the selection is emptied.
        pages.Copy(m_selection);
        m_selection.RemoveAll();
        doc->MovePages(target, pages);
        doc->SetModified(1);
        // A page moved forward lands before the target's old place, one moved back at it.
        if (n == 1) m_pCurrent = GetItem(moved < target ? target - 1 : target);
      }
      m_selection.RemoveAll();
      m_rcMarker.SetRectEmpty();
      // The page order changed, so the whole layout is reset.
      if (m_pViewer != nullptr) m_pViewer->ResetLayout();
      Invalidate(FALSE);
    }
    m_nMouseMode = -1;
    m_rcMarker.SetRectEmpty();
    m_rcPrevMarker.SetRectEmpty();
    Invalidate(FALSE);
  } else if (m_bOrganiser) {
    ReportRangeText();
  }
  m_bPressed = FALSE;
  m_nDropTarget = -2;
}

// A right-click makes the page current. An existing selection survives if the click falls inside
// the bounding box of the selected cells, even on an unselected page between them.
void CQndEdt_NavPageThumbnView::OnRButtonDown(UINT, CPoint point) {
  int i = HitTestItem(point);
  if (i < 0) return;
  CThumbnPageItem* old = m_pCurrent;
  m_pCurrent = m_items[i];
  NavigateTo(i);
  if (!IsSelected(i) && m_selection.GetSize() > 0) {
    CRect bounds;
    for (int k = 0; k < m_selection.GetSize(); ++k) {
      CThumbnPageItem* item = GetItem(m_selection[k]);
      if (item == nullptr) continue;
      CRect cell = item->GetRect(TRUE);
      bounds.UnionRect(bounds, cell);
    }
    if (!bounds.PtInRect(point)) ClearSelection();
  }
  if (m_bOrganiser) {
    // The frames of both the new and the old current page are repainted, grown by 8 pixels.
    for (CThumbnPageItem* item : {m_pCurrent, old}) {
      if (item == nullptr) continue;
      CRect cell = item->GetRect(TRUE);
      cell.InflateRect(8, 8);
      InvalidateRect(&cell, TRUE);
    }
    ReportRangeText();
  }
}

void CQndEdt_NavPageThumbnView::OnRButtonUp(UINT, CPoint point) {
  // The menu is loaded, translated, shown at the pointer and destroyed on each right-button
  // release.
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_THUMBNAIL_MENU));
  if (menu == nullptr) return;
  TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, IDR_THUMBNAIL_MENU);
  HMENU popup = ::GetSubMenu(menu, 0);
  IQndEdt_Document* doc = DocumentInterface();
  if (popup != nullptr) {
    // Delete is greyed when there is no document or it has fewer than two pages.
    if (doc == nullptr || doc->GetPageCount() < 2) ::EnableMenuItem(popup, ID_THUMB_DELETE, MF_BYCOMMAND | MF_GRAYED);
    // TrackPopupMenu takes screen coordinates.
    ClientToScreen(&point);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN, point.x, point.y, 0, m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
}

// ---- scrolling ---------------------------------------------------------------------------------------

void CQndEdt_NavPageThumbnView::ScrollAndUpdate(int dy) {
  // Scrolls the viewer by dy pixels, then copies the viewer's resulting position into the scroll
  // bar, so the bar shows where the viewer actually went.
  if (m_pViewer == nullptr) return;
  m_pViewer->ScrollBy(0, dy, 0);
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, m_pViewer->GetScrollY(), 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

BOOL CQndEdt_NavPageThumbnView::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
  if (m_pViewer == nullptr) return TRUE;
  // A wheel turn away from the user gives a positive zDelta, so negating it scrolls toward the
  // top: 120 moves the view 120 pixels up.
  ScrollAndUpdate(-zDelta);
  Invalidate(FALSE);
  // Paints at once, so the band update below draws over the scrolled picture.
  UpdateWindow();
  // The pointer stays still while the pages move under it, so the band is recomputed from the last
  // pointer position against the new scroll offset.
  if ((nFlags & MK_LBUTTON) && m_nMouseMode == 0) UpdateRubberBand(m_ptLast);
  return TRUE;
}

// Scrolling keys move the viewer, and then the layout and scroll bar are refreshed. F11 and Escape
// are passed to the document view, Ctrl+P prints, and Delete removes pages only in a visible
// organiser pane.
void CQndEdt_NavPageThumbnView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRect client;
  GetClientRect(&client);
  bool moved = true;
  if (m_pViewer == nullptr) moved = false;
  else switch (nChar) {
    case VK_HOME:
      m_pViewer->SetScrollY(0);
      break;
    case VK_END: {
      CThumbnPageItem* last = GetItem(m_items.GetSize() - 1);
      // The last cell's bottom is in client coordinates; adding the scroll gives its position in
      // the content.
      if (last != nullptr) m_pViewer->SetScrollY(last->GetRect(TRUE).bottom + m_pViewer->GetScrollY());
      break;
    }
    case VK_PRIOR: ScrollAndUpdate(-client.Height()); break;
    case VK_NEXT: ScrollAndUpdate(client.Height()); break;
    case VK_UP: ScrollAndUpdate(-kLineStep); break;
    case VK_DOWN: ScrollAndUpdate(kLineStep); break;
    default: moved = false; break;
  }
  if (moved) {
    m_pViewer->UpdateLayout();
    SetScrollPosition();
    Invalidate(FALSE);
  }
  if ((nChar == VK_F11 || nChar == VK_ESCAPE) && m_pPDFView != nullptr) {
    m_pPDFView->OnKeyDown(nChar, nRepCnt, nFlags);
  } else if (nChar == 'P' && ::GetKeyState(VK_CONTROL) < 0 && m_pPDFView != nullptr) {
    m_pPDFView->OnFilePrint();
  } else if (nChar == VK_DELETE && m_bOrganiser && IsWindowVisible()) {
    OnDeletePages();
  }
  Default();
}

// The viewer owns the scroll position; the bar is set only when the position actually changed.
void CQndEdt_NavPageThumbnView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*) {
  if (m_pViewer == nullptr) return;
  int before = m_pViewer->GetScrollY();
  CRect client;
  GetClientRect(&client);
  switch (nSBCode) {
    case SB_LINEUP: m_pViewer->ScrollBy(0, -kLineStep, 0); break;
    case SB_LINEDOWN: m_pViewer->ScrollBy(0, kLineStep, 0); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The 32-bit track position, not the 16 bits of the message.
      SCROLLINFO si = {sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, static_cast<int>(nPos)};
      ::GetScrollInfo(m_hWnd, SB_VERT, &si);
      m_pViewer->SetScrollY(si.nTrackPos);
      break;
    }
    case SB_TOP: m_pViewer->SetScrollY(0); break;
    case SB_BOTTOM: {
      int w = 0, h = 0;
      m_pViewer->GetContentSize(&w, &h);
      // Puts the last client-height of content in view.
      m_pViewer->SetScrollY(h - client.Height());
      break;
    }
    default: break;
  }
  int after = m_pViewer->GetScrollY();
  if (after == before) return;
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, after, 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  // During thumb tracking, moves of 5 pixels or less skip the repaint; every other code repaints.
  if (nSBCode != SB_THUMBTRACK || std::abs(after - before) > 5) Invalidate(FALSE);
}
