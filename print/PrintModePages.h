// The four mode pages of the Print dialog, each a child dialog that the Print dialog creates on
// first use and places in its mode area: Size (how each page is scaled onto one sheet), Poster
// (tile scale, overlap, cut marks, labels), Multiple (pages per sheet, their order, a border) and
// Booklet (which sides, the binding edge). They write into the session's settings through their
// owner and ask it to re-apply the mode or refresh the preview.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "print/PrintNumEdit.h"

class CPrintDlg;

// What every mode page shares: the owner, the white background, Esc and Enter.
class CPrintModePage : public CDialogEx {
 public:
  CPrintModePage(UINT id, CWnd* parent) : CDialogEx(id, parent) {}
  CPrintDlg* Owner = nullptr;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  // The class library's initialisation, the page's texts and keyboard navigation.
  void InitPage(UINT id);
  DECLARE_MESSAGE_MAP()
};

class CPrintSizePage : public CPrintModePage {
 public:
  explicit CPrintSizePage(CWnd* parent);
  CPrintNumEdit CustomScaleEdit;
  int PaperSourceCheck = 0;

  void SyncSizeRadios();
  // Checks the radio of a size option (0, 1, 2, 4) and clears the other three.
  void CheckSizeRadios(int option);
  void EnablePage(int enable);
  void ShowCustomScale(double percent);
  void ShowCustomBox(int show);
  void ShowPaperSourceCheck(int show);
  CString GetScaleText();
  void FocusScale();
  void SetScaleText(const CString& text);

  afx_msg void OnFit();
  afx_msg void OnActualSize();
  afx_msg void OnShrink();
  afx_msg void OnCustomScale();
  afx_msg void OnPaperSource();
  afx_msg void OnCustomScaleChange();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseSize(int option);
};

class CPrintPosterPage : public CPrintModePage {
 public:
  explicit CPrintPosterPage(CWnd* parent);
  CPrintNumEdit TileScaleEdit;
  CPrintNumEdit OverlapEdit;
  int CutMarksCheck = 0;
  int LabelsCheck = 0;
  int OnlyLargeCheck = 0;

  void EnablePage(int enable);
  void ShowTileScale(double percent);
  CString GetScaleText();
  CString GetOverlapText();
  void FocusScale();

  afx_msg void OnCutMarks();
  afx_msg void OnLabels();
  afx_msg void OnOnlyLarge();
  afx_msg void OnOverlapChange();
  afx_msg void OnTileScaleChange();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CPrintMultiplePage : public CPrintModePage {
 public:
  explicit CPrintMultiplePage(CWnd* parent);
  CPrintNumEdit ColumnsEdit;
  CPrintNumEdit RowsEdit;
  CComboBox PagesPerSheetCombo;
  CComboBox PageOrderCombo;
  int PrintBorderCheck = 0;
  double Gap = 0;

  void RunPagesPerSheetChange() { OnPagesPerSheetChange(); }
  void SetBorderCheck(int check);
  void SelectPageOrder(int index);
  void EnablePage(int enable);
  void EnableGridEdits(int enable);
  void SetGridEdits(int across, int down);
  int GetPrintBorderCheck() const { return PrintBorderCheck; }
  double GetGap() const { return Gap; }
  int GetColumns() const { return ColumnsEdit.GetIntValue(); }
  int GetRows() const { return RowsEdit.GetIntValue(); }

  afx_msg void OnPagesPerSheetChange();
  afx_msg void OnPageOrderChange();
  afx_msg void OnPrintBorder();
  afx_msg void OnGridChange();
  afx_msg LRESULT OnNumberNotify(WPARAM, LPARAM);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CPrintBookletPage : public CPrintModePage {
 public:
  explicit CPrintBookletPage(CWnd* parent);
  CComboBox SubsetCombo;
  CComboBox BindingCombo;
  double Gap = 0;

  void EnablePage(int enable);
  double GetGap() const { return Gap; }

  afx_msg void OnSubsetChange();
  afx_msg void OnBindingChange();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
