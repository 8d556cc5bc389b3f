// The document view's services to tools and handlers (IQndEdt_ViewHost) and its reactions to the
// page operations of its document (IQndEdt_PageEventListener).
#include <algorithm>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CMenu.h"
#include "document/IQndEdt_Document.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"
#include "qndcore/QndTextPage.h"
#include "services/FloatTranslateWnd.h"
#include "services/TextSelectionBar.h"

namespace {

// Returns the parent only when MFC's runtime class check shows it is a CQndEdt_ShowView, and null
// when there is no parent or it is another kind. Every forwarding method below therefore does
// nothing, or returns its fallback, when the view sits in some other window.
CQndEdt_ShowView* DocumentWindowOf(CWnd* view) {
  CWnd* parent = view->GetParent();
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CQndEdt_ShowView)) ? static_cast<CQndEdt_ShowView*>(parent)
                                                                               : nullptr;
}

}  // namespace

// ---- IQndEdt_ViewHost ----------------------------------------------------------------------------------

// Tools and handlers invalidate what they changed: the thumbnails of those pages follow (they
// gather such requests and draw once the changes rest).
void CQndEdt_PDFView::Invalidate() {
  // The window check lets tools call this before the window exists or after it is gone. The whole
  // client area is erased and repainted. The document window is still told, with argument 0;
  // RefreshContent passes 1 instead.
  if (m_hWnd != nullptr) CWnd::Invalidate(TRUE);
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnPagesDrawnAnew(0);
}

void CQndEdt_PDFView::InvalidateRect(int left, int top, int right, int bottom) {
  RECT r = {left, top, right, bottom};
  // Same two steps as Invalidate, but only the given client rectangle is erased and repainted.
  if (m_hWnd != nullptr) CWnd::InvalidateRect(&r, TRUE);
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnPagesDrawnAnew(0);
}

void CQndEdt_PDFView::InvalidateRgn(HRGN region) {
  // The region is in client coordinates of this window and is erased before it is repainted.
  if (m_hWnd != nullptr) ::InvalidateRgn(m_hWnd, region, TRUE);
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnPagesDrawnAnew(0);
}

int CQndEdt_PDFView::TrackPopupMenu(CMenu* menu, POINT point) {
  // Returns 0 without a menu handle. TrackPopupMenu takes screen coordinates, so the client point
  // is converted first. With flags 0 the call returns success rather than a command id, and the
  // chosen command is sent to this window as WM_COMMAND.
  if (menu == nullptr || menu->m_hMenu == nullptr) return 0;
  CWnd::ClientToScreen(&point);
  return ::TrackPopupMenu(menu->m_hMenu, 0, point.x, point.y, 0, m_hWnd, nullptr);
}

int CQndEdt_PDFView::TrackResourceMenu(UINT menuId, POINT point) {
  // Loads the menu resource and shows its first submenu as the popup. It returns 0 when either the
  // load or the submenu lookup fails.
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(menuId));
  if (menu == nullptr) return 0;
  HMENU popup = ::GetSubMenu(menu, 0);
  int result = 0;
  if (popup != nullptr) {
    CWnd::ClientToScreen(&point);
    result = ::TrackPopupMenu(popup, 0, point.x, point.y, 0, m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
  // DestroyMenu on the loaded menu also frees the submenu that was shown, so nothing outlives this
  // call.
  return result;
}

// These use raw Win32 on m_hWnd. The using declarations in the header keep CWnd's rectangle
// overloads reachable, which ShowTranslatePopup relies on with a CRect.
void CQndEdt_PDFView::ClientToScreen(POINT* point) { ::ClientToScreen(m_hWnd, point); }
void CQndEdt_PDFView::ScreenToClient(POINT* point) { ::ScreenToClient(m_hWnd, point); }

// If the clipboard cannot be opened, nothing changes. Otherwise it is emptied first, so null or
// empty text leaves the clipboard empty.
void CQndEdt_PDFView::CopyTextToClipboard(const wchar_t* text) {
  if (!::OpenClipboard(m_hWnd)) return;
  ::EmptyClipboard();
  size_t length = text ? wcslen(text) : 0;
  if (length > 0) {
    // Allocates 2*length+32 zeroed bytes, enough for length+1 two-byte characters plus slack. For
    // length 5 that is 42 bytes, of which 12 are copied, the terminator included.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * length + 32);
    void* bytes = block ? ::GlobalLock(block) : nullptr;
    if (bytes != nullptr) {
      memcpy(bytes, text, (length + 1) * sizeof(wchar_t));
      ::GlobalUnlock(block);
      // Once SetClipboardData succeeds, the system owns the block. Only on failure is it freed
      // here.
      if (!::SetClipboardData(CF_UNICODETEXT, block)) ::GlobalFree(block);
    } else if (block != nullptr) {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

CDC* CQndEdt_PDFView::GetDC() { return CWnd::GetDC(); }
void CQndEdt_PDFView::ReleaseDC(CDC* dc) { CWnd::ReleaseDC(dc); }

// Returns 0 when no viewer is bound.
int CQndEdt_PDFView::RefreshView() { return m_pViewer ? m_pViewer->Refresh() : 0; }
// Tells the document window with argument 1, then has the viewer refresh.
int CQndEdt_PDFView::RefreshContent() {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnPagesDrawnAnew(1);
  return RefreshView();
}

void CQndEdt_PDFView::GoToDestination(const QndEdt_Destination& d) {
  GoToPageView(d.page, d.kind, d.left, d.top, d.zoom, d.reserved);
}

void CQndEdt_PDFView::UpdateTextFormatPanel(void* object, float fontSize, int fontIndex, int align, int italic,
                                            int bold, int underline, int strikeout, int script, float charSpace,
                                            int color, float lineSpace) {
  // Only a document window has the panel (a view of another parent would be taken for one).
  if (CQndEdt_ShowView* window = DocumentWindowOf(this))
    window->SetTextFormat(object, fontSize, fontIndex, align, italic, bold, underline, strikeout, script, charSpace,
                          color, lineSpace);
}

// Returns 1.0 while no viewer is bound.
float CQndEdt_PDFView::GetViewerScale() { return m_pViewer ? m_pViewer->GetZoomScale() : 1.0f; }

// Stores the new band for painting even when nothing is invalidated. The union of the old and new
// rectangles is invalidated so the old outline is cleared and the new one drawn, without erasing
// the background. Example: old {10,10,50,50} and new {20,20,80,60} give {10,10,80,60}, inflated to
// {8,8,82,62}.
void CQndEdt_PDFView::SetRubberBand(const RECT& oldRect, const RECT& newRect, int penWidth, COLORREF penColor) {
  m_rcRubberBand = newRect;
  m_nRubberBandWidth = penWidth;
  m_crRubberBandColor = penColor;
  RECT both;
  ::UnionRect(&both, &oldRect, &newRect);
  if (::IsRectEmpty(&both)) return;
  ::InflateRect(&both, 2, 2);
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, &both, FALSE);
}

void CQndEdt_PDFView::ExpandNavPanel(int expand) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->ExpandNavPanel(expand);
}

// Returns 1 only when there is a document window to forward to.
int CQndEdt_PDFView::ShowRightPanelPage(int show, int panelType) {
  CQndEdt_ShowView* window = DocumentWindowOf(this);
  if (window == nullptr) return 0;
  window->ShowRightPanel(show, panelType);
  return 1;
}

int CQndEdt_PDFView::IsRightPanelPageShown(int panelType) {
  CQndEdt_ShowView* window = DocumentWindowOf(this);
  return window ? window->IsRightPanelShown(panelType) : 0;
}

void CQndEdt_PDFView::SetFocus() {
  if (m_hWnd != nullptr) ::SetFocus(m_hWnd);
}

void CQndEdt_PDFView::UpdateImagePanel(IQndEdt_ViewPage* page, void* imageObject, int flag) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->SetImageProperties(page, imageObject, flag);
}

void CQndEdt_PDFView::UpdateAnnotPanel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int flag) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->SetAnnotProperties(page, annot, flag);
}

void CQndEdt_PDFView::TranslateText(IQndEdt_ViewPage* page, const wchar_t* text) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->SetTranslateText(page, text);
}

// ---- selection bar and floating translation panel ------------------------------------------------------

namespace {

// Looks the tool up by name through the app services. Returns null when the services or the tool
// are missing; the bar and the panel are still given that null.
IQndEdt_Tool* SelectTextTool() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  return hub != nullptr ? hub->FindTool("SelectText") : nullptr;
}

}  // namespace

// Hides the buttons, destroys the window if one exists, deletes the object and clears the pointer,
// so repeated calls do nothing.
void CQndEdt_PDFView::DestroySelectionBar() {
  if (m_pSelectionBar == nullptr) return;
  m_pSelectionBar->HideAll();
  if (m_pSelectionBar->m_hWnd != nullptr) m_pSelectionBar->DestroyWindow();
  delete m_pSelectionBar;
  m_pSelectionBar = nullptr;
}

// Each call replaces any existing bar with a new one. With a null page, no window, or a failed
// Create, the view is left with no bar.
void CQndEdt_PDFView::ShowSelectionBar(int, IQndEdt_ViewPage* page) {
  DestroySelectionBar();
  if (page == nullptr || m_hWnd == nullptr) return;
  auto* bar = new CTextSelectionBar;
  if (!bar->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU, CRect(0, 0, 0, 0), this, 0)) {
    delete bar;
    return;
  }
  m_pSelectionBar = bar;
  bar->SetPageAndTool(page, SelectTextTool());
  bar->SetOwnerView(bar);
  // The last rectangle of the selection, in device space.
  RECT last = {0, 0, 0, 0};
  // The selection may run backwards, so its rectangles are counted from the lower to the higher
  // index, and the last one is used. When there is no selection or no rectangle, last stays at all
  // zeros.
  int first = -1, end = -1;
  page->GetTextSelection(&first, &end);
  if (IQndCore_TextPage* text = page->GetTextPage()) {
    int n = first >= 0 && end >= 0 ? text->CountRects(std::min(first, end), std::max(first, end)) : 0;
    QndCore_FloatRect r = {};
    if (n > 0 && text->GetRect(n - 1, &r)) {
      CFloatRect pageRect;
      pageRect.left = r.left;
      pageRect.right = r.right;
      pageRect.bottom = r.bottom;
      pageRect.top = r.top;
      page->PageToDeviceRect(pageRect, &last);
    }
  }
  CSize size = bar->BuildButtons();
  // Puts the bar 12 pixels right of and above the last rectangle. With last at all zeros and an
  // 80x30 bar, place is {12,-42,92,-12}. The top check then moves it down 54 to {12,12,92,42}.
  // Each flip moves by the bar's size plus 24 to the other side of the rectangle's corner.
  CRect place(last.right + 12, last.top - 12 - size.cy, last.right + 12 + size.cx, last.top - 12);
  CRect client;
  GetClientRect(&client);
  if (place.right > client.right) place.OffsetRect(-(size.cx + 24), 0);
  if (place.top < client.top) place.OffsetRect(0, size.cy + 24);
  if (place.bottom > client.bottom) place.OffsetRect(0, -(size.cy + 24));
  bar->MoveWindow(&place, TRUE);
  bar->ShowWindow(SW_SHOW);
}

// Hiding only hides: the bar may be in the middle of its own command. It is destroyed when the next
// bar replaces it or the view goes.
void CQndEdt_PDFView::HideSelectionBar() {
  if (m_pSelectionBar != nullptr) m_pSelectionBar->HideAll();
}

// Needs a non-empty selection (first equal to last is empty) and a text page. The panel is created
// once and then reused; hiding it keeps it alive.
void CQndEdt_PDFView::ShowTranslatePopup(IQndEdt_ViewPage* page) {
  if (page == nullptr || m_hWnd == nullptr) return;
  int first = -1, last = -1;
  page->GetTextSelection(&first, &last);
  if (first == -1 || last == -1 || first == last) return;
  IQndCore_TextPage* text = page->GetTextPage();
  if (text == nullptr) return;
  if (m_pTranslateWnd == nullptr) {
    auto* panel = new CFloatTranslateWnd;
    if (!panel->Create(nullptr, L"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
      delete panel;
      return;
    }
    m_pTranslateWnd = panel;
  }
  CFloatTranslateWnd* panel = m_pTranslateWnd;
  panel->SetToolAndPage(SelectTextTool(), page);
  // Anchors the panel 20 pixels right of and below the bottom-right corner of the selection's
  // higher-index character. The panel keeps its current window size.
  int end = std::max(first, last);
  QndCore_FloatRect box = {};
  text->GetCharBox(end, &box);
  CFloatPoint at;
  at.x = box.right;
  at.y = box.bottom;
  POINT device = {0, 0};
  page->PageToDevicePoint(at, &device);
  CRect now;
  panel->GetWindowRect(&now);
  CRect place(device.x + 20, device.y + 20, device.x + 20 + now.Width(), device.y + 20 + now.Height());
  CRect client;
  GetClientRect(&client);
  // Pulls the panel back inside the client area with a 12-pixel margin. Example: client bottom 600
  // and place bottom 650 give an offset of -62, so the bottom lands at 588.
  if (place.bottom > client.bottom) place.OffsetRect(0, -(place.bottom - client.bottom + 12));
  if (place.right > client.right) place.OffsetRect(-(place.right - client.right + 12), 0);
  // The bar's screen rectangle is converted to client space. On overlap the panel moves to end 12
  // above the bar; if that pushes its top above 0, it goes 12 below the bar instead.
  if (m_pSelectionBar != nullptr && m_pSelectionBar->m_hWnd != nullptr && m_pSelectionBar->IsWindowVisible()) {
    CRect bar, overlap;
    m_pSelectionBar->GetWindowRect(&bar);
    ScreenToClient(&bar);
    if (overlap.IntersectRect(place, bar)) {
      place.OffsetRect(0, bar.top - 12 - place.bottom);
      if (place.top < 0) place.OffsetRect(0, bar.bottom + 12 - place.top);
    }
  }
  // A pinned panel keeps its place and anchor but is still shown and given the new text.
  panel->ShowWindow(SW_HIDE);
  if (!panel->IsPinned()) {
    panel->MoveWindow(&place, TRUE);
    panel->SaveAnchor();
  }
  panel->ShowWindow(SW_SHOW);
  const wchar_t* selected = text->GetRangeText(std::min(first, last), end);
  panel->SetSourceText(selected != nullptr ? selected : L"");
}

void CQndEdt_PDFView::HideTranslatePopup() {
  if (m_pTranslateWnd != nullptr && m_pTranslateWnd->m_hWnd != nullptr) m_pTranslateWnd->ShowWindow(SW_HIDE);
}

// These three forward annotation events to the document window, turning the page object into its
// index.
void CQndEdt_PDFView::OnAnnotAdded(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnAnnotAdded(GetPageIndex(page), annot);
}

void CQndEdt_PDFView::OnAnnotRemoved(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnAnnotRemoved(GetPageIndex(page), annot);
}

void CQndEdt_PDFView::OnAnnotChanged(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (CQndEdt_ShowView* window = DocumentWindowOf(this)) window->OnAnnotChanged(GetPageIndex(page), annot);
}

// ---- page events ---------------------------------------------------------------------------------------

void CQndEdt_PDFView::PreparePageForChange(int page) {
  // Does nothing for an index out of range or a page object not yet made.
  if (page < 0 || page >= GetPageCount() || m_pages[page] == nullptr) return;
  // Bits 0 and 1: the page's content was changed by editing. Writing it back comes with the content
  // editor; the undo actions still hear of the change.
  if ((m_pages[page]->GetFlags() & 3) == 0) return;
  if (IQndEdt_Document* doc = DocumentInterface()) doc->NotifyUndoActions();
}

// Releases the annotation list before unbinding the core page. The page object itself stays in
// m_pages.
void CQndEdt_PDFView::DropCoreObjects(int page) {
  if (page < 0 || page >= GetPageCount() || m_pages[page] == nullptr) return;
  m_pages[page]->ReleaseAnnotList();
  m_pages[page]->SetCorePage(nullptr);
}

void CQndEdt_PDFView::DropAllCoreObjects() {
  for (int i = 0; i < GetPageCount(); ++i) DropCoreObjects(i);
}

// Events of other documents are ignored. Page objects are rebuilt from scratch and the view moves
// to the first inserted page; count is not used.
void CQndEdt_PDFView::OnPagesInserted(IQndEdt_Document* doc, int index, int) {
  if (!IsDocumentOf(doc)) return;
  RebuildViewPages();
  UpdateScrollBars();
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  GoToPage(index, 1);
  Invalidate();
}

void CQndEdt_PDFView::OnBeforePagesDeleted(IQndEdt_Document* doc, int first, int count) {
  if (!IsDocumentOf(doc)) return;
  for (int i = first; i < first + count; ++i) PreparePageForChange(i);
}

// Clamps the range to existing page objects and deletes from the end backwards, so RemoveAt never
// shifts an index still to be removed. Example: 10 pages, first 3 and count 4 give end 7; pages 6
// to 3 are removed and removed is 4.
void CQndEdt_PDFView::OnPagesDeleted(IQndEdt_Document* doc, int first, int count) {
  if (!IsDocumentOf(doc)) return;
  first = std::max(0, first);
  int end = std::min(GetPageCount(), first + count);
  for (int i = end - 1; i >= first; --i) {
    delete m_pages[i];
    m_pages.RemoveAt(i);
  }
  int removed = std::max(0, end - first);
  // Shown pages in the range go; those after it move down with their pages.
  for (int i = m_visiblePages.GetSize() - 1; i >= 0; --i) {
    int v = static_cast<int>(m_visiblePages[i]);
    if (v >= first && v < end) {
      m_visiblePages.RemoveAt(i);
    } else if (v >= end) {
      m_visiblePages[i] = static_cast<unsigned>(v - removed);
    }
  }
  // The current page stays the page it was; one that was deleted gives way to the page that now
  // follows the deleted range (or the last page).
  int pages = GetPageCount();
  // Continuing: current page 8 becomes 4, and current page 5 becomes 3, the page that was 7. Pages
  // before first keep their index.
  if (m_nCurrentPage >= end) {
    m_nCurrentPage -= removed;
  } else if (m_nCurrentPage > first) {
    m_nCurrentPage = first;
  }
  // Example: 10 pages, first 8 and count 5 give end 10 and removed 2. Current page 9 becomes 7,
  // the new last page. With no pages left, it becomes 0.
  if (m_nCurrentPage >= pages) m_nCurrentPage = pages > 0 ? pages - 1 : 0;
  UpdateScrollBars();
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  GoToPage(m_nCurrentPage, 1);
}

// Prepares each page that the source pages will replace, starting at first.
void CQndEdt_PDFView::OnBeforePagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document*,
                                            CArray<int, int>& sourcePages) {
  if (!IsDocumentOf(doc)) return;
  for (int i = 0; i < sourcePages.GetSize(); ++i) PreparePageForChange(first + i);
}

// Handled as an insertion at first: every page object is rebuilt and the view goes to first.
void CQndEdt_PDFView::OnPagesReplaced(IQndEdt_Document* doc, int first, IQndCore_Document*, CArray<int, int>& pages) {
  OnPagesInserted(doc, first, pages.GetSize());
}

// Drops the core objects of every page, not only the two named, and does not move the view.
void CQndEdt_PDFView::OnPagePairEdited(IQndEdt_Document* doc, int, int) {
  if (!IsDocumentOf(doc)) return;
  DropAllCoreObjects();
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  Invalidate();
}

// Makes the rotated page current. It is the only handler here that marks the document modified.
void CQndEdt_PDFView::OnPageRotated(IQndEdt_Document* doc, int page, int) {
  if (!IsDocumentOf(doc) || page < 0 || page >= GetPageCount()) return;
  m_nCurrentPage = page;
  IQndCore_Document* core = doc->GetCoreDocument();
  CQndEdt_ViewPage* viewPage = GetViewPage(page);
  if (core != nullptr && viewPage != nullptr) {
    IQndCore_Page* fresh = core->GetPage(page);
    // The document may hand out the page object the page already holds (read again).
    if (fresh != nullptr && fresh == viewPage->GetCorePage()) {
      // Releases the extra reference GetPage handed out, so the page holds a single reference to
      // its unchanged object.
      fresh->Release();
    } else {
      viewPage->SetCorePage(fresh);
    }
  }
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  GoToPage(page, 1);
  UpdateScrollBars();
  Invalidate();
  doc->SetModified(1);
}

void CQndEdt_PDFView::OnBeforePageBoxesChanged(IQndEdt_Document* doc, int page, const CFloatRect*,
                                               const CFloatRect*) {
  // Makes the page object if needed and clears its text selection before the boxes change.
  if (!IsDocumentOf(doc) || page < 0 || page >= GetPageCount()) return;
  if (CQndEdt_ViewPage* viewPage = GetViewPage(page)) viewPage->SetTextSelection(-1, -1, 1);
}

// After a box change every page drops its core objects and the view returns to the current page.
void CQndEdt_PDFView::OnPageBoxesChanged(IQndEdt_Document* doc, int, const CFloatRect*, const CFloatRect*) {
  if (!IsDocumentOf(doc)) return;
  DropAllCoreObjects();
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  GoToPage(m_nCurrentPage, 1);
  UpdateScrollBars();
  Invalidate();
}

// Like a box change, but the view does not navigate afterwards.
void CQndEdt_PDFView::OnContentChanged(IQndEdt_Document* doc, int, int) {
  if (!IsDocumentOf(doc)) return;
  DropAllCoreObjects();
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  UpdateScrollBars();
  Invalidate();
}

// Drops core objects across every index the move can shift. That span runs from the lower of
// target and the lowest moved page to the higher of target and the highest moved page, capped at
// the last page. Example: pages {5,7} moved to 2 drop 2 to 7. Page {1} moved to 9 in an 8-page
// document drops 1 to 7.
void CQndEdt_PDFView::OnPagesMoved(IQndEdt_Document* doc, int target, CArray<int, int>& pages) {
  if (!IsDocumentOf(doc) || pages.GetSize() == 0) return;
  int low = pages[0], high = pages[0];
  for (int i = 1; i < pages.GetSize(); ++i) {
    low = std::min(low, pages[i]);
    high = std::max(high, pages[i]);
  }
  high = std::max(high, target);
  if (high >= doc->GetPageCount()) high = doc->GetPageCount() - 1;
  for (int i = std::min(target, low); i <= high; ++i) DropCoreObjects(i);
  if (m_pViewer != nullptr) m_pViewer->ResetLayout();
  UpdateScrollBars();
  GoToPage(target, 1);
  Invalidate();
}
