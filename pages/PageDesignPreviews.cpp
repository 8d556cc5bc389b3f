/*
 * Implements the page-design previews. They differ in the mode they set in the CDynamicPreviewWnd
 * constructor (2, 0 or 3) and in how they paint. The header/footer and Bates previews render
 * m_pPage through the core into a bitmap and draw it onto a white memory DC. They copy the
 * finished picture to the window in one BitBlt, so no half-drawn frame shows. The background
 * preview keeps the base class's painting.
 */
#include "pages/PageDesignPreviews.h"

#include "classlib/CDC.h"
#include "classlib/MessageMap.h"
#include "qndcore/QndCore.h"

BEGIN_MESSAGE_MAP(CHeaderFooterPreviewWnd, CDynamicPreviewWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CHeaderFooterPreviewWnd::CHeaderFooterPreviewWnd(IQndCore_PageDesign* pDesign) : CDynamicPreviewWnd(pDesign) {
  m_nMode = 2;
}

void CHeaderFooterPreviewWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC paint = ::BeginPaint(m_hWnd, &ps);
  // With no page the paint cycle is still ended, so the window is validated.
  if (m_pPage == nullptr) {
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int w = client.right, h = client.bottom;
  HDC memory = ::CreateCompatibleDC(paint);
  HBITMAP bitmap = ::CreateCompatibleBitmap(paint, w, h);
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
  ::FillRect(memory, &client, white);
  ::DeleteObject(white);

  // The page at its screen size, narrowed to the window's width when wider; the height is cut by
  // the window, from the top or (bottom strip) from the bottom.
  int dpiX = ::GetDeviceCaps(memory, LOGPIXELSX), dpiY = ::GetDeviceCaps(memory, LOGPIXELSY);
  // Points to pixels: a 612-point-wide page at 96 dpi is 612 / 72 × 96 = 816 pixels.
  int pw = static_cast<int>(m_pPage->GetWidth() / 72.0f * dpiX + 0.5f);
  int ph = static_cast<int>(m_pPage->GetHeight() / 72.0f * dpiY + 0.5f);
  float factor = 1;
  // Only the width sets the factor. An 816 × 1056 page in a 400-pixel-wide window gets a factor of
  // about 0.49, so pw is 400 and ph is 517.
  if (pw > w && pw > 0) {
    factor = static_cast<float>(w) / static_cast<float>(pw);
    pw = w;
  }
  ph = static_cast<int>(static_cast<float>(ph) * factor);
  // The bottom strip shifts the page up by ph - h. With ph 517 and h 100, the picture starts at
  // page row 417 and shows the last 100 rows.
  int offset = ShowsBottom() ? ph - h : 0;

  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  // The bitmap is only as tall as the window, whatever the page height.
  IQndCore_Bitmap* picture = pw > 0 && h > 0 ? DERIR_NewDIBitmap(2, pw, h) : nullptr;
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  if (matrix != nullptr && picture != nullptr && context != nullptr) {
    m_pPage->GetDisplayMatrix(matrix, 0, -offset, pw, ph, 0);
    picture->Clear(0xFFFFFFFF);
    context->AppendPage(m_pPage, matrix);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    context->Render(picture, matrix, &options);
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(memory, 0, 0, 2);
      device->DrawBitmap(picture, (w - pw) / 2, 0, 0);
      device->Release();
    }
    // The guide lines where the page stands in the window.
    matrix->Translate(static_cast<float>((w - pw) / 2), 0);
    // The wrapper only borrows the memory DC; Detach keeps its destructor from releasing it.
    CDC dc;
    dc.Attach(memory);
    DrawGuideLines(&dc, m_pPage, matrix);
    dc.Detach();
  }
  // Each core object is released if it was created. The memory bitmap is deselected before it is
  // deleted.
  if (matrix != nullptr) matrix->Release();
  if (context != nullptr) context->Release();
  if (picture != nullptr) picture->Release();
  ::BitBlt(paint, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::EndPaint(m_hWnd, &ps);
}

CBackgroundPreviewWnd::CBackgroundPreviewWnd(IQndCore_PageDesign* pDesign) : CDynamicPreviewWnd(pDesign) {
  m_nMode = 0;
}

BEGIN_MESSAGE_MAP(CBatesPreviewWnd, CDynamicPreviewWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CBatesPreviewWnd::CBatesPreviewWnd(IQndCore_PageDesign* pDesign) : CDynamicPreviewWnd(pDesign) { m_nMode = 3; }

// Lines run to right - width and bottom - width, treating right and bottom as exclusive so the
// outline stays inside the rectangle. Pen colour 0 is black.
void DrawFrameRect(HDC dc, const RECT& rect, int width) {
  HPEN pen = ::CreatePen(PS_SOLID, width, 0);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, rect.left, rect.top, nullptr);
  ::LineTo(dc, rect.right - width, rect.top);
  ::LineTo(dc, rect.right - width, rect.bottom - width);
  ::LineTo(dc, rect.left, rect.bottom - width);
  ::LineTo(dc, rect.left, rect.top);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// Paints the whole page, shrunk to fit the window on both sides, centred at the top and framed
// inside a framed window.
void CBatesPreviewWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC paint = ::BeginPaint(m_hWnd, &ps);
  if (m_pPage == nullptr) {
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int W = client.right, H = client.bottom;
  HDC memory = ::CreateCompatibleDC(paint);
  int dpiX = ::GetDeviceCaps(memory, LOGPIXELSX), dpiY = ::GetDeviceCaps(memory, LOGPIXELSY);
  int w = static_cast<int>(m_pPage->GetWidth() / 72.0f * dpiX + 0.5f);
  int h = static_cast<int>(m_pPage->GetHeight() / 72.0f * dpiY + 0.5f);
  float scale = 1;
  if (w > W && w > 0) scale = static_cast<float>(W) / static_cast<float>(w);
  // The smaller ratio wins and scale never exceeds 1. An 816 × 1056 page in 300 × 400 gives
  // 300/816 ≈ 0.368 against 400/1056 ≈ 0.379, so 0.368 and a 300 × 388 picture.
  if (h > H && h > 0 && static_cast<float>(H) / static_cast<float>(h) < scale) scale = static_cast<float>(H) / static_cast<float>(h);
  w = static_cast<int>(static_cast<float>(w) * scale);
  h = static_cast<int>(static_cast<float>(h) * scale);
  HBITMAP bitmap = ::CreateCompatibleBitmap(paint, W, H);
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
  ::FillRect(memory, &client, white);
  ::DeleteObject(white);
  // Outline of the whole window.
  DrawFrameRect(memory, client, 1);
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_Bitmap* picture = w > 0 && h > 0 ? DERIR_NewDIBitmap(2, w, h) : nullptr;
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  if (matrix != nullptr && picture != nullptr && context != nullptr) {
    m_pPage->GetDisplayMatrix(matrix, 0, 0, w, h, 0);
    picture->Clear(0xFFFFFFFF);
    context->AppendPage(m_pPage, matrix);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    context->Render(picture, matrix, &options);
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(memory, 0, 0, 2);
      int x = (W - w) / 2;
      device->DrawBitmap(picture, x, 0, 0);
      // The page frame reaches one pixel past the picture on the left and right.
      RECT frame = {x - 1, 0, x + w + 1, h};
      DrawFrameRect(memory, frame, 1);
      device->Release();
    }
  }
  if (matrix != nullptr) matrix->Release();
  if (context != nullptr) context->Release();
  if (picture != nullptr) picture->Release();
  ::BitBlt(paint, 0, 0, W, H, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::EndPaint(m_hWnd, &ps);
}
