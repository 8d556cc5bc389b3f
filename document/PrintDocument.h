// The document view's print document: IQndEdt_PrintDocument answered for one document view, which
// makes it on first use (CQndEdt_PDFView::GetPrintDocument) and deletes it with itself.
#pragma once
#include "document/IQndEdt_PrintDocument.h"

class CQndEdt_PDFView;

class CViewPrintDocument : public IQndEdt_PrintDocument {
 public:
  explicit CViewPrintDocument(CQndEdt_PDFView* view) : m_pView(view) {}

  IQndCore_Document* GetCoreDocument() override;
  CString GetPrinterName() override;
  HWND GetViewWindow() override;
  int GetCurrentPage() override;
  CFloatRect GetPageRect(int page) override;
  int GetSelectionState() override { return 0; }
  CString GetPathName() override;
  int GetPageLayout() override;
  int GetViewRotation() override;
  int GetPageRangeState(int, int) override { return 0; }
  int GetPageState(int) override { return 0; }
  int GetPrintState() override { return 0; }
  int HasView() override { return m_pView != nullptr ? 1 : 0; }
  int ShouldPrintPage(int, int) override { return 0; }
  int FindPrintOption(const wchar_t*) override { return -1; }
  int GetPrintFlags() override { return 0; }
  HWND GetOwnerWindow() override;
  int CanPrint() override;
  ~CViewPrintDocument() override;

 private:
  CQndEdt_PDFView* m_pView;  // not owned
};
