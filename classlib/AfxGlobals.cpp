/*
 * Implements process-wide class-library services on top of Win32. Handles fall back step by step:
 * the resource handle to the instance handle, then to the executable's module. Every message box
 * ends in AfxShowMessageBox, which calls AfxRestoreActivation once the box closes. OLE start-up is
 * tracked in a flag so that teardown undoes only a start-up that worked. Window-class names are
 * kept in a set that outlives every class registered under them.
 */
#include "classlib/AfxGlobals.h"

#include <richedit.h>

#include <mutex>
#include <set>
#include <string>

#include "AfxState.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"

namespace {
// Null until AfxSetResourceHandle is called; null means "use the instance handle".
HINSTANCE g_hResource = nullptr;
bool g_bOleInitialised = false;
}  // namespace

CWinThread* AfxGetThread() { return AfxGetThreadState()->m_pCurrentWinThread; }

HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = AfxGetApp();
  // Before SetCurrentHandles has run, or with no application object, the executable's own module
  // handle is used.
  return app && app->m_hInstance ? app->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstance) { g_hResource = hInstance; }

CWnd* AfxGetMainWnd() {
  CWinThread* t = AfxGetThread();
  // A thread's own main window comes before the application's.
  if (t != nullptr && t->m_pMainWnd != nullptr) return t->m_pMainWnd;
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp) {
  CWinApp* app = AfxGetApp();
  if (app != nullptr) return app->DoMessageBox(lpszText, nType, nIDHelp);
  // Without an application there is no owner and the caption is empty.
  return AfxShowMessageBox(nullptr, lpszText, L"", nType);
}

int AfxShowMessageBox(HWND hWndOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  // Without an owner, the window that was active before the box gets the activation back.
  HWND back = hWndOwner != nullptr ? hWndOwner : ::GetActiveWindow();
  int result = ::MessageBoxW(hWndOwner, lpszText, lpszCaption, nType);
  AfxRestoreActivation(back);
  return result;
}

void AfxRestoreActivation(HWND hWnd) {
  HWND window = hWnd != nullptr ? ::GetAncestor(hWnd, GA_ROOT) : nullptr;
  if (window == nullptr || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) return;
  HWND front = ::GetForegroundWindow();
  if (front == window) return;
  // No foreground window, or the desktop window holding it, means the activation was lost, so it
  // is given back.
  if (front != nullptr && front != ::GetDesktopWindow()) {
    // A window of another program, or a shown one of ours (another dialog), keeps the activation.
    DWORD process = 0;
    ::GetWindowThreadProcessId(front, &process);
    // Only a hidden window of this process counts as lost activation and is overridden.
    if (process != ::GetCurrentProcessId() || ::IsWindowVisible(front)) return;
  }
  ::SetForegroundWindow(window);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // A help ID of zero is replaced by the prompt's ID.
  return AfxMessageBox(text, nType, nIDHelp ? nIDHelp : nIDPrompt);
}

BOOL AfxOleInit() {
  HRESULT hr = ::OleInitialize(nullptr);
  if (SUCCEEDED(hr)) g_bOleInitialised = true;
  return SUCCEEDED(hr);
}

// Called by CWinApp::ExitInstance.
void AfxOleTermIfInitialised() {
  if (g_bOleInitialised) {
    // The flag is cleared first, so a second call does nothing.
    g_bOleInitialised = false;
    ::OleUninitialize();
  }
}

BOOL AfxInitRichEdit() {
  // The static local loads the library on the first call only. Later calls reuse the handle, and
  // the library is never freed.
  static HMODULE h = ::LoadLibraryW(L"riched32.dll");
  return h != nullptr;
}

BOOL AfxInitRichEdit2() {
  static HMODULE h = ::LoadLibraryW(L"riched20.dll");
  return h != nullptr;
}

BOOL AfxRegisterClass(WNDCLASSW* lpWndClass) {
  WNDCLASSW existing;
  // An existing class of that name counts as success, whatever its attributes.
  if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  return ::RegisterClassW(lpWndClass) != 0;
}

LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // Names are kept for the life of the process: the class stays registered under them.
  static std::mutex lock;
  static std::set<std::wstring> names;
  wchar_t name[96];
  // The same instance, style, cursor, brush and icon always give the same name, so repeated calls
  // reuse one class.
  _snwprintf(name, 96, L"Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
             static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  // _snwprintf leaves a truncated string unterminated, so the last character is forced to zero.
  name[95] = 0;
  std::lock_guard<std::mutex> guard(lock);
  // insert returns the existing element on a duplicate. Nodes are never erased, so the returned
  // c_str stays valid for the whole process.
  const std::wstring& stored = *names.insert(name).first;
  WNDCLASSW wc = {};
  wc.style = nClassStyle;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = stored.c_str();
  AfxRegisterClass(&wc);
  return stored.c_str();
}

CString AfxGetModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A zero result or a full buffer, which may mean a truncated path, gives an empty string.
  if (n == 0 || n >= MAX_PATH) return CString();
  CString folder(path);
  // "C:\app\Tolmark.exe" becomes "C:\app\". With no backslash, ReverseFind returns -1 and the
  // result is empty.
  return folder.Left(folder.ReverseFind(L'\\') + 1);
}
