/*
 * Builds and reads the Bates token and start number, and runs a dialog that edits the Bates
 * settings (kind 3) of a page-design object, writing each change to the core at once and
 * refreshing the preview. OnInitDialog marks the design as open, runs InitControls, then
 * LoadSettingsFromCore. If any page already carries Bates numbering it then runs
 * LoadPositionsFromCore; otherwise PushPositionTexts. It sets m_bInitialized only after that, so
 * change handlers that check it ignore the notifications raised while the controls are filled.
 * Typed prefix, start and suffix become one token that PushPositionTexts writes into every checked
 * header and footer slot, while SetBatesFormat receives the same values separately.
 */
#include "pages/BatesDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>

#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/WatermarkExistDlg.h"
#include "pages/PageDesignFonts.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The page-design kind number passed to every core call here; the presets file uses the same
// value.
const int kKind = 3;
// Check boxes in m_positions order: header left, centre, right, then footer left, centre, right.
const int kPositionBoxes[6] = {IDC_BATES_HEADER_LEFT, IDC_BATES_HEADER_CENTER, IDC_BATES_HEADER_RIGHT,
                               IDC_BATES_FOOTER_LEFT, IDC_BATES_FOOTER_CENTER, IDC_BATES_FOOTER_RIGHT};
// The text after "<<" in every token; ParseBatesToken locates a token by finding it anywhere in
// the text.
const wchar_t kMarker[] = L"Bates Number#";

// Left-pads the magnitude with zeros to width, keeping the sign in front: Padded(-7, 4) gives
// "-0007", Padded(12345, 4) gives "12345" unchanged.
CString Padded(int64_t value, int width) {
  CString text;
  text.Format(L"%lld", static_cast<long long>(value));
  bool negative = value < 0;
  // The sign is taken off before padding, so zeros go between the sign and the digits.
  CString digits = negative ? text.Mid(1) : text;
  while (digits.GetLength() < width) digits = L"0" + digits;
  return negative ? L"-" + digits : digits;
}

}  // namespace

int64_t ParseBatesStart(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p != 0 && std::iswspace(*p)) ++p;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  uint64_t value = 0;
  // A negative value may reach 2^63, one past INT64_MAX, so INT64_MIN can be read.
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    uint64_t digit = static_cast<uint64_t>(*p - L'0');
    // A number beyond 64 bits stops at the limit instead of wrapping to another number.
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  // 2^63 cannot be negated as int64_t, so it maps straight to INT64_MIN.
  if (negative) return value == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}

// The whole text length counts, including any sign or blanks: "17" gives 4, "000123" gives 6, and
// a 100-character text gives 64.
int BatesDigitsOf(const CString& startText) { return std::clamp(startText.GetLength(), 4, 64); }

CString MakeBatesToken(const CString& prefix, const CString& startText, const CString& suffix) {
  CString token;
  // Prefix "ABC", start "0017" and empty suffix format as "<<Bates Number#4#17#ABC#>>".
  token.Format(L"<<Bates Number#%d#%lld#%s#%s>>", BatesDigitsOf(startText),
               static_cast<long long>(ParseBatesStart(startText)), prefix.GetString(), suffix.GetString());
  int end = token.GetLength();
  while (end > 0 && (token[end - 1] == L'#' || token[end - 1] == L'>')) --end;
  token = token.Left(end);
  // Closes the trimmed token again, giving "<<Bates Number#4#17#ABC>>".
  if (token.Right(2) != L">>") token += L">>";
  return token;
}

// Outputs past the last field present in the token are left as they were, so callers pass
// pre-initialised strings.
void ParseBatesToken(const CString& text, CString* digits, CString* start, CString* prefix, CString* suffix) {
  if (text.IsEmpty()) return;
  int at = text.Find(kMarker);
  if (at < 0) return;
  // rest starts just after the marker; for "<<Bates Number#4#17#ABC>>" it is "4#17#ABC>>".
  CString rest = text.Mid(at + static_cast<int>(wcslen(kMarker)));
  int sep = rest.Find(L'#');
  if (sep < 0) {
    // "<<Bates Number#4>>": only the digit count.
    int close = rest.Find(L'>');
    *digits = close > 0 ? rest.Left(close) : rest;
    return;
  }
  *digits = rest.Left(sep);
  rest = rest.Mid(sep + 1);
  sep = rest.Find(L'#');
  if (sep < 0) {
    // No prefix: the start runs to the end of the token.
    int close = rest.Find(L'>');
    *start = close > 0 ? rest.Left(close) : rest;
    return;
  }
  *start = rest.Left(sep);
  rest = rest.Mid(sep + 1);
  sep = rest.Find(L'#');
  if (sep < 0) {
    int close = rest.Find(L'>');
    *prefix = close > 0 ? rest.Left(close) : rest;
    return;
  }
  *prefix = rest.Left(sep);
  rest = rest.Mid(sep + 1);
  // The suffix runs to the first '>' after the third '#'.
  int close = rest.Find(L'>');
  *suffix = close > 0 ? rest.Left(close) : rest;
}

// Range entries send every control id in the given span to one handler, which then tells the
// controls apart by id.
BEGIN_MESSAGE_MAP(CBatesDlg, CDialogEx)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_BATES_FOOTER_LEFT, IDC_BATES_HEADER_RIGHT, &CBatesDlg::OnPositionCheck)
  ON_EN_CHANGE(IDC_BATES_PREFIX, &CBatesDlg::OnBatesTextChange)
  ON_EN_CHANGE(IDC_BATES_START, &CBatesDlg::OnBatesTextChange)
  ON_EN_CHANGE(IDC_BATES_SUFFIX, &CBatesDlg::OnBatesTextChange)
  ON_CBN_SELCHANGE(IDC_BATES_FONT, &CBatesDlg::OnFontChange)
  ON_EN_CHANGE(IDC_BATES_FONT_SIZE, &CBatesDlg::OnFontSizeChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BATES_FONT_SIZE_SPIN, &CBatesDlg::OnFontSizeSpin)
  ON_BN_CLICKED(IDC_BATES_COLOR, &CBatesDlg::OnColorButton)
  ON_EN_CHANGE(IDC_BATES_OPACITY, &CBatesDlg::OnOpacityChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BATES_OPACITY_SPIN, &CBatesDlg::OnOpacitySpin)
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_BATES_OPACITY_SLIDER, &CBatesDlg::OnOpacitySlider)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_BATES_MARGIN_TOP, IDC_BATES_MARGIN_RIGHT, &CBatesDlg::OnMarginChange)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_BATES_MARGIN_TOP_SPIN, IDC_BATES_MARGIN_RIGHT_SPIN, &CBatesDlg::OnMarginSpin)
  ON_CBN_SELCHANGE(IDC_BATES_UNITS, &CBatesDlg::OnUnitChange)
  ON_BN_CLICKED(IDC_BATES_ALL_PAGES, &CBatesDlg::OnAllPages)
  ON_BN_CLICKED(IDC_BATES_PAGES_FROM, &CBatesDlg::OnPagesFrom)
  ON_EN_CHANGE(IDC_BATES_FROM, &CBatesDlg::OnPageBoxChange)
  ON_EN_CHANGE(IDC_BATES_TO, &CBatesDlg::OnPageBoxChange)
  ON_CBN_SELCHANGE(IDC_BATES_SUBSET, &CBatesDlg::OnSubsetChange)
  ON_CBN_SELCHANGE(IDC_BATES_PRESETS, &CBatesDlg::OnPresetSelected)
  ON_BN_CLICKED(IDC_BATES_DELETE_PRESET, &CBatesDlg::OnDeletePreset)
  ON_BN_CLICKED(IDC_BATES_SAVE_PRESET, &CBatesDlg::OnSavePreset)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CBatesDlg::CBatesDlg(IQndCore_PageDesign* pDesign, int nCurrentPage, CWnd* pParent)
    : CDialogEx(IDD_BATES, pParent), m_pDesign(pDesign), m_nCurrentPage(nCurrentPage), m_preview(pDesign),
      m_nUnit(kUnitInches) {}

// Members are released by their own destructors; the core design object is not deleted here.
CBatesDlg::~CBatesDlg() = default;

void CBatesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  // Binds the colour button, font list and opacity slider before any use of them in InitControls.
  DDX_Control(pDX, IDC_BATES_COLOR, m_colorButton);
  DDX_Control(pDX, IDC_BATES_FONT, m_fontList);
  DDX_Control(pDX, IDC_BATES_OPACITY_SLIDER, m_opacitySlider);
}

CComboBox* CBatesDlg::PresetList() { return static_cast<CComboBox*>(GetDlgItem(IDC_BATES_PRESETS)); }

// Reads the text straight from the window and returns an empty string when the control is missing
// or empty.
CString CBatesDlg::ItemText(int id) {
  HWND item = ::GetDlgItem(m_hWnd, id);
  int length = item ? ::GetWindowTextLengthW(item) : 0;
  CString text;
  if (length > 0) {
    ::GetWindowTextW(item, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
  }
  return text;
}

void CBatesDlg::Rebuild() {
  // The preview is told that a stamp exists before each refresh, so it draws the stamp.
  m_preview.m_bStampPresent = 1;
  m_preview.Refresh(true);
}

INT_PTR CBatesDlg::DoModal() {
  // Without a design object the dialog is never created and 0 is returned.
  if (m_pDesign == nullptr) return 0;
  return CDialogEx::DoModal();
}

BOOL CBatesDlg::OnInitDialog() {
  if (m_pDesign != nullptr) {
    // Matched by SetDialogOpen(0) in OnDestroy.
    m_pDesign->SetDialogOpen(1);
    IQndCore_Document* doc = m_pDesign->GetDocument();
    int count = doc ? doc->GetPageCount() : 0;
    // The scan ends at the first page that reports Bates numbering for kind 1 and decides how the
    // positions are loaded below.
    for (int i = 0; i < count && !m_bExisting; ++i) m_bExisting = m_pDesign->PageHasBates(i, 1) != 0;
  }
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  // Returns FALSE after the base initialisation when there is no design, so none of the loaders
  // touch a null core.
  if (m_pDesign == nullptr) return FALSE;
  // InitControls subclasses the number boxes before LoadSettingsFromCore writes values into them.
  InitControls();
  LoadSettingsFromCore();
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // Hands today's local date to the core.
  m_pDesign->SetDate(now.wYear, now.wMonth, now.wDay);
  TranslateDialog("Quandor", this, IDD_BATES);
  // An existing numbering takes its positions and format from the stored texts; otherwise the
  // default all-on positions get a fresh token.
  if (m_bExisting)
    LoadPositionsFromCore();
  else
    PushPositionTexts();
  // Set last, so change handlers that test it skip the notifications raised above.
  m_bInitialized = 1;
  Rebuild();
  return TRUE;
}

void CBatesDlg::InitControls() {
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_BATES_SMALL_1), SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_BATES_SMALL_2), SW_HIDE);
  FillPresetList(PresetList(), GetDlgItem(IDC_BATES_DELETE_PRESET), L"BatesNumbering");
  m_colorButton.EnableWindow(TRUE);
  m_colorButton.SetColor(0);
  // Type 2 gets a float range, used for the margins; other types get an integer range. The spin
  // control is then made the buddy of the subclassed box.
  auto number = [this](CNumberEdit& box, int type, float lo, float hi, int id, int spin) {
    box.SetValueType(type);
    if (type == 2)
      box.SetRange(lo, hi);
    else
      box.SetIntRange(static_cast<int>(lo), static_cast<int>(hi));
    box.SubclassDlgItem(id, this);
    ::SendDlgItemMessageW(m_hWnd, spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(box.m_hWnd), 0);
  };
  number(m_fontSizeBox, 0, 1, 72, IDC_BATES_FONT_SIZE, IDC_BATES_FONT_SIZE_SPIN);
  m_fontSizeBox.SetIntValue(11);
  number(m_opacityBox, 0, 0, 100, IDC_BATES_OPACITY, IDC_BATES_OPACITY_SPIN);
  m_opacityBox.SetIntValue(100);
  m_opacitySlider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, 100);
  IQndCore_Document* doc = m_pDesign->GetDocument();
  // At least 1, so the page boxes get a valid 1..count range even without a document.
  int count = std::max(doc ? doc->GetPageCount() : 1, 1);
  number(m_fromBox, 0, 1, static_cast<float>(count), IDC_BATES_FROM, IDC_BATES_FROM_SPIN);
  number(m_toBox, 0, 1, static_cast<float>(count), IDC_BATES_TO, IDC_BATES_TO_SPIN);
  // Page boxes are 1-based, while m_nCurrentPage is 0-based.
  m_fromBox.SetIntValue(m_nCurrentPage + 1);
  m_toBox.SetIntValue(m_nCurrentPage + 1);
  ::CheckDlgButton(m_hWnd, IDC_BATES_ALL_PAGES, BST_CHECKED);
  // Disabled because "All pages" starts checked.
  for (int id : {IDC_BATES_FROM, IDC_BATES_FROM_SPIN, IDC_BATES_TO, IDC_BATES_TO_SPIN})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  const int margins[4][2] = {{IDC_BATES_MARGIN_TOP, IDC_BATES_MARGIN_TOP_SPIN},
                             {IDC_BATES_MARGIN_BOTTOM, IDC_BATES_MARGIN_BOTTOM_SPIN},
                             {IDC_BATES_MARGIN_LEFT, IDC_BATES_MARGIN_LEFT_SPIN},
                             {IDC_BATES_MARGIN_RIGHT, IDC_BATES_MARGIN_RIGHT_SPIN}};
  for (const auto& m : margins) {
    // Margins take decimal values from -1000 to 1000 in the current unit.
    number(MarginBox(m[0]), 2, -1000, 1000, m[0], m[1]);
    MarginBox(m[0]).SetValue(0);
  }
  for (int unit : {kUnitInches, kUnitCentimeters, kUnitMillimeters}) {
    // Each unit constant is also used as the string id of its label, and is stored as the entry's
    // item data for OnUnitChange and preset loading.
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", static_cast<UINT>(unit)).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_SETITEMDATA, static_cast<WPARAM>(item), unit);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_SETCURSEL, 0, 0);
  // Resets the core margins to zero; LoadSettingsFromCore, which runs next, reads them back into
  // the boxes.
  m_pDesign->SetMargins(kKind, 0, 0, 0, 0);
  // The list order all, even, odd must match the index table in StoreRange.
  for (UINT id : {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_EVEN, IDS_PAGES_ODD}) {
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_BATES_SUBSET, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(GetLangString("Quandor", id).GetString()));
    ::SendDlgItemMessageW(m_hWnd, IDC_BATES_SUBSET, CB_SETITEMDATA, static_cast<WPARAM>(item), id);
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_BATES_SUBSET, CB_SETCURSEL, 0, 0);
  CString pages;
  pages.Format(L"%d", count);
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_PAGE_COUNT, pages.GetString());
  // All six positions start checked, matching the all-on defaults of m_positions.
  for (int id : kPositionBoxes) ::CheckDlgButton(m_hWnd, id, BST_CHECKED);
  m_preview.SubclassDlgItem(IDC_BATES_PREVIEW, this);
  m_preview.SetPage(m_nCurrentPage);
}

void CBatesDlg::FillFontList() {
  m_fontList.ResetContent();
  FillPageDesignFontList(&m_fontList);
}

void CBatesDlg::LoadSettingsFromCore() {
  FillFontList();
  float size = 11;
  int charset = 0, extra = 0;
  // Selects the core's font in the list and returns its size, charset and extra value; 11 is kept
  // if nothing is returned.
  LoadPageDesignFont(m_pDesign, kKind, &m_fontList, m_hWnd, &size, &charset, &extra);
  m_fontSizeBox.SetIntValue(std::clamp(static_cast<int>(size), 1, 72));
  float left = 0, right = 0, top = 0, bottom = 0;
  m_pDesign->GetMargins(kKind, &left, &right, &top, &bottom);
  // Core margins are in points, and the unit starts as inches, so 72 points show as 1.
  m_topBox.SetValue(top / 72);
  m_bottomBox.SetValue(bottom / 72);
  m_leftBox.SetValue(left / 72);
  m_rightBox.SetValue(right / 72);
  int digits = m_pDesign->GetBatesDigits();
  // A stored digit count below 1 falls back to 4.
  if (digits < 1) digits = 4;
  const wchar_t* prefix = m_pDesign->GetBatesPrefix();
  const wchar_t* suffix = m_pDesign->GetBatesSuffix();
  int64_t start = m_pDesign->GetBatesStart();
  // The start is shown at least 4 digits wide whatever digit count is stored; 17 shows as "0017".
  CString startText = Padded(start, 4);
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_PREFIX, prefix ? prefix : L"");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_START, startText.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SUFFIX, suffix ? suffix : L"");
  CString sample = CString(prefix ? prefix : L"") + startText + CString(suffix ? suffix : L"");
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SAMPLE, sample.GetString());
  // Writes the format back with null prefix or suffix replaced by empty strings.
  m_pDesign->SetBatesFormat(digits, start, prefix ? prefix : L"", suffix ? suffix : L"");
  float scale = 1, rotation = 1, opacity = 1;
  m_pDesign->GetAppearance(kKind, &scale, &rotation, &opacity);
  // Rounds to the nearest percent: 0.996 gives 100.
  int percent = static_cast<int>(opacity * 100 + 0.5f);
  m_opacityBox.SetIntValue(percent);
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, percent);
  // A negative core colour is shown as black.
  m_colorButton.SetColor(static_cast<COLORREF>(std::max(m_pDesign->GetColor(kKind), 0)));
}

void CBatesDlg::LoadPositionsFromCore() {
  CString digits, start, prefix, suffix;
  const wchar_t* texts[6] = {m_pDesign->GetHeaderLeftText(kKind),   m_pDesign->GetHeaderCenterText(kKind),
                             m_pDesign->GetHeaderRightText(kKind),  m_pDesign->GetFooterLeftText(kKind),
                             m_pDesign->GetFooterCenterText(kKind), m_pDesign->GetFooterRightText(kKind)};
  for (int i = 0; i < 6; ++i) {
    // A slot counts as on when its text is non-empty; the flag and check box follow it.
    bool on = texts[i] != nullptr && *texts[i] != 0;
    m_positions[i] = on ? 1 : 0;
    ::CheckDlgButton(m_hWnd, kPositionBoxes[i], on ? BST_CHECKED : BST_UNCHECKED);
    // Header left is parsed if on; a later slot is parsed only while prefix and suffix are still
    // empty.
    if (on && (i == 0 || (prefix.IsEmpty() && suffix.IsEmpty()))) ParseBatesToken(texts[i], &digits, &start, &prefix, &suffix);
  }
  // Prefix and suffix from the token fill the boxes only when the boxes are empty.
  if (!prefix.IsEmpty() && ItemText(IDC_BATES_PREFIX).IsEmpty()) ::SetDlgItemTextW(m_hWnd, IDC_BATES_PREFIX, prefix);
  if (!suffix.IsEmpty() && ItemText(IDC_BATES_SUFFIX).IsEmpty()) ::SetDlgItemTextW(m_hWnd, IDC_BATES_SUFFIX, suffix);
  // The digit field is read as a number and held to 1..64; "<<Bates Number#6#42#X>>" gives 6,
  // start "000042" and sample "X000042".
  int count = digits.IsEmpty() ? 4 : std::clamp(static_cast<int>(ParseBatesStart(digits)), 1, 64);
  // A token without a start field starts at 1.
  int64_t first = start.IsEmpty() ? 1 : ParseBatesStart(start);
  CString startText = Padded(first, count);
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_START, startText.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SAMPLE, (prefix + startText + suffix).GetString());
  // The core format is rewritten from the parsed values.
  m_pDesign->SetBatesFormat(count, first, prefix, suffix);
}

CString CBatesDlg::BuildBatesToken() {
  return MakeBatesToken(ItemText(IDC_BATES_PREFIX), ItemText(IDC_BATES_START), ItemText(IDC_BATES_SUFFIX));
}

void CBatesDlg::PushPositionTexts() {
  CString token = BuildBatesToken();
  CString t[6];
  // Every checked slot gets the same token and every unchecked slot an empty text.
  for (int i = 0; i < 6; ++i) t[i] = m_positions[i] ? token : CString();
  m_pDesign->SetHeaderTexts(kKind, t[0], t[1], t[2]);
  m_pDesign->SetFooterTexts(kKind, t[3], t[4], t[5]);
}

// ---- live editing --------------------------------------------------------------------------------------

void CBatesDlg::OnPositionCheck(UINT id) {
  // The matching flag is flipped on each click notification rather than read back from the button.
  for (int i = 0; i < 6; ++i)
    if (kPositionBoxes[i] == static_cast<int>(id)) m_positions[i] = m_positions[i] ? 0 : 1;
  PushPositionTexts();
  Rebuild();
}

void CBatesDlg::OnBatesTextChange() {
  // Ignores the edits made by LoadSettingsFromCore and the position loaders during setup.
  if (!m_bInitialized) return;
  CString prefix = ItemText(IDC_BATES_PREFIX), start = ItemText(IDC_BATES_START), suffix = ItemText(IDC_BATES_SUFFIX);
  ::SetDlgItemTextW(m_hWnd, IDC_BATES_SAMPLE, (prefix + start + suffix).GetString());
  PushPositionTexts();
  // The digit count comes from the start text's length, so "0017" keeps four digits and "17" is
  // still four.
  m_pDesign->SetBatesFormat(BatesDigitsOf(start), ParseBatesStart(start), prefix, suffix);
  Rebuild();
}

void CBatesDlg::OnFontChange() {
  int index = -1;
  // index receives the list position used to load the same font into the core.
  const LOGFONTW* record = SelectedPageDesignFont(&m_fontList, &index);
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  if (record == nullptr || fonts == nullptr) return;
  float size = 11;
  int charset = 0, extra = 0;
  // Keeps the core's current size, charset and extra value; only the face changes.
  m_pDesign->GetFont(kKind, &size, &charset, &extra);
  PushPositionTexts();
  IQndCore_Font* font = fonts->LoadFontIntoCore(m_pDesign->GetDocument(), index);
  m_pDesign->SetFont(kKind, font, record->lfFaceName, size, charset, extra);
  Rebuild();
}

void CBatesDlg::OnFontSizeChange() {
  if (!m_bInitialized) return;
  int value = std::clamp(m_fontSizeBox.GetIntValue(), 1, 72);
  float size = 11;
  int charset = 0, extra = 0;
  // The current core font is kept and only the size changes; the null name leaves the name to the
  // core.
  IQndCore_Font* font = m_pDesign->GetFont(kKind, &size, &charset, &extra);
  PushPositionTexts();
  m_pDesign->SetFont(kKind, font, nullptr, static_cast<float>(value), charset, extra);
  Rebuild();
}

void CBatesDlg::OnFontSizeSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The value moves by minus iDelta and stays in 1..72: 11 with iDelta -1 becomes 12.
  m_fontSizeBox.SetIntValue(std::clamp(m_fontSizeBox.GetIntValue() - spin->iDelta, 1, 72));
}

void CBatesDlg::OnColorButton() {
  COLORREF color = 0;
  // Nothing changes when the picker returns false.
  if (!PickPageDesignColor(this, m_colorButton, &color)) return;
  m_pDesign->SetColor(kKind, static_cast<int>(color));
  Rebuild();
}

void CBatesDlg::StoreAppearanceOpacity(float percent) {
  float scale = 1, rotation = 0, opacity = 1;
  m_pDesign->GetAppearance(kKind, &scale, &rotation, &opacity);
  // 50 percent becomes 0.5.
  float value = percent / 100.0f;
  // Values within 0.0001 of the stored opacity cause no push and no refresh.
  if (std::fabs(value - opacity) < 0.0001f) return;
  PushPositionTexts();
  // Scale and rotation are written back as read, so only the opacity changes.
  m_pDesign->SetAppearance(kKind, scale, rotation, value);
  Rebuild();
}

void CBatesDlg::OnOpacityChange() {
  // Notifications can arrive before the box is subclassed; they are ignored.
  if (m_opacityBox.m_hWnd == nullptr) return;
  int percent = m_opacityBox.GetIntValue();
  // The slider follows the box at once, even during setup.
  m_opacitySlider.SendMessage(TBM_SETPOS, TRUE, percent);
  if (m_bInitialized) StoreAppearanceOpacity(static_cast<float>(percent));
}

void CBatesDlg::OnOpacitySpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Same sign handling as the size spin, kept to 0..100.
  int value = std::clamp(m_opacityBox.GetIntValue() - spin->iDelta, 0, 100);
  m_opacityBox.SetIntValue(value);
}

void CBatesDlg::OnOpacitySlider(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // Copies the slider position into the text box when the slider is released.
  m_opacityBox.SetIntValue(static_cast<int>(m_opacitySlider.SendMessage(TBM_GETPOS)));
}

CNumberEdit& CBatesDlg::MarginBox(int id) {
  switch (id) {
    case IDC_BATES_MARGIN_TOP: return m_topBox;
    case IDC_BATES_MARGIN_BOTTOM: return m_bottomBox;
    case IDC_BATES_MARGIN_LEFT: return m_leftBox;
    // Any id other than top, bottom or left returns the right box.
    default: return m_rightBox;
  }
}

void CBatesDlg::OnMarginChange(UINT id) {
  if (!m_bInitialized) return;
  // Converts the box value with ConvertPageDesignUnit from the current unit and inches, then
  // multiplies by 72 to get points.
  float points = ConvertPageDesignUnit(MarginBox(static_cast<int>(id)).GetValue(), kUnitInches, m_nUnit) * 72;
  float left = 0, right = 0, top = 0, bottom = 0;
  // The other three margins are read from the core, so only the edited side changes.
  m_pDesign->GetMargins(kKind, &left, &right, &top, &bottom);
  switch (id) {
    case IDC_BATES_MARGIN_TOP: top = points; break;
    case IDC_BATES_MARGIN_BOTTOM: bottom = points; break;
    case IDC_BATES_MARGIN_LEFT: left = points; break;
    default: right = points; break;
  }
  m_pDesign->SetMargins(kKind, left, right, top, bottom);
  Rebuild();
}

void CBatesDlg::OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!m_bInitialized) return;
  // Maps the spin id to its box by the same offset from the top pair; left and right are then set
  // explicitly.
  int box = IDC_BATES_MARGIN_TOP + (static_cast<int>(id) - IDC_BATES_MARGIN_TOP_SPIN);
  if (id == IDC_BATES_MARGIN_LEFT_SPIN) box = IDC_BATES_MARGIN_LEFT;
  if (id == IDC_BATES_MARGIN_RIGHT_SPIN) box = IDC_BATES_MARGIN_RIGHT;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Each spin step moves a margin by a tenth of a unit: 1.5 with iDelta -1 becomes 1.6.
  MarginBox(box).SetValue(MarginBox(box).GetValue() - static_cast<float>(spin->iDelta) / 10.0f);
}

void CBatesDlg::OnUnitChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  // The item data holds the unit constant stored in InitControls.
  int unit = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BATES_UNITS, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (unit == m_nUnit) return;
  int previous = m_nUnit;
  m_nUnit = unit;
  // Each box value is converted between the previous and the new unit; the core margins, held in
  // points, are not touched.
  for (int id : {IDC_BATES_MARGIN_TOP, IDC_BATES_MARGIN_BOTTOM, IDC_BATES_MARGIN_LEFT, IDC_BATES_MARGIN_RIGHT})
    MarginBox(id).SetValue(ConvertPageDesignUnit(MarginBox(id).GetValue(), unit, previous));
}

// The page range group reaches the core at once, so the numbering covers what the dialog shows.
void CBatesDlg::StoreRange() {
  // Rows by list index give {odd, even}: 0 both, 1 even only, 2 odd only.
  static const int kFlags[3][2] = {{1, 1}, {0, 1}, {1, 0}};
  int place = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BATES_SUBSET, CB_GETCURSEL, 0, 0));
  // No selection or an out-of-range index counts as "all in range".
  place = place >= 0 && place <= 2 ? place : 0;
  m_bOdd = kFlags[place][0];
  m_bEven = kFlags[place][1];
  if (::IsDlgButtonChecked(m_hWnd, IDC_BATES_ALL_PAGES) == BST_CHECKED) {
    // -1 for both ends means every page.
    m_nFirstPage = m_nLastPage = -1;
  } else {
    // Boxes are 1-based and the core is 0-based: from 3 to 5 stores 2..4.
    m_nFirstPage = m_fromBox.GetIntValue() - 1;
    m_nLastPage = m_toBox.GetIntValue() - 1;
  }
  m_pDesign->SetPageRange(kKind, m_nFirstPage, m_nLastPage, m_bOdd, m_bEven);
}

void CBatesDlg::OnAllPages() {
  ::CheckDlgButton(m_hWnd, IDC_BATES_ALL_PAGES, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_BATES_PAGES_FROM, BST_UNCHECKED);
  for (int id : {IDC_BATES_FROM, IDC_BATES_FROM_SPIN, IDC_BATES_TO, IDC_BATES_TO_SPIN})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  StoreRange();
}

void CBatesDlg::OnPagesFrom() {
  ::CheckDlgButton(m_hWnd, IDC_BATES_PAGES_FROM, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_BATES_ALL_PAGES, BST_UNCHECKED);
  // Switching to a range restarts both ends at the current page.
  m_fromBox.SetIntValue(m_nCurrentPage + 1);
  m_toBox.SetIntValue(m_nCurrentPage + 1);
  for (int id : {IDC_BATES_FROM, IDC_BATES_FROM_SPIN, IDC_BATES_TO, IDC_BATES_TO_SPIN})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
  StoreRange();
}

void CBatesDlg::OnPageBoxChange() {
  // Box edits reach the core only while a page range is chosen.
  if (m_bInitialized && ::IsDlgButtonChecked(m_hWnd, IDC_BATES_PAGES_FROM) == BST_CHECKED) StoreRange();
}

void CBatesDlg::OnSubsetChange() { StoreRange(); }

void CBatesDlg::OnDestroy() {
  // Clears the open flag set in OnInitDialog and frees the preset list's entries before the window
  // goes away.
  if (m_pDesign != nullptr) m_pDesign->SetDialogOpen(0);
  FreePresetList(PresetList());
  CDialogEx::OnDestroy();
}
