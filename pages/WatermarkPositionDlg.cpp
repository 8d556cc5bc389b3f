/*
 * Edits the watermark's position in a panel placed inside the watermark dialog, and holds the
 * appearance options dialog. The panel keeps its own copies of both offsets, both alignments and
 * one unit; the owner pushes values in with SetValues and SetAlignments, which may be called
 * before the window exists and are shown once it does. Each change the user makes is stored first
 * and then sent to the parent as WM_WATERMARK_POSITION with a code naming the value: offsets
 * travel as a pointer to the stored float, alignments and unit as the index itself. The appearance
 * dialog takes its three flags from its members and writes them back on OK.
 */
#include "pages/WatermarkPositionDlg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

namespace {

// Both offset boxes accept and are clamped to -100000 through 100000.
const float kLimit = 100000.0f;
// The order gives the unit index 0 to 5 used by m_nUnit and the parent; the unit lists are filled
// in this order and their text is matched back to an index through this array, so list order and
// array must agree.
const UINT kUnitTexts[] = {IDS_UNIT_INCHES, IDS_UNIT_PERCENT, IDS_UNIT_CENTIMETERS,
                           IDS_UNIT_MILLIMETERS, IDS_UNIT_PICAS, IDS_UNIT_POINTS};

// Changes smaller than 0.0001 are neither stored nor reported.
bool NearlyEqual(float a, float b) { return std::fabs(a - b) < 0.0001f; }

}  // namespace

BEGIN_MESSAGE_MAP(CWatermarkPositionDlg, CDialogEx)
  ON_EN_CHANGE(IDC_WMPOS_HORIZONTAL, &CWatermarkPositionDlg::OnHorizontalChange)
  ON_EN_CHANGE(IDC_WMPOS_VERTICAL, &CWatermarkPositionDlg::OnVerticalChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_WMPOS_HORIZONTAL, &CWatermarkPositionDlg::OnHorizontalKillFocus)
  ON_CONTROL(EN_KILLFOCUS, IDC_WMPOS_VERTICAL, &CWatermarkPositionDlg::OnVerticalKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WMPOS_HORIZONTAL_SPIN, &CWatermarkPositionDlg::OnHorizontalSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WMPOS_VERTICAL_SPIN, &CWatermarkPositionDlg::OnVerticalSpin)
  ON_CBN_SELCHANGE(IDC_WMPOS_HORIZONTAL_ALIGN, &CWatermarkPositionDlg::OnHorizontalAlign)
  ON_CBN_SELCHANGE(IDC_WMPOS_VERTICAL_ALIGN, &CWatermarkPositionDlg::OnVerticalAlign)
  ON_CBN_SELCHANGE(IDC_WMPOS_HORIZONTAL_UNIT, &CWatermarkPositionDlg::OnHorizontalUnit)
  ON_CBN_SELCHANGE(IDC_WMPOS_VERTICAL_UNIT, &CWatermarkPositionDlg::OnVerticalUnit)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWatermarkPositionDlg::CWatermarkPositionDlg(CWnd* pParent) : CDialogEx(IDD_WATERMARK_POSITION, pParent) {}
CWatermarkPositionDlg::~CWatermarkPositionDlg() = default;

HBRUSH CWatermarkPositionDlg::OnCtlColor(CDC*, CWnd*, UINT) {
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

// Creates the panel as a modeless dialog, then moves and shows it at rect; false when Create
// fails, with nothing moved.
bool CWatermarkPositionDlg::CreateInPlace(CWnd* pParent, const RECT& rect) {
  if (!Create(IDD_WATERMARK_POSITION, pParent)) return false;
  ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOW);
  return true;
}

// The lists must be filled before ShowValues and the alignment selections, which select items by
// finding them in those lists.
BOOL CWatermarkPositionDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  FillLists();
  ShowValues();
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(m_nHorizontalAlign), 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(m_nVerticalAlign), 0);
  TranslateDialog("Quandor", this, IDD_WATERMARK_POSITION);
  return TRUE;
}

// Both unit lists get the same six names; vertical alignment reads top, centre, bottom and
// horizontal left, centre, right, so index 1 is centre in both. Each number box gets its type and
// range before it subclasses its edit, and each spin button is made the buddy of its edit.
void CWatermarkPositionDlg::FillLists() {
  for (int list : {IDC_WMPOS_VERTICAL_UNIT, IDC_WMPOS_HORIZONTAL_UNIT})
    for (UINT text : kUnitTexts)
      ::SendDlgItemMessageW(m_hWnd, list, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(GetLangString("Quandor", text))));
  for (UINT text : {IDS_ALIGN_TOP, IDS_ALIGN_CENTER, IDS_ALIGN_BOTTOM})
    ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_ALIGN, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(GetLangString("Quandor", text))));
  for (UINT text : {IDS_ALIGN_LEFT, IDS_ALIGN_CENTER, IDS_ALIGN_RIGHT})
    ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_ALIGN, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(GetLangString("Quandor", text))));
  for (CNumberEdit* box : {&m_verticalBox, &m_horizontalBox}) {
    box->SetValueType(CNumberEdit::kDecimal);
    box->SetRange(-kLimit, kLimit);
  }
  m_verticalBox.SubclassDlgItem(IDC_WMPOS_VERTICAL, this);
  m_horizontalBox.SubclassDlgItem(IDC_WMPOS_HORIZONTAL, this);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_WMPOS_VERTICAL)), 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_WMPOS_HORIZONTAL)), 0);
}

void CWatermarkPositionDlg::ShowValues() {
  m_horizontalBox.SetValue(m_fHorizontal);
  m_verticalBox.SetValue(m_fVertical);
  // With a unit outside 0 to 5 the values are still shown but both unit lists keep their
  // selection; otherwise the unit's translated name is found and selected in both.
  if (m_nUnit < 0 || m_nUnit > 5) return;
  CString unit = GetLangString("Quandor", kUnitTexts[m_nUnit]);
  for (int list : {IDC_WMPOS_HORIZONTAL_UNIT, IDC_WMPOS_VERTICAL_UNIT}) {
    LRESULT found = ::SendDlgItemMessageW(m_hWnd, list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(unit)));
    if (found != CB_ERR) ::SendDlgItemMessageW(m_hWnd, list, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
}

// Values are stored first, so a call before the window exists is kept and shown by OnInitDialog.
void CWatermarkPositionDlg::SetValues(float horizontal, float vertical, int unit) {
  m_fHorizontal = horizontal;
  m_fVertical = vertical;
  m_nUnit = unit;
  if (m_hWnd != nullptr) ShowValues();
}

// Same for the alignments; the indexes go to CB_SETCURSEL unchecked.
void CWatermarkPositionDlg::SetAlignments(int horizontal, int vertical) {
  m_nHorizontalAlign = horizontal;
  m_nVerticalAlign = vertical;
  if (m_hWnd == nullptr) return;
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(horizontal), 0);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(vertical), 0);
}

// Either pointer may be null to skip that value.
void CWatermarkPositionDlg::GetValues(float* horizontal, float* vertical) const {
  if (horizontal) *horizontal = m_fHorizontal;
  if (vertical) *vertical = m_fVertical;
}

// Focuses the vertical box and selects all its text, so typing replaces it.
void CWatermarkPositionDlg::FocusVerticalValue() {
  ::SetFocus(m_verticalBox.m_hWnd);
  m_verticalBox.SendMessage(EM_SETSEL, 0, -1);
}

// The message is sent, not posted, so the parent handles it before this returns; that is why a
// pointer to a stored float can be the value. With no parent nothing is sent and false comes back.
bool CWatermarkPositionDlg::NotifyParent(int code, LPARAM value) {
  HWND parent = ::GetParent(m_hWnd);
  if (parent == nullptr) return false;
  ::SendMessageW(parent, WM_WATERMARK_POSITION, static_cast<WPARAM>(code), value);
  return true;
}

// Reads the box's text, clamps it while typing (EN_CHANGE) but not when focus leaves, and stores
// and reports it only when it differs from the stored value. E.g. typing 250000 sets the box back
// to 100000 and reports 100000.
void CWatermarkPositionDlg::ValueChanged(bool horizontal, bool clamp) {
  CNumberEdit& box = horizontal ? m_horizontalBox : m_verticalBox;
  CString text;
  box.GetWindowText(text);
  float value = static_cast<float>(CNumberEdit::ParseDecimal(text));
  if (clamp) {
    float clamped = std::clamp(value, -kLimit, kLimit);
    if (clamped != value) box.SetValue(clamped);
    value = clamped;
  }
  float& stored = horizontal ? m_fHorizontal : m_fVertical;
  if (NearlyEqual(value, stored)) return;
  stored = value;
  NotifyParent(horizontal ? kPositionHorizontalValue : kPositionVerticalValue, reinterpret_cast<LPARAM>(&stored));
}

void CWatermarkPositionDlg::OnHorizontalChange() { ValueChanged(true, true); }
void CWatermarkPositionDlg::OnVerticalChange() { ValueChanged(false, true); }
void CWatermarkPositionDlg::OnHorizontalKillFocus() { ValueChanged(true, false); }
void CWatermarkPositionDlg::OnVerticalKillFocus() { ValueChanged(false, false); }

// Each step moves the value by a tenth of the box's current text: 2.5 with iDelta 1 gives (25 - 1)
// / 10 = 2.4, with iDelta -3 gives 2.8, then it is clamped. Setting *pResult to 1 stops the
// up-down control from applying the change itself, so the box shows only the value set here.
void CWatermarkPositionDlg::Spin(bool horizontal, NMHDR* pNMHDR, LRESULT* pResult) {
  NMUPDOWN* spin = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  CNumberEdit& box = horizontal ? m_horizontalBox : m_verticalBox;
  CString text;
  box.GetWindowText(text);
  float current = static_cast<float>(CNumberEdit::ParseDecimal(text));
  float value = std::clamp((current * 10 - spin->iDelta) / 10, -kLimit, kLimit);
  float& stored = horizontal ? m_fHorizontal : m_fVertical;
  if (!NearlyEqual(value, stored)) {
    stored = value;
    box.SetValue(value);
    NotifyParent(horizontal ? kPositionHorizontalValue : kPositionVerticalValue, reinterpret_cast<LPARAM>(&stored));
  }
  *pResult = 1;
}

void CWatermarkPositionDlg::OnHorizontalSpin(NMHDR* pNMHDR, LRESULT* pResult) { Spin(true, pNMHDR, pResult); }
void CWatermarkPositionDlg::OnVerticalSpin(NMHDR* pNMHDR, LRESULT* pResult) { Spin(false, pNMHDR, pResult); }

// CB_GETCURSEL gives -1 when nothing is selected, and that index is stored and sent like any
// other; picking the current item again sends nothing.
void CWatermarkPositionDlg::OnHorizontalAlign() {
  int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_ALIGN, CB_GETCURSEL, 0, 0));
  if (index == m_nHorizontalAlign) return;
  m_nHorizontalAlign = index;
  NotifyParent(kPositionHorizontalAlign, index);
}

void CWatermarkPositionDlg::OnVerticalAlign() {
  int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_ALIGN, CB_GETCURSEL, 0, 0));
  if (index == m_nVerticalAlign) return;
  m_nVerticalAlign = index;
  NotifyParent(kPositionVerticalAlign, index);
}

// Takes the selected item's text, or the combo's own text when no item is selected, and turns it
// into an index by comparing with the translated unit names; text matching none gives -1, which is
// stored and reported. Nothing is sent when the index equals m_nUnit.
void CWatermarkPositionDlg::UpdateUnit(int listId) {
  int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, listId, CB_GETCURSEL, 0, 0));
  CString shown;
  if (index >= 0) {
    int length = static_cast<int>(::SendDlgItemMessageW(m_hWnd, listId, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    // One extra element holds the terminating null; a negative length gives a one-element buffer.
    std::vector<wchar_t> text(static_cast<size_t>(std::max(length, 0)) + 1, 0);
    ::SendDlgItemMessageW(m_hWnd, listId, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    shown = text.data();
  } else {
    CWnd* list = GetDlgItem(listId);
    if (list != nullptr) list->GetWindowText(shown);
  }
  int unit = -1;
  for (int i = 0; i < 6 && unit < 0; ++i)
    if (shown == GetLangString("Quandor", kUnitTexts[i])) unit = i;
  if (unit == m_nUnit) return;
  m_nUnit = unit;
  NotifyParent(kPositionUnit, unit);
}

// Both lists always show the same unit: the other list gets this index before the unit is read.
void CWatermarkPositionDlg::OnHorizontalUnit() {
  int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_UNIT, CB_GETCURSEL, 0, 0));
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_UNIT, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  UpdateUnit(IDC_WMPOS_HORIZONTAL_UNIT);
}

void CWatermarkPositionDlg::OnVerticalUnit() {
  int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_VERTICAL_UNIT, CB_GETCURSEL, 0, 0));
  ::SendDlgItemMessageW(m_hWnd, IDC_WMPOS_HORIZONTAL_UNIT, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  UpdateUnit(IDC_WMPOS_VERTICAL_UNIT);
}

// Returning TRUE for Enter and Esc keeps them from this panel's own dialog key handling once the
// parent has seen them.
BOOL CWatermarkPositionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
    // Enter and Esc act in the watermark dialog.
    CWnd* parent = CWnd::FromHandle(::GetParent(m_hWnd));
    if (parent != nullptr) parent->PreTranslateMessage(pMsg);
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- appearance options --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWatrermarkApperanceDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWatrermarkApperanceDlg::CWatrermarkApperanceDlg(CWnd* pParent) : CDialogEx(IDD_WATERMARK_APPEARANCE, pParent) {}
CWatrermarkApperanceDlg::~CWatrermarkApperanceDlg() = default;

// White stock brush, as in the position panel.
HBRUSH CWatrermarkApperanceDlg::OnCtlColor(CDC*, CWnd*, UINT) {
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

// The check boxes reflect m_bOnPrint, m_bOnScreen and m_bFixed, which the caller sets before the
// dialog opens.
BOOL CWatrermarkApperanceDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  ::CheckDlgButton(m_hWnd, IDC_WMAPP_ON_PRINT, m_bOnPrint ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_WMAPP_ON_SCREEN, m_bOnScreen ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_WMAPP_FIXED, m_bFixed ? BST_CHECKED : BST_UNCHECKED);
  TranslateDialog("Quandor", this, IDD_WATERMARK_APPEARANCE);
  return TRUE;
}

// Only OK writes the boxes back, each as 0 or 1, before closing with IDOK.
void CWatrermarkApperanceDlg::OnOK() {
  m_bOnScreen = ::IsDlgButtonChecked(m_hWnd, IDC_WMAPP_ON_SCREEN) == BST_CHECKED ? 1 : 0;
  m_bOnPrint = ::IsDlgButtonChecked(m_hWnd, IDC_WMAPP_ON_PRINT) == BST_CHECKED ? 1 : 0;
  m_bFixed = ::IsDlgButtonChecked(m_hWnd, IDC_WMAPP_FIXED) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}
