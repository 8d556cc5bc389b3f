/*
 * Prints without the dialog. PrepareRun takes the preview DPI from the screen, picks a printer and
 * opens its device context, fills an empty placement list with every page, and hands over to
 * Prepare. Prepare adjusts the printer's DEVMODE for booklets and takes copies and collation from
 * it unless they were given. It then runs the shared layout steps in a fixed order, fitting poster
 * tiles per placement, and refuses a layout with no placements or no printable area. Run prints on
 * the caller's thread; RunWithProgress leaves the print to the progress dialog's worker and reads
 * ThreadResult afterwards.
 */
#include "print/DirectPrintJob.h"

#include <algorithm>
#include <cmath>

#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintProgressDlg.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"

CDirectPrintJob::CDirectPrintJob() = default;

CDirectPrintJob::~CDirectPrintJob() = default;

// Uses the DEVMODE copy count only when DM_COPIES marks it valid; a missing printer, DEVMODE or
// flag gives 1 copy.
void CDirectPrintJob::TakeCopiesFromPrinter(const CString& printer) {
  CPrinterEntry* entry = Printers->GetPrinterEntry(printer);
  const DEVMODEW* mode = entry ? entry->devMode : nullptr;
  Settings->Copies = mode != nullptr && (mode->dmFields & DM_COPIES) ? mode->dmCopies : 1;
}

// A missing printer or DEVMODE, or no DM_COLLATE flag, turns collation off; a dmCollate other than
// 0 or 1 leaves Settings->Collate as it was.
void CDirectPrintJob::TakeCollateFromPrinter(const CString& printer) {
  CPrinterEntry* entry = Printers->GetPrinterEntry(printer);
  const DEVMODEW* mode = entry ? entry->devMode : nullptr;
  if (mode == nullptr || !(mode->dmFields & DM_COLLATE)) {
    Settings->Collate = 0;
  } else if (mode->dmCollate == 1) {
    Settings->Collate = 1;
  } else if (mode->dmCollate == 0) {
    Settings->Collate = 0;
  }
}

int CDirectPrintJob::FitPosterTiles(PagePlacement* p, const CString& printer) {
  CPrintSettings& s = *Settings;
  // Both conversions below divide by the printer DPI, so a printer without a resolution fails the
  // placement.
  if (s.DpiX <= 0 || s.DpiY <= 0) return 0;
  // Printer lengths become preview pixels in single precision, truncated.
  auto toPreviewX = [&](int length) { return static_cast<int>(static_cast<float>(length) / s.DpiX * s.PreviewDpiX); };
  auto toPreviewY = [&](int length) { return static_cast<int>(static_cast<float>(length) / s.DpiY * s.PreviewDpiY); };
  // The offsets are margins on each side of the paper, so twice each offset is taken off the room.
  int ox = 2 * toPreviewX(s.OffsetX), oy = 2 * toPreviewY(s.OffsetY);
  int pw = PointsToPixels(p->Width, s.PreviewDpiX), ph = PointsToPixels(p->Height, s.PreviewDpiY);
  int sw = static_cast<int>(pw * s.CustomScale), sh = static_cast<int>(ph * s.CustomScale);
  int PW = toPreviewX(s.PaperWidth), PH = toPreviewY(s.PaperHeight);
  // The stored overlap is taken as a length in points here.
  int vx = PointsToPixels(static_cast<float>(s.Overlap), s.PreviewDpiX);
  int vy = PointsToPixels(static_cast<float>(s.Overlap), s.PreviewDpiY);
  // Cut marks or labels reserve 0.4 times the preview DPI on each axis, e.g. 96 DPI gives 38
  // pixels (38.4 truncated); without them nothing is reserved.
  int g = s.CutMarks || s.Labels ? 1 : 0;
  int mx = static_cast<int>(s.PreviewDpiX * 0.2f * 2 * g), my = static_cast<int>(s.PreviewDpiY * 0.2f * 2 * g);
  // Tile counts for a paper of width a and height b; false when a tile would hold nothing.
  auto counts = [&](int a, int b, int* across, int* down) {
    double spanX, spanY, roomX, roomY;
    // When the scaled page is larger than the overlap, tiles repeat the overlap; e.g. sw 1000, vx
    // 20, a 500, ox 10, mx 0 gives span 980, room 470 and ceil(980 / 470) = 3 tiles across.
    if (sw > vx && sh > vy) {
      spanX = sw - vx, spanY = sh - vy, roomX = a - ox - mx - vx, roomY = b - oy - my - vy;
    } else {
      spanX = sw, spanY = sh, roomX = a - ox - mx, roomY = b - oy - my;
    }
    if (roomX <= 0 || roomY <= 0) return false;
    double x = std::ceil(spanX / roomX), y = std::ceil(spanY / roomY);
    if (x * y > kMaxPosterSheets) return false;
    *across = static_cast<int>(x);
    *down = static_cast<int>(y);
    return true;
  };
  // A page that already fits the paper keeps its unscaled size and is marked untiled, so counts
  // yields 1 by 1.
  if (s.TileOnlyLarge && pw <= PW && ph <= PH) {
    sw = pw, sh = ph;
    p->Tiled = 0;
  }
  int across = 0, down = 0;
  if (!counts(PW, PH, &across, &down)) return 0;
  // The turned paper is tried by swapping width and height and is kept only when it needs strictly
  // fewer sheets; then the DEVMODE orientation flips between portrait and landscape and the device
  // context is reopened, so the device metrics describe the turned paper.
  if (s.AutoRotate) {
    if (s.TileOnlyLarge && pw <= PH && ph <= PW) {
      sw = pw, sh = ph;
      p->Tiled = 0;
    }
    int turnedAcross = 0, turnedDown = 0;
    if (counts(PH, PW, &turnedAcross, &turnedDown) && turnedAcross * turnedDown < across * down) {
      across = turnedAcross;
      down = turnedDown;
      CPrinterEntry* entry = Printers->GetPrinterEntry(printer);
      if (entry != nullptr && entry->devMode != nullptr) {
        entry->devMode->dmOrientation = static_cast<short>(entry->devMode->dmOrientation == 1 ? 2 : 1);
        entry->devMode->dmFields |= DM_ORIENTATION;
      }
      PrinterDC = Printers->CreatePrinterDC(printer, -1, 7);
      if (PrinterDC == nullptr) return 0;
      ReadDeviceMetrics(PrinterDC->GetSafeHdc());
    }
  }
  // A zero-sized page gives a ceil of 0 tiles, which is raised to 1.
  across = std::max(across, 1);
  down = std::max(down, 1);
  s.TilesDown = down;
  s.TilesAcross = across;
  p->TilesAcross = across;
  p->TilesDown = down;
  return 1;
}

int CDirectPrintJob::Prepare(const CString& printer) {
  CPrintSettings& s = *Settings;
  CPrinterEntry* entry = Printers->GetPrinterEntry(printer);
  // For a booklet, DEVMODE is set to landscape, or portrait for custom paper wider than long, with
  // short-edge duplex for BookletSubset 0 and simplex otherwise, and each sheet holds two pages
  // side by side.
  if (s.LayoutType == 6) {
    if (entry == nullptr) return 0;
    s.PageOrder = 0;
    s.MultiPage = 1;
    if (DEVMODEW* mode = entry->devMode) {
      bool wideCustom = mode->dmPaperSize == DMPAPER_USER && mode->dmPaperWidth > mode->dmPaperLength;
      mode->dmOrientation = static_cast<short>(wideCustom ? 1 : 2);
      mode->dmDuplex = static_cast<short>(s.BookletSubset == 0 ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX);
      mode->dmFields |= DM_ORIENTATION | DM_DUPLEX;
      s.Duplex = mode->dmDuplex;
    }
    // The DEVMODE was just changed, so the device context is reopened and the metrics are reread
    // before the booklet is built.
    PrinterDC = Printers->CreatePrinterDC(printer, -1, 7);
    if (PrinterDC == nullptr) return 0;
    ReadDeviceMetrics(PrinterDC->GetSafeHdc());
    s.VertFacingCount = 1;
    s.HorzFacingCount = 2;
    BuildBooklet(2);
  }
  if (!s.CopiesGiven) TakeCopiesFromPrinter(printer);
  if (!s.CollateGiven) TakeCollateFromPrinter(printer);
  // The layout steps run in this order: filtering, sheet assignment, rotation, then poster tiles
  // and scales.
  FilterPlacements();
  AssignSheets();
  AutoRotatePlacements();
  if (s.LayoutType == 5) {
    // Placements with PageIndex -1 are skipped; one poster page that does not fit aborts the whole
    // job.
    for (PagePlacement* p : s.Placements)
      if (p->PageIndex != -1 && !FitPosterTiles(p, printer)) return 0;
  }
  ComputeScales();
  // Nothing to print: no spooler document is started for it.
  if (s.Placements.empty()) return 0;
  // A paper without a printable area leaves nothing to print on.
  if (s.DpiX <= 0 || s.DpiY <= 0 || s.PaperWidth - 2 * s.OffsetX <= 0 || s.PaperHeight - 2 * s.OffsetY <= 0) return 0;
  return 1;
}

int CDirectPrintJob::PrepareRun() {
  CPrintSettings& s = *Settings;
  // Without a screen DC the preview DPI keeps its earlier values.
  if (HDC screen = ::GetDC(nullptr)) {
    s.PreviewDpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    s.PreviewDpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
  }
  // A failed refresh only shows the error; the job goes on with the printers already known.
  if (!Printers->RefreshPrinters()) ShowLastError();
  CString name = Printers->GetSelectedPrinter();
  if (name.IsEmpty() && Document != nullptr) name = Document->GetPrinterName();
  if (name.IsEmpty()) name = Printers->GetDefaultPrinterName();
  PrinterDC = Printers->CreatePrinterDC(name, -1, 7);
  if (PrinterDC == nullptr) return 0;
  ReadDeviceMetrics(PrinterDC->GetSafeHdc());

  // Nobody chose pages: every page prints, as the Print dialog would start.
  if (s.Placements.empty())
    for (int i = 0; i < Holder->GetPageCount(); ++i) s.AppendPlacement(i);
  // The list was just made by the caller: reverse it once when asked to (the Print dialog marks
  // this each time it rebuilds the list).
  ReversePending = 1;
  if (!Prepare(name)) return 0;
  // Standalone is set only once Prepare has succeeded.
  Standalone = 1;
  return 1;
}

int CDirectPrintJob::Run() {
  if (!PrepareRun()) return 0;
  return PrintPages(PrinterDC->GetSafeHdc(), Settings->Copies, Settings->Collate);
}

int CDirectPrintJob::RunWithProgress(CWnd* parent) {
  if (!PrepareRun()) return 0;
  // Cleared so a result left from an earlier run is not reported.
  ThreadResult = 0;
  {
    // The dialog is scoped so that it is destroyed before ThreadResult is read.
    CPrintProgressDlg progress(this, parent);
    progress.DoModal();
  }
  // The worker has ended with the progress dialog.
  if (!ThreadResult) ShowSpoolerFailure();
  return ThreadResult;
}
