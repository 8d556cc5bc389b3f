/*
 * Binds one page of the view to the document's core page and serves everything page-local:
 * coordinates, text selection, highlights, annotations and their pop-up note windows. The core
 * page is loaded from the document's core when first asked for and cached; the text page, logical
 * structure and annotation list are made from that cached page, and ReleaseCoreObjects lets go of
 * all four together. Each coordinate conversion builds a fresh matrix from the view's page matrix
 * and releases it before returning. A selection change computes old and new selection areas as
 * device regions and repaints only what differs. Pop-up windows are owned in a list and destroyed
 * with the page.
 */
#include "document/ViewPage.h"

#include "annotations/AnnotPopupWnd.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "document/IQndEdt_Document.h"
#include "document/PDFView.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "app/QuandorApp.h"
#include "editcontent/IQndEdt_HighlightItem.h"
#include "qndcore/QndCore.h"

namespace {

// Page units to device pixels: half up, then toward zero.
int ToDevice(float v) { return static_cast<int>(v + 0.5f); }

}  // namespace

CQndEdt_ViewPage::CQndEdt_ViewPage(IQndEdt_Document* document) : m_pDocument(document) {}

// Pop-ups go first: DestroyAllPopups finds each one through its annotation, and that happens
// before the annotation list and core page are released below.
CQndEdt_ViewPage::~CQndEdt_ViewPage() {
  DestroyAllPopups();
  ReleaseCoreObjects();
  // Highlight items still held are the modules' to release.
}

// -1 without a view. GetCorePage treats any negative index as no page.
int CQndEdt_ViewPage::GetPageIndex() { return m_pView ? m_pView->GetPageIndex(this) : -1; }


// The page is loaded once by the view's page index and kept until ReleaseCoreObjects or
// SetCorePage. The result is null when there is no document, no core document or no index.
IQndCore_Page* CQndEdt_ViewPage::GetCorePage() {
  if (m_pCorePage != nullptr) return m_pCorePage;
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  if (core == nullptr) return nullptr;
  int index = GetPageIndex();
  if (index < 0) return nullptr;
  m_pCorePage = core->GetPage(index);
  return m_pCorePage;
}

void CQndEdt_ViewPage::SetCorePage(IQndCore_Page* page) {
  // Passing the held page again returns at once. Any other page first releases the text page,
  // structure, annotation list and old page, because they all belong to the page being replaced.
  if (page == m_pCorePage) return;
  ReleaseCoreObjects();
  m_pCorePage = page;
}

void CQndEdt_ViewPage::GetPageMatrix(IQndCore_Matrix* matrix) {
  // The view's current rotation is passed in, so the matrix follows a rotated view.
  if (m_pView != nullptr && matrix != nullptr) m_pView->GetPageMatrix(GetPageIndex(), matrix, m_pView->GetViewRotation());
}

// Only reads a page that is already loaded (it does not call GetCorePage), so both sizes are 0
// before the page is loaded.
void CQndEdt_ViewPage::GetPageSize(float* width, float* height) {
  float w = 0, h = 0;
  if (m_pCorePage != nullptr) {
    w = m_pCorePage->GetWidth();
    h = m_pCorePage->GetHeight();
  }
  if (width) *width = w;
  if (height) *height = h;
}

void CQndEdt_ViewPage::GetPageRect(RECT* rect) {
  if (rect == nullptr) return;
  ::SetRectEmpty(rect);
  // The rect stays empty without a view. Selector 1 is what GetPageRect always asks for.
  if (m_pView != nullptr) m_pView->GetPageRectOf(this, rect, 1);
}

void CQndEdt_ViewPage::GetPageRectEx(RECT* rect, int selector) {
  if (rect == nullptr) return;
  ::SetRectEmpty(rect);
  if (m_pView != nullptr) m_pView->GetPageRectOf(this, rect, selector);
}

IQndCore_Matrix* CQndEdt_ViewPage::NewPageMatrix() {
  // The matrix starts as identity. If GetPageMatrix cannot fill it because there is no view,
  // conversions pass values through, only rounded.
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix != nullptr) GetPageMatrix(matrix);
  return matrix;
}

void CQndEdt_ViewPage::PageToDevicePoint(const CFloatPoint& page, POINT* device) {
  if (device == nullptr) return;
  float x = page.x, y = page.y;
  // A fresh matrix per call, released right after use.
  if (IQndCore_Matrix* matrix = NewPageMatrix()) {
    matrix->TransformPoint(x, y);
    matrix->Release();
  }
  device->x = ToDevice(x);
  device->y = ToDevice(y);
}

void CQndEdt_ViewPage::PageToDeviceRect(const CFloatRect& page, RECT* device) {
  if (device == nullptr) return;
  float left = page.left, bottom = page.bottom, right = page.right, top = page.top;
  if (IQndCore_Matrix* matrix = NewPageMatrix()) {
    // The transform may swap edges, for example when the page's y axis runs opposite to the
    // device's or the view is rotated.
    matrix->TransformRect(left, bottom, right, top);
    matrix->Release();
  }
  device->left = ToDevice(left);
  device->top = ToDevice(top);
  device->right = ToDevice(right);
  device->bottom = ToDevice(bottom);
  // Normalised so that left <= right and top <= bottom. For example, left 300 and right 100 after
  // a rotation become left 100 and right 300.
  if (device->left > device->right) std::swap(device->left, device->right);
  if (device->top > device->bottom) std::swap(device->top, device->bottom);
}

void CQndEdt_ViewPage::DeviceToPagePoint(const POINT& device, CFloatPoint* page) {
  if (page == nullptr) return;
  float x = static_cast<float>(device.x), y = static_cast<float>(device.y);
  IQndCore_Matrix* matrix = NewPageMatrix();
  // The inverse is built from the page matrix through SetReverse. If either matrix is missing, the
  // device values come back unchanged, as floats.
  IQndCore_Matrix* inverse = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix != nullptr && inverse != nullptr) {
    inverse->SetReverse(matrix);
    inverse->TransformPoint(x, y);
  }
  if (matrix) matrix->Release();
  if (inverse) inverse->Release();
  page->x = x;
  page->y = y;
}

void CQndEdt_ViewPage::DeviceToPageRect(const RECT& device, CFloatRect* page) {
  if (page == nullptr) return;
  float left = static_cast<float>(device.left), bottom = static_cast<float>(device.bottom);
  float right = static_cast<float>(device.right), top = static_cast<float>(device.top);
  IQndCore_Matrix* matrix = NewPageMatrix();
  IQndCore_Matrix* inverse = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix != nullptr && inverse != nullptr) {
    inverse->SetReverse(matrix);
    // Unlike PageToDeviceRect, edges are not reordered here; page->Set receives them in left,
    // bottom, right, top order.
    inverse->TransformRect(left, bottom, right, top);
  }
  if (matrix) matrix->Release();
  if (inverse) inverse->Release();
  page->Set(left, bottom, right, top);
}

void CQndEdt_ViewPage::CreateCaret(const CFloatPoint& start, const CFloatPoint& end) {
  if (m_pView != nullptr) m_pView->CreateCaret(this, start, end);
}

void CQndEdt_ViewPage::DestroyCaret() {
  if (m_pView != nullptr) m_pView->DestroyCaret();
}

IQndCore_TextPage* CQndEdt_ViewPage::GetTextPage() {
  // Created only from an already loaded core page and loaded once. Later calls return the cached
  // text page.
  if (m_pTextPage == nullptr && m_pCorePage != nullptr) {
    m_pTextPage = m_pCorePage->GetTextPage();
    if (m_pTextPage != nullptr) m_pTextPage->Load();
  }
  return m_pTextPage;
}

// Drops the cached text page and builds a new one, so text offsets reflect the page as it is now.
void CQndEdt_ViewPage::ReloadTextPage() {
  if (m_pTextPage != nullptr) {
    m_pTextPage->Release();
    m_pTextPage = nullptr;
  }
  GetTextPage();
}

void CQndEdt_ViewPage::ReleaseCoreObjects() {
  // Dependants are released before the core page they came from.
  ReleaseAnnotList();
  if (m_pTextPage != nullptr) m_pTextPage->Release();
  m_pTextPage = nullptr;
  if (m_pStructure != nullptr) m_pStructure->Release();
  m_pStructure = nullptr;
  if (m_pCorePage != nullptr) m_pCorePage->Release();
  m_pCorePage = nullptr;
}

IQndEdt_ViewHost* CQndEdt_ViewPage::GetViewHost() { return m_pView; }

IQndCore_StructAnalyser* CQndEdt_ViewPage::GetLogicalStructure() {
  if (m_pStructure != nullptr) return m_pStructure;
  // Only a parsed page is analysed; the analysis runs once, on first need.
  if (m_pCorePage == nullptr || !m_pCorePage->IsParsed()) return nullptr;
  m_pStructure = DERIR_CreateLogicalStructAnalyser();
  // GetCorePage returns the cached page here, because it was checked to be non-null above.
  if (m_pStructure != nullptr) m_pStructure->Analyse(GetCorePage());
  return m_pStructure;
}

void CQndEdt_ViewPage::GetTextSelection(int* first, int* last) {
  if (first) *first = m_nSelFirst;
  if (last) *last = m_nSelLast;
}

// Clearing an already empty selection returns without any repaint. Clearing on an inactive page
// also forgets the previous range, so nothing old is repainted. The third argument is ignored.
void CQndEdt_ViewPage::SetTextSelection(int first, int last, int) {
  m_nPrevFirst = m_nSelFirst;
  m_nPrevLast = m_nSelLast;
  if (first == -1 && last == -1) {
    if (m_nSelFirst == -1 && m_nSelLast == -1) return;
    if (!IsActive()) m_nPrevFirst = m_nPrevLast = -1;
    m_nSelFirst = m_nSelLast = -1;
  } else {
    m_nSelFirst = first;
    m_nSelLast = last;
  }
  // Both regions start empty. InvalidateTextRange fills previous with the old range's rects and
  // present with the new range's, in device pixels.
  HRGN previous = ::CreateRectRgn(0, 0, 0, 0);
  HRGN present = ::CreateRectRgn(0, 0, 0, 0);
  InvalidateTextRange(previous, present);
  RECT a, b;
  // The selection has changed on screen when either region covers any pixel.
  bool changed = ::GetRgnBox(previous, &a) != NULLREGION || ::GetRgnBox(present, &b) != NULLREGION;
  CWnd* view = m_pView && m_pView->m_hWnd ? m_pView : nullptr;
  // Repainting happens only for the active page whose view has a window.
  if (changed && IsActive() && view != nullptr) {
    // A cleared selection repaints the whole old area, and the previous range is then forgotten.
    if (m_nSelFirst == -1) {
      m_nPrevFirst = m_nPrevLast = -1;
      ::InvalidateRgn(view->m_hWnd, previous, TRUE);
    } else {
      // Selections are drawn straight onto the view's DC. Then only pixels inside exactly one of
      // the two regions are invalidated: going from range 0..10 to 0..15, only the rects of the
      // added characters are repainted.
      CDC* dc = view->GetDC();
      m_pView->DrawTextSelections(dc, 0);
      view->ReleaseDC(dc);
      // Only what changed is repainted.
      HRGN changedArea = ::CreateRectRgn(0, 0, 0, 0);
      ::CombineRgn(changedArea, previous, present, RGN_XOR);
      ::InvalidateRgn(view->m_hWnd, changedArea, TRUE);
      ::DeleteObject(changedArea);
    }
  }
  ::DeleteObject(previous);
  ::DeleteObject(present);
}

// Returns 0 and leaves both regions untouched when there is no text page or neither range is set.
// Otherwise it returns 1.
int CQndEdt_ViewPage::InvalidateTextRange(HRGN previous, HRGN present) {
  IQndCore_TextPage* text = m_pTextPage;
  if (text == nullptr) return 0;
  if (m_nSelFirst == -1 && m_nSelLast == -1 && m_nPrevFirst == -1 && m_nPrevLast == -1) return 0;
  // A range of -1, -1 adds nothing. Each rect the text page reports for the range is converted to
  // device pixels and OR-ed into the region.
  auto addRange = [&](int first, int last, HRGN region) {
    if (region == nullptr || (first == -1 && last == -1)) return;
    int n = text->CountRects(first, last);
    for (int i = 0; i < n; ++i) {
      QndCore_FloatRect r = {0, 0, 0, 0};
      text->GetRect(i, &r);
      RECT device;
      PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
      HRGN piece = ::CreateRectRgnIndirect(&device);
      ::CombineRgn(region, region, piece, RGN_OR);
      ::DeleteObject(piece);
    }
  };
  addRange(m_nSelFirst, m_nSelLast, present);
  addRange(m_nPrevFirst, m_nPrevLast, previous);
  return 1;
}

void CQndEdt_ViewPage::GetSelectedText(CString& text) {
  // Appends to text rather than replacing it; nothing is added when there is no selection or text
  // page.
  if (m_pTextPage == nullptr || (m_nSelFirst == -1 && m_nSelLast == -1)) return;
  if (const wchar_t* range = m_pTextPage->GetRangeText(m_nSelFirst, m_nSelLast)) text += range;
}

int CQndEdt_ViewPage::IsAnnotSelected(IQndCore_Annot* annot) {
  return m_pDocument ? m_pDocument->IsSelected(annot) : 0;
}

int CQndEdt_ViewPage::IsObjectSelected(void* coreObject) {
  return m_pDocument ? m_pDocument->IsObjectSelected(coreObject) : 0;
}

// Only the first item whose start and count both match is taken out of the list; this method does
// not release it. Returns 1 when one was found.
int CQndEdt_ViewPage::RemoveHighlight(int start, int count) {
  for (int i = 0; i < m_highlights.GetSize(); ++i) {
    if (m_highlights[i]->GetStart() == start && m_highlights[i]->GetCount() == count) {
      m_highlights.RemoveAt(i);
      return 1;
    }
  }
  return 0;
}

void CQndEdt_ViewPage::ClearHighlights() {
  // Every item is released before the list is emptied.
  for (int i = 0; i < m_highlights.GetSize(); ++i) m_highlights[i]->Release();
  m_highlights.RemoveAll();
}

int CQndEdt_ViewPage::HasHighlight(int start, int count) {
  for (int i = 0; i < m_highlights.GetSize(); ++i) {
    if (m_highlights[i]->GetStart() == start && m_highlights[i]->GetCount() == count) return 1;
  }
  return 0;
}

int CQndEdt_ViewPage::Random() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand();
}

IQndCore_AnnotList* CQndEdt_ViewPage::GetAnnotList() {
  // Goes through GetCorePage, so asking for annotations may load the page first.
  if (m_pAnnotList == nullptr && GetCorePage() != nullptr) m_pAnnotList = m_pCorePage->GetAnnotList();
  return m_pAnnotList;
}

void CQndEdt_ViewPage::ReleaseAnnotList() {
  if (m_pAnnotList != nullptr) m_pAnnotList->Release();
  m_pAnnotList = nullptr;
}

IQndCore_Annot* CQndEdt_ViewPage::HitTestAnnot(POINT point, CString* kind) {
  IQndCore_AnnotList* list = GetAnnotList();
  if (list == nullptr) return nullptr;
  CFloatPoint at;
  // The point is converted to page units once, for the rect and core hit tests below.
  DeviceToPagePoint(point, &at);
  IQndEdt_AppServices* hub = QndGetAppServices();
  // Topmost first.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    if (annot == nullptr) continue;
    bool hit = false;
    // A selected annotation is tested first by its type's handler using the device point, or,
    // without a handler, by its rect in page units. An unselected annotation, or a selected one
    // that missed, falls back to the annotation's own HitTest.
    if (IsAnnotSelected(annot)) {
      IQndEdt_AnnotHandler* handler = hub ? hub->FindAnnotHandlerByType(annot->GetType()) : nullptr;
      if (handler != nullptr) {
        hit = handler->HitTest(this, annot, point) != 0;
      } else {
        QndCore_FloatRect r = {0, 0, 0, 0};
        annot->GetRect(&r);
        hit = CFloatRect(r.left, r.bottom, r.right, r.top).Contains(at.x, at.y);
      }
    }
    if (!hit) hit = annot->HitTest(at.x, at.y) != 0;
    if (hit) {
      // The caller's kind is written only on a hit.
      if (kind) *kind = L"Annot";
      return annot;
    }
  }
  return nullptr;
}

void CQndEdt_ViewPage::DrawAnnots(CDC* dc, int) {
  IQndCore_AnnotList* list = GetAnnotList();
  if (list == nullptr || dc == nullptr) return;
  IQndCore_Matrix* matrix = NewPageMatrix();
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  // Without a device, annotations that have no handler are skipped, while handler-drawn ones are
  // still drawn.
  if (device != nullptr) device->Attach(dc->GetSafeHdc(), 0, 0, 2);
  IQndEdt_AppServices* hub = QndGetAppServices();
  QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
  // List order, so later annotations are painted over earlier ones. This matches HitTestAnnot,
  // which searches from the last.
  for (int i = 0; i < list->GetCount(); ++i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    if (annot == nullptr) continue;
    IQndEdt_AnnotHandler* handler = hub ? hub->FindAnnotHandlerByType(annot->GetType()) : nullptr;
    if (handler != nullptr) {
      handler->DrawSelection(annot, this, dc);
    } else if (device != nullptr) {
      annot->Render(m_pCorePage, device, matrix, 0, &options);
    }
  }
  if (device != nullptr) device->Release();
  if (matrix != nullptr) matrix->Release();
}

// ---- pop-up note windows ---------------------------------------------------------------------------------

CAnnotPopupWnd* CQndEdt_ViewPage::FindPopup(IQndCore_Annot* annot) {
  // Linear search; the first pop-up holding the annotation wins.
  for (int i = 0; i < m_popups.GetSize(); ++i)
    if (m_popups[i]->GetAnnot() == annot) return m_popups[i];
  return nullptr;
}

int CQndEdt_ViewPage::CreatePopup(IQndCore_Annot* annot, int show) {
  if (annot == nullptr) return 0;
  // An existing pop-up is only shown or hidden, and the function still returns 1 when hiding. When
  // shown, focus goes to its text body if it has one.
  if (CAnnotPopupWnd* popup = FindPopup(annot)) {
    ::ShowWindow(popup->m_hWnd, show ? SW_SHOW : SW_HIDE);
    popup->UpdateConnector(show != 0);
    if (show) ::SetFocus(popup->GetTextBody() ? popup->GetTextBody()->m_hWnd : popup->m_hWnd);
    return 1;
  }
  IQndEdt_ViewHost* host = GetViewHost();
  CWnd* view = host ? host->GetView() : nullptr;
  // No new window is made just to hide it, or when the host has no view window; both return 0.
  if (!show || view == nullptr) return 0;
  // The pop-up annotation's place, at least 400 x 360 pixels; beside the annotation without one.
  RECT rect = {0, 0, 0, 0};
  QndCore_FloatRect r = {0, 0, 0, 0};
  // Example without a pop-up annotation: an annotation whose device rect has right 500 and top 100
  // starts as (540,100)-(540,100). The minimum size below grows it to (540,100)-(940,460).
  if (IQndCore_Annot* second = annot->GetPopup(); second != nullptr && second->GetRect(&r)) {
    PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &rect);
  } else if (annot->GetRect(&r)) {
    RECT a;
    PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &a);
    rect = RECT{a.right + 40, a.top, a.right + 40, a.top};
  }
  if (rect.right - rect.left < 400) rect.right = rect.left + 400;
  if (rect.bottom - rect.top < 360) rect.bottom = rect.top + 360;
  CAnnotPopupWnd* popup = new CAnnotPopupWnd(this, annot);
  // Created with an empty rect. Its place is set by the clamp and move below.
  if (!popup->CreatePopup(view, RECT{0, 0, 0, 0})) {
    delete popup;
    return 0;
  }
  // Listed before it is placed, so FindPopup and DestroyPopup already see it.
  m_popups.Add(popup);
  popup->ClampToView(rect);
  ::MoveWindow(popup->m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  ::ShowWindow(popup->m_hWnd, SW_SHOW);
  host->SetActivePopup(popup);
  ::SetFocus(popup->GetTextBody() ? popup->GetTextBody()->m_hWnd : popup->m_hWnd);
  popup->UpdateConnector(true);
  return 1;
}

// Only the connector of a visible pop-up changes; the window is not shown or hidden here.
void CQndEdt_ViewPage::ShowPopup(IQndCore_Annot* annot, int show) {
  CAnnotPopupWnd* popup = FindPopup(annot);
  if (popup != nullptr && ::IsWindowVisible(popup->m_hWnd)) popup->UpdateConnector(show != 0);
}

// Hides the first pop-up of the annotation and clears its connector. Then the host's active pop-up
// pointer is cleared, and the window is destroyed, deleted and removed from the list. Does nothing
// when the annotation has no pop-up.
void CQndEdt_ViewPage::DestroyPopup(IQndCore_Annot* annot) {
  for (int i = 0; i < m_popups.GetSize(); ++i) {
    CAnnotPopupWnd* popup = m_popups[i];
    if (popup->GetAnnot() != annot) continue;
    if (::IsWindowVisible(popup->m_hWnd)) {
      ::ShowWindow(popup->m_hWnd, SW_HIDE);
      popup->UpdateConnector(false);
    }
    // The view must not keep a pointer to a window that is gone.
    if (IQndEdt_ViewHost* host = GetViewHost(); host != nullptr && host->GetActivePopup() == popup)
      host->SetActivePopup(nullptr);
    popup->DestroyWindow();
    if (IQndEdt_ViewHost* host = GetViewHost(); host != nullptr && host->GetActivePopup() == popup)
      host->SetActivePopup(nullptr);
    delete popup;
    m_popups.RemoveAt(i);
    return;
  }
}

void CQndEdt_ViewPage::DestroyAllPopups() {
  while (m_popups.GetSize() > 0) DestroyPopup(m_popups[m_popups.GetSize() - 1]->GetAnnot());
}

void CQndEdt_ViewPage::RefreshPopupColor(IQndCore_Annot* annot) {
  if (CAnnotPopupWnd* popup = FindPopup(annot)) popup->RefreshColor();
}

void CQndEdt_ViewPage::RestorePopupPositions() {
  for (int i = 0; i < m_popups.GetSize(); ++i) m_popups[i]->RestorePosition();
}

void CQndEdt_ViewPage::CommitPopupTexts() {
  for (int i = 0; i < m_popups.GetSize(); ++i) m_popups[i]->CommitText();
}
