// The navigation panel at the left of a document window: its frame, width and expanded state.
// The thumbnail, bookmark, annotation-list and layer panes come with the panel's own subsystem.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_PDFView;
class CQndEdt_RightPanelView;
class IQndCore_Annot;

class CQndEdt_NavPanelView : public CView {
  DECLARE_DYNCREATE(CQndEdt_NavPanelView)

 public:
  CQndEdt_NavPanelView();
  ~CQndEdt_NavPanelView() override;

  void SetViews(CQndEdt_PDFView* pdfView, CQndEdt_RightPanelView* rightPanel) {
    m_pPDFView = pdfView;
    m_pRightPanel = rightPanel;
  }
  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  int IsExpanded() const { return m_bExpanded; }
  // Nothing when unchanged; otherwise shows the panel at the width of "NavPanel" "Width" (280 when
  // 0) or hides it, and records the state in "NavPanel" "IsExpand".
  void SetExpanded(int expanded);
  void OnAnnotAdded(int, IQndCore_Annot*) {}
  void OnAnnotRemoved(int, IQndCore_Annot*) {}
  void OnAnnotChanged(int, IQndCore_Annot*) {}
  void ResetPanes() {}
  void OnDraw(CDC* pDC) override;

 private:
  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CQndEdt_RightPanelView* m_pRightPanel = nullptr;
  int m_bExpanded = 0;
};
