#include "app/AboutDlg.h"

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "resources/resource.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}
CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, IDD_ABOUTBOX);
  // The version line: its text followed by the program's file version.
  CWnd* version = GetDlgItem(IDC_ABOUT_VERSION);
  if (version != nullptr && QndGetApp() != nullptr) {
    CString text;
    version->GetWindowText(text);
    version->SetWindowText(text + QndGetApp()->GetFileVersion(TRUE));
  }
  return TRUE;
}
