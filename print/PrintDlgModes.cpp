// The Print dialog's print modes, its sheet preview with size texts, scale text and navigation,
// and the page-range text.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintDlg.h"
#include "print/PrintModePages.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"
#include "resources/resource.h"

// ---- the mode pages ---------------------------------------------------------------------------------------

void CPrintDlg::ShowModePage(int index) {
  // Index 0 to 3 picks the Size, Poster, Multiple or Booklet page, and any other index does
  // nothing. The area is the placeholder m_modeArea's rectangle in dialog client coordinates, so a
  // page created here covers exactly that placeholder.
  if (index < 0 || index > 3) return;
  CRect area;
  m_modeArea.GetWindowRect(&area);
  ScreenToClient(&area);
  CPrintModePage* pages[4] = {SizePage, PosterPage, MultiplePage, BookletPage};
  CPrintModePage* page = pages[index];
  // A page is created, moved into the area and shown only on its first showing. Its pointer is
  // stored in the matching member, so later calls reuse the same window.
  if (page == nullptr) {
    switch (index) {
      case 0:
        page = SizePage = new CPrintSizePage(this);
        break;
      case 1:
        page = PosterPage = new CPrintPosterPage(this);
        break;
      case 2:
        page = MultiplePage = new CPrintMultiplePage(this);
        break;
      default:
        page = BookletPage = new CPrintBookletPage(this);
        break;
    }
    page->Owner = this;
    // These resource ids are in the same order as the pages array, so one index chooses both the
    // class and its template.
    UINT ids[4] = {IDD_PRINT_SIZE, IDD_PRINT_POSTER, IDD_PRINT_MULTIPLE, IDD_PRINT_BOOKLET};
    page->Create(ids[index], this);
    page->MoveWindow(&area, TRUE);
    page->ShowWindow(SW_SHOW);
  } else if (!page->IsWindowVisible()) {
    page->ShowWindow(SW_SHOW);
  }
  // The array is filled again because the switch above may have just set one of the members. Every
  // other page that already has a window is then hidden, so only the requested page is visible.
  pages[0] = SizePage, pages[1] = PosterPage, pages[2] = MultiplePage, pages[3] = BookletPage;
  for (int i = 0; i < 4; ++i)
    if (i != index && pages[i] != nullptr && pages[i]->m_hWnd != nullptr) pages[i]->ShowWindow(SW_HIDE);
}

// This handler does not go through SetPrintMode. If Size is already the print mode (1), it only
// resynchronises the size radios and the previewed sheet stays where it was. Otherwise it puts the
// preview back on the first sheet and applies the mode with ModeChanging raised.
void CPrintDlg::OnSizeMode() {
  CPrintSettings& s = *Settings;
  ShowModePage(0);
  SetModeButton(IDC_PRINT_MODE_SIZE, 1);
  SetModeButton(IDC_PRINT_MODE_POSTER, 0);
  SetModeButton(IDC_PRINT_MODE_MULTIPLE, 0);
  SetModeButton(IDC_PRINT_MODE_BOOKLET, 0);
  if (s.PrintMode == 1) {
    SizePage->SyncSizeRadios();
    return;
  }
  ModeChanging = 1;
  s.PreviewFirst = 0;
  s.PreviewSheet = 0;
  // The radios are synchronised before ApplyPrintMode runs, because for mode 1 that method takes
  // the layout type from s.SizeOption.
  SizePage->SyncSizeRadios();
  s.PrintMode = 1;
  ApplyPrintMode();
  ModeChanging = 0;
}

namespace {
// Checks the button with the given id and unchecks the other three mode buttons. An id that is not
// one of the four leaves all four unchecked.
void CheckOnly(HWND dialog, int id) {
  for (int b : {IDC_PRINT_MODE_SIZE, IDC_PRINT_MODE_POSTER, IDC_PRINT_MODE_MULTIPLE, IDC_PRINT_MODE_BOOKLET})
    ::CheckDlgButton(dialog, b, b == id ? BST_CHECKED : BST_UNCHECKED);
}
}  // namespace

// The Poster, Multiple and Booklet handlers pass the layout codes 5, 3 and 6. SetPrintMode turns
// these into the print modes 2, 3 and 4.
void CPrintDlg::OnPosterMode() {
  ShowModePage(1);
  CheckOnly(m_hWnd, IDC_PRINT_MODE_POSTER);
  SetPrintMode(5, 0);
}

void CPrintDlg::OnMultipleMode() {
  ShowModePage(2);
  CheckOnly(m_hWnd, IDC_PRINT_MODE_MULTIPLE);
  SetPrintMode(3, 0);
}

void CPrintDlg::OnBookletMode() {
  ShowModePage(3);
  CheckOnly(m_hWnd, IDC_PRINT_MODE_BOOKLET);
  SetPrintMode(6, 0);
}

// The mapping is 6 to 4, 3 to 3, 5 to 2, and anything else to 1. A repeat of the current mode
// returns early unless force is set, but mode 1 is always applied again. For example, a second
// OnPosterMode finds PrintMode already 2 and returns, so the sheet being previewed is kept.
void CPrintDlg::SetPrintMode(int code, int force) {
  CPrintSettings& s = *Settings;
  int mode = code == 6 ? 4 : code == 3 ? 3 : code == 5 ? 2 : 1;
  if (mode != 1 && mode == s.PrintMode && !force) return;
  s.PrintMode = mode;
  // ModeChanging is raised only around this ApplyPrintMode call, so its UpdateCustomGridEdits
  // calls run here. Other callers, such as a change of the range text, reach ApplyPrintMode with
  // the flag cleared.
  ModeChanging = 1;
  s.PreviewFirst = 0;
  s.PreviewSheet = 0;
  ApplyPrintMode();
  ModeChanging = 0;
}

// The method undoes device-mode orientation changes made for an earlier layout and chooses the
// layout type from the print mode. It copies that layout's options from its page into the
// settings, then refreshes the preview. previous holds the scale type as it was on entry, before
// SetLayoutType runs below.
void CPrintDlg::ApplyPrintMode() {
  CPrintSettings& s = *Settings;
  int previous = s.PageScaleType;
  // Only the Multiple and Booklet branches set MultiPage back to 1, and only the Multiple branch
  // sets PrintBorder again.
  s.MultiPage = 0;
  if (ModeChanging) UpdateCustomGridEdits();
  s.PrintBorder = 0;
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  DEVMODEW* mode = entry != nullptr ? entry->devMode : nullptr;
  // AdjustTwoUpOrientation sets TwoUpFlip when it turns the paper. Here the device-mode
  // orientation is swapped back (1 to 2, or 2 to 1), the printer DC is rebuilt, and the mark is
  // cleared.
  if (s.TwoUpFlip) {
    if (mode != nullptr) {
      mode->dmOrientation = static_cast<short>(mode->dmOrientation == 1 ? 2 : 1);
      mode->dmFields |= DM_ORIENTATION;
    }
    CreatePrinterDC();
    s.TwoUpFlip = 0;
  }
  // The device mode is set back to the orientation kept in s.Orientation. The printer DC is
  // rebuilt only when the two differ, so an unchanged orientation does not cost a new DC.
  auto restoreOrientation = [&] {
    if (mode != nullptr && mode->dmOrientation != s.Orientation) {
      mode->dmOrientation = static_cast<short>(s.Orientation);
      mode->dmFields |= DM_ORIENTATION;
      CreatePrinterDC();
    }
  };
  // A booklet chose its own orientation and placements. When leaving it, the placements are
  // rebuilt unless PageRange is 1 or 2, and this happens before the orientation is restored.
  if (previous == 6) {
    if (s.PageRange != 1 && s.PageRange != 2) RebuildPlacements();
    restoreOrientation();
  }
  if (previous == 5) restoreOrientation();
  int type = s.LayoutType;
  // Booklet (4) gives type 6, Multiple (3) gives 3, Poster (2) gives 5, and Size (1) gives
  // s.SizeOption. Any other print mode keeps the current LayoutType.
  switch (s.PrintMode) {
    case 4:
      type = 6;
      break;
    case 3:
      type = 3;
      break;
    case 2:
      type = 5;
      break;
    case 1:
      type = s.SizeOption;
      break;
    default:
      break;
  }
  // PaperDCNeeded is derived from the newly chosen type, not from the layout currently stored in
  // the settings.
  PaperDCNeeded = NeedsPaperDC(type);
  switch (type) {
    case 0:
    case 1:
    case 2:
      s.SetLayoutType(type);
      if (SizePage != nullptr) SizePage->ShowPaperSourceCheck(1);
      break;
    case 3:
      // The page's options are read only when the Multiple page exists; otherwise the settings
      // keep their earlier values. A page order outside 0 to 3 is still stored, but it is not
      // selected on the page.
      if (MultiplePage != nullptr) {
        s.PrintBorder = MultiplePage->GetPrintBorderCheck();
        s.PageOrder = PageOrderChoice;
        if (PageOrderChoice >= 0 && PageOrderChoice <= 3) MultiplePage->SelectPageOrder(PageOrderChoice);
        s.SheetGap = static_cast<float>(MultiplePage->GetGap());
      }
      s.SetLayoutType(3);
      s.MultiPage = 1;
      if (ModeChanging) UpdateCustomGridEdits();
      if (MultiplePage != nullptr) MultiplePage->SetBorderCheck(s.PrintBorder);
      // A new grid arrangement changes which placements fall on which sheet, so the preview starts
      // again at the first sheet.
      s.PreviewFirst = 0;
      s.PreviewSheet = 0;
      if (MultiplePage != nullptr) MultiplePage->RunPagesPerSheetChange();
      break;
    case 4:
      s.SetLayoutType(4);
      // The percentage is stored as a factor: for example, 125 becomes 1.25.
      s.CustomScale = CustomScalePercent / 100;
      if (SizePage != nullptr) SizePage->ShowCustomScale(CustomScalePercent);
      break;
    case 5:
      s.SetLayoutType(5);
      s.CustomScale = TileScalePercent / 100;
      if (PosterPage != nullptr) PosterPage->ShowTileScale(TileScalePercent);
      break;
    // A booklet uses page order 0 and two pages side by side, one row high (HorzFacingCount 2,
    // VertFacingCount 1). The orientation and duplex are both written into the device mode before
    // a single CreatePrinterDC call. BookletSubset 0 selects DMDUP_VERTICAL and any other value
    // selects DMDUP_SIMPLEX; the chosen duplex is copied into s.Duplex.
    case 6:
      if (BookletPage != nullptr) s.SheetGap = static_cast<float>(BookletPage->GetGap());
      s.PageOrder = 0;
      s.SetLayoutType(6);
      s.MultiPage = 1;
      if (ModeChanging) UpdateCustomGridEdits();
      SetBookletOrientation(entry);
      if (mode != nullptr) {
        mode->dmDuplex = static_cast<short>(s.BookletSubset == 0 ? DMDUP_VERTICAL : DMDUP_SIMPLEX);
        mode->dmFields |= DM_DUPLEX;
        s.Duplex = mode->dmDuplex;
      }
      CreatePrinterDC();
      s.VertFacingCount = 1;
      s.HorzFacingCount = 2;
      // BuildBooklet runs on the placements just rebuilt for the current page choice.
      RebuildPlacements();
      BuildBooklet(2);
      break;
    default:
      break;
  }
  // When RecordLastLayout is 0, this call only sets it back to 1 and leaves LastLayoutType
  // unchanged. Later calls record the layout. Bind starts it at 1.
  if (RecordLastLayout == 0)
    RecordLastLayout = 1;
  else
    s.LastLayoutType = s.LayoutType;
  RefreshPreview();
}

// Returns 1 for the Multiple (3), Poster (5) and Booklet (6) types. Type 4 gets 1 only when the
// paper size follows each page. The Size types 0 to 2 get 0.
int CPrintDlg::NeedsPaperDC(int type) const {
  return type == 3 || type == 5 || type == 6 || (type == 4 && Settings->GetPaperSizeByPage()) ? 1 : 0;
}

void CPrintDlg::UpdateCustomGridEdits() {
  const CPrintSettings& s = *Settings;
  // This applies only to multiple-page layouts whose scale type is not 6. The grid edits are
  // enabled for pages-per-sheet mode 5 and disabled for every other mode.
  if (s.MultiPage != 1 || s.PageScaleType == 6) return;
  if (MultiplePage != nullptr) MultiplePage->EnableGridEdits(s.PagesPerSheetMode == 5);
}

void CPrintDlg::SetBookletOrientation(CPrinterEntry* entry) {
  if (entry == nullptr || entry->devMode == nullptr) return;
  DEVMODEW* mode = entry->devMode;
  // The booklet is set to landscape (2). The exception is a user-defined paper whose length is
  // less than its width, which already lies wide and is set to portrait (1). For example, user
  // paper 297 wide by 210 long gives 1.
  mode->dmOrientation = static_cast<short>(mode->dmPaperSize == DMPAPER_USER && mode->dmPaperLength < mode->dmPaperWidth ? 1 : 2);
  mode->dmFields |= DM_ORIENTATION;
}

void CPrintDlg::AdjustTwoUpOrientation(int pagesMode) {
  CPrintSettings& s = *Settings;
  CPrinterEntry* entry = GetSelectedPrinterEntry();
  // This acts only on the Multiple layout (3) and only when the printer has a device mode.
  if (s.LayoutType != 3 || entry == nullptr || entry->devMode == nullptr) return;
  DEVMODEW* mode = entry->devMode;
  bool wideCustom = mode->dmPaperSize == DMPAPER_USER && mode->dmPaperWidth > mode->dmPaperLength;
  if (pagesMode == 0) {
    // The paper is turned only when the device mode and s.Orientation agree. If they already
    // differ, nothing changes and TwoUpFlip keeps its value.
    if (mode->dmOrientation == 1 && s.Orientation == 1) {
      mode->dmOrientation = 2;
      mode->dmFields |= DM_ORIENTATION;
      CreatePrinterDC();
      // Turning portrait to landscape records 2, or 1 on wide custom paper, and turning the other
      // way records the reverse. ApplyPrintMode treats any nonzero value as a turn to undo.
      s.TwoUpFlip = wideCustom ? 1 : 2;
    } else if (mode->dmOrientation == 2 && s.Orientation == 2) {
      mode->dmOrientation = 1;
      mode->dmFields |= DM_ORIENTATION;
      CreatePrinterDC();
      s.TwoUpFlip = wideCustom ? 2 : 1;
    }
    return;
  }
  // With any other pagesMode, a recorded turn is undone. The facing counts are swapped as well:
  // for example, 2 across by 1 down becomes 1 across by 2 down.
  if (s.TwoUpFlip == 0 && mode->dmOrientation == s.Orientation) return;
  mode->dmOrientation = static_cast<short>(s.Orientation);
  mode->dmFields |= DM_ORIENTATION;
  CreatePrinterDC();
  s.TwoUpFlip = 0;
  std::swap(s.HorzFacingCount, s.VertFacingCount);
}

void CPrintDlg::RestoreModeButtons() {
  CPrintSettings& s = *Settings;
  // PrintMode is set before SetPrintMode is called, so without force that call would return early
  // and the layout would not be applied again. Layout types other than 3, 5 and 6 go through
  // OnSizeMode.
  switch (s.LayoutType) {
    case 3:
      CheckOnly(m_hWnd, IDC_PRINT_MODE_MULTIPLE);
      s.PrintMode = 3;
      ShowModePage(2);
      SetPrintMode(3, 1);
      break;
    case 5:
      CheckOnly(m_hWnd, IDC_PRINT_MODE_POSTER);
      s.PrintMode = 2;
      ShowModePage(1);
      SetPrintMode(5, 1);
      break;
    case 6:
      // A booklet that a single-page choice had replaced comes back as a booklet.
      CheckOnly(m_hWnd, IDC_PRINT_MODE_BOOKLET);
      s.PrintMode = 4;
      ShowModePage(3);
      SetPrintMode(6, 1);
      break;
    default:
      CheckOnly(m_hWnd, IDC_PRINT_MODE_SIZE);
      OnSizeMode();
      break;
  }
}

void CPrintDlg::OnShowWindow(BOOL show, UINT status) {
  // When there are no settings, the type defaults to 1, so Size is checked.
  int type = Settings != nullptr ? Settings->LayoutType : 1;
  CheckOnly(m_hWnd, type == 3 ? IDC_PRINT_MODE_MULTIPLE : type == 5 ? IDC_PRINT_MODE_POSTER
                                                            : type == 6 ? IDC_PRINT_MODE_BOOKLET
                                                                        : IDC_PRINT_MODE_SIZE);
  CDialogEx::OnShowWindow(show, status);
}

// ---- the preview ------------------------------------------------------------------------------------------

void CPrintDlg::RefreshPreview() {
  // Nothing happens until the printers are ready. The order matters: the printer DC is matched to
  // the paper, then placements are filtered, sheets assigned and pages rotated, and only then is
  // the preview control sized. If filtering fails, the slider collapses to position 0 and the
  // preview control is left as it was.
  CPrintSettings& s = *Settings;
  if (!PrintersReady) return;
  UpdatePrinterDCForPaper();
  if (!FilterPlacements()) {
    UpdateSheetButtons();
    m_slider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 0));
    m_slider.SendMessage(TBM_SETPOS, TRUE, 0);
    m_slider.SendMessage(TBM_CLEARSEL, TRUE, 0);
    return;
  }
  AssignSheets();
  AutoRotatePlacements();
  LayoutPreviewControl();
  // CountSheets runs after LayoutPreviewControl, which has just computed the poster tiles of the
  // selected page.
  if (s.PageScaleType == 5) {
    CountSheets();
  }
  m_preview.Refresh();
  // The preview's old area in the dialog is erased and painted at once, because the control may
  // have moved or shrunk.
  CRect r;
  m_preview.GetWindowRect(&r);
  ScreenToClient(&r);
  InvalidateRect(&r, TRUE);
  UpdateWindow();
  UpdateReverseButton();
  UpdateSheetButtons();
  if (!s.Placements.empty()) {
    UpdateScaleText();
    s.UpdateSheetCount(s.GetPlacementCount());
    SetDlgItemText(IDC_PRINT_PAGE_SIZE, GetPageSizeText());
    SetDlgItemText(IDC_PRINT_PAPER_SIZE, GetPaperSizeText());
    // The slider's range is 0 to SheetCount minus 1, and the max keeps SheetCount 0 at 0 to 0.
    // ShownSheet records the position given to the slider, so OnSliderMoved ignores that same
    // position.
    m_slider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, std::max(0, s.SheetCount - 1)));
    s.ShownSheet = s.PreviewSheet;
    m_slider.SendMessage(TBM_CLEARSEL, TRUE, 0);
    m_slider.SendMessage(TBM_SETPOS, TRUE, s.ShownSheet);
  } else {
    m_slider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 0));
    m_slider.SendMessage(TBM_SETPOS, TRUE, 0);
    m_slider.SendMessage(TBM_CLEARSEL, TRUE, 0);
  }
}

void CPrintDlg::LayoutPreviewControl() {
  CPrintSettings& s = *Settings;
  if (s.DpiX <= 0 || s.DpiY <= 0 || m_preview.m_hWnd == nullptr) return;
  // Device pixels are converted to inches by the printer DPI, then to screen pixels by the preview
  // DPI. For example, 5100 pixels at 600 dpi is 8.5 inches, which is 816 pixels at 96 dpi.
  double w = static_cast<double>(s.PaperWidth) / s.DpiX * s.PreviewDpiX;
  double h = static_cast<double>(s.PaperHeight) / s.DpiY * s.PreviewDpiY;
  if (s.PageScaleType == 5) {
    for (PagePlacement* p : s.Placements)
      if (p->Selected && p->PageIndex >= 0) {
        m_preview.ComputePosterTiles(p);
        break;
      }
    w = static_cast<double>(s.PaperWidth) / s.DpiX * s.PreviewDpiX;
    h = static_cast<double>(s.PaperHeight) / s.DpiY * s.PreviewDpiY;
    // Unless one tile is zoomed, the poster is shown whole: the tile count times the paper size,
    // less one overlap between each pair of neighbouring tiles. For example, 3 tiles across of 816
    // pixels gives 3×816 − 2×overlap×PreviewDpiX/72.
    if (!m_preview.IsTileZoomed()) {
      double overlap = ConvertUnit(static_cast<float>(s.Overlap), 1, 0);
      w = w * s.TilesAcross - (s.TilesAcross - 1) * overlap * s.PreviewDpiX / 72;
      h = h * s.TilesDown - (s.TilesDown - 1) * overlap * s.PreviewDpiY / 72;
    }
  }
  if (w <= 0 || h <= 0) return;
  CRect group, paper, separator;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PRINT_PREVIEW_GROUP), &group);
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PRINT_PAPER_LABEL), &paper);
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PRINT_SEPARATOR), &separator);
  ScreenToClient(&group);
  ScreenToClient(&paper);
  ScreenToClient(&separator);
  // The sheet is fitted into the band between the paper label and the separator, with a 10-pixel
  // margin on each side scaled by DPI/96. The smaller of the two ratios is used, so the sheet fits
  // both ways. For example, a free height of 400, a group width of 300 and a sheet of 816×1056
  // give min(380/1056, 280/816), which is about 0.343.
  double freeHeight = separator.top - paper.bottom;
  double sx = s.PreviewDpiX / 96.0, sy = s.PreviewDpiY / 96.0;
  double zoom = std::min((freeHeight - 20 * sy) / h, (group.Width() - 20 * sx) / w);
  if (zoom <= 0) return;
  s.PreviewZoom = zoom;
  int width = static_cast<int>(w * zoom), height = static_cast<int>(h * zoom);
  // The preview is centred horizontally in the group box and vertically in the free band.
  int left = static_cast<int>(group.left + 10 * sx + (group.Width() - 20 * sx - width) / 2);
  int top = static_cast<int>(paper.bottom + 10 * sy + (freeHeight - 20 * sy - height) / 2);
  m_preview.MoveWindow(CRect(left, top, left + width, top + height), TRUE);
}

void CPrintDlg::UpdateSheetSize() {
  const CPrintSettings& s = *Settings;
  if (s.DpiX <= 0 || s.DpiY <= 0) return;
  // These are sheet sizes in inches (pixels divided by dpi). For a poster without tile zoom, they
  // cover the whole poster, less the overlaps.
  SheetHeightInches = static_cast<double>(s.PaperHeight) / s.DpiY;
  SheetWidthInches = static_cast<double>(s.PaperWidth) / s.DpiX;
  if (s.PageScaleType == 5 && !m_preview.IsTileZoomed()) {
    SheetHeightInches = SheetHeightInches * s.TilesDown - (s.TilesDown - 1) * s.Overlap;
    SheetWidthInches = SheetWidthInches * s.TilesAcross - (s.TilesAcross - 1) * s.Overlap;
  }
}

void CPrintDlg::OnPaint() {
  // BeginPaint and EndPaint validate the dialog's update region; the content itself is drawn by
  // the child controls.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
  if (!PrintersReady) return;
  // The preview is painted again only when the sheet it shows changed size: painting the dialog
  // must not keep asking for more paints.
  double height = SheetHeightInches, width = SheetWidthInches;
  UpdateSheetSize();
  if (height != SheetHeightInches || width != SheetWidthInches) m_preview.Invalidate(TRUE);
}

CString CPrintDlg::GetPageSizeText() {
  const CPrintSettings& s = *Settings;
  // The size shown is that of the first placement on the previewed sheet. A blank slot (PageIndex
  // -1) is skipped in favour of the next placement.
  const PagePlacement* p = s.GetPlacement(s.PreviewFirst);
  if (p != nullptr && p->PageIndex == -1) p = s.GetPlacement(s.PreviewFirst + 1);
  if (p == nullptr) return CString();
  float w = p->Width, h = p->Height;
  // When printing the view (PageRange 1), the view rectangle is measured instead of the page.
  if (s.PageRange == 1) {
    w = ViewRect.right - ViewRect.left;
    h = ViewRect.top - ViewRect.bottom;
  }
  // Each value is converted from unit 0 to unit 1 and shown with one decimal place, followed by
  // that unit's name.
  return FormatOneDecimal(ConvertUnit(w, 0, 1)) + L" x " + FormatOneDecimal(ConvertUnit(h, 0, 1)) + L" " + GetUnitName(1);
}

CString CPrintDlg::GetPaperSizeText() {
  const CPrintSettings& s = *Settings;
  if (s.DpiX <= 0 || s.DpiY <= 0) return CString();
  return FormatOneDecimal(static_cast<double>(s.PaperWidth) / s.DpiX) + L" x " +
         FormatOneDecimal(static_cast<double>(s.PaperHeight) / s.DpiY) + L" " + GetUnitName(1);
}

double CPrintDlg::GetPreviewScale() {
  const CPrintSettings& s = *Settings;
  // Without a core document, the custom scale factor is shown. Otherwise the scale is that of the
  // first real placement on the previewed sheet, or 0 when there is none.
  if (Holder->GetDocument() == nullptr) return s.CustomScale;
  const PagePlacement* p = s.GetPlacement(s.PreviewFirst);
  if (p != nullptr && p->PageIndex == -1) p = s.GetPlacement(s.PreviewFirst + 1);
  return p != nullptr ? p->Scale : 0;
}

void CPrintDlg::UpdateScaleText() {
  const CPrintSettings& s = *Settings;
  CString t;
  // The scale is formatted with two decimals, then trailing zeros and any bare point are trimmed.
  // For example, 1.25 gives "125.00", then "125", then "125%"; 0.875 gives "87.5%". The check for
  // a point keeps the zeros of a whole number from being cut.
  t.Format(L"%0.2lf", GetPreviewScale() * 100);
  if (t.Find(L'.') >= 0) {
    while (t.GetLength() > 0 && t[t.GetLength() - 1] == L'0') t = t.Left(t.GetLength() - 1);
    if (t.GetLength() > 0 && t[t.GetLength() - 1] == L'.') t = t.Left(t.GetLength() - 1);
  }
  t += L"%";
  SetDlgItemText(IDC_PRINT_SCALE, t);
  // In custom-scale (4) and poster (5) layouts, the size page shows the scale that ApplyPrintMode
  // put there, so it is not overwritten here.
  if (s.LayoutType != 4 && s.LayoutType != 5 && SizePage != nullptr) SizePage->SetScaleText(t + L"\r\n\r\n");
}

// ---- sheet navigation -------------------------------------------------------------------------------------

int CPrintDlg::GetLastSheetStart() const {
  const CPrintSettings& s = *Settings;
  // per is the number of placements on one sheet, at least 1. For example, per 4 with n 10 gives
  // 10 % 4 = 2, so the result is 8; n 8 gives 4 × (2 − 1) = 4. With n 0 the result is negative, so
  // Next stays disabled.
  int per = std::max(1, s.GetFacingCount(2)), n = s.GetPlacementCount();
  return per * (n % per == 0 ? n / per - 1 : n / per);
}

void CPrintDlg::UpdateSheetButtons() {
  const CPrintSettings& s = *Settings;
  // Both buttons are disabled when there are fewer than two placements.
  bool several = s.GetPlacementCount() > 1;
  EnableItem(IDC_PRINT_PREV_SHEET, several && s.PreviewFirst > 0);
  EnableItem(IDC_PRINT_NEXT_SHEET, several && s.PreviewFirst < GetLastSheetStart());
}

void CPrintDlg::OnNextSheet() {
  CPrintSettings& s = *Settings;
  // The sheet number follows the first placement, so that the two never part.
  if (s.PreviewFirst < GetLastSheetStart()) {
    // The first placement moves on by one sheet's worth of placements. The preview is refreshed
    // even when no move was made.
    s.PreviewFirst += std::max(1, s.GetFacingCount(2));
    s.PreviewSheet = s.PreviewSheet + 1;
  }
  RefreshPreview();
}

void CPrintDlg::OnPrevSheet() {
  CPrintSettings& s = *Settings;
  // Moving back is clamped at placement 0 and sheet 0.
  if (s.PreviewFirst >= 1) {
    s.PreviewFirst = std::max(0, s.PreviewFirst - std::max(1, s.GetFacingCount(2)));
    s.PreviewSheet = std::max(0, s.PreviewSheet - 1);
  }
  RefreshPreview();
}

LRESULT CPrintDlg::OnSliderMoved(WPARAM, LPARAM) {
  CPrintSettings& s = *Settings;
  int position = static_cast<int>(m_slider.SendMessage(TBM_GETPOS));
  // A position already shown is ignored, including the one RefreshPreview has just set. Otherwise
  // the first placement is the position times the placements per sheet: for example, position 3
  // with 4 per sheet gives 12.
  if (position == s.ShownSheet) return 0;
  s.PreviewFirst = position * std::max(1, s.GetFacingCount(2));
  s.PreviewSheet = position;
  RefreshPreview();
  return 0;
}

BOOL CPrintDlg::PreTranslateMessage(MSG* pMsg) {
  // PageUp and PageDown step through the sheets. The key is consumed even at either end, so it
  // never reaches the focused control.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT) && Settings != nullptr) {
    if (pMsg->wParam == VK_PRIOR && Settings->PreviewFirst > 0) OnPrevSheet();
    if (pMsg->wParam == VK_NEXT && Settings->PreviewFirst < GetLastSheetStart()) OnNextSheet();
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- the page-range text ----------------------------------------------------------------------------------

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The C library's reading of a decimal number: leading spaces skipped, up to the first other
// character; no digits give 0. Numbers beyond any page count are held at a value no document
// reaches, so that they never wrap into a valid page.
long ReadNumber(const wchar_t* text) {
  while (*text == L' ') ++text;
  long long n = 0;
  bool any = false;
  while (IsDigit(*text)) {
    any = true;
    // Once n reaches the cap, further digits are skipped, so the long long cannot overflow. Any
    // value over 2147483647 is then held at that value.
    if (n < 100000000000LL) n = n * 10 + (*text - L'0');
    ++text;
  }
  if (!any) return 0;
  return n > 0x7fffffffLL ? 0x7fffffffL : static_cast<long>(n);
}

// For example, a count of 12 gives "1-12".
CString WholeDocumentToken(int count) {
  CString t;
  t.Format(L"1-%ld", static_cast<long>(count));
  return t;
}

// 1 when the token names pages inside 1..count.
int TokenIsValid(const CString& token, int count) {
  // In a token with a dash, a is read from the start and stops at the dash, and b is read after
  // the dash. c counts the pages in either direction: "7-3" gives 5. A part with no digits reads
  // as 0 and fails.
  int dash = token.Find(L'-');
  if (dash < 0) {
    long n = ReadNumber(token);
    return n >= 1 && n <= count ? 1 : 0;
  }
  long a = ReadNumber(static_cast<const wchar_t*>(token));
  long b = ReadNumber(static_cast<const wchar_t*>(token) + dash + 1);
  // The difference is taken in long long, so two numbers held at the cap cannot overflow when
  // subtracted.
  long long c = std::llabs(static_cast<long long>(b) - a) + 1;
  if (c < 1 || a < 1 || b < 1) return 0;
  if (c > count || b > count || a > count) return 0;
  return 1;
}

}  // namespace

int CPrintDlg::IsRangeTextWellFormed(const CString& text) const {
  // Only range text (PageRange 3) is checked; every other page choice accepts any text. Empty
  // text, a leading dash or comma, and a trailing dash are rejected. A trailing comma passes,
  // because SplitRangeText drops it.
  if (Settings->PageRange != 3) return 1;
  int n = text.GetLength();
  if (n == 0 || text[0] == L'-' || text[0] == L',' || text[n - 1] == L'-') return 0;
  for (int i = 0; i < n; ++i) {
    wchar_t c = text[i];
    if (!IsDigit(c) && c != L',' && c != L'-' && c != L' ') return 0;
  }
  // Every inner comma or dash needs a digit or space on both sides. So "1--3", "1,,3" and "1,-3"
  // fail, while "1 - 3, 5" passes.
  for (int i = 1; i + 1 < n; ++i) {
    wchar_t c = text[i];
    if (c != L',' && c != L'-') continue;
    auto fits = [](wchar_t d) { return IsDigit(d) || d == L' '; };
    if (!fits(text[i - 1]) || !fits(text[i + 1])) return 0;
  }
  return 1;
}

int CPrintDlg::SplitRangeText(const CString& text, std::vector<CString>& tokens) const {
  // Badly formed text becomes a single whole-document token and the function returns 0.
  // Well-formed text is split at commas, keeping spaces, which ReadNumber skips. For example,
  // "1-3,5," gives "1-3" and "5".
  if (!IsRangeTextWellFormed(text)) {
    tokens.push_back(WholeDocumentToken(Settings->PageCount));
    return 0;
  }
  int start = 0;
  for (int i = 0; i <= text.GetLength(); ++i) {
    if (i < text.GetLength() && text[i] != L',') continue;
    // A trailing comma adds nothing.
    if (!(i == text.GetLength() && start == i && i > 0)) tokens.push_back(text.Mid(start, i - start));
    start = i + 1;
  }
  return 1;
}

int CPrintDlg::ValidateRangeText(const CString& text) const {
  std::vector<CString> tokens;
  // The result is 1 only when the text is well formed and every token lies within 1 to PageCount.
  if (!SplitRangeText(text, tokens)) return 0;
  for (const CString& t : tokens)
    if (!TokenIsValid(t, Settings->PageCount)) return 0;
  return 1;
}

int CPrintDlg::NormaliseRangeTokens(std::vector<CString>& tokens) const {
  for (const CString& t : tokens) {
    // A single bad token replaces the whole list. For example, "2,99" in a 10-page document
    // becomes "1-10".
    if (!TokenIsValid(t, Settings->PageCount)) {
      tokens.assign(1, WholeDocumentToken(Settings->PageCount));
      return 0;
    }
  }
  return 1;
}

// Placements are appended in token order with 0-based page indexes, and duplicates are kept. For
// example, "2,4-6" gives 1, 3, 4, 5, and "5-3" gives 4, 3, 2. A single number out of range becomes
// page 0, and a range out of range becomes the whole document.
void CPrintDlg::FillPlacementsFromTokens(const std::vector<CString>& tokens) {
  CPrintSettings& s = *Settings;
  int n = s.PageCount;
  s.ClearPlacements();
  for (const CString& t : tokens) {
    int dash = t.Find(L'-');
    if (dash < 0) {
      long index = ReadNumber(t) - 1;
      if (index < 0 || index > n - 1) index = 0;
      s.AppendPlacement(static_cast<int>(index));
      continue;
    }
    long from = ReadNumber(static_cast<const wchar_t*>(t)) - 1;
    long to = ReadNumber(static_cast<const wchar_t*>(t) + dash + 1) - 1;
    if (from < 0 || from > n - 1 || to < 0 || to > n - 1) {
      from = 0;
      to = n - 1;
    }
    if (to >= from)
      for (long i = from; i <= to; ++i) s.AppendPlacement(static_cast<int>(i));
    else
      for (long i = from; i >= to; --i) s.AppendPlacement(static_cast<int>(i));
  }
}

void CPrintDlg::OnRangeTextChange() {
  CPrintSettings& s = *Settings;
  // UpdateData copies the edit's text into RangeText first. The placements are rebuilt even from
  // badly formed text, which becomes the whole document, and the preview then goes back to its
  // first sheet under the current mode.
  UpdateData(TRUE);
  if (s.PageRange != 3) return;
  std::vector<CString> tokens;
  SplitRangeText(RangeText, tokens);
  NormaliseRangeTokens(tokens);
  FillPlacementsFromTokens(tokens);
  ReversePending = 1;
  s.PreviewSheet = 0;
  s.PreviewFirst = 0;
  ApplyPrintMode();
}
