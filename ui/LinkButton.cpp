/*
 * Draws an owner-drawn button as its window text, underlined, centred and in m_textColor, over
 * whatever lies behind it, and keeps mouse-inside, focus and pressed bits in one flag word. Mouse
 * moves capture the mouse on first entry into the client area and release it once the cursor
 * leaves the window rectangle, sending hover and leave messages to the button itself. Focus
 * changes set or clear the focus bit and trigger a repaint.
 */
#include "ui/LinkButton.h"

IMPLEMENT_DYNAMIC(CLinkButton, CButton)

BEGIN_MESSAGE_MAP(CLinkButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CLinkButton::CLinkButton() = default;
CLinkButton::~CLinkButton() = default;

void CLinkButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC hdc = dis->hDC;
  LOGFONTW lf = {};
  ::GetObjectW(::GetCurrentObject(hdc, OBJ_FONT), sizeof(lf), &lf);
  // The DC's current font is copied and only the underline is added, so face and size stay as the
  // DC had them.
  lf.lfUnderline = TRUE;
  HFONT underlined = ::CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = ::SelectObject(hdc, underlined);
  COLORREF oldColor = ::SetTextColor(hdc, m_textColor);
  int oldMode = ::SetBkMode(hdc, TRANSPARENT);
  CString text;
  GetWindowText(text);
  RECT rc = dis->rcItem;
  ::DrawTextW(hdc, text, text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  ::SetBkMode(hdc, oldMode);
  ::SetTextColor(hdc, oldColor);
  ::SelectObject(hdc, oldFont);
  ::DeleteObject(underlined);
}

// Nothing is erased and FALSE is returned, so the parent's pixels stay under the transparent text.
BOOL CLinkButton::OnEraseBkgnd(CDC*) { return FALSE; }

void CLinkButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (!(m_stateFlags & kMouseInside)) {
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
      ::SetCapture(m_hWnd);
      m_stateFlags |= kMouseInside;
      SendMessage(WM_MOUSEHOVER, nFlags, MAKELPARAM(point.x, point.y));
    }
  } else {
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    // point is in client coordinates; it is converted to screen coordinates to compare with the
    // window rectangle.
    ClientToScreen(&screen);
    if (!window.PtInRect(screen)) {
      m_stateFlags &= ~kMouseInside;
      SendMessage(WM_MOUSELEAVE);
      ::ReleaseCapture();
    }
  }
  CButton::OnMouseMove(nFlags, point);
}

void CLinkButton::OnLButtonDown(UINT nFlags, CPoint point) {
  m_stateFlags |= kPressed;
  CButton::OnLButtonDown(nFlags, point);
}

void CLinkButton::OnSetFocus(CWnd* pOldWnd) {
  m_stateFlags |= kFocused;
  Invalidate(TRUE);
  CButton::OnSetFocus(pOldWnd);
}

void CLinkButton::OnKillFocus(CWnd* pNewWnd) {
  m_stateFlags &= ~kFocused;
  CWnd* parent = GetParent();
  // The button erases nothing itself, so the parent repaints and erases the area to remove the
  // focused drawing.
  if (parent != nullptr) parent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  CButton::OnKillFocus(pNewWnd);
}
