/*
 * Shows two password prompts. The open prompt builds its message from a translated format and the
 * file name, and offers the last entry again. The permission prompt starts empty. Each copies the
 * typed text into its m_strPassword only when OK is pressed.
 */
#include "document/OpenPasswordDlg.h"

#include "app/LanguageService.h"
#include "resources/resource.h"

// All four colour messages answer the same white stock brush, so the dialog, its labels, edits and
// buttons paint on white.
BEGIN_MESSAGE_MAP(COpenPasswordDlg, CDialogEx)
  ON_MESSAGE(WM_CTLCOLORDLG, &COpenPasswordDlg::OnCtlColor)
  ON_MESSAGE(WM_CTLCOLORSTATIC, &COpenPasswordDlg::OnCtlColor)
  ON_MESSAGE(WM_CTLCOLOREDIT, &COpenPasswordDlg::OnCtlColor)
  ON_MESSAGE(WM_CTLCOLORBTN, &COpenPasswordDlg::OnCtlColor)
END_MESSAGE_MAP()

COpenPasswordDlg::COpenPasswordDlg(CWnd* pParent) : CDialogEx(IDD_OPEN_PASSWORD, pParent) {}
COpenPasswordDlg::~COpenPasswordDlg() = default;

BOOL COpenPasswordDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // On the first showing m_strPassword is empty; on a retry it holds the earlier entry.
  SetDlgItemText(IDC_PASSWORD_EDIT, m_strPassword);
  CString format = GetLangString("Quandor", IDS_PASSWORD_PROMPT);
  TranslateDialog("Quandor", this, IDD_OPEN_PASSWORD);
  // The format holds one %s; the file name is put in as text, never read as a format.
  CString message;
  int at = format.Find(L"%s");
  // Only the first %s is replaced. For the format "Open %s:" and the name a.pdf, at is 5, which
  // gives "Open " + "a.pdf" + ":". A format without %s is shown as it is.
  message = at < 0 ? format : format.Left(at) + m_strFileName + format.Mid(at + 2);
  SetDlgItemText(IDC_PASSWORD_MESSAGE, message);
  if (CWnd* edit = GetDlgItem(IDC_PASSWORD_EDIT)) {
    edit->SetFocus();
    // A retry shows the previous entry selected, so that what is typed replaces it.
    edit->SendMessage(EM_SETSEL, 0, -1);
  }
  return FALSE;  // the focus is set
}

void COpenPasswordDlg::OnOK() {
  // Read only on OK, so Cancel leaves m_strPassword as it was.
  if (CWnd* edit = GetDlgItem(IDC_PASSWORD_EDIT)) edit->GetWindowText(m_strPassword);
  CDialogEx::OnOK();
}

LRESULT COpenPasswordDlg::OnCtlColor(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}

CPermissionPwdDlg::CPermissionPwdDlg(CWnd* pParent) : CDialogEx(IDD_PERMISSION_PASSWORD, pParent) {}
CPermissionPwdDlg::~CPermissionPwdDlg() = default;

BOOL CPermissionPwdDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, IDD_PERMISSION_PASSWORD);
  CWnd* edit = GetDlgItem(IDC_PERMISSION_PASSWORD_EDIT);
  if (edit != nullptr) {
    // Cleared on each showing, unlike the open prompt, so no earlier entry is offered.
    edit->SetWindowText(L"");
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0, -1);
  }
  return FALSE;
}

void CPermissionPwdDlg::OnOK() {
  if (CWnd* edit = GetDlgItem(IDC_PERMISSION_PASSWORD_EDIT)) edit->GetWindowText(m_strPassword);
  CDialogEx::OnOK();
}
