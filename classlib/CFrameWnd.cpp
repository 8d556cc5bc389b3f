/*
 * Implements the frame window. LoadFrame reads the title, icon, menu and accelerators of one
 * resource id and creates the window through Create and CreateEx. The WM_CREATE handler then takes
 * the CCreateContext from the create parameters and builds the view pane. RecalcLayout stacks the
 * visible control bars on the top or bottom edge and gives the rest of the client area to the
 * child with id AFX_IDW_PANE_FIRST. Commands go to the active view, then the frame, then the
 * application, and menu items pass through CCmdUI before a pop-up opens. Closing the main frame
 * saves and closes all documents, while closing a document's last frame closes the document.
 */
#include "classlib/CFrameWnd.h"

#include <vector>

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CDocument.h"
#include "classlib/CMFCReBar.h"
#include "classlib/CView.h"
#include "classlib/CWinApp.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_INITMENUPOPUP()
  ON_WM_DROPFILES()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// A frame must be created with new, because it deletes itself after the last message of its
// window. No pointer to it may be used once its window is destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

// LoadIconW gives null when there is no icon of that id, and the class then has no icon. The
// background brush is the system colour index plus one, as window classes require.
LPCWSTR CFrameWnd::GetIconWndClass(DWORD, UINT nIDResource) {
  HICON hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
  return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), hIcon);
}

// Only a caller that named no class gets the default frame class; a class set by the caller or by
// GetIconWndClass is kept.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  return TRUE;
}

// A resource string "Editor\nDoc" gives the title "Editor"; a string without a line feed is taken
// whole.
void CFrameWnd::LoadFrameTitle(UINT nIDResource) {
  m_nIDHelp = nIDResource;
  CString resource;
  resource.LoadString(nIDResource);
  int nl = resource.Find(L'\n');
  m_strTitle = nl >= 0 ? resource.Left(nl) : resource;
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  // Emptied first, so a missing string yields an empty description rather than the caller's old
  // text.
  rMessage.Empty();
  CString resource;
  if (!resource.LoadString(nID)) return;
  int nl = resource.Find(L'\n');
  rMessage = nl >= 0 ? resource.Left(nl) : resource;
}

// The order matters: the title must be set before Create reads m_strTitle. The menu loaded here
// only tests whether a menu resource exists, because Create loads its own copy by the same id, so
// this copy is destroyed on both paths.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  LoadFrameTitle(nIDResource);
  LPCWSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
  HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
  if (!Create(lpszClass, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd,
              hMenu ? MAKEINTRESOURCEW(nIDResource) : nullptr, 0, pContext)) {
    if (hMenu) ::DestroyMenu(hMenu);
    return FALSE;  // the frame has deleted itself
  }
  if (hMenu) ::DestroyMenu(hMenu);
  // The table stays null when the resource has none, and PreTranslateMessage then skips
  // translation.
  m_hAccelTable = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
  // Without a context the frame sends the first update to all its descendants itself; with a
  // context this is left to the caller, and InitialUpdateFrame sends the same message.
  if (pContext == nullptr) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

// pContext travels as the create parameter, where OnCreate picks it up. The menu is destroyed here
// only when creation fails; otherwise it belongs to the window.
BOOL CFrameWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCWSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU hMenu = nullptr;
  if (lpszMenuName != nullptr) hMenu = ::LoadMenuW(AfxGetResourceHandle(), lpszMenuName);
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, hMenu, pContext)) {
    if (hMenu) ::DestroyMenu(hMenu);
    return FALSE;
  }
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  CCreateContext* pContext;
  // An MDI child's create parameter is the MDICREATESTRUCTW, and its lParam carries the context;
  // any other frame receives the context directly.
  if (GetExStyle() & WS_EX_MDICHILD) {
    MDICREATESTRUCTW* mcs = static_cast<MDICREATESTRUCTW*>(lpcs->lpCreateParams);
    pContext = mcs ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
  } else {
    pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  }
  return OnCreateHelper(lpcs, pContext);
}

// Returning -1 makes the system fail the window creation, so Create returns FALSE. The layout runs
// only after the client pane exists.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  if (!OnCreateClient(lpcs, pContext)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  // Only a context that names a view class makes a view; otherwise the frame starts with no pane.
  if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
    if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
  }
  return TRUE;
}

// The view is built from its runtime class. An object that is not a CWnd is deleted and null is
// returned. With the default id the view becomes the pane that RecalcLayout sizes.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* obj = pContext->m_pNewViewClass->CreateObject();
  CWnd* pView = obj && obj->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(obj) : nullptr;
  if (pView == nullptr) {
    delete obj;
    return nullptr;
  }
  // A view that fails to create has deleted itself (views delete themselves on destruction).
  if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
  return pView;
}

void CFrameWnd::OnDestroy() {
  CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
  CWinApp* pApp = AfxGetApp();
  if (pApp != nullptr && pApp->m_pMainWnd == this) {
    // Closing the main window ends the application: every document first.
    if (!pApp->SaveAllModified()) return;
    // The handle is saved because CloseAllDocuments may destroy and delete this frame, so only the
    // handle is used afterwards.
    HWND hWnd = m_hWnd;
    pApp->CloseAllDocuments(FALSE);
    // Closing the documents may have ended this frame already (and deleted it).
    if (::IsWindow(hWnd)) ::DestroyWindow(hWnd);
    return;
  }
  CDocument* pDoc = GetActiveDocument();
  // The document may refuse to let this frame close.
  if (pDoc != nullptr && !pDoc->CanCloseFrame(this)) return;
  if (pDoc != nullptr && pDoc->m_bAutoDelete) {
    // The last frame of the document: closing the document destroys the frame with it.
    bool otherFrame = false;
    // A view of the document whose parent frame is another frame means the document stays open and
    // only this window is destroyed.
    POSITION pos = pDoc->GetFirstViewPosition();
    while (pos != nullptr) {
      CView* v = pDoc->GetNextView(pos);
      if (v->GetParentFrame() != this) {
        otherFrame = true;
        break;
      }
    }
    if (!otherFrame) {
      pDoc->OnCloseDocument();
      return;
    }
  }
  // This covers frames without an active document, documents that are not auto-deleted, and
  // documents still shown elsewhere.
  DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimized frame is not laid out, so the bars and the pane keep their last sizes for the
  // restore.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // Focus moves on to the active view, so keystrokes reach it rather than the frame.
  if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr) {
    ::SetFocus(m_pViewActive->m_hWnd);
  } else {
    CWnd::OnSetFocus(pOldWnd);
  }
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  // The system menu is left to the system. Each command item goes to DoUpdate, so update handlers
  // can change it before the menu shows.
  if (bSysMenu) return;
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  state.m_nIndexMax = static_cast<UINT>(pPopupMenu->GetMenuItemCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;  // separator or pop-up
    state.DoUpdate(this, TRUE);
  }
}

void CFrameWnd::OnDropFiles(HDROP hDropInfo) {
  ::SetActiveWindow(m_hWnd);
  // The index 0xFFFFFFFF asks for the number of files. For each file the name's length is queried
  // first, then the name is read into a buffer one character longer for the terminating zero.
  UINT nFiles = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  CWinApp* pApp = AfxGetApp();
  for (UINT i = 0; i < nFiles && pApp != nullptr; ++i) {
    UINT n = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
    CString path;
    ::DragQueryFileW(hDropInfo, i, path.GetBuffer(static_cast<int>(n) + 1), n + 1);
    path.ReleaseBuffer();
    pApp->OpenDocumentFile(path);
  }
  ::DragFinish(hDropInfo);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // The title follows the active document (FWS_ADDTOTITLE).
  if (GetStyle() & FWS_ADDTOTITLE) {
    // Only the top-level frame rewrites its title at idle time.
    CFrameWnd* top = GetTopLevelFrame();
    if (top == this) OnUpdateFrameTitle(TRUE);
  }
  return 0;
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* pViewOld = m_pViewActive;
  // Activating the same view again sends no notifications. Otherwise the old view hears of its
  // deactivation before the new view hears of its activation, and both receive the same pair. With
  // bNotify FALSE the change is only recorded.
  if (pViewNew == pViewOld) return;
  m_pViewActive = pViewNew;
  if (bNotify && pViewOld != nullptr) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
  if (bNotify && pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* pView = GetActiveView();
  return pView ? pView->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // -1 means the frame chooses: a hidden frame is shown normally and a minimized one is restored.
  // A visible, non-minimized frame is neither shown nor brought to the top.
  if (nCmdShow == -1) {
    if (!IsWindowVisible()) {
      nCmdShow = SW_SHOWNORMAL;
    } else if (IsIconic()) {
      nCmdShow = SW_RESTORE;
    }
  }
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    ::BringWindowToTop(m_hWnd);
  }
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* pView = GetActiveView();
  // When no view is active yet, the pane child is adopted if it is a CView, without notification.
  if (pView == nullptr) {
    CWnd* pane = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
    if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView))) {
      pView = static_cast<CView*>(pane);
      SetActiveView(pView, FALSE);
    }
  }
  if (bMakeVisible) {
    // Every view of the frame gets its first update.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    int nCmdShow = -1;
    CWinApp* pApp = AfxGetApp();
    // The first frame shown while the application has no main window becomes the main window and
    // uses the application's show command; other frames pass -1.
    if (pApp != nullptr && pApp->m_pMainWnd == nullptr) {
      pApp->m_pMainWnd = this;
      nCmdShow = pApp->m_nCmdShow;
    }
    ActivateFrame(nCmdShow);
    // The view is passed as both new and old, so it sees one activation even though SetActiveView
    // did not notify.
    if (pView != nullptr) pView->OnActivateView(TRUE, pView, pView);
  }
  if (pDoc != nullptr) pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::RecalcLayout(BOOL) {
  // Without a pane nothing moves, the bars included. For example, with a client height of 600, a
  // top bar of 28 and a bottom bar of 20, the top bar sits at 0..28, the bottom bar at 580..600,
  // and the pane gets 28..580.
  HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // Visible control bars take their height from the top or bottom edge, in creation order.
  for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
    int id = ::GetDlgCtrlID(h);
    // Children whose ids fall outside the control-bar range, and hidden bars, take no space.
    if (id < static_cast<int>(AFX_IDW_CONTROLBAR_FIRST) || id > static_cast<int>(AFX_IDW_CONTROLBAR_LAST) ||
        !::IsWindowVisible(h)) {
      continue;
    }
    CRect bar;
    ::GetWindowRect(h, &bar);
    // A pane says itself how high it wants to be.
    CWnd* pane = CWnd::FromHandlePermanent(h);
    // A CBasePane's fixed-layout height replaces its current window height; other bars keep the
    // height they already have.
    if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CBasePane))) {
      CSize size = static_cast<CBasePane*>(pane)->CalcFixedLayout(FALSE, TRUE);
      bar.bottom = bar.top + size.cy;
    }
    if (::GetWindowLongW(h, GWL_STYLE) & CBRS_ALIGN_BOTTOM) {
      ::SetWindowPos(h, nullptr, client.left, client.bottom - bar.Height(), client.Width(), bar.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      client.bottom -= bar.Height();
    } else {
      ::SetWindowPos(h, nullptr, client.left, client.top, client.Width(), bar.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      client.top += bar.Height();
    }
  }
  ::SetWindowPos(pane, nullptr, client.left, client.top, client.Width(), client.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // bAddToTitle FALSE, or having no active document, shows the frame's own title alone.
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* pDoc = GetActiveDocument();
  if (bAddToTitle && pDoc != nullptr) {
    UpdateFrameTitleForDocument(pDoc->GetTitle());
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCWSTR lpszDocName) {
  // With a frame title "App" and a document "Doc1", FWS_PREFIXTITLE gives "Doc1 - App", otherwise
  // "App - Doc1". An empty frame title gives "Doc1", and a null or empty name gives "App". The
  // text is set only when it changes, so idle passes do not set the same caption again.
  CString title = m_strTitle;
  if (lpszDocName != nullptr && *lpszDocName != 0) {
    title = (GetStyle() & FWS_PREFIXTITLE) ? CString(lpszDocName) + L" - " + m_strTitle
                                           : (m_strTitle.IsEmpty() ? CString(lpszDocName)
                                                                   : m_strTitle + L" - " + lpszDocName);
  }
  CString current;
  GetWindowText(current);
  if (current != title) SetWindowText(title);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view (and through it its document) first, then the frame, then the application.
  CView* pView = GetActiveView();
  if (pView != nullptr && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (GetParentFrame() != nullptr) return FALSE;  // an inner frame: its outer frame goes on
  // Only a top-level frame reaches the application.
  CWinApp* pApp = AfxGetApp();
  return pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Key messages are checked against the frame's accelerator table first; a match is turned into a
  // command by the system and consumed.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable != nullptr &&
      ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg)) {
    return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}
