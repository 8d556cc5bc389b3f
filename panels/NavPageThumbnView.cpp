/*
 * Shows a document's pages as thumbnails, either as a navigation pane that turns the document
 * view's pages or as an organiser for selecting and editing pages. A core viewer lays out and
 * renders the pages; CThumbnViewerEventHandler answers its callbacks through the pane. Each
 * CThumbnPageItem fetches its core page and annotation list on first use and keeps them until
 * Refresh. The pane listens for page and view events and rebuilds items or resets the layout when
 * its own document changes. Items must exist before SetUpViewer, which picks the current item from
 * them.
 */
#include "panels/NavPageThumbnView.h"

#include <algorithm>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/TranslucentRect.h"
#include "classlib/CCmdUI.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"

IMPLEMENT_DYNCREATE(CQndEdt_NavPageThumbnView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_NavPageThumbnView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_VSCROLL()
  ON_WM_MOUSELEAVE()
  ON_WM_MOUSEHOVER()
  ON_COMMAND(ID_THUMB_BLANK_PAGE, &CQndEdt_NavPageThumbnView::OnInsertBlankPages)
  ON_COMMAND(ID_THUMB_FROM_PDF, &CQndEdt_NavPageThumbnView::OnInsertPagesFromFile)
  ON_COMMAND(ID_THUMB_REPLACE, &CQndEdt_NavPageThumbnView::OnReplacePages)
  ON_COMMAND(ID_THUMB_EXTRACT, &CQndEdt_NavPageThumbnView::OnExtractPages)
  ON_COMMAND(ID_THUMB_DELETE, &CQndEdt_NavPageThumbnView::OnDeletePages)
  ON_COMMAND(ID_THUMB_ROTATE, &CQndEdt_NavPageThumbnView::OnRotatePages)
  ON_COMMAND(ID_THUMB_ENLARGE, &CQndEdt_NavPageThumbnView::OnEnlargeThumbnails)
  ON_COMMAND(ID_THUMB_REDUCE, &CQndEdt_NavPageThumbnView::OnReduceThumbnails)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_NavPageThumbnView::OnEditUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_NavPageThumbnView::OnEditRedo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CQndEdt_NavPageThumbnView::OnUpdateEditUndoRedo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CQndEdt_NavPageThumbnView::OnUpdateEditUndoRedo)
  ON_COMMAND(ID_FILE_PRINT, &CQndEdt_NavPageThumbnView::OnFilePrint)
END_MESSAGE_MAP()

const float CQndEdt_NavPageThumbnView::kZoomTable[kZoomCount] = {0.0312f, 0.0625f, 0.125f, 0.18f,  0.25f,
                                                                  0.3333f, 0.396f,  0.5f,   0.6667f};

namespace {

// The layout of the thumbnails: pages side by side as many as fit, 20 pixels apart, with a
// 16-pixel line for the page number under each.
const QndCore_ViewerLayout kThumbnailLayout = {1, 1, 0, 1.0f, 0, 0, 0, 0, 20, 10, 1, 16, 0};
// Indices into kZoomTable: navigation starts at 0.125 and the organiser at 0.25.
const int kNavigationZoom = 2;
const int kOrganiserZoom = 4;

CRect RectOf(const QndCore_Rect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

}  // namespace

// ---- items -------------------------------------------------------------------------------------------

IQndCore_Page* CThumbnPageItem::GetCorePage() {
  // Cached after the first fetch; Refresh releases it so the next call fetches again.
  if (m_pPage != nullptr) return m_pPage;
  CQuandorDoc* doc = m_pPane->GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  // The item holds a reference of its own on the page the document view's page object shows:
  // the core hands out one page object per page.
  if (core != nullptr) m_pPage = core->GetPage(m_nIndex);
  return m_pPage;
}

// Leaves the matrix as passed in when the page, viewer or page rectangle is missing, so callers
// start with an identity matrix.
void CThumbnPageItem::GetDisplayMatrix(IQndCore_Matrix* matrix) {
  IQndCore_Page* page = GetCorePage();
  IQndCore_Viewer* viewer = m_pPane->GetViewer();
  QndCore_Rect r = {0, 0, 0, 0};
  if (page == nullptr || viewer == nullptr || !viewer->GetPageRect(&r, m_nIndex, 0)) return;
  page->GetDisplayMatrix(matrix, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
}

IQndEdt_Document* CThumbnPageItem::GetDocument() { return m_pPane->DocumentInterface(); }

// Both sizes are 0 when there is no page.
void CThumbnPageItem::GetPageSize(float* width, float* height) {
  IQndCore_Page* page = GetCorePage();
  *width = page ? page->GetWidth() : 0;
  *height = page ? page->GetHeight() : 0;
}

CRect CThumbnPageItem::GetRect() { return GetRect(FALSE); }

// TRUE gives the page's whole bounds from the viewer and FALSE its image rectangle, both used
// directly as client coordinates. Without a viewer the result is empty.
CRect CThumbnPageItem::GetRect(BOOL whole) {
  IQndCore_Viewer* viewer = m_pPane->GetViewer();
  QndCore_Rect r = {0, 0, 0, 0};
  if (viewer != nullptr) {
    if (whole) {
      viewer->GetPageBounds(&r, m_nIndex);
    } else {
      viewer->GetPageRect(&r, m_nIndex, 0);
    }
  }
  return RectOf(r);
}

IQndCore_AnnotList* CThumbnPageItem::GetAnnotList() {
  // GetCorePage runs first so that m_pPage is set before it is read.
  if (m_pAnnots == nullptr && GetCorePage() != nullptr) m_pAnnots = m_pPage->GetAnnotList();
  return m_pAnnots;
}

// Drops both cached objects, the annotation list before its page, so the next access fetches
// current data after an edit or rotation.
void CThumbnPageItem::Refresh() {
  if (m_pAnnots != nullptr) m_pAnnots->Release();
  m_pAnnots = nullptr;
  if (m_pPage != nullptr) m_pPage->Release();
  m_pPage = nullptr;
}

// ---- the viewer's handler ----------------------------------------------------------------------------

IQndCore_Document* CThumbnViewerEventHandler::GetDocument() {
  IQndEdt_Document* doc = m_pPane->DocumentInterface();
  return doc ? doc->GetCoreDocument() : nullptr;
}

IQndCore_Page* CThumbnViewerEventHandler::GetPage(int index) {
  CThumbnPageItem* item = m_pPane->GetItem(index);
  return item ? item->GetCorePage() : nullptr;
}

// Returns 1 even when no page is found.
int CThumbnViewerEventHandler::ParsePage(int index) {
  IQndCore_Page* page = GetPage(index);
  if (page != nullptr) page->Parse();
  return 1;
}

// Thumbnails start from an opaque white background.
void CThumbnViewerEventHandler::ClearBackground(IQndCore_Bitmap* bitmap) { bitmap->Clear(0xFFFFFFFF); }

// Outlines the page's image rectangle in black on the viewer's bitmap. It returns 0 only when
// there is no rectangle or no device.
int CThumbnViewerEventHandler::DecoratePage(IQndCore_Bitmap* bitmap, int index) {
  IQndCore_Viewer* viewer = m_pPane->GetViewer();
  QndCore_Rect r;
  if (viewer == nullptr || !viewer->GetPageRect(&r, index, 0)) return 0;
  IQndCore_RasterDevice* device = DERIR_CreateVedaDevice();
  if (device == nullptr) return 0;
  device->Attach(bitmap);
  CRect client;
  m_pPane->GetClientRect(&client);
  // The four sides, each kept inside the client area.
  float l = static_cast<float>(std::max<LONG>(r.left, client.left));
  float t = static_cast<float>(std::max<LONG>(r.top, client.top));
  // The client rectangle's right and bottom edges are exclusive, hence the -1.
  float rr = static_cast<float>(std::min<LONG>(r.right, client.right - 1));
  float b = static_cast<float>(std::min<LONG>(r.bottom, client.bottom - 1));
  // A page wholly outside the client area gives l > rr or t > b and gets no outline.
  if (l <= rr && t <= b) {
    device->DrawLine(l, t, rr, t, 0xFF000000, 0, 0);
    device->DrawLine(rr, t, rr, b, 0xFF000000, 0, 0);
    device->DrawLine(rr, b, l, b, 0xFF000000, 0, 0);
    device->DrawLine(l, b, l, t, 0xFF000000, 0, 0);
  }
  device->Release();
  return 1;
}

// These flags define VisibleRun, which the hit tests, drop search and painting all use.
void CThumbnViewerEventHandler::OnPageShown(int index, int shown) {
  if (CThumbnPageItem* item = m_pPane->GetItem(index)) item->SetVisible(shown);
}

// Timer 1 with no delay drives RenderStep in OnTimer; the busy flag follows the timer.
void CThumbnViewerEventHandler::StartRenderTimer() {
  m_pPane->SetTimer(1, 0);
  m_pPane->SetRenderBusy(1);
}

void CThumbnViewerEventHandler::StopRenderTimer() {
  m_pPane->KillTimer(1);
  m_pPane->SetRenderBusy(0);
}

void CThumbnViewerEventHandler::OnLayoutChanged() { m_pPane->Invalidate(FALSE); }

// Unlike OnLayoutChanged, this paints synchronously.
void CThumbnViewerEventHandler::OnLayoutChangedPaintNow() {
  m_pPane->Invalidate(FALSE);
  m_pPane->UpdateWindow();
}

// ---- the pane ----------------------------------------------------------------------------------------

CQndEdt_NavPageThumbnView::CQndEdt_NavPageThumbnView() = default;

// The viewer is released before the items its handler reads.
CQndEdt_NavPageThumbnView::~CQndEdt_NavPageThumbnView() {
  ReleaseViewer();
  for (int i = m_items.GetSize() - 1; i >= 0; --i) delete m_items[i];
}

IQndEdt_Document* CQndEdt_NavPageThumbnView::DocumentInterface() const {
  return m_pDocument ? static_cast<IQndEdt_Document*>(m_pDocument) : nullptr;
}

// Events for other documents are ignored; a null document never matches.
bool CQndEdt_NavPageThumbnView::IsOwnDocument(IQndEdt_Document* doc) const {
  return doc != nullptr && doc == DocumentInterface();
}

// -1 for null or for an item not in the list.
int CQndEdt_NavPageThumbnView::IndexOf(const CThumbnPageItem* item) const {
  for (int i = 0; item && i < m_items.GetSize(); ++i)
    if (m_items[i] == item) return i;
  return -1;
}

int CQndEdt_NavPageThumbnView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  // These registrations are undone in OnDestroy.
  if (IQndEdt_AppServices* hub = QndGetAppServices()) {
    hub->AddPageEventListener(this);
    hub->AddViewEventListener(this);
  }
  return 0;
}

void CQndEdt_NavPageThumbnView::OnDestroy() {
  if (CQuandorApp* app = QndGetApp()) {
    app->RemovePageEventListener(this);
    ReleaseViewer();
    app->RemoveViewEventListener(this);
    app->RemovePageEventListener(this);
  } else {
    ReleaseViewer();
  }
  // Items are deleted and the current page cleared, so no later paint or event reaches a deleted
  // item.
  for (int i = m_items.GetSize() - 1; i >= 0; --i) delete m_items[i];
  m_items.RemoveAll();
  m_pCurrent = nullptr;
  CView::OnDestroy();
}

// Only appends items from the present count up to the page count; existing items are kept and none
// are removed.
void CQndEdt_NavPageThumbnView::BuildItems() {
  IQndEdt_Document* doc = DocumentInterface();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  int count = core->GetPageCount();
  for (int i = m_items.GetSize(); i < count; ++i) m_items.Add(new CThumbnPageItem(this, i));
}

// Keeps the current page by index, capped at the new last index: current 9 with 5 pages left picks
// item 4.
void CQndEdt_NavPageThumbnView::RebuildItems() {
  int current = IndexOf(m_pCurrent);
  for (int i = m_items.GetSize() - 1; i >= 0; --i) delete m_items[i];
  m_items.RemoveAll();
  m_pCurrent = nullptr;
  BuildItems();
  m_pCurrent = GetItem(std::min(current, m_items.GetSize() - 1));
}

void CQndEdt_NavPageThumbnView::ReleaseViewer() {
  // The render timer is killed first so no RenderStep reaches a released viewer; the handler is
  // deleted only after the viewer that used it is released.
  KillTimer(1);
  if (m_pViewer != nullptr) m_pViewer->Release();
  m_pViewer = nullptr;
  delete m_pHandler;
  m_pHandler = nullptr;
  m_bRenderBusy = 0;
}

// The handler exists before the viewer is requested; if no viewer is made, the pane runs without
// one and skips every viewer call. The current page starts at the document view's page, or 0, and
// is also the only selected page.
void CQndEdt_NavPageThumbnView::SetUpViewer() {
  m_pHandler = new CThumbnViewerEventHandler(this);
  m_pViewer = DERIR_NewViewer();
  if (m_pViewer == nullptr) return;
  m_pViewer->SetEventHandler(m_pHandler, 1);
  CRect client;
  GetClientRect(&client);
  m_pViewer->SetClientSize(client.Width(), client.Height());
  HDC dc = ::GetDC(m_hWnd);
  m_pViewer->SetDeviceInfo(::GetDeviceCaps(dc, LOGPIXELSX), ::GetDeviceCaps(dc, LOGPIXELSY), &kThumbnailLayout);
  ::ReleaseDC(m_hWnd, dc);
  int start = m_pPDFView != nullptr ? m_pPDFView->GetCurrentPageIndex() : 0;
  if (start < 0) start = 0;
  m_pCurrent = GetItem(start);
  m_selection.RemoveAll();
  if (m_pCurrent != nullptr) m_selection.Add(start);
  m_pViewer->GotoPage(start, 0);
  ReportRangeText();
  m_nZoom = m_bOrganiser ? kOrganiserZoom : kNavigationZoom;
  m_pViewer->SetZoom(1, kZoomTable[m_nZoom], -1, -1, 1);
}

void CQndEdt_NavPageThumbnView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // Setup runs once; later reloads go through Reload.
  if (m_pViewer != nullptr) return;
  BuildItems();
  SetUpViewer();
  SetScrollPosition();
}

void CQndEdt_NavPageThumbnView::Reload() {
  // Items are rebuilt before the viewer, since SetUpViewer picks its current item among them.
  RebuildItems();
  ReleaseViewer();
  SetUpViewer();
  if (m_pViewer != nullptr) m_pViewer->UpdateLayout();
  SetScrollPosition();
  Invalidate(FALSE);
}

// m_nZoom indexes kZoomTable; callers change it and then call this.
void CQndEdt_NavPageThumbnView::ApplyZoom() {
  if (m_pViewer == nullptr) return;
  m_pViewer->SetZoom(1, kZoomTable[m_nZoom], -1, -1, 1);
  m_pViewer->UpdateLayout();
  SetScrollPosition();
  Invalidate(FALSE);
}

void CQndEdt_NavPageThumbnView::Relayout() {
  // Unlike ApplyZoom, this resets the whole layout, for changes in page order, count or size.
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  SetScrollPosition();
  Invalidate(FALSE);
}

void CQndEdt_NavPageThumbnView::SetScrollPosition() {
  if (m_pViewer == nullptr || m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int width = 0, height = 0;
  m_pViewer->GetContentSize(&width, &height);
  // The range runs from 0 to the content height, the page is the client height plus one, and the
  // position comes from the viewer.
  SCROLLINFO si = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, height, UINT(client.Height() + 1),
                   m_pViewer->GetScrollY(), 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CQndEdt_NavPageThumbnView::ReportRangeText() {
  BuildPageRangeText();
  CMainFrame* main = QndGetMainFrame();
  // An empty text leaves the main frame's range text as it was.
  if (!m_strRange.IsEmpty() && main != nullptr) main->SetPageRangeText(m_strRange);
}

// Sorts, drops duplicates, then writes each run of consecutive indices as a 1-based range followed
// by a comma: {4,0,1,2,2} gives "1-3,5,". An empty list gives an empty string.
CString FormatPageRangeText(const CArray<int, int>& pages) {
  std::vector<int> sorted;
  for (int i = 0; i < pages.GetSize(); ++i) sorted.push_back(pages[i]);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  CString text;
  auto write = [&text](int s, int e) {
    if (s == e) {
      text.AppendFormat(L"%d,", s + 1);
    } else {
      text.AppendFormat(L"%d-%d,", s + 1, e + 1);
    }
  };
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    write(sorted[i], sorted[j]);
    i = j + 1;
  }
  return text;
}

void CQndEdt_NavPageThumbnView::BuildPageRangeText() {
  m_strRange.Empty();
  if (m_selection.GetSize() > 0) {
    m_strRange = FormatPageRangeText(m_selection);
  } else if (m_pCurrent != nullptr) {
    m_strRange.Format(L"%d,", IndexOf(m_pCurrent) + 1);
  }
}

void CQndEdt_NavPageThumbnView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A zero size is ignored, so the viewer never gets an empty client area.
  if (cx == 0 || cy == 0 || m_pViewer == nullptr) return;
  m_pViewer->SetClientSize(cx, cy);
  SetScrollPosition();
}

void CQndEdt_NavPageThumbnView::OnShowWindow(BOOL bShow, UINT nStatus) {
  CView::OnShowWindow(bShow, nStatus);
  if (bShow) ReportRangeText();
}

// OnDraw fills the whole client area through a memory DC, so the default erase is skipped.
BOOL CQndEdt_NavPageThumbnView::OnEraseBkgnd(CDC*) { return TRUE; }

// Each call restarts the timer, so a burst of changes is handled once, kFollowDelayMs after the
// last. The content flag stays set until the timer fires.
void CQndEdt_NavPageThumbnView::FollowPageChange(bool content) {
  if (m_hWnd == nullptr) return;
  if (content) m_bContentChanged = TRUE;
  SetTimer(kFollowTimer, kFollowDelayMs, nullptr);
}

void CQndEdt_NavPageThumbnView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kFollowTimer) {
    KillTimer(kFollowTimer);
    // A content change refreshes the pages the document view shows; otherwise the pane only
    // repaints.
    if (m_bContentChanged && m_pPDFView != nullptr) {
      // The pages the document view shows are the ones edited: their pictures are made anew.
      const CArray<unsigned, unsigned>& shown = m_pPDFView->GetVisiblePages();
      for (int i = 0; i < shown.GetSize(); ++i)
        if (CThumbnPageItem* item = GetItem(static_cast<int>(shown[i]))) item->Refresh();
      Relayout();
    } else {
      Invalidate(FALSE);
    }
    m_bContentChanged = FALSE;
  }
  // Timer 1 is the render timer started by the viewer's handler.
  if (nIDEvent == 1 && m_pViewer != nullptr) {
    // The document view renders first; the thumbnails go on while it rests.
    if (m_pPDFView == nullptr || !m_pPDFView->IsRendering()) m_pViewer->RenderStep();
    Invalidate(FALSE);
    UpdateWindow();
  }
  Default();
}

void CQndEdt_NavPageThumbnView::OnMouseHover(UINT, CPoint) { Default(); }

void CQndEdt_NavPageThumbnView::OnMouseLeave() { m_bTracking = FALSE; }

void CQndEdt_NavPageThumbnView::OnUpdateEditUndoRedo(CCmdUI*) {}

void CQndEdt_NavPageThumbnView::OnFilePrint() {
  if (m_pPDFView != nullptr) m_pPDFView->OnFilePrint();
}

// Finds the first run of consecutive visible items, with end one past it. Both stay -1 when
// nothing is visible, which callers' loops catch with i >= 0. Visible items after a hidden gap are
// not part of the run.
void CQndEdt_NavPageThumbnView::VisibleRun(int* first, int* end) const {
  *first = *end = -1;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    if (*first < 0) {
      if (m_items[i]->IsVisible()) *first = i;
    } else if (!m_items[i]->IsVisible()) {
      *end = i;
      return;
    }
  }
  if (*first >= 0) *end = m_items.GetSize();
}

// ---- painting ----------------------------------------------------------------------------------------

void CQndEdt_NavPageThumbnView::DrawSelectionFrame(HDC dc, CThumbnPageItem* item, COLORREF fill, COLORREF frame) {
  // Fills the four strips around the image, leaving the picture itself untinted, then outlines the
  // whole cell.
  if (item == nullptr || !item->IsVisible()) return;
  CRect cell = item->GetRect(TRUE), image = item->GetRect(FALSE);
  DrawTranslucentRect(dc, CRect(cell.left, cell.top, cell.right, image.top), fill);
  DrawTranslucentRect(dc, CRect(image.right, image.top, cell.right, image.bottom), fill);
  DrawTranslucentRect(dc, CRect(cell.left, image.bottom, cell.right, cell.bottom), fill);
  DrawTranslucentRect(dc, CRect(cell.left, image.top, image.left, image.bottom), fill);
  HPEN pen = ::CreatePen(PS_SOLID, 1, frame);
  HGDIOBJ old = ::SelectObject(dc, pen);
  POINT outline[5] = {{cell.left, cell.top}, {cell.right, cell.top}, {cell.right, cell.bottom},
                      {cell.left, cell.bottom}, {cell.left, cell.top}};
  ::Polyline(dc, outline, 5);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void CQndEdt_NavPageThumbnView::DrawAnnots(HDC dc, CThumbnPageItem* item) {
  IQndCore_AnnotList* list = item->GetAnnotList();
  if (list == nullptr || list->GetCount() == 0) return;
  // Starts as identity; GetDisplayMatrix replaces it when the page can be placed.
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (matrix != nullptr && device != nullptr) {
    item->GetDisplayMatrix(matrix);
    device->Attach(dc, 0, 0, 2);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    for (int k = 0; k < list->GetCount(); ++k) {
      IQndCore_Annot* annot = list->GetAnnot(k);
      if (annot != nullptr) annot->Render(item->GetCorePage(), device, matrix, 0, &options);
    }
  }
  if (device != nullptr) device->Release();
  if (matrix != nullptr) matrix->Release();
}

// Everything is drawn into a memory bitmap and copied to the window in one step.
void CQndEdt_NavPageThumbnView::OnDraw(CDC* pDC) {
  if (m_pViewer == nullptr) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(memory, &client, white);
  ::DeleteObject(white);
  if (IQndCore_Bitmap* bitmap = m_pViewer->GetViewBitmap(1)) {
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(memory, 0, 0, 2);
      device->DrawBitmap(bitmap, 0, 0, 0);
      device->Release();
    }
  }
  int first = -1, end = -1;
  VisibleRun(&first, &end);
  // The viewer's pictures hold the page content only: the annotations' appearances go on top.
  for (int i = first; i >= 0 && i < end; ++i) DrawAnnots(memory, m_items[i]);
  ::SetBkMode(memory, TRANSPARENT);
  for (int i = first; i >= 0 && i < end; ++i) {
    CRect cell = m_items[i]->GetRect(TRUE), image = m_items[i]->GetRect(FALSE);
    CString number;
    number.Format(L"%d", i + 1);
    // Page numbers are 1-based and centred in the strip from 2 pixels below the image to the cell
    // bottom.
    CRect label(cell.left, image.bottom + 2, cell.right, cell.bottom);
    ::DrawTextW(memory, number, number.GetLength(), &label, DT_CENTER | DT_SINGLELINE);
  }
  bool currentFramed = false;
  for (int k = 0; k < m_selection.GetSize(); ++k) {
    // A selection index at or beyond the item count ends the loop.
    if (m_selection[k] >= m_items.GetSize()) break;
    CThumbnPageItem* item = m_items[m_selection[k]];
    if (item == m_pCurrent) currentFramed = true;
    DrawSelectionFrame(memory, item, 0xFFFF00, 0xFF0000);
  }
  // The current page gets its own fill only when it is not already framed as selected.
  if (m_pCurrent != nullptr && !currentFramed) DrawSelectionFrame(memory, m_pCurrent, 0xFA6400, 0xFF0000);
  if (m_nMouseMode == 0 && !m_rcBand.IsRectEmpty()) {
    CRect band = m_rcBand;
    CPoint scroll = ScrollOffset();
    band.OffsetRect(-scroll.x, -scroll.y);
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(memory, 0, 0, 2);
      QndCore_PathPoint points[5] = {
          {static_cast<float>(band.left), static_cast<float>(band.top), 6},
          {static_cast<float>(band.right), static_cast<float>(band.top), 2},
          {static_cast<float>(band.right), static_cast<float>(band.bottom), 2},
          {static_cast<float>(band.left), static_cast<float>(band.bottom), 2},
          {static_cast<float>(band.left), static_cast<float>(band.top), 2},
      };
      device->DrawPolygon(points, 5, 2, 0x7800FFFF, 0x5A0000FF, 1);
      device->Release();
    }
  } else if (m_nMouseMode == 1 && !m_rcMarker.IsRectEmpty()) {
    CRect marker = m_rcMarker;
    // The marker is shortened by 4 pixels at its top and bottom before it is filled.
    marker.DeflateRect(0, 4);
    if (!marker.IsRectEmpty()) {
      HBRUSH brush = ::CreateSolidBrush(0x7D3200);
      ::FillRect(memory, &marker, brush);
      ::DeleteObject(brush);
    }
  }
  memory.CopyTo(pDC->GetSafeHdc());
}

// ---- page and view events ----------------------------------------------------------------------------

void CQndEdt_NavPageThumbnView::OnPagesInserted(IQndEdt_Document* doc, int index, int count) {
  // Rebuilds the items, scrolls to the first inserted page and makes all inserted pages the
  // selection.
  if (!IsOwnDocument(doc)) return;
  RebuildItems();
  if (m_pViewer != nullptr) {
    m_pViewer->ResetLayout();
    m_pViewer->GotoPage(index, 0);
  }
  m_selection.RemoveAll();
  for (int i = index; i < index + count; ++i) m_selection.Add(i);
  SetScrollPosition();
  Invalidate(FALSE);
  doc->SetModified(1);
}

void CQndEdt_NavPageThumbnView::OnPagesDeleted(IQndEdt_Document* doc, int index, int count) {
  if (!IsOwnDocument(doc)) return;
  // Removes items back to front, so indices not yet removed stay valid, then renumbers the rest
  // from 0.
  for (int i = std::min(index + count, m_items.GetSize()) - 1; i >= index && i >= 0; --i) {
    delete m_items[i];
    m_items.RemoveAt(i);
  }
  for (int i = 0; i < m_items.GetSize(); ++i) m_items[i]->SetIndex(i);
  for (int k = m_selection.GetSize() - 1; k >= 0; --k)
    if (m_selection[k] >= index && m_selection[k] < index + count) m_selection.RemoveAt(k);
  m_pCurrent = nullptr;
  // The current page becomes the one now at the first deleted index, or the last page: deleting
  // pages 8 and 9 of 10 leaves 8 items and picks item 7.
  int current = std::max(0, std::min(index, m_items.GetSize() - 1));
  m_pCurrent = GetItem(current);
  // The selection just pruned is cleared as well.
  ClearSelection();
  Relayout();
  if (m_bOrganiser) ReportRangeText();
}

void CQndEdt_NavPageThumbnView::OnPagesReplaced(IQndEdt_Document* doc, int index, IQndCore_Document*,
                                                CArray<int, int>&) {
  if (!IsOwnDocument(doc)) return;
  RebuildItems();
  if (m_pViewer != nullptr) {
    m_pViewer->ResetLayout();
    m_pViewer->GotoPage(index, 0);
  }
  SetScrollPosition();
  Invalidate(FALSE);
  doc->SetModified(1);
}

void CQndEdt_NavPageThumbnView::OnPagePairEdited(IQndEdt_Document* doc, int, int) {
  if (!IsOwnDocument(doc)) return;
  RebuildItems();
  Relayout();
}

// Only the rotated page's cached objects are dropped, and that page becomes current.
void CQndEdt_NavPageThumbnView::OnPageRotated(IQndEdt_Document* doc, int page, int) {
  if (!IsOwnDocument(doc)) return;
  if (CThumbnPageItem* item = GetItem(page)) item->Refresh();
  Relayout();
  if (CThumbnPageItem* item = GetItem(page)) m_pCurrent = item;
}

void CQndEdt_NavPageThumbnView::OnPageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect*,
                                                   const CFloatRect*) {
  if (!IsOwnDocument(doc)) return;
  RebuildItems();
  if (m_pViewer != nullptr) {
    m_pViewer->ResetLayout();
    m_pViewer->GotoPage(page, 0);
  }
  SetScrollPosition();
  Invalidate(FALSE);
}

void CQndEdt_NavPageThumbnView::OnContentChanged(IQndEdt_Document* doc, int, int) {
  if (IsOwnDocument(doc)) Relayout();
}

// Refreshes each item from the lowest of the target and the moved pages to the highest, capped at
// the last item: pages {2,3} moved to 7 refresh items 2 through 7.
void CQndEdt_NavPageThumbnView::OnPagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages) {
  if (!IsOwnDocument(doc) || pages.GetSize() == 0) return;
  int smallest = pages[0], largest = pages[0];
  for (int i = 1; i < pages.GetSize(); ++i) {
    smallest = std::min(smallest, pages[i]);
    largest = std::max(largest, pages[i]);
  }
  int lo = std::min(target, smallest), hi = std::min(std::max(target, largest), m_items.GetSize() - 1);
  for (int i = std::max(lo, 0); i <= hi; ++i) m_items[i]->Refresh();
  Relayout();
}

// Scrolls only when the current cell lies wholly outside the client area. A cell above gets its
// top aligned with the client top, and a cell below its bottom with the client bottom: client
// 0–500 and cell 600–760 scroll by 260.
void CQndEdt_NavPageThumbnView::OnCurrentPageChanged(int page) {
  m_pCurrent = GetItem(page);
  if (m_pViewer == nullptr || m_pCurrent == nullptr || m_hWnd == nullptr) return;
  CRect client, cell = m_pCurrent->GetRect(TRUE), both;
  GetClientRect(&client);
  if (!both.IntersectRect(cell, client)) {
    int dy = cell.bottom <= client.top ? cell.top - client.top : cell.top >= client.bottom ? cell.bottom - client.bottom : 0;
    int dx = cell.right <= client.left ? cell.left - client.left : cell.left >= client.right ? cell.right - client.right : 0;
    m_pViewer->ScrollBy(dx, dy, 0);
    SetScrollPosition();
  }
  Invalidate(FALSE);
}

void CQndEdt_NavPageThumbnView::OnPagesContentChanged(IQndEdt_Document* doc, CArray<int, int>& pages) {
  if (!IsOwnDocument(doc)) return;
  // The current page is kept by index across the refresh.
  int current = IndexOf(m_pCurrent);
  for (int i = 0; i < pages.GetSize(); ++i)
    if (CThumbnPageItem* item = GetItem(pages[i])) item->Refresh();
  m_pCurrent = GetItem(current);
  Relayout();
}
