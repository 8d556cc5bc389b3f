/*
 * Builds multiple-document frames on the system's MDI support. The frame creates an MDICLIENT
 * child window as its client area (OnCreateClient calls CreateClient), and each child frame is
 * made by sending WM_MDICREATE to that client, so children exist only after the client does.
 * Routing always starts at the active child: MDIGetActive maps the client's active window back to
 * its CMDIChildWnd object, which is then offered commands, documents and the title before the
 * frame itself. Default message handling goes to DefFrameProcW for the frame and DefMDIChildProcW
 * for the children, in place of the plain default procedure. The Ex classes add loading the
 * application's saved state, a docking style and the window-management dialog.
 */
#include "classlib/CMDIFrameWnd.h"

#include "AfxState.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CMFCWindowsManagerDialog.h"
#include "classlib/CDocument.h"
#include "classlib/CView.h"
#include "classlib/CWinAppEx.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

// No window menu is given, so the MDI client keeps no list of child windows on any menu, and the
// creation context is not used.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) { return CreateClient(lpcs, nullptr); }

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
  CLIENTCREATESTRUCT ccs = {};
  ccs.hWindowMenu = pWindowMenu ? pWindowMenu->m_hMenu : nullptr;
  ccs.idFirstChild = 0xFF00;  // ids of the child frames (the class library's window-menu range)
  // The client takes the id AFX_IDW_PANE_FIRST, which makes it the frame's main pane.
  // MDIS_ALLCHILDSTYLES lets child frames keep the styles they ask for instead of the default MDI
  // child styles.
  m_hWndMDIClient = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                      0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                      AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

// Returns null when there is no client or no active child. It also returns null when the active
// child has no permanent object of type CMDIChildWnd. If the client does not exist yet,
// *pbMaximized is left unchanged.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (m_hWndMDIClient == nullptr) return nullptr;
  BOOL maximized = FALSE;
  // WM_MDIGETACTIVE writes the child's maximised state into the BOOL that lParam points to.
  HWND h = reinterpret_cast<HWND>(::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
  if (pbMaximized) *pbMaximized = maximized;
  CWnd* p = CWnd::FromHandlePermanent(h);
  return p && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(p) : nullptr;
}

// pWndActivate must not be null, and the client must already exist.
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  ::SendMessageW(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDINext() { ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 0); }

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  // Without an active child, the frame itself is the active frame, as it is in a single-document
  // frame.
  return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* child = MDIGetActive();
  // A document comes from the active child when there is one; otherwise from the frame's own view,
  // if any.
  return child ? child->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CMDIChildWnd* child = MDIGetActive();
  // The active child, with its views and documents, gets the first chance at every command. The
  // frame handles a command only when no child takes it.
  if (child != nullptr && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Keys go through TranslateMDISysAccel only while a child is active; it handles the child's
  // system-menu shortcuts, such as closing or cycling children. A key it consumes returns TRUE and
  // is not translated again.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWndMDIClient != nullptr &&
      MDIGetActive() != nullptr && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg)) {
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}

// Frame and child classes are registered with the default window procedure; the MDI forms of it
// take its place.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DefFrameProcW needs the client handle so that it can forward menu commands and resizing to the
  // MDI client.
  return ::DefFrameProcW(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// The frame's title changes only if the frame has FWS_ADDTOTITLE. The active document's title is
// added only when bAddToTitle is set and a child with a document is active; otherwise null is
// passed.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CMDIChildWnd* child = MDIGetActive();
  CDocument* pDoc = child ? child->GetActiveDocument() : nullptr;
  UpdateFrameTitleForDocument(bAddToTitle && pDoc ? pDoc->GetTitle().GetString() : nullptr);
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

// A child's parent is the MDI client and the client's parent is the frame, so the frame is two
// levels up. Returns null if that window has no CMDIFrameWnd object.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  HWND client = ::GetParent(m_hWnd);
  CWnd* frame = client ? CWnd::FromHandlePermanent(::GetParent(client)) : nullptr;
  return frame && frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(frame) : nullptr;
}

BOOL CMDIChildWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  // With no parent given, the main window is used, but only if it is an MDI frame.
  if (pParentWnd == nullptr) {
    CWnd* main = AfxGetMainWnd();
    pParentWnd = main && main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(main) : nullptr;
  }
  if (pParentWnd == nullptr || pParentWnd->m_hWndMDIClient == nullptr) {
    // A failed creation calls PostNcDestroy, the same cleanup as after a window is destroyed, so
    // callers do not clean up the object themselves.
    PostNcDestroy();
    return FALSE;
  }
  CREATESTRUCTW cs = {};
  cs.dwExStyle = WS_EX_MDICHILD;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  // WS_CHILD is always added, whatever dwStyle says.
  cs.style = static_cast<LONG>(dwStyle | WS_CHILD);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = pParentWnd->m_hWnd;
  cs.hInstance = AfxGetInstanceHandle();
  // The context arrives at the child's creation as the lParam of the MDICREATESTRUCT, which is
  // where the window reads its creation parameters.
  cs.lpCreateParams = pContext;
  // PreCreateWindow may rewrite cs, so the MDICREATESTRUCTW is filled from cs only after it
  // returns.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  MDICREATESTRUCTW mcs = {};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  // Shown (and maximised) only once it is complete, below.
  mcs.style = static_cast<DWORD>(cs.style) & ~(WS_MAXIMIZE | WS_VISIBLE);
  mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);
  HWND hClient = pParentWnd->m_hWndMDIClient;
  // The hook attaches the new window to this object while WM_MDICREATE is building it, so messages
  // sent during creation already reach this object.
  AfxHookWindowCreate(this);
  HWND hWnd = reinterpret_cast<HWND>(::SendMessageW(hClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  // Cleanup through PostNcDestroy runs whenever AfxUnhookWindowCreate returns false, as in the
  // failure paths above.
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  if (hWnd == nullptr) return FALSE;
  // Decided from the caller's style, whose WS_VISIBLE and WS_MAXIMIZE bits were removed from the
  // creation request. The window is brought to the top, shown maximised or normal, and then
  // activated.
  if (cs.style & WS_VISIBLE) {
    ::BringWindowToTop(hWnd);
    ::ShowWindow(hWnd, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ::SendMessageW(hClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
  }
  return TRUE;
}

// The title and the icon's window class both come from nIDResource. A parent that is not an MDI
// frame is passed to Create as null, so Create falls back to the main window.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  LoadFrameTitle(nIDResource);
  LPCWSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
  CMDIFrameWnd* parent = pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
                             ? static_cast<CMDIFrameWnd*>(pParentWnd)
                             : nullptr;
  if (!Create(lpszClass, m_strTitle, dwDefaultStyle, rectDefault, parent, pContext)) return FALSE;
  // Loaded only after the window exists. A resource with no accelerator table leaves m_hAccelTable
  // null.
  m_hAccelTable = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
  return TRUE;
}

// The MDI client destroys the child itself, so it can update its active child and its window list.
void CMDIChildWnd::MDIDestroy() {
  HWND client = ::GetParent(m_hWnd);
  ::SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIActivate() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore() {
  ::SendMessageW(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// Goes through the client rather than ::DestroyWindow and returns TRUE without checking the
// result. It returns FALSE only when there is no window.
BOOL CMDIChildWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  MDIDestroy();  // the MDI client destroys its children
  return TRUE;
}

// With -1 the show state stays as it is, unless the window is hidden, in which case it is shown
// normally. Either way the child then becomes the active child.
void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1 && !IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  MDIActivate();
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefMDIChildProcW(m_hWnd, message, wParam, lParam);
}

// The window text is set only when it differs from the document's title. Then the MDI frame
// updates its own title.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* pDoc = GetActiveDocument();
  if (bAddToTitle && pDoc != nullptr) {
    CString current;
    GetWindowText(current);
    if (current != pDoc->GetTitle()) SetWindowText(pDoc->GetTitle());
  }
  CMDIFrameWnd* frame = GetMDIFrame();
  if (frame != nullptr) frame->OnUpdateFrameTitle(bAddToTitle);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*) {
  // The default MDI activation runs first. Only then does the active view get the focus, and only
  // when this child is being activated. Last, the frame's title follows the new active child.
  Default();
  CView* pView = GetActiveView();
  if (bActivate && pView != nullptr && pView->m_hWnd != nullptr) ::SetFocus(pView->m_hWnd);
  CMDIFrameWnd* frame = GetMDIFrame();
  if (frame != nullptr) frame->OnUpdateFrameTitle(TRUE);
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIFrameWndEx, CMDIFrameWnd)

CMDIFrameWndEx::CMDIFrameWndEx() = default;
CMDIFrameWndEx::~CMDIFrameWndEx() = default;

// State is loaded only after the frame exists, and only when the application object is a
// CWinAppEx; otherwise nothing more is done.
BOOL CMDIFrameWndEx::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->IsKindOf(RUNTIME_CLASS(CWinAppEx))) static_cast<CWinAppEx*>(app)->LoadState(this);
  return TRUE;
}

// hdwp is ignored; the frame's layout is simply recalculated.
void CMDIFrameWndEx::AdjustDockingLayout(HDWP) { RecalcLayout(); }

IMPLEMENT_DYNCREATE(CMDIChildWndEx, CMDIChildWnd)

CMDIChildWndEx::CMDIChildWndEx() = default;
CMDIChildWndEx::~CMDIChildWndEx() = default;

// The dialog lives on the stack and the call returns only after the dialog closes.
void CMDIFrameWndEx::ShowWindowsDialog() {
  CMFCWindowsManagerDialog dialog(this);
  dialog.DoModal();
}
