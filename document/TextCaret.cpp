/*
 * Draws the blinking caret line and drives its blinking. Show records the page and end points,
 * draws once through a temporary DC and starts the view timer. Each Toggle flips the visible flag
 * and invalidates the line's area, so the view's repaint calls Draw, which draws only while the
 * caret is visible. Hide kills the timer and, when the line is showing, toggles once to erase it.
 */
#include "document/TextCaret.h"

#include <algorithm>

#include "classlib/CWnd.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/PDFView.h"

CWnd* CTextCaret::ViewWindow() const {
  IQndEdt_ViewHost* host = m_pPage ? m_pPage->GetViewHost() : nullptr;
  CWnd* view = host ? host->GetView() : nullptr;
  // A view without a window handle counts as no view, so the DC and timer calls always have a
  // window.
  return view != nullptr && view->m_hWnd != nullptr ? view : nullptr;
}

void CTextCaret::Show(IQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end) {
  Hide();
  m_pPage = page;
  m_ptStart = start;
  m_ptEnd = end;
  CWnd* view = ViewWindow();
  if (view == nullptr) return;
  m_bVisible = 1;
  CDC* dc = view->GetDC();
  Draw(dc);
  view->ReleaseDC(dc);
  view->SetTimer(kTimerId, kBlinkMs);
}

void CTextCaret::Draw(CDC* pDC) {
  if (m_pPage == nullptr || !m_bVisible || pDC == nullptr) return;
  POINT a, b;
  m_pPage->PageToDevicePoint(m_ptStart, &a);
  m_pPage->PageToDevicePoint(m_ptEnd, &b);
  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pen);
  ::MoveToEx(pDC->m_hDC, a.x, a.y, nullptr);
  ::LineTo(pDC->m_hDC, b.x, b.y);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(pen);
}

void CTextCaret::Toggle() {
  m_bVisible = !m_bVisible;
  CWnd* view = ViewWindow();
  if (view == nullptr) return;
  POINT a, b;
  m_pPage->PageToDevicePoint(m_ptStart, &a);
  m_pPage->PageToDevicePoint(m_ptEnd, &b);
  // The area of the line whichever way it runs (a polygon through the ends alone misses the end
  // pixels of a line drawn upwards).
  RECT area = {std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2};
  HRGN region = ::CreateRectRgnIndirect(&area);
  ::InvalidateRgn(view->m_hWnd, region, TRUE);
  ::DeleteObject(region);
}

void CTextCaret::Hide() {
  CWnd* view = ViewWindow();
  if (view != nullptr) view->KillTimer(kTimerId);
  if (m_bVisible) Toggle();
  m_bVisible = 0;
}
