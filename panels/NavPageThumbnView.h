// The thumbnail pane, here in its full-window form: the page organiser of an MDI view. The view
// creates it hidden, gives it its document and the document window's page view, and shows it
// while the user organises pages. The thumbnails themselves come with the navigation panel's
// subsystem; undo and redo already go through the document's undo manager.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_PDFView;

class CQndEdt_NavPageThumbnView : public CView {
  DECLARE_DYNCREATE(CQndEdt_NavPageThumbnView)

 public:
  CQndEdt_NavPageThumbnView();
  ~CQndEdt_NavPageThumbnView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  void SetFullWindow(int fullWindow) { m_bFullWindow = fullWindow; }
  int IsFullWindow() const { return m_bFullWindow; }
  void SetPDFView(CQndEdt_PDFView* view) { m_pPDFView = view; }
  CQndEdt_PDFView* GetPDFView() const { return m_pPDFView; }
  void OnEditUndo();
  void OnEditRedo();
  void OnDraw(CDC* pDC) override;

 private:
  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  int m_bFullWindow = 0;
};
