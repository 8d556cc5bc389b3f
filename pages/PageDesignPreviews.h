// The previews of the header and footer dialog and of the background dialog: the shared
// page-design preview stamping kind 2 or kind 0.
#pragma once
#include "pages/DynamicPreviewWnd.h"

// A wide, low strip of the current page at its screen size (fitted to the width only): the top
// strip, or the bottom strip for a preview that holds bottom guide lines.
class CHeaderFooterPreviewWnd : public CDynamicPreviewWnd {
 public:
  explicit CHeaderFooterPreviewWnd(IQndCore_PageDesign* pDesign);

  // Whether this preview shows the page's bottom strip.
  bool ShowsBottom() const { return m_pBottomGuides != nullptr; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// The whole page stretched over the window, without guide lines.
class CBackgroundPreviewWnd : public CDynamicPreviewWnd {
 public:
  explicit CBackgroundPreviewWnd(IQndCore_PageDesign* pDesign);
};

// The whole page fitted into the window (never enlarged), centred at the top, framed.
class CBatesPreviewWnd : public CDynamicPreviewWnd {
 public:
  explicit CBatesPreviewWnd(IQndCore_PageDesign* pDesign);

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// A black outline of the width inside the rectangle.
void DrawFrameRect(HDC dc, const RECT& rect, int width);
