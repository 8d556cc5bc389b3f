// CBatesDlg: "Bates Numbering", the Bates settings (kind 3) of the open document's page-design
// object: prefix, start number (its length is the least digit count) and suffix, the positions
// of the header and footer rows that carry the number, font, size, colour, opacity, margins in a
// chosen unit and the page range. Every change goes to the core at once and shows in the preview;
// OK and Cancel only close. The position texts carry the whole format in one Bates token. The
// document view's Bates commands run it and, after IDOK, number the pages of the stored range.
// Presets are in BatesDlgPresets.cpp.
#pragma once
#include <cstdint>

#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "pages/PageDesignPreviews.h"
#include "ui/ColorButton.h"
#include "ui/NumberEdit.h"

class IQndCore_PageDesign;

// The token "<<Bates Number#digits#start#prefix#suffix>>" (trailing "#" and ">" of the fields
// trimmed, then ">>"), built from the three texts as typed: the digit count is the start text's
// length, at least 4.
CString MakeBatesToken(const CString& prefix, const CString& startText, const CString& suffix);
// Takes a token apart; each output is assigned only as far as the token goes. A token without
// prefix ("<<Bates Number#4#17>>") still gives its start.
void ParseBatesToken(const CString& text, CString* digits, CString* start, CString* prefix, CString* suffix);
// A start text read as a signed 64-bit decimal (leading blanks, sign, digits up to the first other
// character; none reads 0). Values beyond 64 bits stop at the largest (or smallest) value.
int64_t ParseBatesStart(const CString& text);
// The digit count of a start text: its length, at least 4, at most 64.
int BatesDigitsOf(const CString& startText);

class CBatesDlg : public CDialogEx {
 public:
  CBatesDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, CWnd* pParent = nullptr);
  ~CBatesDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  CString BuildBatesToken();
  void PushPositionTexts();

  IQndCore_PageDesign* m_pDesign;
  int m_nCurrentPage;
  int m_bInitialized = 0;
  int m_nStartPage = 0;
  CBatesPreviewWnd m_preview;
  int m_nFirstPage = -1, m_nLastPage = -1;
  int m_bEven = 1, m_bOdd = 1;
  int m_nUnit;
  CNumberEdit m_fontSizeBox;
  CColorButton m_colorButton;
  CNumberEdit m_opacityBox;
  CNumberEdit m_topBox, m_bottomBox, m_leftBox, m_rightBox;
  CNumberEdit m_fromBox, m_toBox;
  CComboBox m_fontList;
  CWnd m_opacitySlider;
  int m_positions[6] = {1, 1, 1, 1, 1, 1};  // header left, centre, right; footer left, centre, right

  afx_msg void OnPositionCheck(UINT id);
  afx_msg void OnBatesTextChange();
  afx_msg void OnFontChange();
  afx_msg void OnFontSizeChange();
  afx_msg void OnFontSizeSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColorButton();
  afx_msg void OnOpacityChange();
  afx_msg void OnOpacitySpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnOpacitySlider(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnMarginChange(UINT id);
  afx_msg void OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnUnitChange();
  afx_msg void OnAllPages();
  afx_msg void OnPagesFrom();
  afx_msg void OnPageBoxChange();
  afx_msg void OnSubsetChange();
  afx_msg void OnPresetSelected();
  afx_msg void OnDeletePreset();
  afx_msg void OnSavePreset();
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void InitControls();
  void LoadSettingsFromCore();
  void LoadPositionsFromCore();
  void FillFontList();
  void ApplyListFont(bool listFontOnly);
  void ResetToDefaults();
  void Rebuild();
  void StoreAppearanceOpacity(float percent);
  void StoreRange();
  CNumberEdit& MarginBox(int id);
  CComboBox* PresetList();
  CString ItemText(int id);
  bool m_bExisting = false;
};
