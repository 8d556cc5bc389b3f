// CHeaderFooterDlg: "Add Header & Footer", the header and footer settings (kind 2) of the open
// document's page-design object: six position texts (with page number and date macros), font,
// size, colour, margins in a chosen unit and the page range. Every change goes to the core at once
// and shows in the two strip previews; OK and Cancel only close. The document view's header and
// footer commands run it and, after IDOK, stamp the pages of the stored range. Presets are in
// HeaderFooterDlgPresets.cpp.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "pages/PageDesignPreviews.h"
#include "ui/ColorButton.h"
#include "ui/LinkButton.h"
#include "ui/NumberEdit.h"

class IQndCore_PageDesign;

class CHeaderFooterDlg : public CDialogEx {
 public:
  CHeaderFooterDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, int bReplaceExisting, CWnd* pParent = nullptr);
  ~CHeaderFooterDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  // 0 without a page-design object; otherwise scans for headers and footers, asks whether the
  // existing ones are to be updated, and runs the dialog.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  IQndCore_PageDesign* m_pDesign;
  int m_nCurrentPage;
  int m_bReplaceExisting;  // read by the caller after DoModal
  int m_bInitialized = 0;
  int m_nMacroKind = 0;  // 0 page number, 1 date
  int m_nDateFormat = 0;
  int m_nPageNumberFormat = 0;
  int m_nStartPage = 0;
  CNumberEdit m_fontSizeBox;
  CColorButton m_colorButton;
  CNumberEdit m_topBox, m_bottomBox, m_leftBox, m_rightBox;
  CHeaderFooterPreviewWnd m_headerPreview;
  CHeaderFooterPreviewWnd m_footerPreview;
  CLinkButton m_pageRangeLink;
  CComboBox m_fontList;
  HWND m_hLastTextBox = nullptr;
  int m_nUnit;

  void InitControls();
  void LoadSettingsFromCore();
  void ApplyListFont();
  void ResetToDefaults();

  afx_msg void OnPositionTextChange(UINT id);
  afx_msg void OnPositionTextFocus(UINT id);
  afx_msg void OnFontChange();
  afx_msg void OnFontSizeChange();
  afx_msg void OnFontSizeSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColorButton();
  afx_msg void OnMarginChange(UINT id);
  afx_msg void OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnUnitChange();
  afx_msg void OnMacroKindChange();
  afx_msg void OnMacroSettings();
  afx_msg void OnInsertMacro();
  afx_msg void OnPageRange();
  afx_msg void OnPresetSelected();
  afx_msg void OnDeletePreset();
  afx_msg void OnSavePreset();
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CNumberEdit& MarginBox(int id);
  // Sends the margin shown in the box to the core and moves the guide lines it touches.
  void StoreMargin(int id);
  void UpdateGuides();
  void Rebuild(CHeaderFooterPreviewWnd& preview);
  void RebuildBoth();
  CComboBox* PresetList();
};
