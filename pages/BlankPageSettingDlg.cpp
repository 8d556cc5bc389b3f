/*
 * Gathers the settings for a new empty document and makes it. OnInitDialog fills the size list
 * from a language string of name, width and height lines parsed by ParseBlankPageSizes, fills the
 * orientation list, and primes the inch boxes, the count and the title. OnSizeChange and
 * OnOrientationChange keep m_fWidth, m_fHeight and m_nOrientation current as the lists change.
 * OnOK turns custom inches into points, applies the orientation and stores the title and count.
 * CreateBlankDocument runs the dialog and passes those members to the service hub.
 */
#include "pages/BlankPageSettingDlg.h"

#include <algorithm>
#include <cwchar>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

namespace {

// Custom sizes in inches: from one inch up to the largest page a PDF reader takes (200 inches).
const float kMinInches = 1.0f;
const float kMaxInches = 200.0f;

// Cuts text at line breaks, a "\r\n" pair counting as one break, so "A\r\nB" gives "A" and "B".
// Empty lines in between give empty pieces, but a trailing break adds no empty last piece.
CArray<CString, const CString&>* SplitLines(const CString& text, CArray<CString, const CString&>* parts) {
  CString piece;
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t c = text[i];
    if (c == L'\n' || c == L'\r') {
      if (c == L'\r' && i + 1 < text.GetLength() && text[i + 1] == L'\n') ++i;
      parts->Add(piece);
      piece.Empty();
    } else {
      piece += c;
    }
  }
  if (!piece.IsEmpty()) parts->Add(piece);
  return parts;
}

// wcstol skips leading white space and stops at the first non-digit, so "612 pt" reads 612. Text
// with no leading number, a negative value or one above 100000000 is refused, and *value is then
// left untouched.
bool ReadInt(const CString& text, int* value) {
  wchar_t* end = nullptr;
  long v = wcstol(text.GetString(), &end, 10);
  if (end == text.GetString() || v < 0 || v > 100000000) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

void ParseBlankPageSizes(const CString& text, CArray<BlankPageSize, const BlankPageSize&>& sizes) {
  CArray<CString, const CString&> parts;
  SplitLines(text, &parts);
  // Each triple takes three lines even when its numbers are refused, so later triples stay
  // aligned. One or two lines left at the end are ignored: seven lines give triples at 0 and 3
  // only.
  for (int i = 0; i + 2 < parts.GetSize(); i += 3) {
    BlankPageSize size;
    size.name = parts[i];
    if (!ReadInt(parts[i + 1], &size.width) || !ReadInt(parts[i + 2], &size.height)) continue;
    sizes.Add(size);
  }
}

CString BlankDocumentTitle(const CString& typed) {
  // Requiring at least five characters keeps a bare ".pdf" as it is, while "Report.PDF" gives
  // "Report".
  if (typed.GetLength() >= 5 && typed.Right(4).CompareNoCase(L".pdf") == 0) return typed.Left(typed.GetLength() - 4);
  return typed;
}

BEGIN_MESSAGE_MAP(CBlankPageSettingDlg, CDialogEx)
  ON_CBN_SELCHANGE(IDC_BLANK_SIZE, &CBlankPageSettingDlg::OnSizeChange)
  ON_CBN_SELCHANGE(IDC_BLANK_ORIENTATION, &CBlankPageSettingDlg::OnOrientationChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BLANK_COUNT_SPIN, &CBlankPageSettingDlg::OnCountSpin)
END_MESSAGE_MAP()

CBlankPageSettingDlg::CBlankPageSettingDlg(CWnd* pParent) : CDialogEx(IDD_BLANK_PAGE_SETTING, pParent) {}

void CBlankPageSettingDlg::ShowCustom(bool show) {
  for (int id : {IDC_BLANK_CUSTOM_LABEL, IDC_BLANK_X_LABEL, IDC_BLANK_UNIT_LABEL, IDC_BLANK_WIDTH, IDC_BLANK_HEIGHT})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), show ? SW_SHOW : SW_HIDE);
}

BOOL CBlankPageSettingDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_BLANK_PAGE_SETTING);
  m_sizes.RemoveAll();
  ParseBlankPageSizes(GetLangString("Quandor", IDS_BLANK_SIZES), m_sizes);
  for (int i = 0; i < m_sizes.GetSize(); ++i)
    ::SendDlgItemMessageW(m_hWnd, IDC_BLANK_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_sizes[i].name.GetString()));
  ::SendDlgItemMessageW(m_hWnd, IDC_BLANK_SIZE, CB_SETCURSEL, m_sizes.GetSize() > 1 ? 1 : 0, 0);
  ShowCustom(false);
  CArray<CString, const CString&> orientations;
  SplitLines(GetLangString("Quandor", IDS_BLANK_ORIENTATIONS), &orientations);
  // Only the first two lines are added, matching the two values OnOrientationChange stores.
  for (int i = 0; i < std::min(2, static_cast<int>(orientations.GetSize())); ++i)
    ::SendDlgItemMessageW(m_hWnd, IDC_BLANK_ORIENTATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(orientations[i].GetString()));
  ::SendDlgItemMessageW(m_hWnd, IDC_BLANK_ORIENTATION, CB_SETCURSEL, 0, 0);
  // The custom boxes hold inches: a letter page to start with.
  for (CNumberEdit* box : {&m_widthBox, &m_heightBox}) {
    box->SetValueType(2);
    box->SetRange(kMinInches, kMaxInches);
  }
  m_widthBox.SubclassDlgItem(IDC_BLANK_WIDTH, this);
  m_heightBox.SubclassDlgItem(IDC_BLANK_HEIGHT, this);
  m_widthBox.SetValue(8.5f);
  m_heightBox.SetValue(11.0f);
  ::SendDlgItemMessageW(m_hWnd, IDC_BLANK_COUNT_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_BLANK_COUNT)), 0);
  ::SetDlgItemInt(m_hWnd, IDC_BLANK_COUNT, 1, TRUE);
  ::SetDlgItemTextW(m_hWnd, IDC_BLANK_TITLE_BOX, L"Untitled.pdf");
  return TRUE;
}

void CBlankPageSettingDlg::OnSizeChange() {
  int p = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BLANK_SIZE, CB_GETCURSEL, 0, 0));
  if (p < 0 || p >= m_sizes.GetSize()) return;
  // Index 0 shows the custom boxes, and OnOK then takes the size from them instead of these
  // fields. Table values are hundredths of a point, so 61200 gives 612.0 points.
  ShowCustom(p == 0);
  m_fWidth = static_cast<float>(m_sizes[p].width) / 100.0f;
  m_fHeight = static_cast<float>(m_sizes[p].height) / 100.0f;
}

void CBlankPageSettingDlg::OnOrientationChange() {
  // Any selection other than 1, including none (-1), counts as 0; OnOK swaps width and height for
  // 1.
  m_nOrientation = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BLANK_ORIENTATION, CB_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
}

void CBlankPageSettingDlg::OnCountSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The *pResult of 1 keeps the up-down control from changing the box itself. The count is
  // recomputed here as the box's value less iDelta and never below 1, so 3 with an iDelta of -1
  // becomes 4, and 1 with an iDelta of 1 stays 1.
  int count = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_BLANK_COUNT, nullptr, TRUE)) - spin->iDelta;
  ::SetDlgItemInt(m_hWnd, IDC_BLANK_COUNT, static_cast<UINT>(std::max(count, 1)), TRUE);
}

void CBlankPageSettingDlg::OnOK() {
  wchar_t title[MAX_PATH] = {};
  ::GetDlgItemTextW(m_hWnd, IDC_BLANK_TITLE_BOX, title, MAX_PATH);
  m_strTitle = BlankDocumentTitle(title);
  // At most as many pages as the page count box's digits allow a user to mean.
  m_nPageCount = std::clamp(static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_BLANK_COUNT, nullptr, TRUE)), 1, 100000);
  int p = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_BLANK_SIZE, CB_GETCURSEL, 0, 0));
  // Custom sizes are read in inches and turned into points at 72 per inch, so 8.5 x 11 gives 612 x
  // 792; named sizes keep what OnSizeChange stored.
  if (p == 0) {
    m_fWidth = m_widthBox.GetValue() * 72;
    m_fHeight = m_heightBox.GetValue() * 72;
  }
  // The swap comes after both cases, so the orientation applies to named and custom sizes alike.
  if (m_nOrientation == 1) std::swap(m_fWidth, m_fHeight);
  EndDialog(IDOK);
}

bool CreateBlankDocument(CWnd* pParent) {
  CBlankPageSettingDlg settings(pParent);
  // The dialog's members stay readable after DoModal returns, since the object lives until this
  // function ends.
  if (settings.DoModal() != IDOK) return false;
  IQndEdt_AppServices* hub = QndGetAppServices();
  // False also when no service hub is available or it returns no document.
  return hub != nullptr &&
         hub->CreateNewDocument(settings.m_fWidth, settings.m_fHeight, settings.m_nPageCount, settings.m_strTitle) != nullptr;
}
