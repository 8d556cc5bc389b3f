// The About dialog (dialog 100): product name, version and the maker's notice, in the interface
// language.
#pragma once
#include "classlib/CDialog.h"

class CAboutDlg : public CDialogEx {
 public:
  CAboutDlg();
  ~CAboutDlg() override;
  BOOL OnInitDialog() override;
};
