// The document view's painting: the viewer's bitmap of the laid-out pages is copied into an
// off-screen bitmap, the view's overlays (text selections, the current tool, annotations, selected
// objects, search hits, the caret, the tracking rectangle) are drawn over it, and the clip box goes
// to the window in one transfer. Also the pages' drop shadows, drawn into the viewer's bitmap when
// the viewer asks to decorate a page.
#include <algorithm>
#include <cstring>

#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/StartupTrace.h"
#include "document/IQndEdt_Document.h"
#include "document/PDFView.h"
#include "document/TextCaret.h"
#include "document/ViewPage.h"
#include "editcontent/FillRegionTranslucent.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"
#include "qndcore/QndCore.h"

namespace {

// Shadow grey levels, from the page's edge outwards.
const int kTopRight[6] = {187, 193, 202, 207, 210, 221};
const int kLeft[6] = {205, 210, 215, 218, 221, 224};
const int kBottom[8] = {187, 193, 198, 202, 207, 211, 218, 221};
// The corners: 8 rows of 6, read row by row.
const int kCorner[48] = {207, 211, 215, 218, 221, 224, 208, 212, 216, 219, 222, 225, 209, 213, 217, 220,
                         223, 226, 211, 215, 219, 222, 225, 228, 212, 216, 220, 223, 226, 229, 214, 218,
                         222, 225, 228, 231, 216, 220, 224, 227, 229, 232, 221, 225, 229, 232, 235, 238};

uint32_t ShadowColour(int grey) {
  uint32_t g = static_cast<uint32_t>(grey);
  return 0x2Du << 24 | g << 16 | g << 8 | g;
}

void ShadowPixel(IQndCore_RasterDevice* device, int x, int y, int grey) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  device->DrawLine(fx, fy, fx, fy, ShadowColour(grey), 2, 45);
}

}  // namespace

void DrawPageShadow(IQndCore_RasterDevice* device, const QndCore_Rect& p, const RECT& c, int side) {
  int x1 = std::max<int>(c.left, p.left), x2 = std::min<int>(c.right, p.right);
  int y1 = std::max<int>(c.top, p.top), y2 = std::min<int>(c.bottom, p.bottom);
  auto hline = [&](int y, int grey, float width, int alpha) {
    device->DrawLine(float(x1), float(y), float(x2), float(y), ShadowColour(grey), width, alpha);
  };
  auto vline = [&](int x, int grey) {
    device->DrawLine(float(x), float(y1), float(x), float(y2), ShadowColour(grey), 0, 0);
  };
  switch (side) {
    case 1:
      for (int i = 0; i < 6; ++i) hline(p.top - i, kTopRight[i], 0, 0);
      for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 6; ++k) {
          ShadowPixel(device, x1 - 6 + t, p.top - 1 - k, kCorner[6 * t + 7 - k]);
          if (!(t >= 4 && k >= 4)) ShadowPixel(device, x2 + t, p.top - 1 - k, kCorner[6 * t + k + 2]);
        }
      break;
    case 2:
      for (int i = 0; i < 6; ++i) vline(p.left - i, kLeft[i]);
      break;
    case 3:
      for (int i = 0; i < 8; ++i) hline(p.bottom + i, kBottom[i], 2, 45);
      for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 8; ++k) {
          if (!(t <= 1 && k >= 6)) ShadowPixel(device, x1 - 6 + t, p.bottom + 1 + k, kCorner[6 * t + 7 - k]);
          if (!(t >= 4 && k >= 6)) ShadowPixel(device, x2 + t, p.bottom + 1 + k, kCorner[6 * t + k]);
        }
      break;
    case 4:
      for (int i = 0; i < 6; ++i) vline(p.right + i, kTopRight[i]);
      break;
    default: break;
  }
}

int CQndEdt_PDFView::DecoratePage(IQndCore_Bitmap* bitmap, int page) {
  if (m_pViewer == nullptr || bitmap == nullptr) return 0;
  QndCore_Rect rect;
  m_pViewer->GetPageRect(&rect, page, 0);
  RECT client;
  GetClientRect(&client);
  IQndCore_RasterDevice* device = DERIR_CreateVedaDevice();
  if (device == nullptr) return 0;
  device->Attach(bitmap);
  for (int side = 1; side <= 4; ++side) DrawPageShadow(device, rect, client, side);
  device->Release();
  return 1;
}

void DrawRubberBand(CDC* pDC, const RECT& r, int penWidth, COLORREF penColor) {
  HDC dc = pDC->m_hDC;
  HPEN pen = ::CreatePen(PS_SOLID, penWidth, penColor);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, r.left, r.top, nullptr);
  ::LineTo(dc, r.left, r.bottom);
  ::LineTo(dc, r.right, r.bottom);
  ::LineTo(dc, r.right, r.top);
  ::LineTo(dc, r.left, r.top);
  ::SelectObject(dc, old);
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc, 0, 0, 2);
    float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
    QndCore_PathPoint points[5] = {{l, t, 6}, {rt, t, 2}, {rt, b, 2}, {l, b, 2}, {l, t, 2}};
    device->DrawPolygon(points, 5, static_cast<float>(penWidth), 0, 0x5A0000FF, 1);
    device->Release();
  }
  ::DeleteObject(pen);
}

void CQndEdt_PDFView::DrawTextSelections(CDC* pDC, int full) {
  for (int i = 0; i < GetPageCount(); ++i) {
    CQndEdt_ViewPage* page = m_pages[i];
    if (page == nullptr || !page->IsActive()) continue;
    HRGN previous = ::CreateRectRgn(0, 0, 0, 0), present = ::CreateRectRgn(0, 0, 0, 0);
    if (page->InvalidateTextRange(previous, present)) {
      if (full) {
        FillRegionTranslucent(pDC->m_hDC, present);
      } else {
        HRGN added = ::CreateRectRgn(0, 0, 0, 0);
        RECT box;
        ::CombineRgn(added, present, previous, RGN_DIFF);
        if (::GetRgnBox(added, &box) != NULLREGION && !::IsRectEmpty(&box)) FillRegionTranslucent(pDC->m_hDC, added);
        ::DeleteObject(added);
      }
    }
    ::DeleteObject(previous);
    ::DeleteObject(present);
  }
}

void CQndEdt_PDFView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (m_pDocument == nullptr || client.IsRectEmpty() || !m_bPositioned || m_hWnd == nullptr || m_pViewer == nullptr)
    return;
  IQndCore_Bitmap* view = m_pViewer->GetViewBitmap(1);
  if (view == nullptr) return;
  HDC target = pDC->m_hDC;
  HDC memory = ::CreateCompatibleDC(target);
  HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(target, client.Width(), client.Height()) : nullptr;
  if (bitmap == nullptr) {
    if (memory) ::DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  RECT clip;
  if (::GetClipBox(target, &clip) == NULLREGION || ::IsRectEmpty(&clip)) {
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return;
  }
  ::IntersectClipRect(memory, clip.left, clip.top, clip.right, clip.bottom);
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device != nullptr) {
    device->Attach(memory, 0, 0, 2);
    device->DrawBitmap(view, 0, 0, 0);
  }
  // The bar copies what lies under it for its see-through background: only while it shows.
  if (m_pPageBar != nullptr && ::IsWindow(m_pPageBar->m_hWnd) && m_pPageBar->IsWindowVisible()) {
    m_pPageBar->RenderBackground(view);
    m_pPageBar->Invalidate(FALSE);
  }
  CDC dc;
  dc.Attach(memory);
  DrawTextSelections(&dc, 1);
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub ? hub->GetCurrentTool() : nullptr;
  if (tool != nullptr && m_nCurrentPage >= 0 && m_nCurrentPage < GetPageCount())
    tool->OnDraw(GetViewPage(m_nCurrentPage), &dc);
  IQndEdt_Document* doc = DocumentInterface();
  for (int i = 0; i < GetPageCount(); ++i) {
    CQndEdt_ViewPage* page = m_pages[i];
    if (page == nullptr || !page->IsActive()) continue;
    page->DrawAnnots(&dc, 0);
    if (IQndCore_PageObject* object = page->GetAttachedObject(); object != nullptr && hub != nullptr) {
      // The image handler draws what it accepts; every other object is a path.
      IQndEdt_PageObjectHandler* handler = hub->FindPageObjectHandlerByKind(1);
      if (handler == nullptr || !handler->Accepts(object)) handler = hub->FindPageObjectHandlerByKind(2);
      if (handler != nullptr) handler->Draw(object, page, &dc);
    }
    for (int k = 0; doc != nullptr && hub != nullptr && k < doc->GetSelectionCount(); ++k) {
      IQndEdt_SelectionItem* item = doc->GetSelectionItem(k);
      if (item->GetViewPage() != page) continue;
      CString name;
      item->GetHandlerName(name);
      if (name != L"ImgObj" && name != L"PathObj") continue;
      if (IQndEdt_PageObjectHandler* handler = hub->FindPageObjectHandler(item))
        handler->Draw(static_cast<IQndCore_PageObject*>(item->GetObject()), page, &dc);
    }
    const CFloatRect& hit = page->GetSearchHit();
    if (hit.right != hit.left && hit.top != hit.bottom) {
      RECT r;
      page->PageToDeviceRect(hit, &r);
      HRGN region = ::CreateRectRgnIndirect(&r);
      FillRegionTranslucent(memory, region);
      ::DeleteObject(region);
    }
  }
  if (m_pCaret != nullptr) m_pCaret->Draw(&dc);
  if (!::IsRectEmpty(&m_rcRubberBand)) DrawRubberBand(&dc, m_rcRubberBand, m_nRubberBandWidth, m_crRubberBandColor);
  dc.Detach();
  ::BitBlt(target, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, memory, clip.left, clip.top,
           SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  if (device != nullptr) device->Release();
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[i] != nullptr) m_pages[i]->RestorePopupPositions();
  KeepPageBarOnTop();
  // Only the first paint belongs to the start.
  static bool painted = false;
  if (!painted) {
    painted = true;
    StartupMark("view painted");
  }
}
