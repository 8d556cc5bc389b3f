/*
 * Draws an owner-drawn button as a colour swatch and tracks the mouse to decide its highlight.
 * SetColor and DrawItem share m_color, and m_stateFlags ties the mouse handlers to the painting:
 * OnMouseMove arms hover and leave tracking once, OnMouseHover sets the over flag and OnMouseLeave
 * clears it, and each repaint draws the edges from those flags together with the focus state
 * DrawItem copies from the draw item.
 */
#include "ui/ColorButton.h"

IMPLEMENT_DYNAMIC(CColorButton, CButton)

BEGIN_MESSAGE_MAP(CColorButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CColorButton::CColorButton() = default;
CColorButton::~CColorButton() = default;

// Before the window exists only the field changes; the first paint will use it.
void CColorButton::SetColor(COLORREF color) {
  m_color = color;
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

namespace {
// Draws one line with a pen made for it and deletes the pen after restoring the previous one.
void Edge(HDC hdc, int width, COLORREF color, int x0, int y0, int x1, int y1) {
  HPEN pen = ::CreatePen(PS_INSIDEFRAME, width, color);
  HGDIOBJ old = ::SelectObject(hdc, pen);
  ::MoveToEx(hdc, x0, y0, nullptr);
  ::LineTo(hdc, x1, y1);
  ::SelectObject(hdc, old);
  ::DeleteObject(pen);
}
}  // namespace

void CColorButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC hdc = dis->hDC;
  int saved = ::SaveDC(hdc);
  CRect rc(dis->rcItem);

  HPEN frame = ::CreatePen(PS_INSIDEFRAME, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = ::SelectObject(hdc, frame);
  ::RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, 4, 4);
  ::SelectObject(hdc, oldPen);
  ::DeleteObject(frame);

  // Focus sets both the selected and focused flags, and their absence clears both.
  if (dis->itemState & ODS_FOCUS) {
    m_stateFlags |= kSelected | kFocused;
  } else {
    m_stateFlags &= ~(kSelected | kFocused);
  }
  // A pressed or default button also counts as selected, without the focus flag.
  if (dis->itemState & (ODS_SELECTED | ODS_DEFAULT)) m_stateFlags |= kSelected;

  // Insets the fill by the system edge sizes so the black rounded frame stays visible.
  rc.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
  HBRUSH fill = ::CreateSolidBrush(m_color);
  ::FillRect(hdc, &rc, fill);
  ::DeleteObject(fill);

  bool over = (m_stateFlags & kMouseOver) != 0;
  bool focused = (m_stateFlags & kFocused) != 0;
  if (over || focused) {
    // Warm tones under the mouse (or without the focus), the selection blue when only focused.
    bool blue = focused && !over;
    COLORREF left = blue ? 0xFFA600 : 0x58C4FA;
    COLORREF right = blue ? 0xFFA600 : 0x6ACAFB;
    COLORREF top = blue ? 0xFFA600 : 0x79D2FC;
    COLORREF bottom = blue ? 0xFFA600 : 0x0097E5;
    Edge(hdc, 1, left, rc.left, rc.bottom - 1, rc.left, rc.top + 1);
    Edge(hdc, 1, right, rc.right - 1, rc.bottom - 1, rc.right - 1, rc.top);
    Edge(hdc, 2, top, rc.left - 1, rc.top, rc.right - 1, rc.top);
    Edge(hdc, 2, bottom, rc.left, rc.bottom, rc.right - 1, rc.bottom);
    if (blue) ::DrawFocusRect(hdc, &rc);
  }
  ::RestoreDC(hdc, saved);
}

void CColorButton::OnMouseMove(UINT nFlags, CPoint point) {
  // kTracking keeps the request to a single one until OnMouseLeave clears it; a failed request
  // leaves the flag clear so the next move tries again.
  if (!(m_stateFlags & kTracking)) {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    // With a hover time of 1 ms WM_MOUSEHOVER arrives almost at once, so the warm frame appears as
    // soon as the mouse enters.
    tme.dwHoverTime = 1;
    if (::TrackMouseEvent(&tme)) m_stateFlags |= kTracking;
  }
  CButton::OnMouseMove(nFlags, point);
}

void CColorButton::OnMouseHover(UINT, CPoint) {
  m_stateFlags |= kMouseOver;
  Invalidate(TRUE);
}

void CColorButton::OnMouseLeave() {
  // Clears kTracking too, since the leave notice ends the tracking and the next entry must request
  // it again.
  m_stateFlags &= ~(kMouseOver | kTracking);
  Invalidate(FALSE);
}
