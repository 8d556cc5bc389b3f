// The watermark dialog's live editing: each handler carries one change into kind 1 of the core's
// page-design object and rebuilds the preview.
#include <algorithm>
#include <cmath>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CFileDialog.h"
#include "pages/PageDesignUnits.h"
#include "pages/PageRangeDlg.h"
#include "pages/WatermarkDlg.h"
#include "pages/WatermarkExistDlg.h"
#include "pages/WatermarkPositionDlg.h"
#include "pages/PageDesignSource.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/OpenPDFErroDlg.h"
#include "services/TextConvert.h"

namespace {

// Float comparisons here use a tolerance of 0.0001, so 44.99995 counts as 45. This keeps repeated
// notifications from writing the same value into the core again and lets rotation values match the
// fixed-angle radios.
bool NearlyEqual(float a, float b) { return std::fabs(a - b) < 0.0001f; }


// Parses the box's current text with CNumberEdit::ParseDecimal rather than using a stored value,
// so a number typed but not yet committed is what gets read.
float BoxNumber(CNumberEdit& box) {
  CString text;
  box.GetWindowText(text);
  return static_cast<float>(CNumberEdit::ParseDecimal(text));
}

}  // namespace

// ---- source --------------------------------------------------------------------------------------------

void CwatermarksettinDlg::OnTextSource() {
  // As in every handler here, nothing reaches the core until m_bInitialized is set.
  if (!m_bInitialized) return;
  ShowSourceControls(false);
  // Applies the scale mode again for the text source; with the relative box unchecked, this puts
  // the core's font size in the size box and sets the scale to 1.
  OnRelativeScaleCheck();
  CString text;
  GetDlgItem(IDC_WM_TEXT)->GetWindowText(text);
  // Only the kind and the text change. The file name, password and page index of kind 1 are passed
  // back unchanged, so switching to the file source later finds them again.
  m_pDesign->SetSource(1, QNDCORE_DESIGN_TEXT, text, m_pDesign->GetFileName(1), m_pDesign->GetFilePassword(1),
                       m_pDesign->GetSourcePageIndex(1));
  // ApplyListFont runs only when HasCoreFont reports false.
  if (!HasCoreFont()) ApplyListFont();
  RebuildPreview();
}

void CwatermarksettinDlg::OnFileSource() {
  // m_bInFileSource blocks nested calls. While this handler runs, a second call returns at once
  // instead of writing the source again.
  if (!m_bInitialized || m_bInFileSource) return;
  m_bInFileSource = true;
  ShowSourceControls(true);
  // The absolute scale controls are enabled only while the relative check box is clear.
  EnableScaleControls(!IsChecked(IDC_WM_RELATIVE_CHECK));
  CString path = m_pDesign->GetFileName(1);
  CStringA password = m_pDesign->GetFilePassword(1);
  int page = m_pDesign->GetSourcePageIndex(1);
  bool pdf = IsPdfPath(path);
  // The kind follows the kept path: PDF or image. The core's current text is carried along, and an
  // empty path or password is passed as null.
  m_pDesign->SetSource(1, pdf ? QNDCORE_DESIGN_PDF : QNDCORE_DESIGN_IMAGE, m_pDesign->GetWatermarkText(),
                       path.IsEmpty() ? nullptr : path.GetString(), password.IsEmpty() ? nullptr : password.GetString(), page);
  CString shown;
  GetDlgItem(IDC_WM_FILE_PATH)->GetWindowText(shown);
  // A file shown in the path box that differs from the core's file wins. It is set with empty
  // text, no password and page 0.
  if (!shown.IsEmpty() && shown != path) {
    m_pDesign->SetSource(1, IsPdfPath(shown) ? QNDCORE_DESIGN_PDF : QNDCORE_DESIGN_IMAGE, L"", shown, "", 0);
  }
  RebuildPreview();
  m_bInFileSource = false;
}

int CwatermarksettinDlg::OpenPdfSource(const CString& path, CStringA* password) {
  // Returns a negative value when the PDF cannot be opened; OnBrowse relies on this.
  return OpenPageDesignPdfSource(this, path, password);
}

void CwatermarksettinDlg::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     GetLangString("Quandor", IDS_WM_FILE_FILTER), this);
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  bool pdf = IsPdfPath(path);
  CStringA password;
  if (pdf) {
    // On a negative count the handler returns before touching the path box or the core.
    // m_nSourcePageCount changes only for a PDF; an image leaves the old count in place.
    int count = OpenPdfSource(path, &password);
    if (count < 0) return;
    m_nSourcePageCount = count;
  }
  ::SetDlgItemTextW(m_hWnd, IDC_WM_FILE_PATH, path);
  // A newly chosen file always starts at source page 0, with no text.
  m_pDesign->SetSource(1, pdf ? QNDCORE_DESIGN_PDF : QNDCORE_DESIGN_IMAGE, nullptr, path,
                       password.IsEmpty() ? nullptr : password.GetString(), 0);
  if (pdf) {
    // The page number box is reset to 1, and the preview to page 0, only when the box was
    // disabled. Choosing one PDF after another leaves the typed number in the box.
    if (!::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_WM_PAGE_NUMBER))) {
      EnablePageNumber(true);
      ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, 1, FALSE);
      m_preview.SetPage(0);
    }
  } else {
    EnablePageNumber(false);
  }
  RebuildPreview();
}

void CwatermarksettinDlg::OnPageNumberChange() {
  // Does nothing without a PDF page count. The box is 1-based and the core index 0-based: with 5
  // pages, typing 7 is clamped to 5, the box is rewritten, and index 4 is stored.
  if (!m_bInitialized || m_nSourcePageCount <= 0) return;
  int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, nullptr, TRUE));
  int clamped = std::clamp(value, 1, m_nSourcePageCount);
  if (clamped != value) ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, static_cast<UINT>(clamped), FALSE);
  // The core is written and the preview rebuilt only when the number differs from the stored index
  // plus one.
  if (clamped != m_pDesign->GetSourcePageIndex(1) + 1) {
    m_pDesign->SetSourcePageIndex(1, clamped - 1);
    RebuildPreview();
  }
}

void CwatermarksettinDlg::OnPageNumberKillFocus() {
  if (!m_bInitialized) return;
  int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, nullptr, TRUE));
  // Without a known page count, the number is forced to 1. Unlike the change handler, this always
  // writes the index and rebuilds.
  int clamped = m_nSourcePageCount > 0 ? std::clamp(value, 1, m_nSourcePageCount) : 1;
  if (clamped != value) ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, static_cast<UINT>(clamped), FALSE);
  m_pDesign->SetSourcePageIndex(1, clamped - 1);
  RebuildPreview();
}

void CwatermarksettinDlg::OnPageNumberSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The new number is the box's value minus iDelta. Only the floor of 1 is applied here, with no
  // page-count clamp and no core write. The nonzero *pResult tells the up-down control to keep its
  // own position, so the box is the only store of the number.
  int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, nullptr, TRUE)) - spin->iDelta;
  ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, static_cast<UINT>(std::max(value, 1)), FALSE);
  if (!HasCoreFont()) ApplyListFont();
}

void CwatermarksettinDlg::OnTextChange() {
  if (!m_bInitialized) return;
  float size = 16;
  int charset = 0, extra = 0;
  // Starts from the core's font. The size is preset to 16 in case GetFont leaves it unset.
  IQndCore_Font* font = m_pDesign->GetFont(1, &size, &charset, &extra);
  CString face = m_pDesign->GetFontName(1);
  IQndCore_Document* doc = m_pDesign->GetDocument();
  // When the core has no font, the font list's selected record is loaded. Its charset and face are
  // used in place of the core's.
  if (font == nullptr && doc != nullptr) {
    if (const LOGFONTW* record = SelectedFontRecord()) {
      font = doc->LoadFont(record, 0, 0);
      charset = record->lfCharSet;
      face = record->lfFaceName;
    }
  }
  int listSize = SelectedFontSize();
  // A positive size from the size list overrides the core's size. The font is then written with 0
  // as its last argument.
  if (listSize > 0) size = static_cast<float>(listSize);
  if (font != nullptr) m_pDesign->SetFont(1, font, face, size, charset, 0);
  // m_bStampPresent is raised only when existing watermarks are to be replaced and the core
  // already holds text.
  if (m_bReplaceExisting && m_pDesign->GetWatermarkText() != nullptr) m_preview.m_bStampPresent = 1;
  CString text;
  GetDlgItem(IDC_WM_TEXT)->GetWindowText(text);
  m_pDesign->SetSource(1, QNDCORE_DESIGN_TEXT, text, m_pDesign->GetFileName(1), m_pDesign->GetFilePassword(1),
                       m_pDesign->GetSourcePageIndex(1));
  // Refresh(true) is used here instead of RebuildPreview.
  m_preview.Refresh(true);
}

// ---- font and colour -----------------------------------------------------------------------------------

void CwatermarksettinDlg::OnFontChange() {
  if (!m_bInitialized) return;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  const LOGFONTW* record = SelectedFontRecord();
  // Needs both a selected record and a document; otherwise nothing changes.
  if (record == nullptr || doc == nullptr) return;
  if (IQndCore_Font* font = doc->LoadFont(record, 0, 0)) {
    float size = 16;
    int charset = 0, extra = 0;
    // Keeps the core's size, charset and extra value. Only the font object and face change. If
    // LoadFont fails, the core is untouched but the preview is still rebuilt.
    m_pDesign->GetFont(1, &size, &charset, &extra);
    m_pDesign->SetFont(1, font, record->lfFaceName, size, charset, extra);
  }
  RebuildPreview();
}

void CwatermarksettinDlg::OnFontSizeChange() {
  if (!m_bInitialized) return;
  // Picking a size turns off relative mode first, so the chosen size is used as an absolute size.
  if (IsChecked(IDC_WM_RELATIVE_CHECK)) {
    SetChecked(IDC_WM_RELATIVE_CHECK, false);
    OnRelativeScaleCheck();
  }
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_GETCURSEL, 0, 0));
  wchar_t text[32] = {};
  // Reads the selected item's text. A list entry of "24" becomes a size of 24.0 through _wtoi.
  if (selected >= 0) ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  float size = 16;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(1, &size, &charset, &extra);
  m_pDesign->SetFont(1, font, nullptr, static_cast<float>(_wtoi(text)), charset, extra);
  RebuildPreview();
}

void CwatermarksettinDlg::OnFontSizeFocus() {
  if (!m_bInitialized || !IsChecked(IDC_WM_RELATIVE_CHECK)) return;
  // Choosing a font size means an absolute size for a text watermark.
  SetChecked(IDC_WM_RELATIVE_CHECK, false);
  OnRelativeScaleCheck();
}

void CwatermarksettinDlg::OnFontSizeEdit() {
  if (!m_bInitialized) return;
  wchar_t text[32] = {};
  ::GetDlgItemTextW(m_hWnd, IDC_WM_FONT_SIZE, text, 31);
  // Normalises what was typed. Text of "12pt" gives 12, and "", "0" or "-3" give 8. When the
  // normalised text differs from the box, the box is rewritten and the caret moved to its end.
  int size = _wtoi(text);
  if (size <= 0) size = 8;
  wchar_t shown[16];
  swprintf(shown, 16, L"%d", size);
  if (wcscmp(shown, text) != 0) {
    ::SetDlgItemTextW(m_hWnd, IDC_WM_FONT_SIZE, shown);
    ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_SETEDITSEL, 0, MAKELPARAM(wcslen(shown), wcslen(shown)));
  }
  float current = 16;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(1, &current, &charset, &extra);
  m_pDesign->SetFont(1, font, nullptr, static_cast<float>(size), charset, extra);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::OnFontSizeKillFocus() {
  if (!m_bInitialized) return;
  wchar_t text[32] = {};
  ::GetDlgItemTextW(m_hWnd, IDC_WM_FONT_SIZE, text, 31);
  // An empty box leaves the core as it is.
  if (text[0] == 0) return;
  if (IsChecked(IDC_WM_RELATIVE_CHECK)) {
    SetChecked(IDC_WM_RELATIVE_CHECK, false);
    OnRelativeScaleCheck();
    ::SetDlgItemTextW(m_hWnd, IDC_WM_FONT_SIZE, text);
  }
  float size = 16;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(1, &size, &charset, &extra);
  // _wtof is used here, unlike the integer parsing in the edit handler.
  m_pDesign->SetFont(1, font, nullptr, static_cast<float>(_wtof(text)), charset, extra);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::OnColorButton() {
  if (!m_bInitialized) return;
  COLORREF color = 0;
  // The core is untouched when PickPageDesignColor returns false. The COLORREF is stored as an
  // int.
  if (!PickPageDesignColor(this, m_colorButton, &color)) return;
  m_pDesign->SetColor(1, static_cast<int>(color));
  if (!HasCoreFont()) ApplyListFont();
  RebuildPreview();
}

// ---- appearance ----------------------------------------------------------------------------------------

CNumberEdit& CwatermarksettinDlg::BoxOf(AppearanceBox box) {
  // The default branch serves kRotation.
  switch (box) {
    case kAbsoluteScale: return m_absoluteScaleBox;
    case kRelativeScale: return m_relativeScaleBox;
    case kOpacity: return m_opacityBox;
    default: return m_rotationBox;
  }
}

// Converts box units to core units. Percentages become fractions, and rotation is stored in
// degrees as typed. Absolute and relative scale share the one scale value, the relative one
// negated: 50 in the relative box stores -0.5, and 50 in the absolute box stores 0.5.
void CwatermarksettinDlg::StoreAppearance(AppearanceBox box, float value) {
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
  switch (box) {
    case kAbsoluteScale: scale = value / 100; break;
    case kRelativeScale: scale = value / -100; break;
    case kOpacity: opacity = value / 100; break;
    case kRotation: rotation = value; break;
  }
  m_pDesign->SetAppearance(1, scale, rotation, opacity);
}

// Keeps the other controls in step. Opacity 37.6 moves the slider to 38. A rotation of 45, -45 or
// 0, within 0.0001, checks its radio; anything else, such as 30, checks the custom radio.
void CwatermarksettinDlg::AfterAppearance(AppearanceBox box, float value) {
  if (box == kOpacity) {
    m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(std::lround(value)));
  } else if (box == kRotation) {
    CheckRotationRadio(NearlyEqual(value, 45)    ? IDC_WM_ROTATE_45
                       : NearlyEqual(value, -45) ? IDC_WM_ROTATE_MINUS45
                       : NearlyEqual(value, 0)   ? IDC_WM_ROTATE_NONE
                                                 : IDC_WM_ROTATE_CUSTOM);
  }
}

void CwatermarksettinDlg::AppearanceChanged(AppearanceBox box) {
  if (!m_bInitialized) return;
  bool relative = IsChecked(IDC_WM_RELATIVE_CHECK);
  // The scale box that does not match the relative check box is ignored.
  if ((box == kAbsoluteScale && relative) || (box == kRelativeScale && !relative)) return;
  // The rows follow the AppearanceBox order: absolute 0–100, relative 1–100, opacity 0–100,
  // rotation ±100000. Reordering the enum breaks the indexing.
  static const float kRanges[4][2] = {{0, 100}, {1, 100}, {0, 100}, {-100000, 100000}};
  CNumberEdit& edit = BoxOf(box);
  float typed = BoxNumber(edit);
  float value = std::clamp(typed, kRanges[box][0], kRanges[box][1]);
  // Out-of-range text is rewritten. For example, opacity 150 becomes 100.
  if (value != typed) edit.SetValue(value);
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
  float core = box == kAbsoluteScale ? value / 100 : box == kRelativeScale ? value / -100 : box == kOpacity ? value / 100 : value;
  float stored = box == kOpacity ? opacity : box == kRotation ? rotation : scale;
  // Nothing happens when the converted value already matches the core. A repeated notification for
  // the same number, such as after the SetValue above, writes nothing.
  if (NearlyEqual(core, stored)) return;
  StoreAppearance(box, value);
  if (!HasCoreFont()) ApplyListFont();
  AfterAppearance(box, value);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::AppearanceKillFocus(AppearanceBox box) {
  if (!m_bInitialized) return;
  // Leaving the relative box while relative mode is off stores nothing.
  if (box == kRelativeScale && !IsChecked(IDC_WM_RELATIVE_CHECK)) return;
  // No clamp and no comparison is made: the box's number is always stored.
  float value = BoxNumber(BoxOf(box));
  StoreAppearance(box, value);
  AfterAppearance(box, value);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::AppearanceSpin(AppearanceBox box, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  if (box == kRelativeScale && !IsChecked(IDC_WM_RELATIVE_CHECK)) return;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  CNumberEdit& edit = BoxOf(box);
  // Subtracts iDelta from the box's number. If SetValue refuses the result, the box's unchanged
  // number is stored instead.
  float value = BoxNumber(edit) - static_cast<float>(spin->iDelta);
  // The box takes the value only inside its range; the spin's own position never changes.
  if (!edit.SetValue(value)) value = BoxNumber(edit);
  StoreAppearance(box, value);
  if (!HasCoreFont()) ApplyListFont();
  AfterAppearance(box, value);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::OnAbsoluteScaleChange() { AppearanceChanged(kAbsoluteScale); }
void CwatermarksettinDlg::OnAbsoluteScaleKillFocus() { AppearanceKillFocus(kAbsoluteScale); }
void CwatermarksettinDlg::OnAbsoluteScaleSpin(NMHDR* n, LRESULT* r) { AppearanceSpin(kAbsoluteScale, n, r); }
void CwatermarksettinDlg::OnRelativeScaleChange() { AppearanceChanged(kRelativeScale); }
void CwatermarksettinDlg::OnRelativeScaleKillFocus() { AppearanceKillFocus(kRelativeScale); }
void CwatermarksettinDlg::OnRelativeScaleSpin(NMHDR* n, LRESULT* r) { AppearanceSpin(kRelativeScale, n, r); }
void CwatermarksettinDlg::OnOpacityChange() { AppearanceChanged(kOpacity); }
void CwatermarksettinDlg::OnOpacityKillFocus() { AppearanceKillFocus(kOpacity); }
void CwatermarksettinDlg::OnOpacitySpin(NMHDR* n, LRESULT* r) { AppearanceSpin(kOpacity, n, r); }
void CwatermarksettinDlg::OnRotationChange() { AppearanceChanged(kRotation); }
void CwatermarksettinDlg::OnRotationKillFocus() { AppearanceKillFocus(kRotation); }
void CwatermarksettinDlg::OnRotationSpin(NMHDR* n, LRESULT* r) { AppearanceSpin(kRotation, n, r); }

void CwatermarksettinDlg::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
  // Reacts only to the opacity slider, and writes only when the slider's percentage differs from
  // the stored opacity. The base handler always runs.
  if (m_bInitialized && pScrollBar != nullptr && pScrollBar->m_hWnd == m_opacitySlider.m_hWnd) {
    int position = static_cast<int>(m_opacitySlider.SendMessage(TBM_GETPOS));
    float scale = 1, rotation = 0, opacity = 1;
    m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
    if (!NearlyEqual(position / 100.0f, opacity)) {
      m_pDesign->SetAppearance(1, scale, rotation, position / 100.0f);
      m_opacityBox.SetValue(static_cast<float>(position));
      if (!HasCoreFont()) ApplyListFont();
      m_preview.Refresh(true);
    }
  }
  CDialogEx::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CwatermarksettinDlg::OnOpacitySlider(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (!m_bInitialized) return;
  int position = static_cast<int>(m_opacitySlider.SendMessage(TBM_GETPOS));
  // Unlike OnHScroll, this always writes the slider's position into the box and the core. The
  // slider is then set to the same position.
  m_opacityBox.SetValue(static_cast<float>(position));
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
  m_pDesign->SetAppearance(1, scale, rotation, position / 100.0f);
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, position);
  m_preview.Refresh(true);
}

void CwatermarksettinDlg::RotationRadio(float degrees, int id) {
  // Acts only when the radio is checked. The rotation box takes the preset angle, and the radio is
  // checked again after the rebuild.
  if (!m_bInitialized || !IsChecked(id)) return;
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
  m_pDesign->SetAppearance(1, scale, degrees, opacity);
  if (!HasCoreFont()) ApplyListFont();
  m_rotationBox.SetValue(degrees);
  RebuildPreview();
  CheckRotationRadio(id);
}

void CwatermarksettinDlg::OnRotationMinus45() { RotationRadio(-45, IDC_WM_ROTATE_MINUS45); }
void CwatermarksettinDlg::OnRotationNone() { RotationRadio(0, IDC_WM_ROTATE_NONE); }
void CwatermarksettinDlg::OnRotation45() { RotationRadio(45, IDC_WM_ROTATE_45); }
void CwatermarksettinDlg::OnRotationCustom() {
  // Only the radio changes; the core's rotation and the rotation box stay as they are.
  if (m_bInitialized) CheckRotationRadio(IDC_WM_ROTATE_CUSTOM);
}

void CwatermarksettinDlg::OnRelativeScaleCheck() {
  if (!m_bInitialized) return;
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
  // In relative mode, the scale is the relative box's value negated, so 80 stores -0.8.
  if (IsChecked(IDC_WM_RELATIVE_CHECK)) {
    EnableScaleControls(false);
    m_pDesign->SetAppearance(1, BoxNumber(m_relativeScaleBox) / -100, rotation, opacity);
  } else {
    EnableScaleControls(true);
    if (IsChecked(IDC_WM_FILE_SOURCE)) {
      // An absolute file watermark takes its scale from the absolute box, so 80 stores 0.8.
      m_pDesign->SetAppearance(1, BoxNumber(m_absoluteScaleBox) / 100, rotation, opacity);
    } else {
      float size = 16;
      // Only the size is requested; the other outputs are null. The size box gets the value
      // truncated, so 10.5 shows as 10.
      m_pDesign->GetFont(1, &size, nullptr, nullptr);
      ::SetDlgItemInt(m_hWnd, IDC_WM_FONT_SIZE, static_cast<UINT>(size), FALSE);
      // A text watermark in absolute mode is sized by its font size alone.
      m_pDesign->SetAppearance(1, 1.0f, rotation, opacity);
    }
  }
  m_preview.Refresh(true);
}

// ---- layer, options, range and preview page ------------------------------------------------------------

void CwatermarksettinDlg::SetLayer(bool onTop) {
  // Clears the other layer radio before checking the chosen one.
  SetChecked(onTop ? IDC_WM_BEHIND : IDC_WM_ON_TOP, false);
  SetChecked(onTop ? IDC_WM_ON_TOP : IDC_WM_BEHIND, true);
  int layer = 1, unit = 5, hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
  m_pDesign->GetPosition(1, &layer, &unit, &hAlign, &hValue, &vAlign, &vValue);
  // Only the layer changes, 1 for on top and 0 for behind; unit, alignment and offsets are written
  // back as read.
  m_pDesign->SetPosition(1, onTop ? 1 : 0, unit, hAlign, hValue, vAlign, vValue);
  RebuildPreview();
}

void CwatermarksettinDlg::OnBehindPage() {
  // Only this entry is guarded; OnOnTopOfPage runs at any time.
  if (m_bInitialized) SetLayer(false);
}

// Also before the set-up ends: a fixed-print watermark is put on top while a preset loads.
void CwatermarksettinDlg::OnOnTopOfPage() { SetLayer(true); }

void CwatermarksettinDlg::OnAppearanceOptions() {
  CWatrermarkApperanceDlg options(this);
  // The options dialog starts from the core's fixed-print flag and visibility. Cancel leaves
  // everything unchanged.
  int fixedBefore = m_pDesign->IsFixedPrint(1);
  options.m_bFixed = fixedBefore;
  m_pDesign->GetVisibility(1, &options.m_bOnScreen, &options.m_bOnPrint);
  if (options.DoModal() != IDOK) return;
  bool fixed = options.m_bFixed != 0;
  // The layer radios are disabled while fixed print is on.
  EnableItem(IDC_WM_BEHIND, !fixed);
  EnableItem(IDC_WM_ON_TOP, !fixed);
  if (fixed) {
    // A watermark kept constant in print always lies on top of the page.
    SetChecked(IDC_WM_ON_TOP, true);
    SetChecked(IDC_WM_BEHIND, false);
    OnOnTopOfPage();
    // The fixed-print flag is written only when it changes. Visibility is written after every OK.
    if (!fixedBefore) m_pDesign->SetFixedPrint(1, 1);
  } else if (fixedBefore) {
    m_pDesign->SetFixedPrint(1, 0);
  }
  m_pDesign->SetVisibility(1, options.m_bOnScreen, options.m_bOnPrint);
}

void CwatermarksettinDlg::OnPageRangeOptions() {
  CPagerangeDlg range(this);
  IQndCore_Document* doc = m_pDesign->GetDocument();
  range.SetPageCount(doc ? doc->GetPageCount() : 0);
  int first = -1, last = -1, odd = 0, even = 0;
  m_pDesign->GetPageRange(1, &first, &last, &odd, &even);
  range.SetRange(first, last, odd, even);
  range.DoModal();
  // Maps the dialog's subset to the core's odd and even flags. Subset 0 gives both, 1 gives even
  // pages only, and 2 gives odd pages only. Any other subset counts as 0.
  static const int kFlags[3][2] = {{1, 1}, {0, 1}, {1, 0}};
  int subset = range.m_nSubset >= 0 && range.m_nSubset <= 2 ? range.m_nSubset : 0;
  if (range.m_bAllPages) {
    // All pages are stored as -1, -1.
    m_pDesign->SetPageRange(1, -1, -1, kFlags[subset][0], kFlags[subset][1]);
  } else {
    // The dialog's 1-based bounds become 0-based: pages 3–5 store 2 and 4.
    m_pDesign->SetPageRange(1, range.m_nFrom - 1, range.m_nTo - 1, kFlags[subset][0], kFlags[subset][1]);
  }
}

void CwatermarksettinDlg::OnPreviewPageChange() {
  if (!m_bInitialized) return;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  int count = doc ? doc->GetPageCount() : 1;
  int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_WM_PREVIEW_PAGE, nullptr, FALSE));
  // With no document or no pages, the limit is 1. The box is 1-based and the preview page 0-based.
  int clamped = std::clamp(value, 1, std::max(count, 1));
  if (clamped != value) ::SetDlgItemInt(m_hWnd, IDC_WM_PREVIEW_PAGE, static_cast<UINT>(clamped), FALSE);
  m_preview.SetPage(clamped - 1);
  // Only the preview page changes, so Refresh(false) is used.
  m_preview.Refresh(false);
}

void CwatermarksettinDlg::OnPreviewPageKillFocus() { OnPreviewPageChange(); }

void CwatermarksettinDlg::OnPreviewPageSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  IQndCore_Document* doc = m_pDesign->GetDocument();
  int count = doc ? doc->GetPageCount() : 1;
  int value = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_WM_PREVIEW_PAGE, nullptr, FALSE)) - spin->iDelta;
  // The spin clamps at both ends here.
  value = std::clamp(value, 1, std::max(count, 1));
  ::SetDlgItemInt(m_hWnd, IDC_WM_PREVIEW_PAGE, static_cast<UINT>(value), FALSE);
  // ApplyListFont runs for any text source, whether or not the core has a font.
  if (IsChecked(IDC_WM_TEXT_SOURCE)) ApplyListFont();
  m_preview.SetPage(value - 1);
  m_preview.Refresh(true);
}

LRESULT CwatermarksettinDlg::OnPositionChanged(WPARAM wParam, LPARAM lParam) {
  if (m_pDesign == nullptr || !m_bInitialized) return 0;
  int onTop = 1, unit = 5, hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
  m_pDesign->GetPosition(1, &onTop, &unit, &hAlign, &hValue, &vAlign, &vValue);
  float factor = UnitFactor();
  // wParam picks the field. For values, lParam points to a float in the position dialog's unit,
  // which is converted to points with the page's unit factor. For alignments and the unit, lParam
  // carries the int itself.
  switch (static_cast<int>(wParam)) {
    case kPositionVerticalValue: vValue = PositionUnitToPoints(*reinterpret_cast<float*>(lParam), factor, unit); break;
    case kPositionHorizontalValue: hValue = PositionUnitToPoints(*reinterpret_cast<float*>(lParam), factor, unit); break;
    case kPositionVerticalAlign: vAlign = static_cast<int>(lParam); break;
    case kPositionHorizontalAlign: hAlign = static_cast<int>(lParam); break;
    case kPositionUnit: {
      // The numbers shown stay; they now mean the new unit.
      unit = static_cast<int>(lParam);
      float h = 0, v = 0;
      m_pPositionDlg->GetValues(&h, &v);
      hValue = PositionUnitToPoints(h, factor, unit);
      vValue = PositionUnitToPoints(v, factor, unit);
      break;
    }
    default:
      // An unknown code returns 0 and leaves the core unchanged.
      return 0;
  }
  m_pDesign->SetPosition(1, onTop, unit, hAlign, hValue, vAlign, vValue);
  m_preview.Refresh(true);
  return 1;
}
