// The document view: the window in the middle of a document window that shows one document's
// pages and on which tools work. It does not lay out or render pages itself: it owns a viewer of
// the core (IQndCore_Viewer), gives it the window's size, the screen's resolution and a fixed
// layout record, and answers the viewer's requests through CViewerEventHandler. Around the viewer
// it keeps one CQndEdt_ViewPage per page, the pages on screen, the current page, the floating
// page and zoom bar, and the reading position the view history remembers per file.
//
// The class is split by concern: PDFView.cpp (life cycle, viewer, page objects, timers),
// PDFViewHost.cpp (services to tools, page events), PDFViewInput.cpp (mouse, wheel, keys and
// commands), PDFViewNavigate.cpp (navigation, scrolling and zoom), PDFViewPaint.cpp (painting).
#pragma once
#include "app/IQndEdt_EventListeners.h"
#include "classlib/CArray.h"
#include "classlib/CView.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_ViewHost.h"

class CAnnotPopupWnd;
class CFloatTranslateWnd;
class CPageZoomBar;
class CQndEdt_RightPanelView;
class CQndEdt_ViewPage;
class CQuandorDoc;
class CTextCaret;
class CTextSelectionBar;
class CViewPrintDocument;
class CViewerEventHandler;
class IQndCore_Annot;
class IQndCore_Bitmap;
class IQndCore_Matrix;
class IQndCore_PageHandler;
class IQndCore_RasterDevice;
class IQndCore_Viewer;
class IQndEdt_Document;
class IQndEdt_Tool;
class IQndEdt_ViewPage;
struct QndCore_Rect;

// Window message of the page box: go to the one-based page number in lParam.
#define WM_QND_GOTOPAGE 33070
// Render timers: 1 steps the viewer's rendering, 3 lets it tidy up once the view rests.
#define QND_TIMER_RENDER 1
#define QND_TIMER_IDLE 3

class CQndEdt_PDFView : public CView, public IQndEdt_ViewHost, public IQndEdt_PageEventListener {
  DECLARE_DYNCREATE(CQndEdt_PDFView)

 public:
  // Fixed zoom steps of zoom in and zoom out.
  static const int kZoomStepCount = 19;
  static const double kZoomSteps[kZoomStepCount];
  // Background of the view around the pages (COLORREF order is not used: 0xRRGGBB for the core).
  static const unsigned kBackground = 0xF5F5F4;

  CQndEdt_PDFView();
  ~CQndEdt_PDFView() override;

  // ---- life cycle, viewer and page objects (PDFView.cpp) ----
  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  IQndCore_Viewer* GetViewer() const { return m_pViewer; }
  // The page object of an index, made and bound to its core page on first use.
  CQndEdt_ViewPage* GetViewPage(int index);
  int GetPageCount() override { return m_pages.GetSize(); }
  int GetCurrentPageIndex() const { return m_nCurrentPage; }
  void SetRightPanel(CQndEdt_RightPanelView* panel) { m_pRightPanel = panel; }
  CPageZoomBar* GetPageBar() const { return m_pPageBar; }
  CTextSelectionBar* GetSelectionBar() const { return m_pSelectionBar; }
  CFloatTranslateWnd* GetTranslateWnd() const { return m_pTranslateWnd; }
  // Nonzero while the viewer renders progressively (between its start and stop requests).
  int IsRendering() const { return m_bRendering; }
  // After the document was reloaded from disk: a new viewer that keeps page, scroll and zoom.
  void RebuildViewer();
  void RebuildViewPages();
  void GetPageViewPos(int page, float* scale, float* x, float* y);
  void GetPageMatrix(int page, IQndCore_Matrix* matrix, int rotation);
  void GetPageRectOf(IQndEdt_ViewPage* page, RECT* rect, int flag);
  IQndEdt_ViewPage* FindViewPageByHandler(IQndCore_PageHandler* handler);
  int GetPageLayoutInfo(int* facing);
  int GetViewRotation() const { return m_nRotation; }
  CFloatRect GetVisiblePageArea(int page);
  void CreateCaret(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end);
  void DestroyCaret();
  CTextCaret* GetCaret() const { return m_pCaret; }
  void ClearSearchHits();
  const CArray<unsigned, unsigned>& GetVisiblePages() const { return m_visiblePages; }
  void ApplyPageLayoutRule();

  // ---- navigation, scrolling and zoom (PDFViewNavigate.cpp) ----
  void GoToPage(int index, int flag);
  void GoToPagePos(int index, int x, int y);
  void GoToPageView(int page, int kind, float left, float top, float zoom, int reserved);
  void ShowPageRect(int page, const CFloatRect& rect);
  void GetCurrentDestination(int* page, float* zoom, float* left, float* top) override;
  void SetPageLayout(int mode, int facing);
  void SetZoom(int mode, double scale, int unused);
  // A panel beside the view opened, closed or changed width: the view takes its new place keeping
  // the zoom it shows (a fit mode becomes that scale) and the pages where they were on the screen:
  // the page point under the pointer (the one at the view's centre while the pointer is elsewhere)
  // stays where it was, with blank beside the pages where they would have to leave the view.
  void MoveBesidePanel(const RECT& rect);
  void UpdateScrollBars();
  // Puts the page bar above the pop-up notes and other windows that lie on the pages.
  void KeepPageBarOnTop();
  void UpdateCurrentPageFromView();
  // The reading keys that no tool or handler took: arrows scroll a line, Page Up and Page Down a
  // screen, Home and End go to the first and last page, Ctrl+Home and Ctrl+End to the very start
  // and end. True when the key was one of them.
  bool OnNavigationKey(UINT key);
  // The zoom step next to the current scale (up or down), its mode, and whether one exists.
  bool NextZoomStep(bool up, double* step, int* mode);

  // ---- input and commands (PDFViewInput.cpp) ----
  void OnFilePrint();
  CViewPrintDocument* GetPrintDocument();
  int InsertImageFiles(const CArray<CString, const CString&>& paths);
  void DeleteAnnots(int page, IQndCore_Annot* annot);
  void CommitPopupTexts();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // The page under a client point: the first shown page whose cell holds it; -1 when none.
  int PageAtPoint(POINT point);

  // The view's window class, by which other programs (and tests) find it.
  static const wchar_t kWindowClass[];
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  // ---- painting (PDFViewPaint.cpp) ----
  void OnDraw(CDC* pDC) override;
  void DrawTextSelections(CDC* pDC, int full);
  // The decorate-page request of the viewer: the page's drop shadow into the view bitmap.
  int DecoratePage(IQndCore_Bitmap* bitmap, int page);

  // ---- IQndEdt_ViewHost (PDFViewHost.cpp) ----
  void Invalidate() override;
  void InvalidateRect(int left, int top, int right, int bottom) override;
  void InvalidateRgn(HRGN region) override;
  POINT ScrollBy(int dx, int dy, int flags) override;
  void DragScroll(int x, int y, int lastX, int lastY) override;
  int GetPageIndex(IQndEdt_ViewPage* page) override;
  int TrackPopupMenu(CMenu* menu, POINT point) override;
  int TrackResourceMenu(UINT menuId, POINT point) override;
  void ClientToScreen(POINT* point) override;
  void ScreenToClient(POINT* point) override;
  void CopyTextToClipboard(const wchar_t* text) override;
  CDC* GetDC() override;
  void ReleaseDC(CDC* dc) override;
  int RefreshView() override;
  int RefreshContent() override;
  void GoToDestination(const QndEdt_Destination& destination) override;
  void UpdateTextFormatPanel(void* object, float fontSize, int fontIndex, int align, int italic, int bold,
                             int underline, int strikeout, int script, float charSpace, int color,
                             float lineSpace) override;
  void ReservedHostCall(int, int, int, int, int) override {}
  void ReservedHostValue(int, int) override {}
  float GetViewerScale() override;
  CWnd* GetView() override { return this; }
  void SetRubberBand(const RECT& oldRect, const RECT& newRect, int penWidth, COLORREF penColor) override;
  void ExpandNavPanel(int expand) override;
  int ShowRightPanelPage(int show, int panelType) override;
  int IsRightPanelPageShown(int panelType) override;
  void SetFocus() override;
  void UpdateImagePanel(IQndEdt_ViewPage* page, void* imageObject, int flag) override;
  void UpdateAnnotPanel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int flag) override;
  CAnnotPopupWnd* GetActivePopup() override { return m_pActivePopup; }
  void SetActivePopup(CAnnotPopupWnd* popup) override;
  void TranslateText(IQndEdt_ViewPage* page, const wchar_t* text) override;
  void ShowSelectionBar(int unused, IQndEdt_ViewPage* page) override;
  void HideSelectionBar() override;
  void ShowTranslatePopup(IQndEdt_ViewPage* page) override;
  void HideTranslatePopup() override;
  void OnAnnotAdded(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  void OnAnnotRemoved(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  void OnAnnotChanged(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  using CWnd::ClientToScreen;
  using CWnd::ScreenToClient;

  // ---- IQndEdt_PageEventListener (PDFViewHost.cpp) ----
  void OnPagesInserted(IQndEdt_Document* doc, int index, int count) override;
  void OnBeforePagesDeleted(IQndEdt_Document* doc, int first, int count) override;
  void OnPagesDeleted(IQndEdt_Document* doc, int first, int count) override;
  void OnBeforePagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document* source,
                             CArray<int, int>& sourcePages) override;
  void OnPagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document* source,
                       CArray<int, int>& sourcePages) override;
  void OnPagePairEdited(IQndEdt_Document* doc, int a, int b) override;
  void OnPageRotated(IQndEdt_Document* doc, int page, int quarterTurns) override;
  void OnBeforePageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect* first,
                                const CFloatRect* second) override;
  void OnPageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect* first,
                          const CFloatRect* second) override;
  void OnContentChanged(IQndEdt_Document* doc, int a, int b) override;
  void OnPagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages) override;

  // The viewer's callbacks land here (CViewerEventHandler forwards them).
  void OnViewerPageShown(int index, int shown);
  void OnViewerStartTimers();
  void OnViewerStopTimer();
  void OnViewerLayoutChanged(int paintNow);

 protected:
  // Life cycle (PDFView.cpp).
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnInitialUpdate() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // Navigation (PDFViewNavigate.cpp).
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg LRESULT OnGoToPageMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnPreviousPage();
  afx_msg void OnNextPage();
  afx_msg void OnFitPage();
  afx_msg void OnActualSize();
  afx_msg void OnFitWidth();
  afx_msg void OnFitVisible();
  // Input and commands (PDFViewInput.cpp).
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnEditCopy();
  afx_msg void OnEditCut();
  afx_msg void OnEditPaste();
  afx_msg void OnEditUndo();
  afx_msg void OnEditRedo();
  afx_msg void OnEditSelectAll();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnSendMail();
  afx_msg void OnDocumentProperties();
  afx_msg void OnStartFind();
  afx_msg void OnEndFind();
  afx_msg void OnToolCommand(UINT nID);
  afx_msg void OnNothing();
  afx_msg void OnUpdateNothing(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditTools(CCmdUI* pCmdUI);
  afx_msg void OnViewZoomIn();
  afx_msg void OnViewZoomOut();
  afx_msg void OnRotateClockwise();
  afx_msg void OnNextView();
  afx_msg void OnPreviousView();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CViewerEventHandler;

  void BindViewer(float scale);
  void ReleaseViewer();
  // The refresh steps after a move: scroll bars, repaint, current-page broadcast, page bar.
  void RefreshAfterMove(bool scrollBars, bool invalidate, bool broadcast, bool pageBar, bool zoomToo = true);
  void ApplyZoom(int mode, double scale, int x, int y);
  void ZoomByStep(bool up, bool wheel, POINT point);
  void ScrollPositionChanged(bool horizontal);
  // Scrolls the caret between the page points into sight when the view does not show it.
  void KeepCaretInSight(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end);
  bool IsDocumentOf(IQndEdt_Document* doc);
  void DropCoreObjects(int page);
  void DropAllCoreObjects();
  void PreparePageForChange(int page);
  void ShowContextMenu(POINT point);
  void EditCommand(UINT id);
  IQndEdt_Document* DocumentInterface();
  int CorePermissions();
  CQndEdt_ViewPage* RoutedPage(POINT point, int* index);
  CQndEdt_ViewPage* DragRoutedPage(POINT point, int* index);
  bool IsLivePopup() const;

  // Members in the order the view keeps them.
  IQndCore_Viewer* m_pViewer = nullptr;
  CViewPrintDocument* m_pPrintDocument = nullptr;
  CQuandorDoc* m_pDocument = nullptr;
  CArray<CQndEdt_ViewPage*, CQndEdt_ViewPage*> m_pages;
  int m_nLineStepY = 10;
  int m_nLineStepX = 10;
  int m_nRotation = 0;
  CViewerEventHandler* m_pViewerHandler = nullptr;
  int m_bViewMoved = 0;
  int m_bPositioned = 0;
  int m_nCurrentPage = -1;
  CTextCaret* m_pCaret = nullptr;
  POINT m_ptDown = {0, 0};
  POINT m_ptLast = {0, 0};
  int m_bFirstMove = 1;
  int m_nPressPage = -1;  // the page a held left button was pressed on
  // How far the pages moved under the pointer while the left button was held (the view followed
  // the caret the press placed): the press's moves and release are taken back by it, so that they
  // act on the pages as they were when the press was aimed.
  POINT m_ptPressShift = {0, 0};
  // Above zero while a click on the view is handled: a panel it opens keeps the aimed page point
  // under the pointer (MoveBesidePanel); a panel opened any other way re-centres as before.
  int m_nClickDepth = 0;
  IQndCore_Annot* m_pHoverAnnot = nullptr;
  CAnnotPopupWnd* m_pActivePopup = nullptr;
  RECT m_rcRubberBand = {0, 0, 0, 0};
  int m_nRubberBandWidth = 1;
  COLORREF m_crRubberBandColor = 0;
  CArray<unsigned, unsigned> m_visiblePages;
  CQndEdt_RightPanelView* m_pRightPanel = nullptr;
  void DestroySelectionBar();
  CTextSelectionBar* m_pSelectionBar = nullptr;
  CFloatTranslateWnd* m_pTranslateWnd = nullptr;
  CPageZoomBar* m_pPageBar = nullptr;
  RECT m_rcPageBar = {0, 0, 0, 0};
  int m_bRendering = 0;
  bool m_bListening = false;
};

// Draws the outline of r with a solid pen, then through a core windows device.
void DrawRubberBand(CDC* pDC, const RECT& r, int penWidth, COLORREF penColor);
// One side of a page's drop shadow (1 top, 2 left, 3 bottom, 4 right), clipped to the client.
void DrawPageShadow(IQndCore_RasterDevice* device, const QndCore_Rect& page, const RECT& client, int side);
