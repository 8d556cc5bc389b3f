// Pieces the conversion and compression dialogs share: the clickable static control that shows a
// file path shortened to fit (CFilePathStatic), the shortening itself, and the painter of the
// dialogs' pictures.
#pragma once
#include "classlib/CStatic.h"

// A static control (with SS_NOTIFY, so clicks reach the parent as BN_CLICKED of its id) that draws
// its text, a path, in blue on white as one line shortened to its width; underlined while the
// mouse is over it.
class CFilePathStatic : public CStatic {
  DECLARE_DYNAMIC(CFilePathStatic)

 public:
  CFilePathStatic();
  ~CFilePathStatic() override;

  // Bit 0: the mouse is over the control; bit 3: hover and leave notices were asked for.
  int GetState() const { return m_nState; }

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

  DECLARE_MESSAGE_MAP()

 private:
  int m_nState = 0;
};

// The text as it fits the rectangle's width on the device context: unchanged when it fits or has no
// folder; otherwise the start of the path, up to three characters of the last folder still shown,
// "..." and the whole file name.
CString ShortenPathToFit(const CString& text, HDC hdc, const RECT& rect);

// A PNG picture scaled to fit the rectangle with its aspect kept, centred (or at the top-left
// corner); a picture that does not load draws nothing.
void DrawImageFitted(const wchar_t* path, const RECT& rect, HDC hdc, bool topLeft);
