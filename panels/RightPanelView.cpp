#include "panels/RightPanelView.h"

#include "app/AppSettings.h"

IMPLEMENT_DYNCREATE(CQndEdt_RightPanelView, CView)

CQndEdt_RightPanelView::CQndEdt_RightPanelView() = default;
CQndEdt_RightPanelView::~CQndEdt_RightPanelView() = default;

void CQndEdt_RightPanelView::ShowPanel(int index) {
  if (index >= 0 && index < kPanelCount) m_nShown = index;
}

void CQndEdt_RightPanelView::SetExpanded(int expanded) {
  m_bExpanded = expanded ? 1 : 0;
  if (m_hWnd != nullptr) {
    if (m_bExpanded) {
      CRect r;
      GetWindowRect(&r);
      CWnd* parent = GetParent();
      if (parent != nullptr) parent->ScreenToClient(&r);
      MoveWindow(r.right - 310, r.top, 310, r.Height());
    }
    ShowWindow(m_bExpanded ? SW_SHOW : SW_HIDE);
  }
  CAppSettings().WriteInt(L"RightPanel", L"IsExpand", m_bExpanded);
}

void CQndEdt_RightPanelView::StartFind(const wchar_t*) {
  ShowPanel(3);
  SetExpanded(1);
}

void CQndEdt_RightPanelView::OnDraw(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(255, 255, 255));
}
