// The background dialog's presets: a "Background" element with the source (colour, or file and
// page), rotation, opacity, relative scale and the range. Loading shows the preset in the controls,
// whose handlers send it to the core; the source and the range are handed to the core as well, so
// that OK stamps what the dialog shows.
#include <algorithm>
#include <cmath>

#include "classlib/CComboBox.h"
#include "pages/PageDesignPresets.h"
#include "pages/BackgroundDlg.h"
#include "pages/PageDesignSource.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Preset name passed to BeginSavePreset when saving.
const wchar_t kWord[] = L"Background";
const int kKind = 0;

}  // namespace

// Row 0 of the preset list stands for the defaults and cannot be deleted.
void CBackgroundDlg::OnPresetSelected() {
  CComboBox* list = PresetList();
  if (list->GetCurSel() == 0) {
    ResetToDefaults();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BG_DELETE_PRESET), FALSE);
    return;
  }
  IQndCore_XmlElement* e = ReadSelectedPreset(list, GetDlgItem(IDC_BG_DELETE_PRESET));
  // If no preset element is read, the controls and the core are left as they were.
  if (e == nullptr) return;
  int type = PresetInt(e, "Type", QNDCORE_DESIGN_COLOR);
  // Any stored type other than PDF or image is treated as a colour.
  if (type != QNDCORE_DESIGN_PDF && type != QNDCORE_DESIGN_IMAGE) type = QNDCORE_DESIGN_COLOR;
  int color = PresetInt(e, "BG_Color", -1);
  float rotation = std::clamp(PresetFloat(e, "Rotation", 0), -360.0f, 360.0f);
  // Preset opacity is a percentage, clamped to 0 to 100, unlike the core's fraction.
  float opacity = std::clamp(PresetFloat(e, "Opacity", 100), 0.0f, 100.0f);
  // The attribute name is read exactly as OnSavePreset writes it.
  int relative = PresetFlag(e, "IsRelativeSacle", 0);
  float scale = std::clamp(PresetFloat(e, "RelativeScale", 100), 0.0f, 1000.0f);

  EnableFileControls(type != QNDCORE_DESIGN_COLOR);
  if (type == QNDCORE_DESIGN_COLOR) {
    m_colorButton.SetColor(static_cast<COLORREF>(color));
    m_pDesign->SetSource(kKind, QNDCORE_DESIGN_IMAGE, nullptr, L"", "", 0);
    // The file source is cleared; a negative colour stays -1, and any other value keeps only its
    // low 24 bits.
    m_pDesign->SetColor(kKind, color < 0 ? -1 : (color & 0xFFFFFF));
  }
  // Exact comparison, so 44.9 selects no radio and leaves the radios as they were.
  if (rotation == 45) CheckRotation(IDC_BG_ROTATE_45);
  else if (rotation == 0) CheckRotation(IDC_BG_ROTATE_0);
  else if (rotation == -45) CheckRotation(IDC_BG_ROTATE_MINUS45);
  m_rotationBox.SetIntValue(static_cast<int>(std::lround(rotation)));
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(static_cast<int>(opacity)));
  m_opacityBox.SetValue(opacity);
  SetChecked(IDC_BG_SCALE_CHECK, relative != 0);
  // Makes the scale box's enabled state match the flag just set.
  OnScaleCheck();
  if (relative) m_scaleBox.SetIntValue(static_cast<int>(std::lround(scale)));
  if (type != QNDCORE_DESIGN_COLOR) {
    CString file = PresetText(e, "FileName");
    int page = std::max(PresetInt(e, "PageIndex", 0), 0);
    // With no file name in the preset, the core keeps its current source.
    if (!file.IsEmpty()) {
      ::SetDlgItemTextW(m_hWnd, IDC_BG_FILE_LABEL, file.GetString());
      m_pageNumberBox.SetIntValue(page + 1);
      // The file's password is not kept in the preset: a protected PDF is asked for again when the
      // background is made.
      CStringA password;
      // Only a PDF that exists on disk is opened; a failed open (count below 0) sets the page
      // count to 0, which blocks page-number edits.
      if (IsPdfPath(file) && ::GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) {
        int count = OpenPageDesignPdfSource(this, file, &password);
        m_nSourcePageCount = std::max(count, 0);
      }
      // The stored page index is used for a PDF; an image gets -1.
      m_pDesign->SetSource(kKind, IsPdfPath(file) ? QNDCORE_DESIGN_PDF : QNDCORE_DESIGN_IMAGE, nullptr, file,
                           password.IsEmpty() ? nullptr : password.GetString(), IsPdfPath(file) ? page : -1);
    }
  }
  int start = PresetInt(e, "Start", -1), end = PresetInt(e, "End", -1);
  int even = PresetInt(e, "Even", 1), odd = PresetInt(e, "Odd", 1);
  // Both flags or neither give row 0 (all); even alone gives row 1, odd alone row 2.
  int subset = (even && odd) || (!even && !odd) ? 0 : even ? 1 : 2;
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, static_cast<WPARAM>(subset), 0);
  bool all = start == -1 && end == -1;
  SetChecked(IDC_BG_ALL_PAGES, all);
  SetChecked(IDC_BG_PAGES_FROM, !all);
  EnableRangeBoxes(!all);
  if (!all) {
    int count = DocumentPageCount();
    // Stored indices are clamped into the current document: an end of 19 in a 10-page document
    // shows as 10.
    m_fromBox.SetIntValue(std::clamp(start + 1, 1, count));
    m_toBox.SetIntValue(std::clamp(end + 1, 1, count));
  }
  int oddFlag = 1, evenFlag = 1;
  SubsetFlags(&oddFlag, &evenFlag);
  // Checking the radios and setting the combo selection in code do not run their handlers, so the
  // range is written to the core here.
  if (all)
    m_pDesign->SetPageRange(kKind, -1, -1, oddFlag, evenFlag);
  else
    m_pDesign->SetPageRange(kKind, m_fromBox.GetIntValue() - 1, m_toBox.GetIntValue() - 1, oddFlag, evenFlag);
  // The element is released before the redraw, and it is not used after this line.
  e->Release();
  Rebuild();
}

// Only the controls and the preview page are reset; no core setter is called here.
void CBackgroundDlg::ResetToDefaults() {
  EnableFileControls(false);
  m_colorButton.SetColor(static_cast<COLORREF>(-1));
  CheckRotation(IDC_BG_ROTATE_0);
  m_rotationBox.SetIntValue(0);
  m_opacityBox.SetValue(100);
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, 100);
  m_scaleBox.SetIntValue(100);
  SetChecked(IDC_BG_ALL_PAGES, false);
  SetChecked(IDC_BG_PAGES_FROM, true);
  EnableRangeBoxes(true);
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, 0, 0);
  m_preview.SetPage(m_nCurrentPage);
  m_preview.Refresh(true);
}

void CBackgroundDlg::OnSavePreset() {
  CString path = BeginSavePreset(this, PresetList(), GetDlgItem(IDC_BG_DELETE_PRESET), kWord);
  // An empty path means the save was abandoned.
  if (path.IsEmpty()) return;
  IQndCore_XmlElement* e = DERIR_NewXmlElement("Background", "Background");
  if (e == nullptr) return;
  // The colour radio decides the type; otherwise the core's stored source type is saved.
  int type = IsChecked(IDC_BG_COLOR_SOURCE) ? QNDCORE_DESIGN_COLOR : m_pDesign->GetSourceType(kKind);
  e->SetAttrInt("Type", type);
  if (type == QNDCORE_DESIGN_COLOR) {
    e->SetAttrInt("BG_Color", static_cast<int>(m_colorButton.m_color));
  } else {
    const wchar_t* file = m_pDesign->GetFileName(kKind);
    e->SetAttrString("FileName", file ? file : L"");
  }
  // A page index is saved only for a PDF file source.
  if (m_pDesign->GetSourceType(kKind) == QNDCORE_DESIGN_PDF && type != QNDCORE_DESIGN_COLOR)
    e->SetAttrInt("PageIndex", m_pDesign->GetSourcePageIndex(kKind));
  e->SetAttrFloat("Rotation", static_cast<float>(m_rotationBox.GetIntValue()));
  e->SetAttrFloat("Opacity", m_opacityBox.GetValue());
  e->SetAttrFloat("RelativeScale", static_cast<float>(m_scaleBox.GetIntValue()));
  // The flag is written as a float, 1 or 0, under the attribute name that OnPresetSelected reads.
  e->SetAttrFloat("IsRelativeSacle", IsChecked(IDC_BG_SCALE_CHECK) ? 1.0f : 0.0f);
  int first = -1, last = -1, odd = 1, even = 1;
  // The range and subset flags are taken from the core, not from the boxes.
  m_pDesign->GetPageRange(kKind, &first, &last, &odd, &even);
  e->SetAttrInt("Even", even);
  e->SetAttrInt("Odd", odd);
  e->SetAttrInt("Start", first);
  e->SetAttrInt("End", last);
  WritePresetFile(path, e);
  e->Release();
}

void CBackgroundDlg::OnDeletePreset() { DeleteSelectedPreset(this, PresetList(), GetDlgItem(IDC_BG_DELETE_PRESET)); }
