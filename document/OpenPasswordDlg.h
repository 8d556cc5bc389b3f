// The prompt for the password of an encrypted PDF file that is being opened, and the prompt for
// the permission password of an open document. They only ask: the caller hands the password to
// the core, decides what a wrong one means and retries.
#pragma once
#include "classlib/CDialog.h"

class COpenPasswordDlg : public CDialogEx {
 public:
  explicit COpenPasswordDlg(CWnd* pParent = nullptr);  // null: the main window
  ~COpenPasswordDlg() override;

  // The file name shown in the message (without its folder).
  void SetFileName(const CString& name) { m_strFileName = name; }

  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strFileName;
  // The typed password after IDOK; shown again (masked) when the same prompt is shown once more.
  CString m_strPassword;

 protected:
  afx_msg LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

class CPermissionPwdDlg : public CDialogEx {
 public:
  explicit CPermissionPwdDlg(CWnd* pParent = nullptr);
  ~CPermissionPwdDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  CString GetPassword() const { return m_strPassword; }

 private:
  CString m_strPassword;
};
