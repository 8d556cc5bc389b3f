// The page thumbnails: the pages of one document as a scrolling grid of small page images with
// their page numbers. The pane does not lay out or render pages itself: it owns a viewer of the
// core (a second one beside the document view's) and paints the bitmap the viewer makes, adding
// page numbers, selection frames, a rubber band and a drop marker. It follows the document through
// the application's page and view events.
//
// The same class serves twice, told apart by the organiser flag: as the thumbnail pane of the
// navigation panel (clicks move the document view to the clicked page) and as the full-window
// page organiser of an MDI view (clicks only select, the selection is reported to the main
// frame's page-range box as text, and Delete deletes pages).
//
// Split by concern: NavPageThumbnView.cpp (items, viewer, events, painting),
// NavPageThumbnInput.cpp (selection, drag and scrolling), NavPageThumbnCommands.cpp (the page
// commands and their page ranges).
#pragma once
#include "app/IQndEdt_EventListeners.h"
#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/CView.h"
#include "qndcore/QndCore.h"

class CQuandorDoc;
class CQndEdt_PDFView;
class CQndEdt_NavPageThumbnView;
class IQndEdt_Document;

// One page of the pane: its core page and a visible flag the viewer sets.
class CThumbnPageItem {
 public:
  CThumbnPageItem(CQndEdt_NavPageThumbnView* pane, int index) : m_pPane(pane), m_nIndex(index) {}
  ~CThumbnPageItem() { Refresh(); }

  BOOL IsVisible() const { return m_bVisible; }
  void SetVisible(BOOL visible) { m_bVisible = visible; }
  void SetIndex(int index) { m_nIndex = index; }
  // The page's core page (through the document view's page object), fetched once and cached.
  IQndCore_Page* GetCorePage();
  void GetDisplayMatrix(IQndCore_Matrix* matrix);
  IQndEdt_Document* GetDocument();
  void GetPageSize(float* width, float* height);
  // The page image, client coordinates of the pane; with whole, the cell with the page number.
  CRect GetRect();
  CRect GetRect(BOOL whole);
  // The page's annotations, fetched once and cached (the list reads the page's annotations each
  // time it is asked, so it stays current).
  IQndCore_AnnotList* GetAnnotList();
  // Drops the cached core page and annotation list.
  void Refresh();

 private:
  CQndEdt_NavPageThumbnView* m_pPane;
  int m_nIndex;
  IQndCore_Page* m_pPage = nullptr;
  IQndCore_AnnotList* m_pAnnots = nullptr;
  BOOL m_bVisible = FALSE;
};

// The pane's answers to its viewer.
class CThumbnViewerEventHandler : public IQndCore_ViewerEventHandler {
 public:
  explicit CThumbnViewerEventHandler(CQndEdt_NavPageThumbnView* pane) : m_pPane(pane) {}
  virtual ~CThumbnViewerEventHandler() = default;
  IQndCore_Document* GetDocument() override;
  IQndCore_Page* GetPage(int index) override;
  int ParsePage(int index) override;
  int IsRenderingHeld() override { return 0; }
  uint32_t GetTime() override { return ::GetTickCount(); }
  void OnPageRenderStart(int) override {}
  void OnPageRenderEnd(int) override {}
  void ClearBackground(IQndCore_Bitmap* bitmap) override;
  int DecoratePage(IQndCore_Bitmap* bitmap, int index) override;
  void OnPageShown(int index, int shown) override;
  void OnCurrentPageChanged(int) override {}
  void StartRenderTimer() override;
  void StopRenderTimer() override;
  void OnRenderFinished() override {}
  void OnLayoutChanged() override;
  void OnLayoutChangedPaintNow() override;

 private:
  CQndEdt_NavPageThumbnView* m_pPane;
};

class CQndEdt_NavPageThumbnView : public CView, public IQndEdt_PageEventListener, public IQndEdt_ViewEventListener {
  DECLARE_DYNCREATE(CQndEdt_NavPageThumbnView)

 public:
  static const int kZoomCount = 9;
  static const float kZoomTable[kZoomCount];
  static const int kLineStep = 10;

  CQndEdt_NavPageThumbnView();
  ~CQndEdt_NavPageThumbnView() override;

  // The document before creation; the views and the organiser flag after it, before the initial
  // update.
  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  void SetPDFView(CQndEdt_PDFView* view) { m_pPDFView = view; }
  CQndEdt_PDFView* GetPDFView() const { return m_pPDFView; }
  void SetRightPanel(CWnd* panel) { m_pRightPanel = panel; }
  void SetFullWindow(int organiser) { m_bOrganiser = organiser; }
  int IsFullWindow() const { return m_bOrganiser; }
  IQndCore_Viewer* GetViewer() const { return m_pViewer; }
  IQndEdt_Document* DocumentInterface() const;
  int GetItemCount() const { return m_items.GetSize(); }
  CThumbnPageItem* GetItem(int index) const {
    return index >= 0 && index < m_items.GetSize() ? m_items[index] : nullptr;
  }
  int GetCurrentIndex() const { return IndexOf(m_pCurrent); }
  const CArray<int, int>& GetSelection() const { return m_selection; }
  int GetZoomIndex() const { return m_nZoom; }
  int IsRenderBusy() const { return m_bRenderBusy; }
  void SetRenderBusy(int busy) { m_bRenderBusy = busy; }
  const CString& GetRangeText() const { return m_strRange; }

  void OnInitialUpdate() override;
  // The document view drew its pages anew (content: their content changed): a little later, once
  // the changes rest, the thumbnails are drawn again, the shown pages' pictures made anew.
  void FollowPageChange(bool content);
  // After the document was exchanged: new items and viewer, zoom and selection start over.
  void Reload();
  // The selection (or, without one, the current page) as range text: "1-3,5,".
  void BuildPageRangeText();
  void OnDraw(CDC* pDC) override;

  // Page commands (NavPageThumbnCommands.cpp).
  void OnInsertBlankPages();
  void OnInsertPagesFromFile();
  void OnReplacePages();
  void OnExtractPages();
  void OnExtractPagesToFiles();
  void OnDeletePages();
  void OnRotatePages();
  void OnRotatePagesLeft();
  void OnRotatePagesRight();
  void RotateCommandPages(int quarters, bool fromLast);
  void OnEnlargeThumbnails();
  void OnReduceThumbnails();
  void OnEditUndo();
  void OnEditRedo();
  // A source PDF loaded into src with the open-password prompt (three tries at most).
  BOOL LoadSourceDocument(IQndCore_Document* src, const CString& path);

  // IQndEdt_PageEventListener
  void OnPagesInserted(IQndEdt_Document* doc, int index, int count) override;
  void OnPagesDeleted(IQndEdt_Document* doc, int index, int count) override;
  void OnPagesReplaced(IQndEdt_Document* doc, int index, IQndCore_Document* source,
                       CArray<int, int>& sourcePages) override;
  void OnPagePairEdited(IQndEdt_Document* doc, int a, int b) override;
  void OnPageRotated(IQndEdt_Document* doc, int page, int quarterTurns) override;
  void OnPageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect* first, const CFloatRect* second) override;
  void OnContentChanged(IQndEdt_Document* doc, int a, int b) override;
  void OnPagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages) override;
  // IQndEdt_ViewEventListener
  void OnCurrentPageChanged(int page) override;
  void OnPagesContentChanged(IQndEdt_Document* doc, CArray<int, int>& pages) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnMouseLeave();
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnUpdateEditUndoRedo(CCmdUI* pCmdUI);
  afx_msg void OnFilePrint();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CThumbnViewerEventHandler;

  bool IsOwnDocument(IQndEdt_Document* doc) const;
  int IndexOf(const CThumbnPageItem* item) const;
  void BuildItems();
  void RebuildItems();
  void SetUpViewer();
  void ReleaseViewer();
  void ApplyZoom();
  void Relayout();
  void ReportRangeText();
  void DrawSelectionFrame(HDC dc, CThumbnPageItem* item, COLORREF fill, COLORREF frame);
  void SetScrollPosition();
  // The first visible item and the index after the visible run; both -1 when none is visible.
  void VisibleRun(int* first, int* end) const;
  // Draws one visible page's annotation appearances over its picture.
  void DrawAnnots(HDC dc, CThumbnPageItem* item);

  // Input (NavPageThumbnInput.cpp).
  int HitTestItem(CPoint point) const;
  BOOL HitTestSelected(CPoint point) const;
  void ClearSelection();
  void NavigateTo(int index);
  BOOL IsSelected(int index) const;
  void AddToSelection(int index);
  int ComputeDropTarget(CPoint point);
  CPoint ScrollOffset() const;
  void UpdateRubberBand(CPoint point);
  void ScrollAndUpdate(int dy);

  // Commands (NavPageThumbnCommands.cpp).
  CString CommandPageText();
  BOOL CheckPermission(int flag);

  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CWnd* m_pRightPanel = nullptr;
  int m_bOrganiser = 0;
  IQndCore_Viewer* m_pViewer = nullptr;
  CThumbnViewerEventHandler* m_pHandler = nullptr;
  CArray<CThumbnPageItem*, CThumbnPageItem*> m_items;
  CArray<int, int> m_selection;
  CThumbnPageItem* m_pCurrent = nullptr;
  int m_nMouseMode = -1;
  CPoint m_ptPress;
  BOOL m_bPressed = FALSE;
  CPoint m_ptLast;
  CRect m_rcBand;
  CRect m_rcPrevMarker;
  CRect m_rcMarker;
  int m_nDropTarget = -2;
  int m_bRenderBusy = 0;
  BOOL m_bTracking = FALSE;
  static const UINT_PTR kFollowTimer = 2;
  static const UINT kFollowDelayMs = 250;
  BOOL m_bContentChanged = FALSE;
  int m_nZoom = 2;
  CString m_strRange;
};

// Page ranges from range text ("1-3,5,"): zero-based (first page, page count) pairs. Text after
// the last comma is ignored; values are not compared with any page count.
void ParsePageRangeText(const CString& text, CArray<int, int>& firsts, CArray<int, int>& counts);
// The range text of a set of page indices: one-based, ascending, runs as "a-b", each token
// followed by a comma.
CString FormatPageRangeText(const CArray<int, int>& pages);
