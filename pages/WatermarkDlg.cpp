/*
 * Runs the watermark settings dialog over a core page design; each indexed design call here passes
 * 1. DoModal first asks whether existing content is replaced. OnInitDialog then marks the design's
 * dialog as open and calls InitControls, then LoadSettingsFromCore, in that order, setting
 * m_bInitialized only after both. The position panel is a child dialog created over the hidden
 * Position group; this object owns it and deletes it in the destructor. OnDestroy frees the preset
 * list texts and marks the design's dialog as closed.
 */
#include "pages/WatermarkDlg.h"

#include <cmath>
#include <cwctype>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/PageRangeDlg.h"
#include "pages/WatermarkExistDlg.h"
#include "pages/WatermarkPositionDlg.h"
#include "pages/PageDesignFonts.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The sizes offered in the size list; each is also stored as its item's data. Index 6, which is
// 16, is selected first.
const int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Tolerance for comparing floats such as angles, so 44.99999 counts as 45.
bool NearlyEqual(float a, float b) { return std::fabs(a - b) < 0.0001f; }

}  // namespace

BEGIN_MESSAGE_MAP(CwatermarksettinDlg, CDialogEx)
  ON_BN_CLICKED(IDOK, &CwatermarksettinDlg::OnOK)
  ON_BN_CLICKED(IDC_WM_TEXT_SOURCE, &CwatermarksettinDlg::OnTextSource)
  ON_BN_CLICKED(IDC_WM_FILE_SOURCE, &CwatermarksettinDlg::OnFileSource)
  ON_EN_CHANGE(IDC_WM_TEXT, &CwatermarksettinDlg::OnTextChange)
  ON_BN_CLICKED(IDC_WM_BROWSE, &CwatermarksettinDlg::OnBrowse)
  ON_EN_CHANGE(IDC_WM_PAGE_NUMBER, &CwatermarksettinDlg::OnPageNumberChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_PAGE_NUMBER, &CwatermarksettinDlg::OnPageNumberKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_PAGE_NUMBER_SPIN, &CwatermarksettinDlg::OnPageNumberSpin)
  ON_CBN_SELCHANGE(IDC_WM_FONT, &CwatermarksettinDlg::OnFontChange)
  ON_CBN_SELCHANGE(IDC_WM_FONT_SIZE, &CwatermarksettinDlg::OnFontSizeChange)
  ON_CONTROL(CBN_EDITCHANGE, IDC_WM_FONT_SIZE, &CwatermarksettinDlg::OnFontSizeEdit)
  ON_CONTROL(CBN_SETFOCUS, IDC_WM_FONT_SIZE, &CwatermarksettinDlg::OnFontSizeFocus)
  ON_CONTROL(CBN_KILLFOCUS, IDC_WM_FONT_SIZE, &CwatermarksettinDlg::OnFontSizeKillFocus)
  ON_BN_CLICKED(IDC_WM_COLOR, &CwatermarksettinDlg::OnColorButton)
  ON_EN_CHANGE(IDC_WM_ABS_SCALE, &CwatermarksettinDlg::OnAbsoluteScaleChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_ABS_SCALE, &CwatermarksettinDlg::OnAbsoluteScaleKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_ABS_SCALE_SPIN, &CwatermarksettinDlg::OnAbsoluteScaleSpin)
  ON_EN_CHANGE(IDC_WM_RELATIVE_SCALE, &CwatermarksettinDlg::OnRelativeScaleChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_RELATIVE_SCALE, &CwatermarksettinDlg::OnRelativeScaleKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_RELATIVE_SCALE_SPIN, &CwatermarksettinDlg::OnRelativeScaleSpin)
  ON_EN_CHANGE(IDC_WM_OPACITY, &CwatermarksettinDlg::OnOpacityChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_OPACITY, &CwatermarksettinDlg::OnOpacityKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_OPACITY_SPIN, &CwatermarksettinDlg::OnOpacitySpin)
  ON_EN_CHANGE(IDC_WM_ROTATION, &CwatermarksettinDlg::OnRotationChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_ROTATION, &CwatermarksettinDlg::OnRotationKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_ROTATION_SPIN, &CwatermarksettinDlg::OnRotationSpin)
  ON_WM_HSCROLL()
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_WM_OPACITY_SLIDER, &CwatermarksettinDlg::OnOpacitySlider)
  ON_BN_CLICKED(IDC_WM_ROTATE_MINUS45, &CwatermarksettinDlg::OnRotationMinus45)
  ON_BN_CLICKED(IDC_WM_ROTATE_NONE, &CwatermarksettinDlg::OnRotationNone)
  ON_BN_CLICKED(IDC_WM_ROTATE_45, &CwatermarksettinDlg::OnRotation45)
  ON_BN_CLICKED(IDC_WM_ROTATE_CUSTOM, &CwatermarksettinDlg::OnRotationCustom)
  ON_BN_CLICKED(IDC_WM_RELATIVE_CHECK, &CwatermarksettinDlg::OnRelativeScaleCheck)
  ON_BN_CLICKED(IDC_WM_BEHIND, &CwatermarksettinDlg::OnBehindPage)
  ON_BN_CLICKED(IDC_WM_ON_TOP, &CwatermarksettinDlg::OnOnTopOfPage)
  ON_BN_CLICKED(IDC_WM_APPEARANCE_OPTIONS, &CwatermarksettinDlg::OnAppearanceOptions)
  ON_BN_CLICKED(IDC_WM_PAGE_RANGE_OPTIONS, &CwatermarksettinDlg::OnPageRangeOptions)
  ON_EN_CHANGE(IDC_WM_PREVIEW_PAGE, &CwatermarksettinDlg::OnPreviewPageChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WM_PREVIEW_PAGE, &CwatermarksettinDlg::OnPreviewPageKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WM_PREVIEW_PAGE_SPIN, &CwatermarksettinDlg::OnPreviewPageSpin)
  ON_MESSAGE(WM_WATERMARK_POSITION, &CwatermarksettinDlg::OnPositionChanged)
  ON_BN_CLICKED(IDC_WM_SAVE_PRESET, &CwatermarksettinDlg::OnSavePreset)
  ON_BN_CLICKED(IDC_WM_DELETE_PRESET, &CwatermarksettinDlg::OnDeletePreset)
  ON_CBN_SELCHANGE(IDC_WM_PRESETS, &CwatermarksettinDlg::OnPresetSelected)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CwatermarksettinDlg::CwatermarksettinDlg(IQndCore_PageDesign* pDesign, int bReplaceExisting, CWnd* pParent)
    : CDialogEx(IDD_WATERMARK, pParent), m_pDesign(pDesign), m_preview(pDesign), m_bReplaceExisting(bReplaceExisting) {}

// The panel is created with new in InitControls. Its window is destroyed here if it still exists,
// and then the object is deleted.
CwatermarksettinDlg::~CwatermarksettinDlg() {
  if (m_pPositionDlg != nullptr) {
    if (m_pPositionDlg->m_hWnd != nullptr) m_pPositionDlg->DestroyWindow();
    delete m_pPositionDlg;
  }
}

void CwatermarksettinDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WM_OPACITY_SLIDER, m_opacitySlider);
  DDX_Control(pDX, IDC_WM_COLOR, m_colorButton);
  DDX_Control(pDX, IDC_WM_FONT, m_fontList);
  DDX_Control(pDX, IDC_WM_APPEARANCE_OPTIONS, m_appearanceLink);
  DDX_Control(pDX, IDC_WM_PAGE_RANGE_OPTIONS, m_pageRangeLink);
}

HBRUSH CwatermarksettinDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

bool CwatermarksettinDlg::IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
void CwatermarksettinDlg::SetChecked(int id, bool on) { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
void CwatermarksettinDlg::EnableItem(int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); }

// Asks for no size, charset or extra values; only whether the core returns a font.
bool CwatermarksettinDlg::HasCoreFont() { return m_pDesign->GetFont(1, nullptr, nullptr, nullptr) != nullptr; }

const LOGFONTW* CwatermarksettinDlg::SelectedFontRecord(int* index) { return SelectedPageDesignFont(&m_fontList, index); }

// Returns the size stored as the selected entry's item data, or 0 when no list entry is selected.
int CwatermarksettinDlg::SelectedFontSize() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_GETCURSEL, 0, 0));
  if (selected < 0) return 0;
  return static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

// Returns the factor of page m_nUnitPage. It falls back to 1 when there is no design, document or
// page, or when the factor is not positive; the page is released after reading.
float CwatermarksettinDlg::UnitFactor() {
  IQndCore_Document* doc = m_pDesign ? m_pDesign->GetDocument() : nullptr;
  IQndCore_Page* page = doc ? doc->GetPage(m_nUnitPage) : nullptr;
  if (page == nullptr) return 1.0f;
  float factor = page->GetUnitFactor();
  page->Release();
  return factor > 0 ? factor : 1.0f;
}

void CwatermarksettinDlg::RebuildPreview(bool removeFirst) {
  if (removeFirst) m_preview.m_bStampPresent = 1;
  m_preview.Refresh(true);
}

// ---- opening ------------------------------------------------------------------------------------------

INT_PTR CwatermarksettinDlg::DoModal() {
  // Without a design, the dialog is never created and 0 is returned.
  if (m_pDesign == nullptr) return 0;
  // The answer replaces m_bReplaceExisting before the dialog is created, so OnInitDialog uses it.
  m_bReplaceExisting = AskAboutExistingContent(m_pDesign, 1, IDS_FINDING_WATERMARK, IDS_KIND_WATERMARK, m_bReplaceExisting);
  return CDialogEx::DoModal();
}

BOOL CwatermarksettinDlg::OnInitDialog() {
  // Set before the base initialisation; OnDestroy sets it back to 0.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(1);
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_WATERMARK);
  if (m_pDesign == nullptr) return FALSE;
  InitControls();
  LoadSettingsFromCore();
  m_bInitialized = 1;
  // Updating: the page shows its existing watermark until the first change.
  if (m_bReplaceExisting) m_preview.Refresh(false);
  return TRUE;
}

void CwatermarksettinDlg::InitControls() {
  CComboBox* presets = static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS));
  FillPresetList(presets, GetDlgItem(IDC_WM_DELETE_PRESET), L"Watermark");
  FillFontList();
  FillFontSizeList();
  FitComboDropWidth(&m_fontList);
  m_preview.SubclassDlgItem(IDC_WM_PREVIEW, this);
  m_preview.SetPage(0);
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_PREVIEW_PAGE_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_WM_PREVIEW_PAGE)), 0);
  ::SetDlgItemInt(m_hWnd, IDC_WM_PREVIEW_PAGE, 1, FALSE);

  // The position panel takes the place of the "Position" group.
  RECT group;
  // The group's screen rectangle is mapped into dialog client coordinates, so the panel is created
  // exactly over the hidden group.
  HWND groupBox = ::GetDlgItem(m_hWnd, IDC_WM_POSITION_GROUP);
  ::GetWindowRect(groupBox, &group);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&group), 2);
  ::ShowWindow(groupBox, SW_HIDE);
  m_pPositionDlg = new CWatermarkPositionDlg(this);
  m_pPositionDlg->CreateInPlace(this, group);

  // Rotation takes decimals between -100000 and 100000 and shows a degree sign.
  m_rotationBox.SetValueType(CNumberEdit::kDecimal);
  m_rotationBox.SetRange(-100000, 100000);
  m_rotationBox.SetSuffixChar(L'\x00B0');
  m_rotationBox.SubclassDlgItem(IDC_WM_ROTATION, this);
  m_rotationBox.SetValue(0);
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_ROTATION_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_rotationBox.m_hWnd), 0);
  CheckRotationRadio(IDC_WM_ROTATE_NONE);
  // Adds a degree sign to the 45 and -45 captions, reading at most 29 characters of each.
  for (int id : {IDC_WM_ROTATE_45, IDC_WM_ROTATE_MINUS45}) {
    wchar_t text[32] = {};
    ::GetDlgItemTextW(m_hWnd, id, text, 30);
    ::SetDlgItemTextW(m_hWnd, id, (CString(text) + L"\x00B0").GetString());
  }

  m_opacityBox.SetValueType(CNumberEdit::kDecimal);
  m_opacityBox.SetRange(0, 100);
  m_opacityBox.SubclassDlgItem(IDC_WM_OPACITY, this);
  m_opacityBox.SetSuffixChar(L'%');
  m_opacityBox.SetValue(100);
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_OPACITY_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_opacityBox.m_hWnd), 0);
  // The slider and the opacity box both run from 0 to 100 percent.
  m_opacitySlider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));

  SetChecked(IDC_WM_RELATIVE_CHECK, true);
  m_relativeScaleBox.SetValueType(CNumberEdit::kDecimal);
  m_relativeScaleBox.SetRange(1, 100);
  m_relativeScaleBox.SubclassDlgItem(IDC_WM_RELATIVE_SCALE, this);
  m_relativeScaleBox.SetSuffixChar(L'%');
  m_relativeScaleBox.SetValue(50);
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_RELATIVE_SCALE_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(m_relativeScaleBox.m_hWnd), 0);

  ::SendDlgItemMessageW(m_hWnd, IDC_WM_PAGE_NUMBER_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_WM_PAGE_NUMBER)), 0);
  // The page number box and, further down, its spin start disabled.
  EnableItem(IDC_WM_PAGE_NUMBER, false);

  m_absoluteScaleBox.SetValueType(CNumberEdit::kDecimal);
  m_absoluteScaleBox.SetRange(0, 100);
  m_absoluteScaleBox.SetSuffixChar(L'%');
  m_absoluteScaleBox.SubclassDlgItem(IDC_WM_ABS_SCALE, this);
  m_absoluteScaleBox.SetValue(100);
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_ABS_SCALE_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_absoluteScaleBox.m_hWnd), 0);
  EnableItem(IDC_WM_PAGE_NUMBER_SPIN, false);
}

void CwatermarksettinDlg::FillFontList() { FillPageDesignFontList(&m_fontList); }

// The size is kept as item data so that SelectedFontSize does not have to parse the text.
void CwatermarksettinDlg::FillFontSizeList() {
  for (int size : kFontSizes) {
    wchar_t text[16];
    swprintf(text, 16, L"%d", size);
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_SETITEMDATA, static_cast<WPARAM>(item), size);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_SETCURSEL, 6, 0);
}

void CwatermarksettinDlg::LoadSettingsFromCore() {
  ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, 1, FALSE);
  // Starting values for GetPosition's outputs.
  int onTop = 1, unit = 5, hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
  m_pDesign->GetPosition(1, &onTop, &unit, &hAlign, &hValue, &vAlign, &vValue);
  SetChecked(IDC_WM_ON_TOP, onTop != 0);
  SetChecked(IDC_WM_BEHIND, onTop == 0);
  int type = m_pDesign->GetSourceType(1);
  // PDF and image sources are both shown as a file source; any other type is shown as text.
  if (type == QNDCORE_DESIGN_PDF || type == QNDCORE_DESIGN_IMAGE) {
    ShowSourceControls(true);
    const wchar_t* file = m_pDesign->GetFileName(1);
    ::SetDlgItemTextW(m_hWnd, IDC_WM_FILE_PATH, file ? file : L"");
  } else {
    ShowSourceControls(false);
  }
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);

  // The font: the core's, else the list's, else the face Windows picks for the core's name.
  float size = 0;
  int charset = 0, extra = 0;
  LoadPageDesignFont(m_pDesign, 1, &m_fontList, m_hWnd, &size, &charset, &extra);

  // The core's scale goes to one box only. The relative check wins, then a text source takes the
  // font size, and otherwise the absolute box gets the scale in percent: 0.5 shows as 50.
  if (IsChecked(IDC_WM_RELATIVE_CHECK)) {
    m_relativeScaleBox.SetValue(scale * -100);
  } else if (IsChecked(IDC_WM_TEXT_SOURCE)) {
    ::SetDlgItemInt(m_hWnd, IDC_WM_FONT_SIZE, static_cast<UINT>(size), FALSE);
  } else {
    m_absoluteScaleBox.SetValue(scale * 100);
  }
  // The core's opacity runs from 0 to 1, so 0.35 shows as 35 in both the slider and the box.
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(static_cast<int>(opacity * 100)));
  m_opacityBox.SetValue(opacity * 100);
  // A rotation within NearlyEqual of 0, 45 or -45 selects that radio, and any other angle selects
  // Custom. The box below always gets the exact value.
  CheckRotationRadio(NearlyEqual(rotation, 0)     ? IDC_WM_ROTATE_NONE
                     : NearlyEqual(rotation, 45)  ? IDC_WM_ROTATE_45
                     : NearlyEqual(rotation, -45) ? IDC_WM_ROTATE_MINUS45
                                                  : IDC_WM_ROTATE_CUSTOM);
  m_rotationBox.SetValue(rotation);
  if (const wchar_t* text = m_pDesign->GetWatermarkText()) ::SetDlgItemTextW(m_hWnd, IDC_WM_TEXT, text);
  // A negative color from the core is shown as 0, which is black.
  m_colorButton.SetColor(static_cast<COLORREF>(m_pDesign->GetColor(1) < 0 ? 0 : m_pDesign->GetColor(1)));

  // The core's positions are in points; they are converted to the panel's unit with the factor of
  // page m_nUnitPage.
  float factor = UnitFactor();
  m_pPositionDlg->SetValues(PointsToPositionUnit(hValue, factor, unit), PointsToPositionUnit(vValue, factor, unit), unit);
  m_pPositionDlg->SetAlignments(hAlign, vAlign);
  // Fixed-print content disables both the behind and the on-top choices.
  bool fixed = m_pDesign->IsFixedPrint(1) != 0;
  EnableItem(IDC_WM_BEHIND, !fixed);
  EnableItem(IDC_WM_ON_TOP, !fixed);
}

void CwatermarksettinDlg::ApplyListFont() {
  // Only a text source has a font.
  if (!IsChecked(IDC_WM_TEXT_SOURCE)) return;
  float size = 11;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(1, &size, &charset, &extra);
  CString face = m_pDesign->GetFontName(1);
  IQndCore_Font* newFont = font;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  // When the core has no font yet, the font selected in the list is loaded into the document, and
  // its charset and face name are passed on.
  if (font == nullptr && doc != nullptr) {
    if (const LOGFONTW* record = SelectedFontRecord()) {
      newFont = doc->LoadFont(record, 0, 0);
      charset = record->lfCharSet;
      face = record->lfFaceName;
    }
  }
  int newSize = SelectedFontSize();
  // The core is written only for a new font object or a different listed size. Example: a current
  // size of 11 with 11 selected and the same font makes no call.
  if (newFont != font || (newSize > 0 && !NearlyEqual(static_cast<float>(newSize), size)))
    m_pDesign->SetFont(1, newFont, face, static_cast<float>(newSize), charset, 0);
}

// ---- routines shared with the handlers -----------------------------------------------------------------

void CwatermarksettinDlg::ShowSourceControls(bool file) {
  // During initialisation only the radios are set. Afterwards OnFileSource runs, unless
  // m_bInFileSource shows the call came from OnFileSource itself.
  if (file) {
    SetChecked(IDC_WM_TEXT_SOURCE, false);
    SetChecked(IDC_WM_FILE_SOURCE, true);
    // Choosing the file source runs its handling once (it shows the controls itself).
    if (m_bInitialized && !m_bInFileSource) OnFileSource();
  } else {
    SetChecked(IDC_WM_FILE_SOURCE, false);
    SetChecked(IDC_WM_TEXT_SOURCE, true);
    // A text source disables the page number and absolute scale controls.
    EnablePageNumber(false);
    EnableItem(IDC_WM_ABS_SCALE, false);
    EnableItem(IDC_WM_ABS_SCALE_SPIN, false);
  }
  // Text, font, size and color are enabled only for a text source, and Browse only for a file
  // source.
  for (int id : {IDC_WM_TEXT, IDC_WM_FONT, IDC_WM_FONT_SIZE, IDC_WM_COLOR}) EnableItem(id, !file);
  EnableItem(IDC_WM_BROWSE, file);
}

void CwatermarksettinDlg::EnableScaleControls(bool absolute) {
  SetChecked(IDC_WM_RELATIVE_CHECK, !absolute);
  EnableItem(IDC_WM_RELATIVE_SCALE, !absolute);
  EnableItem(IDC_WM_RELATIVE_SCALE_SPIN, !absolute);
  // For a text source the absolute scale controls are left as they are, and the font size text is
  // cleared instead.
  if (IsChecked(IDC_WM_TEXT_SOURCE)) {
    ::SetDlgItemTextW(m_hWnd, IDC_WM_FONT_SIZE, L"");
    return;
  }
  EnableItem(IDC_WM_ABS_SCALE, absolute);
  EnableItem(IDC_WM_ABS_SCALE_SPIN, absolute);
}

void CwatermarksettinDlg::CheckRotationRadio(int id) {
  // Exactly one listed radio ends up checked; an id outside the list unchecks all four.
  for (int radio : {IDC_WM_ROTATE_MINUS45, IDC_WM_ROTATE_NONE, IDC_WM_ROTATE_45, IDC_WM_ROTATE_CUSTOM})
    SetChecked(radio, radio == id);
}

void CwatermarksettinDlg::EnablePageNumber(bool on) {
  EnableItem(IDC_WM_PAGE_NUMBER, on);
  EnableItem(IDC_WM_PAGE_NUMBER_SPIN, on);
}

// ---- closing -------------------------------------------------------------------------------------------

void CwatermarksettinDlg::OnOK() {
  // With empty text, OK does nothing and the dialog stays open.
  if (IsChecked(IDC_WM_TEXT_SOURCE)) {
    CString text;
    GetDlgItem(IDC_WM_TEXT)->GetWindowText(text);
    if (text.IsEmpty()) return;
    m_pDesign->SetSource(1, QNDCORE_DESIGN_TEXT, text, nullptr, nullptr, -1);
  } else if (IsChecked(IDC_WM_FILE_SOURCE)) {
    const wchar_t* path = m_pDesign->GetFileName(1);
    // A missing source file brings up a question: Yes ends the dialog with IDCANCEL, No leaves it
    // open. A null path skips the check.
    if (path != nullptr && ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
      if (AfxShowMessageBox(m_hWnd, GetLangString("Quandor", IDS_SOURCE_MISSING),
                            GetLangString("Quandor", IDR_MAINFRAME), MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(IDCANCEL);
      return;
    }
  }
  // For a text source without relative scale, the scale is written back as 1, keeping rotation and
  // opacity.
  if (!IsChecked(IDC_WM_RELATIVE_CHECK) && IsChecked(IDC_WM_TEXT_SOURCE)) {
    float scale = 1, rotation = 0, opacity = 1;
    m_pDesign->GetAppearance(1, &scale, &rotation, &opacity);
    m_pDesign->SetAppearance(1, 1.0f, rotation, opacity);
  }
  EndDialog(IDOK);
}

BOOL CwatermarksettinDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    HWND focus = ::GetFocus();
    // Tab from the behind or on-top radio moves into the position panel's vertical value, instead
    // of following the dialog's own tab order.
    if (pMsg->wParam == VK_TAB && (focus == ::GetDlgItem(m_hWnd, IDC_WM_BEHIND) || focus == ::GetDlgItem(m_hWnd, IDC_WM_ON_TOP)) &&
        m_pPositionDlg != nullptr) {
      m_pPositionDlg->FocusVerticalValue();
      return TRUE;
    }
    // Enter in any control except the text box and the color button runs OnOK and is consumed.
    if (pMsg->wParam == VK_RETURN && pMsg->hwnd != ::GetDlgItem(m_hWnd, IDC_WM_TEXT) &&
        pMsg->hwnd != ::GetDlgItem(m_hWnd, IDC_WM_COLOR)) {
      OnOK();
      return TRUE;
    }
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CwatermarksettinDlg::OnClose() {
  FreePresetList(static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS)));
  Default();
}

void CwatermarksettinDlg::OnDestroy() {
  // The list's texts go also when the dialog ends through OK or Cancel.
  FreePresetList(static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS)));
  CDialogEx::OnDestroy();
  // Done after the base OnDestroy, matching the SetDialogOpen(1) in OnInitDialog.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(0);
}
