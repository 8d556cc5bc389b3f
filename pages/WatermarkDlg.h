// CwatermarksettinDlg: "Add Watermark", the watermark settings (kind 1) of the open document's
// page-design object. Every change is written into the core at once and shown in the live
// preview; OK and Cancel only close. The document view's watermark commands run it and, after
// IDOK, stamp the pages of the stored range (removing existing watermarks first when the
// replace-existing flag is set). Set-up, OK and keys are in WatermarkDlg.cpp, the handlers of live
// editing in WatermarkDlgEdit.cpp, the presets in WatermarkDlgPresets.cpp.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "pages/DynamicPreviewWnd.h"
#include "ui/ColorButton.h"
#include "ui/LinkButton.h"
#include "ui/NumberEdit.h"

class CWatermarkPositionDlg;
class IQndCore_Font;
class IQndCore_PageDesign;
class IQndCore_XmlElement;

class CwatermarksettinDlg : public CDialogEx {
 public:
  CwatermarksettinDlg(IQndCore_PageDesign* pDesign, int bReplaceExisting, CWnd* pParent = nullptr);
  ~CwatermarksettinDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // 0 without a page-design object; otherwise scans the pages for watermarks, asks whether an
  // existing one is to be updated, and runs the dialog.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  CWnd m_opacitySlider;
  CColorButton m_colorButton;
  CComboBox m_fontList;
  int m_nUnitPage = 0;  // the page whose unit factor converts positions
  IQndCore_PageDesign* m_pDesign;
  int m_nSourcePageCount = 0;
  CWatermarkPositionDlg* m_pPositionDlg = nullptr;
  CDynamicPreviewWnd m_preview;
  int m_bReplaceExisting;  // read by the caller after DoModal
  int m_bInitialized = 0;
  CNumberEdit m_relativeScaleBox;
  CNumberEdit m_opacityBox;
  CNumberEdit m_rotationBox;
  CNumberEdit m_absoluteScaleBox;
  CLinkButton m_appearanceLink;
  CLinkButton m_pageRangeLink;

  // Shared by the set-up and the handlers.
  void InitControls();
  void LoadSettingsFromCore();
  void FillFontList();
  void FillFontSizeList();
  void ApplyListFont();
  void ShowSourceControls(bool file);
  void EnableScaleControls(bool absolute);
  void CheckRotationRadio(int id);
  void EnablePageNumber(bool on);
  void OnOK() override;

  // Handlers (WatermarkDlgEdit.cpp and WatermarkDlgPresets.cpp).
  afx_msg void OnTextSource();
  afx_msg void OnFileSource();
  afx_msg void OnTextChange();
  afx_msg void OnBrowse();
  afx_msg void OnPageNumberChange();
  afx_msg void OnPageNumberKillFocus();
  afx_msg void OnPageNumberSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnFontChange();
  afx_msg void OnFontSizeChange();
  afx_msg void OnFontSizeEdit();
  afx_msg void OnFontSizeFocus();
  afx_msg void OnFontSizeKillFocus();
  afx_msg void OnColorButton();
  afx_msg void OnAbsoluteScaleChange();
  afx_msg void OnAbsoluteScaleKillFocus();
  afx_msg void OnAbsoluteScaleSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRelativeScaleChange();
  afx_msg void OnRelativeScaleKillFocus();
  afx_msg void OnRelativeScaleSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnOpacityChange();
  afx_msg void OnOpacityKillFocus();
  afx_msg void OnOpacitySpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRotationChange();
  afx_msg void OnRotationKillFocus();
  afx_msg void OnRotationSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnOpacitySlider(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRotationMinus45();
  afx_msg void OnRotationNone();
  afx_msg void OnRotation45();
  afx_msg void OnRotationCustom();
  afx_msg void OnRelativeScaleCheck();
  afx_msg void OnBehindPage();
  afx_msg void OnOnTopOfPage();
  afx_msg void OnAppearanceOptions();
  afx_msg void OnPageRangeOptions();
  afx_msg void OnPreviewPageChange();
  afx_msg void OnPreviewPageKillFocus();
  afx_msg void OnPreviewPageSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSavePreset();
  afx_msg void OnDeletePreset();
  afx_msg void OnPresetSelected();
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  enum AppearanceBox { kAbsoluteScale, kRelativeScale, kOpacity, kRotation };
  // The pattern of the four appearance boxes: a change, leaving the box, a spin step.
  void AppearanceChanged(AppearanceBox box);
  void AppearanceKillFocus(AppearanceBox box);
  void AppearanceSpin(AppearanceBox box, NMHDR* pNMHDR, LRESULT* pResult);
  CNumberEdit& BoxOf(AppearanceBox box);
  // Writes the box's value into the core's appearance; the row's extra step.
  void StoreAppearance(AppearanceBox box, float value);
  void AfterAppearance(AppearanceBox box, float value);
  void RotationRadio(float degrees, int id);
  // Behind the page or on top of it, into the radios and the core.
  void SetLayer(bool onTop);
  void RebuildPreview(bool removeFirst = true);
  bool IsChecked(int id) const;
  void SetChecked(int id, bool on);
  void EnableItem(int id, bool on);
  bool HasCoreFont();
  // The font-manager record of the font list's selected entry, or null.
  const LOGFONTW* SelectedFontRecord(int* index = nullptr);
  int SelectedFontSize();
  float UnitFactor();
  // Reads a preset's element into the dialog.
  void ReadWatermarkPreset(IQndCore_XmlElement* element);
  IQndCore_XmlElement* MakeWatermarkPreset();
  // The page count of a PDF source after asking for its password when it needs one (the kept one
  // is tried first); -1 when it cannot be opened, with the message shown.
  int OpenPdfSource(const CString& path, CStringA* password);

  bool m_bInFileSource = false;
};
