// Pieces the compression and conversion dialogs share: a static control that shows a file path
// shortened to fit, in blue and underlined under the mouse, whose clicks reach its dialog; and the
// painter of the dialogs' pictures.
#pragma once
#include "classlib/CStatic.h"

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

// The text as it fits the rectangle's width on the device context in one line: unchanged when it
// fits or has no folder; otherwise the start of the path, the first three characters of the last
// folder still shown, "..." and the whole file name.
CString ShortenPathToFit(const CString& text, HDC dc, const RECT& rect);

// Draws the picture file (PNG or another format the platform reads) scaled to fit the rectangle
// with its aspect kept, centred or, with topLeft, at the rectangle's top-left corner; nothing
// when the file does not load.
void DrawImageFitted(const wchar_t* path, const RECT& rect, HDC dc, bool topLeft);
