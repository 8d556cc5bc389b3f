// The document view's life cycle: creation with its page bar, the first update that binds the
// viewer and restores the reading position, resizing, the render timers, rebuilding the viewer
// after a reload, remembering the position on destruction; the page objects and the services the
// page objects, the document and the printing adapter use.
#include "document/PDFView.h"

#include <algorithm>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ViewHistory.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/PrintDocument.h"
#include "document/QuandorDoc.h"
#include "document/TextCaret.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"
#include "services/FloatTranslateWnd.h"
#include "services/TextSelectionBar.h"

IMPLEMENT_DYNCREATE(CQndEdt_PDFView, CView)

// The viewer's callbacks, answered by the view (the sixteen operations in their order).
class CViewerEventHandler final : public IQndCore_ViewerEventHandler {
 public:
  explicit CViewerEventHandler(CQndEdt_PDFView* view) : m_pView(view) {}
  ~CViewerEventHandler() = default;

  IQndCore_Document* GetDocument() override {
    IQndEdt_Document* doc = m_pView->DocumentInterface();
    return doc ? doc->GetCoreDocument() : nullptr;
  }
  IQndCore_Page* GetPage(int index) override {
    if (index < 0 || index >= m_pView->GetPageCount()) return nullptr;
    CQndEdt_ViewPage* page = m_pView->GetViewPage(index);
    return page ? page->GetCorePage() : nullptr;
  }
  int ParsePage(int index) override {
    if (IQndCore_Page* page = GetPage(index)) page->Parse();
    return 1;
  }
  int IsRenderingHeld() override { return 0; }
  uint32_t GetTime() override { return ::GetTickCount(); }
  void OnPageRenderStart(int) override {}
  void OnPageRenderEnd(int) override {}
  void ClearBackground(IQndCore_Bitmap* bitmap) override { bitmap->Clear(CQndEdt_PDFView::kBackground); }
  int DecoratePage(IQndCore_Bitmap* bitmap, int index) override { return m_pView->DecoratePage(bitmap, index); }
  void OnPageShown(int index, int shown) override { m_pView->OnViewerPageShown(index, shown); }
  void OnCurrentPageChanged(int) override {}
  void StartRenderTimer() override { m_pView->OnViewerStartTimers(); }
  void StopRenderTimer() override { m_pView->OnViewerStopTimer(); }
  void OnRenderFinished() override {}
  void OnLayoutChanged() override { m_pView->OnViewerLayoutChanged(0); }
  void OnLayoutChangedPaintNow() override { m_pView->OnViewerLayoutChanged(1); }

 private:
  CQndEdt_PDFView* m_pView;
};

namespace {

// The record of layout values the view hands its viewer: continuous pages, one column, no view
// rotation, the scale given, 8 pixels between pages and 18 beside them.
QndCore_ViewerLayout LayoutRecord(float scale) { return {1, 1, 0, scale, 0, 0, 0, 0, 8, 18, 0, 0, 0}; }

}  // namespace

const wchar_t CQndEdt_PDFView::kWindowClass[] = L"QndEdtPDFView";

CQndEdt_PDFView::CQndEdt_PDFView() = default;

BOOL CQndEdt_PDFView::PreCreateWindow(CREATESTRUCTW& cs) {
  WNDCLASSW wc = {};
  if (!::GetClassInfoW(AfxGetInstanceHandle(), kWindowClass, &wc)) {
    // No background brush: the view paints every pixel itself.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    if (!::RegisterClassW(&wc)) return FALSE;
  }
  cs.lpszClass = kWindowClass;
  return CView::PreCreateWindow(cs);
}

CQndEdt_PDFView::~CQndEdt_PDFView() {
  delete m_pSelectionBar;
  delete m_pTranslateWnd;
  delete m_pViewerHandler;
  m_pViewerHandler = nullptr;
  if (m_pCaret != nullptr) {
    delete m_pCaret;
    m_pCaret = nullptr;
  }
  delete m_pPrintDocument;
  m_pPrintDocument = nullptr;
}

IQndEdt_Document* CQndEdt_PDFView::DocumentInterface() { return m_pDocument; }

bool CQndEdt_PDFView::IsDocumentOf(IQndEdt_Document* doc) { return doc != nullptr && doc == DocumentInterface(); }

// ---- creation and the first update ---------------------------------------------------------------------

int CQndEdt_PDFView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  ::EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
  m_pPageBar = new CPageZoomBar;
  int w = 0, h = 0;
  m_pPageBar->CalcSize(&w, &h);
  // Clipped by its siblings: a pop-up note that came above it must not be painted over by its
  // panel while the page box's edit control, its child, shows the note.
  if (!m_pPageBar->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, w, h),
                          this, 0)) {
    delete m_pPageBar;
    m_pPageBar = nullptr;
    return -1;
  }
  m_pPageBar->ShowWindow(SW_SHOW);
  return 0;
}

void CQndEdt_PDFView::BindViewer(float scale) {
  m_pViewerHandler = new CViewerEventHandler(this);
  m_pViewer = DERIR_NewViewer();
  if (m_pViewer == nullptr) return;
  m_pViewer->SetEventHandler(m_pViewerHandler, 0);
  CRect client;
  GetClientRect(&client);
  m_pViewer->SetClientSize(client.Width(), client.Height());
  HDC dc = ::GetDC(m_hWnd);
  int dpiX = ::GetDeviceCaps(dc, LOGPIXELSX), dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(m_hWnd, dc);
  QndCore_ViewerLayout record = LayoutRecord(scale);
  m_pViewer->SetDeviceInfo(dpiX, dpiY, &record);
}

void CQndEdt_PDFView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (m_pViewer != nullptr) return;  // the first update runs once
  if (!m_bListening) {
    if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->AddPageEventListener(this);
    m_bListening = true;
  }
  IQndEdt_Document* doc = DocumentInterface();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  RebuildViewPages();
  BindViewer(1.0f);
  if (m_pViewer == nullptr) return;
  m_nCurrentPage = 0;
  CQuandorApp* app = QndGetApp();
  CString path = doc->GetPathName();
  const CViewHistoryEntry* entry = app && !path.IsEmpty() ? app->GetViewHistory().Find(path) : nullptr;
  if (entry != nullptr && entry->page < GetPageCount()) {
    m_nCurrentPage = std::max(0, entry->page);
    m_pViewer->SetPageLayout(entry->showMode, entry->facing);
    GoToPageView(m_nCurrentPage, 1, entry->posX, entry->posY, entry->scale, 0);
    return;
  }
  // A file not remembered, or remembered with a page it no longer has (it changed since), opens
  // on its first page at fit width.
  m_nCurrentPage = 0;
  GoToPage(0, 0);
  m_pViewer->SetZoom(QNDCORE_ZOOM_FIT_WIDTH, 1.0f, -1, -1, 1);
  UpdateScrollBars();
  if (m_pPageBar != nullptr) {
    m_pPageBar->SetPageInfo(m_nCurrentPage + 1, GetPageCount());
    // The scale the fit gives, not the one asked for: the box shows what the page is drawn at.
    m_pPageBar->SetZoom(m_pViewer->GetZoomScale());
  }
}

// ---- page objects --------------------------------------------------------------------------------------

CQndEdt_ViewPage* CQndEdt_PDFView::GetViewPage(int index) {
  IQndEdt_Document* doc = DocumentInterface();
  // Indices outside the document's pages have no page object (and make none).
  if (index < 0 || doc == nullptr || index >= std::max(GetPageCount(), doc->GetPageCount())) return nullptr;
  if (index >= m_pages.GetSize()) m_pages.SetSize(index + 1);
  CQndEdt_ViewPage* page = m_pages[index];
  if (page == nullptr) {
    page = new CQndEdt_ViewPage(doc);
    page->SetView(this);
    m_pages[index] = page;
  }
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (page->GetCorePage() == nullptr && core != nullptr) page->SetCorePage(core->GetPage(index));
  return page;
}

void CQndEdt_PDFView::RebuildViewPages() {
  if (m_pCaret != nullptr) DestroyCaret();
  for (int i = 0; i < m_pages.GetSize(); ++i) delete m_pages[i];
  m_pages.RemoveAll();
  m_visiblePages.RemoveAll();
  IQndEdt_Document* doc = DocumentInterface();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  for (int i = 0, n = core->GetPageCount(); i < n; ++i) {
    auto* page = new CQndEdt_ViewPage(doc);
    page->SetView(this);
    m_pages.Add(page);
  }
}

IQndEdt_ViewPage* CQndEdt_PDFView::FindViewPageByHandler(IQndCore_PageHandler* handler) {
  for (int i = 0; i < GetPageCount(); ++i) {
    CQndEdt_ViewPage* page = GetViewPage(i);
    IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
    if (core != nullptr && core->GetHandler() == handler) return page;
  }
  return nullptr;
}

int CQndEdt_PDFView::GetPageIndex(IQndEdt_ViewPage* page) {
  for (int i = 0; i < m_pages.GetSize(); ++i) {
    if (m_pages[i] != nullptr && static_cast<IQndEdt_ViewPage*>(m_pages[i]) == page) return i;
  }
  return -1;
}

void CQndEdt_PDFView::GetPageMatrix(int page, IQndCore_Matrix* matrix, int rotation) {
  if (m_pViewer == nullptr || matrix == nullptr || page < 0 || page >= GetPageCount()) return;
  QndCore_Rect r;
  m_pViewer->GetPageRect(&r, page, 0);
  CQndEdt_ViewPage* viewPage = GetViewPage(page);
  IQndCore_Page* core = viewPage ? viewPage->GetCorePage() : nullptr;
  if (core != nullptr) core->GetDisplayMatrix(matrix, r.left, r.top, r.right - r.left, r.bottom - r.top, rotation);
}

void CQndEdt_PDFView::GetPageRectOf(IQndEdt_ViewPage* page, RECT* rect, int flag) {
  ::SetRectEmpty(rect);
  int index = GetPageIndex(page);
  if (m_pViewer == nullptr || index < 0) return;
  QndCore_Rect r;
  if (flag == 1) {
    m_pViewer->GetPageRect(&r, index, 0);
  } else {
    m_pViewer->GetPageBounds(&r, index);
  }
  ::SetRect(rect, r.left, r.top, r.right, r.bottom);
}

int CQndEdt_PDFView::GetPageLayoutInfo(int* facing) {
  if (m_pViewer == nullptr) return 0;
  int mode = 0;
  m_pViewer->GetPageLayout(&mode, facing);
  return mode;
}

CFloatRect CQndEdt_PDFView::GetVisiblePageArea(int page) {
  CFloatRect area;
  if (m_pViewer == nullptr) return area;
  QndCore_Rect b;
  m_pViewer->GetPageBounds(&b, page);
  RECT bounds = {b.left, b.top, b.right, b.bottom}, client, shown;
  GetClientRect(&client);
  ::IntersectRect(&shown, &bounds, &client);
  // The device rectangle taken as a page rectangle with the same four numbers, mapped back.
  float left = static_cast<float>(shown.left), bottom = static_cast<float>(shown.top);
  float right = static_cast<float>(shown.right), top = static_cast<float>(shown.bottom);
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_Matrix* inverse = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix != nullptr && inverse != nullptr) {
    GetPageMatrix(page, matrix, m_nRotation);
    inverse->SetReverse(matrix);
    inverse->TransformRect(left, bottom, right, top);
  }
  if (matrix) matrix->Release();
  if (inverse) inverse->Release();
  area.Set(std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top));
  return area;
}

void CQndEdt_PDFView::GetPageViewPos(int page, float* scale, float* x, float* y) {
  *scale = m_pViewer ? m_pViewer->GetZoomScale() : 1.0f;
  *x = *y = 0;
  CQndEdt_ViewPage* viewPage = page >= 0 && page < GetPageCount() ? GetViewPage(page) : nullptr;
  if (viewPage == nullptr) return;
  RECT r, client, shown;
  viewPage->GetPageRectEx(&r, 0);
  GetClientRect(&client);
  ::IntersectRect(&shown, &r, &client);
  CFloatRect area;
  viewPage->DeviceToPageRect(shown, &area);
  *x = std::min(area.left, area.right);
  *y = std::max(area.top, area.bottom);
}

void CQndEdt_PDFView::CreateCaret(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end) {
  if (m_pCaret == nullptr) m_pCaret = new CTextCaret;
  m_pCaret->Show(page, start, end);
  KeepCaretInSight(page, start, end);
}

namespace {

// How far to scroll along one axis so that [low, high) shows in [clientLow, clientHigh) with room
// beside it; 0 when it shows already. Where both ends are out, the start wins.
int DistanceIntoSight(int low, int high, int clientLow, int clientHigh, int room) {
  if (low < clientLow) return low - clientLow - room;
  if (high > clientHigh) return std::min(high - clientHigh + room, low - clientLow);
  return 0;
}

}  // namespace

// Typing at a line's end, End and the arrows put the caret where the view may not show it (behind
// the task panel, past an edge): the view follows it. A caret in sight moves nothing, so a click
// leaves the pages under the pointer.
void CQndEdt_PDFView::KeepCaretInSight(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end) {
  if (m_pViewer == nullptr || m_hWnd == nullptr || page == nullptr) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  POINT a, b;
  page->PageToDevicePoint(start, &a);
  page->PageToDevicePoint(end, &b);
  int roomX = std::min(48, client.Width() / 4), roomY = std::min(48, client.Height() / 4);
  int dx = DistanceIntoSight(std::min(a.x, b.x), std::max(a.x, b.x) + 1, client.left, client.right, roomX);
  int dy = DistanceIntoSight(std::min(a.y, b.y), std::max(a.y, b.y) + 1, client.top, client.bottom, roomY);
  if (dx == 0 && dy == 0) return;
  POINT moved = ScrollBy(dx, dy, 0);
  // A press that placed the caret goes on on the pages as it found them.
  if (m_nPressPage >= 0) {
    m_ptPressShift.x -= moved.x;
    m_ptPressShift.y -= moved.y;
  }
}

void CQndEdt_PDFView::DestroyCaret() {
  if (m_pCaret == nullptr) return;
  m_pCaret->Hide();
  delete m_pCaret;
  m_pCaret = nullptr;
}

void CQndEdt_PDFView::ClearSearchHits() {
  for (int i = 0; i < m_pages.GetSize(); ++i)
    if (m_pages[i] != nullptr) m_pages[i]->SetSearchHit(CFloatRect());
  Invalidate();
}

void CQndEdt_PDFView::SetActivePopup(CAnnotPopupWnd* popup) {
  m_pActivePopup = popup;
  // A note raises itself when it opens or takes the focus; the bar floats above it all the same.
  KeepPageBarOnTop();
}

void CQndEdt_PDFView::KeepPageBarOnTop() {
  if (m_pPageBar == nullptr || !::IsWindow(m_pPageBar->m_hWnd)) return;
  if (::GetWindow(m_hWnd, GW_CHILD) == m_pPageBar->m_hWnd) return;
  ::SetWindowPos(m_pPageBar->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CQndEdt_PDFView::ApplyPageLayoutRule() {
  m_bViewMoved = 1;
  if (m_pViewer == nullptr) return;
  int mode = 0, facing = 0;
  m_pViewer->GetPageLayout(&mode, &facing);
  IQndEdt_Document* doc = DocumentInterface();
  if (doc != nullptr && doc->GetPageCount() <= 1) {
    m_pViewer->SetPageLayout(0, facing);
  } else {
    m_pViewer->SetPageLayout(mode == 0 ? 1 : mode, facing);
  }
}

// ---- the viewer's requests -----------------------------------------------------------------------------

void CQndEdt_PDFView::OnViewerPageShown(int index, int shown) {
  if (index < 0 || index >= GetPageCount()) return;
  CQndEdt_ViewPage* page = GetViewPage(index);
  if (page == nullptr) return;
  page->SetActive(shown);
  unsigned u = static_cast<unsigned>(index);
  if (!shown) {
    for (int i = 0; i < m_visiblePages.GetSize(); ++i) {
      if (m_visiblePages[i] == u) {
        m_visiblePages.RemoveAt(i);
        break;
      }
    }
    return;
  }
  int at = 0;
  while (at < m_visiblePages.GetSize() && m_visiblePages[at] < u) ++at;
  if (at == m_visiblePages.GetSize() || m_visiblePages[at] != u) m_visiblePages.InsertAt(at, u);
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub ? hub->GetCurrentTool() : nullptr;
  const char* name = tool ? tool->GetName() : nullptr;
  if (name != nullptr && strcmp(name, "EditPara") == 0) page->GetLogicalStructure();
}

void CQndEdt_PDFView::OnViewerStartTimers() {
  m_bRendering = 1;
  SetTimer(QND_TIMER_RENDER, 0);
  SetTimer(QND_TIMER_IDLE, 500);
}

void CQndEdt_PDFView::OnViewerStopTimer() {
  m_bRendering = 0;
  KillTimer(QND_TIMER_RENDER);
}

void CQndEdt_PDFView::OnViewerLayoutChanged(int paintNow) {
  UpdateScrollBars();
  Invalidate();
  if (paintNow) UpdateWindow();
}

// ---- size, timers, rebuilding and destruction ----------------------------------------------------------

void CQndEdt_PDFView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (cx == 0 || cy == 0) return;
  if (m_pViewer != nullptr) m_pViewer->SetClientSize(cx, cy);
  UpdateScrollBars();
  if (m_pPageBar != nullptr && m_pPageBar->m_hWnd != nullptr) {
    // A fit mode scales the pages anew with the window.
    if (m_pViewer != nullptr) m_pPageBar->SetZoom(m_pViewer->GetZoomScale());
    CRect client;
    GetClientRect(&client);
    int w = 0, h = 0;
    m_pPageBar->CalcSize(&w, &h);
    int left = (client.Width() - w) / 2;
    ::SetRect(&m_rcPageBar, left, client.bottom - 12 - h, left + w, client.bottom - 12);
    m_pPageBar->MoveWindow(&m_rcPageBar, TRUE);
  }
}

void CQndEdt_PDFView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == QND_TIMER_RENDER) {
    if (m_pViewer != nullptr) m_pViewer->RenderStep();
    Invalidate();
    UpdateWindow();
  } else if (nIDEvent == CTextCaret::kTimerId) {
    if (m_pCaret != nullptr) m_pCaret->Toggle();
  } else if (nIDEvent == QND_TIMER_IDLE) {
    if (m_bViewMoved && m_pViewer != nullptr) {
      m_pViewer->IdleUpdate();
      m_bViewMoved = 0;
    }
    KillTimer(QND_TIMER_IDLE);
  }
  CView::OnTimer(nIDEvent);
}

void CQndEdt_PDFView::ReleaseViewer() {
  KillTimer(QND_TIMER_RENDER);
  m_bRendering = 0;
  if (m_pViewer != nullptr) m_pViewer->Release();
  m_pViewer = nullptr;
  delete m_pViewerHandler;
  m_pViewerHandler = nullptr;
}

void CQndEdt_PDFView::RebuildViewer() {
  float scale = 1.0f;
  int mode = QNDCORE_ZOOM_FIT_WIDTH, scrollY = 0, scrollX = 0;
  if (m_pViewer != nullptr) {
    scale = m_pViewer->GetZoomScale();
    mode = m_pViewer->GetZoomMode();
    scrollY = m_pViewer->GetScrollY();
    scrollX = m_pViewer->GetScrollX();
  }
  RebuildViewPages();
  ReleaseViewer();
  if (GetPageCount() == 0) return;
  BindViewer(scale);
  if (m_pViewer == nullptr) return;
  if (m_nCurrentPage >= GetPageCount()) m_nCurrentPage = GetPageCount() - 1;
  GoToPage(m_nCurrentPage, 0);
  m_pViewer->SetScrollX(scrollX);
  m_pViewer->SetScrollY(scrollY);
  // The old scale, not 1.0: a custom zoom stays what it was (fit modes compute their own).
  m_pViewer->SetZoom(mode, scale, -1, -1, 1);
  UpdateScrollBars();
  Invalidate();
}

void CQndEdt_PDFView::OnDestroy() {
  CView::OnDestroy();
  CQuandorApp* app = QndGetApp();
  IQndEdt_Document* doc = DocumentInterface();
  if (app != nullptr && m_pViewer != nullptr && doc != nullptr) {
    int page = m_visiblePages.GetSize() > 0 ? static_cast<int>(m_visiblePages[0]) : 0;
    CViewHistoryEntry entry;
    GetPageViewPos(page, &entry.scale, &entry.posX, &entry.posY);
    entry.filePath = doc->GetPathName();
    entry.page = page;
    m_pViewer->GetPageLayout(&entry.showMode, &entry.facing);
    // A document that never had a file (a new one) has nothing to remember.
    if (!entry.filePath.IsEmpty()) app->GetViewHistory().Add(entry);
  }
  if (m_bListening) {
    if (app != nullptr) app->RemovePageEventListener(this);
    m_bListening = false;
  }
  if (m_pCaret != nullptr) {
    m_pCaret->Hide();
    delete m_pCaret;
    m_pCaret = nullptr;
  }
  for (int i = m_pages.GetSize() - 1; i >= 0; --i) delete m_pages[i];
  m_pages.RemoveAll();
  m_visiblePages.RemoveAll();
  if (m_pPageBar != nullptr) {
    m_pPageBar->DestroyWindow();
    delete m_pPageBar;
    m_pPageBar = nullptr;
  }
  ReleaseViewer();
  KillTimer(QND_TIMER_IDLE);
  // The selection bar and the floating translation window go with the view.
  DestroySelectionBar();
  if (m_pTranslateWnd != nullptr) {
    if (m_pTranslateWnd->m_hWnd != nullptr) m_pTranslateWnd->DestroyWindow();
    delete m_pTranslateWnd;
    m_pTranslateWnd = nullptr;
  }
}

BOOL CQndEdt_PDFView::OnEraseBkgnd(CDC*) { return TRUE; }
