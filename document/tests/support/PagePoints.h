// Page points of the document view on the screen, for tests that click or drag on a page.
#pragma once
#include <windows.h>

#include "document/PDFView.h"
#include "document/ViewPage.h"

namespace viewtest {

// The screen point of a point of the view's page, given in points from the page's left and top
// edges (pdftotext's coordinates).
inline POINT ScreenPointOfPage(CQndEdt_PDFView* view, int page, float x, float yFromTop) {
  CQndEdt_ViewPage* vp = view->GetViewPage(page);
  float w = 0, h = 0;
  vp->GetCorePage();
  vp->GetPageSize(&w, &h);
  CFloatPoint at;
  at.x = x;
  at.y = h - yFromTop;
  POINT p;
  vp->PageToDevicePoint(at, &p);
  ClientToScreen(view->m_hWnd, &p);
  return p;
}

}  // namespace viewtest
