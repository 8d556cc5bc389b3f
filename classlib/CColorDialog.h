// CColorDialog: the system colour dialog, run modally; m_cc is the request the dialog is run with.
#pragma once
#include "classlib/CDialog.h"

#include <commdlg.h>

class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  ~CColorDialog() override;

  INT_PTR DoModal() override;  // IDOK or IDCANCEL
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLORW m_cc;

 private:
  COLORREF m_custom[16];
};
