// CBackgroundDlg: "Add Background", the background settings (kind 0) of the open document's
// page-design object: a colour, or a page of a PDF file or an image file, turned, made transparent
// and sized relative to the target page, on a page range. Changes go to the core at once and show
// in the live preview; OK checks the source and fixes the scale before closing. The document
// view's background commands run it and, after IDOK, stamp the pages of the stored range. Presets
// are in BackgroundDlgPresets.cpp.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "pages/PageDesignPreviews.h"
#include "ui/ColorButton.h"
#include "ui/NumberEdit.h"

class IQndCore_PageDesign;

class CBackgroundDlg : public CDialogEx {
 public:
  CBackgroundDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, int bReplaceExisting, CWnd* pParent = nullptr);
  ~CBackgroundDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  // 0 without a page-design object; otherwise scans for backgrounds, asks whether the existing
  // ones are to be updated, and runs the dialog.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CBackgroundPreviewWnd m_preview;
  IQndCore_PageDesign* m_pDesign;
  int m_nCurrentPage;
  int m_nSourcePageCount = 0;
  int m_bReplaceExisting;  // read by the caller after DoModal
  int m_bInitialized = 0;
  CNumberEdit m_pageNumberBox;
  CNumberEdit m_rotationBox;
  CNumberEdit m_opacityBox;
  CNumberEdit m_scaleBox;
  CNumberEdit m_fromBox, m_toBox;
  CWnd m_opacitySlider;
  CColorButton m_colorButton;

  void InitControls();
  void LoadSettingsFromCore();
  void ResetToDefaults();

  afx_msg void OnColorSource();
  afx_msg void OnFileSource();
  afx_msg void OnColorButton();
  afx_msg void OnBrowse();
  afx_msg void OnPageNumberChange();
  afx_msg void OnPageNumberSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRotation0();
  afx_msg void OnRotation45();
  afx_msg void OnRotationMinus45();
  afx_msg void OnRotationChange();
  afx_msg void OnRotationSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnOpacityChange();
  afx_msg void OnOpacitySpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnOpacitySlider(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnScaleCheck();
  afx_msg void OnScaleChange();
  afx_msg void OnScaleSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnAllPages();
  afx_msg void OnPagesFrom();
  afx_msg void OnPageRangeChange();
  afx_msg void OnFromPageSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnToPageSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSubsetChange();
  afx_msg void OnPresetSelected();
  afx_msg void OnDeletePreset();
  afx_msg void OnSavePreset();
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  bool IsChecked(int id) const;
  void SetChecked(int id, bool on);
  void EnableItem(int id, bool on);
  void CheckRotation(int id);
  void EnableFileControls(bool file);
  void EnableRangeBoxes(bool on);
  void SetAppearance(float scale, float rotation, float opacity);
  void GetAppearance(float* scale, float* rotation, float* opacity);
  void Rebuild();
  void SubsetFlags(int* odd, int* even);
  int DocumentPageCount();
  // The page boxes' range with the subset's flags into the core.
  void StoreRange(int from, int to);
  CComboBox* PresetList();
};
