/*
 * Paints the layers pane's empty state. OnDraw fills the client area white and draws the
 * empty-state picture with the localised "No Layer" text. The picture is rendered on the first
 * paint and kept until OnDestroy releases it. Mouse moves only request hover and leave tracking.
 */
#include "panels/LayerView.h"

#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "panels/PanelPictures.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"

IMPLEMENT_DYNCREATE(CQndEdt_LayerView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_LayerView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

int CQndEdt_LayerView::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CView::OnCreate(lpCreateStruct); }

void CQndEdt_LayerView::OnSize(UINT nType, int cx, int cy) { CView::OnSize(nType, cx, cy); }

void CQndEdt_LayerView::OnDestroy() {
  if (m_pPicture != nullptr) m_pPicture->Release();
  m_pPicture = nullptr;
  CView::OnDestroy();
}

void CQndEdt_LayerView::OnMouseMove(UINT, CPoint) {
  Default();
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
}

void CQndEdt_LayerView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC mem(pDC->m_hDC, client.Width(), client.Height());
  ::FillRect(mem, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  // The picture is rendered with the window's DC once, then reused for every later paint.
  if (m_pPicture == nullptr) m_pPicture = RenderEmptyStatePicture(pDC->m_hDC);
  DrawEmptyState(mem, client, m_pPicture, GetLangString("Quandor", IDS_NO_LAYER), {18, DT_CENTER | DT_SINGLELINE, false});
  mem.CopyTo(pDC->m_hDC);
}
