#include "panels/NavPanelView.h"

#include "app/AppSettings.h"

IMPLEMENT_DYNCREATE(CQndEdt_NavPanelView, CView)

CQndEdt_NavPanelView::CQndEdt_NavPanelView() = default;
CQndEdt_NavPanelView::~CQndEdt_NavPanelView() = default;

void CQndEdt_NavPanelView::SetExpanded(int expanded) {
  expanded = expanded ? 1 : 0;
  if (expanded == m_bExpanded) return;
  CAppSettings settings;
  if (expanded && m_hWnd != nullptr) {
    int width = settings.GetInt(L"NavPanel", L"Width", 0);
    CRect r;
    GetWindowRect(&r);
    CWnd* parent = GetParent();
    if (parent != nullptr) parent->ScreenToClient(&r);
    MoveWindow(r.left, r.top, width ? width : 280, r.Height());
    ShowWindow(SW_SHOW);
  } else if (m_hWnd != nullptr) {
    ShowWindow(SW_HIDE);
  }
  m_bExpanded = expanded;
  settings.WriteInt(L"NavPanel", L"IsExpand", expanded);
}

void CQndEdt_NavPanelView::OnDraw(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(255, 255, 255));
}
