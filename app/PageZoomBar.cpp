#include "app/PageZoomBar.h"

CPageZoomBar::CPageZoomBar() = default;
CPageZoomBar::~CPageZoomBar() = default;

void CPageZoomBar::CalcSize(int* width, int* height) {
  *width = 0;
  *height = 0;
}

void CPageZoomBar::SetPageInfo(int page, int count) {
  m_nPage = page;
  m_nCount = count;
}

void CPageZoomBar::SetZoom(double scale) { m_dZoom = scale; }

void CPageZoomBar::RenderBackground(IQndCore_Bitmap*) {}
