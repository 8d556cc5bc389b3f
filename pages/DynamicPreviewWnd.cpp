/*
 * Registers the preview window class and implements a control that shows one page of the core
 * document with the page-design stamp of its mode applied and margin guide lines drawn on top.
 * SetPage releases the previous page and loads and parses the new one. Refresh(true) removes the
 * stamp the flag marks as present, then applies a new one when IsComplete finds the mode's
 * settings sufficient. OnPaint renders the page through its display matrix into an off-screen
 * bitmap and copies it to the window. The guide arrays filled by SetTopGuides and SetBottomGuides
 * are read during painting by DrawGuideLines and freed on destroy or in the destructor.
 */
#include "pages/DynamicPreviewWnd.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CDC.h"
#include "classlib/MessageMap.h"
#include "qndcore/QndCore.h"

namespace {

// Class name shared by registration, unregistration and the dialog resources whose controls are
// created with this class.
const wchar_t kPreviewClass[] = L"Dynamic Preview";

}  // namespace

// The class only needs to exist so the dialog templates can create the control; subclassing later
// replaces DefWindowProcW with the control's own handler.
bool RegisterDynamicPreviewClass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPreviewClass;
  // A second call fails with ERROR_CLASS_ALREADY_EXISTS, which is treated as success, so repeated
  // registration returns true.
  if (::RegisterClassExW(&wc) != 0) return true;
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Must pair with the instance handle used at registration, or the class stays registered.
void UnregisterDynamicPreviewClass() { ::UnregisterClassW(kPreviewClass, AfxGetInstanceHandle()); }

BEGIN_MESSAGE_MAP(CDynamicPreviewWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDynamicPreviewWnd::CDynamicPreviewWnd(IQndCore_PageDesign* pDesign) : m_pDesign(pDesign) {}

// OnDestroy normally frees and nulls the guide arrays first, so these delete[] calls then act on
// null and do nothing.
CDynamicPreviewWnd::~CDynamicPreviewWnd() {
  if (m_pPage != nullptr) m_pPage->Release();
  delete[] m_pTopGuides;
  delete[] m_pBottomGuides;
}

void CDynamicPreviewWnd::PreSubclassWindow() {
  // The preview never takes the focus by Tab.
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_TABSTOP));
  // The page index starts at -1, so a fresh control loads page 0 until the owner calls SetPage
  // with the real index.
  SetPage(m_nPageIndex < 0 ? 0 : m_nPageIndex);
}

void CDynamicPreviewWnd::SetPage(int index) {
  // Skips reloading only when the same page is already held; if the earlier load produced no page,
  // the same index is tried again.
  if (index == m_nPageIndex && m_pPage != nullptr) return;
  m_nPageIndex = index;
  if (m_pPage != nullptr) {
    m_pPage->Release();
    m_pPage = nullptr;
  }
  IQndCore_Document* doc = m_pDesign ? m_pDesign->GetDocument() : nullptr;
  m_pPage = doc ? doc->GetPage(index) : nullptr;
  // A null page leaves the control blank, because OnPaint draws nothing without a page.
  if (m_pPage != nullptr) m_pPage->Parse();
}

// Decides whether the settings of m_nMode are enough to stamp, so that an empty design does not
// put an empty stamp on the page.
bool CDynamicPreviewWnd::IsComplete() {
  switch (m_nMode) {
    // Background (kind 0) needs an image file or a colour; a colour of -1 counts as none.
    case 0: return !(m_pDesign->GetFileName(0) == nullptr && m_pDesign->GetColor(0) == -1);
    // Watermark (kind 1) needs either a text or an image file.
    case 1: return !(m_pDesign->GetWatermarkText() == nullptr && m_pDesign->GetFileName(1) == nullptr);
    // Header/footer (kind 2) needs at least one of the six position texts to be non-null and
    // non-empty; all empty returns false.
    case 2: {
      const wchar_t* texts[6] = {m_pDesign->GetHeaderLeftText(2),   m_pDesign->GetHeaderCenterText(2),
                                 m_pDesign->GetHeaderRightText(2),  m_pDesign->GetFooterLeftText(2),
                                 m_pDesign->GetFooterCenterText(2), m_pDesign->GetFooterRightText(2)};
      for (const wchar_t* t : texts)
        if (t != nullptr && *t != 0) return true;
      return false;
    }
    // Bates (kind 3) needs a start number of 0 or more and at least one digit, e.g. start 1 with 6
    // digits passes and 0 digits fails.
    case 3: return m_pDesign->GetBatesStart() >= 0 && m_pDesign->GetBatesDigits() >= 1;
    default: return true;
  }
}

// Without rebuild only a repaint is queued; with rebuild the page itself is changed in the core
// before the repaint.
void CDynamicPreviewWnd::Refresh(bool rebuild) {
  if (!rebuild) {
    if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return;
  }
  if (m_pPage == nullptr || m_pDesign == nullptr) return;
  // The old stamp is removed before a new one is applied so that repeated rebuilds do not pile up
  // stamps on the page.
  if (m_bStampPresent) m_pDesign->RemoveFromPage(m_pPage, m_nMode);
  if (IsComplete()) {
    m_pDesign->ApplyToPage(m_pPage, m_nPageIndex, m_nMode);
    m_bStampPresent = 1;
  }
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Stored as left, right, top, 0 in page points; the array is allocated once and reused on later
// calls.
void CDynamicPreviewWnd::SetTopGuides(float left, float right, float top) {
  if (m_pTopGuides == nullptr) m_pTopGuides = new float[4];
  m_pTopGuides[0] = left;
  m_pTopGuides[1] = right;
  m_pTopGuides[2] = top;
  m_pTopGuides[3] = 0;
}

// Stored as left, right, 0, bottom in page points.
void CDynamicPreviewWnd::SetBottomGuides(float left, float right, float bottom) {
  if (m_pBottomGuides == nullptr) m_pBottomGuides = new float[4];
  m_pBottomGuides[0] = left;
  m_pBottomGuides[1] = right;
  m_pBottomGuides[2] = 0;
  m_pBottomGuides[3] = bottom;
}

// Double-buffered: everything is drawn into a memory bitmap the size of the client area, then
// copied in one BitBlt.
void CDynamicPreviewWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC paint = ::BeginPaint(m_hWnd, &ps);
  if (m_pPage != nullptr) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int w = client.right, h = client.bottom;
    HDC memory = ::CreateCompatibleDC(paint);
    HBITMAP bitmap = ::CreateCompatibleBitmap(paint, w, h);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(memory, &client, white);
    ::DeleteObject(white);

    // Starts from the identity matrix; GetDisplayMatrix then maps the page onto the whole w-by-h
    // client area, so the page is stretched to fill it.
    IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
    m_pPage->GetDisplayMatrix(matrix, 0, 0, w, h, 0);
    // A zero-sized client area gets no bitmap, which skips the core rendering but still runs the
    // blit of the white-filled buffer.
    IQndCore_Bitmap* picture = w > 0 && h > 0 ? DERIR_NewDIBitmap(2, w, h) : nullptr;
    IQndCore_RenderContext* context = DERIR_NewRenderContext();
    if (picture != nullptr && context != nullptr && matrix != nullptr) {
      picture->Clear(0xFFFFFFFF);
      context->AppendPage(m_pPage, matrix);
      QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
      context->Render(picture, matrix, &options);
      if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
        device->Attach(memory, 0, 0, 2);
        device->DrawBitmap(picture, 0, 0, 0);
        device->Release();
      }
    }
    // The guides are drawn onto the memory DC so they land in the same buffer as the page; the DC
    // is detached afterwards so it is still freed only by DeleteDC below.
    CDC dc;
    dc.Attach(memory);
    if (matrix != nullptr) DrawGuideLines(&dc, m_pPage, matrix);
    dc.Detach();
    if (matrix != nullptr) matrix->Release();
    if (context != nullptr) context->Release();
    if (picture != nullptr) picture->Release();
    ::BitBlt(paint, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
  }
  ::EndPaint(m_hWnd, &ps);
}

// Page coordinates have y growing upward from the page bottom: a top margin of 36 on a
// 792-point-high page puts the line at y 756.
void CDynamicPreviewWnd::DrawGuideLines(CDC* pDC, IQndCore_Page* page, IQndCore_Matrix* matrix) {
  if (m_pTopGuides == nullptr && m_pBottomGuides == nullptr) return;
  HDC dc = pDC->GetSafeHdc();
  HPEN pen = ::CreatePen(PS_DOT, 1, 0xFF0000);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  int pageW = static_cast<int>(page->GetWidth()), pageH = static_cast<int>(page->GetHeight());
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Adds 0.5 before truncating so positive device coordinates round to the nearest pixel, e.g.
  // 99.6 becomes 100.
  auto device = [matrix](float x, float y, int* dx, int* dy) {
    matrix->TransformPoint(x, y);
    *dx = static_cast<int>(x + 0.5f);
    *dy = static_cast<int>(y + 0.5f);
  };
  auto vertical = [&](float x, float y) {
    int dx = 0, dy = 0;
    device(x, y, &dx, &dy);
    ::MoveToEx(dc, dx, 0, nullptr);
    ::LineTo(dc, dx, client.bottom);
  };
  auto horizontal = [&](float x, float y) {
    int dx = 0, dy = 0;
    device(x, y, &dx, &dy);
    ::MoveToEx(dc, 0, dy, nullptr);
    ::LineTo(dc, client.right, dy);
  };
  if (m_pTopGuides != nullptr) {
    // The header's side margins are taken at the top edge of the page; the right guide is measured
    // inward from the page width.
    vertical(m_pTopGuides[0], static_cast<float>(pageH));
    vertical(static_cast<float>(pageW) - m_pTopGuides[1], static_cast<float>(pageH));
    // Only the device y of this point is used: the horizontal line spans the whole client width.
    horizontal(0, static_cast<float>(pageH) - m_pTopGuides[2]);
  }
  if (m_pBottomGuides != nullptr) {
    // The footer's side margins are taken at the bottom edge (y 0).
    vertical(m_pBottomGuides[0], 0);
    vertical(static_cast<float>(pageW) - m_pBottomGuides[1], 0);
    horizontal(0, m_pBottomGuides[3]);
  }
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

// Nulling the pointers after delete[] keeps the destructor's later delete[] harmless.
void CDynamicPreviewWnd::OnDestroy() {
  CWnd::OnDestroy();
  delete[] m_pTopGuides;
  m_pTopGuides = nullptr;
  delete[] m_pBottomGuides;
  m_pBottomGuides = nullptr;
}
