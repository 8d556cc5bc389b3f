// CSaveArtSettingDlg: asks for the name of a page-design preset. The name becomes a file name: it
// is at most 100 characters long and holds none of \ / : * ? " < > |. A name too long or a
// forbidden character is refused as it is typed, with a balloon under the box; OK is enabled only
// for a name that is not empty.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CEdit.h"
#include "classlib/CString.h"
#include "classlib/CToolTipCtrl.h"

class CSaveArtSettingDlg : public CDialogEx {
 public:
  explicit CSaveArtSettingDlg(CWnd* pParent = nullptr);
  ~CSaveArtSettingDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  CString m_strName;  // read by the caller after IDOK
  CEdit m_nameBox;
  CToolTipCtrl m_tip;
  int m_bKeepMessage = 0;

 protected:
  afx_msg void OnNameChange();
  afx_msg void OnNameKillFocus();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnMoving(WPARAM wParam, LPARAM lParam);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void SetTipText(LPCWSTR text);

  DECLARE_MESSAGE_MAP()
};
