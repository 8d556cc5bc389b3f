/*
 * Implements the application's main MDI frame. It builds the rebar with the command pane, a thin
 * separator strip, and a home page shown while no document tab is open. It also keeps the title in
 * the saved language. The tab bar decides which of home page and separator shows, and the tab
 * methods keep it in step with the child frames and repaint the caption. An update check, due
 * after more than six days, runs on a worker thread started from a timer and posts its result
 * back. A posted WM_QND_MODAL_FORWARD brings a running modal dialog back in front, and closing
 * asks about every modified document first.
 */
#include "app/MainFrm.h"

#include <ctime>
#include <utility>
#include <vector>

#include "app/AppSettings.h"
#include "app/ChildFrm.h"
#include "app/DocTabBar.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "app/UpdateCheck.h"
#include "classlib/AfxGlobals.h"
#include "classlib/AfxState.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CWinThread.h"
#include "document/PDFView.h"
#include "qndcore/QndCore.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "resources/resource.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWndEx)

BEGIN_MESSAGE_MAP(CFrameSeparatorWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CFrameSeparatorWnd::OnPaint() {
  // Fills the strip with flat light grey; PlaceSeparatorStrip makes the strip 2 pixels tall.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(244, 245, 245));
}

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWndEx)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_COPYDATA()
  ON_WM_DROPFILES()
  ON_MESSAGE(WM_CANCELMODE, &CMainFrame::OnPassToDefault)
  ON_MESSAGE(WM_MDIACTIVATE, &CMainFrame::OnPassToDefault)
  ON_MESSAGE(WM_KEYDOWN, &CMainFrame::OnPassToDefault)
  ON_MESSAGE(WM_NCRBUTTONUP, &CMainFrame::OnPassToDefault)
  ON_MESSAGE(WM_NCCALCSIZE, &CMainFrame::OnNcCalcSize)
  ON_MESSAGE(WM_NCPAINT, &CMainFrame::OnNcPaint)
  ON_MESSAGE(WM_NCACTIVATE, &CMainFrame::OnNcActivate)
  ON_MESSAGE(WM_GETMINMAXINFO, &CMainFrame::OnGetMinMaxInfo)
  ON_MESSAGE(WM_NCMOUSEMOVE, &CMainFrame::OnNcMouseMove)
  ON_MESSAGE(WM_NCMOUSEHOVER, &CMainFrame::OnNcMouseHover)
  ON_MESSAGE(WM_NCMOUSELEAVE, &CMainFrame::OnNcMouseLeave)
  ON_MESSAGE(WM_NCLBUTTONDOWN, &CMainFrame::OnNcLButtonDown)
  ON_MESSAGE(WM_NCLBUTTONUP, &CMainFrame::OnNcLButtonUp)
  ON_MESSAGE(WM_NCLBUTTONDBLCLK, &CMainFrame::OnNcLButtonDblClk)
  ON_MESSAGE(WM_NCRBUTTONDOWN, &CMainFrame::OnNcRButtonDown)
  ON_MESSAGE(WM_NCHITTEST, &CMainFrame::OnNcHitTest)
  ON_WM_ACTIVATE()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_WINDOWPOSCHANGED, &CMainFrame::OnWindowPosChanged)
  ON_MESSAGE(WM_QND_MODAL_FORWARD, &CMainFrame::OnModalForward)
  ON_MESSAGE(WM_QND_RESTART, &CMainFrame::OnRestart)
  ON_MESSAGE(WM_QND_RUN_INSTALLER, &CMainFrame::OnRunInstaller)
  ON_MESSAGE(WM_QND_UPDATE_PROMPT, &CMainFrame::OnUpdatePrompt)
  ON_MESSAGE(WM_QND_GOTOPAGE, &CMainFrame::OnGoToPageAnswer)
  ON_MESSAGE(WM_QND_RELAYOUT_PANE, &CMainFrame::OnRelayoutPane)
  ON_COMMAND_RANGE(ID_WATERMARK_ADD, ID_BATES_REMOVE, &CMainFrame::OnForwardCommand)
  ON_COMMAND_RANGE(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, &CMainFrame::OnLanguage)
  ON_COMMAND(ID_LANGUAGE_RUSSIAN, &CMainFrame::OnLanguageRussian)
  ON_COMMAND(ID_LANGUAGE_THAI, &CMainFrame::OnLanguageThai)
  ON_UPDATE_COMMAND_UI_RANGE(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, &CMainFrame::OnUpdateLanguage)
  ON_UPDATE_COMMAND_UI(ID_LANGUAGE_RUSSIAN, &CMainFrame::OnUpdateLanguage)
  ON_UPDATE_COMMAND_UI(ID_LANGUAGE_THAI, &CMainFrame::OnUpdateLanguage)
  ON_COMMAND(ID_NEXT_WINDOW, &CMainFrame::OnNothing)
  ON_COMMAND(ID_CREATE_FROM_WORD, &CMainFrame::OnNothing)
  ON_COMMAND(ID_CREATE_FROM_POWERPOINT, &CMainFrame::OnNothing)
  ON_COMMAND(ID_CREATE_FROM_EXCEL, &CMainFrame::OnNothing)
  ON_COMMAND(ID_PRINT_ALL, &CMainFrame::OnNothing)
  ON_COMMAND_RANGE(ID_TO_GIF, ID_TO_GIF, &CMainFrame::OnForwardCommand)
  ON_COMMAND_RANGE(ID_TO_JPEG, ID_TO_TIFF, &CMainFrame::OnForwardCommand)
  ON_COMMAND(ID_PROPERTIES, &CMainFrame::OnProperties)
  ON_COMMAND(ID_FEEDBACK, &CMainFrame::OnSupportPage)
  ON_COMMAND(ID_SUPPORT, &CMainFrame::OnSupportPage)
  ON_COMMAND(ID_CAPTION_HELP, &CMainFrame::OnSupportPage)
  ON_COMMAND(ID_ABOUT, &CMainFrame::OnAbout)
  ON_COMMAND(ID_SET_DEFAULT_READER, &CMainFrame::OnSetDefaultReader)
  ON_COMMAND(ID_CREATE_BLANK, &CMainFrame::OnCreateBlank)
  ON_COMMAND(ID_COMBINE_PDFS, &CMainFrame::OnCombinePdfs)
  ON_COMMAND(ID_CREATE_FROM_IMAGES, &CMainFrame::OnCreateFromImages)
  ON_COMMAND(ID_TOOLBAR_CUSTOMIZE, &CMainFrame::OnViewCustomize)
  ON_COMMAND(ID_WINDOW_MANAGER, &CMainFrame::OnWindowManager)
  ON_COMMAND(ID_CLOSE_THIS_TAB, &CMainFrame::OnCloseThisTab)
  ON_COMMAND_RANGE(ID_TAB_PRINT, ID_TAB_PRINT, &CMainFrame::OnForwardCommand)
  ON_COMMAND_RANGE(ID_FILE_PRINT, ID_FILE_PRINT, &CMainFrame::OnForwardCommand)
  ON_COMMAND_RANGE(ID_TAB_EDIT, ID_TAB_COMMENT, &CMainFrame::OnHideOrganizerTab)
  ON_COMMAND_RANGE(ID_TAB_PROTECT, ID_TAB_TOOL, &CMainFrame::OnHideOrganizerTab)
  ON_COMMAND_RANGE(ID_TAB_PAGE, ID_TAB_PAGE, &CMainFrame::OnShowOrganizerTab)
  ON_COMMAND_RANGE(ID_VIEW_NAV_PANEL, ID_VIEW_NAV_PANEL, &CMainFrame::OnShowOrganizerTab)
  ON_COMMAND(ID_CAPTION_HOME, &CMainFrame::OnHome)
  ON_COMMAND_RANGE(ID_CREATE_BLANK_DOCUMENT, ID_CREATE_FROM_FILE, &CMainFrame::OnForwardCommand)
  ON_UPDATE_COMMAND_UI(ID_VIEW_NAV_PANEL, &CMainFrame::OnUpdateNavPanel)
  ON_UPDATE_COMMAND_UI(ID_EDIT_ALL, &CMainFrame::OnUpdateEditAll)
  // The commands the frame passes to the current view are as enabled as the view makes them.
  ON_UPDATE_COMMAND_UI_RANGE(ID_WATERMARK_ADD, ID_BATES_REMOVE, &CMainFrame::OnUpdateForwardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TO_GIF, ID_TO_GIF, &CMainFrame::OnUpdateForwardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TO_JPEG, ID_TO_TIFF, &CMainFrame::OnUpdateForwardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TAB_PRINT, ID_TAB_PRINT, &CMainFrame::OnUpdateForwardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_PRINT, ID_FILE_PRINT, &CMainFrame::OnUpdateForwardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_CREATE_BLANK_DOCUMENT, ID_CREATE_FROM_FILE, &CMainFrame::OnUpdateForwardCommand)
  // Ctrl+W and Ctrl+F.
  ON_COMMAND(ID_FILE_CLOSE, &CMainFrame::OnCloseDocument)
  ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, &CMainFrame::OnUpdateCloseDocument)
  ON_COMMAND(ID_EDIT_FIND, &CMainFrame::OnFocusFindBox)
END_MESSAGE_MAP()

namespace {
// The MDI client paints its background white.
class CMDIClientWnd : public CWnd {
 public:
  // Returning TRUE tells the system the background is already erased.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(255, 255, 255));
    return TRUE;
  }
  // Created with new in OnCreateClient. The object deletes itself when its window is destroyed, so
  // the frame never deletes m_pMDIClient.
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMDIClientWnd, CWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

const wchar_t kTitleEnglish[] = L"Velbrix PDF Editor";
// UpdateWindowTitle picks this title for the table's ids 23 and 24 and the next one for id 6.
const wchar_t kTitlePortuguese[] = L"Editor de PDF Velbrix";
const wchar_t kTitleChinese[] = L"Velbrix PDF \x7F16\x8F91\x5668";  // "Velbrix PDF 编辑器"

// A one-shot timer, fired 500 ms after creation, that starts the update check.
const UINT_PTR kUpdateTimer = 2;

// The view of a tab's window when it is a document frame showing a CQuandorView.
CQuandorView* ViewOfFrame(CFrameWnd* frame) {
  if (frame == nullptr || !frame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return nullptr;
  CView* view = frame->GetActiveView();
  return view != nullptr && view->IsKindOf(RUNTIME_CLASS(CQuandorView)) ? static_cast<CQuandorView*>(view) : nullptr;
}

// Whole days from a stored "year-month-day" to now; -1 when the text has not that shape.
long DaysSinceStoredDate(const CString& text) {
  int first = text.Find(L'-');
  // The year is the text before the first dash, the month the text between the dashes, and the day
  // the text after. A text that starts with a dash, or has no second dash, gives -1.
  if (first <= 0) return -1;
  int second = text.Find(L'-', first + 1);
  if (second < 0) return -1;
  struct tm date = {};
  date.tm_year = _wtoi(text.Left(first)) - 1900;
  date.tm_mon = _wtoi(text.Mid(first + 1, second - first - 1)) - 1;
  date.tm_mday = _wtoi(text.Mid(second + 1));
  // -1 lets mktime decide daylight saving. mktime also normalises fields out of range, so month 13
  // becomes January of the next year.
  date.tm_isdst = -1;
  time_t then = mktime(&date);
  // A date the calendar cannot hold counts as long ago: the next check puts a sound one back.
  if (then == static_cast<time_t>(-1)) return 7;
  // Division truncates, so 6.9 days counts as 6 and the check is not yet due.
  return static_cast<long>(difftime(time(nullptr), then) / 86400);
}
}  // namespace

// Null when there is no main window or it is of another class.
CMainFrame* QndGetMainFrame() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame)) ? static_cast<CMainFrame*>(main) : nullptr;
}

// Returns the executable's folder with its trailing backslash, or empty if the path has no
// backslash.
CString GetAppFolder() {
  wchar_t path[520] = {};
  ::GetModuleFileNameW(nullptr, path, 520);
  CString text(path);
  int slash = text.ReverseFind(L'\\');
  return slash >= 0 ? text.Left(slash + 1) : CString();
}

CMainFrame::CMainFrame() = default;

// The frame owns the groups, the tab bar and the update info; the logo is reference-counted and
// released.
CMainFrame::~CMainFrame() {
  if (m_pLogo != nullptr) m_pLogo->Release();
  delete m_pHomeGroup;
  delete m_pSettingsGroup;
  delete m_pSystemGroup;
  delete m_pTabBar;
  delete m_pUpdateInfo;
}

// The class is registered once per instance, and later frames reuse it. The style is replaced
// after the base call, so none of the base's styles survive; FWS_ADDTOTITLE stays for
// OnUpdateFrameTitle.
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

// The subclassing happens after the base has created the MDI client, so the white-background
// handler sees the client's messages from then on.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
  if (!CMDIFrameWndEx::OnCreateClient(lpcs, pContext)) return FALSE;
  m_pMDIClient = new CMDIClientWnd;
  m_pMDIClient->SubclassWindow(m_hWndMDIClient);
  return TRUE;
}

// The rebar comes first because the pane is its child. Docking is enabled on the frame before
// DockPane. A failure of the rebar or pane fails creation; a failure of the separator or home page
// does not.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWndEx::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_rebar.Create(this, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                      AFX_IDW_REBAR))
    return -1;
  if (!m_toolPane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 96), &m_rebar, 0))
    return -1;
  m_toolPane.SetRebar(&m_rebar);
  m_rebar.AddBar(&m_toolPane, nullptr, nullptr, RBBS_BREAK | RBBS_CHILDEDGE | RBBS_FIXEDBMP | RBBS_NOGRIPPER);
  // The name the customisation dialog lists the bar under.
  m_rebar.SetWindowText(GetLangString("Quandor", IDS_COMMAND_PANE_NAME));
  EnableDocking(CBRS_ALIGN_TOP);
  m_rebar.EnableDocking(CBRS_ALIGN_TOP);
  DockPane(&m_rebar);
  m_rebar.ShowWindow(SW_SHOW);
  m_separator.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0);
  // A home page that cannot be made leaves the frame without one.
  m_wndHomePage.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0);
  CheckForUpdatesWhenDue();
  UpdateWindowTitle();
  return 0;
}

// The worker thread starts later from OnTimer, after OnCreate has returned.
void CMainFrame::CheckForUpdatesWhenDue() {
  if (ScheduleUpdateCheck()) SetTimer(kUpdateTimer, 500, nullptr);
}

// The check is due when no date is stored or more than six whole days have passed; text without
// two dashes gives -1 and is never due. Today's date is stored as soon as the check is due, before
// it runs, so a failed check still waits another week.
bool CMainFrame::ScheduleUpdateCheck() {
  CString stored = CAppSettings().GetString(L"Updater\\Date", L"last_updater", L"");
  bool due = stored.IsEmpty() || DaysSinceStoredDate(stored) > 6;
  if (!due) return false;
  wchar_t today[32] = {};
  time_t now = time(nullptr);
  wcsftime(today, 32, L"%Y-%m-%d", localtime(&now));
  CAppSettings().WriteString(L"Updater\\Date", L"last_updater", today);
  return true;
}

// Default runs for every timer. Only the update timer is handled, and it is killed so it fires
// once.
void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  Default();
  if (nIDEvent != kUpdateTimer) return;
  KillTimer(kUpdateTimer);
  m_pUpdateThread = AfxBeginThread(UpdateCheckThread, this);
}

// Runs off the interface thread. When CheckForUpdate succeeds, m_pUpdateInfo is replaced and
// posted for OnUpdatePrompt; otherwise nothing is posted.
UINT CMainFrame::UpdateCheckThread(LPVOID pParam) {
  auto* frame = static_cast<CMainFrame*>(pParam);
  CString url, md5, version, size;
  if (!CheckForUpdate(url, md5, version, size)) return 0;
  delete frame->m_pUpdateInfo;
  frame->m_pUpdateInfo = new UpdateInfo{url, md5, version, size};
  ::PostMessageW(frame->m_hWnd, WM_QND_UPDATE_PROMPT, 0, reinterpret_cast<LPARAM>(frame->m_pUpdateInfo));
  return 0;
}

// Ids 23 and 24 are the Portuguese rows of the language table and 6 is Chinese-Simplified.
// SetTitle also sets the base title that OnUpdateFrameTitle uses.
void CMainFrame::UpdateWindowTitle() {
  WORD lang = GetSavedLanguageId();
  LPCWSTR title = (lang == 23 || lang == 24) ? kTitlePortuguese : (lang == 6 ? kTitleChinese : kTitleEnglish);
  SetWindowText(title);
  SetTitle(title);
}

// The messages mapped here skip the class library's handlers. The message being handled is re-read
// from the thread state and passed to DefWindowProcW with its parameters.
LRESULT CMainFrame::OnPassToDefault(WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, AfxGetThreadState()->m_lastSentMsg.message, wParam, lParam);
}

// The home page covers the client area and shows only when there are no tabs; the separator shows
// only when there are.
void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CMDIFrameWndEx::OnSize(nType, cx, cy);
  LayoutCaption(nType, cx, cy);
  bool tabs = m_pTabBar != nullptr && m_pTabBar->GetCount() > 0;
  if (m_wndHomePage.m_hWnd != nullptr) {
    CRect client;
    GetClientRect(&client);
    m_wndHomePage.MoveWindow(&client, TRUE);
    if (!tabs) {
      m_wndHomePage.ShowWindow(SW_SHOW);
      m_wndHomePage.BringWindowToTop();
    } else {
      m_wndHomePage.ShowWindow(SW_HIDE);
    }
  }
  if (m_rebar.m_hWnd != nullptr) {
    m_rebar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    m_toolPane.RecalcLayout();
    m_toolPane.Invalidate();
  }
  PlaceSeparatorStrip(tabs);
}

// A 2-pixel strip along the top edge of the MDI client, converted to frame coordinates.
void CMainFrame::PlaceSeparatorStrip(bool show) {
  if (m_separator.m_hWnd == nullptr || m_hWndMDIClient == nullptr) return;
  CRect rc;
  ::GetWindowRect(m_hWndMDIClient, &rc);
  rc.bottom = rc.top + 2;
  ScreenToClient(&rc);
  m_separator.MoveWindow(&rc, TRUE);
  if (show) {
    m_separator.ShowWindow(SW_SHOW);
    m_separator.BringWindowToTop();
  } else {
    m_separator.ShowWindow(SW_HIDE);
  }
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // Only while the home page shows is the bare title set directly. The current text is compared
  // first, so an unchanged title is not sent again.
  bool home = m_wndHomePage.m_hWnd != nullptr && m_wndHomePage.IsWindowVisible();
  if (!home || !(GetStyle() & FWS_ADDTOTITLE)) {
    CMDIFrameWndEx::OnUpdateFrameTitle(bAddToTitle);
    return;
  }
  // The system's MDI frame adds a maximised child's name to every text it is given: the bare title
  // goes to the window itself.
  CString title = GetTitle(), current;
  GetWindowText(current);
  if (current != title) ::DefWindowProcW(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.GetString()));
}

// Showing rebuilds the recent list and checks the home button. Hiding unchecks it and repaints the
// caption. The separator always takes the opposite state to the home page.
void CMainFrame::ShowHomePage(int show) {
  CSkinWidget* home = FindCaptionWidget(ID_CAPTION_HOME);
  if (show) {
    if (m_wndHomePage.m_hWnd != nullptr) {
      m_wndHomePage.RebuildRecentList();
      m_wndHomePage.ShowWindow(SW_SHOW);
      m_wndHomePage.BringWindowToTop();
    }
    if (home != nullptr) home->SetChecked(TRUE);
  } else {
    if (m_wndHomePage.m_hWnd != nullptr) m_wndHomePage.ShowWindow(SW_HIDE);
    if (home != nullptr) home->SetChecked(FALSE);
    PaintCaption();
  }
  PlaceSeparatorStrip(!show);
  OnUpdateFrameTitle(TRUE);
}

// Activation goes through WM_MDIACTIVATE sent to the MDI client, as the system MDI expects.
void CMainFrame::ActivateChild(CWnd* pChild) {
  if (pChild == nullptr || m_hWndMDIClient == nullptr) return;
  ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pChild->m_hWnd), 0);
}

// Hides the frame of each document's first view, and first tells the application that each
// CQuandorDoc is deactivated. Documents with no view are skipped. The frames stay alive.
void CMainFrame::HideDocumentFrames() {
  CWinApp* app = AfxGetApp();
  CQuandorApp* qapp = QndGetApp();
  POSITION tpos = app->GetFirstDocTemplatePosition();
  while (tpos != nullptr) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(tpos);
    POSITION dpos = tmpl->GetFirstDocPosition();
    while (dpos != nullptr) {
      CDocument* doc = tmpl->GetNextDoc(dpos);
      POSITION vpos = doc->GetFirstViewPosition();
      CView* view = vpos != nullptr ? doc->GetNextView(vpos) : nullptr;
      if (view == nullptr) continue;
      if (qapp != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc))) qapp->NotifyDocDeactivated(static_cast<CQuandorDoc*>(doc));
      if (CFrameWnd* frame = view->GetParentFrame()) frame->ShowWindow(SW_HIDE);
    }
  }
}

// ---- document tabs ---------------------------------------------------------------------------------

void CMainFrame::AddDocumentTab(CFrameWnd* pFrame) {
  // Only CChildFrame windows get tabs, and each gets at most one.
  if (m_pTabBar == nullptr || pFrame == nullptr || !pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return;
  if (m_pTabBar->FindTab(static_cast<CChildFrame*>(pFrame)) >= 0) return;
  m_pTabBar->AddTab(static_cast<CChildFrame*>(pFrame));
  PlaceSeparatorStrip(true);
  PaintCaption();
}

void CMainFrame::SelectDocumentTab(CFrameWnd* pFrame) {
  if (m_pTabBar == nullptr || pFrame == nullptr || !pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return;
  m_pTabBar->SelectByWindow(static_cast<CChildFrame*>(pFrame));
  PaintCaption();
}

void CMainFrame::SetTabCloseFlag(CFrameWnd* pFrame, int flag) {
  if (m_pTabBar == nullptr || pFrame == nullptr || !pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return;
  int index = m_pTabBar->FindTab(static_cast<CChildFrame*>(pFrame));
  // A frame with no tab is ignored, because FindTab returns a negative index.
  if (index >= 0) m_pTabBar->GetAt(index)->closePending = flag;
}

// The tab text is the window's title text, or name when that is empty. An extension ending in
// "pdf" in any case is cut at the last dot, so "report.pdf" becomes "report". Then "[" plus the
// encrypted text plus "]" is added when encrypted, and "*" when modified, e.g. "report*".
void CMainFrame::UpdateTabTitle(const CString& name, int modified, int encrypted, CFrameWnd* pFrame) {
  if (m_pTabBar == nullptr || pFrame == nullptr || !pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return;
  CDocTab* tab = m_pTabBar->GetAt(m_pTabBar->FindTab(static_cast<CChildFrame*>(pFrame)));
  if (tab == nullptr) return;
  CString text = tab->text;
  if (tab->window != nullptr) {
    text = tab->window->GetTitleText();
    if (text.IsEmpty()) text = name;
    int dot = text.ReverseFind(L'.');
    if (dot >= 1 && text.GetLength() >= 3 && text.Right(3).CompareNoCase(L"pdf") == 0) text = text.Left(dot);
  }
  if (encrypted) text += L"[" + GetLangString("Quandor", IDS_ENCRYPTED) + L"]";
  if (modified) text += L"*";
  tab->text = text;
  PaintCaption();
}

void CMainFrame::OnDocumentFrameDestroyed(CFrameWnd* pFrame) {
  if (m_pTabBar == nullptr || pFrame == nullptr || !pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))) return;
  m_pTabBar->OnFrameDestroyed(static_cast<CChildFrame*>(pFrame));
}

// ---- command pane ----------------------------------------------------------------------------------

void CMainFrame::SetPaneCommandTarget(CWnd* pTarget) { m_toolPane.SetCommandTarget(pTarget); }

CString CMainFrame::GetFindText() const {
  CString text;
  m_toolPane.GetFindText(text);
  return text;
}

void CMainFrame::SetFindText(const CString& text) { m_toolPane.SetFindText(text); }

CString CMainFrame::GetPageRangeText() const {
  CString text;
  m_toolPane.GetPageRangeText(text);
  return text;
}

void CMainFrame::SetPageRangeText(const CString& text) { m_toolPane.SetPageRangeText(text); }


// ---- second instance and dropped files -------------------------------------------------------------

BOOL CMainFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) {
  // A second instance's command line: every argument, the program path first, each followed by
  // "|". Only the part between the first and the last bar is opened, and only when it is a file.
  CString text;
  // A block shorter than one wchar_t gives empty text, which has no bars and falls through to the
  // base.
  if (pCopyDataStruct != nullptr && pCopyDataStruct->lpData != nullptr && pCopyDataStruct->cbData >= sizeof(wchar_t)) {
    // The block's own length bounds the text, whether or not the sender ended it with a zero.
    text = CString(static_cast<const wchar_t*>(pCopyDataStruct->lpData),
                   static_cast<int>(pCopyDataStruct->cbData / sizeof(wchar_t)));
    text.ReleaseBuffer();
  }
  int first = text.Find(L'|');
  int last = text.ReverseFind(L'|');
  // "prog.exe|doc.pdf|" yields "doc.pdf". A middle part that starts with '-' goes to the base
  // instead.
  if (first >= 0 && last > first) {
    CString path = text.Mid(first + 1, last - first - 1);
    if (!path.IsEmpty() && path[0] != L'-') {
      AfxGetApp()->OpenDocumentFile(path);
      ShowWindow(SW_SHOWMAXIMIZED);
      UpdateWindow();
      // Posted so that, once the frame has been shown, any modal dialog comes back in front of it.
      PostMessage(WM_QND_MODAL_FORWARD);
      return TRUE;
    }
  }
  return CMDIFrameWndEx::OnCopyData(pWnd, pCopyDataStruct);
}

// ---- a modal dialog stays in front ---------------------------------------------------------------------
// While a modal dialog runs the frame is disabled. Whatever brings the frame forward (a second
// instance handing over a file, a click on the frame, the task bar) brings the dialog with it, or
// the frame would cover the dialog and seem frozen. The dialog is brought forward from a posted
// message, after the activation or move that covered it has finished.

namespace {
struct ModalSearch {
  HWND owner;
  HWND found;
};

// Takes the first visible, enabled window whose owner chain reaches the frame at any depth, and
// stops the enumeration.
BOOL CALLBACK FindOwnedDialog(HWND h, LPARAM lp) {
  auto* search = reinterpret_cast<ModalSearch*>(lp);
  if (!::IsWindowVisible(h) || !::IsWindowEnabled(h)) return TRUE;
  for (HWND o = ::GetWindow(h, GW_OWNER); o != nullptr; o = ::GetWindow(o, GW_OWNER)) {
    if (o == search->owner) {
      search->found = h;
      return FALSE;
    }
  }
  return TRUE;
}
}  // namespace

// Returns null while the frame is enabled, since a modal dialog is assumed only when the frame is
// disabled. The last active popup is tried first, then the thread's windows are searched.
HWND CMainFrame::FindModalDialog() const {
  if (m_hWnd == nullptr || ::IsWindowEnabled(m_hWnd)) return nullptr;
  HWND popup = ::GetLastActivePopup(m_hWnd);
  if (popup != nullptr && popup != m_hWnd && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup)) return popup;
  ModalSearch search = {m_hWnd, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {
// Collects the visible windows owned directly by the frame, in enumeration order.
BOOL CALLBACK CollectOwned(HWND h, LPARAM lp) {
  auto* search = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(lp);
  if (::IsWindowVisible(h) && h != search->first && ::GetWindow(h, GW_OWNER) == search->first) search->second.push_back(h);
  return TRUE;
}
}  // namespace

LRESULT CMainFrame::OnModalForward(WPARAM, LPARAM) {
  HWND dialog = FindModalDialog();
  if (dialog == nullptr) {
    // An enabled frame that a click brought forward: under Wine (no window manager) the windows it
    // owns, a modeless dialog say, can end up behind it, out of reach, where the system keeps them
    // in front of it. They go back in front, in their order, the frame keeping the keyboard.
    std::pair<HWND, std::vector<HWND>> owned = {m_hWnd, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&owned));
    // Raising from the last collected to the first leaves the first collected topmost.
    // SWP_NOACTIVATE keeps the frame active.
    for (auto it = owned.second.rbegin(); it != owned.second.rend(); ++it)
      ::SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return 0;
  }
  // Nothing to do while the dialog is in front and has the keyboard (moving it anyway would upset
  // its hover and focus state).
  bool covered = false;
  // Walks the windows above the dialog in z-order; finding the frame there means the frame covers
  // the dialog.
  for (HWND above = ::GetWindow(dialog, GW_HWNDPREV); above != nullptr && !covered; above = ::GetWindow(above, GW_HWNDPREV))
    covered = above == m_hWnd;
  if (!covered && ::GetForegroundWindow() == dialog) return 0;
  ::SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ::SetForegroundWindow(dialog);
  ::SetActiveWindow(dialog);
  return 0;
}

void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CMDIFrameWndEx::OnActivate(nState, pWndOther, bMinimized);
  // Posted on every activation; when no dialog is found, the handler raises the frame's owned
  // windows instead.
  if (nState != WA_INACTIVE) PostMessage(WM_QND_MODAL_FORWARD);
}

LRESULT CMainFrame::OnWindowPosChanged(WPARAM, LPARAM lParam) {
  LRESULT result = Default();
  auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
  // Only z-order changes while the frame is disabled post the message; a plain move or resize does
  // not.
  if (pos != nullptr && !(pos->flags & SWP_NOZORDER) && !IsWindowEnabled()) PostMessage(WM_QND_MODAL_FORWARD);
  return result;
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // A press on the disabled frame (the system reports it as an error hit) shows the dialog.
  if (nHitTest == static_cast<UINT>(static_cast<WORD>(HTERROR)) &&
      (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
    PostMessage(WM_QND_MODAL_FORWARD);
  }
  return CMDIFrameWndEx::OnSetCursor(pWnd, nHitTest, message);
}

// Extensions are matched case-insensitively against png, jpg, bmp, gif and tiff only. If no file
// matches, the base handles the whole drop.
void CMainFrame::OnDropFiles(HDROP hDropInfo) {
  UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) return;
  CArray<CString, const CString&> images;
  for (UINT i = 0; i < count; ++i) {
    wchar_t path[256] = {};
    ::DragQueryFileW(hDropInfo, i, path, 256);
    CString name(path);
    int dot = name.ReverseFind(L'.');
    // A name with no dot, or only a leading dot, has no extension and is not an image.
    if (dot <= 0) continue;
    CString ext = name.Mid(dot + 1);
    for (LPCWSTR image : {L"png", L"jpg", L"bmp", L"gif", L"tiff"}) {
      if (ext.CompareNoCase(image) == 0) {
        images.Add(name);
        break;
      }
    }
  }
  if (images.GetSize() == 0) {
    CMDIFrameWndEx::OnDropFiles(hDropInfo);  // opens each file as a document
    return;
  }
  // Images go onto the current page of the selected document; the drop's other files and images
  // dropped with no document open are ignored.
  CDocTab* tab = m_pTabBar != nullptr && m_pTabBar->GetCount() > 0 ? m_pTabBar->GetSelectedTab() : nullptr;
  if (CQuandorView* view = tab != nullptr ? ViewOfFrame(tab->window) : nullptr) view->DropImageFiles(images);
  ::DragFinish(hDropInfo);
}

// ---- closing -----------------------------------------------------------------------------------------

void CMainFrame::OnClose() {
  int count = m_pTabBar != nullptr ? m_pTabBar->GetCount() : 0;
  if (count > 0) {
    // Sends ID_FIND_END to the first tab's view before any document is asked about.
    if (CQuandorView* view = ViewOfFrame(m_pTabBar->GetAt(0)->window)) view->OnCmdMsg(ID_FIND_END, CN_COMMAND, nullptr, nullptr);
  }
  // Documents answered with No are closed unsaved: the closing below must not ask about them
  // again. They keep their mark until no Cancel can keep them open any more.
  CArray<CQuandorDoc*, CQuandorDoc*> unsaved;
  // Documents are asked about from the last tab to the first. Pop-up texts are committed before
  // IsModified, so their edits count as changes. Yes saves at once, so a later Cancel leaves
  // earlier documents saved but keeps every document open.
  for (int i = count - 1; i >= 0; --i) {
    CQuandorView* view = ViewOfFrame(m_pTabBar->GetAt(i)->window);
    if (view == nullptr) continue;
    if (CQndEdt_PDFView* page = view->GetPDFView()) page->CommitPopupTexts();
    CQuandorDoc* doc = view->GetDocument();
    if (doc == nullptr || !doc->IsModified()) continue;
    CString text;
    text.Format(GetLangString("Quandor", IDS_SAVE_CHANGED), static_cast<LPCWSTR>(doc->GetTitle()));
    int answer = MessageBox(text, AfxGetApp()->m_pszAppName, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) {
      doc->Save();
    } else {
      unsaved.Add(doc);
    }
  }
  for (int i = 0; i < unsaved.GetSize(); ++i) {
    unsaved[i]->SetModified(0);
    unsaved[i]->SetModifiedFlag(FALSE);
  }
  CMDIFrameWndEx::OnClose();
}

void CMainFrame::OnDestroy() {
  CMDIFrameWndEx::OnDestroy();
  if (m_toolPane.m_hWnd != nullptr) m_toolPane.DestroyWindow();
  if (m_rebar.m_hWnd != nullptr) m_rebar.DestroyWindow();
  if (m_separator.m_hWnd != nullptr) m_separator.DestroyWindow();
  if (m_wndHomePage.m_hWnd != nullptr) m_wndHomePage.DestroyWindow();
  // The program's use of GDI+ ends with the frame.
  CSkinImageCache::ReleaseInstance();
  m_pBackground = nullptr;
}

// ---- full screen ---------------------------------------------------------------------------------

void CMainFrame::EnterFullScreen() {
  // Needs an active child with a view; otherwise nothing changes.
  CMDIChildWnd* child = MDIGetActive();
  if (child == nullptr || child->GetActiveView() == nullptr) return;
  // ExitFullScreen restores this rectangle.
  GetWindowRect(&m_rcSavedWindow);
  POINT centre = {(m_rcSavedWindow.left + m_rcSavedWindow.right) / 2,
                  (m_rcSavedWindow.top + m_rcSavedWindow.bottom) / 2};
  // Uses the monitor nearest the window's centre.
  MONITORINFO info = {sizeof(MONITORINFO)};
  ::GetMonitorInfoW(::MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& monitor = info.rcMonitor;
  SetRedraw(FALSE);
  RECT childRect, client;
  child->GetWindowRect(&childRect);
  GetClientRect(&client);
  CWnd::ClientToScreen(&client);
  // Grows the window by the gaps between its client area and the monitor edges, so the client area
  // reaches those edges. With the window's left at 100, the client's left at 108 and the monitor's
  // left at 0, full.left becomes -8. The top also drops the band above the child window, less 12
  // pixels.
  RECT full = m_rcSavedWindow;
  full.left -= client.left - monitor.left;
  full.top -= (client.top - monitor.top) + (childRect.top - m_rcSavedWindow.top) - 12;
  full.right += monitor.right - client.right;
  full.bottom += monitor.bottom - client.bottom;
  ::InflateRect(&full, 1, 1);
  m_rcFullScreen = full;
  m_bFullScreen = 1;
  // The styles come off before the resize, and SWP_FRAMECHANGED makes the frame's new style take
  // effect.
  child->ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
  ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
  SetWindowPos(nullptr, full.left, full.top, full.right - full.left, full.bottom - full.top + 40,
               SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  // Drawing is held off through the restyle and resize, then everything is repainted once.
  SetRedraw(TRUE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Puts the frame's caption and sizing border back, returns to m_rcSavedWindow, and lays out the
// docked panes again for the restored size.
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
