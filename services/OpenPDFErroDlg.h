// The message shown when a file cannot be opened as a PDF: a fixed, translated text and OK.
#pragma once
#include "classlib/CDialog.h"

class CQndEdt_OpenPDFErroDlg : public CDialogEx {
 public:
  explicit CQndEdt_OpenPDFErroDlg(CWnd* pParent = nullptr);
  ~CQndEdt_OpenPDFErroDlg() override;

  BOOL OnInitDialog() override;

 protected:
  afx_msg LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
