// The MDI view of one document, inside its child frame. This first form holds the document view
// (CQndEdt_PDFView) over its whole client area; the document window with its panels and the view's
// commands come with the document subsystem's views.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_PDFView;

class CQuandorView : public CView {
  DECLARE_DYNCREATE(CQuandorView)

 public:
  CQuandorView();
  ~CQuandorView() override;

  CQuandorDoc* GetDocument() const;
  CQndEdt_PDFView* GetPDFView() const { return m_pPDFView; }
  // Builds the document view anew, for a document whose core document was replaced.
  void RebuildDocumentWindow();
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  void CreatePDFView();

  CQndEdt_PDFView* m_pPDFView = nullptr;
};
