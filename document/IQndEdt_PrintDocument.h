// What the printing subsystem asks about the document it prints. IQndEdt_PrintDocument answers
// every question with a neutral default, so the printing subsystem can make short-lived ones of
// its own; the document view answers them for its document (CViewPrintDocument, made by the view on
// first use and deleted with it). Beside it, the application's printer as printing uses it.
//
// Names the printing subsystem uses for the same operations: GetAppPrinterName is
// GetPrinterName, GetDocumentPath is GetPathName, GetMainWindow is GetOwnerWindow, GetViewState is
// GetPageLayout and GetVisibleRect is GetPageRect; callers use the names declared here.
#pragma once
#include <windows.h>

#include "classlib/CString.h"
#include "document/FloatRect.h"

class IQndCore_Annot;
class IQndCore_Document;

class IQndEdt_PrintDocument {
 public:
  IQndEdt_PrintDocument() = default;
  virtual IQndCore_Document* GetCoreDocument() { return nullptr; }
  // The device name of the application's printer.
  virtual CString GetPrinterName() { return CString(); }
  virtual HWND GetViewWindow() { return nullptr; }
  virtual int GetCurrentPage() { return 0; }
  // The part of the page (index) the view shows, in page space.
  virtual CFloatRect GetPageRect(int) { return CFloatRect(); }
  virtual int GetSelectionState() { return 0; }
  virtual CString GetPathName() { return CString(); }
  // The page layout the core viewer reports (its first value).
  virtual int GetPageLayout() { return 0; }
  virtual int GetViewRotation() { return 0; }
  virtual int GetPageRangeState(int, int) { return 0; }
  virtual int GetPageState(int) { return -1; }
  virtual void BeginPrinting() {}
  virtual void EndPrinting() {}
  virtual void CancelPrinting() {}
  virtual int GetPrintState() { return 0; }
  virtual int HasView() { return 0; }
  virtual int ShouldPrintPage(int, int) { return 1; }
  virtual void OnPageStarted(int) {}
  virtual void OnPageEnded(int) {}
  virtual CString GetPageLabel(CString& label, int) {
    label.Empty();
    return label;
  }
  virtual int FindPrintOption(const wchar_t*) { return 0; }
  virtual int GetPrintFlags() { return 0; }
  // The window that owns the printing dialogs.
  virtual HWND GetOwnerWindow() { return nullptr; }
  // Nonzero when the document may be printed.
  virtual int CanPrint() { return 0; }
  // -1: the form field is printed (0 would leave it out).
  virtual int ShouldPrintFormField(IQndCore_Document*, int, IQndCore_Annot*) { return -1; }
  virtual ~IQndEdt_PrintDocument() = default;
};

// Printing's unit names: 0 "px", 1 "in", 2 "cm", 3 "pica", 4 "mm"; empty for other numbers.
CString GetUnitName(int unit);
// Makes the blocks the application's printer, freeing the ones held before.
void SelectAppPrinter(HGLOBAL devNames, HGLOBAL devMode);
// The application's printer device mode, locked (the caller unlocks it); null when there is none.
DEVMODEW* LockAppDevMode();
// Printing's refusals pass through here so that they never reach the user: shows nothing, 0.
int SilentMessageBox(const wchar_t* text, UINT type, const wchar_t* caption);
