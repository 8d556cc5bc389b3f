/*
 * Creates dialogs from resource or in-memory templates and runs modal ones in a local message
 * loop. AfxDlgProc looks the new window up among the permanent windows and passes WM_INITDIALOG to
 * OnInitDialog when it is a CDialog. DoModal disables the top-level owner, shows the dialog and
 * loops until EndDialog clears m_bContinueModal. It then hides and destroys the dialog, re-enables
 * the owner and returns the result.
 */
#include "classlib/CDialog.h"

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWinThread.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM) {
  // Every other message returns FALSE, leaving it to the default dialog handling.
  if (nMsg != WM_INITDIALOG) return FALSE;
  CWnd* pWnd = AfxLookupPermanentWnd(hWnd);
  if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CDialog))) return static_cast<CDialog*>(pWnd)->OnInitDialog();
  // TRUE lets the system give the default control the focus.
  return TRUE;
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATEW lpTemplate, HWND hParent) {
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), lpTemplate, hParent, &AfxDlgProc, 0);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  return hWnd != nullptr;
}

namespace {
LPCDLGTEMPLATEW FindDialogTemplate(LPCWSTR name) {
  HINSTANCE hInst = AfxGetResourceHandle();
  HRSRC hRes = ::FindResourceW(hInst, name, reinterpret_cast<LPCWSTR>(RT_DIALOG));
  HGLOBAL hGlobal = hRes ? ::LoadResource(hInst, hRes) : nullptr;
  return hGlobal ? static_cast<LPCDLGTEMPLATEW>(::LockResource(hGlobal)) : nullptr;
}
}  // namespace

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
  m_pParentWnd = pParentWnd;
  LPCDLGTEMPLATEW t = FindDialogTemplate(m_lpszTemplateName);
  if (t == nullptr) return FALSE;
  return CreateFromTemplate(t, pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  return CreateFromTemplate(lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal() {
  // A template given to InitModalIndirect wins over the resource name; the result is -1 when
  // neither yields a template.
  LPCDLGTEMPLATEW t = m_lpDialogTemplate != nullptr ? m_lpDialogTemplate : FindDialogTemplate(m_lpszTemplateName);
  if (t == nullptr) return -1;
  HWND hParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (hParent == nullptr) {
    CWnd* main = AfxGetMainWnd();
    hParent = main ? main->m_hWnd : ::GetActiveWindow();
  }
  while (hParent != nullptr && (::GetWindowLongW(hParent, GWL_STYLE) & WS_CHILD)) hParent = ::GetParent(hParent);
  bool reenable = false;
  // Only an owner that was enabled is disabled and later re-enabled, so a nested modal dialog
  // leaves its already-disabled owner alone.
  if (hParent != nullptr && ::IsWindowEnabled(hParent)) {
    ::EnableWindow(hParent, FALSE);
    reenable = true;
  }
  m_nModalResult = -1;
  m_bContinueModal = true;
  if (CreateFromTemplate(t, hParent)) {
    // OnInitDialog may already have called EndDialog; the dialog is then never shown or looped.
    if (m_bContinueModal) {
      ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
      RunModalLoop();
    }
    if (m_hWnd != nullptr) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_bContinueModal = false;
  if (reenable) ::EnableWindow(hParent, TRUE);
  if (hParent != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hParent);
  DestroyWindow();
  AfxRestoreActivation(hParent);
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  CWinThread* pThread = AfxGetThread();
  MSG msg;
  while (m_bContinueModal && m_hWnd != nullptr) {
    int r = ::GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on error; either ends this loop, and the modal result
    // stays whatever EndDialog set, else -1.
    if (r <= 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave the quit for the outer loop
      break;
    }
    // Without a thread object, pre-translation walks from the dialog's own window.
    BOOL handled = pThread ? pThread->PreTranslateMessage(&msg) : AfxWalkPreTranslateTree(m_hWnd, &msg);
    if (!handled) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  // A modal dialog's loop is woken so it sees the cleared flag; a modeless dialog is only hidden,
  // not destroyed.
  if (m_bContinueModal) {
    m_bContinueModal = false;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the modal loop
  } else if (m_hWnd != nullptr) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages go to IsDialogMessageW, which handles Tab, arrow, Enter and Escape
  // navigation.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd != nullptr &&
      ::IsDialogMessageW(m_hWnd, pMsg)) {
    return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

CDialogEx::CDialogEx() = default;
CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}
CDialogEx::CDialogEx(LPCWSTR lpszTemplateName, CWnd* pParentWnd) : CDialog(lpszTemplateName, pParentWnd) {}
CDialogEx::~CDialogEx() = default;
