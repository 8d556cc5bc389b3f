/*
 * Hosts a document's three child panes side by side: the navigation panel at the left, the page
 * view in the middle and the right panel at the right. OnCreate builds the page view first because
 * both panels are handed its pointer, then creates the right panel hidden and the navigation panel
 * shown. OnSize lays the panes out from their current widths, and ShowRightPanel shows or hides
 * the right panel. The other methods forward a call to one pane and do nothing when that pane's
 * pointer is null.
 */
#include "app/ShowView.h"

#include "app/AppSettings.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "panels/NavPanelView.h"
#include "panels/RightPanelView.h"

IMPLEMENT_DYNCREATE(CQndEdt_ShowView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_ShowView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {
// The two styles differ only in WS_VISIBLE, so a pane made with kHiddenPane exists but stays
// hidden until it is shown.
const DWORD kShownPane = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
const DWORD kHiddenPane = WS_CHILD | WS_CLIPCHILDREN;              // 0x42000000
}  // namespace

CQndEdt_ShowView::CQndEdt_ShowView() = default;
CQndEdt_ShowView::~CQndEdt_ShowView() = default;

int CQndEdt_ShowView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CRect none(0, 0, 0, 0);
  // Each pane deletes itself when its window goes (a view); a failed creation has done so too.
  m_pPDFView = new CQndEdt_PDFView;
  m_pPDFView->SetDocument(m_pDocument);
  if (!m_pPDFView->Create(nullptr, nullptr, kShownPane, none, this, 0)) {
    // Clearing the pointer keeps the forwarders below, which test for null, away from the deleted
    // object.
    m_pPDFView = nullptr;
    return -1;
  }
  m_pRightPanel = new CQndEdt_RightPanelView;
  m_pRightPanel->SetDocument(m_pDocument);
  m_pRightPanel->m_pPDFView = m_pPDFView;
  if (!m_pRightPanel->Create(nullptr, nullptr, kHiddenPane, none, this, 0)) {
    m_pRightPanel = nullptr;
    return -1;
  }
  // The page view is given the right panel only once that panel's window exists.
  m_pPDFView->SetRightPanel(m_pRightPanel);
  m_pNavPanel = new CQndEdt_NavPanelView;
  m_pNavPanel->SetViews(m_pPDFView, m_pRightPanel);
  m_pNavPanel->SetDocument(m_pDocument);
  if (!m_pNavPanel->Create(nullptr, nullptr, kShownPane, none, this, 0)) {
    m_pNavPanel = nullptr;
    return -1;
  }
  // A first start shows the panel (its page thumbnails); a user who closed it keeps it closed.
  int expand = CAppSettings().GetInt(L"NavPanel", L"IsExpand", 1);
  // A stored 0 makes no call at all, leaving the panel as it was created; any other value is
  // passed on as is.
  if (expand != 0) m_pNavPanel->SetExpanded(expand);
  return 0;
}

void CQndEdt_ShowView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A zero-sized client is skipped, so the panes keep their last layout.
  if (cx == 0 || cy == 0) return;
  CRect client;
  GetClientRect(&client);
  CRect nav(0, 0, 0, 0);
  if (m_pNavPanel != nullptr && m_pNavPanel->IsExpanded()) {
    m_pNavPanel->GetWindowRect(&nav);
    ScreenToClient(&nav);
  }
  // A collapsed or missing navigation panel leaves nav zero-width at the left edge, so the page
  // view starts at x 0; an expanded one keeps its width and is stretched to the client bottom.
  nav.bottom = client.bottom;
  if (m_pNavPanel != nullptr) m_pNavPanel->MoveWindow(&nav, TRUE);
  CRect page = client;
  page.left = nav.right;
  // This zero-width strip at the right edge stands for a hidden right panel.
  CRect right(client.right, client.top, client.right, client.bottom);
  if (m_pRightPanel != nullptr && m_pRightPanel->IsWindowVisible()) {
    m_pRightPanel->GetWindowRect(&right);
    ScreenToClient(&right);
    page.right = client.right - right.Width();
  }
  // Example: with a client 1000 wide, navigation 200 wide and a visible right panel 300 wide at
  // 700 to 1000, the page gets 200 to 700 (500 wide) and the panel moves to 700 to 1000. When the
  // page would be under 400 wide, it instead ends at the panel's left edge and the panel keeps its
  // place.
  if (page.Width() < 400) {
    page.right = right.left;
  } else if (m_pRightPanel != nullptr) {
    // A hidden panel ends up with a zero-width rect at the client's right edge.
    right = CRect(page.right, right.top, client.right, client.bottom);
    m_pRightPanel->MoveWindow(&right, TRUE);
  }
  if (m_pPDFView != nullptr) m_pPDFView->MoveWindow(&page, TRUE);
}

// Passes the close message on through Default() rather than through the view base's OnClose.
void CQndEdt_ShowView::OnClose() { Default(); }

void CQndEdt_ShowView::OnDraw(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  // This white background shows only in gaps the panes leave.
  pDC->FillSolidRect(&r, RGB(255, 255, 255));
}

void CQndEdt_ShowView::ShowRightPanel(int show, int panelType) {
  if (m_pRightPanel == nullptr) return;
  int index = CQndEdt_RightPanelView::PanelIndexFromType(panelType);
  // Any earlier pending request is dropped before the new one is handled.
  m_pRightPanel->SetWantedPage(-1);
  if (show) {
    // A page with nothing to show (no image, no annotation kind with controls) is not shown: the
    // panel keeps the request and shows the page once it has something; when it is the page on
    // show, the panel goes meanwhile.
    bool empty = index >= 0 && m_pRightPanel->IsEmptyPage(index);
    if (!empty) {
      // A negative index or one above 5 selects no particular page, but the panel is still
      // expanded.
      if (index >= 0 && index <= 5) m_pRightPanel->ShowPanel(index);
      // A hidden panel is expanded with 1; a visible one is given back its own expanded state.
      m_pRightPanel->SetExpanded(m_pRightPanel->IsWindowVisible() ? m_pRightPanel->IsExpanded() : 1);
      return;
    }
    m_pRightPanel->SetWantedPage(index);
    if (m_pRightPanel->GetCurrentIndex() != index) return;
  }
  // Hiding stretches the page view to the client's right edge directly, without running a new
  // OnSize layout.
  if (!m_pRightPanel->IsWindowVisible()) return;
  m_pRightPanel->ShowWindow(SW_HIDE);
  if (m_pPDFView != nullptr) {
    CRect client, page;
    GetClientRect(&client);
    m_pPDFView->GetWindowRect(&page);
    ScreenToClient(&page);
    page.right = client.right;
    m_pPDFView->MoveBesidePanel(page);
  }
}

void CQndEdt_ShowView::ReloadDocument() {
  if (m_pPDFView != nullptr) m_pPDFView->RebuildViewer();
  if (m_pNavPanel != nullptr) m_pNavPanel->ResetPanes();
}

void CQndEdt_ShowView::AddSignatureFile(const wchar_t* path, int select) {
  if (m_pRightPanel != nullptr) m_pRightPanel->AddSignatureFile(path, select);
}
void CQndEdt_ShowView::SetTranslateText(void* source, const wchar_t* text) {
  if (m_pRightPanel != nullptr) m_pRightPanel->SetTranslateText(source, text);
}
void CQndEdt_ShowView::SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int flag) {
  if (m_pRightPanel != nullptr) m_pRightPanel->SetAnnotProperties(page, annot, flag);
}
void CQndEdt_ShowView::SetImageProperties(IQndEdt_ViewPage* page, void* image, int flag) {
  if (m_pRightPanel != nullptr) m_pRightPanel->SetImageProperties(page, image, flag);
}
void CQndEdt_ShowView::SetTextFormat(void* object, float fontSize, int fontIndex, int align, int italic, int bold,
                                     int underline, int strikeout, int script, float charSpace, int color,
                                     float lineSpace) {
  if (m_pRightPanel != nullptr)
    m_pRightPanel->SetTextFormat(object, fontSize, fontIndex, align, italic, bold, underline, strikeout, script,
                                 charSpace, color, lineSpace);
}
void CQndEdt_ShowView::OnAnnotAdded(int page, IQndCore_Annot* annot) {
  if (m_pNavPanel != nullptr) m_pNavPanel->OnAnnotAdded(page, annot);
}
void CQndEdt_ShowView::OnAnnotRemoved(int page, IQndCore_Annot* annot) {
  if (m_pNavPanel != nullptr) m_pNavPanel->OnAnnotRemoved(page, annot);
}
void CQndEdt_ShowView::OnAnnotChanged(int page, IQndCore_Annot* annot) {
  if (m_pNavPanel != nullptr) m_pNavPanel->OnAnnotChanged(page, annot);
}
void CQndEdt_ShowView::OnPagesDrawnAnew(int content) {
  if (m_pNavPanel != nullptr) m_pNavPanel->OnPagesDrawnAnew(content);
}
void CQndEdt_ShowView::ExpandNavPanel(int expand) {
  if (m_pNavPanel != nullptr) m_pNavPanel->SetExpanded(expand);
}
// Any nonzero expanded state reads as 1.
int CQndEdt_ShowView::IsNavPanelExpanded() { return m_pNavPanel != nullptr && m_pNavPanel->IsExpanded() ? 1 : 0; }
// Returns 0 when the right panel is missing or hidden; otherwise it returns the panel's own answer
// unchanged.
int CQndEdt_ShowView::IsRightPanelShown(int panelType) {
  return m_pRightPanel != nullptr && m_pRightPanel->IsWindowVisible() ? m_pRightPanel->IsPanelShown(panelType) : 0;
}
