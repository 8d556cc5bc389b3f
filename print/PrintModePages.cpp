/*
 * Four dialog pages, for size, poster, several-pages-per-sheet and booklet printing, share
 * CPrintModePage, which paints control backgrounds white, translates the page's texts on init,
 * sends Esc to the owner's cancel and swallows Enter. Each page binds its controls to members in
 * DoDataExchange; its handlers read a control, write the value into Owner->Settings and then call
 * back into the owner through RefreshPreview, ApplyPrintMode or SetPrintMode. Every handler stops
 * before touching settings when Owner is null. Each OnInitDialog calls InitPage first and fills
 * its controls from the settings afterwards. EnablePage and the Show, Set, Get and Focus members
 * change or read controls without writing settings.
 */
#include "print/PrintModePages.h"

#include "app/LanguageService.h"
#include "classlib/CDataExchange.h"
#include "print/PrintDlg.h"
#include "print/PrintSettings.h"
#include "resources/resource.h"

#include <initializer_list>

namespace {

// The parent is told of every change of a number box by this message; only the Multiple page's
// grid boxes listen, and do nothing with it.
const UINT kNumberNotify = 0x300;

// A nonzero value checks the button and zero clears it; only the control changes, not any DDX
// member.
void CheckItem(CWnd* page, int id, int checked) {
  ::CheckDlgButton(page->m_hWnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Ids that the page lacks are skipped without error, as they are in ShowItem.
void EnableItem(CWnd* page, int id, int enable) {
  if (HWND w = ::GetDlgItem(page->m_hWnd, id)) ::EnableWindow(w, enable ? TRUE : FALSE);
}

void ShowItem(CWnd* page, int id, int show) {
  if (HWND w = ::GetDlgItem(page->m_hWnd, id)) ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

// The list is cleared first, so repeated filling adds no duplicates; entry i is texts[i], so
// handlers map the selected index straight to a setting.
void FillCombo(CComboBox& combo, const UINT* texts, int count) {
  combo.ResetContent();
  for (int i = 0; i < count; ++i) combo.AddString(GetPrintText(texts[i]));
}

}  // namespace

// ---- shared ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintModePage, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH CPrintModePage::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

// WS_EX_CONTROLPARENT lets the parent dialog's Tab and arrow navigation step into this page's
// controls.
void CPrintModePage::InitPage(UINT id) {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, id);
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
}

// The combo box that a key went to (the box itself or its edit), when its list is dropped down.
static bool IsDroppedCombo(HWND target) {
  // A key typed in a drop-down combo's edit field goes to that edit, whose parent is the combo, so
  // both the target and its parent are tried; a null window is skipped.
  for (HWND w : {target, ::GetParent(target)}) {
    wchar_t name[16] = {};
    if (w != nullptr && ::GetClassNameW(w, name, 16) > 0 && _wcsicmp(name, L"ComboBox") == 0)
      return ::SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0) != 0;
  }
  return false;
}

BOOL CPrintModePage::PreTranslateMessage(MSG* pMsg) {
  // Esc and Enter on an open list close the list, not the dialog.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) && IsDroppedCombo(pMsg->hwnd))
    return CDialogEx::PreTranslateMessage(pMsg);
  // Anywhere else, Esc cancels through the owner, and the key is consumed even without an owner,
  // so the page never closes itself.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    if (Owner != nullptr) Owner->OnCancel();
    return TRUE;
  }
  // Enter is consumed so it never reaches the page's own dialog handling.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- Size -----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintSizePage, CPrintModePage)
  ON_BN_CLICKED(IDC_SIZE_FIT, &CPrintSizePage::OnFit)
  ON_BN_CLICKED(IDC_SIZE_ACTUAL, &CPrintSizePage::OnActualSize)
  ON_BN_CLICKED(IDC_SIZE_SHRINK, &CPrintSizePage::OnShrink)
  ON_BN_CLICKED(IDC_SIZE_CUSTOM, &CPrintSizePage::OnCustomScale)
  ON_BN_CLICKED(IDC_SIZE_PAPER_SOURCE, &CPrintSizePage::OnPaperSource)
  ON_EN_CHANGE(IDC_SIZE_CUSTOM_SCALE, &CPrintSizePage::OnCustomScaleChange)
END_MESSAGE_MAP()

CPrintSizePage::CPrintSizePage(CWnd* parent) : CPrintModePage(IDD_PRINT_SIZE, parent) {}

void CPrintSizePage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_SIZE_CUSTOM_SCALE, CustomScaleEdit);
  DDX_Check(pDX, IDC_SIZE_PAPER_SOURCE, PaperSourceCheck);
}

BOOL CPrintSizePage::OnInitDialog() {
  InitPage(IDD_PRINT_SIZE);
  if (Owner == nullptr) return TRUE;
  // The first UpdateData attaches the edit so it can be set up; the second shows PaperSourceCheck,
  // which is read from the settings only after the first.
  UpdateData(FALSE);
  // The box holds a percent from 0.1 to 800 and starts at 100; the handlers divide by 100 to get
  // the factor.
  CustomScaleEdit.SetDecimalRange(0.1, 800, 100, kNumberNotify);
  CustomScaleEdit.SetStep(0.1);
  PaperSourceCheck = Owner->Settings->GetPaperSizeByPage();
  // Option 4 is the custom scale: its box is shown and enabled and the paper-source check is
  // hidden, while the other options only disable the box.
  if (Owner->Settings->SizeOption == 4) {
    ShowCustomBox(1);
    EnableItem(this, IDC_SIZE_CUSTOM_SCALE, 1);
    ShowPaperSourceCheck(0);
  } else {
    EnableItem(this, IDC_SIZE_CUSTOM_SCALE, 0);
  }
  UpdateData(FALSE);
  return TRUE;
}

// The option codes follow the handlers below: 0 is actual size, 1 fit, 2 shrink and 4 custom. The
// controls change even without an owner; only the settings and mode wait for one.
void CPrintSizePage::ChooseSize(int option) {
  // The radios are plain ones: the clicked option is checked here, the others cleared.
  CheckSizeRadios(option);
  EnableItem(this, IDC_SIZE_CUSTOM_SCALE, option == 4);
  if (option == 4) {
    ShowCustomBox(1);
    ShowPaperSourceCheck(0);
  } else {
    ShowPaperSourceCheck(1);
  }
  if (Owner == nullptr) return;
  Owner->Settings->SizeOption = option;
  Owner->SetPrintMode(option, 0);
}

void CPrintSizePage::OnFit() { ChooseSize(1); }
void CPrintSizePage::OnActualSize() { ChooseSize(0); }
void CPrintSizePage::OnShrink() { ChooseSize(2); }
void CPrintSizePage::OnCustomScale() { ChooseSize(4); }

// Without an owner, the fit radio is checked.
void CPrintSizePage::SyncSizeRadios() { CheckSizeRadios(Owner != nullptr ? Owner->Settings->SizeOption : 1); }

void CPrintSizePage::CheckSizeRadios(int option) {
  // Any other value, 3 among them, leaves every radio as it was.
  if (option != 0 && option != 1 && option != 2 && option != 4) return;
  CheckItem(this, IDC_SIZE_ACTUAL, option == 0);
  CheckItem(this, IDC_SIZE_FIT, option == 1);
  CheckItem(this, IDC_SIZE_SHRINK, option == 2);
  CheckItem(this, IDC_SIZE_CUSTOM, option == 4);
}

void CPrintSizePage::OnPaperSource() {
  if (Owner == nullptr) return;
  UpdateData(TRUE);
  Owner->Settings->PaperSizeByPage = PaperSourceCheck;
  // PaperDCNeeded is the inverse of the check: 1 when unchecked, 0 when checked. The preview is
  // invalidated with erasing before it is rebuilt.
  Owner->PaperDCNeeded = PaperSourceCheck ? 0 : 1;
  Owner->GetPreview().Invalidate(TRUE);
  Owner->RefreshPreview();
}

void CPrintSizePage::OnCustomScaleChange() {
  if (Owner == nullptr) return;
  double v = CustomScaleEdit.GetValue();
  // A value of 150 becomes a factor of 1.5. Zero, or a factor the settings already hold, causes no
  // refresh.
  double f = v / 100;
  if (f == 0 || f == Owner->Settings->CustomScale) return;
  // Outside the layouts with a scale of their own the box shows the effective scale only.
  if (Owner->Settings->LayoutType != 4) return;
  Owner->Settings->CustomScale = f;
  Owner->CustomScalePercent = v;
  Owner->RefreshPreview();
}

void CPrintSizePage::EnablePage(int enable) {
  for (int id : {IDC_SIZE_PAPER_SOURCE, IDC_SIZE_FIT, IDC_SIZE_ACTUAL, IDC_SIZE_SHRINK, IDC_SIZE_CUSTOM, IDC_SIZE_CUSTOM_SCALE})
    EnableItem(this, id, enable);
}

// The box is enabled and shown before the percent is written, whatever size option is checked.
void CPrintSizePage::ShowCustomScale(double percent) {
  EnableItem(this, IDC_SIZE_CUSTOM_SCALE, 1);
  ShowCustomBox(1);
  CustomScaleEdit.ShowDecimal(percent);
}

void CPrintSizePage::ShowCustomBox(int show) {
  ShowItem(this, IDC_SIZE_CUSTOM_SCALE, show);
  ShowItem(this, IDC_SIZE_PERCENT, show);
}

void CPrintSizePage::ShowPaperSourceCheck(int show) { ShowItem(this, IDC_SIZE_PAPER_SOURCE, show); }

// Returns the text as typed, not checked against the range.
CString CPrintSizePage::GetScaleText() {
  CString text;
  CustomScaleEdit.GetWindowText(text);
  return text;
}

void CPrintSizePage::FocusScale() { CustomScaleEdit.SetFocus(); }

void CPrintSizePage::SetScaleText(const CString& text) { CustomScaleEdit.SetWindowText(text); }

// ---- Poster ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintPosterPage, CPrintModePage)
  ON_BN_CLICKED(IDC_POSTER_CUT_MARKS, &CPrintPosterPage::OnCutMarks)
  ON_BN_CLICKED(IDC_POSTER_LABELS, &CPrintPosterPage::OnLabels)
  ON_BN_CLICKED(IDC_POSTER_ONLY_LARGE, &CPrintPosterPage::OnOnlyLarge)
  ON_EN_CHANGE(IDC_POSTER_OVERLAP, &CPrintPosterPage::OnOverlapChange)
  ON_EN_CHANGE(IDC_POSTER_SCALE, &CPrintPosterPage::OnTileScaleChange)
END_MESSAGE_MAP()

CPrintPosterPage::CPrintPosterPage(CWnd* parent) : CPrintModePage(IDD_PRINT_POSTER, parent) {}

void CPrintPosterPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_POSTER_OVERLAP, OverlapEdit);
  DDX_Control(pDX, IDC_POSTER_SCALE, TileScaleEdit);
  DDX_Check(pDX, IDC_POSTER_CUT_MARKS, CutMarksCheck);
  DDX_Check(pDX, IDC_POSTER_LABELS, LabelsCheck);
  DDX_Check(pDX, IDC_POSTER_ONLY_LARGE, OnlyLargeCheck);
}

BOOL CPrintPosterPage::OnInitDialog() {
  InitPage(IDD_PRINT_POSTER);
  if (Owner != nullptr) {
    CPrintSettings& s = *Owner->Settings;
    // These checks reach the controls through the UpdateData(FALSE) below; without an owner, the
    // overlap box gets no range.
    CutMarksCheck = s.CutMarks;
    LabelsCheck = s.Labels;
    OnlyLargeCheck = s.TileOnlyLarge;
    UpdateData(FALSE);
    // 0 to 2 inches, starting at the settings' overlap (0.005 in by default), to the unit's places.
    CString lo, hi;
    // The bounds are formatted to three places and parsed back, matching the rounded text the box
    // shows; an overlap outside 0 to 2 starts at the converted 0.005 instead.
    lo.Format(L"%.3f", CPrintJob::ConvertUnit(0.005f, 1, 1));
    hi.Format(L"%.3f", CPrintJob::ConvertUnit(2.0f, 1, 1));
    double start = s.Overlap >= 0 && s.Overlap <= 2 ? s.Overlap : _wtof(lo);
    OverlapEdit.SetUnitRange(0, _wtof(hi), start, 1, kNumberNotify);
    OverlapEdit.SetStepForUnit(0.001);
  }
  // The tile scale box is set up even without an owner, as a percent from 0.1 to 800.
  TileScaleEdit.SetDecimalRange(0.1, 800, 100, kNumberNotify);
  TileScaleEdit.SetStep(0.1);
  return TRUE;
}

void CPrintPosterPage::OnCutMarks() {
  if (Owner == nullptr) return;
  UpdateData(TRUE);
  // CutMarks is the flag that DrawCutMarks tests before drawing anything, and Labels below is the
  // one DrawLabel tests.
  Owner->Settings->CutMarks = CutMarksCheck;
  Owner->RefreshPreview();
}

void CPrintPosterPage::OnLabels() {
  if (Owner == nullptr) return;
  UpdateData(TRUE);
  Owner->Settings->Labels = LabelsCheck;
  Owner->RefreshPreview();
}

// "Tile only large pages" is the settings' field that the layout and the preview read.
void CPrintPosterPage::OnOnlyLarge() {
  if (Owner == nullptr) return;
  UpdateData(TRUE);
  Owner->Settings->TileOnlyLarge = OnlyLargeCheck;
  Owner->RefreshPreview();
}

void CPrintPosterPage::OnOverlapChange() {
  if (Owner == nullptr) return;
  double x = OverlapEdit.GetValue();
  // Negative or unchanged values are ignored. A zero overlap is stored, and it makes DrawCutMarks
  // draw only the corner marks.
  if (x >= 0 && x != Owner->Settings->Overlap) {
    Owner->Settings->Overlap = x;
    Owner->RefreshPreview();
  }
}

void CPrintPosterPage::OnTileScaleChange() {
  if (Owner == nullptr) return;
  double v = TileScaleEdit.GetValue();
  double f = v / 100;
  // This writes the same CustomScale as the Size page's box but skips its layout check, and it
  // keeps the typed percent in TileScalePercent: 50 gives 0.5.
  if (f == 0 || f == Owner->Settings->CustomScale) return;
  Owner->Settings->CustomScale = f;
  Owner->TileScalePercent = v;
  Owner->RefreshPreview();
}

void CPrintPosterPage::EnablePage(int enable) {
  for (int id : {IDC_POSTER_OVERLAP, IDC_POSTER_SCALE, IDC_POSTER_LABELS, IDC_POSTER_CUT_MARKS, IDC_POSTER_ONLY_LARGE})
    EnableItem(this, id, enable);
}

void CPrintPosterPage::ShowTileScale(double percent) { TileScaleEdit.ShowDecimal(percent); }

CString CPrintPosterPage::GetScaleText() {
  CString text;
  TileScaleEdit.GetWindowText(text);
  return text;
}

CString CPrintPosterPage::GetOverlapText() {
  CString text;
  OverlapEdit.GetWindowText(text);
  return text;
}

void CPrintPosterPage::FocusScale() { TileScaleEdit.SetFocus(); }

// ---- Multiple -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintMultiplePage, CPrintModePage)
  ON_CBN_SELCHANGE(IDC_MULTI_PER_SHEET, &CPrintMultiplePage::OnPagesPerSheetChange)
  ON_CBN_SELCHANGE(IDC_MULTI_ORDER, &CPrintMultiplePage::OnPageOrderChange)
  ON_BN_CLICKED(IDC_MULTI_BORDER, &CPrintMultiplePage::OnPrintBorder)
  ON_EN_CHANGE(IDC_MULTI_COLUMNS, &CPrintMultiplePage::OnGridChange)
  ON_EN_CHANGE(IDC_MULTI_ROWS, &CPrintMultiplePage::OnGridChange)
  ON_MESSAGE(0x300, &CPrintMultiplePage::OnNumberNotify)
END_MESSAGE_MAP()

CPrintMultiplePage::CPrintMultiplePage(CWnd* parent) : CPrintModePage(IDD_PRINT_MULTIPLE, parent) {}

void CPrintMultiplePage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_MULTI_PER_SHEET, PagesPerSheetCombo);
  DDX_Control(pDX, IDC_MULTI_COLUMNS, ColumnsEdit);
  DDX_Control(pDX, IDC_MULTI_ROWS, RowsEdit);
  DDX_Control(pDX, IDC_MULTI_ORDER, PageOrderCombo);
  DDX_Check(pDX, IDC_MULTI_BORDER, PrintBorderCheck);
}

BOOL CPrintMultiplePage::OnInitDialog() {
  InitPage(IDD_PRINT_MULTIPLE);
  UpdateData(FALSE);
  if (Owner != nullptr) {
    CPrintSettings& s = *Owner->Settings;
    PagesPerSheetCombo.ResetContent();
    // The entries are 2, 4, 6, 9, 16 and the custom grid, so the entry index equals
    // PagesPerSheetMode and index 5 is the custom grid that OnGridChange requires.
    for (const wchar_t* n : {L"2", L"4", L"6", L"9", L"16"}) PagesPerSheetCombo.AddString(n);
    PagesPerSheetCombo.AddString(GetPrintText(IDS_PRINT_CUSTOM_GRID));
    PagesPerSheetCombo.SetCurSel(s.PagesPerSheetMode);
    // Rows and columns range from 1 to 99 and start at the settings' vertical and horizontal
    // counts.
    RowsEdit.SetIntRange(1, 99, s.VertFacingCount, kNumberNotify);
    ColumnsEdit.SetIntRange(1, 99, s.HorzFacingCount, kNumberNotify);
    const UINT orders[] = {IDS_PRINT_ORDER_HORZ, IDS_PRINT_ORDER_HORZ_REV, IDS_PRINT_ORDER_VERT, IDS_PRINT_ORDER_VERT_REV};
    FillCombo(PageOrderCombo, orders, 4);
    PageOrderCombo.SetCurSel(s.PageOrder);
    PrintBorderCheck = s.PrintBorder;
    Owner->FitPrintComboWidth(PageOrderCombo, this);
    Owner->FitPrintComboWidth(PagesPerSheetCombo, this);
  }
  Gap = 0.2;
  // PrintBorderCheck is set after UpdateData(FALSE) has run, so the box is checked directly here.
  CheckItem(this, IDC_MULTI_BORDER, PrintBorderCheck);
  return TRUE;
}

void CPrintMultiplePage::OnPagesPerSheetChange() {
  if (Owner == nullptr) return;
  CPrintSettings& s = *Owner->Settings;
  int index = PagesPerSheetCombo.GetCurSel();
  // No selection (-1), or any index outside 1 to 5, counts as mode 0, the first entry.
  int mode = index >= 1 && index <= 5 ? index : 0;
  s.PagesPerSheetMode = mode;
  Owner->AdjustTwoUpOrientation(mode);
  int across = 1, down = 1;
  // across and down start at 1 before GetGridForMode is asked for them. The new grid is shown and
  // stored, and the preview returns to the first sheet.
  s.GetGridForMode(s.MultiPage, mode, &across, &down);
  ColumnsEdit.ShowInt(across);
  RowsEdit.ShowInt(down);
  s.HorzFacingCount = across;
  s.VertFacingCount = down;
  s.PreviewSheet = 0;
  s.PreviewFirst = 0;
  Owner->UpdateCustomGridEdits();
  Owner->RefreshPreview();
}

void CPrintMultiplePage::OnPageOrderChange() {
  if (Owner == nullptr) return;
  int index = PageOrderCombo.GetCurSel();
  // No selection counts as order 0. The order is kept both on the owner and in the settings.
  int order = index >= 1 && index <= 3 ? index : 0;
  Owner->PageOrderChoice = order;
  Owner->Settings->PageOrder = order;
  Owner->RefreshPreview();
}

void CPrintMultiplePage::OnPrintBorder() {
  if (Owner == nullptr) return;
  UpdateData(TRUE);
  Owner->Settings->PrintBorder = PrintBorderCheck;
  Owner->RefreshPreview();
}

// Typed columns and rows of the custom grid are the grid (the boxes keep to 1..99).
void CPrintMultiplePage::OnGridChange() {
  // Both grid boxes route here, and typed values change the grid only in custom mode 5.
  if (Owner == nullptr || Owner->Settings->PagesPerSheetMode != 5) return;
  CPrintSettings& s = *Owner->Settings;
  int across = GetColumns(), down = GetRows();
  // A value below 1, or a pair equal to the stored grid, causes no refresh.
  if (across < 1 || down < 1 || (across == s.HorzFacingCount && down == s.VertFacingCount)) return;
  s.HorzFacingCount = across;
  s.VertFacingCount = down;
  s.PreviewSheet = 0;
  s.PreviewFirst = 0;
  Owner->RefreshPreview();
}

LRESULT CPrintMultiplePage::OnNumberNotify(WPARAM, LPARAM) { return 1; }

void CPrintMultiplePage::SetBorderCheck(int check) {
  // This only ever checks the box: 0 leaves it as it is, and PrintBorderCheck keeps its value
  // until the next UpdateData(TRUE).
  if (check) CheckItem(this, IDC_MULTI_BORDER, 1);
}

// SetCurSel sends no CBN_SELCHANGE, so neither the owner nor the settings see this change.
void CPrintMultiplePage::SelectPageOrder(int index) { PageOrderCombo.SetCurSel(index); }

void CPrintMultiplePage::EnablePage(int enable) {
  for (int id : {IDC_MULTI_BORDER, IDC_MULTI_PER_SHEET, IDC_MULTI_ORDER, IDC_MULTI_COLUMNS, IDC_MULTI_ROWS})
    EnableItem(this, id, enable);
}

void CPrintMultiplePage::EnableGridEdits(int enable) {
  EnableItem(this, IDC_MULTI_COLUMNS, enable);
  EnableItem(this, IDC_MULTI_ROWS, enable);
}

void CPrintMultiplePage::SetGridEdits(int across, int down) {
  ColumnsEdit.ShowInt(across);
  RowsEdit.ShowInt(down);
}

// ---- Booklet --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintBookletPage, CPrintModePage)
  ON_CBN_SELCHANGE(IDC_BOOKLET_SUBSET, &CPrintBookletPage::OnSubsetChange)
  ON_CBN_SELCHANGE(IDC_BOOKLET_BINDING, &CPrintBookletPage::OnBindingChange)
END_MESSAGE_MAP()

CPrintBookletPage::CPrintBookletPage(CWnd* parent) : CPrintModePage(IDD_PRINT_BOOKLET, parent) {}

void CPrintBookletPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_BOOKLET_SUBSET, SubsetCombo);
  DDX_Control(pDX, IDC_BOOKLET_BINDING, BindingCombo);
}

BOOL CPrintBookletPage::OnInitDialog() {
  InitPage(IDD_PRINT_BOOKLET);
  UpdateData(FALSE);
  if (Owner != nullptr) {
    // Both selections start at the first entry, left binding and both sides, not at the settings'
    // values.
    const UINT bindings[] = {IDS_PRINT_BINDING_LEFT, IDS_PRINT_BINDING_RIGHT};
    FillCombo(BindingCombo, bindings, 2);
    BindingCombo.SetCurSel(0);
    const UINT subsets[] = {IDS_PRINT_BOTH_SIDES, IDS_PRINT_FRONT_SIDE, IDS_PRINT_BACK_SIDE};
    FillCombo(SubsetCombo, subsets, 3);
    SubsetCombo.SetCurSel(0);
    Owner->FitPrintComboWidth(SubsetCombo, this);
    Owner->FitPrintComboWidth(BindingCombo, this);
  }
  Gap = 0.2;
  return TRUE;
}

void CPrintBookletPage::OnBindingChange() {
  if (Owner == nullptr) return;
  CPrintSettings& s = *Owner->Settings;
  int index = BindingCombo.GetCurSel();
  // The combo order and the Binding values run opposite: entry 0, left, stores 1, and entry 1,
  // right, stores 0. No selection leaves Binding unchanged.
  if (index == 0) s.Binding = 1;
  if (index == 1) s.Binding = 0;
  s.PreviewSheet = 0;
  s.PreviewFirst = 0;
  // The preview returns to the first sheet and the whole mode is reapplied, not just redrawn.
  Owner->ApplyPrintMode();
}

void CPrintBookletPage::OnSubsetChange() {
  if (Owner == nullptr) return;
  int index = SubsetCombo.GetCurSel();
  // Entries 0 to 2 (both, front, back) are stored as they are; the reset and reapply happen even
  // when nothing was stored.
  if (index >= 0 && index <= 2) Owner->Settings->BookletSubset = index;
  Owner->Settings->PreviewSheet = 0;
  Owner->Settings->PreviewFirst = 0;
  Owner->ApplyPrintMode();
}

void CPrintBookletPage::EnablePage(int enable) {
  EnableItem(this, IDC_BOOKLET_SUBSET, enable);
  EnableItem(this, IDC_BOOKLET_BINDING, enable);
}
