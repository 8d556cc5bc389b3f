// CLinkButton: an owner-drawn push button drawn as underlined link text in the text colour, centred
// in the button, over the parent's background (the button erases nothing). The owner sets the
// window text.
#pragma once
#include "classlib/CButton.h"

class CLinkButton : public CButton {
  DECLARE_DYNAMIC(CLinkButton)

 public:
  // State flags.
  enum { kMouseInside = 1, kFocused = 8, kPressed = 0x10 };

  CLinkButton();
  ~CLinkButton() override;

  COLORREF m_textColor = 0xFF0000;
  DWORD GetStateFlags() const { return m_stateFlags; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);

 private:
  DWORD m_stateFlags = 0;

  DECLARE_MESSAGE_MAP()
};
