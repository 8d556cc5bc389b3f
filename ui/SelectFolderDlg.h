// The "Select Folder" dialog: an edit box for a destination folder and a "..." button that opens
// the system folder browser. After IDOK, m_folder holds the text of the box with a trailing
// backslash (empty when the box was empty, which the owner judges). A folder that does not exist
// is refused with a message, and the dialog stays open.
#pragma once
#include "classlib/CDialog.h"

class CSelectFolderDlg : public CDialogEx {
  DECLARE_DYNCREATE(CSelectFolderDlg)

 public:
  explicit CSelectFolderDlg(CWnd* pParent = nullptr);
  ~CSelectFolderDlg() override;

  CString m_initialFolder;  // set by the owner before DoModal
  CString m_folder;         // the result

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnOK() override;
  afx_msg void OnBrowse();

  DECLARE_MESSAGE_MAP()
};

// The system folder browser rooted at the desktop (file-system folders only), with the title and
// owner given. TRUE and the chosen folder in path when the user picked one; FALSE and path
// unchanged otherwise.
int BrowseForFolder(LPCWSTR title, CString& path, CWnd* pOwner);
