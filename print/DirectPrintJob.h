// Printing without the Print dialog, on the caller's thread: the job picks the printer (the
// session's, else the application's, else the system default), reads its metrics, sets up a
// booklet, takes copies and collation from the printer unless the caller gave them, prepares the
// layout, fits poster tiles with its own routine and prints. The layout rearranges the session's
// placement list in place (booklet order, odd or even pages, reversal): a caller that prints the
// same session again builds the list again first; an empty list prints every page.
#pragma once
#include "print/PrintJob.h"

class CDirectPrintJob : public CPrintJob {
 public:
  CDirectPrintJob();
  ~CDirectPrintJob() override;

  // 1 or 0 as PrintPages reports; 0 without a printer device context, and for a layout that
  // cannot be printed (no printable area, poster tiles that do not fit the paper).
  int Run();
  // Run's preparation, then the print on a worker thread behind the progress dialog (owned by
  // parent), which lets the user cancel it: 1 or 0 as PrintPages reports.
  int RunWithProgress(CWnd* parent);
  // The poster tile counts of one placement, in the preview's pixels; 0 when the paper leaves no
  // room for a tile or the poster would need more than kMaxPosterSheets sheets.
  int FitPosterTiles(PagePlacement* placement, const CString& printer);
  void TakeCopiesFromPrinter(const CString& printer);
  void TakeCollateFromPrinter(const CString& printer);

  // Sheets one poster page may print on.
  static const int kMaxPosterSheets = 1000;

 private:
  int Prepare(const CString& printer);
  // Everything Run does before it prints: 0 when there is nothing to print on.
  int PrepareRun();
};
