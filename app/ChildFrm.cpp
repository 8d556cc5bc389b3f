#include "app/ChildFrm.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWndEx)

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_VISIBLE | WS_MAXIMIZE | WS_CLIPCHILDREN;
  cs.style &= ~(WS_SYSMENU | FWS_ADDTOTITLE);
  return CMDIChildWndEx::PreCreateWindow(cs);
}

void CChildFrame::ActivateFrame(int) { CMDIChildWndEx::ActivateFrame(SW_SHOWMAXIMIZED); }
