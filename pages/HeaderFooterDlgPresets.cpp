// The header and footer dialog's presets: a "HeaderFooter" element with the font, size, colour,
// margins in their unit, the six texts (macros included), the formats and the range.
#include <algorithm>

#include "app/IQndEdt_FontManager.h"
#include "classlib/CComboBox.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/HeaderFooterDlg.h"
#include "pages/PageDesignFonts.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

const wchar_t kWord[] = L"HeaderFooter";
const int kKind = 2;
const char* const kTextNames[6] = {"Header_Left", "Header_Center", "Header_Right",
                                   "Footer_Left", "Footer_Center", "Footer_Right"};
const int kTextBoxes[6] = {IDC_HF_HEADER_LEFT, IDC_HF_HEADER_CENTER, IDC_HF_HEADER_RIGHT,
                           IDC_HF_FOOTER_LEFT, IDC_HF_FOOTER_CENTER, IDC_HF_FOOTER_RIGHT};

}  // namespace

// Loads the selected preset into the dialog's controls and into m_pDesign, then refreshes both
// previews. Entry 0 resets to the defaults. A preset that cannot be read leaves everything as it
// was.
void CHeaderFooterDlg::OnPresetSelected() {
  CComboBox* list = PresetList();
  if (list->GetCurSel() == 0) {
    ResetToDefaults();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HF_DELETE_PRESET), FALSE);
    return;
  }
  // ReadSelectedPreset also enables Delete. It returns null when the entry has no path or its file
  // cannot be read or parsed.
  IQndCore_XmlElement* e = ReadSelectedPreset(list, GetDlgItem(IDC_HF_DELETE_PRESET));
  if (e == nullptr) return;
  // If no list entry matches the stored face, the current font selection stays.
  int entry = FindFontEntry(m_fontList, PresetText(e, "Font"));
  if (entry >= 0) m_fontList.SetCurSel(entry);
  // A missing size gives 11. A stored 200 becomes 72 and a stored 0 becomes 1.
  m_fontSizeBox.SetIntValue(std::clamp(PresetInt(e, "FontSize", 11), 1, 72));
  // Only the low 24 bits are kept, so a stored 0x01FF0000 becomes 0xFF0000.
  COLORREF color = static_cast<COLORREF>(PresetInt(e, "Color", 0)) & 0xFFFFFF;
  m_colorButton.SetColor(color);
  m_pDesign->SetColor(kKind, static_cast<int>(color));
  ApplyListFont();
  float stored[4];
  const char* names[4] = {"margin_top", "margin_bottom", "margin_left", "margin_right"};
  const int boxes[4] = {IDC_HF_MARGIN_TOP, IDC_HF_MARGIN_BOTTOM, IDC_HF_MARGIN_LEFT, IDC_HF_MARGIN_RIGHT};
  // Reads top, bottom, left, right in that order. Each value is limited to ±1000 in the preset's
  // own unit and shown in its box unchanged.
  for (int i = 0; i < 4; ++i) {
    stored[i] = std::clamp(PresetFloat(e, names[i], 0), -1000.0f, 1000.0f);
    MarginBox(boxes[i]).SetValue(stored[i]);
  }
  // The unit is adopted only when IsPageDesignUnit accepts it. It is searched among the first
  // three entries of the units list only; otherwise m_nUnit and the list keep their values.
  int unit = PresetInt(e, "unit", 0);
  if (IsPageDesignUnit(unit)) {
    m_nUnit = unit;
    for (int i = 0; i < 3; ++i)
      if (static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == unit)
        ::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  // A file without a known unit gives its margins in inches.
  int from = IsPageDesignUnit(unit) ? unit : kUnitInches;
  // Turns a box value into points (72 per inch) by way of inches.
  auto points = [from](float v) { return ConvertPageDesignUnit(v, kUnitInches, from) * 72; };
  // SetMargins takes left, right, top, bottom, so stored[] (top, bottom, left, right) goes in as
  // 2, 3, 0, 1. ResetToDefaults' 72, 72, 36, 36 is 1-inch sides with a 0.5-inch top and bottom.
  m_pDesign->SetMargins(kKind, points(stored[2]), points(stored[3]), points(stored[0]), points(stored[1]));
  UpdateGuides();
  CString texts[6];
  // A missing text attribute gives an empty text, which clears its box.
  for (int i = 0; i < 6; ++i) {
    texts[i] = PresetText(e, kTextNames[i]);
    ::SetDlgItemTextW(m_hWnd, kTextBoxes[i], texts[i].GetString());
  }
  m_pDesign->SetHeaderTexts(kKind, texts[0], texts[1], texts[2]);
  m_pDesign->SetFooterTexts(kKind, texts[3], texts[4], texts[5]);
  // The date format is clamped to 0..20 and the page-number format to 0..5. A negative start page
  // becomes 0, both in the members and in m_pDesign.
  m_nDateFormat = std::clamp(PresetInt(e, "DateFormat", 0), 0, 20);
  m_nPageNumberFormat = std::clamp(PresetInt(e, "PageNumberFormat", 0), 0, 5);
  m_nStartPage = std::max(PresetInt(e, "StartPage", 0), 0);
  m_pDesign->SetDateFormat(m_nDateFormat);
  m_pDesign->SetPageNumberFormat(m_nStartPage, m_nPageNumberFormat);
  // Missing range attributes give -1 and -1 (all pages) with both parity flags set.
  m_pDesign->SetPageRange(kKind, PresetInt(e, "Start", -1), PresetInt(e, "End", -1), PresetInt(e, "Odd", 1),
                          PresetInt(e, "Even", 1));
  // All attributes have been read, so the element is released before the previews redraw.
  e->Release();
  m_headerPreview.Refresh(true);
  m_footerPreview.Refresh(true);
}

// Restores the default face, size 11, black, inch margins, empty texts and all pages. The date
// format, page-number format and start page are left as they are.
void CHeaderFooterDlg::ResetToDefaults() {
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  if (fonts != nullptr) {
    // Without a font manager the current font selection stays.
    int entry = FindFontEntry(m_fontList, fonts->GetDefaultFontForCodePage());
    if (entry >= 0) m_fontList.SetCurSel(entry);
  }
  m_fontSizeBox.SetIntValue(11);
  m_leftBox.SetValue(1);
  m_rightBox.SetValue(1);
  m_topBox.SetValue(0.5f);
  m_bottomBox.SetValue(0.5f);
  m_colorButton.SetColor(0);
  m_pDesign->SetColor(kKind, 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_SETCURSEL, 0, 0);
  m_nUnit = kUnitInches;
  // These are the box values above in points: 1 × 72 = 72 for left and right, 0.5 × 72 = 36 for
  // top and bottom.
  m_pDesign->SetMargins(kKind, 72, 72, 36, 36);
  UpdateGuides();
  for (int id : kTextBoxes) ::SetDlgItemTextW(m_hWnd, id, L"");
  m_pDesign->SetHeaderTexts(kKind, L"", L"", L"");
  m_pDesign->SetFooterTexts(kKind, L"", L"", L"");
  m_pDesign->SetPageRange(kKind, -1, -1, 1, 1);
  m_headerPreview.Refresh(true);
  m_footerPreview.Refresh(true);
}

// BeginSavePreset asks for the name and creates the empty file. An empty path means saving
// stopped, and nothing is written.
void CHeaderFooterDlg::OnSavePreset() {
  CString path = BeginSavePreset(this, PresetList(), GetDlgItem(IDC_HF_DELETE_PRESET), kWord);
  if (path.IsEmpty()) return;
  IQndCore_XmlElement* e = DERIR_NewXmlElement("HeaderFooter", "HeaderFooter");
  if (e == nullptr) return;
  // The face is written only when a font-manager entry is selected; otherwise the preset has no
  // Font attribute.
  if (const LOGFONTW* record = SelectedPageDesignFont(&m_fontList)) e->SetAttrString("Font", record->lfFaceName);
  e->SetAttrInt("FontSize", m_fontSizeBox.GetIntValue());
  e->SetAttrInt("Color", static_cast<int>(m_colorButton.m_color));
  // Margins are written in the boxes' unit with that unit beside them, which is how
  // OnPresetSelected reads them back.
  e->SetAttrFloat("margin_top", m_topBox.GetValue());
  e->SetAttrFloat("margin_bottom", m_bottomBox.GetValue());
  e->SetAttrFloat("margin_left", m_leftBox.GetValue());
  e->SetAttrFloat("margin_right", m_rightBox.GetValue());
  e->SetAttrInt("unit", m_nUnit);
  // The texts come from m_pDesign, not from the edit boxes. Null texts are written as empty
  // attributes.
  const wchar_t* texts[6] = {m_pDesign->GetHeaderLeftText(kKind),   m_pDesign->GetHeaderCenterText(kKind),
                             m_pDesign->GetHeaderRightText(kKind),  m_pDesign->GetFooterLeftText(kKind),
                             m_pDesign->GetFooterCenterText(kKind), m_pDesign->GetFooterRightText(kKind)};
  for (int i = 0; i < 6; ++i) e->SetAttrString(kTextNames[i], texts[i] ? texts[i] : L"");
  e->SetAttrInt("DateFormat", m_nDateFormat);
  e->SetAttrInt("PageNumberFormat", m_nPageNumberFormat);
  e->SetAttrInt("StartPage", m_nStartPage);
  // These start as the all-pages values that OnPresetSelected falls back to.
  int first = -1, last = -1, odd = 1, even = 1;
  m_pDesign->GetPageRange(kKind, &first, &last, &odd, &even);
  e->SetAttrInt("Even", even);
  e->SetAttrInt("Odd", odd);
  e->SetAttrInt("Start", first);
  e->SetAttrInt("End", last);
  WritePresetFile(path, e);
  e->Release();
}

void CHeaderFooterDlg::OnDeletePreset() { DeleteSelectedPreset(this, PresetList(), GetDlgItem(IDC_HF_DELETE_PRESET)); }
