// The MDI view of one document, inside its child frame. This first form joins its frame and draws
// an empty page area; the document window with its panels and the view's commands come with the
// document subsystem.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;

class CQuandorView : public CView {
  DECLARE_DYNCREATE(CQuandorView)

 public:
  CQuandorView();
  ~CQuandorView() override;

  CQuandorDoc* GetDocument() const;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()
};
