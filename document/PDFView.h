// The document view: the window inside a document's frame that shows its pages and hosts the
// per-page objects handed to tools and handlers.
//
// This first form lays the pages out in one column, 10 pixels apart, at a scale and a rotation of
// its own (1 pixel per point, no rotation at first), paints each page as a white sheet, keeps the
// per-page objects and the text caret, and drops the per-page objects whenever the document's pages
// change. The core's viewer, scrolling and zoom, and the painting of page content come with the
// full document view.
#pragma once
#include "app/IQndEdt_EventListeners.h"
#include "classlib/CArray.h"
#include "classlib/CWnd.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_ViewHost.h"

class CQndEdt_ViewPage;
class CTextCaret;
class IQndEdt_Document;
class IQndEdt_ViewPage;
class IQndCore_Matrix;
class IQndCore_PageHandler;

class CQndEdt_PDFView : public CWnd, public IQndEdt_ViewHost, public IQndEdt_PageEventListener {
  DECLARE_DYNAMIC(CQndEdt_PDFView)

 public:
  static const int kPageGap = 10;

  CQndEdt_PDFView();
  ~CQndEdt_PDFView() override;

  // A child window of the parent filling rect, showing the document.
  BOOL CreateView(CWnd* pParent, const RECT& rect, IQndEdt_Document* document);
  IQndEdt_Document* GetDocument() const { return m_pDocument; }

  // The per-page object of the page, made on first use; null outside the document's pages.
  CQndEdt_ViewPage* GetViewPage(int index);
  // The per-page object whose core page has the handler (pages are visited in order, their
  // objects made as needed); null when none has it.
  IQndEdt_ViewPage* FindViewPage(IQndCore_PageHandler* handler);
  int GetCurrentPageIndex() const { return m_nCurrentPage; }
  void SetCurrentPageIndex(int index) { m_nCurrentPage = index; }
  int GetPageIndex(const CQndEdt_ViewPage* page) const;
  // Drops every per-page object (the document's pages changed or its core document was replaced).
  void ResetPages();

  void SetScale(float pixelsPerPoint);
  float GetScale() const { return m_fScale; }
  void SetRotation(int quarterTurns);  // the view's rotation, added to each page's own
  int GetRotation() const { return m_nRotation; }
  // Page space to client pixels for the page at the view's rotation.
  void GetPageMatrix(int index, IQndCore_Matrix* matrix);
  // The page's rectangle in client pixels; empty outside the document's pages.
  void GetPageRect(int index, RECT* rect);
  void GetPageRectEx(int index, RECT* rect, int selector);

  void CreateCaret(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end);
  void DestroyCaret();
  CTextCaret* GetCaret() const { return m_pCaret; }
  // Paints text selections into the context (what changed; the full view paints them).
  void DrawTextSelections(CDC* pDC, int flags);

  // IQndEdt_ViewHost
  void DragScroll(int x, int y, int lastX, int lastY) override;
  CWnd* GetView() override { return this; }

  // Page events of the document drop the per-page objects, whose indices no longer hold.
  void OnPagesInserted(IQndEdt_Document* doc, int, int) override { OnPagesChanged(doc); }
  void OnPagesDeleted(IQndEdt_Document* doc, int, int) override { OnPagesChanged(doc); }
  void OnPagesReplaced(IQndEdt_Document* doc, int, IQndCore_Document*, CArray<int, int>&) override {
    OnPagesChanged(doc);
  }
  void OnPagePairEdited(IQndEdt_Document* doc, int, int) override { OnPagesChanged(doc); }
  void OnPageRotated(IQndEdt_Document* doc, int, int) override { OnPagesChanged(doc); }
  void OnPageBoxesChanged(IQndEdt_Document* doc, int, const CFloatRect*, const CFloatRect*) override {
    OnPagesChanged(doc);
  }
  void OnPagesMoved(IQndEdt_Document* doc, int, CArray<int, int>&) override { OnPagesChanged(doc); }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  void OnPagesChanged(IQndEdt_Document* doc);
  // Width and height of the page as shown (points), after its own and the view's rotation.
  bool ShownPageSize(int index, float* width, float* height);

  IQndEdt_Document* m_pDocument = nullptr;
  CArray<CQndEdt_ViewPage*, CQndEdt_ViewPage*> m_pages;
  int m_nCurrentPage = 0;
  float m_fScale = 1.0f;
  int m_nRotation = 0;
  POINT m_scroll = {0, 0};
  CTextCaret* m_pCaret = nullptr;
  bool m_bListening = false;
};
