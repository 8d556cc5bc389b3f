// The navigation panel at the left of a document window: a title line, a bar of four icon buttons
// drawn as one segmented control, and below them one of four panes (page thumbnails, bookmarks,
// annotation list, layers). A strip along its right edge is a splitter that changes the panel's
// width; the document view to its right follows. The panel keeps its width, its expanded state
// and its current pane in the settings section "NavPanel", and relays annotation events of the
// document view to the annotation list and bookmark clicks to the document view.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CView.h"
#include "ui/SkinWidget.h"

class CQuandorDoc;
class CQndEdt_PDFView;
class CQndEdt_RightPanelView;
class CQndEdt_NavPageThumbnView;
class CQndEdt_NavCatalogView;
class CQndEdt_LayerView;
class CQndEdt_NavAnnotListView;
class IQndCore_Annot;

// Message of the panel to itself after a splitter drag: lParam is the width change in pixels.
#define WM_QND_NAV_WIDTH_CHANGE 0x8478
// Message of the bookmarks pane: go to the destination of the core bookmark in lParam.
#define WM_QND_GOTO_BOOKMARK 0x465

// A button of the bar: a skin widget whose preferred size is its icon and padding.
class CNavPanelButton : public CSkinWidget {
 public:
  // Width = normal icon width + 2 x padding, height = icon height + 8; 0 x 0 without an icon.
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
};

// The bar: a row whose checked and hovered buttons get coloured segments, rounded at the bar's
// ends.
class CNavPanelButtonGroup : public CSkinWidgetGroup {
 public:
  explicit CNavPanelButtonGroup(CWnd* pHost) : CSkinWidgetGroup(pHost, FALSE) {}
  void DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void SetColors(COLORREF checked, COLORREF hover) {
    m_crChecked = checked;
    m_crHover = hover;
  }

 private:
  COLORREF m_crChecked = 0xFFFFFF;
  COLORREF m_crHover = 0xFFFFFF;
};

// Fills a button's segment: kind 0 square, 1 rounded on the left, 2 rounded on the right, 3 both.
void DrawSegmentBackground(HDC dc, const RECT& rect, int kind, COLORREF color);

// The title line: its text centred in the panel's title font.
class CNavPanelTitleWnd : public CWnd {
 public:
  void SetText(const CString& text) { m_text = text; }
  const CString& GetText() const { return m_text; }
  void SetTitleFont(CFont* font) { m_pFont = font; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_text;
  CFont* m_pFont = nullptr;
};

class CQndEdt_NavPanelView : public CView {
  DECLARE_DYNCREATE(CQndEdt_NavPanelView)

 public:
  // The bar's rows: command, title text, tooltip text, icon (relative to the skin folder).
  struct ButtonRow {
    UINT command;
    UINT titleId;
    UINT tooltipId;
    const wchar_t* icon;
  };
  static const ButtonRow kButtons[4];
  static const int kSplitterWidth = 12;

  CQndEdt_NavPanelView();
  ~CQndEdt_NavPanelView() override;

  // Both must come before creation.
  void SetViews(CQndEdt_PDFView* pdfView, CQndEdt_RightPanelView* rightPanel) {
    m_pPDFView = pdfView;
    m_pRightPanel = rightPanel;
  }
  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  int IsExpanded() const { return m_bExpanded; }
  // Nothing when unchanged; shows (at "Width", 280 when 0 or missing, when the panel has no size
  // yet) or hides the panel, moves the document view's left edge, records "IsExpand".
  void SetExpanded(int expand);
  void OnAnnotAdded(int pageIndex, IQndCore_Annot* annot);
  void OnAnnotRemoved(int pageIndex, IQndCore_Annot* annot);
  void OnAnnotChanged(int pageIndex, IQndCore_Annot* annot);
  // The document view drew its shown pages anew: the thumbnails follow.
  void OnPagesDrawnAnew(int content);
  // After the document was exchanged: the panes start over.
  void ResetPanes();
  void OnDraw(CDC* pDC) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CQndEdt_NavPageThumbnView* GetThumbnailPane() const { return m_pThumbnails; }
  CQndEdt_NavCatalogView* GetBookmarkPane() const { return m_pBookmarks; }
  CQndEdt_NavAnnotListView* GetAnnotListPane() const { return m_pAnnotList; }
  CQndEdt_LayerView* GetLayerPane() const { return m_pLayers; }
  CNavPanelButtonGroup* GetButtonGroup() const { return m_pGroup; }
  CSkinWidget* GetSelectedButton() const { return m_pSelected; }
  const CNavPanelTitleWnd& GetTitleWnd() const { return m_title; }
  CRect GetSplitterZone() const { return m_rcSplitter; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnShowPages();
  afx_msg void OnShowBookmarks();
  afx_msg void OnShowAnnotList();
  afx_msg void OnShowLayers();
  afx_msg void OnToggleExpand();
  afx_msg LRESULT OnWidthChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGoToBookmark(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* PaneAt(int row) const;
  void ShowPane(CWnd* pane);
  void ShowPaneByCommand(UINT command);
  int RowOfCommand(UINT command) const;
  CString TitleOfRow(int row) const;
  void DrawBand(const CRect& band, const CRect* previous);

  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CQndEdt_RightPanelView* m_pRightPanel = nullptr;
  CNavPanelButtonGroup* m_pGroup = nullptr;
  CSkinWidget* m_pHovered = nullptr;
  CSkinWidget* m_pSelected = nullptr;
  CNavPanelTitleWnd m_title;
  CToolTipCtrl m_tooltip;
  CFont m_titleFont;
  CQndEdt_NavPageThumbnView* m_pThumbnails = nullptr;
  CQndEdt_NavCatalogView* m_pBookmarks = nullptr;
  CQndEdt_NavAnnotListView* m_pAnnotList = nullptr;
  CQndEdt_LayerView* m_pLayers = nullptr;
  int m_bExpanded = 0;
  CRect m_rcSplitter;
  BOOL m_bDragging = FALSE;
  CPoint m_ptPress;
  CRect m_rcBand;
  BOOL m_bTracking = FALSE;
};
