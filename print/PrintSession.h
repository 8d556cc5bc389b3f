// The print session (IQndEdt_PrintSession) and the holder of the document it prints: the core
// document with its page sizes, the paper chosen per page and a cache of parsed pages that the
// print job's worker thread reads while the progress dialog waits.
#pragma once
#include <windows.h>

#include <unordered_map>

#include "classlib/CString.h"
#include "print/IQndEdt_PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"

class CDirectPrintJob;
class CPrintDlg;
class IQndCore_Document;
class IQndCore_Page;

struct CachedPrintPage {
  int Parsed = 0;
  IQndCore_Page* Page = nullptr;
};

class CPrintDocHolder {
 public:
  CPrintDocHolder() = default;
  ~CPrintDocHolder() { Close(); }
  CPrintDocHolder(const CPrintDocHolder&) = delete;
  CPrintDocHolder& operator=(const CPrintDocHolder&) = delete;

  void SetPath(const CString& path) { Path = path; }
  // Takes a document someone else owns; 0 for none or a document without pages.
  int AttachDocument(IQndCore_Document* document);
  // Opens the file itself (and owns the document); 0 when it cannot, or when a password it was not
  // given (or a wrong one) is needed.
  int OpenFile(const CString& path, const CString& password);
  void Close();
  void InitPageCache();
  void ClearPageCache();
  // The parsed page, the same object on every request until it is released; null for an index
  // without an entry (out of range, or released) and when the core fails.
  IQndCore_Page* GetPage(int index);
  void ReleasePage(int index);
  float GetPageHeight(int index) const;
  float GetPageWidth(int index) const;
  // The page's own rotation as the core gives it: quarter turns 0 to 3.
  int GetPageRotation(int index) const;
  int GetPaperCode(int index) const;
  void SetPaperCode(int index, int code);
  void ResetPaperCodes();
  int CanPrint() const;
  IQndCore_Document* GetDocument() const { return Document; }
  int GetPageCount() const { return PageCount; }
  CString GetPath() const { return Path; }

 private:
  // Page count, sizes and paper codes of the document just attached or opened.
  int ReadPages();

  IQndCore_Document* Document = nullptr;
  bool Owned = false;  // opened here, closed here
  CString Path;
  int PageCount = 0;
  float* PageHeights = nullptr;
  float* PageWidths = nullptr;
  int* PaperCodes = nullptr;
  std::unordered_map<int, CachedPrintPage*> PageCache;
};

class CPrintSession : public IQndEdt_PrintSession {
 public:
  CPrintSession(IQndEdt_PrintDocument* document, int silent, const wchar_t* path);
  ~CPrintSession() override;

  void Release() override;
  int GetSpareFlag() override { return Settings.SpareFlag; }
  int Print() override;
  void Close() override;
  void SetPrinterName(const wchar_t* name) override { Printers.SetSelectedPrinter(CString(name)); }
  CString GetPrinterName() override;
  void SetSilent(int silent) override { Silent = silent; }
  void SetPageRange(int kind, int from, int to) override;
  void GetPageRange(int* kind, int* from, int* to) override;
  void SetOddEven(int value) override;
  int GetOddEven() override { return Settings.OddEven; }
  void SetScaling(int type, float scale) override;
  void GetScaling(int* type, float* scale) override;
  void SetMultiPage(int value) override { Settings.MultiPage = value; }
  int GetMultiPage() override { return Settings.MultiPage; }
  void Rotate(int command) override;
  int GetRotateCommand() override { return Settings.RotateCommand; }
  void SetPrintWhat(int value) override { Settings.PrintWhat = value; }
  void SetPageOrder(int value) override { Settings.PageOrder = value; }
  void SetPagesPerSheet(int mode, int across, int down) override;
  void GetPagesPerSheet(int* across, int* down) override;
  void SetCopies(int copies) override;
  int GetCopies() override { return Settings.Copies; }
  void SetSheetGap(float gap) override;
  void SetReversePages(int value) override;
  int GetReversePages() override { return Settings.ReversePages; }
  void SetCollate(int value) override;
  int GetCollate() override { return Settings.Collate; }
  void SetGray(int value) override { Settings.Gray = value; }
  int GetGray() override { return Settings.Gray; }
  void SetAutoRotate(int value) override { Settings.AutoRotate = value; }
  int GetAutoRotate() override { return Settings.AutoRotate; }
  void SetAutoCenter(int value) override { Settings.AutoCenter = value; }
  int GetAutoCenter() override { return Settings.AutoCenter; }
  void SetPrintBorder(int value) override { Settings.PrintBorder = value; }
  int GetPrintBorder() override { return Settings.PrintBorder; }
  void SetPrinterOption(int value) override { Printers.SetPrinterOption(value); }
  void SetPrintWhatEnabled(int value) override { Settings.PrintWhatEnabled = value; }
  void SetCaption(const wchar_t* text) override { Caption = text; }
  void SetPrintDocument(IQndEdt_PrintDocument* document, int forget) override;
  void SetPageRangeKind(int kind) override { Settings.PageRange = kind; }
  int GetPageRangeKind() override { return Settings.PageRange; }
  void SetPageList(const CArray<WORD, WORD>& pages) override;
  void GetPageList(CArray<WORD, WORD>& pages) override;
  void SetPaperSizeByPage(int value) override { Settings.PaperSizeByPage = value; }
  void SetPrintAsImage(int value) override { Settings.PrintAsImage = value; }
  void GetPrinterNames(CStringArray& names) override;
  void SetAutoStart(int value) override { AutoStart = value; }
  void SetDocument(const wchar_t* path, IQndCore_Document* document, int noOpen);
  void AddPrinterSettings(const wchar_t* name, const DEVMODEW* mode);

  // What the print modes, the dialog and the tests reach directly.
  CPrintSettings& GetSettings() { return Settings; }
  CPrintDocHolder& GetHolder() { return Holder; }
  CPrinterManager& GetPrinters() { return Printers; }
  IQndEdt_PrintDocument* GetPrintDocument() const { return Document; }
  // The job of the last silent print (null before the first).
  CDirectPrintJob* GetDirectJob() const { return DirectJob; }
  // The Print dialog of the last print that was not silent (null before the first).
  CPrintDlg* GetDialog() const { return Dialog; }

 private:
  void ResetRange();

  CString Caption;
  int AutoStart = 0;
  int ForgetDocument = 0;
  CPrinterManager Printers;
  CPrintDocHolder Holder;
  int Silent = 0;
  CDirectPrintJob* DirectJob = nullptr;
  CPrintDlg* Dialog = nullptr;
  CPrintSettings Settings;
  IQndEdt_PrintDocument* Document = nullptr;  // not owned
};
