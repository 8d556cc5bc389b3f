#include "document/PDFView.h"

#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/TextCaret.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"

IMPLEMENT_DYNAMIC(CQndEdt_PDFView, CWnd)

BEGIN_MESSAGE_MAP(CQndEdt_PDFView, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
const wchar_t kViewClass[] = L"QndEdtPDFView";
}

CQndEdt_PDFView::CQndEdt_PDFView() = default;

CQndEdt_PDFView::~CQndEdt_PDFView() {
  DestroyCaret();
  ResetPages();
  if (m_bListening) {
    if (CQuandorApp* app = QndGetApp()) app->RemovePageEventListener(this);
  }
}

BOOL CQndEdt_PDFView::CreateView(CWnd* pParent, const RECT& rect, IQndEdt_Document* document) {
  m_pDocument = document;
  WNDCLASSW wc = {};
  if (!::GetClassInfoW(AfxGetInstanceHandle(), kViewClass, &wc)) {
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewClass;
    ::RegisterClassW(&wc);
  }
  if (!CreateEx(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, pParent ? pParent->m_hWnd : nullptr, nullptr)) {
    return FALSE;
  }
  if (CQuandorApp* app = QndGetApp()) {
    app->AddPageEventListener(this);
    m_bListening = true;
  }
  return TRUE;
}

void CQndEdt_PDFView::OnDestroy() {
  DestroyCaret();
  if (m_bListening) {
    if (CQuandorApp* app = QndGetApp()) app->RemovePageEventListener(this);
    m_bListening = false;
  }
  CWnd::OnDestroy();
}

CQndEdt_ViewPage* CQndEdt_PDFView::GetViewPage(int index) {
  int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
  if (index < 0 || index >= count) return nullptr;
  if (m_pages.GetSize() < count) m_pages.SetSize(count);
  if (m_pages[index] == nullptr) {
    auto* page = new CQndEdt_ViewPage(m_pDocument);
    page->SetView(this);
    page->SetActive(1);
    m_pages[index] = page;
  }
  return m_pages[index];
}

IQndEdt_ViewPage* CQndEdt_PDFView::FindViewPage(IQndCore_PageHandler* handler) {
  if (handler == nullptr || m_pDocument == nullptr) return nullptr;
  for (int i = 0; i < m_pDocument->GetPageCount(); ++i) {
    CQndEdt_ViewPage* page = GetViewPage(i);
    IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
    if (core != nullptr && core->GetHandler() == handler) return page;
  }
  return nullptr;
}

int CQndEdt_PDFView::GetPageIndex(const CQndEdt_ViewPage* page) const {
  for (int i = 0; i < m_pages.GetSize(); ++i) {
    if (m_pages[i] == page) return i;
  }
  return -1;
}

void CQndEdt_PDFView::ResetPages() {
  if (m_pCaret != nullptr) DestroyCaret();
  for (int i = 0; i < m_pages.GetSize(); ++i) delete m_pages[i];
  m_pages.RemoveAll();
}

void CQndEdt_PDFView::OnPagesChanged(IQndEdt_Document* doc) {
  if (doc != m_pDocument) return;
  ResetPages();
  if (m_hWnd != nullptr) Invalidate();
}

void CQndEdt_PDFView::SetScale(float pixelsPerPoint) {
  if (pixelsPerPoint > 0) m_fScale = pixelsPerPoint;
  if (m_hWnd != nullptr) Invalidate();
}

void CQndEdt_PDFView::SetRotation(int quarterTurns) {
  m_nRotation = ((quarterTurns % 4) + 4) % 4;
  if (m_hWnd != nullptr) Invalidate();
}

bool CQndEdt_PDFView::ShownPageSize(int index, float* width, float* height) {
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  IQndCore_Page* page = core ? core->GetPage(index) : nullptr;
  if (page == nullptr) return false;
  float w = page->GetWidth(), h = page->GetHeight();
  page->Release();
  if (m_nRotation % 2) std::swap(w, h);
  *width = w;
  *height = h;
  return true;
}

void CQndEdt_PDFView::GetPageRect(int index, RECT* rect) {
  ::SetRectEmpty(rect);
  int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
  if (index < 0 || index >= count) return;
  int y = kPageGap - m_scroll.y;
  for (int i = 0; i <= index; ++i) {
    float w = 0, h = 0;
    if (!ShownPageSize(i, &w, &h)) return;
    if (i == index) {
      rect->left = kPageGap - m_scroll.x;
      rect->top = y;
      rect->right = rect->left + static_cast<int>(w * m_fScale + 0.5f);
      rect->bottom = rect->top + static_cast<int>(h * m_fScale + 0.5f);
      return;
    }
    y += static_cast<int>(h * m_fScale + 0.5f) + kPageGap;
  }
}

void CQndEdt_PDFView::GetPageRectEx(int index, RECT* rect, int) { GetPageRect(index, rect); }

void CQndEdt_PDFView::GetPageMatrix(int index, IQndCore_Matrix* matrix) {
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  IQndCore_Page* page = core ? core->GetPage(index) : nullptr;
  if (page == nullptr || matrix == nullptr) {
    if (page) page->Release();
    return;
  }
  RECT rect;
  GetPageRect(index, &rect);
  page->GetDisplayMatrix(matrix, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_nRotation);
  page->Release();
}

void CQndEdt_PDFView::CreateCaret(CQndEdt_ViewPage* page, const CFloatPoint& start, const CFloatPoint& end) {
  if (m_pCaret == nullptr) m_pCaret = new CTextCaret;
  m_pCaret->Show(page, start, end);
}

void CQndEdt_PDFView::DestroyCaret() {
  if (m_pCaret == nullptr) return;
  m_pCaret->Hide();
  delete m_pCaret;
  m_pCaret = nullptr;
}

void CQndEdt_PDFView::DrawTextSelections(CDC*, int) {}

void CQndEdt_PDFView::DragScroll(int x, int y, int lastX, int lastY) {
  m_scroll.x += lastX - x;
  m_scroll.y += lastY - y;
  if (m_hWnd != nullptr) Invalidate();
}

void CQndEdt_PDFView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == CTextCaret::kTimerId && m_pCaret != nullptr) {
    m_pCaret->Toggle();
    return;
  }
  CWnd::OnTimer(nIDEvent);
}

BOOL CQndEdt_PDFView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_PDFView::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  HBRUSH grey = ::CreateSolidBrush(RGB(0xE6, 0xE6, 0xE6));
  ::FillRect(hdc, &client, grey);
  ::DeleteObject(grey);
  int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
  int y = kPageGap - m_scroll.y;
  for (int i = 0; i < count && y <= client.bottom; ++i) {
    float w = 0, h = 0;
    if (!ShownPageSize(i, &w, &h)) break;
    RECT page = {kPageGap - m_scroll.x, y, kPageGap - m_scroll.x + static_cast<int>(w * m_fScale + 0.5f),
                 y + static_cast<int>(h * m_fScale + 0.5f)};
    if (page.bottom >= client.top) ::FillRect(hdc, &page, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    y = page.bottom + kPageGap;
  }
  if (m_pCaret != nullptr) {
    CDC dc;
    dc.Attach(hdc);
    m_pCaret->Draw(&dc);
    dc.Detach();
  }
  ::EndPaint(m_hWnd, &ps);
}
