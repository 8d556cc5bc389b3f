/*
 * Implements the folder dialog and the shell folder browser it opens. OnInitDialog fills the edit
 * box from m_initialFolder, OnBrowse puts a browsed path into the box, and OnOK checks the typed
 * folder on disk before storing it, with a trailing backslash, in m_folder and closing.
 */
#include "ui/SelectFolderDlg.h"

#include <shlobj.h>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "ui/UIFont.h"
#include "resources/resource.h"
#include "ui/SharedHandlers.h"

IMPLEMENT_DYNCREATE(CSelectFolderDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CSelectFolderDlg, CDialogEx)
  ON_COMMAND(IDOK, &CSelectFolderDlg::OnOK)
  ON_COMMAND(IDC_SELECT_FOLDER_BROWSE, &CSelectFolderDlg::OnBrowse)
  ON_WM_CTLCOLOR_WHITE()
END_MESSAGE_MAP()

int BrowseForFolder(LPCWSTR title, CString& path, CWnd* pOwner) {
  LPITEMIDLIST desktop = nullptr;
  // The desktop item list is the browser's root. If it cannot be had, the function returns FALSE
  // before any dialog is shown.
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop)) || desktop == nullptr) return FALSE;
  BROWSEINFOW bi = {};
  bi.hwndOwner = pOwner ? pOwner->m_hWnd : nullptr;
  bi.pidlRoot = desktop;
  bi.lpszTitle = title;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  int result = FALSE;
  // This blocks until the browser closes. A null result means the user cancelled.
  LPITEMIDLIST chosen = ::SHBrowseForFolderW(&bi);
  AfxRestoreActivation(bi.hwndOwner);
  if (chosen != nullptr) {
    wchar_t buffer[MAX_PATH] = {};
    ::SHGetPathFromIDListW(chosen, buffer);
    ::CoTaskMemFree(chosen);
    path = buffer;
    result = TRUE;
  }
  ::CoTaskMemFree(desktop);
  return result;
}

CSelectFolderDlg::CSelectFolderDlg(CWnd* pParent) : CDialogEx(IDD_SELECT_FOLDER, pParent) {}
CSelectFolderDlg::~CSelectFolderDlg() = default;

BOOL CSelectFolderDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_SELECT_FOLDER);
  if (!m_initialFolder.IsEmpty()) SetDlgItemText(IDC_SELECT_FOLDER_EDIT, m_initialFolder);
  return TRUE;
}

void CSelectFolderDlg::OnBrowse() {
  CString path;
  // The browser opens without an owner and is titled with the program's main-frame string.
  if (BrowseForFolder(GetLangString("Quandor", IDR_MAINFRAME), path, nullptr)) {
    SetDlgItemText(IDC_SELECT_FOLDER_EDIT, path);
  }
}

void CSelectFolderDlg::OnOK() {
  CString typed;
  GetDlgItem(IDC_SELECT_FOLDER_EDIT)->GetWindowText(typed);
  // A folder that is not there would be accepted and then written to in vain: the user hears of it
  // and may correct it. An empty box is the owner's to judge.
  DWORD attributes = typed.IsEmpty() ? 0 : ::GetFileAttributesW(typed);
  // Refused when the path does not exist or names a file rather than a folder.
  if (!typed.IsEmpty() && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    CString text;
    text.Format(GetLangString("Quandor", IDS_FOLDER_MISSING), typed.GetString());
    MessageBox(text, GetLangString("Quandor", IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SELECT_FOLDER_EDIT);
    // With lParam TRUE, wParam is taken as the control handle, so focus moves straight back to the
    // edit box.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    return;
  }
  m_folder = typed;
  if (!m_folder.IsEmpty() && m_folder.ReverseFind(L'\\') != m_folder.GetLength() - 1) m_folder += L'\\';
  CDialogEx::OnOK();
}
