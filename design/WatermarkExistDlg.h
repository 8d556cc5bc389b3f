// CWatermarkExistDlg: the question a page-design dialog asks before it opens when the document
// already carries content of its kind: "Update Existing" (IDOK) or "Add New" (IDCANCEL, also Esc
// and the close box). The caller sets the kind text first ("Watermark", "Background" or
// "Header&Footer" in the language's words).
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"

class CWatermarkExistDlg : public CDialogEx {
 public:
  explicit CWatermarkExistDlg(CWnd* pParent = nullptr);
  ~CWatermarkExistDlg() override;

  BOOL OnInitDialog() override;

  CString m_strKind;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
