// The print job: the layout of pages on sheets (PrintLayout.cpp) and the printing of the prepared
// sheets through the Windows spooler (PrintJob.cpp), page by page through the core, either straight
// onto the printer or into bitmap bands of at most 1024 rows, with the spooler's job state polled,
// a cancel flag watched between steps and progress reported.
//
// The Print dialog derives from the job (its preview and print engine), and so does the direct
// print. A job is bound to a session's settings, document holder, printers and print document
// before each use, prepared by its owner in this order:
//   BuildBooklet (booklets only), FilterPlacements, AssignSheets, AutoRotatePlacements, poster
//   tiles (the owner's routine), ComputeScales;
// and printed once per PrintPages.
//
// Sheet geometry is in printer pixels with the origin at the top-left corner of the printable
// area; page sizes are points. The page rotation the holder reads from the core is in quarter
// turns.
#pragma once
#include <windows.h>

#include <atomic>

#include "classlib/CDC.h"
#include "classlib/CRect.h"
#include "classlib/CString.h"
#include "document/FloatRect.h"
#include "qndcore/QndCore.h"

class CPrintDocHolder;
class CPrintSettings;
class CPrinterManager;
class IQndEdt_PrintDocument;
struct CPrinterEntry;
struct PagePlacement;
class CPageRenderRecord;

// Receives the job's reports; every operation may be called from the job's worker thread.
class IQndEdt_PrintProgress {
 public:
  // A sheet (0-based) of the total is done.
  virtual void OnPageProgress(int done, int total) = 0;
  // A band (1-based) of a page rendered through bitmaps is done.
  virtual void OnFlattenProgress(int band, int bands) = 0;
  virtual void OnFinished() = 0;
  // kind 1: the page (index) printed blank because it could not be rendered.
  virtual void OnStatus(int kind, int value) = 0;

 protected:
  ~IQndEdt_PrintProgress() = default;
};

// OnStatus kinds.
enum { kPrintStatusPageFailed = 1 };

class CPrintJob {
 public:
  CPrintJob();
  virtual ~CPrintJob();
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  IQndEdt_PrintProgress* Progress = nullptr;
  CDC* PrinterDC = nullptr;  // the chosen printer's device context; its owner's
  int LastJobStatus = 0;
  int Standalone = 0;        // 1: the printer entry is looked up by name (the direct print)
  int ReversePending = 0;
  std::atomic<int> Cancel{0};
  CPrintSettings* Settings = nullptr;
  CPrintDocHolder* Holder = nullptr;
  CPrinterManager* Printers = nullptr;
  IQndEdt_PrintDocument* Document = nullptr;
  CFloatRect ViewRect;       // the print document's current view, page space
  int ViewPage = -1;
  int RecordLastLayout = 0;  // the Print dialog's own flag
  // Pages whose render failed (they printed blank) during the last PrintPages.
  int FailedPages = 0;
  // What the last PrintThreadProc returned.
  std::atomic<int> ThreadResult{0};
  // The spooler's error of the last PrintPages (0 when the spooler took the whole document).
  DWORD SpoolerError = 0;

  // Binds the job to a session's parts; returns the holder's core document.
  IQndCore_Document* Bind(CPrintSettings* settings, CPrintDocHolder* holder, CPrinterManager* printers,
                          IQndEdt_PrintDocument* document);
  // The worker thread's entry (the job as parameter): 1 when PrintPages succeeded.
  static UINT PrintThreadProc(LPVOID job);
  // 1 when the spooler document was started and every page started and rendered.
  int PrintPages(HDC dc, int copies, int collate);
  // 0 when the holder has no page for the index.
  int RenderPlacement(IQndCore_WindowsDevice* device, const CRect& rect, int pageIndex, int rotation);
  // Nonzero when the spooler reports the job in error, being deleted or deleted.
  int PollJobStatus(int jobId);
  void ReadPrinterMetrics(CDC* dc, int placement);
  // The system's text for the last error, when there is one.
  static void ShowLastError();
  // When the spooler did not take the last PrintPages' document: a message naming the printer,
  // saying what to do, with the system's text for the error. On the interface thread, once the
  // worker has ended.
  void ShowSpoolerFailure();

  // ---- layout (PrintLayout.cpp) ----
  void BuildBooklet(int orientation);
  // 0 when nothing is left to show.
  int FilterPlacements();
  void ReverseSheets();
  void AssignSheets();
  void AutoRotatePlacements();
  void ComputeScales();
  int CountSheets();
  int GetSheetIndex(int placement) const;
  int GetColumn(int placement) const;
  int GetRow(int placement) const;
  CSize GetCellSize(int sheet) const;
  CSize GetGapTotals() const;
  CPoint GetCenterOffset(int sheet) const;
  CRect GetPlacementRect(int placement, int tile) const;
  CRect GetTileContentRect(int placement, int tile) const;
  CPoint GetPosterOffset(int placement) const;
  CRect GetViewRect() const;
  CRect GetViewClipRect() const;
  double GetFitScale(const PagePlacement* placement) const;
  double GetViewFitScale() const;
  int MatchPaper(const CString& printer, int page);
  static float ConvertUnit(float value, int from, int to);
  static int PointsToPixels(float points, int resolution);
  void ReleasePageIfLast(int page, int placement);

  // ---- marks (PrintMarks.cpp) ----
  void DrawPageBorder(const CRect& rect);
  void DrawFrame(int left, int top, int right, int bottom, int width, COLORREF colour);
  void DrawCutMarks(const PagePlacement* placement, int tile);
  void DrawLabel(int column, int row, int index, const CString& path);

  // ---- annotations (PrintAnnots.cpp) ----
  // Adds the page's printable annotations to the context (widgets last); the list is kept in the
  // record and released with it.
  void AddAnnotations(CPageRenderRecord* record, IQndCore_Page* page, IQndCore_RenderContext* context,
                      IQndCore_Matrix* matrix);
  // By the core's annotation type code.
  int ShouldPrintAnnot(IQndCore_Annot* annot, int type);
  static int ShouldPrintAnnotType(int type, int printWhat);

 protected:
  // The six printer metrics of the settings from the device context.
  void ReadDeviceMetrics(HDC dc);
  // The printer entry a print uses when the job is not standalone: the Print dialog's selected
  // printer; here the printer manager's selected one.
  virtual CPrinterEntry* GetDialogPrinterEntry();

 private:
  int PrintGridSheet(int sheet, int sheets, IQndCore_WindowsDevice* device);
  int PrintTileSheet(int tile, int tiles, IQndCore_WindowsDevice* device);
  // One render of the page (step 6 of RenderPlacement); band is null when the page goes straight
  // onto the printer. Returns the renderer's last status.
  int RenderOnce(CPageRenderRecord* record, IQndCore_WindowsDevice* device, const CRect& rect, int rotation,
                 IQndCore_Bitmap* band, int offset, bool transparent);
  // Resets the printer's device context with the paper the page needs (paper per page).
  void ApplyPaperForPage(HDC dc, const PagePlacement* placement, int collate, const CString& printer,
                         CPrinterEntry* entry, int k);
  void NoteFailedPage(int page);

  HDC m_dc = nullptr;        // the device context PrintPages draws on
  CString m_printerName;     // the printer PrintPages prints to
  bool m_lastCopy = true;    // pages are released from the cache during the last copy only
};

// A print text by number, from the language section "QndPDFEdt".
CString GetPrintText(UINT id);
// The system's text for an error code; empty for 0 or an unknown code.
CString SystemErrorText(DWORD error);
