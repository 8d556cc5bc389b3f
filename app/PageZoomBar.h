// The floating page and zoom bar at the bottom centre of a document view: two-page layout, fit
// mode, zoom box, zoom out and in, previous and next page, the page box, the Hand and SelectText
// tools and a pin that keeps the bar shown. The view creates, places, shows, hides and feeds it;
// it draws a white rounded panel with a soft shadow over a copy of the page image behind it. Its
// commands go to the document window's MDI view (the view's great-grandparent); the pin, the
// two-page button and the zoom factors it handles itself.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CWnd.h"

class IQndCore_Bitmap;
class IQndCore_WindowsDevice;
class CQndEdt_PDFView;
class CSkinWidget;
class CSkinWidgetGroup;
class CPageNumberBox;
class CZoomBox;

class CPageZoomBar : public CWnd {
 public:
  CPageZoomBar();
  ~CPageZoomBar() override;  // deletes the background and the widgets

  // The bar's size for its widgets; 0 x 0 before its window exists.
  void CalcSize(int* width, int* height);
  // The one-based current page and the page count; the bar widens or narrows around its centre
  // when the number needs another width.
  void SetPageInfo(int page, int count);
  // The zoom box shows the scale as a percentage (truncated).
  void SetZoom(double scale);
  // Keeps a copy of the part of the view's page bitmap that lies under the bar.
  void RenderBackground(IQndCore_Bitmap* bitmap);

  // What the view last told the bar.
  int GetPageNumber() const { return m_nPage; }
  int GetPageCountShown() const { return m_nCount; }
  double GetZoomShown() const { return m_dZoom; }
  CSkinWidget* FindWidget(int id) const;
  CSkinWidgetGroup* GetGroup() const { return m_pGroup; }
  CSkinWidget* GetCurrentToolWidget() const { return m_pCurrentTool; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPin();
  afx_msg void OnZoomFactor(UINT nID);

 private:
  // The group laid out again at its origin; the bar grows or shrinks by the width change, half on
  // each side.
  void ResizeAroundCentre(int oldWidth);
  // The document view the bar floats over (its parent), or null.
  CQndEdt_PDFView* View() const;
  void TogglePin();
  void DrawShadow(IQndCore_WindowsDevice* pDevice, const CRect& client, const CRect& panel);

  int m_nTrackFlags = 0;
  CBitmap* m_pBackground = nullptr;
  CSkinWidgetGroup* m_pGroup = nullptr;
  CSkinWidget* m_pHover = nullptr;
  CSkinWidget* m_pCurrentTool = nullptr;
  CFont m_font;
  int m_nPage = 0;
  int m_nCount = 0;
  double m_dZoom = 0;

  DECLARE_MESSAGE_MAP()
};
