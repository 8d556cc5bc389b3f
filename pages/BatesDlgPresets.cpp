// The Bates dialog's presets: a "BatesNumber" element with the font, size, colour, opacity, the
// prefix, start and suffix as typed, margins in their unit, the six position flags (and the
// position texts of the positions that are on, which are not read back) and the range.
#include <algorithm>

#include "app/IQndEdt_FontManager.h"
#include "classlib/CComboBox.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/BatesDlg.h"
#include "pages/PageDesignFonts.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The preset category name passed to BeginSavePreset.
const wchar_t kWord[] = L"BatesNumbering";
const int kKind = 3;
// Attribute names of the six position flags, in m_positions order; these are read back when a
// preset loads.
const char* const kFlagNames[6] = {"HeaderLeft", "HeaderCenter", "HeaderRight", "FooterLeft", "FooterCenter", "FooterRight"};
// Attribute names for the position texts; they are only written, never read.
const char* const kTextNames[6] = {"Header_Left", "Header_Center", "Header_Right",
                                   "Footer_Left", "Footer_Center", "Footer_Right"};
const int kPositionBoxes[6] = {IDC_BATES_HEADER_LEFT, IDC_BATES_HEADER_CENTER, IDC_BATES_HEADER_RIGHT,
                               IDC_BATES_FOOTER_LEFT, IDC_BATES_FOOTER_CENTER, IDC_BATES_FOOTER_RIGHT};

}  // namespace

// With listFontOnly true the core font is skipped and the list selection is loaded into the
// document; with false the core's font is kept when one exists.
void CBatesDlg::ApplyListFont(bool listFontOnly) {
  float size = 11;
  int charset = 0, extra = 0;
  // The name used when neither the list nor the core gives one.
  CString name = L"Arial";
  IQndCore_Font* font = listFontOnly ? nullptr : m_pDesign->GetFont(kKind, &size, &charset, &extra);
  IQndCore_Document* doc = m_pDesign->GetDocument();
  if (font == nullptr && doc != nullptr) {
    if (const LOGFONTW* record = SelectedPageDesignFont(&m_fontList)) {
      font = doc->LoadFont(record, 0, 0);
      charset = record->lfCharSet;
      name = record->lfFaceName;
    }
  } else if (font != nullptr) {
    // The core's own font keeps its own name.
    if (const wchar_t* own = m_pDesign->GetFontName(kKind)) name = own;
  }
  // Nothing is set when no font was found; otherwise the size comes from the size box held to
  // 1..72 and the extra value is reset to 0.
  if (font != nullptr)
    m_pDesign->SetFont(kKind, font, name, static_cast<float>(std::clamp(m_fontSizeBox.GetIntValue(), 1, 72)), charset, 0);
}

void CBatesDlg::OnPresetSelected() {
  CComboBox* list = PresetList();
  // Entry 0 stands for no preset: the defaults are restored and delete is disabled.
  if (list->GetCurSel() == 0) {
    ResetToDefaults();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BATES_DELETE_PRESET), FALSE);
    return;
  }
  IQndCore_XmlElement* e = ReadSelectedPreset(list, GetDlgItem(IDC_BATES_DELETE_PRESET));
  if (e == nullptr) return;
  // The list selection is left as it was when the stored font is not found.
  int entry = FindFontEntry(m_fontList, PresetText(e, "Font"));
  if (entry >= 0) m_fontList.SetCurSel(entry);
  m_fontSizeBox.SetIntValue(std::clamp(PresetInt(e, "FontSize", 11), 1, 72));
  // Only the low 24 bits are kept as the RGB colour.
  COLORREF color = static_cast<COLORREF>(PresetInt(e, "Color", 0)) & 0xFFFFFF;
  m_colorButton.SetColor(color);
  m_pDesign->SetColor(kKind, static_cast<int>(color));
  // Reapplies the core font with the preset's size from the size box.
  ApplyListFont(false);
  int opacity = std::clamp(PresetInt(e, "Opacity", 100), 0, 100);
  m_opacityBox.SetIntValue(opacity);
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, opacity);
  float stored[4];
  const char* names[4] = {"margin_top", "margin_bottom", "margin_left", "margin_right"};
  const int boxes[4] = {IDC_BATES_MARGIN_TOP, IDC_BATES_MARGIN_BOTTOM, IDC_BATES_MARGIN_LEFT, IDC_BATES_MARGIN_RIGHT};
  for (int i = 0; i < 4; ++i) {
    // Stored margins are in the preset's unit and held to the box range of -1000..1000.
    stored[i] = std::clamp(PresetFloat(e, names[i], 0), -1000.0f, 1000.0f);
    MarginBox(boxes[i]).SetValue(stored[i]);
  }
  int unit = PresetInt(e, "unit", 0);
  // An unknown unit keeps the current unit and list selection.
  if (IsPageDesignUnit(unit)) {
    m_nUnit = unit;
    for (int i = 0; i < 3; ++i)
      if (static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == unit)
        ::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // A position missing from the preset counts as on.
  for (int i = 0; i < 6; ++i) {
    m_positions[i] = PresetInt(e, kFlagNames[i], 1) ? 1 : 0;
    ::CheckDlgButton(m_hWnd, kPositionBoxes[i], m_positions[i] ? BST_CHECKED : BST_UNCHECKED);
  }
  int from = IsPageDesignUnit(unit) ? unit : kUnitInches;
  // The same conversion as OnMarginChange, from the preset's unit to points.
  auto points = [from](float v) { return ConvertPageDesignUnit(v, kUnitInches, from) * 72; };
  // The stored order is top, bottom, left, right; the core wants left, right, top, bottom.
  m_pDesign->SetMargins(kKind, points(stored[2]), points(stored[3]), points(stored[0]), points(stored[1]));
  CString prefix = PresetText(e, "Prefix"), start = PresetText(e, "StartAt"), suffix = PresetText(e, "Suffix");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_PREFIX, prefix.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_START, start.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SUFFIX, suffix.GetString());
  // The core format follows the preset texts, and PushPositionTexts then builds the token from the
  // boxes just filled.
  m_pDesign->SetBatesFormat(BatesDigitsOf(start), ParseBatesStart(start), prefix, suffix);
  PushPositionTexts();
  m_nFirstPage = PresetInt(e, "Start", -1);
  m_nLastPage = PresetInt(e, "End", -1);
  m_bEven = PresetInt(e, "Even", 1) ? 1 : 0;
  m_bOdd = PresetInt(e, "Odd", 1) ? 1 : 0;
  // The range goes to the core directly, not through StoreRange.
  m_pDesign->SetPageRange(kKind, m_nFirstPage, m_nLastPage, m_bOdd, m_bEven);
  bool all = m_nFirstPage == -1 && m_nLastPage == -1;
  ::CheckDlgButton(m_hWnd, IDC_BATES_ALL_PAGES, all ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_BATES_PAGES_FROM, all ? BST_UNCHECKED : BST_CHECKED);
  for (int id : {IDC_BATES_FROM, IDC_BATES_FROM_SPIN, IDC_BATES_TO, IDC_BATES_TO_SPIN})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), all ? FALSE : TRUE);
  // Both flags give index 0 and even only gives 1; every other mix, including neither, selects 2.
  int subset = m_bOdd && m_bEven ? 0 : m_bEven ? 1 : 2;
  ::SendDlgItemMessageW(m_hWnd, IDC_BATES_SUBSET, CB_SETCURSEL, static_cast<WPARAM>(subset), 0);
  if (!all) {
    int initialized = m_bInitialized;
    // OnPageBoxChange tests this flag, so filling the boxes does not call StoreRange.
    m_bInitialized = 0;  // the boxes show the stored range without sending it again
    m_fromBox.SetIntValue(m_nFirstPage + 1);
    m_toBox.SetIntValue(m_nLastPage + 1);
    m_bInitialized = initialized;
  }
  // The element from ReadSelectedPreset is released here on the success path.
  e->Release();
  Rebuild();
}

void CBatesDlg::ResetToDefaults() {
  FillFontList();
  m_fontSizeBox.SetIntValue(11);
  m_opacityBox.SetIntValue(100);
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, 100);
  for (int id : {IDC_BATES_MARGIN_TOP, IDC_BATES_MARGIN_BOTTOM, IDC_BATES_MARGIN_LEFT, IDC_BATES_MARGIN_RIGHT})
    MarginBox(id).SetValue(0);
  m_colorButton.SetColor(0);
  m_pDesign->SetColor(kKind, 0);
  // The core font is cleared first so ApplyListFont loads the list's default selection.
  m_pDesign->SetFont(kKind, nullptr, nullptr, 11.0f, 0, 0);
  ApplyListFont(true);
  for (int i = 0; i < 6; ++i) {
    m_positions[i] = 1;
    ::CheckDlgButton(m_hWnd, kPositionBoxes[i], BST_CHECKED);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_SETCURSEL, 0, 0);
  m_nUnit = kUnitInches;
  m_pDesign->SetMargins(kKind, 0, 0, 0, 0);
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_PREFIX, L"");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_START, L"0001");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SUFFIX, L"");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SAMPLE, L"0001");
  // The positions carry the token, as on every other path (not the bare start text).
  PushPositionTexts();
  m_pDesign->SetPageRange(kKind, -1, -1, 1, 1);
  // Matches the "0001" shown in the start box: four digits starting at 1.
  m_pDesign->SetBatesFormat(4, 1, L"", L"");
  Rebuild();
}

void CBatesDlg::OnSavePreset() {
  CString path = BeginSavePreset(this, PresetList(), GetDlgItem(IDC_BATES_DELETE_PRESET), kWord);
  // An empty path means nothing was chosen, and nothing is written.
  if (path.IsEmpty()) return;
  IQndCore_XmlElement* e = DERIR_NewXmlElement("BatesNumber", "BatesNumber");
  if (e == nullptr) return;
  if (const LOGFONTW* record = SelectedPageDesignFont(&m_fontList)) e->SetAttrString("Font", record->lfFaceName);
  e->SetAttrInt("FontSize", m_fontSizeBox.GetIntValue());
  // Colour, size and opacity come from the controls, not from the core.
  e->SetAttrInt("Color", static_cast<int>(m_colorButton.m_color));
  e->SetAttrInt("Opacity", m_opacityBox.GetIntValue());
  e->SetAttrString("Prefix", ItemText(IDC_BATES_PREFIX));
  e->SetAttrString("Suffix", ItemText(IDC_BATES_SUFFIX));
  e->SetAttrString("StartAt", ItemText(IDC_BATES_START));
  // Margins are saved as shown, in the current unit, with the unit beside them.
  e->SetAttrFloat("margin_top", m_topBox.GetValue());
  e->SetAttrFloat("margin_bottom", m_bottomBox.GetValue());
  e->SetAttrFloat("margin_left", m_leftBox.GetValue());
  e->SetAttrFloat("margin_right", m_rightBox.GetValue());
  e->SetAttrInt("unit", m_nUnit);
  for (int i = 0; i < 6; ++i) e->SetAttrInt(kFlagNames[i], m_positions[i]);
  const wchar_t* texts[6] = {m_pDesign->GetHeaderLeftText(kKind),   m_pDesign->GetHeaderCenterText(kKind),
                             m_pDesign->GetHeaderRightText(kKind),  m_pDesign->GetFooterLeftText(kKind),
                             m_pDesign->GetFooterCenterText(kKind), m_pDesign->GetFooterRightText(kKind)};
  for (int i = 0; i < 6; ++i)
    if (m_positions[i]) e->SetAttrString(kTextNames[i], texts[i] ? texts[i] : L"");
  e->SetAttrInt("StartPage", m_nStartPage);
  int first = -1, last = -1, odd = 1, even = 1;
  // The range is taken from the core, not from the dialog members.
  m_pDesign->GetPageRange(kKind, &first, &last, &odd, &even);
  e->SetAttrInt("Even", even);
  e->SetAttrInt("Odd", odd);
  e->SetAttrInt("Start", first);
  e->SetAttrInt("End", last);
  WritePresetFile(path, e);
  // The element is released after the file is written.
  e->Release();
}

void CBatesDlg::OnDeletePreset() { DeleteSelectedPreset(this, PresetList(), GetDlgItem(IDC_BATES_DELETE_PRESET)); }
