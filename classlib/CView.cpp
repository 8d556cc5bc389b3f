/*
 * Ties a view's window to its document: creation with a creation context adds the view to the
 * document, destruction clears the frame's active-view pointer, and the destructor removes the
 * view from the document. Painting goes to OnDraw, and the initial-update message runs
 * OnInitialUpdate, which by default invalidates through OnUpdate. Commands the view's own map does
 * not handle fall through to the document.
 */
#include "classlib/CView.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CDocument.h"
#include "classlib/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

// Runs after the window is gone, because PostNcDestroy deletes the object, so the document keeps
// no pointer to the deleted view.
CView::~CView() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

// Views must therefore be allocated with new; the object no longer exists once its window is
// destroyed.
void CView::PostNcDestroy() { delete this; }

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs) {
  // A class is registered only when the caller names none: double-clicks, full redraw on resize,
  // the arrow cursor and the window colour as background.
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The view joins a document only when the creation context names one.
  CCreateContext* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Clears the frame's active view while the window still exists, so the frame does not keep a
  // pointer to a view about to be deleted.
  if (frame != nullptr && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this && m_hWnd != nullptr) {
    CFrameWnd* frame = GetParentFrame();
    // Focus moves only when the view's top-level frame is the active window, so activating a view
    // in an inactive window does not take focus.
    if (frame != nullptr && ::GetActiveWindow() == frame->GetTopLevelFrame()->m_hWnd) ::SetFocus(m_hWnd);
  }
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view's own message map is tried first, then the document's.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
