/*
 * Runs the page range dialog: all pages or a from/to range, plus a subset combo whose index is 0
 * all, 1 even, 2 odd. It also has a helper that widens a combo's drop list to its longest item.
 * SetPageCount and SetRange may be called before or after the window exists, and SetRange also
 * saves the state that OnCancel restores. IsSubsetValid rejects an even or odd choice that would
 * pick no page. When it fails, the spin handlers restore the previous value, while the subset
 * handler and OnOK fall back to "all".
 */
#include "pages/PageRangeDlg.h"

#include <algorithm>

#include "app/LanguageService.h"
#include "classlib/CComboBox.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

// The width is the widest item plus a vertical scroll bar, plus the width of one "0" as a margin.
void FitComboDropWidth(CComboBox* pCombo) {
  if (pCombo == nullptr || pCombo->m_hWnd == nullptr) return;
  HWND box = pCombo->m_hWnd;
  HDC dc = ::GetDC(box);
  // The combo's own font is selected so that the text is measured as it is drawn. The old object
  // is put back and the DC released before the width is set.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0)));
  int scroll = ::GetSystemMetrics(SM_CXVSCROLL);
  int width = 0;
  for (int i = 0; i < pCombo->GetCount(); ++i) {
    CString text;
    pCombo->GetLBText(i, text);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    width = std::max(width, static_cast<int>(size.cx) + scroll);
  }
  SIZE zero = {};
  ::GetTextExtentPoint32W(dc, L"0", 1, &zero);
  ::SelectObject(dc, old);
  ::ReleaseDC(box, dc);
  pCombo->SetDroppedWidth(static_cast<UINT>(width + zero.cx));
}

BEGIN_MESSAGE_MAP(CPagerangeDlg, CDialogEx)
  ON_BN_CLICKED(IDC_PR_ALL_PAGES, &CPagerangeDlg::OnAllPages)
  ON_BN_CLICKED(IDC_PR_PAGES_FROM, &CPagerangeDlg::OnPagesFrom)
  ON_EN_CHANGE(IDC_PR_FROM, &CPagerangeDlg::OnFromChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_PR_FROM, &CPagerangeDlg::OnFromKillFocus)
  ON_CONTROL(EN_KILLFOCUS, IDC_PR_TO, &CPagerangeDlg::OnToKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PR_FROM_SPIN, &CPagerangeDlg::OnFromSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PR_TO_SPIN, &CPagerangeDlg::OnToSpin)
  ON_CBN_SELCHANGE(IDC_PR_SUBSET, &CPagerangeDlg::OnSubsetChange)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPagerangeDlg::CPagerangeDlg(CWnd* pParent) : CDialogEx(IDD_PAGE_RANGE, pParent) {}
CPagerangeDlg::~CPagerangeDlg() = default;

// Every control-colour request gets the white stock brush; stock objects are not deleted.
HBRUSH CPagerangeDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

// Read as signed; text that cannot be parsed reads as 0.
int CPagerangeDlg::BoxValue(int id) { return static_cast<int>(::GetDlgItemInt(m_hWnd, id, nullptr, TRUE)); }
void CPagerangeDlg::SetBox(int id, int value) { ::SetDlgItemInt(m_hWnd, id, static_cast<UINT>(value), TRUE); }

// A new count resets the boxes to 1..count when the window exists. m_nFrom and m_nTo are left as
// they were.
void CPagerangeDlg::SetPageCount(int count) {
  if (count == m_nPageCount) return;
  m_nPageCount = count;
  if (m_hWnd != nullptr) {
    SetBox(IDC_PR_FROM, 1);
    SetBox(IDC_PR_TO, count);
  }
}

// first and last are 0-based, and a negative value means not given. A page past the count resets
// first to 0 and last to count - 1.
void CPagerangeDlg::SetRange(int first, int last, int odd, int even) {
  int count = m_nPageCount;
  if (first + 1 > count) first = 0;
  if (last + 1 > count) last = count - 1;
  // Both odd and even mean all (0), even is 1, odd is 2. With neither, the subset stays as it was.
  if (odd && even) {
    m_nSubset = 0;
  } else if (even) {
    m_nSubset = 1;
  } else if (odd) {
    m_nSubset = 2;
  }
  // Example with 10 pages: -1 and -1 give all pages. 2 and 5 give from 3 to 6. 0 and 0 hit the
  // check below and also give all pages.
  if (first < 0 && last < 0) {
    m_nFrom = 1;
    m_nTo = count;
    m_bAllPages = 1;
  } else {
    m_bAllPages = 0;
    m_nFrom = first < 0 ? 1 : first + 1;
    m_nTo = last < 0 ? count : last + 1;
    if (first < 1 && (last >= count || last < 1)) {
      m_nFrom = 1;
      m_nTo = count;
      m_bAllPages = 1;
    }
  }
  // The snapshot that OnCancel restores.
  m_bSavedAllPages = m_bAllPages;
  m_nSavedFrom = m_nFrom;
  m_nSavedTo = m_nTo;
  m_nSavedSubset = m_nSubset;
  if (m_hWnd != nullptr) UpdateControls();
}

// Reads the controls, not the fields. With "All pages" checked, odd is always valid and even only
// with two or more pages.
bool CPagerangeDlg::IsSubsetValid(int subset) {
  if (subset == 0) return true;
  bool all = ::IsDlgButtonChecked(m_hWnd, IDC_PR_ALL_PAGES) == BST_CHECKED;
  if (all) return m_nPageCount > 1 || subset == 2;
  int from = BoxValue(IDC_PR_FROM), to = BoxValue(IDC_PR_TO);
  // A range of two or more pages holds both parities. A single page is valid for even only if its
  // number is even, and for odd only if it is odd. Example: 3 to 3 allows odd, not even.
  if (to - from >= 1) return true;
  return (subset == 1 && to % 2 == 0) || (subset == 2 && to % 2 == 1);
}

BOOL CPagerangeDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_PAGE_RANGE);
  CComboBox* subset = static_cast<CComboBox*>(GetDlgItem(IDC_PR_SUBSET));
  // The order all, even, odd is the subset index that IsSubsetValid and SetRange use.
  const UINT texts[] = {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_EVEN, IDS_PAGES_ODD};
  for (int i = 0; i < 3; ++i) subset->InsertString(i, GetLangString("Quandor", texts[i]));
  FitComboDropWidth(subset);
  ::SendDlgItemMessageW(m_hWnd, IDC_PR_FROM_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PR_FROM)), 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_PR_TO_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PR_TO)), 0);
  UpdateControls();
  EnableRangeControls(m_bAllPages);
  SetBox(IDC_PR_PAGE_COUNT, m_nPageCount);
  return TRUE;
}

void CPagerangeDlg::UpdateControls() {
  // The boxes are written only for a positive, ordered from/to; otherwise they keep their text.
  if (m_nFrom > 0 && m_nTo > 0 && m_nTo >= m_nFrom) {
    SetBox(IDC_PR_FROM, m_nFrom);
    SetBox(IDC_PR_TO, m_nTo);
  }
  const UINT texts[] = {IDS_PAGES_ALL_IN_RANGE, IDS_PAGES_EVEN, IDS_PAGES_ODD};
  // The item is found by its translated text. A subset outside 0..2 gives CB_ERR and selects
  // nothing.
  int index = m_nSubset >= 0 && m_nSubset <= 2
                  ? static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PR_SUBSET, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(
                                                               GetLangString("Quandor", texts[m_nSubset])))))
                  : CB_ERR;
  if (index != CB_ERR) {
    ::SendDlgItemMessageW(m_hWnd, IDC_PR_SUBSET, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Checks the chosen subset again, and may fall back to all.
    OnSubsetChosen();
  }
  EnableRangeControls(m_bAllPages);
}

// Keeps the two radios opposite each other; "all" disables both range boxes and their spins.
void CPagerangeDlg::EnableRangeControls(int all) {
  ::CheckDlgButton(m_hWnd, IDC_PR_ALL_PAGES, all ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_PR_PAGES_FROM, all ? BST_UNCHECKED : BST_CHECKED);
  for (int id : {IDC_PR_FROM, IDC_PR_TO, IDC_PR_FROM_SPIN, IDC_PR_TO_SPIN})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), all ? FALSE : TRUE);
}

void CPagerangeDlg::OnAllPages() {
  m_bAllPages = 1;
  EnableRangeControls(1);
}

void CPagerangeDlg::OnPagesFrom() {
  m_bAllPages = 0;
  EnableRangeControls(0);
}

void CPagerangeDlg::OnFromChange() {
  // Acts only in range mode, and clamps the typed value to 1..to. Example: to is 5 and 8 is typed,
  // so the box shows 5.
  if (::IsDlgButtonChecked(m_hWnd, IDC_PR_PAGES_FROM) != BST_CHECKED) return;
  int from = BoxValue(IDC_PR_FROM), to = BoxValue(IDC_PR_TO), value = from;
  if (value < 1) value = 1;
  if (value > to) value = to;
  if (value != from) SetBox(IDC_PR_FROM, value);
  if (value != m_nFrom) m_nFrom = value;
}

// Stores the box value unclamped.
void CPagerangeDlg::OnFromKillFocus() { m_nFrom = BoxValue(IDC_PR_FROM); }

void CPagerangeDlg::OnToKillFocus() {
  // Clamps "to" to from..page count, in range mode only.
  if (::IsDlgButtonChecked(m_hWnd, IDC_PR_PAGES_FROM) != BST_CHECKED) return;
  int to = BoxValue(IDC_PR_TO), from = BoxValue(IDC_PR_FROM), value = to;
  if (value < from) value = from;
  if (value > m_nPageCount) value = m_nPageCount;
  if (value != to) SetBox(IDC_PR_TO, value);
  if (value != m_nTo) m_nTo = value;
}

void CPagerangeDlg::OnFromSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // Example: from 1 with iDelta 1 gives 0, which is raised to 1. The upper bound is the "to" box.
  int value = std::min(std::max(BoxValue(IDC_PR_FROM) - spin->iDelta, 1), BoxValue(IDC_PR_TO));
  // The box is written first so that IsSubsetValid sees the new value; an invalid result puts
  // m_nFrom back in the box.
  if (value != m_nFrom) {
    SetBox(IDC_PR_FROM, value);
    if (IsSubsetValid(m_nSubset)) {
      m_nFrom = value;
    } else {
      SetBox(IDC_PR_FROM, m_nFrom);
    }
  }
  *pResult = 1;
}

void CPagerangeDlg::OnToSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  int value = std::min(std::max(BoxValue(IDC_PR_TO) - spin->iDelta, BoxValue(IDC_PR_FROM)), m_nPageCount);
  if (value != m_nTo) {
    SetBox(IDC_PR_TO, value);
    if (IsSubsetValid(m_nSubset)) {
      m_nTo = value;
    } else {
      SetBox(IDC_PR_TO, m_nTo);
    }
  }
  *pResult = 1;
}

void CPagerangeDlg::OnSubsetChosen() {
  int selected = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PR_SUBSET, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  m_nSubset = selected;
  if (!IsSubsetValid(m_nSubset)) {
    ::SendDlgItemMessageW(m_hWnd, IDC_PR_SUBSET, CB_SETCURSEL, 0, 0);
    m_nSubset = 0;
  }
}

void CPagerangeDlg::OnSubsetChange() { OnSubsetChosen(); }

// If the subset is invalid for the range, the dialog stays open with the subset reset to all, and
// OK must be pressed again.
void CPagerangeDlg::OnOK() {
  m_bAllPages = ::IsDlgButtonChecked(m_hWnd, IDC_PR_ALL_PAGES) == BST_CHECKED ? 1 : 0;
  m_nFrom = BoxValue(IDC_PR_FROM);
  m_nTo = BoxValue(IDC_PR_TO);
  if (IsSubsetValid(m_nSubset)) {
    EndDialog(IDOK);
    return;
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_PR_SUBSET, CB_SETCURSEL, 0, 0);
  m_nSubset = 0;
}

// Restores the snapshot taken by the last SetRange, undoing changes made while the dialog was
// open.
void CPagerangeDlg::OnCancel() {
  m_bAllPages = m_bSavedAllPages;
  m_nFrom = m_nSavedFrom;
  m_nTo = m_nSavedTo;
  m_nSubset = m_nSavedSubset;
  EndDialog(IDCANCEL);
}
