// The floating page and zoom bar at the bottom of a document view: the view creates, places,
// shows, hides and feeds it. Its widgets (layout, fit mode, zoom box and buttons, paging, page
// box, tools, pin) come with the main window's bars; without its widget group it measures 0 x 0
// and draws nothing, and it keeps what the view last told it.
#pragma once
#include "classlib/CWnd.h"

class IQndCore_Bitmap;

class CPageZoomBar : public CWnd {
 public:
  CPageZoomBar();
  ~CPageZoomBar() override;

  // The bar's size for its widgets; 0 x 0 without them.
  void CalcSize(int* width, int* height);
  // The one-based current page and the page count.
  void SetPageInfo(int page, int count);
  void SetZoom(double scale);
  // The view's page bitmap behind the bar, drawn after the view has drawn.
  void RenderBackground(IQndCore_Bitmap* bitmap);

  int GetPageNumber() const { return m_nPage; }
  int GetPageCountShown() const { return m_nCount; }
  double GetZoomShown() const { return m_dZoom; }

 private:
  int m_nPage = 0;
  int m_nCount = 0;
  double m_dZoom = 0;
};
