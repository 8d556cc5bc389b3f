/*
 * Runs the dialog that edits the header/footer settings (kind 2) of a page-design object, writing
 * each change to the core at once and showing it in two preview controls. DoModal first asks about
 * existing headers and footers, then OnInitDialog marks the design's dialog as open, sets up the
 * controls in InitControls, copies the core's settings into them in LoadSettingsFromCore, and only
 * then sets m_bInitialized. Change handlers return early while that flag is clear, so control text
 * set during loading or unit conversion is not written back. Each handler reads the current values
 * from m_pDesign, replaces the one the control changed, stores them and rebuilds the affected
 * preview. OnDestroy clears the dialog-open flag and frees the preset list.
 */
#include "pages/HeaderFooterDlg.h"

#include <algorithm>
#include <cmath>

#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/PageRangeDlg.h"
#include "pages/WatermarkExistDlg.h"
#include "pages/PageDesignFonts.h"
#include "pages/PageNumberDateSettingDlg.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Kind index passed to every page-design getter and setter here; it matches mode 2 of the preview,
// whose completeness check reads the same six texts.
const int kKind = 2;
// Order matches the texts array in LoadSettingsFromCore: header left, centre, right, then footer
// left, centre, right.
const int kTextBoxes[6] = {IDC_HF_HEADER_LEFT, IDC_HF_HEADER_CENTER, IDC_HF_HEADER_RIGHT,
                           IDC_HF_FOOTER_LEFT, IDC_HF_FOOTER_CENTER, IDC_HF_FOOTER_RIGHT};

// Returns an empty string when the control is missing or empty; the buffer holds length + 1
// characters for the terminating null.
CString BoxText(HWND dialog, int id) {
  HWND box = ::GetDlgItem(dialog, id);
  int length = box ? ::GetWindowTextLengthW(box) : 0;
  CString text;
  if (length > 0) {
    ::GetWindowTextW(box, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
  }
  return text;
}

// Turns a null text from the core into an empty string so rows can be assembled and compared
// without null checks.
CString Safe(const wchar_t* text) { return CString(text ? text : L""); }

}  // namespace

BEGIN_MESSAGE_MAP(CHeaderFooterDlg, CDialogEx)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_HF_HEADER_LEFT, IDC_HF_FOOTER_RIGHT, &CHeaderFooterDlg::OnPositionTextChange)
  ON_CONTROL_RANGE(EN_SETFOCUS, IDC_HF_HEADER_LEFT, IDC_HF_FOOTER_RIGHT, &CHeaderFooterDlg::OnPositionTextFocus)
  ON_CBN_SELCHANGE(IDC_HF_FONT, &CHeaderFooterDlg::OnFontChange)
  ON_EN_CHANGE(IDC_HF_FONT_SIZE, &CHeaderFooterDlg::OnFontSizeChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_HF_FONT_SIZE_SPIN, &CHeaderFooterDlg::OnFontSizeSpin)
  ON_BN_CLICKED(IDC_HF_COLOR, &CHeaderFooterDlg::OnColorButton)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_HF_MARGIN_TOP, IDC_HF_MARGIN_LEFT, &CHeaderFooterDlg::OnMarginChange)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_HF_MARGIN_LEFT_SPIN, IDC_HF_MARGIN_LEFT_SPIN, &CHeaderFooterDlg::OnMarginSpin)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_HF_MARGIN_TOP_SPIN, IDC_HF_MARGIN_TOP_SPIN, &CHeaderFooterDlg::OnMarginSpin)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_HF_MARGIN_BOTTOM_SPIN, IDC_HF_MARGIN_BOTTOM_SPIN, &CHeaderFooterDlg::OnMarginSpin)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_HF_MARGIN_RIGHT_SPIN, IDC_HF_MARGIN_RIGHT_SPIN, &CHeaderFooterDlg::OnMarginSpin)
  ON_CBN_SELCHANGE(IDC_HF_UNITS, &CHeaderFooterDlg::OnUnitChange)
  ON_CBN_SELCHANGE(IDC_HF_MACROS, &CHeaderFooterDlg::OnMacroKindChange)
  ON_BN_CLICKED(IDC_HF_MACRO_SETTINGS, &CHeaderFooterDlg::OnMacroSettings)
  ON_BN_CLICKED(IDC_HF_INSERT_MACRO, &CHeaderFooterDlg::OnInsertMacro)
  ON_BN_CLICKED(IDC_HF_PAGE_RANGE, &CHeaderFooterDlg::OnPageRange)
  ON_CBN_SELCHANGE(IDC_HF_PRESETS, &CHeaderFooterDlg::OnPresetSelected)
  ON_BN_CLICKED(IDC_HF_DELETE_PRESET, &CHeaderFooterDlg::OnDeletePreset)
  ON_BN_CLICKED(IDC_HF_SAVE_PRESET, &CHeaderFooterDlg::OnSavePreset)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CHeaderFooterDlg::CHeaderFooterDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, int bReplaceExisting, CWnd* pParent)
    : CDialogEx(IDD_HEADER_FOOTER, pParent),
      m_pDesign(pDesign),
      m_nCurrentPage(nCurrentPage),
      m_bReplaceExisting(bReplaceExisting),
      m_headerPreview(pDesign),
      m_footerPreview(pDesign),
      m_nUnit(kUnitInches) {}

CHeaderFooterDlg::~CHeaderFooterDlg() = default;

void CHeaderFooterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HF_COLOR, m_colorButton);
  DDX_Control(pDX, IDC_HF_PAGE_RANGE, m_pageRangeLink);
  DDX_Control(pDX, IDC_HF_FONT, m_fontList);
}

HBRUSH CHeaderFooterDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

CComboBox* CHeaderFooterDlg::PresetList() { return static_cast<CComboBox*>(GetDlgItem(IDC_HF_PRESETS)); }

// Setting the flag first makes Refresh remove any existing header/footer stamp from the page
// before applying the current settings.
void CHeaderFooterDlg::Rebuild(CHeaderFooterPreviewWnd& preview) {
  preview.m_bStampPresent = 1;
  preview.Refresh(true);
}

void CHeaderFooterDlg::RebuildBoth() {
  Rebuild(m_headerPreview);
  Rebuild(m_footerPreview);
}

// ---- opening -------------------------------------------------------------------------------------------

INT_PTR CHeaderFooterDlg::DoModal() {
  // Without a design object the dialog is never shown and 0 is returned.
  if (m_pDesign == nullptr) return 0;
  // The answer replaces the value passed to the constructor and is read by the caller after
  // DoModal.
  m_bReplaceExisting = AskAboutExistingContent(m_pDesign, 2, IDS_FINDING_HEADER_FOOTER, IDS_KIND_HEADER_FOOTER, m_bReplaceExisting);
  return CDialogEx::DoModal();
}

BOOL CHeaderFooterDlg::OnInitDialog() {
  // Marked open before the base initialisation so the core knows of the dialog for its whole
  // lifetime; OnDestroy clears it.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(1);
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  if (m_pDesign == nullptr) return FALSE;
  InitControls();
  LoadSettingsFromCore();
  // Set only after loading, so the EN_CHANGE notices caused by SetDlgItemTextW and the box setters
  // above are ignored.
  m_bInitialized = 1;
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // Gives the core today's local date.
  m_pDesign->SetDate(now.wYear, now.wMonth, now.wDay);
  TranslateDialog("Quandor", this, IDD_HEADER_FOOTER);
  // When existing content is being replaced, the previews are only repainted here, not rebuilt.
  if (m_bReplaceExisting) {
    m_headerPreview.Refresh(false);
    m_footerPreview.Refresh(false);
  }
  return TRUE;
}

void CHeaderFooterDlg::InitControls() {
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HF_SMALL_1), SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_HF_SMALL_2), SW_HIDE);
  // Fills the preset combo under the given key.
  FillPresetList(PresetList(), GetDlgItem(IDC_HF_DELETE_PRESET), L"HeaderFooter");
  m_colorButton.EnableWindow(TRUE);
  m_colorButton.SetColor(0);

  // Font sizes are whole numbers from 1 to 72, starting at 11 until the core's size is loaded.
  m_fontSizeBox.SetValueType(0);
  m_fontSizeBox.SetIntRange(1, 72);
  // Subclassed before UDM_SETBUDDY so that m_hWnd of the box is valid when it is handed to the
  // spin control.
  m_fontSizeBox.SubclassDlgItem(IDC_HF_FONT_SIZE, this);
  ::SendDlgItemMessageW(m_hWnd, IDC_HF_FONT_SIZE_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_fontSizeBox.m_hWnd), 0);
  m_fontSizeBox.SetIntValue(11);

  // Each row pairs a margin box with its spin control; MarginBox maps the box id to the member
  // edit.
  const int margins[4][2] = {{IDC_HF_MARGIN_TOP, IDC_HF_MARGIN_TOP_SPIN},
                             {IDC_HF_MARGIN_BOTTOM, IDC_HF_MARGIN_BOTTOM_SPIN},
                             {IDC_HF_MARGIN_LEFT, IDC_HF_MARGIN_LEFT_SPIN},
                             {IDC_HF_MARGIN_RIGHT, IDC_HF_MARGIN_RIGHT_SPIN}};
  for (const auto& m : margins) {
    CNumberEdit& box = MarginBox(m[0]);
    // Value type 2 is used for the margins, which hold fractional values limited to plus or minus
    // 1000.
    box.SetValueType(2);
    box.SetRange(-1000.0f, 1000.0f);
    box.SubclassDlgItem(m[0], this);
    ::SendDlgItemMessageW(m_hWnd, m[1], UDM_SETBUDDY, reinterpret_cast<WPARAM>(box.m_hWnd), 0);
  }

  // The unit constant is both the string resource id of its label and the item data read back by
  // OnUnitChange.
  for (int unit : {kUnitInches, kUnitCentimeters, kUnitMillimeters}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", static_cast<UINT>(unit)).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_SETITEMDATA, static_cast<WPARAM>(item), unit);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_SETCURSEL, 0, 0);
  // Item 0 is the page number macro and item 1 the date, which is the index OnMacroKindChange
  // tests.
  for (UINT id : {IDS_MACRO_PAGE_NUMBER, IDS_MACRO_DATE}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_HF_MACROS, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", id).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_HF_MACROS, CB_SETITEMDATA, static_cast<WPARAM>(item), id);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_HF_MACROS, CB_SETCURSEL, 0, 0);

  // Subclassing already loads page 0 through PreSubclassWindow; SetPage then moves both previews
  // to the current page.
  m_headerPreview.SubclassDlgItem(IDC_HF_HEADER_PREVIEW, this);
  m_footerPreview.SubclassDlgItem(IDC_HF_FOOTER_PREVIEW, this);
  m_headerPreview.SetPage(m_nCurrentPage);
  m_footerPreview.SetPage(m_nCurrentPage);
}

void CHeaderFooterDlg::LoadSettingsFromCore() {
  // The font list must be filled before LoadPageDesignFont selects the core's font in it.
  FillPageDesignFontList(&m_fontList);
  FitComboDropWidth(&m_fontList);
  float size = 11;
  int charset = 0, extra = 0;
  LoadPageDesignFont(m_pDesign, kKind, &m_fontList, m_hWnd, &size, &charset, &extra);
  m_fontSizeBox.SetIntValue(static_cast<int>(size));
  int color = m_pDesign->GetColor(kKind);
  // A negative colour from the core shows as black.
  m_colorButton.SetColor(static_cast<COLORREF>(color < 0 ? 0 : color));
  float left = 0, right = 0, top = 0, bottom = 0;
  m_pDesign->GetMargins(kKind, &left, &right, &top, &bottom);
  // Margins are stored in points and shown in inches: 36 points become 0.5.
  m_topBox.SetValue(top / 72);
  m_bottomBox.SetValue(bottom / 72);
  m_leftBox.SetValue(left / 72);
  m_rightBox.SetValue(right / 72);
  m_headerPreview.SetTopGuides(left, right, top);
  m_footerPreview.SetBottomGuides(left, right, bottom);
  const wchar_t* texts[6] = {m_pDesign->GetHeaderLeftText(kKind),   m_pDesign->GetHeaderCenterText(kKind),
                             m_pDesign->GetHeaderRightText(kKind),  m_pDesign->GetFooterLeftText(kKind),
                             m_pDesign->GetFooterCenterText(kKind), m_pDesign->GetFooterRightText(kKind)};
  // Null texts from the core show as empty boxes.
  for (int i = 0; i < 6; ++i) ::SetDlgItemTextW(m_hWnd, kTextBoxes[i], texts[i] ? texts[i] : L"");
}

// Gives the core a font only when it has none yet: the font selected in the list is loaded into
// the document and stored with its face and charset.
void CHeaderFooterDlg::ApplyListFont() {
  float size = 11;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(kKind, &size, &charset, &extra);
  CString face = m_pDesign->GetFontName(kKind);
  IQndCore_Font* loaded = font;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  if (font == nullptr && doc != nullptr) {
    if (const LOGFONTW* record = SelectedPageDesignFont(&m_fontList)) {
      loaded = doc->LoadFont(record, 0, 0);
      charset = record->lfCharSet;
      face = record->lfFaceName;
    }
  }
  float boxSize = static_cast<float>(m_fontSizeBox.GetIntValue());
  // The size box wins when it differs from the core's size, clamped to 1..72; e.g. box 14 with
  // core 11 stores 14.
  if (loaded != font && std::fabs(boxSize - size) > 0.0001f)
    m_pDesign->SetFont(kKind, loaded, face, std::clamp(boxSize, 1.0f, 72.0f), charset, 0);
  else if (loaded != font)
    m_pDesign->SetFont(kKind, loaded, face, size, charset, 0);
}

// ---- live editing --------------------------------------------------------------------------------------

void CHeaderFooterDlg::OnPositionTextChange(UINT id) {
  // Called for any of the six position boxes; the ids of each row must be consecutive so that the
  // offset from its left id gives place 0, 1 or 2.
  if (!m_bInitialized) return;
  bool header = id <= IDC_HF_HEADER_RIGHT;
  int place = static_cast<int>(id) - (header ? IDC_HF_HEADER_LEFT : IDC_HF_FOOTER_LEFT);
  // The other two texts of the row come from the core, so only the edited position changes.
  CString row[3];
  if (header) {
    row[0] = Safe(m_pDesign->GetHeaderLeftText(kKind));
    row[1] = Safe(m_pDesign->GetHeaderCenterText(kKind));
    row[2] = Safe(m_pDesign->GetHeaderRightText(kKind));
  } else {
    row[0] = Safe(m_pDesign->GetFooterLeftText(kKind));
    row[1] = Safe(m_pDesign->GetFooterCenterText(kKind));
    row[2] = Safe(m_pDesign->GetFooterRightText(kKind));
  }
  row[place] = BoxText(m_hWnd, static_cast<int>(id));
  // A row whose three boxes are all empty is cleared too, so that the last text typed away does
  // not stay on the pages.
  ApplyListFont();
  if (header) {
    m_pDesign->SetHeaderTexts(kKind, row[0], row[1], row[2]);
    Rebuild(m_headerPreview);
  } else {
    m_pDesign->SetFooterTexts(kKind, row[0], row[1], row[2]);
    Rebuild(m_footerPreview);
  }
}

// Remembered so that Insert Macro can target the last edited box after the button has taken the
// focus.
void CHeaderFooterDlg::OnPositionTextFocus(UINT id) { m_hLastTextBox = ::GetDlgItem(m_hWnd, static_cast<int>(id)); }

void CHeaderFooterDlg::OnFontChange() {
  if (!m_bInitialized) return;
  int index = -1;
  // index is the position of the selection in the list, which the font manager uses to load that
  // font into the document.
  const LOGFONTW* record = SelectedPageDesignFont(&m_fontList, &index);
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  if (record == nullptr || fonts == nullptr) return;
  float size = 11;
  int charset = 0, extra = 0;
  // Only size and charset are taken from the core; the face and font object come from the new
  // selection.
  m_pDesign->GetFont(kKind, &size, &charset, &extra);
  IQndCore_Font* font = fonts->LoadFontIntoCore(m_pDesign->GetDocument(), index);
  m_pDesign->SetFont(kKind, font, record->lfFaceName, size, charset, extra);
  RebuildBoth();
}

void CHeaderFooterDlg::OnFontSizeChange() {
  if (!m_bInitialized) return;
  // Typed values are clamped to 1..72, e.g. 100 is stored as 72.
  int value = std::clamp(m_fontSizeBox.GetIntValue(), 1, 72);
  float size = 11;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(kKind, &size, &charset, &extra);
  // Without a font in the core there is nothing to resize, so nothing is stored.
  if (font == nullptr) return;
  const LOGFONTW* record = SelectedPageDesignFont(&m_fontList);
  if (record == nullptr) return;
  m_pDesign->SetFont(kKind, font, record->lfFaceName, static_cast<float>(value), charset, extra);
  RebuildBoth();
}

void CHeaderFooterDlg::OnFontSizeSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The delta is subtracted from the box value: 11 with a delta of 1 gives 10, always kept within
  // 1..72.
  int value = std::clamp(m_fontSizeBox.GetIntValue() - spin->iDelta, 1, 72);
  m_fontSizeBox.SetIntValue(value);
  float size = 11;
  int charset = 0, extra = 0;
  IQndCore_Font* font = m_pDesign->GetFont(kKind, &size, &charset, &extra);
  // The face is passed as null while the font object is passed unchanged.
  m_pDesign->SetFont(kKind, font, nullptr, static_cast<float>(value), charset, extra);
  RebuildBoth();
}

void CHeaderFooterDlg::OnColorButton() {
  COLORREF color = 0;
  // If the colour picker returns false, nothing is stored.
  if (!PickPageDesignColor(this, m_colorButton, &color)) return;
  m_pDesign->SetColor(kKind, static_cast<int>(color));
  RebuildBoth();
}

// Any id that is not top, bottom or left maps to the right margin box.
CNumberEdit& CHeaderFooterDlg::MarginBox(int id) {
  switch (id) {
    case IDC_HF_MARGIN_TOP: return m_topBox;
    case IDC_HF_MARGIN_BOTTOM: return m_bottomBox;
    case IDC_HF_MARGIN_LEFT: return m_leftBox;
    default: return m_rightBox;
  }
}

// Reloads all four margins from the core so both previews draw guides matching what was stored.
void CHeaderFooterDlg::UpdateGuides() {
  float left = 0, right = 0, top = 0, bottom = 0;
  m_pDesign->GetMargins(kKind, &left, &right, &top, &bottom);
  m_headerPreview.SetTopGuides(left, right, top);
  m_footerPreview.SetBottomGuides(left, right, bottom);
}

void CHeaderFooterDlg::StoreMargin(int id) {
  // The box value is turned into inches and then into points, e.g. 0.5 inch becomes 36 points.
  float points = ConvertPageDesignUnit(MarginBox(id).GetValue(), kUnitInches, m_nUnit) * 72;
  float left = 0, right = 0, top = 0, bottom = 0;
  m_pDesign->GetMargins(kKind, &left, &right, &top, &bottom);
  // Only the edited margin is replaced; the other three keep the core's values.
  switch (id) {
    case IDC_HF_MARGIN_TOP: top = points; break;
    case IDC_HF_MARGIN_BOTTOM: bottom = points; break;
    case IDC_HF_MARGIN_LEFT: left = points; break;
    default: right = points; break;
  }
  m_pDesign->SetMargins(kKind, left, right, top, bottom);
  UpdateGuides();
  // The top margin affects only the header strip and the bottom only the footer strip; left and
  // right rebuild both.
  if (id != IDC_HF_MARGIN_BOTTOM) m_headerPreview.Refresh(true);
  if (id != IDC_HF_MARGIN_TOP) m_footerPreview.Refresh(true);
}

void CHeaderFooterDlg::OnMarginChange(UINT id) {
  if (!m_bInitialized) return;
  StoreMargin(static_cast<int>(id));
}

void CHeaderFooterDlg::OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  // Maps each spin control to the margin box it drives; any spin not named falls to the right
  // margin.
  int box = id == IDC_HF_MARGIN_TOP_SPIN      ? IDC_HF_MARGIN_TOP
            : id == IDC_HF_MARGIN_BOTTOM_SPIN ? IDC_HF_MARGIN_BOTTOM
            : id == IDC_HF_MARGIN_LEFT_SPIN   ? IDC_HF_MARGIN_LEFT
                                              : IDC_HF_MARGIN_RIGHT;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Each spin step moves the margin by a tenth of a unit: 1.0 with a delta of -1 becomes 1.1.
  MarginBox(box).SetValue(MarginBox(box).GetValue() - static_cast<float>(spin->iDelta) / 10.0f);
  StoreMargin(box);
}

void CHeaderFooterDlg::OnUnitChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_GETCURSEL, 0, 0));
  // No selection (-1) or the unit already in use leaves the boxes unchanged.
  if (selected < 0) return;
  int unit = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_HF_UNITS, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (unit == m_nUnit) return;
  int previous = m_nUnit;
  // The boxes show the same lengths in the new unit; the core's points stay.
  int initialized = m_bInitialized;
  // Cleared so the rewritten box values do not pass through OnMarginChange back into the core.
  m_bInitialized = 0;
  for (int id : {IDC_HF_MARGIN_TOP, IDC_HF_MARGIN_BOTTOM, IDC_HF_MARGIN_LEFT, IDC_HF_MARGIN_RIGHT})
    MarginBox(id).SetValue(ConvertPageDesignUnit(MarginBox(id).GetValue(), unit, previous));
  m_bInitialized = initialized;
  m_nUnit = unit;
}

void CHeaderFooterDlg::OnMacroKindChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_HF_MACROS, CB_GETCURSEL, 0, 0));
  // Index 1 selects the date macro; any other index, including no selection, selects the page
  // number.
  m_nMacroKind = selected == 1 ? 1 : 0;
}

void CHeaderFooterDlg::OnMacroSettings() {
  CPageNumberDateSettingDlg settings(m_pDesign);
  settings.m_nDateFormat = m_nDateFormat;
  settings.m_nPageNumberFormat = m_nPageNumberFormat;
  settings.m_nStartPage = m_nStartPage;
  // The dialog's values are copied back only on IDOK; any other result keeps the current formats
  // and start page.
  if (settings.DoModal() != IDOK) return;
  m_nDateFormat = settings.m_nDateFormat;
  m_nPageNumberFormat = settings.m_nPageNumberFormat;
  m_nStartPage = settings.m_nStartPage;
  // The start page and the formats reach the core too, so the numbers of the pages follow them.
  m_pDesign->SetDateFormat(m_nDateFormat);
  m_pDesign->SetPageNumberFormat(m_nStartPage, m_nPageNumberFormat);
  RebuildBoth();
}

void CHeaderFooterDlg::OnInsertMacro() {
  // Accepts only a live child of this dialog whose id lies in the position-text range.
  auto isTextBox = [this](HWND window) {
    if (window == nullptr || !::IsWindow(window) || ::GetParent(window) != m_hWnd) return false;
    int id = ::GetDlgCtrlID(window);
    return id >= IDC_HF_HEADER_LEFT && id <= IDC_HF_FOOTER_RIGHT;
  };
  HWND target = ::GetFocus();
  // Falls back first to the last focused position box, then to the header left box.
  if (!isTextBox(target)) target = isTextBox(m_hLastTextBox) ? m_hLastTextBox : ::GetDlgItem(m_hWnd, IDC_HF_HEADER_LEFT);
  // The macro kind selects which format goes with the inserted text.
  InsertMacroText(target, m_nMacroKind == 1 ? m_nDateFormat : m_nPageNumberFormat, m_nMacroKind == 1);
  // A multi-line box does not tell of text set from outside: its row goes to the core here.
  OnPositionTextChange(static_cast<UINT>(::GetDlgCtrlID(target)));
}

void CHeaderFooterDlg::OnPageRange() {
  CPagerangeDlg range;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  range.SetPageCount(doc ? doc->GetPageCount() : 0);
  int first = -1, last = -1, odd = 0, even = 0;
  m_pDesign->GetPageRange(kKind, &first, &last, &odd, &even);
  // With no stored range the current page is preselected.
  if (first == -1) first = m_nCurrentPage;
  range.SetRange(first, last, odd, even);
  range.DoModal();
  // Indexed by the range dialog's subset choice and passed to the core as the odd/even pair: 0
  // gives both, 1 gives 0/1, 2 gives 1/0; a subset outside 0..2 counts as 0.
  static const int kFlags[3][2] = {{1, 1}, {0, 1}, {1, 0}};
  int subset = range.m_nSubset >= 0 && range.m_nSubset <= 2 ? range.m_nSubset : 0;
  // All pages are stored as -1, -1; otherwise the dialog's 1-based page numbers become 0-based,
  // e.g. pages 3 to 5 become 2 to 4.
  if (range.m_bAllPages)
    m_pDesign->SetPageRange(kKind, -1, -1, kFlags[subset][0], kFlags[subset][1]);
  else
    m_pDesign->SetPageRange(kKind, range.m_nFrom - 1, range.m_nTo - 1, kFlags[subset][0], kFlags[subset][1]);
}

void CHeaderFooterDlg::OnDestroy() {
  // Clears the dialog-open flag set in OnInitDialog before the base class tears the window down.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(0);
  FreePresetList(PresetList());
  CDialogEx::OnDestroy();
}
