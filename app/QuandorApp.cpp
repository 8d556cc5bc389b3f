// The application object: construction, start-up, shutdown and its own commands.
#include "app/QuandorApp.h"

#include <cstddef>
#include <new>
#include <vector>

#include "app/AboutDlg.h"
#include "app/AppSettings.h"
#include "app/ChildFrm.h"
#include "app/FontManager.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/MultiDocTemplate.h"
#include "app/StartupTrace.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCommandLineInfo.h"
#include "classlib/CRecentFileList.h"
#include "pages/DynamicPreviewWnd.h"
#include "document/HandTool.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "app/BasePageHandler.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/HttpClient.h"
#include "services/TextConvert.h"
#include "services/WebSettings.h"

BEGIN_MESSAGE_MAP(CQuandorApp, CWinAppEx)
  ON_COMMAND(ID_APP_ABOUT, &CQuandorApp::OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CQuandorApp::OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {
UINT StartupPingThread(LPVOID pApp) {
  static_cast<CQuandorApp*>(pApp)->SendStartupReport();
  return 0;
}
}  // namespace

CQuandorApp* QndGetApp() { return static_cast<CQuandorApp*>(AfxGetApp()); }

IQndEdt_AppServices* QndGetAppServices() {
  CQuandorApp* app = QndGetApp();
  return app;
}

CQuandorApp::CQuandorApp() : CWinAppEx(TRUE) {
  m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART_ASPECTS;
  SetAppID(QUANDOR_APP_ID);
  for (int& v : m_annotTypeValues) v = -1;
}

CQuandorApp::~CQuandorApp() = default;

namespace {

// Whether the window is an edit box (an edit control, also the field of a combo box).
bool IsEditBox(HWND window) {
  wchar_t cls[16] = {};
  return window != nullptr && ::GetClassNameW(window, cls, 16) > 0 && _wcsicmp(cls, L"Edit") == 0;
}

}  // namespace

// Ctrl+A, C, V and X typed into an edit box select, copy, paste and cut in that box: the
// document's accelerators for the same keys would select or copy page content instead, whatever
// box the user types in (the find box, the font size box, the page box, a dialog's text boxes).
// The edit control copies, pastes and cuts on its own; selecting all is done here.
BOOL CQuandorApp::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && IsEditBox(pMsg->hwnd) && (::GetKeyState(VK_CONTROL) & 0x8000) != 0 &&
      (::GetKeyState(VK_MENU) & 0x8000) == 0 && (::GetKeyState(VK_SHIFT) & 0x8000) == 0) {
    if (pMsg->wParam == 'A') {
      ::SendMessageW(pMsg->hwnd, EM_SETSEL, 0, -1);
      return TRUE;
    }
    if (pMsg->wParam == 'C' || pMsg->wParam == 'V' || pMsg->wParam == 'X') {
      ::TranslateMessage(pMsg);
      ::DispatchMessageW(pMsg);
      return TRUE;
    }
  }
  return CWinAppEx::PreTranslateMessage(pMsg);
}

BOOL CQuandorApp::InitInstance() {
  StartupMark("start of InitInstance");
  INITCOMMONCONTROLSEX icc = {8, 0xFF};
  ::InitCommonControlsEx(&icc);
  CWinAppEx::InitInstance();
  AfxInitRichEdit();
  RegisterDynamicPreviewClass();
  StartupMark("common controls, rich edit");

  ResetState();
  m_pFontManager = nullptr;
  m_bCoreLoaded = PDF_LoadSDK() != 0;
  StartupMark("core loaded");

  m_pDefaultTool = nullptr;
  CreateDefaultToolAndBaseHandler();
  CreateModules();
  StartupMark("modules");

  EnableTaskbarInteraction(TRUE);
  SetRegistryKey(L"Quandor");
  LoadStdProfileSettings(5);
  // Until the user unpins it, the page and zoom bar shows: a new user finds the page and zoom
  // controls without having to find them by moving the mouse over the page's lower edge.
  m_bAlwaysShowFloatBar = CAppSettings().GetInt(L"ViewHistory", L"AlwaysShowFloatBar", 1);

  HDC screen = ::GetDC(nullptr);
  m_fScaleX = static_cast<float>(::GetDeviceCaps(screen, LOGPIXELSX)) / 96.0f;
  m_fScaleY = static_cast<float>(::GetDeviceCaps(screen, LOGPIXELSY)) / 96.0f;
  ::ReleaseDC(nullptr, screen);

  StartupMark("settings");
  AfxOleInit();
  StartupMark("OLE");
  InitContextMenuManager();
  InitKeyboardManager();
  InitTooltipManager();
  CMFCToolTipInfo tooltipParams;
  tooltipParams.m_bVislManagerTheme = TRUE;
  GetTooltipManager()->SetTooltipParams(AFX_TOOLTIP_TYPE_ALL, RUNTIME_CLASS(CMFCToolTipCtrl), &tooltipParams);

  // A template that cannot be made ends start-up (the program then ends without a message).
  CQndEdt_MultiDocTemplate* pTemplate = new (std::nothrow) CQndEdt_MultiDocTemplate(
      IDR_PDFTYPE, RUNTIME_CLASS(CQuandorDoc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQuandorView));
  if (pTemplate == nullptr) return FALSE;
  AddDocTemplate(pTemplate);

  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister) {
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);
    ProcessShellCommand(cmdInfo);
    return FALSE;  // registered; the program ends
  }

  if (CheckSingleInstance()) return FALSE;

  // No document is made at start-up when no file is named. Other shell commands (unregister,
  // print) keep their meaning.
  if (cmdInfo.m_strFileName.IsEmpty() && cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew) {
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
  }

  InitLanguage();
  StartupMark("language");

  CMainFrame* pMainFrame = new CMainFrame;
  if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    return FALSE;  // the frame has destroyed itself
  }
  m_pMainWnd = pMainFrame;
  pMainFrame->DragAcceptFiles(TRUE);
  StartupMark("main frame");

  EnableShellOpen();
  RegisterShellFileTypes(TRUE);
  CreateUIFont();
  LoadViewHistory();
  StartupMark("shell types, UI font, view history");

  if (!ProcessShellCommand(cmdInfo)) return FALSE;
  StartupMark("document opened");

  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  StartupMark("main window shown");

  // Started suspended only to keep the thread object: at exit a finished thread's object is
  // deleted, a running one is abandoned.
  m_hStartupCounted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_pStartupThread = AfxBeginThread(&StartupPingThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (m_pStartupThread != nullptr) {
    m_pStartupThread->m_bAutoDelete = FALSE;
    m_pStartupThread->ResumeThread();
  }
  return TRUE;
}

int CQuandorApp::ExitInstance() {
  if (m_bViewHistoryLoaded) SaveViewHistory();
  delete m_pFontManager;
  m_pFontManager = nullptr;
  if (m_uiFont.GetSafeHandle() != nullptr) m_uiFont.DeleteObject();
  Shutdown();
  UnregisterDynamicPreviewClass();
  if (m_bCoreLoaded) {
    // The language texts are a core object: they go before the core does.
    ResetLanguageService();
    PDF_UnLoadSDK();
    m_bCoreLoaded = false;
  }
  if (m_hInstanceMutex != nullptr) {
    ::CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
  }
  if (m_pStartupThread != nullptr) {
    // The start is counted even when the program is closed at once: the count is a settings
    // write and is waited for. The report itself never is: one still on its way is left to the
    // end of the process.
    if (m_hStartupCounted != nullptr) ::WaitForSingleObject(m_hStartupCounted, INFINITE);
    if (::WaitForSingleObject(m_pStartupThread->m_hThread, 0) == WAIT_OBJECT_0) delete m_pStartupThread;
    m_pStartupThread = nullptr;
  }
  if (m_hStartupCounted != nullptr) {
    ::CloseHandle(m_hStartupCounted);
    m_hStartupCounted = nullptr;
  }
  return CWinAppEx::ExitInstance();
}

void CQuandorApp::PreLoadState() {
  CString name;
  name.LoadString(IDS_EDIT_MENU);
  if (GetContextMenuManager() != nullptr) GetContextMenuManager()->AddMenu(name, IDR_POPUP_EDIT);
}

void CQuandorApp::CreateDefaultToolAndBaseHandler() {
  m_pDefaultTool = new CHandTool;
  m_pDefaultTool->SetHost(this);
  AddTool(m_pDefaultTool);
  m_pBasePageHandler = new CBasePageHandler;
  AddPageHandler(m_pBasePageHandler);
  SetCurrentTool(m_pDefaultTool, 1);
}

void CQuandorApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}

BOOL CQuandorApp::OnOpenRecentFile(UINT nID) {
  int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  if (m_pRecentFileList != nullptr && index >= 0 && index < m_pRecentFileList->GetSize()) {
    CString path = (*m_pRecentFileList)[index];
    if (CWinApp::OpenDocumentFile(path) == nullptr) m_pRecentFileList->Remove(index);
  }
  return TRUE;
}

void CQuandorApp::GetDpiScale(float* x, float* y) {
  if (x) *x = m_fScaleX;
  if (y) *y = m_fScaleY;
}

CString CQuandorApp::GetFileVersion(BOOL withBuild) { return GetFileVersionString(withBuild); }

BOOL CQuandorApp::IsUserAdmin() {
  BOOL isAdmin = FALSE;
  if (!::ImpersonateSelf(SecurityImpersonation)) return FALSE;
  HANDLE token = nullptr;
  if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    if (::GetLastError() != ERROR_NO_TOKEN || !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
      token = nullptr;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (token != nullptr && ::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                                     0, 0, 0, 0, 0, &admins)) {
    const DWORD kRead = 1, kWrite = 2;
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(admins) - sizeof(DWORD);
    std::vector<BYTE> aclBuf(aclSize);
    PACL acl = reinterpret_cast<PACL>(aclBuf.data());
    SECURITY_DESCRIPTOR sd;
    GENERIC_MAPPING mapping = {kRead, kWrite, 0, kRead | kWrite};
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof(privileges), granted = 0;
    BOOL status = FALSE;
    if (::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        ::InitializeAcl(acl, aclSize, ACL_REVISION2) &&
        ::AddAccessAllowedAce(acl, ACL_REVISION2, kRead | kWrite, admins) &&
        ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) && ::SetSecurityDescriptorGroup(&sd, admins, FALSE) &&
        ::SetSecurityDescriptorOwner(&sd, admins, FALSE) && ::IsValidSecurityDescriptor(&sd) &&
        ::AccessCheck(&sd, token, kRead, &mapping, &privileges, &privilegesSize, &granted, &status)) {
      isAdmin = status;
    }
    ::FreeSid(admins);
  }
  if (token != nullptr) ::CloseHandle(token);
  ::RevertToSelf();
  return isAdmin;
}

int CQuandorApp::RunElevated(LPCWSTR parameters, BOOL runIfAdmin) {
  wchar_t exe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(&version);
#pragma GCC diagnostic pop
  if (IsUserAdmin()) {
    if (runIfAdmin) ::ShellExecuteW(nullptr, nullptr, exe, parameters, nullptr, SW_SHOWNORMAL);
    return 1;
  }
  if (version.dwMajorVersion >= 6) {
    HKEY key = nullptr;
    DWORD enableLua = 0, size = sizeof(enableLua), type = 0;
    bool read = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                0, KEY_READ, &key) == ERROR_SUCCESS &&
                ::RegQueryValueExW(key, L"EnableLUA", nullptr, &type, reinterpret_cast<BYTE*>(&enableLua), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD;
    if (key != nullptr) ::RegCloseKey(key);
    if (!read || enableLua == 0) return 0;
  }
  ::ShellExecuteW(nullptr, L"runas", exe, parameters, nullptr, SW_SHOWNORMAL);
  return 1;
}

DEVMODEW* CQuandorApp::LockPrinterDevMode() {
  return m_hDevMode ? static_cast<DEVMODEW*>(::GlobalLock(m_hDevMode)) : nullptr;
}

CString CQuandorApp::GetPrinterDeviceName() {
  CString name;
  if (m_hDevNames == nullptr) return name;
  DEVNAMES* names = static_cast<DEVNAMES*>(::GlobalLock(m_hDevNames));
  if (names != nullptr) {
    name = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
    ::GlobalUnlock(m_hDevNames);
  }
  return name;
}

void CQuandorApp::SetAlwaysShowFloatBar(int on) {
  CAppSettings().WriteInt(L"ViewHistory", L"AlwaysShowFloatBar", on);
  m_bAlwaysShowFloatBar = on;
}

int CQuandorApp::CheckSingleInstance() {
  ::SetLastError(0);
  m_hInstanceMutex = ::CreateMutexW(nullptr, FALSE, QUANDOR_APP_ID);
  if (::GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  m_bOtherInstance = 1;
  HWND other = ::FindWindowW(QUANDOR_MAIN_WND_CLASS, nullptr);
  if (other == nullptr) return 1;
  // Every argument, the program path first, each followed by "|".
  CString text;
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    text += argv[i];
    text += L"|";
  }
  if (argv != nullptr) ::LocalFree(argv);
  COPYDATASTRUCT cds = {};
  cds.dwData = 0;
  cds.cbData = static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t));
  cds.lpData = const_cast<wchar_t*>(text.GetString());
  ::SendMessageW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  ::ShowWindow(other, SW_SHOW);
  ::BringWindowToTop(other);
  ::SetForegroundWindow(other);
  return 1;
}

void CQuandorApp::CreateUIFont() {
  if (m_uiFont.GetSafeHandle() != nullptr) return;
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);  // 500: without the padded border
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0);
  LOGFONTW lf = ncm.lfCaptionFont;
  UINT acp = ::GetACP();
  if (acp != 936 && acp != 950 && acp != 932 && acp != 949) {
    ZeroMemory(lf.lfFaceName, sizeof(lf.lfFaceName));
    lstrcpynW(lf.lfFaceName, L"Segoe UI", LF_FACESIZE);
  }
  m_uiFont.CreateFontIndirect(&lf);
}

void CQuandorApp::LoadViewHistory() {
  m_viewHistory.Load();
  m_bViewHistoryLoaded = true;
}

void CQuandorApp::SaveViewHistory() { m_viewHistory.Save(); }

void CQuandorApp::SendStartupReport() {
  // Counted before anything is sent, whatever becomes of the report.
  CAppSettings settings;
  int count = settings.GetInt(L"Startup\\Record", L"StartupTimes", 0) + 1;
  settings.WriteInt(L"Startup\\Record", L"StartupTimes", count);
  if (m_hStartupCounted != nullptr) ::SetEvent(m_hStartupCounted);
  int openType = count > 1 ? 2 : 1;
  CString mac = GetMacAddress();
  CString language = GetLanguageCode(GetUILanguageId());
  CString signedText;
  signedText.Format(L"%s/Tolmark/%s/%d/%s", static_cast<LPCWSTR>(StartupReportSalt()), static_cast<LPCWSTR>(language),
                    openType, static_cast<LPCWSTR>(mac));
  CStringA bytes = WideToUtf8(signedText);
  unsigned char digest[16];
  DERIR_MD5(reinterpret_cast<const unsigned char*>(bytes.GetString()), static_cast<uint32_t>(bytes.GetLength()), digest);
  CString signature;
  for (unsigned char b : digest) signature.AppendFormat(L"%.2x", b);
  CString url;
  url.Format(L"%s/opentrack.html?name=Tolmark&lang=%s&opentype=%d&mac=%s&sign=%s",
             static_cast<LPCWSTR>(TrackingSiteBase()), static_cast<LPCWSTR>(UrlEncode(language)), openType,
             static_cast<LPCWSTR>(UrlEncode(mac)), static_cast<LPCWSTR>(signature));
  CStringA reply;
  HttpGetJson(url, CString(), reply, nullptr);
}
