// The task panel's image page: a preview of the image the content editor has selected and six
// actions on it (rotate left and right, crop, export, replace, delete), each done by the content
// editor's image handler, which records undo and repaints the page. With the panel collapsed only
// a column of six icon buttons shows.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CView.h"

class CQuandorDoc;
class CSkinWidget;
class CSkinWidgetGroup;
class CSegmentedWidgetGroup;
class IQndCore_PageObject;
class IQndEdt_PageObjectHandler;
class IQndEdt_ViewPage;

class CQndEdt_ImagePropertyView : public CView {
  DECLARE_DYNCREATE(CQndEdt_ImagePropertyView)

 public:
  CQndEdt_ImagePropertyView();
  ~CQndEdt_ImagePropertyView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  // Stores the page and the image (null: no image); with repaint, the preview is drawn again.
  void SetImageProperties(IQndEdt_ViewPage* page, void* image, int repaint);
  IQndCore_PageObject* GetImage() const { return m_pImage; }
  IQndEdt_ViewPage* GetPage() const { return m_pPage; }
  const CRect& GetPreviewRect() const { return m_rcPreview; }
  // The size the preview draws a picture of w x h pixels at in a square of side p.
  static void PreviewSize(int w, int h, int p, int* width, int* height);
  // The action buttons (expanded) or the icon column (collapsed) by command id, null when none.
  CSkinWidget* FindAction(int id) const;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnRotateLeft();
  afx_msg void OnRotateRight();
  afx_msg void OnCrop();
  afx_msg void OnExport();
  afx_msg void OnReplace();
  afx_msg void OnDelete();
  afx_msg void OnUndo();
  afx_msg void OnRedo();
  DECLARE_MESSAGE_MAP()

 private:
  // The handler when the view has an image and a page, else null.
  IQndEdt_PageObjectHandler* Handler() const;
  bool IsCollapsed() const;
  CSkinWidget* WidgetAt(CPoint point) const;
  void RegisterTooltips(CSkinWidgetGroup* group);

  CQuandorDoc* m_pDocument = nullptr;
  CToolTipCtrl m_tooltip;
  CSkinWidgetGroup* m_pCompact = nullptr;
  IQndCore_PageObject* m_pImage = nullptr;
  IQndEdt_ViewPage* m_pPage = nullptr;
  CSegmentedWidgetGroup* m_pActions = nullptr;
  CRect m_rcPreview;
  CSkinWidget* m_pHovered = nullptr;
  CFont m_font;
  int m_bTracking = 0;
};
