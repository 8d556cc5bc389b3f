// The Print dialog: the program's own modal print dialog. The user picks the printer and its
// driver properties, the copies, the pages (all, current page, a range, the current view; odd or
// even; reversed), grayscale, automatic rotation and centring, what to print of comments and
// forms, and one of four print modes (Size, Poster, Multiple, Booklet) whose options live on four
// child pages. A sheet preview with page navigation shows the result. The dialog is also the
// preview's and the print's job: it derives from CPrintJob and prints through it, behind the
// progress dialog.
//
// PrintDlg.cpp: the shell (controls, initialisation, pages to print, options, validation, Print)
// and the printer with its device mode; PrintDlgModes.cpp: the print modes, the preview's size,
// scale and navigation, and the page-range text.
#pragma once
#include <windows.h>

#include <vector>

#include "classlib/CButton.h"
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "print/PrintJob.h"
#include "print/PrintNumEdit.h"
#include "print/PrintPreview.h"

class CPrintSizePage;
class CPrintPosterPage;
class CPrintMultiplePage;
class CPrintBookletPage;

class CPrintDlg : public CDialogEx, public CPrintJob {
 public:
  explicit CPrintDlg(CWnd* parent);
  ~CPrintDlg() override;

  // Set by the session: Print is pressed by itself at the end of initialisation.
  int AutoPrint = 0;
  int PrintersReady = 0;
  int ViewChoiceBlocked = 0;
  double CustomScalePercent = 100.0;
  double TileScalePercent = 100.0;
  int PaperDCNeeded = 0;
  double SheetHeightInches = 0.0;
  double SheetWidthInches = 0.0;
  int ModeChanging = 1;
  int PageOrderChoice = 0;
  CPrintSizePage* SizePage = nullptr;
  CPrintPosterPage* PosterPage = nullptr;
  CPrintMultiplePage* MultiplePage = nullptr;
  CPrintBookletPage* BookletPage = nullptr;
  int ReverseCheck = 0, AutoCenterCheck = 0, AutoRotateCheck = 0, GrayscaleCheck = 0;
  int Monochrome = 0;
  CString RangeText;

  // ---- page-range text ----
  int IsRangeTextWellFormed(const CString& text) const;
  int SplitRangeText(const CString& text, std::vector<CString>& tokens) const;
  int ValidateRangeText(const CString& text) const;
  int NormaliseRangeTokens(std::vector<CString>& tokens) const;
  void FillPlacementsFromTokens(const std::vector<CString>& tokens);

  // ---- print modes and preview ----
  void ShowModePage(int index);
  void SetPrintMode(int code, int force);
  void ApplyPrintMode();
  void RestoreModeButtons();
  void AdjustTwoUpOrientation(int mode);
  void UpdateCustomGridEdits();
  void SetBookletOrientation(CPrinterEntry* entry);
  int NeedsPaperDC(int layoutType) const;
  void RefreshPreview();
  void LayoutPreviewControl();
  void UpdateSheetSize();
  CString GetPageSizeText();
  CString GetPaperSizeText();
  double GetPreviewScale();
  void UpdateScaleText();
  void UpdateSheetButtons();
  // The last placement index a sheet may start at (OnNextSheet's bound).
  int GetLastSheetStart() const;
  void OnSizeMode();
  void OnPosterMode();
  void OnMultipleMode();
  void OnBookletMode();
  void OnPrevSheet();
  void OnNextSheet();

  // ---- printer and device mode ----
  CString GetSelectedPrinterName();
  CPrinterEntry* GetSelectedPrinterEntry();
  CDC* OpenSelectedPrinterDC();
  int CreatePrinterDC();
  void UpdatePrinterDCForPaper();
  void TakeCopiesFromPrinter();
  void TakeColorFromPrinter();
  void TakeDuplexFromPrinter();
  void ResetCollate();
  void TakePaperSizeFromPrinter();
  HGLOBAL CopyDevModeToGlobal(CPrinterEntry* entry);
  HGLOBAL BuildDevNames(CPrinterEntry* entry);

  // ---- shell ----
  int ValidateInput();
  void DisableAllControls();
  void EnableAllControls();
  void FitPrintComboWidth(CComboBox& combo, CWnd* holder);
  void RebuildPlacements();
  void UpdateReverseButton();
  void OnAllPages();
  void OnCurrentPage();
  void OnCurrentView();
  void OnPagesRange();
  void OnRangeTextChange();
  void OnOddEvenChange();

  CPrintPreviewStatic& GetPreview() { return m_preview; }
  CPrintPageSlider& GetSlider() { return m_slider; }
  void OnCancel() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  CPrinterEntry* GetDialogPrinterEntry() override { return GetSelectedPrinterEntry(); }

  afx_msg void OnPaint();
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnPrinterChange();
  afx_msg void OnPrinterProperties();
  afx_msg void OnCopiesChange();
  afx_msg void OnGrayscale();
  afx_msg void OnReversePages();
  afx_msg void OnAutoRotate();
  afx_msg void OnAutoCenter();
  afx_msg void OnPrintWhatChange();
  afx_msg LRESULT OnSliderMoved(WPARAM, LPARAM);
  afx_msg LRESULT OnNumberNotify(WPARAM, LPARAM);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  DECLARE_MESSAGE_MAP()

 private:
  // A dialog taller than the desktop's work area gets a vertical scroll bar over its content.
  void FitDialogToWorkArea();
  void ResetTwoSidedMark(int choice);
  void ChooseSinglePage(int choice);
  void ApplyAfterRangeChoice();
  // The handler of the current page choice (after the printer came back, or odd/even changed).
  void RunPageChoice();
  void CheckRadio(int id, int checked);
  void EnableItem(int id, BOOL enable);
  void SetModeButton(int id, int checked);

  CComboBox m_printerCombo;
  CPrintNumEdit m_copiesEdit;
  CComboBox m_oddEvenCombo;
  CComboBox m_printWhatCombo;
  CPrintPreviewStatic m_preview;
  CPrintPageSlider m_slider;
  CWnd m_modeArea;
};
