// CFileDialog: the system's open or save-as dialog, run modally. The filter uses '|' between its
// parts ("Text (*.txt)|*.txt||"). With OFN_ALLOWMULTISELECT the chosen paths are walked with
// GetStartPosition and GetNextPathName.
#pragma once
#include "classlib/CDialog.h"

#include <commdlg.h>

#include <vector>

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  ~CFileDialog() override;

  INT_PTR DoModal() override;  // IDOK or IDCANCEL
  CString GetPathName() const;
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;
  // Gives the result buffer that many characters (the default holds one path).
  void SetResultBufferSize(int nChars);

  OPENFILENAMEW m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;  // with zeros in place of the bars
  CString m_strDefExt;
  std::vector<wchar_t> m_buffer;
};
