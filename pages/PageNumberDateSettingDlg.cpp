/*
 * Holds the date and page-number format tables, builds "<<format>> " macro texts and puts them
 * into an edit box's selection, and runs the page-number and date settings dialog. The dialog
 * stores each combo item's table index as its item data, and the selection handlers read that data
 * back rather than the list position. The start page box is a CNumberEdit bounded to 1..page
 * count. Its change and spin handlers keep m_nStartPage, stored 0-based, in step with it.
 */
#include "pages/PageNumberDateSettingDlg.h"

#include <algorithm>

#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

const wchar_t* const kDateFormats[kDateFormatCount] = {
    L"m/d",      L"m/d/yy",     L"m/d/yyyy",  L"mm/dd/yy",   L"mm/dd/yyyy", L"d/m/yy",     L"d/m/yyyy",
    L"dd/mm/yy", L"dd/mm/yyyy", L"mm/yy",     L"mm/yyyy",    L"m.d.yy",     L"m.d.yyyy",   L"mm.dd.yy",
    L"mm.dd.yyyy", L"mm.yy",    L"d.m.yyyy",  L"dd.mm.yy",   L"dd.mm.yyyy", L"yy-mm-dd",   L"yyyy-mm-dd"};
const wchar_t* const kPageNumberFormats[kPageNumberFormatCount] = {L"1",           L"1 of n", L"1/n", L"Page 1",
                                                                    L"Page 1 of n", L"Bates Number"};

}  // namespace

// std::clamp pins a bad index to a table end, e.g. -3 gives "m/d" and 99 gives "yyyy-mm-dd".
const wchar_t* DateFormatText(int index) { return kDateFormats[std::clamp(index, 0, kDateFormatCount - 1)]; }
const wchar_t* PageNumberFormatText(int index) {
  return kPageNumberFormats[std::clamp(index, 0, kPageNumberFormatCount - 1)];
}

// Example: format 1, not a date, gives "<<1 of n>> " with a trailing space.
CString MacroText(int formatIndex, bool isDate) {
  CString macro = L"<<";
  macro += isDate ? DateFormatText(formatIndex) : PageNumberFormatText(formatIndex);
  macro += L">> ";
  return macro;
}

void InsertMacroText(HWND box, int formatIndex, bool isDate) {
  if (box == nullptr) return;
  int length = ::GetWindowTextLengthW(box);
  CString text;
  // The text is read only when there is some; the buffer takes length + 1 for the terminator.
  if (length > 0) {
    wchar_t* buffer = text.GetBuffer(length + 1);
    ::GetWindowTextW(box, buffer, length + 1);
    text.ReleaseBuffer();
  }
  DWORD start = 0, end = 0;
  ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // EM_GETSEL gives the selection ends; they are ordered and clamped to the text. Example: text
  // "ab cd" with 3..5 selected and macro "<<m/d>> " gives "ab <<m/d>> " with the caret at 3 + 8 =
  // 11.
  int from = std::clamp(static_cast<int>(std::min(start, end)), 0, text.GetLength());
  int to = std::clamp(static_cast<int>(std::max(start, end)), from, text.GetLength());
  CString macro = MacroText(formatIndex, isDate);
  CString result = text.Left(from) + macro + text.Mid(to);
  ::SetWindowTextW(box, result.GetString());
  ::SetFocus(box);
  int caret = from + macro.GetLength();
  ::SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
}

BEGIN_MESSAGE_MAP(CPageNumberDateSettingDlg, CDialogEx)
  ON_CBN_SELCHANGE(IDC_PND_DATE, &CPageNumberDateSettingDlg::OnDateFormatChange)
  ON_CBN_SELCHANGE(IDC_PND_PAGE_NUMBER, &CPageNumberDateSettingDlg::OnPageNumberFormatChange)
  ON_EN_CHANGE(IDC_PND_START, &CPageNumberDateSettingDlg::OnStartPageChange)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PND_START_SPIN, &CPageNumberDateSettingDlg::OnStartPageSpin)
END_MESSAGE_MAP()

CPageNumberDateSettingDlg::CPageNumberDateSettingDlg(IQndCore_PageDesign* pDesign, CWnd* pParent)
    : CDialogEx(IDD_PAGE_NUMBER_DATE, pParent), m_pDesign(pDesign) {}

// Never below 1, even with no design or no document.
int CPageNumberDateSettingDlg::PageCount() {
  IQndCore_Document* doc = m_pDesign ? m_pDesign->GetDocument() : nullptr;
  return std::max(doc ? doc->GetPageCount() : 1, 1);
}

BOOL CPageNumberDateSettingDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  // Each item's data is its table index. The selection is clamped to the list, so a stored format
  // outside the table selects its nearest end.
  auto fill = [this](int id, const wchar_t* const* texts, int count, int selected) {
    for (int i = 0; i < count; ++i) {
      LRESULT item = ::SendDlgItemMessageW(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
      ::SendDlgItemMessageW(m_hWnd, id, CB_SETITEMDATA, static_cast<WPARAM>(item), i);
    }
    ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(selected, 0, count - 1)), 0);
  };
  fill(IDC_PND_DATE, kDateFormats, kDateFormatCount, m_nDateFormat);
  fill(IDC_PND_PAGE_NUMBER, kPageNumberFormats, kPageNumberFormatCount, m_nPageNumberFormat);
  // The value type and range are set before the box is subclassed. The start page is shown 1-based
  // and clamped to the page count.
  m_startBox.SetValueType(0);
  m_startBox.SetIntRange(1, PageCount());
  m_startBox.SubclassDlgItem(IDC_PND_START, this);
  m_startBox.SetIntValue(std::clamp(m_nStartPage + 1, 1, PageCount()));
  ::SendDlgItemMessageW(m_hWnd, IDC_PND_START_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_startBox.m_hWnd), 0);
  // The texts are translated last, after the lists are filled and the start box is set up.
  TranslateDialog("Quandor", this, IDD_PAGE_NUMBER_DATE);
  return TRUE;
}

void CPageNumberDateSettingDlg::OnDateFormatChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PND_DATE, CB_GETCURSEL, 0, 0));
  // When no item is selected (CB_ERR), the stored format is kept.
  if (selected >= 0)
    m_nDateFormat = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PND_DATE, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

void CPageNumberDateSettingDlg::OnPageNumberFormatChange() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PND_PAGE_NUMBER, CB_GETCURSEL, 0, 0));
  if (selected >= 0)
    m_nPageNumberFormat =
        static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PND_PAGE_NUMBER, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

void CPageNumberDateSettingDlg::OnStartPageChange() {
  if (m_startBox.m_hWnd == nullptr) return;
  int value = m_startBox.GetIntValue();
  // A value outside 1..page count is ignored: m_nStartPage keeps the last valid one and the box is
  // not corrected here.
  if (value >= 1 && value <= PageCount()) m_nStartPage = value - 1;
}

void CPageNumberDateSettingDlg::OnStartPageSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Example: 10 pages, box 10, iDelta -1 gives 11, which is clamped to 10. The handler writes the
  // box itself, and the result 1 keeps the spin's own position.
  int value = std::clamp(m_startBox.GetIntValue() - spin->iDelta, 1, PageCount());
  m_startBox.SetIntValue(value);
  m_nStartPage = value - 1;
}
