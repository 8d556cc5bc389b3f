/*
 * Holds the application object, reachable through AfxGetApp, with its startup, message-loop and
 * shutdown steps. SetCurrentHandles must run first: it records the instance and command line and
 * settles the executable and application names that profile, registry and message-box calls use.
 * Document work goes to a CDocManager made by the first AddDocTemplate, and recent files to a
 * CRecentFileList made by LoadStdProfileSettings; the forwarding calls do nothing or return a
 * neutral value while these are absent. The destructor frees both, along with the printer handles.
 */
#include "classlib/CWinApp.h"

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCommandLineInfo.h"
#include "classlib/CDocManager.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CDocument.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CRecentFileList.h"
#include "classlib/CView.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

namespace {
// Set by the most recently constructed CWinApp and cleared only by that object's destructor.
CWinApp* g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

CWinApp::CWinApp(LPCWSTR lpszAppName) {
  g_pApp = this;
  AfxGetThreadState()->m_pCurrentWinThread = this;
  // The application object is not deleted when its thread ends.
  m_bAutoDelete = FALSE;
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
    // m_pszAppName points into m_strAppName's buffer, so changing the string needs the pointer
    // reset afterwards.
    m_pszAppName = m_strAppName;
  }
}

CWinApp::~CWinApp() {
  delete m_pDocManager;
  delete m_pRecentFileList;
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  if (AfxGetThreadState()->m_pCurrentWinThread == this) AfxGetThreadState()->m_pCurrentWinThread = nullptr;
  if (g_pApp == this) g_pApp = nullptr;
}

void CWinApp::SetCurrentHandles(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow) {
  m_hInstance = hInstance;
  m_lpCmdLine = lpCmdLine;
  m_nCmdShow = nCmdShow;
  m_hThread = ::GetCurrentThread();
  m_nThreadID = ::GetCurrentThreadId();
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(hInstance, path, MAX_PATH);
  // E.g. C:\Apps\Editor.exe gives Editor: Mid after the last backslash, then Left before the last
  // dot; a name whose only dot is at index 0 is kept whole.
  CString exe(path);
  exe = exe.Mid(exe.ReverseFind(L'\\') + 1);
  int dot = exe.ReverseFind(L'.');
  if (dot > 0) exe = exe.Left(dot);
  m_strExeName = exe;
  m_pszExeName = m_strExeName;
  if (m_pszAppName == nullptr) {
    // Without a name from the constructor, the AFX_IDS_APP_TITLE string resource is used, else the
    // executable name.
    if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE)) m_strAppName = m_strExeName;
    m_pszAppName = m_strAppName;
  }
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() {
  if (m_pszAppID != nullptr) {
    // Explicit task-bar identity; the call exists from Windows 7 on.
    typedef HRESULT(WINAPI * SetAppIdFn)(PCWSTR);
    // Looked up at run time so the program still starts where the call is missing; shell32 must
    // already be loaded, since GetModuleHandleW loads nothing.
    HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    SetAppIdFn fn = shell ? reinterpret_cast<SetAppIdFn>(reinterpret_cast<void*>(
                                ::GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))
                          : nullptr;
    if (fn) fn(m_pszAppID);
  }
  // An empty command line is registered as null.
  if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) {
    // Ask the system to restart the program with its command line after a crash or an update.
    ::RegisterApplicationRestart(m_lpCmdLine && *m_lpCmdLine ? m_lpCmdLine : nullptr, 0);
  }
  return TRUE;
}

void AfxOleTermIfInitialised();

int CWinApp::ExitInstance() {
  // The recent-file list is written before OLE shuts down; the result is the wParam in m_msgCur,
  // the exit code when that holds the WM_QUIT that ended the loop.
  SaveStdProfileSettings();
  AfxOleTermIfInitialised();
  return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run() {
  if (m_pMainWnd == nullptr) ::PostQuitMessage(0);  // nothing to show: leave the loop at once
  return CWinThread::Run();
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
  // The profile name copies the application name as it is now, so the constructor or
  // SetCurrentHandles must have set it first; a null key becomes the empty string.
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : L"";
  m_pszRegistryKey = m_strRegistryKey;
  m_strProfileName = m_pszAppName ? m_pszAppName : L"";
  m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  // A missing resource leaves key empty, and the empty key is still set.
  key.LoadString(nIDRegistryKey);
  SetRegistryKey(key);
}

void CWinApp::SetAppID(LPCWSTR lpszAppID) {
  m_strAppID = lpszAppID ? lpszAppID : L"";
  // A null argument keeps m_pszAppID null, which makes InitInstance skip the task-bar call; an
  // empty string stays non-null.
  m_pszAppID = lpszAppID ? m_strAppID.GetString() : nullptr;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // Does nothing for a size of 0 or when the list already exists, so a second call cannot change
  // its size; entries use the "Recent File List" section with keys built from "File%d".
  if (nMaxMRU == 0 || m_pRecentFileList != nullptr) return;
  m_pRecentFileList = new CRecentFileList(0, L"Recent File List", L"File%d", static_cast<int>(nMaxMRU));
  m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->WriteList();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  // The manager is created on the first template.
  if (m_pDocManager == nullptr) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

// Expects a pos from GetFirstDocTemplatePosition, which is null without a manager, so a loop that
// stops at null never reaches this call without one.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return m_pDocManager->GetNextDocTemplate(pos); }

CDocument* CWinApp::OpenDocumentFile(LPCWSTR lpszFileName, BOOL bAddToMRU) {
  return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName, bAddToMRU) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCWSTR lpszPathName) {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->Add(lpszPathName);
}

// With no manager there is nothing to save, so TRUE lets closing go on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  if (m_pDocManager) m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0; }

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) return;
  // argv[0], the program, is skipped; a leading - or / marks a flag and is stripped. E.g. app.exe
  // /p doc.txt gives ParseParam("p", TRUE, FALSE), then ("doc.txt", FALSE, TRUE).
  for (int i = 1; i < argc; ++i) {
    LPCWSTR param = argv[i];
    BOOL bFlag = param[0] == L'-' || param[0] == L'/';
    if (bFlag) ++param;
    rCmdInfo.ParseParam(param, bFlag, i == argc - 1);
  }
  ::LocalFree(argv);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  // TRUE lets startup go on; FALSE tells the caller to end the program.
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      // Success means a main window exists after the new document was made.
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrintTo:
    case CCommandLineInfo::FilePrint: {
      // Open, print through the document's frame, close, and end the program.
      CDocument* pDoc = OpenDocumentFile(rCmdInfo.m_strFileName);
      if (pDoc != nullptr) {
        POSITION pos = pDoc->GetFirstViewPosition();
        CView* pView = pDoc->GetNextView(pos);
        // SendMessageW returns only after the print command is handled, so printing ends before
        // the document closes.
        if (pView != nullptr) ::SendMessageW(pView->m_hWnd, WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        pDoc->OnCloseDocument();
      }
      return FALSE;
    }
    case CCommandLineInfo::AppUnregister:
      UnregisterShellFileTypes();
      return FALSE;
    case CCommandLineInfo::AppRegister:
      return FALSE;  // the caller registered what it wanted; the program ends
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
    default:
      return TRUE;
  }
}

void CWinApp::EnableShellOpen() { m_bShellOpenEnabled = true; }

// With bFreeOld, old handles are freed unless they are the ones passed in, so reselecting the
// current printer keeps its memory; the application then holds the new handles and frees them in
// its destructor.
void CWinApp::SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld) {
  if (bFreeOld) {
    if (m_hDevNames != nullptr && m_hDevNames != hDevNames) ::GlobalFree(m_hDevNames);
    if (m_hDevMode != nullptr && m_hDevMode != hDevMode) ::GlobalFree(m_hDevMode);
  }
  m_hDevNames = static_cast<HGLOBAL>(hDevNames);
  m_hDevMode = static_cast<HGLOBAL>(hDevMode);
}

void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
  if (m_pDocManager) m_pDocManager->RegisterShellFileTypes(bCompat);
}

void CWinApp::UnregisterShellFileTypes() {
  if (m_pDocManager) m_pDocManager->UnregisterShellFileTypes();
}

int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT) {
  CWnd* pMain = m_pMainWnd;
  // The main window owns the box only while it exists and is enabled; otherwise the box has no
  // owner.
  HWND owner = pMain && pMain->m_hWnd && ::IsWindowEnabled(pMain->m_hWnd) ? pMain->m_hWnd : nullptr;
  return AfxShowMessageBox(owner, lpszPrompt, m_pszAppName ? m_pszAppName : L"", nType);
}

void CWinApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
  if (m_pDocManager) m_pDocManager->OnFileOpen();
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (m_pRecentFileList == nullptr) return FALSE;
  // Maps the command id to a list index, e.g. ID_FILE_MRU_FILE1 + 2 gives 2; an id below the first
  // wraps in the unsigned subtraction, comes out negative after the cast, and is rejected.
  int nIndex = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize()) return FALSE;
  // An entry that fails to open is dropped from the list; TRUE still reports the command as
  // handled.
  if (OpenDocumentFile((*m_pRecentFileList)[nIndex]) == nullptr) m_pRecentFileList->Remove(nIndex);
  return TRUE;
}

void CWinApp::OnAppExit() {
  // Closing goes through WM_CLOSE so the main window's own close handling runs.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}
