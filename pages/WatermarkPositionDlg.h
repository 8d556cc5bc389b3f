// The watermark dialog's two small dialogs. CWatermarkPositionDlg is the child panel in the place
// of the "Position" group: a vertical and a horizontal distance, each from an alignment edge, in
// one of six units; it keeps its values and tells its parent of every change with WM_USER+101
// (codes below). CWatrermarkApperanceDlg, "Apperance Options", asks whether the watermark shows
// in print and on screen and whether it keeps its place and size on other paper sizes.
#pragma once
#include "classlib/CDialog.h"
#include "ui/NumberEdit.h"

// The panel's message to its parent, and its codes (lParam: a pointer to the new float value in
// the current unit, or the new index).
#define WM_WATERMARK_POSITION (WM_USER + 101)
enum {
  kPositionVerticalValue = 10000,
  kPositionVerticalAlign = 10001,
  kPositionHorizontalValue = 10002,
  kPositionHorizontalAlign = 10003,
  kPositionUnit = 10004,
};

class CWatermarkPositionDlg : public CDialogEx {
 public:
  explicit CWatermarkPositionDlg(CWnd* pParent);
  ~CWatermarkPositionDlg() override;

  // Makes the panel from its template as a child of the parent over the rectangle (parent's client
  // coordinates) and shows it.
  bool CreateInPlace(CWnd* pParent, const RECT& rect);
  void SetValues(float horizontal, float vertical, int unit);
  void SetAlignments(int horizontal, int vertical);
  void GetValues(float* horizontal, float* vertical) const;
  void FocusVerticalValue();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  float m_fHorizontal = 0;
  float m_fVertical = 0;
  int m_nHorizontalAlign = 0;  // 0 left, 1 centre, 2 right
  int m_nVerticalAlign = 0;    // 0 top, 1 centre, 2 bottom
  int m_nUnit = 0;
  CNumberEdit m_verticalBox;
  CNumberEdit m_horizontalBox;

 protected:
  void FillLists();
  void ShowValues();
  void UpdateUnit(int listId);
  bool NotifyParent(int code, LPARAM value);
  void ValueChanged(bool horizontal, bool clamp);

  afx_msg void OnHorizontalChange();
  afx_msg void OnVerticalChange();
  afx_msg void OnHorizontalKillFocus();
  afx_msg void OnVerticalKillFocus();
  afx_msg void OnHorizontalSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnVerticalSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHorizontalAlign();
  afx_msg void OnVerticalAlign();
  afx_msg void OnHorizontalUnit();
  afx_msg void OnVerticalUnit();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 private:
  void Spin(bool horizontal, NMHDR* pNMHDR, LRESULT* pResult);
};

class CWatrermarkApperanceDlg : public CDialogEx {
 public:
  explicit CWatrermarkApperanceDlg(CWnd* pParent = nullptr);
  ~CWatrermarkApperanceDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_bOnScreen = 1;
  int m_bOnPrint = 1;
  int m_bFixed = 0;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
