// CColorButton: an owner-drawn push button showing a colour swatch in a rounded black frame, with a
// warm frame while the mouse is over it and a blue frame and focus rectangle when it has the focus.
// Dialogs subclass it onto a BS_OWNERDRAW button of their template.
#pragma once
#include "classlib/CButton.h"

class CColorButton : public CButton {
  DECLARE_DYNAMIC(CColorButton)

 public:
  // State flags.
  enum { kMouseOver = 1, kSelected = 2, kFocused = 4, kTracking = 8 };

  CColorButton();
  ~CColorButton() override;

  void SetColor(COLORREF color);
  COLORREF GetColor() const { return m_color; }
  DWORD GetStateFlags() const { return m_stateFlags; }

  COLORREF m_color = 0;  // read directly by the dialogs that save presets

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();

 private:
  DWORD m_stateFlags = 0;

  DECLARE_MESSAGE_MAP()
};
