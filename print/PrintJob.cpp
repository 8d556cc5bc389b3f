// Printing the prepared sheets: the spooler document, the sheets of each copy, and every placed
// page rendered through the core onto the printer, straight or in bitmap bands.
#include "print/PrintJob.h"

#include <winspool.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintAnnots.h"
#include "print/PrintPause.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"
#include "resources/resource.h"

namespace {

// Bitmap printing works in bands of at most this many device rows.
constexpr int kMaxBandRows = 1024;
// Every render step of the core's progressive renderer.
constexpr uint32_t kRenderStepMs = 70;
// What the job asks of every render: printing (annotations by their Print flag).
constexpr uint32_t kPrintRenderFlags = 0x80000008u;

// These are the Multiple (3) and Booklet (6) layouts. Each of their sheets is printed by
// PrintGridSheet as one printer page holding several placements.
bool IsGridLayout(int layoutType) { return layoutType == 3 || layoutType == 6; }

// The file name with extension of a path.
CString FileNameOf(const CString& path) {
  // The later of the two separators is used: "C:\a/b.pdf" gives "b.pdf". A path with no separator
  // is returned whole.
  int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return slash >= 0 ? path.Mid(slash + 1) : path;
}

// Releases what a band's render left in the record, keeping the target device and bitmap.
void ReleaseBandRender(CPageRenderRecord* record) {
  // Each pointer is set to null after release, so the next band's RenderOnce starts with none, and
  // a second release of the same object cannot happen.
  if (record->Renderer) record->Renderer->Release();
  record->Renderer = nullptr;
  if (record->Context) record->Context->Release();
  record->Context = nullptr;
  ReleaseAnnotList(record->AnnotList);
  record->AnnotList = nullptr;
}

}  // namespace

CString GetPrintText(UINT id) { return GetLangString("QndPDFEdt", id); }

CString SystemErrorText(DWORD error) {
  CString result;
  // Error 0 gives empty text. FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer,
  // which is freed with LocalFree. A code the system does not know leaves text null, and the
  // result stays empty.
  if (error == 0) return result;
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (text != nullptr) {
    result = text;
    ::LocalFree(text);
  }
  return result;
}

CPrintJob::CPrintJob() = default;

CPrintJob::~CPrintJob() = default;

IQndCore_Document* CPrintJob::Bind(CPrintSettings* settings, CPrintDocHolder* holder, CPrinterManager* printers,
                                   IQndEdt_PrintDocument* document) {
  // Each job starts with no DC, no failed pages, no cancel request and no status seen. The page
  // and rectangle of the document's view are taken now, for printing the current view.
  PrinterDC = nullptr;
  LastJobStatus = 0;
  ReversePending = 0;
  Cancel = 0;
  RecordLastLayout = 1;
  FailedPages = 0;
  Settings = settings;
  Holder = holder;
  Printers = printers;
  Document = document;
  if (document != nullptr) {
    ViewPage = document->GetCurrentPage();
    ViewRect = document->GetPageRect(ViewPage);
  } else {
    ViewRect.SetEmpty();
    ViewPage = 0;
  }
  return holder ? holder->GetDocument() : nullptr;
}

UINT CPrintJob::PrintThreadProc(LPVOID param) {
  CPrintJob* job = static_cast<CPrintJob*>(param);
  if (job == nullptr) return 0;
  // A null PrinterDC makes PrintPages fail before any document is started. The thread's exit code
  // is 1 on success.
  HDC dc = job->PrinterDC ? job->PrinterDC->GetSafeHdc() : nullptr;
  // A failure is told by the thread that ran the progress dialog once the worker has ended
  // (ShowSpoolerFailure): a message box of this thread would belong to no window, and the
  // interface would wait, unpainted, until it was closed.
  job->ThreadResult = job->PrintPages(dc, job->Settings->Copies, job->Settings->Collate);
  return job->ThreadResult ? 1 : 0;
}

void CPrintJob::ShowLastError() {
  CString text = SystemErrorText(::GetLastError());
  if (!text.IsEmpty()) AfxMessageBox(text, MB_ICONINFORMATION);
}

void CPrintJob::ShowSpoolerFailure() {
  if (SpoolerError == 0) return;
  // The printer the job went to: the spooler may have lost it (removed while the program ran),
  // and its own text ("Invalid handle.") names neither the printer nor a way on.
  CString printer = m_printerName;
  // The printer is the one the job used, then the manager's selected printer, then the print
  // document's printer.
  if (printer.IsEmpty() && Printers != nullptr) printer = Printers->GetSelectedPrinter();
  if (printer.IsEmpty() && Document != nullptr) printer = Document->GetPrinterName();
  CString text;
  text.Format(GetPrintText(IDS_PRINT_PRINTER_FAILED), static_cast<LPCWSTR>(printer));
  CString detail = SystemErrorText(SpoolerError);
  // System texts can end in a line break, so it is trimmed before being joined to the message.
  detail.TrimRight();
  if (!detail.IsEmpty()) text += L"\n\n" + detail;
  AfxMessageBox(text, MB_ICONWARNING);
}

CPrinterEntry* CPrintJob::GetDialogPrinterEntry() {
  // This is the base choice; the dialog overrides it with the printer picked in its combo box.
  if (Printers == nullptr) return nullptr;
  return Printers->GetPrinterEntry(Printers->GetSelectedPrinter());
}

void CPrintJob::ReadDeviceMetrics(HDC dc) {
  CPrintSettings& s = *Settings;
  // All of these are device pixels. The physical size includes the margins that cannot be printed,
  // and the offsets are those margins' widths from the physical edge.
  s.DpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
  s.DpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
  s.PaperWidth = ::GetDeviceCaps(dc, PHYSICALWIDTH);
  s.PaperHeight = ::GetDeviceCaps(dc, PHYSICALHEIGHT);
  s.OffsetX = ::GetDeviceCaps(dc, PHYSICALOFFSETX);
  s.OffsetY = ::GetDeviceCaps(dc, PHYSICALOFFSETY);
}

void CPrintJob::ReadPrinterMetrics(CDC* dc, int k) {
  CPrintSettings& s = *Settings;
  ReadDeviceMetrics(dc->GetSafeHdc());
  PagePlacement* p = s.GetPlacement(k);
  if (p == nullptr) return;
  // After the metrics are read again, placement k's scale is recomputed. Scale type 0 gives 1, and
  // types 1 and 2 give a fit scale, using the view fit when printing the view. Other scale types
  // keep their scale.
  if (s.PageScaleType == 0)
    p->Scale = 1;
  else if (s.PageScaleType == 1 || s.PageScaleType == 2)
    p->Scale = s.PageRange == 1 ? GetViewFitScale() : GetFitScale(p);
}

int CPrintJob::PollJobStatus(int jobId) {
  // The printer the job goes to; the print document's printer when the job has none of its own.
  CString name = m_printerName;
  if (name.IsEmpty() && Document != nullptr) name = Document->GetPrinterName();
  HANDLE printer = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(name.GetString()), &printer, nullptr) || printer == nullptr) return 0;
  DWORD needed = 0;
  DWORD status = 0;
  bool seen = false;
  ::GetJobW(printer, static_cast<DWORD>(jobId), 2, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> data(needed);
    if (::GetJobW(printer, static_cast<DWORD>(jobId), 2, data.data(), needed, &needed)) {
      status = reinterpret_cast<JOB_INFO_2W*>(data.data())->Status;
      seen = true;
    }
  }
  ::ClosePrinter(printer);
  // Only a change of status is examined. A status containing error, deleting or deleted stops the
  // job and is returned; LastJobStatus is then reset, so a later job starts fresh.
  if (!seen || static_cast<int>(status) == LastJobStatus) return 0;
  const DWORD stop = JOB_STATUS_ERROR | JOB_STATUS_DELETING | JOB_STATUS_DELETED;
  if (status & stop) {
    LastJobStatus = 0;
    return static_cast<int>(status);
  }
  LastJobStatus = static_cast<int>(status);
  return 0;
}

void CPrintJob::NoteFailedPage(int page) {
  // Each failure counts, and any count above 0 makes PrintPages return 0.
  ++FailedPages;
  if (Progress != nullptr) Progress->OnStatus(kPrintStatusPageFailed, page);
}

void CPrintJob::ApplyPaperForPage(HDC dc, const PagePlacement* p, int collate, const CString& printer,
                                  CPrinterEntry* entry, int k) {
  CString name;
  if (Document != nullptr && Printers != nullptr) name = Printers->GetSelectedPrinter();
  if (Standalone) name = printer;
  // The paper code comes from the holder, or from MatchPaper when the holder gives -1; -1 then
  // means no match. The DC is reset only when the code differs from the device mode's paper, so
  // consecutive pages on the same paper are not reset.
  if (!name.IsEmpty() && p->PageIndex >= 0) {
    int code = Holder->GetPaperCode(p->PageIndex);
    if (code == -1) code = MatchPaper(name, p->PageIndex);
    DEVMODEW* mode = entry ? entry->devMode : nullptr;
    if (mode != nullptr && code != -1 && mode->dmPaperSize != code) {
      mode->dmPaperSize = static_cast<short>(code);
      mode->dmFields |= DM_PAPERSIZE;
      mode->dmCollate = static_cast<short>(collate);
      ::ResetDCW(dc, mode);
    }
  }
  // The metrics are read again every time, so placement k's scale follows the paper now selected.
  // The wrapper is detached before it goes out of scope, so the DC stays the caller's.
  CDC wrapper;
  wrapper.Attach(dc);
  ReadPrinterMetrics(&wrapper, k);
  wrapper.Detach();
}

int CPrintJob::PrintPages(HDC hdc, int copies, int collate) {
  CPrintSettings& s = *Settings;
  // For each copy, the sheets are walked in turn. Grid layouts print one PrintGridSheet per sheet,
  // posters one PrintTileSheet per tile, and other layouts give each included placement its own
  // printer page. The result is 1 only if the spooler never failed and no page failed.
  Cancel = 0;
  FailedPages = 0;
  SpoolerError = 0;
  m_dc = hdc;
  m_printerName.Empty();
  ::SetLastError(0);
  CDC dc;
  dc.Attach(hdc);
  // This is the name the spooler queue shows for the job.
  CString docName = Holder->GetPath().IsEmpty() ? CString(L"Select a file first!") : FileNameOf(Holder->GetPath());
  DOCINFOW info = {};
  info.cbSize = sizeof(info);
  info.lpszDocName = docName;
  info.lpszOutput = s.PrintToFile ? L"FILE:" : nullptr;
  int jobId = hdc ? ::StartDocW(hdc, &info) : 0;
  int result = 0;
  DWORD spoolerError = 0;
  if (jobId <= 0) {
    spoolerError = ::GetLastError();
  } else {
    result = 1;
    // View printing (other than poster) clips the printer DC to the view. SelectClipRgn copies the
    // region, so it can be deleted straight away; the clip is widened back to the whole paper
    // after EndDoc.
    if (s.PageRange == 1 && s.LayoutType != 5) {
      CRect clip = GetViewClipRect();
      HRGN region = ::CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
      ::SelectClipRgn(hdc, region);
      ::DeleteObject(region);
    }
    CPrinterEntry* entry = nullptr;
    if (Standalone) {
      if (Document != nullptr) m_printerName = Document->GetPrinterName();
      if (m_printerName.IsEmpty()) m_printerName = Printers->GetSelectedPrinter();
      if (m_printerName.IsEmpty()) m_printerName = Printers->GetDefaultPrinterName();
      entry = Printers->GetPrinterEntry(m_printerName);
    } else {
      entry = GetDialogPrinterEntry();
      if (entry != nullptr) m_printerName = entry->name;
    }
    // A core device is created only when a printer entry was found, and it is attached to the same
    // DC.
    IQndCore_WindowsDevice* device = entry ? DERIR_CreateWindowsDevice() : nullptr;
    if (device == nullptr || !device->Attach(hdc, 0, 0, 2)) {
      // No printer entry for the resolved name (or no core device): nothing can be printed.
      result = 0;
    } else {
      bool stop = false;
      for (int copy = 0; copy < copies && !stop; ++copy) {
        // ReleasePageIfLast is called only on the last copy, because earlier copies still need the
        // pages.
        m_lastCopy = copy == copies - 1;
        int sheets = CountSheets();
        int n = s.GetPlacementCount();
        for (int j = 0; j < sheets && !stop; ++j) {
          // Cancel is checked before each sheet. Grid and poster printing opened the core document
          // at sheet 0, so it is closed here.
          if (Cancel) {
            if (IsGridLayout(s.LayoutType) || s.PageScaleType == 5) device->EndDoc();
            stop = true;
            break;
          }
          try {
            if (IsGridLayout(s.LayoutType)) {
              if (PrintGridSheet(j, sheets, device) <= 0) {
                result = 0;
                spoolerError = ::GetLastError();
                stop = true;
                break;
              }
            } else if (s.PageScaleType == 5) {
              if (PrintTileSheet(j, sheets, device) <= 0) {
                result = 0;
                spoolerError = ::GetLastError();
                stop = true;
                break;
              }
            } else {
              // Only placements that are on sheet j and included are printed. With MultiPage 0,
              // the loop stops after the first page printed for the sheet.
              for (int k = 0; k < n && !Cancel; ++k) {
                PagePlacement* p = s.GetPlacement(k);
                if (p->Sheet != j || !p->Included) continue;
                if (s.GetPaperSizeByPage()) ApplyPaperForPage(hdc, p, collate, m_printerName, entry, k);
                if (::StartPage(hdc) < 1) {
                  result = 0;
                  spoolerError = ::GetLastError();
                  stop = true;
                  break;
                }
                if (j == 0) device->BeginDoc();
                CRect rect = GetPlacementRect(k, -1);
                // RenderPlacement returns 0 only when the holder has no page. Blank slots (-1) are
                // never counted as failed.
                if (!RenderPlacement(device, rect, p->PageIndex, p->Rotation) && p->PageIndex >= 0)
                  NoteFailedPage(p->PageIndex);
                if (Cancel) {
                  device->EndDoc();
                  ::EndPage(hdc);
                  stop = true;
                  break;
                }
                DrawPageBorder(rect);
                if (j == sheets - 1) device->EndDoc();
                ::EndPage(hdc);
                if (m_lastCopy && p->PageIndex >= 0) ReleasePageIfLast(p->PageIndex, k);
                if (s.MultiPage == 0) break;
              }
              if (stop) break;
            }
            // The spooler status is polled after every sheet, and an error or a deletion of the
            // job stops printing.
            if (PollJobStatus(jobId)) {
              device->EndDoc();
              stop = true;
              break;
            }
            if (Progress != nullptr) Progress->OnPageProgress(j, sheets);
          } catch (...) {
            if (Progress != nullptr) Progress->OnPageProgress(sheets - 1, sheets);
            stop = true;
            break;
          }
        }
      }
    }
    // EndDoc runs whenever StartDoc succeeded, even after a cancel. Its failure replaces the error
    // only when nothing had failed before.
    if (::EndDoc(hdc) <= 0 && result) {
      result = 0;
      spoolerError = ::GetLastError();
    }
    if (device != nullptr) device->Release();
    if (s.PageRange == 1) {
      HRGN region = ::CreateRectRgn(0, 0, s.PaperWidth, s.PaperHeight);
      ::SelectClipRgn(hdc, region);
      ::DeleteObject(region);
    }
  }
  dc.Detach();
  m_dc = nullptr;
  if (FailedPages > 0) result = 0;
  if (Progress != nullptr) Progress->OnFinished();
  // A page that printed blank is reported through the progress and the result; only a spooler
  // failure leaves a system error for the caller to show.
  SpoolerError = spoolerError;
  ::SetLastError(spoolerError);
  return result;
}

int CPrintJob::PrintGridSheet(int sheet, int sheets, IQndCore_WindowsDevice* device) {
  CPrintSettings& s = *Settings;
  // A StartPage value of 0 or less is returned as it is, so the caller reads the last error. The
  // core document is opened at sheet 0 and closed at the last sheet; blank slots are skipped.
  int started = ::StartPage(m_dc);
  if (started <= 0) return started;
  if (sheet == 0) device->BeginDoc();
  device->BeginPage();
  for (int k = 0; k < s.GetPlacementCount() && !Cancel; ++k) {
    PagePlacement* p = s.GetPlacement(k);
    if (p->Sheet != sheet || !p->Included || p->PageIndex < 0) continue;
    CRect rect = GetPlacementRect(k, -1);
    if (!RenderPlacement(device, rect, p->PageIndex, p->Rotation)) NoteFailedPage(p->PageIndex);
    DrawPageBorder(rect);
    if (m_lastCopy) ReleasePageIfLast(p->PageIndex, k);
  }
  device->EndPage();
  if (sheet == sheets - 1) device->EndDoc();
  ::EndPage(m_dc);
  return 1;
}

int CPrintJob::PrintTileSheet(int tile, int tiles, IQndCore_WindowsDevice* device) {
  CPrintSettings& s = *Settings;
  int started = ::StartPage(m_dc);
  if (started <= 0) return started;
  if (tile == 0) device->BeginDoc();
  for (int i = 0; i < s.GetPlacementCount(); ++i) {
    PagePlacement* p = s.GetPlacement(i);
    if (!p->Included || p->PageIndex < 0) continue;
    // Tiles are numbered across the whole job. Each placement owns the tiles FirstTile to
    // FirstTile+count−1, and only the first placement owning this tile is printed. For example,
    // 2×3 tiles with FirstTile 6 own tiles 6 to 11; tile 9 is column 1, row 1.
    int count = std::max(1, p->TilesAcross) * std::max(1, p->TilesDown);
    if (tile < p->FirstTile || tile >= p->FirstTile + count) continue;
    CRect clip = GetPlacementRect(i, tile);
    // The whole page is rendered at its content rectangle, and the clip limits it to this tile.
    // SaveDC and RestoreDC undo the clip afterwards.
    int saved = ::SaveDC(m_dc);
    ::IntersectClipRect(m_dc, clip.left, clip.top, clip.right, clip.bottom);
    CRect content = GetTileContentRect(i, tile);
    if (!RenderPlacement(device, content, p->PageIndex, p->Rotation)) NoteFailedPage(p->PageIndex);
    DrawPageBorder(content);
    // Back to the whole paper for the marks.
    ::RestoreDC(m_dc, saved);
    int across = std::max(1, p->TilesAcross);
    DrawLabel((tile - p->FirstTile) % across, (tile - p->FirstTile) / across, i, Holder->GetPath());
    DrawCutMarks(p, tile);
    // The page is released after its last tile, and only on the last copy.
    if (m_lastCopy && tile == p->FirstTile + count - 1) ReleasePageIfLast(p->PageIndex, i);
    break;
  }
  if (tile == tiles - 1) device->EndDoc();
  ::EndPage(m_dc);
  return 1;
}

int CPrintJob::RenderPlacement(IQndCore_WindowsDevice* device, const CRect& rect, int pageIndex, int rotation) {
  CPrintSettings& s = *Settings;
  // The method returns 0 only when the holder has no page. A failed render (status 3) is recorded
  // here, and the method still returns 1. Grid sheets wrap their own pages, so BeginPage and
  // EndPage run here only outside grids.
  IQndCore_Page* page = Holder->GetPage(pageIndex);
  if (page == nullptr) return 0;
  page->PrepareRender();
  std::unique_ptr<CPageRenderRecord> record(new CPageRenderRecord);
  record->TargetDevice = device;
  record->Page = page;
  record->PageIndex = pageIndex;
  bool grid = IsGridLayout(s.LayoutType);
  bool transparent = page->HasTransparency() != 0;
  // Posters always render straight. Otherwise, a page with transparency or PrintAsImage set is
  // rendered to bitmap bands.
  bool bitmapMode = s.LayoutType != 5 && (transparent || s.PrintAsImage);
  int status = 2;
  if (bitmapMode) {
    if (!grid) device->BeginPage();
    int width, height;
    // In a grid, the band matches the placement. Otherwise it spans the paper width and the
    // printable height, that is, the paper height less the top and bottom offsets.
    if (grid) {
      width = rect.Width();
      height = rect.Height();
    } else {
      width = s.PaperWidth;
      height = s.PaperHeight - 2 * s.OffsetY;
      // The band starts at the printable area's edge: it reaches the page's far side only when it
      // also covers the space before the page.
      if (rect.Width() < width) width = rect.Width() + std::max<int>(0, rect.left);
      if (rect.Height() < height) height = rect.Height() + std::max<int>(0, rect.top);
    }
    if (width > 0 && height > 0) {
      // The band count is rounded up. For example, a height of 2500 gives bands of 1024, 1024 and
      // 452 rows. The last band of two or more gets a new bitmap of exactly its rows; a single
      // band is already sized by the min.
      int count = (height + kMaxBandRows - 1) / kMaxBandRows;
      int bandHeight = std::min(height, kMaxBandRows);
      IQndCore_Bitmap* band = DERIR_NewDIBitmap(transparent ? 2 : 0, width, bandHeight);
      int offset = 0;
      for (int i = 1; i <= count && !Cancel && band != nullptr; ++i) {
        int rows = std::min(kMaxBandRows, height - offset);
        if (i == count && count >= 2 && rows != kMaxBandRows) {
          band->Release();
          band = DERIR_NewDIBitmap(transparent ? 2 : 0, width, rows);
          if (band == nullptr) break;
        }
        int st = RenderOnce(record.get(), device, rect, rotation, band, offset, transparent);
        // A single failed band marks the whole page as failed.
        if (st == 3) status = 3;
        ReleaseBandRender(record.get());
        if (Progress != nullptr) Progress->OnFlattenProgress(i, count);
        offset += rows;
      }
      // A band bitmap that could not be created also marks the page as failed.
      if (band == nullptr) status = 3;
      if (band != nullptr) band->Release();
    }
  } else {
    if (!grid) device->BeginPage();
    status = RenderOnce(record.get(), device, rect, rotation, nullptr, 0, transparent);
  }
  if (!grid) device->EndPage();
  // The device belongs to PrintPages.
  record->TargetDevice = nullptr;
  record.reset();
  page->FinishRender();
  if (status == 3) NoteFailedPage(pageIndex);
  return 1;
}

int CPrintJob::RenderOnce(CPageRenderRecord* record, IQndCore_WindowsDevice* device, const CRect& rect, int rotation,
                          IQndCore_Bitmap* band, int offset, bool transparent) {
  CPrintSettings& s = *Settings;
  IQndCore_Page* page = record->Page;
  bool grid = IsGridLayout(s.LayoutType);
  page->PrepareRender();
  // The status starts at 3, so a missing matrix, context or renderer fails the render. A status of
  // 2 means done.
  QndCore_RenderOptions options = {s.Gray, 0xFFFFFF, 0, kPrintRenderFlags};
  device->SaveState();
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  int status = 3;
  if (matrix != nullptr) {
    int x = rect.left, y = rect.top;
    if (band != nullptr) {
      // For a band, the origin is shifted up by the rows already printed, so the band's rows land
      // in the bitmap. For example, the second grid band has offset 1024, giving y = −1024.
      x = grid ? 0 : rect.left;
      y = grid ? -offset : rect.top - offset;
    }
    page->GetDisplayMatrix(matrix, x, y, rect.Width(), rect.Height(), rotation);
    if (band == nullptr) {
      QndCore_Rect clip = {rect.left, rect.top, rect.right, rect.bottom};
      device->SetClipRect(&clip);
    }
    record->Context = DERIR_NewRenderContext();
    if (record->Context != nullptr) {
      // With PrintWhat 3, the page content is left out and only what AddAnnotations adds is
      // rendered.
      if (s.PrintWhat != 3) record->Context->AppendPage(page, matrix);
      AddAnnotations(record, page, record->Context, matrix);
      record->Renderer = DERIR_NewProgressiveRenderer();
    }
    if (record->Renderer != nullptr) {
      if (band != nullptr) {
        // The band is cleared before each pass, so the previous band's pixels do not show through.
        band->Clear(transparent ? 0 : 0xFFFFFFFF);
        IQndCore_RasterDevice* raster = DERIR_CreateVedaDevice();
        if (raster != nullptr && raster->Attach(band)) {
          if (!grid) {
            QndCore_Rect clip = {rect.left, 0, rect.left + rect.Width(), rect.top + rect.Height() + offset};
            raster->SetClipRect(&clip);
          }
          CPrintPause pause(kRenderStepMs);
          status = record->Renderer->Start(record->Context, raster, &options, &pause, 0);
          // The renderer works in steps of 70 ms until it finishes, fails or is cancelled. A
          // cancel leaves the status at whatever the last step returned.
          while (status != 2 && status != 3 && !Cancel) {
            CPrintPause step(kRenderStepMs);
            status = record->Renderer->Continue(&step);
          }
          device->SaveState();
          // A grid band is drawn at the placement's position. A full-width band is drawn at its
          // row offset, because its bitmap already includes rect.left.
          int drawX = grid ? rect.left : 0, drawY = grid ? rect.top + offset : offset;
          // A transparent band is copied onto a freshly cleared, opaque bitmap, so the printer
          // receives a flattened image.
          if (transparent) {
            IQndCore_Bitmap* flat = DERIR_NewDIBitmap(3, band->GetWidth(), band->GetHeight());
            if (flat != nullptr) {
              flat->Clear(0xFFFFFFFF);
              flat->TransferBitmap(0, 0, band->GetWidth(), band->GetHeight(), band, 0, 0);
              device->DrawBitmap(flat, drawX, drawY, 0);
              flat->Release();
            }
          } else {
            device->DrawBitmap(band, drawX, drawY, 0);
          }
          device->RestoreState(0);
        }
        if (raster != nullptr) raster->Release();
      } else {
        CPrintPause pause(kRenderStepMs);
        status = record->Renderer->StartOnDevice(record->Context, device, &options, &pause, 0);
        while (status != 2 && status != 3 && !Cancel) {
          CPrintPause step(kRenderStepMs);
          status = record->Renderer->Continue(&step);
        }
      }
    }
    matrix->Release();
  }
  // This restores the device state saved on entry.
  device->RestoreState(0);
  page->FinishRender();
  return status;
}
