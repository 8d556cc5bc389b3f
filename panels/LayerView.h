// The layers pane of the navigation panel: it lists no layers and always shows the empty-state
// picture with "No Layer".
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class IQndCore_Bitmap;

class CQndEdt_LayerView : public CView {
  DECLARE_DYNCREATE(CQndEdt_LayerView)

 public:
  CQndEdt_LayerView() = default;
  ~CQndEdt_LayerView() override = default;

  // Set by the navigation panel; the pane does not use them.
  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  void SetRightPanel(CWnd* panel) { m_pRightPanel = panel; }
  void OnDraw(CDC* pDC) override;
  IQndCore_Bitmap* GetPicture() const { return m_pPicture; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CQuandorDoc* m_pDocument = nullptr;
  CWnd* m_pRightPanel = nullptr;
  IQndCore_Bitmap* m_pPicture = nullptr;  // rendered on the first paint
  BOOL m_bTracking = FALSE;
};
