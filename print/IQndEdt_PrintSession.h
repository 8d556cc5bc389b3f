// The one entry point of printing. A caller makes a session for the document it prints with
// CreatePrintSession, may adjust the options through the setters, calls Print and then Release;
// everything else of printing (settings, printers, layout, the job) belongs to the session and
// dies with it.
//
// A session prints either the open document, reached through its IQndEdt_PrintDocument (an empty
// path), or a PDF file that it opens itself by path. Print answers -1 when no printer is installed,
// when the document may not be printed and when there is no document; no message is shown then.
#pragma once
#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"

class IQndEdt_PrintDocument;

class IQndEdt_PrintSession {
 public:
  virtual ~IQndEdt_PrintSession() {}
  virtual void Release() {}
  virtual int GetSpareFlag() { return 0; }
  virtual int Print() { return 0; }
  virtual void Reserved3(int, int, int) {}
  virtual void Close() {}
  virtual void Reserved1(int) {}
  virtual void SetPrinterName(const wchar_t*) {}
  virtual CString GetPrinterName() { return CString(); }
  virtual void Reserved2(int, int) {}
  virtual void SetSilent(int) {}
  // kind 0 or 4: every page; 1 current view, 2 current page (with a print document); 3 pages
  // from to to (1-based). Placements are appended to those already set.
  virtual void SetPageRange(int, int, int) {}
  virtual void GetPageRange(int*, int*, int*) {}
  virtual void SetOddEven(int) {}
  virtual int GetOddEven() { return 0; }
  // A layout type (0 actual size, 1 fit, 2 shrink, 3 multiple, 4 custom, 5 poster, 6 booklet)
  // and the custom or poster scale (1.0 is 100 %).
  virtual void SetScaling(int, float) {}
  virtual void GetScaling(int*, float*) {}
  virtual void SetMultiPage(int) {}
  virtual int GetMultiPage() { return 0; }
  // 0 resets the extra rotation, 1 turns a quarter forward, 2 a quarter back.
  virtual void Rotate(int) {}
  virtual int GetRotateCommand() { return 0; }
  virtual void SetPrintWhat(int) {}
  virtual void SetPageOrder(int) {}
  virtual void SetPagesPerSheet(int, int, int) {}
  virtual void GetPagesPerSheet(int*, int*) {}
  virtual void SetCopies(int) {}
  virtual int GetCopies() { return 0; }
  virtual void SetSheetGap(float) {}
  virtual void SetReversePages(int) {}
  virtual int GetReversePages() { return 0; }
  virtual void SetCollate(int) {}
  virtual int GetCollate() { return 0; }
  virtual void SetGray(int) {}
  virtual int GetGray() { return 0; }
  virtual void SetAutoRotate(int) {}
  virtual int GetAutoRotate() { return 0; }
  virtual void SetAutoCenter(int) {}
  virtual int GetAutoCenter() { return 0; }
  virtual void SetPrintBorder(int) {}
  virtual int GetPrintBorder() { return 0; }
  virtual void Reserved4(int) {}
  virtual void SetPrinterOption(int) {}
  virtual void SetPrintWhatEnabled(int) {}
  virtual void SetCaption(const wchar_t*) {}
  virtual void SetPrintDocument(IQndEdt_PrintDocument*, int) {}
  virtual void SetPageRangeKind(int) {}
  virtual int GetPageRangeKind() { return 0; }
  // Page indices to print (0-based); sets the range kind 3.
  virtual void SetPageList(const CArray<WORD, WORD>&) {}
  // Appends the 1-based numbers of the pages printed.
  virtual void GetPageList(CArray<WORD, WORD>&) {}
  virtual void SetPaperSizeByPage(int) {}
  virtual void SetPrintAsImage(int) {}
  virtual void GetPrinterNames(CStringArray&) {}
  virtual void SetAutoStart(int) {}
};

// A new session; null when memory runs out. An empty path prints the print document's document.
IQndEdt_PrintSession* CreatePrintSession(IQndEdt_PrintDocument* document, int silent, const wchar_t* path);
