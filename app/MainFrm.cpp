#include "app/MainFrm.h"

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "resources/resource.h"
#include "ui/SkinImageCache.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWndEx)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWndEx)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_COPYDATA()
  ON_WM_DROPFILES()
  ON_WM_GETMINMAXINFO()
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// The MDI client paints its background white.
class CMDIClientWnd : public CWnd {
 public:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(255, 255, 255));
    return TRUE;
  }
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMDIClientWnd, CWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

const wchar_t kTitleEnglish[] = L"Velbrix PDF Editor";
const wchar_t kTitlePortuguese[] = L"Editor de PDF Velbrix";
const wchar_t kTitleChinese[] = L"Velbrix PDF \x7F16\x8F91\x5668";  // "Velbrix PDF 编辑器"
}  // namespace

CMainFrame* QndGetMainFrame() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame)) ? static_cast<CMainFrame*>(main) : nullptr;
}

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  HINSTANCE hInstance = AfxGetInstanceHandle();
  WNDCLASSW wc;
  if (!::GetClassInfoW(hInstance, QUANDOR_MAIN_WND_CLASS, &wc)) {
    wc = WNDCLASSW();
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;  // the class library subclasses the window
    wc.hInstance = hInstance;
    wc.hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = QUANDOR_MAIN_WND_CLASS;
    if (!::RegisterClassW(&wc)) return FALSE;
  }
  cs.lpszClass = QUANDOR_MAIN_WND_CLASS;
  if (!CMDIFrameWndEx::PreCreateWindow(cs)) return FALSE;
  // The caption is drawn by the frame itself: no system menu.
  cs.style = WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | FWS_ADDTOTITLE;
  return TRUE;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (!CMDIFrameWndEx::OnCreateClient(lpcs, pContext)) return FALSE;
  m_pMDIClient = new CMDIClientWnd;
  m_pMDIClient->SubclassWindow(m_hWndMDIClient);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWndEx::OnCreate(lpCreateStruct) == -1) return -1;
  // Every skin path of the program is relative to this folder.
  CSkinImageCache::Instance()->SetSkinFolder(AfxGetModuleFolder() + L"Skins\\");
  UpdateWindowTitle();
  // A home page that cannot be made leaves the frame without one.
  m_wndHomePage.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0);
  return 0;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CMDIFrameWndEx::OnSize(nType, cx, cy);
  if (m_wndHomePage.m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  m_wndHomePage.MoveWindow(&client, TRUE);
  // Over the document windows while there is none (a null window is the top of the order).
  if (MDIGetActive() == nullptr) {
    m_wndHomePage.ShowWindow(SW_SHOW);
    m_wndHomePage.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    m_wndHomePage.ShowWindow(SW_HIDE);
  }
}

void CMainFrame::ShowHomePage(int show) {
  if (m_wndHomePage.m_hWnd == nullptr) return;
  if (show) {
    m_wndHomePage.RebuildRecentList();
    m_wndHomePage.ShowWindow(SW_SHOW);
    m_wndHomePage.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    m_wndHomePage.ShowWindow(SW_HIDE);
  }
}

void CMainFrame::UpdateWindowTitle() {
  WORD lang = GetSavedLanguageId();
  LPCWSTR title = (lang == 23 || lang == 24) ? kTitlePortuguese : (lang == 6 ? kTitleChinese : kTitleEnglish);
  SetWindowText(title);
  SetTitle(title);
}

BOOL CMainFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) {
  // A second instance's command line: every argument, the program path first, each followed by
  // "|". Only the part between the first and the last bar is opened, and only when it is a file.
  CString text;
  if (pCopyDataStruct != nullptr && pCopyDataStruct->lpData != nullptr && pCopyDataStruct->cbData >= sizeof(wchar_t)) {
    // The block's own length bounds the text, whether or not the sender ended it with a zero.
    text = CString(static_cast<const wchar_t*>(pCopyDataStruct->lpData),
                   static_cast<int>(pCopyDataStruct->cbData / sizeof(wchar_t)));
    text.ReleaseBuffer();
  }
  int first = text.Find(L'|');
  int last = text.ReverseFind(L'|');
  if (first >= 0 && last > first) {
    CString path = text.Mid(first + 1, last - first - 1);
    if (!path.IsEmpty() && path[0] != L'-') {
      AfxGetApp()->OpenDocumentFile(path);
      ShowWindow(SW_SHOWMAXIMIZED);
      UpdateWindow();
      return TRUE;
    }
  }
  return CMDIFrameWndEx::OnCopyData(pWnd, pCopyDataStruct);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo) {
  UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) return;
  bool images = false;
  for (UINT i = 0; i < count && !images; ++i) {
    wchar_t path[256] = {};
    ::DragQueryFileW(hDropInfo, i, path, 256);
    CString name(path);
    int dot = name.ReverseFind(L'.');
    if (dot <= 0) continue;
    CString ext = name.Mid(dot + 1);
    for (LPCWSTR image : {L"png", L"jpg", L"bmp", L"gif", L"tiff"}) {
      if (ext.CompareNoCase(image) == 0) images = true;
    }
  }
  if (!images) {
    CMDIFrameWndEx::OnDropFiles(hDropInfo);  // opens each file as a document
    return;
  }
  // Images go onto the current page of the active document; without a document view they are
  // ignored.
  ::DragFinish(hDropInfo);
}

void CMainFrame::UpdateTabTitle(const CString&, int, int, int) {
  // The document tab bar is not part of this frame yet: there is no tab to label.
}

void CMainFrame::OnDestroy() {
  CMDIFrameWndEx::OnDestroy();
  if (m_wndHomePage.m_hWnd != nullptr) m_wndHomePage.DestroyWindow();
  // The program's use of GDI+ ends with the frame.
  CSkinImageCache::Instance();
  CSkinImageCache::ReleaseInstance();
}

void CMainFrame::EnterFullScreen() {
  CMDIChildWnd* child = MDIGetActive();
  if (child == nullptr || child->GetActiveView() == nullptr) return;
  GetWindowRect(&m_rcSavedWindow);
  POINT centre = {(m_rcSavedWindow.left + m_rcSavedWindow.right) / 2,
                  (m_rcSavedWindow.top + m_rcSavedWindow.bottom) / 2};
  MONITORINFO info = {sizeof(MONITORINFO)};
  ::GetMonitorInfoW(::MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& monitor = info.rcMonitor;
  SetRedraw(FALSE);
  RECT childRect, client;
  child->GetWindowRect(&childRect);
  GetClientRect(&client);
  CWnd::ClientToScreen(&client);
  RECT full = m_rcSavedWindow;
  full.left -= client.left - monitor.left;
  full.top -= (client.top - monitor.top) + (childRect.top - m_rcSavedWindow.top) - 12;
  full.right += monitor.right - client.right;
  full.bottom += monitor.bottom - client.bottom;
  ::InflateRect(&full, 1, 1);
  m_rcFullScreen = full;
  m_bFullScreen = 1;
  child->ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
  ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
  SetWindowPos(nullptr, full.left, full.top, full.right - full.left, full.bottom - full.top + 40,
               SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetRedraw(TRUE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainFrame::ExitFullScreen() {
  m_bFullScreen = 0;
  ModifyStyle(0, WS_CAPTION | WS_THICKFRAME);
  SetRedraw(FALSE);
  const RECT& r = m_rcSavedWindow;
  SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_FRAMECHANGED);
  SetRedraw(TRUE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  AdjustDockingLayout();
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CMDIFrameWndEx::OnGetMinMaxInfo(lpMMI);
  if (!m_bFullScreen) return;
  // While full screen the frame may be larger than the screen by its hidden edges.
  POINT size = {m_rcFullScreen.right - m_rcFullScreen.left, m_rcFullScreen.bottom - m_rcFullScreen.top + 40};
  lpMMI->ptMaxSize = size;
  lpMMI->ptMaxTrackSize = size;
}
