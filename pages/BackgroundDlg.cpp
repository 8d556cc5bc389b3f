/*
 * Runs the background dialog for one slot of a page-design object. Each live-edit handler writes
 * its value straight into the core through SetSource, SetColor, SetAppearance or SetPageRange,
 * then calls Rebuild so the preview redraws. DoModal first asks about existing content.
 * OnInitDialog then builds the controls with InitControls, fills them from the core with
 * LoadSettingsFromCore, and only after that sets m_bInitialized, which the edit-change and source
 * handlers check before writing back. Scale is held in the core as a negative fraction and shown
 * as a percentage. OnOK checks the source and may cancel; OnDestroy clears the open flag and frees
 * the preset list.
 */
#include "pages/BackgroundDlg.h"

#include <algorithm>
#include <cmath>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/CFileDialog.h"
#include "classlib/MessageMap.h"
#include "pages/PageDesignPresets.h"
#include "pages/WatermarkExistDlg.h"
#include "pages/PageDesignSource.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Kind argument given to the core's source, colour, appearance and range calls; the same value is
// used in the presets file.
const int kKind = 0;
// Colour value that means no colour has been picked. InitControls starts the button with it, and
// OnOK cancels the dialog when the colour source is chosen and the button still holds it.
const COLORREF kNoColor = static_cast<COLORREF>(-1);

// Compares with a 0.0001 tolerance so that a value read back from the core counts as unchanged
// despite float rounding, e.g. 0.35 against 0.35002.
bool NearlyEqual(float a, float b) { return std::fabs(a - b) <= 0.0001f; }

// Returns the item's text, or an empty string when the item is missing or has no text.
CString ItemText(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  int length = item ? ::GetWindowTextLengthW(item) : 0;
  CString text;
  if (length > 0) {
    ::GetWindowTextW(item, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
  }
  return text;
}


}  // namespace

// IDC_BG_FROM and IDC_BG_TO share one change handler; every spin box reports through UDN_DELTAPOS,
// and the slider reports only when it releases capture.
BEGIN_MESSAGE_MAP(CBackgroundDlg, CDialogEx)
  ON_BN_CLICKED(IDC_BG_COLOR_SOURCE, &CBackgroundDlg::OnColorSource)
  ON_BN_CLICKED(IDC_BG_FILE_SOURCE, &CBackgroundDlg::OnFileSource)
  ON_BN_CLICKED(IDC_BG_COLOR, &CBackgroundDlg::OnColorButton)
  ON_BN_CLICKED(IDC_BG_BROWSE, &CBackgroundDlg::OnBrowse)
  ON_EN_CHANGE(IDC_BG_PAGE_NUMBER, &CBackgroundDlg::OnPageNumberChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_PAGE_NUMBER_SPIN, &CBackgroundDlg::OnPageNumberSpin)
  ON_BN_CLICKED(IDC_BG_ROTATE_0, &CBackgroundDlg::OnRotation0)
  ON_BN_CLICKED(IDC_BG_ROTATE_45, &CBackgroundDlg::OnRotation45)
  ON_BN_CLICKED(IDC_BG_ROTATE_MINUS45, &CBackgroundDlg::OnRotationMinus45)
  ON_EN_CHANGE(IDC_BG_ROTATION, &CBackgroundDlg::OnRotationChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_ROTATION_SPIN, &CBackgroundDlg::OnRotationSpin)
  ON_EN_CHANGE(IDC_BG_OPACITY, &CBackgroundDlg::OnOpacityChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_OPACITY_SPIN, &CBackgroundDlg::OnOpacitySpin)
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_BG_OPACITY_SLIDER, &CBackgroundDlg::OnOpacitySlider)
  ON_BN_CLICKED(IDC_BG_SCALE_CHECK, &CBackgroundDlg::OnScaleCheck)
  ON_EN_CHANGE(IDC_BG_SCALE, &CBackgroundDlg::OnScaleChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_SCALE_SPIN, &CBackgroundDlg::OnScaleSpin)
  ON_BN_CLICKED(IDC_BG_ALL_PAGES, &CBackgroundDlg::OnAllPages)
  ON_BN_CLICKED(IDC_BG_PAGES_FROM, &CBackgroundDlg::OnPagesFrom)
  ON_EN_CHANGE(IDC_BG_FROM, &CBackgroundDlg::OnPageRangeChange)
  ON_EN_CHANGE(IDC_BG_TO, &CBackgroundDlg::OnPageRangeChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_FROM_SPIN, &CBackgroundDlg::OnFromPageSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BG_TO_SPIN, &CBackgroundDlg::OnToPageSpin)
  ON_CBN_SELCHANGE(IDC_BG_SUBSET, &CBackgroundDlg::OnSubsetChange)
  ON_CBN_SELCHANGE(IDC_BG_PRESETS, &CBackgroundDlg::OnPresetSelected)
  ON_BN_CLICKED(IDC_BG_DELETE_PRESET, &CBackgroundDlg::OnDeletePreset)
  ON_BN_CLICKED(IDC_BG_SAVE_PRESET, &CBackgroundDlg::OnSavePreset)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBackgroundDlg::CBackgroundDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, int bReplaceExisting, CWnd* pParent)
    : CDialogEx(IDD_BACKGROUND, pParent),
      m_preview(pDesign),
      m_pDesign(pDesign),
      m_nCurrentPage(nCurrentPage),
      m_bReplaceExisting(bReplaceExisting) {}

CBackgroundDlg::~CBackgroundDlg() = default;

// Only the slider and the colour button are bound here; the number boxes are subclassed in
// InitControls.
void CBackgroundDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BG_OPACITY_SLIDER, m_opacitySlider);
  DDX_Control(pDX, IDC_BG_COLOR, m_colorButton);
}

// Every control and the dialog get the stock white brush; stock objects are not deleted by the
// caller.
HBRUSH CBackgroundDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

bool CBackgroundDlg::IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
void CBackgroundDlg::SetChecked(int id, bool on) { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
void CBackgroundDlg::EnableItem(int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); }
CComboBox* CBackgroundDlg::PresetList() { return static_cast<CComboBox*>(GetDlgItem(IDC_BG_PRESETS)); }

// Never returns less than 1: with no design object, no document or a count of 0 it gives 1, so the
// page boxes always have a valid upper bound.
int CBackgroundDlg::DocumentPageCount() {
  IQndCore_Document* doc = m_pDesign ? m_pDesign->GetDocument() : nullptr;
  return std::max(doc ? doc->GetPageCount() : 1, 1);
}

// Flags the preview as having a stamp and forces a redraw; each live-edit handler ends here after
// writing to the core.
void CBackgroundDlg::Rebuild() {
  m_preview.m_bStampPresent = 1;
  m_preview.Refresh(true);
}

// The three outputs are zeroed before the core call, so callers read 0 for any value the core
// leaves unwritten.
void CBackgroundDlg::GetAppearance(float* scale, float* rotation, float* opacity) {
  *scale = *rotation = *opacity = 0;
  m_pDesign->GetAppearance(kKind, scale, rotation, opacity);
}

void CBackgroundDlg::SetAppearance(float scale, float rotation, float opacity) {
  m_pDesign->SetAppearance(kKind, scale, rotation, opacity);
}

// Checks exactly the radio that matches id; an id outside the three unchecks all of them.
void CBackgroundDlg::CheckRotation(int id) {
  for (int radio : {IDC_BG_ROTATE_45, IDC_BG_ROTATE_0, IDC_BG_ROTATE_MINUS45}) SetChecked(radio, radio == id);
}

// Colour mode enables only the colour button; file mode enables browse and the page-number box
// with its spin.
void CBackgroundDlg::EnableFileControls(bool file) {
  SetChecked(IDC_BG_COLOR_SOURCE, !file);
  SetChecked(IDC_BG_FILE_SOURCE, file);
  EnableItem(IDC_BG_COLOR, !file);
  EnableItem(IDC_BG_BROWSE, file);
  EnableItem(IDC_BG_PAGE_NUMBER, file);
  EnableItem(IDC_BG_PAGE_NUMBER_SPIN, file);
}

void CBackgroundDlg::EnableRangeBoxes(bool on) {
  for (int id : {IDC_BG_FROM, IDC_BG_FROM_SPIN, IDC_BG_TO, IDC_BG_TO_SPIN}) EnableItem(id, on);
}

// Maps the subset combo's selection to flags: 0 gives odd 1 and even 1, 1 gives even only, 2 gives
// odd only. Any other result, including CB_ERR (-1) with no selection, falls back to row 0. The
// row order must match the strings added in InitControls.
void CBackgroundDlg::SubsetFlags(int* odd, int* even) {
  static const int kFlags[3][2] = {{1, 1}, {0, 1}, {1, 0}};
  int place = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_GETCURSEL, 0, 0));
  place = place >= 0 && place <= 2 ? place : 0;
  *odd = kFlags[place][0];
  *even = kFlags[place][1];
}

// Boxes are 1-based and the core is 0-based: pages 3 to 5 are stored as 2 to 4.
void CBackgroundDlg::StoreRange(int from, int to) {
  int odd = 1, even = 1;
  SubsetFlags(&odd, &even);
  m_pDesign->SetPageRange(kKind, from - 1, to - 1, odd, even);
}

// ---- opening -------------------------------------------------------------------------------------------

INT_PTR CBackgroundDlg::DoModal() {
  // Without a design object nothing is shown and 0 is returned.
  if (m_pDesign == nullptr) return 0;
  // The answer replaces m_bReplaceExisting, which the caller reads after DoModal.
  m_bReplaceExisting = AskAboutExistingContent(m_pDesign, 0, IDS_FINDING_BACKGROUND, IDS_KIND_BACKGROUND, m_bReplaceExisting);
  return CDialogEx::DoModal();
}

BOOL CBackgroundDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  // FALSE here leaves every control unset; the handlers' m_bInitialized checks then keep them from
  // writing.
  if (m_pDesign == nullptr) return FALSE;
  InitControls();
  LoadSettingsFromCore();
  // When existing content is being replaced, the preview is drawn right away with the loaded
  // settings.
  if (m_bReplaceExisting) m_preview.Refresh(true);
  // Set only after loading, so the control changes made during setup are ignored by the change
  // handlers.
  m_bInitialized = 1;
  TranslateDialog("Quandor", this, IDD_BACKGROUND);
  return TRUE;
}

void CBackgroundDlg::InitControls() {
  // Paired with SetDialogOpen(0) in OnDestroy.
  m_pDesign->SetDialogOpen(1);
  FillPresetList(PresetList(), GetDlgItem(IDC_BG_DELETE_PRESET), L"Background");
  SetChecked(IDC_BG_COLOR_SOURCE, true);
  m_colorButton.EnableWindow(TRUE);
  m_colorButton.SetColor(kNoColor);
  // Type 2 boxes take a float range; the others take an integer range. After subclassing, the spin
  // control is made the box's buddy so its arrows act on that box.
  auto number = [this](CNumberEdit& box, int type, float lo, float hi, int id, int spin) {
    box.SetValueType(type);
    if (type == 2)
      box.SetRange(lo, hi);
    else
      box.SetIntRange(static_cast<int>(lo), static_cast<int>(hi));
    box.SubclassDlgItem(id, this);
    ::SendDlgItemMessageW(m_hWnd, spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(box.m_hWnd), 0);
  };
  // Source page number accepts 1 to 2000; OnPageNumberChange narrows it to the opened PDF's page
  // count.
  number(m_pageNumberBox, 0, 1, 2000, IDC_BG_PAGE_NUMBER, IDC_BG_PAGE_NUMBER_SPIN);
  EnableFileControls(false);
  CheckRotation(IDC_BG_ROTATE_0);
  number(m_rotationBox, 0, -360, 360, IDC_BG_ROTATION, IDC_BG_ROTATION_SPIN);
  m_rotationBox.SetIntValue(0);
  // Opacity is edited as a percentage from 0 to 100, while the core holds a fraction from 0 to 1.
  number(m_opacityBox, 2, 0, 100, IDC_BG_OPACITY, IDC_BG_OPACITY_SPIN);
  m_opacityBox.SetValue(100);
  m_opacitySlider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, 100);
  number(m_scaleBox, 0, 0, 1000, IDC_BG_SCALE, IDC_BG_SCALE_SPIN);
  m_scaleBox.SetIntValue(100);
  SetChecked(IDC_BG_PAGES_FROM, true);
  int count = DocumentPageCount();
  // From and To are limited to the document's pages, 1 to count.
  number(m_fromBox, 0, 1, static_cast<float>(count), IDC_BG_FROM, IDC_BG_FROM_SPIN);
  number(m_toBox, 0, 1, static_cast<float>(count), IDC_BG_TO, IDC_BG_TO_SPIN);
  // The current page is 0-based, so page index 4 shows as 5 in both boxes.
  m_fromBox.SetIntValue(m_nCurrentPage + 1);
  m_toBox.SetIntValue(m_nCurrentPage + 1);
  // Rows are added in the order all, even, odd, which SubsetFlags and the subset index in
  // LoadSettingsFromCore rely on; each row's item data keeps its string id.
  for (UINT id : {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_EVEN, IDS_PAGES_ODD}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", id).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETITEMDATA, static_cast<WPARAM>(item), id);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, 0, 0);
  // The preview is subclassed last and starts on the current page.
  m_preview.SubclassDlgItem(IDC_BG_PREVIEW, this);
  m_preview.SetPage(m_nCurrentPage);
}

void CBackgroundDlg::LoadSettingsFromCore() {
  // Defaults to page 1 and is overwritten only for a file source.
  m_pageNumberBox.SetIntValue(1);
  int type = m_pDesign->GetSourceType(kKind);
  // A PDF or image source switches to file mode; any other type shows the core's colour.
  if (type == QNDCORE_DESIGN_PDF || type == QNDCORE_DESIGN_IMAGE) {
    EnableFileControls(true);
    const wchar_t* file = m_pDesign->GetFileName(kKind);
    if (file != nullptr && *file != 0) ::SetDlgItemTextW(m_hWnd, IDC_BG_FILE_LABEL, file);
    // The core's 0-based page index becomes 1-based and is never below 1, so an index of -1 shows
    // as page 1.
    m_pageNumberBox.SetIntValue(std::max(m_pDesign->GetSourcePageIndex(kKind) + 1, 1));
  } else {
    EnableFileControls(false);
    m_colorButton.SetColor(static_cast<COLORREF>(m_pDesign->GetColor(kKind)));
  }
  float scale = 0, rotation = 0, opacity = 0;
  GetAppearance(&scale, &rotation, &opacity);
  // Fraction to percent: a core opacity of 0.357 puts the slider at 35 (truncated) and the box at
  // 35.7.
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(static_cast<int>(opacity * 100)));
  m_opacityBox.SetValue(opacity * 100);
  // Only 0, 45 and -45 select a radio; any other angle leaves the radios as InitControls set them.
  if (NearlyEqual(rotation, 0)) CheckRotation(IDC_BG_ROTATE_0);
  else if (NearlyEqual(rotation, 45)) CheckRotation(IDC_BG_ROTATE_45);
  else if (NearlyEqual(rotation, -45)) CheckRotation(IDC_BG_ROTATE_MINUS45);
  // Rounded to the nearest degree: 29.6 shows as 30.
  m_rotationBox.SetIntValue(static_cast<int>(std::lround(rotation)));
  // The scale is stored negative: a core value of -1.5 shows as 150.
  m_scaleBox.SetIntValue(static_cast<int>(std::lround(scale * -100)));
  // The relative-scale check and the scale box are on only when the core scale is exactly -1.0.
  SetChecked(IDC_BG_SCALE_CHECK, scale == -1.0f);
  EnableItem(IDC_BG_SCALE, scale == -1.0f);
  EnableItem(IDC_BG_SCALE_SPIN, scale == -1.0f);
  int first = -1, last = -1, odd = 0, even = 0;
  m_pDesign->GetPageRange(kKind, &first, &last, &odd, &even);
  int count = DocumentPageCount();
  // All pages is chosen when the stored range covers the whole document, e.g. 0 to 9 in a 10-page
  // document, or when both ends are -1.
  bool all = (first == 0 && last == count - 1) || (first == -1 && last == -1);
  SetChecked(IDC_BG_ALL_PAGES, all);
  SetChecked(IDC_BG_PAGES_FROM, !all);
  EnableRangeBoxes(!all);
  if (!all) {
    // Stored indices are clamped into the document: a last index of 14 in a 10-page document shows
    // as 10.
    m_fromBox.SetIntValue(std::clamp(first + 1, 1, count));
    m_toBox.SetIntValue(std::clamp(last + 1, 1, count));
  }
  // Both flags give row 0 and even alone gives row 1; every other case, including neither flag,
  // gives row 2.
  int subset = odd >= 1 && even >= 1 ? 0 : even >= 1 ? 1 : 2;
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, static_cast<WPARAM>(subset), 0);
  ::SetDlgItemInt(m_hWnd, IDC_BG_PAGE_COUNT, static_cast<UINT>(count), FALSE);
}

// ---- live editing --------------------------------------------------------------------------------------

void CBackgroundDlg::OnColorSource() {
  // Ignored during setup so that checking the radio in InitControls does not write to the core.
  if (!m_bInitialized) return;
  EnableFileControls(false);
  // Any file source is cleared by setting an image source with an empty path; then the button's
  // colour goes to the core.
  m_pDesign->SetSource(kKind, QNDCORE_DESIGN_IMAGE, nullptr, L"", "", 0);
  m_pDesign->SetColor(kKind, static_cast<int>(m_colorButton.m_color));
  Rebuild();
}

void CBackgroundDlg::OnFileSource() {
  if (!m_bInitialized) return;
  EnableFileControls(true);
  // The label shown next to the browse button is taken as the path.
  CString path = ItemText(m_hWnd, IDC_BG_FILE_LABEL);
  // "No file selected" (or any text without an extension) is no path.
  if (path.Find(L'.', 1) < 0) path.Empty();
  // A PDF keeps the core's password and page index; anything else becomes an image source with
  // page -1.
  if (!path.IsEmpty() && IsPdfPath(path)) {
    m_pDesign->SetSource(kKind, QNDCORE_DESIGN_PDF, nullptr, path, m_pDesign->GetFilePassword(kKind),
                         m_pDesign->GetSourcePageIndex(kKind));
  } else {
    m_pDesign->SetSource(kKind, QNDCORE_DESIGN_IMAGE, nullptr, path, "", -1);
  }
  Rebuild();
}

void CBackgroundDlg::OnColorButton() {
  COLORREF color = 0;
  // If the picker is dismissed, neither the core nor the preview changes.
  if (!PickPageDesignColor(this, m_colorButton, &color)) return;
  m_pDesign->SetColor(kKind, static_cast<int>(color));
  Rebuild();
}

void CBackgroundDlg::OnBrowse() {
  CString filter = GetLangString("Quandor", IDS_WM_FILE_FILTER);
  // The filter string comes from the language strings; only existing files can be chosen.
  CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
  if (open.DoModal() != IDOK) return;
  CString path = open.GetPathName();
  bool pdf = IsPdfPath(path);
  CStringA password;
  if (pdf) {
    // A file that cannot be opened, or whose password is not given, is not taken.
    int count = OpenPageDesignPdfSource(this, path, &password);
    if (count < 0) return;
    // Kept for OnPageNumberChange, which uses it as the upper bound; it stays 0 until a PDF is
    // opened.
    m_nSourcePageCount = count;
  }
  ::SetDlgItemTextW(m_hWnd, IDC_BG_FILE_LABEL, path.GetString());
  // An empty password is passed as nullptr, and the source always starts at page index 0.
  m_pDesign->SetSource(kKind, pdf ? QNDCORE_DESIGN_PDF : QNDCORE_DESIGN_IMAGE, nullptr, path,
                       password.IsEmpty() ? nullptr : password.GetString(), 0);
  // Only a PDF has pages to choose, so an image disables the page number.
  EnableItem(IDC_BG_PAGE_NUMBER, pdf);
  EnableItem(IDC_BG_PAGE_NUMBER_SPIN, pdf);
  if (pdf) {
    // Matches the page index 0 just given to the core.
    m_pageNumberBox.SetIntValue(1);
    m_preview.SetPage(m_nCurrentPage);
  }
  Rebuild();
}

void CBackgroundDlg::OnPageNumberChange() {
  // A count of 0 means no PDF has been opened here, so typed page numbers are ignored.
  if (!m_bInitialized || m_nSourcePageCount == 0) return;
  int value = m_pageNumberBox.GetIntValue();
  // Out-of-range input is pulled back: 7 with a 5-page PDF becomes 5 in both the box and the core.
  int limited = std::clamp(value, 1, m_nSourcePageCount);
  if (limited != value) m_pageNumberBox.SetIntValue(limited);
  // The chosen page is the page of the PDF that becomes the background.
  m_pDesign->SetSourcePageIndex(kKind, limited - 1);
  Rebuild();
}

void CBackgroundDlg::OnPageNumberSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The value moves opposite to iDelta and is floored at 1; no upper bound is applied here.
  m_pageNumberBox.SetIntValue(std::max(m_pageNumberBox.GetIntValue() - spin->iDelta, 1));
}

void CBackgroundDlg::OnRotation0() {
  // Scale and opacity are read back so that only the rotation changes; the two other preset-angle
  // handlers follow the same steps.
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  SetAppearance(scale, 0, opacity);
  m_rotationBox.SetIntValue(0);
  Rebuild();
  CheckRotation(IDC_BG_ROTATE_0);
}

void CBackgroundDlg::OnRotation45() {
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  SetAppearance(scale, 45, opacity);
  m_rotationBox.SetIntValue(45);
  Rebuild();
  CheckRotation(IDC_BG_ROTATE_45);
}

void CBackgroundDlg::OnRotationMinus45() {
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  SetAppearance(scale, -45, opacity);
  m_rotationBox.SetIntValue(-45);
  Rebuild();
  CheckRotation(IDC_BG_ROTATE_MINUS45);
}

void CBackgroundDlg::OnRotationChange() {
  if (!m_bInitialized) return;
  int value = m_rotationBox.GetIntValue();
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  // Compares whole degrees: a core angle of 44.7 truncates to 44, so a box value of 44 writes
  // nothing.
  if (value == static_cast<int>(rotation)) return;
  SetAppearance(scale, static_cast<float>(value), opacity);
  Rebuild();
}

void CBackgroundDlg::OnRotationSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The spin keeps the value between 0 and 360, narrower than the box's -360 range, so a box at
  // -45 becomes 0 on any step.
  int value = std::clamp(m_rotationBox.GetIntValue() - spin->iDelta, 0, 360);
  m_rotationBox.SetIntValue(value);
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  if (value == static_cast<int>(rotation)) return;
  SetAppearance(scale, static_cast<float>(value), opacity);
  Rebuild();
}

void CBackgroundDlg::OnOpacityChange() {
  if (!m_bInitialized) return;
  // Percent to fraction: 35 becomes 0.35, and a change within the tolerance writes nothing.
  float value = m_opacityBox.GetValue() / 100.0f;
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  if (NearlyEqual(value, opacity)) return;
  SetAppearance(scale, rotation, value);
  Rebuild();
}

void CBackgroundDlg::OnOpacitySpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Stepping works in percent and stays within 0 to 100.
  float value = std::clamp(m_opacityBox.GetValue() - static_cast<float>(spin->iDelta), 0.0f, 100.0f);
  m_opacityBox.SetValue(value);
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  if (NearlyEqual(value / 100.0f, opacity)) return;
  SetAppearance(scale, rotation, value / 100.0f);
  Rebuild();
}

void CBackgroundDlg::OnOpacitySlider(NMHDR*, LRESULT* pResult) {
  *pResult = -1;
  int position = static_cast<int>(m_opacitySlider.SendMessage(TBM_GETPOS));
  // Nothing reaches the core when SetValue reports false.
  if (!m_opacityBox.SetValue(static_cast<float>(position))) return;
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  // The slider position is converted straight to a fraction, without comparing it with the core's
  // current value.
  SetAppearance(scale, rotation, position / 100.0f);
  Rebuild();
}

void CBackgroundDlg::OnScaleCheck() {
  // Only the scale controls' enabled state changes here; OnOK writes a core scale of -1 when the
  // box is unchecked.
  bool on = IsChecked(IDC_BG_SCALE_CHECK);
  EnableItem(IDC_BG_SCALE, on);
  EnableItem(IDC_BG_SCALE_SPIN, on);
}

void CBackgroundDlg::OnScaleChange() {
  if (!m_bInitialized) return;
  // The percentage becomes a negative fraction: 150 becomes -1.5.
  float value = -(static_cast<float>(m_scaleBox.GetIntValue()) / 100.0f);
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  if (NearlyEqual(value, scale)) return;
  SetAppearance(value, rotation, opacity);
  Rebuild();
}

void CBackgroundDlg::OnScaleSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Floored at 0, and the new scale is always written.
  int value = std::max(m_scaleBox.GetIntValue() - spin->iDelta, 0);
  m_scaleBox.SetIntValue(value);
  float scale, rotation, opacity;
  GetAppearance(&scale, &rotation, &opacity);
  SetAppearance(-(static_cast<float>(value) / 100.0f), rotation, opacity);
  Rebuild();
}

void CBackgroundDlg::OnAllPages() {
  EnableRangeBoxes(false);
  // Ends -1 and -1 mean all pages, and the subset is reset to both odd and even, matching combo
  // row 0.
  m_pDesign->SetPageRange(kKind, -1, -1, 1, 1);
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, 0, 0);
}

void CBackgroundDlg::OnPagesFrom() {
  EnableRangeBoxes(true);
  // The boxes' range is stored with both subset flags, and the combo is reset to row 0 to match.
  m_pDesign->SetPageRange(kKind, m_fromBox.GetIntValue() - 1, m_toBox.GetIntValue() - 1, 1, 1);
  ::SendDlgItemMessageW(m_hWnd, IDC_BG_SUBSET, CB_SETCURSEL, 0, 0);
}

void CBackgroundDlg::OnPageRangeChange() {
  if (!m_bInitialized) return;
  StoreRange(m_fromBox.GetIntValue(), m_toBox.GetIntValue());
}

void CBackgroundDlg::OnFromPageSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // From is floored at page 1 but not checked against To.
  int value = std::max(m_fromBox.GetIntValue() - spin->iDelta, 1);
  m_fromBox.SetIntValue(value);
  StoreRange(value, m_toBox.GetIntValue());
}

void CBackgroundDlg::OnToPageSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // To is capped at the document's page count but not checked against From.
  int value = std::min(m_toBox.GetIntValue() - spin->iDelta, DocumentPageCount());
  m_toBox.SetIntValue(value);
  StoreRange(m_fromBox.GetIntValue(), value);
}

void CBackgroundDlg::OnSubsetChange() {
  int odd = 1, even = 1;
  SubsetFlags(&odd, &even);
  // The combo's flags are combined with either the whole document or the boxes' range, whichever
  // radio is checked.
  if (IsChecked(IDC_BG_ALL_PAGES))
    m_pDesign->SetPageRange(kKind, -1, -1, odd, even);
  else
    m_pDesign->SetPageRange(kKind, m_fromBox.GetIntValue() - 1, m_toBox.GetIntValue() - 1, odd, even);
}

// ---- closing -------------------------------------------------------------------------------------------

void CBackgroundDlg::OnOK() {
  // In colour mode, with no colour picked, the dialog closes as cancelled; otherwise the core
  // source becomes colour.
  if (IsChecked(IDC_BG_COLOR_SOURCE)) {
    if (m_colorButton.m_color == kNoColor) {
      EndDialog(IDCANCEL);
      return;
    }
    m_pDesign->SetSource(kKind, QNDCORE_DESIGN_COLOR, nullptr, nullptr, nullptr, -1);
  } else {
    // In file mode, a missing file name also closes the dialog as cancelled.
    const wchar_t* path = m_pDesign->GetFileName(kKind);
    if (path == nullptr || *path == 0) {
      EndDialog(IDCANCEL);
      return;
    }
    // If the file no longer exists, the user is asked; Yes cancels, and No leaves the dialog open.
    if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
      if (AfxShowMessageBox(m_hWnd, GetLangString("Quandor", IDS_SOURCE_MISSING),
                            GetLangString("Quandor", IDR_MAINFRAME), MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(IDCANCEL);
      return;
    }
  }
  // With the relative-scale box unchecked, the scale is set to -1 before the dialog closes.
  if (!IsChecked(IDC_BG_SCALE_CHECK)) {
    float scale, rotation, opacity;
    GetAppearance(&scale, &rotation, &opacity);
    SetAppearance(-1, rotation, opacity);
  }
  EndDialog(IDOK);
}

void CBackgroundDlg::OnDestroy() {
  // Checked because OnInitDialog can return before InitControls when there is no design object.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(0);
  FreePresetList(PresetList());
  CDialogEx::OnDestroy();
}
