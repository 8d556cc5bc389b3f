// CView: a window that shows a document. It joins its document when created from a creation
// context, receives the document's updates, draws in OnDraw, passes commands it does not handle to
// its document, and deletes itself when its window is destroyed.
#pragma once
#include "classlib/CWnd.h"

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  virtual void OnInitialUpdate();  // first update, when its frame is shown
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

 protected:
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

  CDocument* m_pDocument = nullptr;

 private:
  friend class CDocument;

  DECLARE_MESSAGE_MAP()
};
