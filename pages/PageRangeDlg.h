// CPagerangeDlg: "Page Range", the pages a watermark or a header and footer is stamped on: all
// pages or a range, and a subset (every page, even or odd pages only). The caller gives it the
// page count and the stored range, runs it and reads all pages, subset, from and to (1-based)
// afterwards, whichever button closed it; Cancel puts back the values it was opened with.
#pragma once
#include "classlib/CDialog.h"

class CComboBox;

// Widens the drop-down list of a combo box to its widest entry.
void FitComboDropWidth(CComboBox* pCombo);

class CPagerangeDlg : public CDialogEx {
 public:
  explicit CPagerangeDlg(CWnd* pParent = nullptr);
  ~CPagerangeDlg() override;

  void SetPageCount(int count);
  // first and last 0-based, -1 for none; odd and even are the core's parity flags.
  void SetRange(int first, int last, int odd, int even);
  // Whether the range shown has a page of the subset.
  bool IsSubsetValid(int subset);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  int m_bAllPages = 1;
  int m_nSubset = 0;  // 0 every page of the range, 1 even pages only, 2 odd pages only
  int m_nPageCount = 0;
  int m_nFrom = 1;
  int m_nTo = -1;
  int m_bSavedAllPages = 1, m_nSavedFrom = 1, m_nSavedTo = -1, m_nSavedSubset = 0;

 protected:
  void UpdateControls();
  void EnableRangeControls(int all);
  void OnSubsetChosen();
  int BoxValue(int id);
  void SetBox(int id, int value);

  afx_msg void OnAllPages();
  afx_msg void OnPagesFrom();
  afx_msg void OnFromChange();
  afx_msg void OnFromKillFocus();
  afx_msg void OnToKillFocus();
  afx_msg void OnFromSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnToSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSubsetChange();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()
};
