/*
 * Runs the print dialog. It fills the printer, odd/even and print-what combos, and keeps the
 * shared CPrintSettings object (Settings) in step with the radio buttons, check boxes and mode
 * pages. Each change to the page choice rebuilds the placement list and then refreshes the
 * preview. Printer state lives in the manager's entries and their DEVMODE records, and the printer
 * DC is created again after edits so its metrics follow them. OnOK validates the input, writes the
 * job's DEVMODE fields, hides the dialog and prints, then passes DEVNAMES and DEVMODE copies to
 * SelectAppPrinter. Settings, Printers and Holder are dereferenced without checks from
 * OnInitDialog on, so they must be set first.
 */
#include "print/PrintDlg.h"

#include <winspool.h>

#include <algorithm>
#include <cwctype>

#include "app/LanguageService.h"
#include "classlib/CDataExchange.h"
#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintModePages.h"
#include "print/PrintProgressDlg.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"
#include "resources/resource.h"

namespace {

// Notify value handed to the copies edit through SetIntRange. The message map sends the same value
// to OnNumberNotify.
const UINT kNumberNotify = 0x300;

// Takes the string by value, so the caller's text is left as it was and a trimmed copy comes back.
CString Trimmed(CString text) {
  text.Trim();
  return text;
}

}  // namespace

// Both slider messages, the release and the key, go to the same handler, OnSliderMoved.
BEGIN_MESSAGE_MAP(CPrintDlg, CDialogEx)
  ON_WM_PAINT()
  ON_WM_SHOWWINDOW()
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(IDC_PRINT_PRINTER, &CPrintDlg::OnPrinterChange)
  ON_EN_CHANGE(IDC_PRINT_COPIES, &CPrintDlg::OnCopiesChange)
  ON_BN_CLICKED(IDC_PRINT_GRAYSCALE, &CPrintDlg::OnGrayscale)
  ON_BN_CLICKED(IDC_PRINT_PROPERTIES, &CPrintDlg::OnPrinterProperties)
  ON_BN_CLICKED(IDC_PRINT_ALL_PAGES, &CPrintDlg::OnAllPages)
  ON_BN_CLICKED(IDC_PRINT_CURRENT_PAGE, &CPrintDlg::OnCurrentPage)
  ON_BN_CLICKED(IDC_PRINT_PAGES, &CPrintDlg::OnPagesRange)
  ON_BN_CLICKED(IDC_PRINT_CURRENT_VIEW, &CPrintDlg::OnCurrentView)
  ON_EN_CHANGE(IDC_PRINT_RANGE, &CPrintDlg::OnRangeTextChange)
  ON_CBN_SELCHANGE(IDC_PRINT_ODD_EVEN, &CPrintDlg::OnOddEvenChange)
  ON_BN_CLICKED(IDC_PRINT_REVERSE, &CPrintDlg::OnReversePages)
  ON_BN_CLICKED(IDC_PRINT_MODE_SIZE, &CPrintDlg::OnSizeMode)
  ON_BN_CLICKED(IDC_PRINT_MODE_POSTER, &CPrintDlg::OnPosterMode)
  ON_BN_CLICKED(IDC_PRINT_MODE_MULTIPLE, &CPrintDlg::OnMultipleMode)
  ON_BN_CLICKED(IDC_PRINT_MODE_BOOKLET, &CPrintDlg::OnBookletMode)
  ON_BN_CLICKED(IDC_PRINT_AUTO_ROTATE, &CPrintDlg::OnAutoRotate)
  ON_BN_CLICKED(IDC_PRINT_AUTO_CENTER, &CPrintDlg::OnAutoCenter)
  ON_CBN_SELCHANGE(IDC_PRINT_WHAT, &CPrintDlg::OnPrintWhatChange)
  ON_BN_CLICKED(IDC_PRINT_PREV_SHEET, &CPrintDlg::OnPrevSheet)
  ON_BN_CLICKED(IDC_PRINT_NEXT_SHEET, &CPrintDlg::OnNextSheet)
  ON_MESSAGE(WM_PRINT_SLIDER_RELEASED, &CPrintDlg::OnSliderMoved)
  ON_MESSAGE(WM_PRINT_SLIDER_KEY, &CPrintDlg::OnSliderMoved)
  ON_MESSAGE(0x300, &CPrintDlg::OnNumberNotify)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

CPrintDlg::CPrintDlg(CWnd* parent) : CDialogEx(IDD_PRINT, parent) {}

// The dialog owns the four mode pages. Any page that has a window has it destroyed before the
// object is deleted, and null pages are skipped.
CPrintDlg::~CPrintDlg() {
  for (CDialog* page : std::initializer_list<CDialog*>{SizePage, PosterPage, MultiplePage, BookletPage}) {
    if (page == nullptr) continue;
    if (page->m_hWnd != nullptr) page->DestroyWindow();
    delete page;
  }
}

// Binds the controls to their members and moves the four check states and the range text.
// UpdateData(TRUE) reads the controls into the members, and UpdateData(FALSE) writes the members
// back out.
void CPrintDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_PRINT_PRINTER, m_printerCombo);
  DDX_Control(pDX, IDC_PRINT_COPIES, m_copiesEdit);
  DDX_Control(pDX, IDC_PRINT_ODD_EVEN, m_oddEvenCombo);
  DDX_Control(pDX, IDC_PRINT_WHAT, m_printWhatCombo);
  DDX_Control(pDX, IDC_PRINT_PREVIEW, m_preview);
  DDX_Control(pDX, IDC_PRINT_SLIDER, m_slider);
  DDX_Control(pDX, IDC_PRINT_MODE_AREA, m_modeArea);
  DDX_Check(pDX, IDC_PRINT_REVERSE, ReverseCheck);
  DDX_Check(pDX, IDC_PRINT_AUTO_CENTER, AutoCenterCheck);
  DDX_Check(pDX, IDC_PRINT_AUTO_ROTATE, AutoRotateCheck);
  DDX_Check(pDX, IDC_PRINT_GRAYSCALE, GrayscaleCheck);
  DDX_Text(pDX, IDC_PRINT_RANGE, RangeText);
}

// Returns the white stock brush for every control and for the dialog itself. A stock object is
// never deleted, so nothing has to be freed.
HBRUSH CPrintDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

// Adds a vertical scroll bar only when the dialog is taller than the work area. Example: window
// 900 px and work area 700 px gives range 0–900 and page 701, so OnVScroll's limit is 900−701+1 =
// 200 px, the exact overflow. If the work area can't be read, the dialog is left as it is.
void CPrintDlg::FitDialogToWorkArea() {
  RECT work = {};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
  CRect window;
  GetWindowRect(&window);
  int workHeight = work.bottom - work.top;
  if (workHeight >= window.Height()) return;
  ModifyStyle(0, WS_VSCROLL, SWP_FRAMECHANGED);
  SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, window.Height(), static_cast<UINT>(workHeight + 1), 0, 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

void CPrintDlg::OnVScroll(UINT nSBCode, UINT, CWnd* pScrollBar) {
  // Scroll bar controls (none in this dialog) and a dialog without its own bar: nothing to move.
  if (pScrollBar != nullptr || !(GetStyle() & WS_VSCROLL)) return;
  // SIF_ALL is needed so that nTrackPos is filled in for thumb dragging.
  SCROLLINFO info = {sizeof(info), SIF_ALL};
  if (!::GetScrollInfo(m_hWnd, SB_VERT, &info)) return;
  // Highest position the bar can take. It is clamped to 0 when the page is larger than the range.
  int limit = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  int position = info.nPos;
  switch (nSBCode) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = limit; break;
    // Other codes, such as SB_ENDSCROLL, move nothing.
    default: return;
  }
  position = std::min(std::max(position, 0), limit);
  // A positive delta means the view moved up, so the content shifts down by delta.
  // SW_SCROLLCHILDREN moves the child controls along with it.
  int delta = info.nPos - position;
  if (delta == 0) return;
  ::SetScrollPos(m_hWnd, SB_VERT, position, TRUE);
  ::ScrollWindowEx(m_hWnd, 0, delta, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  // The strips that the move uncovered.
  CRect client;
  GetClientRect(&client);
  // Strips of height |delta| are invalidated at both the top and the bottom, whichever way the
  // move went.
  CRect top(client.left, client.top, client.right, client.top + std::abs(delta));
  CRect bottom(client.left, client.bottom - std::abs(delta), client.right, client.bottom);
  InvalidateRect(&top, TRUE);
  InvalidateRect(&bottom, TRUE);
}

// Any nonzero value counts as checked.
void CPrintDlg::CheckRadio(int id, int checked) { ::CheckDlgButton(m_hWnd, id, checked ? BST_CHECKED : BST_UNCHECKED); }

// An id with no control behind it is ignored.
void CPrintDlg::EnableItem(int id, BOOL enable) {
  if (HWND w = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(w, enable);
}

void CPrintDlg::SetModeButton(int id, int checked) { CheckRadio(id, checked); }

BOOL CPrintDlg::OnInitDialog() {
  // The base class runs first, so the controls exist and DDX can bind them.
  CDialogEx::OnInitDialog();
  FitDialogToWorkArea();
  CPrintSettings& s = *Settings;
  TranslateDialog("Quandor", this, IDD_PRINT);
  // Pushes the current member values into the check boxes and the range edit before any further
  // setup.
  UpdateData(FALSE);
  m_preview.Attach(this, Settings);
  s.LabelFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // Screen DPI for the preview is read from the dialog's DC. If GetDC fails, the earlier values
  // stay.
  if (HDC dc = ::GetDC(m_hWnd)) {
    s.PreviewFirst = 0;
    s.PreviewDpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
    s.PreviewDpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
    ::ReleaseDC(m_hWnd, dc);
  }
  // With WS_EX_CONTROLPARENT, tab navigation reaches the controls inside the mode area.
  m_modeArea.ModifyStyleEx(0, WS_EX_CONTROLPARENT);

  CStringArray names;
  // If the refresh fails, the error is shown and the list stays empty, which later leads to
  // DisableAllControls.
  if (Printers->RefreshPrinters())
    Printers->GetPrinterNames(names);
  else
    ShowLastError();
  // Printer preference order: the manager's selection, then the document's printer, then the
  // system default.
  CString wanted = Printers->GetSelectedPrinter();
  if (wanted.IsEmpty() && Document != nullptr) wanted = Document->GetPrinterName();
  if (wanted.IsEmpty()) wanted = Printers->GetDefaultPrinterName();
  // Names are added from the last array entry to the first.
  for (INT_PTR i = names.GetSize(); i-- > 0;) m_printerCombo.AddString(names[i]);
  m_printerCombo.ModifyStyle(0, CBS_DISABLENOSCROLL);
  int index = wanted.IsEmpty() ? CB_ERR : m_printerCombo.FindString(0, wanted);
  // A name that is a prefix of another must find itself first.
  int exact = wanted.IsEmpty() ? CB_ERR : m_printerCombo.FindStringExact(-1, wanted);
  if (exact != CB_ERR) index = exact;
  // A wanted name that matches nothing falls back to the first entry.
  if (index == CB_ERR && m_printerCombo.GetCount() > 0) index = 0;
  if (index != CB_ERR) {
    m_printerCombo.SetCurSel(index);
    Printers->SetSelectedPrinter(GetSelectedPrinterName());
  }
  FitPrintComboWidth(m_printerCombo, this);
  // If a printer exists but its DC can't be made, the dialog cancels and returns FALSE.
  if (m_printerCombo.GetCount() > 0 && !CreatePrinterDC()) {
    OnCancel();
    return FALSE;
  }
  if (CPrinterEntry* entry = GetSelectedPrinterEntry()) {
    Printers->LoadDevMode(entry);
    // Only DMORIENT_LANDSCAPE (2) maps to 2. Every other value becomes 1.
    if (entry->devMode != nullptr) s.Orientation = entry->devMode->dmOrientation == 2 ? 2 : 1;
  }
  // Current view and Current page make sense only with a document or a file to print, so they are
  // hidden otherwise.
  if (Document == nullptr && !s.FromFile) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRINT_CURRENT_VIEW), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRINT_CURRENT_PAGE), SW_HIDE);
  }
  m_slider.SendMessage(TBM_SETLINESIZE, 0, 1);
  // PageRange codes: 0 and 4 both show as All pages, 1 is current view, 2 is current page, 3 is a
  // range. Odd/even is offered for 0, 3 and 4.
  CheckRadio(IDC_PRINT_ALL_PAGES, s.PageRange == 0 || s.PageRange == 4);
  CheckRadio(IDC_PRINT_CURRENT_VIEW, s.PageRange == 1);
  CheckRadio(IDC_PRINT_CURRENT_PAGE, s.PageRange == 2);
  CheckRadio(IDC_PRINT_PAGES, s.PageRange == 3);
  EnableItem(IDC_PRINT_RANGE, s.PageRange == 3);
  EnableItem(IDC_PRINT_ODD_EVEN, s.PageRange == 0 || s.PageRange == 3 || s.PageRange == 4);
  // Rebuilds the range text from the existing placements, one-based. Placements for pages 0, 2 and
  // 5 give "1,3,6". Otherwise the text is "1-PageCount".
  if (!s.Placements.empty() && s.PageRange == 3) {
    RangeText.Empty();
    for (int i = 0; i < s.GetPlacementCount(); ++i) {
      CString n;
      n.Format(i + 1 < s.GetPlacementCount() ? L"%d," : L"%d", s.GetPlacement(i)->PageIndex + 1);
      RangeText += n;
    }
  } else {
    RangeText.Format(L"%ld-%ld", 1L, static_cast<long>(s.PageCount));
  }
  m_oddEvenCombo.ResetContent();
  // The order of these strings is the OddEven index (0 all, 1 odd, 2 even) that OnOddEvenChange
  // reads back.
  for (UINT id : {IDS_PRINT_ALL_IN_RANGE, IDS_PRINT_ODD_ONLY, IDS_PRINT_EVEN_ONLY}) m_oddEvenCombo.AddString(GetPrintText(id));
  m_oddEvenCombo.SetCurSel(s.OddEven);
  FitPrintComboWidth(m_oddEvenCombo, this);
  AutoRotateCheck = s.AutoRotate;
  AutoCenterCheck = s.AutoCenter;
  m_copiesEdit.SetIntRange(1, 10000, s.Copies, kNumberNotify);
  if (s.CopiesGiven) m_copiesEdit.ShowInt(s.Copies);
  ResetCollate();
  TakePaperSizeFromPrinter();
  TakeColorFromPrinter();
  PageOrderChoice = s.PageOrder;
  m_printWhatCombo.ResetContent();
  m_printWhatCombo.AddString(GetPrintText(IDS_PRINT_DOCUMENT));
  // Document is always entry 0. The three annotation choices are added only when PrintWhatEnabled,
  // and PrintWhat restarts at 0 on every open.
  if (s.PrintWhatEnabled)
    for (UINT id : {IDS_PRINT_DOC_MARKUPS, IDS_PRINT_DOC_STAMPS, IDS_PRINT_FORM_FIELDS})
      m_printWhatCombo.AddString(GetPrintText(id));
  m_printWhatCombo.SetCurSel(0);
  s.PrintWhat = 0;
  FitPrintComboWidth(m_printWhatCombo, this);
  UpdateData(FALSE);
  // With no placements yet, every page from 0 to PageCount−1 gets one.
  if (s.Placements.empty())
    for (int i = 0; i < s.PageCount; ++i) s.AppendPlacement(i);
  LayoutPreviewControl();
  UpdateCustomGridEdits();
  // A nonzero page layout from the document blocks the Current view choice.
  ViewChoiceBlocked = Document != nullptr ? Document->GetPageLayout() : 0;
  if (ViewChoiceBlocked) EnableItem(IDC_PRINT_CURRENT_VIEW, FALSE);
  RestoreModeButtons();
  UpdateData(FALSE);
  // Called here to copy the check states into the settings and, in Poster mode, to bring the
  // printer orientation into line.
  OnAutoRotate();
  OnAutoCenter();
  ReverseCheck = s.ReversePages;
  CheckRadio(IDC_PRINT_REVERSE, ReverseCheck);
  if (s.ReversePages) ReversePending = 1;
  Holder->ResetPaperCodes();
  // Defaults to 2 when there is no document. Access is full when bit 2 is set or when every bit
  // but the low two is set. Examples: −4 | 3 = −1 gives full, and 0 does not.
  int permissions = 2;
  if (IQndCore_Document* doc = Holder->GetDocument()) permissions = static_cast<int>(doc->GetPermissions());
  bool full = (permissions & 2) != 0 || (permissions | 3) == -1;
  if (s.FromFile || !full) EnableItem(IDC_PRINT_SUMMARIZE, FALSE);
  if (s.FromFile) {
    EnableItem(IDC_PRINT_CURRENT_VIEW, FALSE);
    EnableItem(IDC_PRINT_CURRENT_PAGE, FALSE);
  }
  // With no printers everything is disabled and no preview is drawn.
  if (m_printerCombo.GetCount() == 0) {
    DisableAllControls();
  } else {
    PrintersReady = 1;
    RefreshPreview();
  }
  // OnOK accepts a call while the window is still hidden only when AutoPrint is set.
  if (AutoPrint) OnOK();
  return TRUE;
}

// ---- pages to print ----------------------------------------------------------------------------------------

void CPrintDlg::ResetTwoSidedMark(int choice) {
  // Clears RecordLastLayout only for Current view/page (1 or 2) after a Multiple (3) or Booklet
  // (6) layout. ChooseSinglePage then falls back to the Size mode.
  if ((choice == 1 || choice == 2) && (Settings->LastLayoutType == 3 || Settings->LastLayoutType == 6)) RecordLastLayout = 0;
}

// If the layout hasn't moved off the last one, it is applied again. Otherwise the last layout and
// its mode buttons come back. Either way the ModeChanging mark is cleared.
void CPrintDlg::ApplyAfterRangeChoice() {
  CPrintSettings& s = *Settings;
  if (s.LayoutType == s.LastLayoutType) {
    ApplyPrintMode();
  } else {
    s.SetLayoutType(s.LastLayoutType);
    RestoreModeButtons();
  }
  ModeChanging = 0;
}

// Rebuilds one placement per page and re-enables Booklet and Multiple, which ChooseSinglePage
// disables.
void CPrintDlg::OnAllPages() {
  CPrintSettings& s = *Settings;
  s.PageRange = 0;
  s.PreviewFirst = 0;
  ReversePending = 1;
  s.ClearPlacements();
  for (int i = 0; i < s.PageCount; ++i) s.AppendPlacement(i);
  s.PreviewFirst = 0;
  s.PreviewSheet = 0;
  ResetTwoSidedMark(0);
  CheckRadio(IDC_PRINT_ALL_PAGES, 1);
  ApplyAfterRangeChoice();
  EnableItem(IDC_PRINT_RANGE, FALSE);
  CheckRadio(IDC_PRINT_PAGES, 0);
  CheckRadio(IDC_PRINT_CURRENT_VIEW, 0);
  CheckRadio(IDC_PRINT_CURRENT_PAGE, 0);
  EnableItem(IDC_PRINT_ODD_EVEN, TRUE);
  EnableItem(IDC_PRINT_MODE_BOOKLET, TRUE);
  EnableItem(IDC_PRINT_MODE_MULTIPLE, TRUE);
}

void CPrintDlg::OnCurrentPage() { ChooseSinglePage(2); }

void CPrintDlg::OnCurrentView() { ChooseSinglePage(1); }

// "Current page" (2) or "Current view" (1): one placement for the view's page; a Multiple or
// Booklet layout gives way to the Size mode until a choice of several pages brings it back.
void CPrintDlg::ChooseSinglePage(int choice) {
  CPrintSettings& s = *Settings;
  s.PageRange = choice;
  s.PreviewFirst = 0;
  ReversePending = 1;
  s.ClearPlacements();
  // A negative ViewPage falls back to page 0.
  s.AppendPlacement(ViewPage >= 0 ? ViewPage : 0);
  s.PreviewFirst = 0;
  s.PreviewSheet = 0;
  ResetTwoSidedMark(choice);
  // ModeChanging is set when the layout differs from the last one or is Multiple/Booklet. Those
  // layouts don't fit a single page.
  ModeChanging = s.LayoutType != s.LastLayoutType || s.LayoutType == 3 || s.LayoutType == 6 ? 1 : 0;
  if (RecordLastLayout || (s.LayoutType != 3 && s.LayoutType != 6)) {
    ApplyPrintMode();
  } else {
    // Forces the Size mode: SizeOption 1, no print mode, then the Size handler.
    s.SizeOption = 1;
    s.PrintMode = -1;
    OnSizeMode();
  }
  CheckRadio(IDC_PRINT_CURRENT_PAGE, choice == 2);
  CheckRadio(IDC_PRINT_CURRENT_VIEW, choice == 1);
  CheckRadio(IDC_PRINT_ALL_PAGES, 0);
  CheckRadio(IDC_PRINT_PAGES, 0);
  EnableItem(IDC_PRINT_RANGE, FALSE);
  EnableItem(IDC_PRINT_ODD_EVEN, FALSE);
  EnableItem(IDC_PRINT_MODE_BOOKLET, FALSE);
  EnableItem(IDC_PRINT_MODE_MULTIPLE, FALSE);
}

void CPrintDlg::OnPagesRange() {
  CPrintSettings& s = *Settings;
  // Reads the range edit into RangeText first, so the parse sees what the user typed.
  UpdateData(TRUE);
  EnableItem(IDC_PRINT_RANGE, TRUE);
  s.PageRange = 3;
  s.PreviewFirst = 0;
  ReversePending = 1;
  std::vector<CString> tokens;
  // Order matters: split the text, normalise the tokens, and only then fill the placements.
  SplitRangeText(RangeText, tokens);
  NormaliseRangeTokens(tokens);
  FillPlacementsFromTokens(tokens);
  s.PreviewSheet = 0;
  s.PreviewFirst = 0;
  ResetTwoSidedMark(3);
  CheckRadio(IDC_PRINT_PAGES, 1);
  ApplyAfterRangeChoice();
  CheckRadio(IDC_PRINT_ALL_PAGES, 0);
  CheckRadio(IDC_PRINT_CURRENT_PAGE, 0);
  CheckRadio(IDC_PRINT_CURRENT_VIEW, 0);
  EnableItem(IDC_PRINT_ODD_EVEN, TRUE);
  EnableItem(IDC_PRINT_MODE_BOOKLET, TRUE);
  EnableItem(IDC_PRINT_MODE_MULTIPLE, TRUE);
}

// Runs the handler for the stored PageRange again. Unknown codes do nothing.
void CPrintDlg::RunPageChoice() {
  switch (Settings->PageRange) {
    case 0:
    case 4:
      OnAllPages();
      break;
    case 1:
      OnCurrentView();
      break;
    case 2:
      OnCurrentPage();
      break;
    case 3:
      OnPagesRange();
      break;
    default:
      break;
  }
}

void CPrintDlg::OnOddEvenChange() {
  int index = m_oddEvenCombo.GetCurSel();
  // Anything other than 1 or 2, including CB_ERR, becomes 0 (all in range).
  Settings->OddEven = index == 1 || index == 2 ? index : 0;
  ReversePending = 1;
  RunPageChoice();
}

// Same dispatch as RunPageChoice, but for a range or all pages only the placements and the preview
// position are rebuilt. The radios and the mode are left alone.
void CPrintDlg::RebuildPlacements() {
  CPrintSettings& s = *Settings;
  ReversePending = 1;
  switch (s.PageRange) {
    case 1:
      OnCurrentView();
      break;
    case 2:
      OnCurrentPage();
      break;
    case 3: {
      std::vector<CString> tokens;
      SplitRangeText(RangeText, tokens);
      NormaliseRangeTokens(tokens);
      FillPlacementsFromTokens(tokens);
      s.PreviewSheet = 0;
      s.PreviewFirst = 0;
      break;
    }
    case 0:
    case 4:
      s.ClearPlacements();
      for (int i = 0; i < s.PageCount; ++i) s.AppendPlacement(i);
      s.PreviewSheet = 0;
      s.PreviewFirst = 0;
      break;
    default:
      break;
  }
}

// ---- options -----------------------------------------------------------------------------------------------

void CPrintDlg::OnReversePages() {
  CPrintSettings& s = *Settings;
  s.PreviewFirst = 0;
  s.PreviewSheet = 0;
  // ReversePending follows the new state, so turning the option off clears it.
  s.ReversePages = !s.ReversePages;
  ReversePending = s.ReversePages;
  RebuildPlacements();
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  // A booklet (PageScaleType 6) is built again for the printer's orientation once the order has
  // changed.
  if (s.PageScaleType == 6 && entry != nullptr && entry->devMode != nullptr) BuildBooklet(entry->devMode->dmOrientation);
  RefreshPreview();
}

void CPrintDlg::OnAutoRotate() {
  CPrintSettings& s = *Settings;
  UpdateData(TRUE);
  s.AutoRotate = AutoRotateCheck;
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  // In Poster mode (5) the printer orientation is made to follow Settings->Orientation.
  // DM_ORIENTATION is set so the new field counts, and the DC is made again.
  if (s.PageScaleType == 5 && entry != nullptr && entry->devMode != nullptr && entry->devMode->dmOrientation != s.Orientation) {
    entry->devMode->dmOrientation = static_cast<short>(s.Orientation);
    entry->devMode->dmFields |= DM_ORIENTATION;
    CreatePrinterDC();
  }
  RefreshPreview();
}

void CPrintDlg::OnAutoCenter() {
  UpdateData(TRUE);
  Settings->AutoCenter = AutoCenterCheck;
  RefreshPreview();
}

void CPrintDlg::OnGrayscale() {
  UpdateData(TRUE);
  Settings->Gray = GrayscaleCheck;
  RefreshPreview();
}

void CPrintDlg::OnPrintWhatChange() {
  int index = m_printWhatCombo.GetCurSel();
  // Only indexes 0–3 are kept. CB_ERR and any other value fall back to 0.
  Settings->PrintWhat = index >= 0 && index <= 3 ? index : 0;
  RefreshPreview();
}

void CPrintDlg::OnCopiesChange() {
  // Change notices are ignored until the edit has a window.
  if (m_copiesEdit.m_hWnd != nullptr) Settings->Copies = m_copiesEdit.GetIntValue();
}

// Does nothing with the notice and returns 1.
LRESULT CPrintDlg::OnNumberNotify(WPARAM, LPARAM) { return 1; }

// Reversing matters only when there is more than one placement.
void CPrintDlg::UpdateReverseButton() { EnableItem(IDC_PRINT_REVERSE, Settings->GetPlacementCount() > 1); }

// ---- validation and the two ends ---------------------------------------------------------------------------

int CPrintDlg::ValidateInput() {
  CPrintSettings& s = *Settings;
  if (s.PageRange == 3 && !ValidateRangeText(RangeText)) return 0;
  CString copies;
  m_copiesEdit.GetWindowText(copies);
  copies.Remove(L'\r');
  copies.Remove(L'\n');
  copies = Trimmed(copies);
  // Copies must be all digits and between 1 and 10000. "12a" fails the digit test and "0" fails
  // the range, and both reset the edit and Copies to 1.
  long long n = copies.IsEmpty() ? 0 : _wtoi64(copies);
  // Letters inside the number are no number of copies either.
  bool digits = !copies.IsEmpty();
  for (int i = 0; i < copies.GetLength(); ++i) digits = digits && std::iswdigit(copies[i]);
  if (!digits || n < 1 || n > 10000) {
    m_copiesEdit.ShowInt(1);
    s.Copies = 1;
    return 0;
  }
  s.Copies = static_cast<int>(n);
  // The scale applies to Size (4) and Poster (5) layouts. CR, LF and '%' are stripped, so "150%"
  // reads as 150. Values at or below 0, or above 800, move focus to the scale field.
  if (s.LayoutType == 4 || s.LayoutType == 5) {
    CString text;
    if (s.LayoutType == 4 && SizePage != nullptr) text = SizePage->GetScaleText();
    if (s.LayoutType == 5 && PosterPage != nullptr) text = PosterPage->GetScaleText();
    text.Remove(L'\r');
    text.Remove(L'\n');
    text.Remove(L'%');
    double v = _wtof(Trimmed(text));
    if (v <= 0 || v > 800) {
      if (s.LayoutType == 4 && SizePage != nullptr) SizePage->FocusScale();
      if (s.LayoutType == 5 && PosterPage != nullptr) PosterPage->FocusScale();
      return 0;
    }
  }
  if (GetPreviewScale() <= 0) return 0;
  return 1;
}

void CPrintDlg::OnCancel() { CDialogEx::OnCancel(); }

void CPrintDlg::OnOK() {
  CPrintSettings& s = *Settings;
  // A hidden dialog ignores OK unless AutoPrint is set.
  if (!AutoPrint && !IsWindowVisible()) return;
  UpdateData(TRUE);
  // Read before printing starts. Without a document nothing is printed, yet the begin/end calls
  // and the printer hand-off still run.
  bool noDocument = Holder->GetDocument() == nullptr;
  if (!ValidateInput()) return;
  UpdateData(TRUE);
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  if (entry != nullptr && entry->devMode != nullptr) {
    DEVMODEW* mode = entry->devMode;
    // Copies are made by the job.
    mode->dmCopies = 1;
    mode->dmCollate = 0;
    // Colour comes from the dialog's Monochrome value, not from the printer's current record.
    mode->dmColor = static_cast<short>(Monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    if (s.PageScaleType == 6) {
      // A booklet with BookletSubset 0 asks for DMDUP_HORIZONTAL. Any other subset prints
      // one-sided.
      mode->dmDuplex = static_cast<short>(s.BookletSubset == 0 ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX);
      mode->dmFields |= DM_DUPLEX;
    }
  }
  s.Monochrome = Monochrome;
  // The DC is made again so the job uses the edited DEVMODE. On failure the dialog stays open.
  if (!CreatePrinterDC()) return;
  // Poster tiles are computed only for placements that refer to a real page (index ≥ 0), and the
  // scales follow.
  if (s.PageScaleType == 5) {
    for (PagePlacement* p : s.Placements)
      if (p->PageIndex >= 0) m_preview.ComputePosterTiles(p);
    ComputeScales();
  }
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, window.left + window.Width() / 2, window.top + window.Height() / 2, 0, 0, SWP_NOZORDER);
  ShowWindow(SW_HIDE);
  if (Document != nullptr) Document->BeginPrinting();
  if (!noDocument) {
    // Printing runs either inside the modal progress dialog or directly with the copies and
    // collate settings.
    if (s.ShowProgress) {
      CPrintProgressDlg* progress = new CPrintProgressDlg(this, this);
      progress->DoModal();
      delete progress;
    } else {
      PrintPages(PrinterDC->GetSafeHdc(), s.Copies, s.Collate);
    }
  }
  if (Document != nullptr) Document->EndPrinting();
  if (entry != nullptr) {
    if (entry->devMode != nullptr) {
      // After the job, the printer's own orientation is restored. The chosen paper is kept only
      // when paper follows the page and a size was set.
      entry->devMode->dmOrientation = static_cast<short>(entry->orientation);
      if (s.GetPaperSizeByPage() && s.PaperSize != -1) entry->devMode->dmPaperSize = static_cast<short>(s.PaperSize);
    }
    // Both blocks must exist to be passed to SelectAppPrinter. If only one exists, it is freed
    // here.
    HGLOBAL names = BuildDevNames(entry);
    HGLOBAL mode = CopyDevModeToGlobal(entry);
    if (names != nullptr && mode != nullptr) {
      SelectAppPrinter(names, mode);
    } else {
      if (names != nullptr) ::GlobalFree(names);
      if (mode != nullptr) ::GlobalFree(mode);
    }
  }
  EndDialog(IDOK);
}

// ---- enabling ----------------------------------------------------------------------------------------------

namespace {
// Controls shared by DisableAllControls and EnableAllControls. The slider is not in the list:
// DisableAllControls disables it separately, and EnableAllControls leaves it as it is.
const int kShellControls[] = {IDC_PRINT_MODE_SIZE,    IDC_PRINT_MODE_MULTIPLE, IDC_PRINT_MODE_BOOKLET, IDC_PRINT_MODE_POSTER,
                              IDC_PRINT_REVERSE,      IDC_PRINT_ODD_EVEN,      IDC_PRINT_PROPERTIES,   IDC_PRINT_SUMMARIZE,
                              IDC_PRINT_AUTO_CENTER,  IDC_PRINT_AUTO_ROTATE,   IDC_PRINT_GRAYSCALE,    IDC_PRINT_ALL_PAGES,
                              IDC_PRINT_CURRENT_PAGE, IDC_PRINT_PAGES,         IDC_PRINT_CURRENT_VIEW, IDC_PRINT_RANGE,
                              IDOK,                   IDC_PRINT_SCALE,         IDC_PRINT_SEPARATOR,    IDC_PRINT_PREV_SHEET,
                              IDC_PRINT_NEXT_SHEET,   IDC_PRINT_COPIES,        IDC_PRINT_PRINTER,      IDC_PRINT_WHAT};
}  // namespace

void CPrintDlg::DisableAllControls() {
  for (int id : kShellControls) EnableItem(id, FALSE);
  EnableItem(IDC_PRINT_SLIDER, FALSE);
  if (SizePage != nullptr) SizePage->EnablePage(0);
  if (PosterPage != nullptr) PosterPage->EnablePage(0);
  if (MultiplePage != nullptr) MultiplePage->EnablePage(0);
  if (BookletPage != nullptr) BookletPage->EnablePage(0);
}

void CPrintDlg::EnableAllControls() {
  for (int id : kShellControls) EnableItem(id, TRUE);
  if (SizePage != nullptr) SizePage->EnablePage(1);
  if (PosterPage != nullptr) PosterPage->EnablePage(1);
  if (MultiplePage != nullptr) MultiplePage->EnablePage(1);
  if (BookletPage != nullptr) BookletPage->EnablePage(1);
}

// Widens only the drop-down list, never the closed box, to the widest item plus a 20 px margin at
// 96 DPI. The width is capped at the room between the combo's left edge and the right edge of this
// dialog's client area. Example: at 144 DPI the margin is 30, so a widest item of 200 asks for
// 230, and a limit of 180 gives 180.
void CPrintDlg::FitPrintComboWidth(CComboBox& combo, CWnd* holder) {
  if (combo.m_hWnd == nullptr || holder == nullptr || holder->m_hWnd == nullptr) return;
  HDC dc = ::GetDC(combo.m_hWnd);
  if (dc == nullptr) return;
  double scale = ::GetDeviceCaps(dc, LOGPIXELSX) / 96.0;
  double margin = 20 * scale;
  CRect client, box;
  GetClientRect(&client);
  combo.GetWindowRect(&box);
  POINT corner = {box.left, box.top};
  ::ScreenToClient(holder->m_hWnd, &corner);
  double limit = client.Width() - corner.x;
  // A combo in another window also keeps the margin clear of the right edge.
  if (holder != this) limit -= margin;
  // The combo's font is selected so the measurements match what the list draws. The old font goes
  // back before the DC is released.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(combo.SendMessage(WM_GETFONT)));
  int widest = 0;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    widest = std::max<int>(widest, size.cx);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(combo.m_hWnd, dc);
  // The list only grows. A width already wider than needed is kept.
  if (widest + margin > combo.GetDroppedWidth())
    combo.SetDroppedWidth(static_cast<UINT>(widest + margin > limit ? limit : widest + margin));
}

// ---- the printer ------------------------------------------------------------------------------------------

CString CPrintDlg::GetSelectedPrinterName() {
  // Returns an empty name before the combo exists or when nothing is selected.
  int index = m_printerCombo.m_hWnd != nullptr ? m_printerCombo.GetCurSel() : CB_ERR;
  CString name;
  if (index != CB_ERR) m_printerCombo.GetLBText(index, name);
  return name;
}

CPrinterEntry* CPrintDlg::GetSelectedPrinterEntry() {
  // Loads the entry's DEVMODE on demand, so callers get one whenever the manager can supply it.
  CPrinterEntry* entry = Printers->GetPrinterEntry(GetSelectedPrinterName());
  if (entry != nullptr && entry->devMode == nullptr) Printers->LoadDevMode(entry);
  return entry;
}

CDC* CPrintDlg::OpenSelectedPrinterDC() {
  CString name = GetSelectedPrinterName();
  // No selected printer means no DC.
  if (name.IsEmpty()) return nullptr;
  return Printers->CreatePrinterDC(name, -1, 7);
}

// On success the device metrics are read and 1 is returned. On failure only the printer combo
// stays enabled, so another printer can be picked, and 0 is returned.
int CPrintDlg::CreatePrinterDC() {
  PrinterDC = OpenSelectedPrinterDC();
  if (PrinterDC != nullptr) {
    ReadDeviceMetrics(PrinterDC->GetSafeHdc());
    return 1;
  }
  DisableAllControls();
  EnableItem(IDC_PRINT_PRINTER, TRUE);
  return 0;
}

void CPrintDlg::UpdatePrinterDCForPaper() {
  CPrintSettings& s = *Settings;
  CString name = GetSelectedPrinterName();
  if (s.Placements.empty() || name.IsEmpty()) return;
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  CDC* made = nullptr;
  // When paper follows the page, the paper is matched to the page of the first previewed
  // placement. Otherwise a DC for Settings->PaperSize is made once, when PaperDCNeeded is set and
  // the printer has a paper size, and the flag is cleared.
  if (s.GetPaperSizeByPage()) {
    PagePlacement* p = s.GetPlacement(s.PreviewFirst);
    int paper = p != nullptr ? MatchPaper(name, p->PageIndex) : 0;
    if (entry != nullptr && entry->devMode != nullptr) made = Printers->CreatePrinterDC(name, paper, entry->devMode->dmDefaultSource);
  } else if (PaperDCNeeded && entry != nullptr && entry->devMode != nullptr && entry->devMode->dmPaperSize != 0) {
    PaperDCNeeded = 0;
    made = Printers->CreatePrinterDC(name, s.PaperSize, entry->devMode->dmDefaultSource);
  }
  // The current DC is replaced only when the new one was made.
  if (made != nullptr) {
    PrinterDC = made;
    ReadDeviceMetrics(PrinterDC->GetSafeHdc());
  }
}

void CPrintDlg::TakeCopiesFromPrinter() {
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  const DEVMODEW* mode = entry != nullptr ? entry->devMode : nullptr;
  // The printer's copies count is used only when DM_COPIES is set and the count is positive. It is
  // capped at 10000, and otherwise 1 is used.
  int copies = mode != nullptr && (mode->dmFields & DM_COPIES) && mode->dmCopies > 0 ? mode->dmCopies : 1;
  if (copies > 10000) copies = 10000;
  m_copiesEdit.ShowInt(copies);
  Settings->Copies = copies;
  Settings->CopiesGiven = 1;
}

void CPrintDlg::ResetCollate() {
  // Collation always starts off, and CollateGiven is set.
  Settings->Collate = 0;
  Settings->CollateGiven = 1;
}

void CPrintDlg::TakeColorFromPrinter() {
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  const DEVMODEW* mode = entry != nullptr ? entry->devMode : nullptr;
  // The job is monochrome only when the printer's record has DM_COLOR set and asks for monochrome.
  Monochrome = mode != nullptr && (mode->dmFields & DM_COLOR) && mode->dmColor == DMCOLOR_MONOCHROME ? 1 : 0;
  Settings->Monochrome = Monochrome;
  UpdateData(FALSE);
}

void CPrintDlg::TakeDuplexFromPrinter() {
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  DEVMODEW* mode = entry != nullptr ? entry->devMode : nullptr;
  // With no record, or no duplex field, the job is one-sided (1).
  if (mode == nullptr || !(mode->dmFields & DM_DUPLEX)) {
    Settings->Duplex = 1;
    return;
  }
  // A simplex (1) value leaves the earlier Duplex setting in place. A booklet then forces 2 in
  // both the printer's record and the settings.
  if (mode->dmDuplex != 1) Settings->Duplex = mode->dmDuplex;
  if (Settings->PageScaleType == 6) {
    mode->dmDuplex = 2;
    Settings->Duplex = 2;
  }
}

void CPrintDlg::TakePaperSizeFromPrinter() {
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  if (entry != nullptr && entry->devMode != nullptr) Settings->PaperSize = entry->devMode->dmPaperSize;
}

HGLOBAL CPrintDlg::CopyDevModeToGlobal(CPrinterEntry* entry) {
  if (entry == nullptr || entry->devMode == nullptr) return nullptr;
  // The copy covers the public fields plus the driver's private bytes that follow them. The block
  // is moveable and zero-filled, and the caller owns it.
  SIZE_T size = entry->devMode->dmSize + entry->devMode->dmDriverExtra;
  HGLOBAL block = ::GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  void* data = ::GlobalLock(block);
  if (data == nullptr) {
    ::GlobalFree(block);
    return nullptr;
  }
  memcpy(data, entry->devMode, size);
  ::GlobalUnlock(block);
  return block;
}

HGLOBAL CPrintDlg::BuildDevNames(CPrinterEntry* entry) {
  if (entry == nullptr) return nullptr;
  CString driver = entry->info != nullptr && entry->info->pDriverName != nullptr ? entry->info->pDriverName : L"";
  CString port = entry->info != nullptr && entry->info->pPortName != nullptr ? entry->info->pPortName : L"";
  CString device = GetSelectedPrinterName();
  // Offsets count wide characters, and the 8-byte header takes the first 4 of them. The 18 extra
  // bytes cover that header and the three 2-byte terminators, with 4 to spare.
  SIZE_T bytes = static_cast<SIZE_T>(driver.GetLength() + device.GetLength() + port.GetLength()) * 2 + 18;
  HGLOBAL block = ::GlobalAlloc(GHND, bytes);
  if (block == nullptr) return nullptr;
  DEVNAMES* names = static_cast<DEVNAMES*>(::GlobalLock(block));
  if (names == nullptr) {
    ::GlobalFree(block);
    return nullptr;
  }
  wchar_t* text = reinterpret_cast<wchar_t*>(names);
  names->wDriverOffset = 4;
  wcscpy(text + 4, driver);
  // Example: driver "abc" and device "P1" give driver offset 4, device offset 4+3+1 = 8 and output
  // offset 8+2+1 = 11.
  names->wDeviceOffset = static_cast<WORD>(4 + driver.GetLength() + 1);
  wcscpy(text + names->wDeviceOffset, device);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + device.GetLength() + 1);
  wcscpy(text + names->wOutputOffset, port);
  // wDefault 0 does not mark the printer as the default.
  names->wDefault = 0;
  ::GlobalUnlock(block);
  return block;
}

void CPrintDlg::OnPrinterChange() {
  CPrintSettings& s = *Settings;
  // The manager records the new printer before any DC or DEVMODE for it is read.
  Printers->SetSelectedPrinter(GetSelectedPrinterName());
  if (s.PageScaleType == 6) {
    PrinterDC = OpenSelectedPrinterDC();
    SetBookletOrientation(GetSelectedPrinterEntry());
  }
  int ok = CreatePrinterDC();
  TakeCopiesFromPrinter();
  ResetCollate();
  TakeColorFromPrinter();
  TakeDuplexFromPrinter();
  // When the last printer left Properties and All pages both disabled, a printer that now works
  // re-enables everything and runs the page choice again.
  if (ok && !::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PRINT_PROPERTIES)) &&
      !::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PRINT_ALL_PAGES))) {
    EnableAllControls();
    PrintersReady = 1;
    RunPageChoice();
  }
  int oldPaper = s.PaperSize;
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  if (entry != nullptr && entry->devMode != nullptr) s.PaperSize = entry->devMode->dmPaperSize;
  Holder->ResetPaperCodes();
  // A Multiple layout (3) takes its orientation from the printer again and recomputes the grid.
  // The grid size goes both to the Multiple page and to the facing counts.
  if (s.LayoutType == 3 && entry != nullptr && entry->devMode != nullptr) {
    entry->devMode->dmOrientation = static_cast<short>(entry->orientation);
    s.Orientation = entry->orientation == 2 ? 2 : 1;
    AdjustTwoUpOrientation(s.PagesPerSheetMode);
    int across = 1, down = 1;
    s.GetGridForMode(s.MultiPage, s.PagesPerSheetMode, &across, &down);
    if (MultiplePage != nullptr) MultiplePage->SetGridEdits(across, down);
    s.HorzFacingCount = across;
    s.VertFacingCount = down;
  }
  if (ok) {
    CreatePrinterDC();
    LayoutPreviewControl();
  }
  // A new paper size clears the preview before it is drawn again.
  if (s.PaperSize != oldPaper) m_preview.Invalidate(TRUE);
  RefreshPreview();
}

void CPrintDlg::OnPrinterProperties() {
  CPrintSettings& s = *Settings;
  UpdateData(TRUE);
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  if (entry == nullptr) return;
  DEVMODEW* mode = entry->devMode;
  short remembered = 0;
  // Booklet, Poster and Multiple send the dialog's orientation to the driver. The printer's own
  // value is remembered in case the properties dialog fails or is cancelled.
  bool turned = s.PageScaleType == 6 || s.PageScaleType == 5 || s.LayoutType == 3;
  if (mode != nullptr) {
    mode->dmCollate = 0;
    // dmCopies is a short, so the count is capped at 0x7fff.
    mode->dmCopies = static_cast<short>(std::min(m_copiesEdit.GetIntValue(), 0x7fff));
    mode->dmPaperSize = static_cast<short>(s.PaperSize);
    if (turned) {
      remembered = mode->dmOrientation;
      mode->dmOrientation = static_cast<short>(s.Orientation);
    }
  }
  // Only Multiple and Poster put the remembered orientation back on failure or cancel. A booklet
  // keeps the one it sent.
  bool restore = s.LayoutType == 3 || s.PageScaleType == 5;
  CString name = entry->info != nullptr && entry->info->pPrinterName != nullptr ? entry->info->pPrinterName : entry->name;
  HANDLE printer = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(static_cast<const wchar_t*>(name)), &printer, nullptr)) {
    if (mode != nullptr && restore && turned) mode->dmOrientation = remembered;
    return;
  }
  // Called with no output record, DocumentPropertiesW returns the size the full record needs.
  LONG size = ::DocumentPropertiesW(m_hWnd, printer, const_cast<wchar_t*>(static_cast<const wchar_t*>(name)), nullptr, nullptr, 0);
  BYTE* buffer = size > 0 ? new BYTE[static_cast<size_t>(size)]() : nullptr;
  LONG result = -1;
  if (buffer != nullptr) {
    DEVMODEW* out = reinterpret_cast<DEVMODEW*>(buffer);
    out->dmSize = static_cast<WORD>(std::min<LONG>(size, 0xffff));
    result = ::DocumentPropertiesW(m_hWnd, printer, const_cast<wchar_t*>(static_cast<const wchar_t*>(name)), out, mode,
                                   DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  }
  // A negative result is an error, so it is shown. Any other value except IDOK counts as
  // cancelled.
  if (result < 0) ShowLastError();
  if (result == IDOK) {
    DEVMODEW* out = reinterpret_cast<DEVMODEW*>(buffer);
    size_t bytes = static_cast<size_t>(out->dmSize) + out->dmDriverExtra;
    // The driver's record never claims more than the buffer it was given.
    bytes = std::min<size_t>(bytes, static_cast<size_t>(size));
    BYTE* copy = new BYTE[bytes];
    memcpy(copy, out, bytes);
    delete[] reinterpret_cast<BYTE*>(entry->devMode);
    entry->devMode = reinterpret_cast<DEVMODEW*>(copy);
    mode = entry->devMode;
    int oldPaper = s.PaperSize;
    // The driver's values are read back: copies (capped at 10000), duplex unless simplex, colour
    // (1 monochrome, 2 colour), paper and orientation (1 portrait, otherwise 2).
    if (mode->dmCopies > 0) m_copiesEdit.ShowInt(std::min<int>(mode->dmCopies, 10000));
    if (mode->dmDuplex != 1) s.Duplex = mode->dmDuplex;
    if (mode->dmColor == 1) Monochrome = 1;
    if (mode->dmColor == 2) Monochrome = 0;
    s.PaperSize = mode->dmPaperSize;
    entry->orientation = mode->dmOrientation;
    s.Orientation = mode->dmOrientation == 1 ? 1 : 2;
    if (s.PageScaleType == 6) SetBookletOrientation(entry);
    UpdateData(FALSE);
    CreatePrinterDC();
    LayoutPreviewControl();
    if (s.PaperSize != oldPaper) m_preview.Invalidate(TRUE);
    RefreshPreview();
    // A Multiple layout recomputes its pages per sheet for the new orientation and paper.
    if (s.LayoutType == 3 && MultiplePage != nullptr) MultiplePage->RunPagesPerSheetChange();
  } else if (mode != nullptr && restore && turned) {
    mode->dmOrientation = remembered;
  }
  delete[] buffer;
  ::ClosePrinter(printer);
}
