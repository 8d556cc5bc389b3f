/*
 * Answers the print document's questions from its document view and from the application. Each
 * getter goes through the view pointer, and from the view to the document and its core document,
 * and returns zero, null or an empty string when any link in that chain is missing. CanPrint reads
 * the core document's permission word. The view builds its print document on first request and
 * then keeps that one instance. The free helpers name measurement units, hand a printer choice to
 * the application, lock its printer device mode, and give a message box that shows nothing.
 */
#include "document/PrintDocument.h"

#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "qndcore/QndCore.h"

CViewPrintDocument::~CViewPrintDocument() = default;

IQndCore_Document* CViewPrintDocument::GetCoreDocument() {
  CQuandorDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  return doc ? doc->GetCoreDocument() : nullptr;
}

CString CViewPrintDocument::GetPrinterName() {
  CQuandorApp* app = QndGetApp();
  return app ? app->GetPrinterDeviceName() : CString();
}

HWND CViewPrintDocument::GetViewWindow() { return m_pView ? m_pView->GetSafeHwnd() : nullptr; }

int CViewPrintDocument::GetCurrentPage() { return m_pView ? m_pView->GetCurrentPageIndex() : 0; }

CFloatRect CViewPrintDocument::GetPageRect(int page) {
  return m_pView ? m_pView->GetVisiblePageArea(page) : CFloatRect();
}

CString CViewPrintDocument::GetPathName() {
  CQuandorDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  return doc ? doc->GetPathName() : CString();
}

int CViewPrintDocument::GetPageLayout() {
  int facing = 0;
  // The view also fills in a facing flag, which is dropped here; only the layout value it returns
  // is passed on.
  return m_pView ? m_pView->GetPageLayoutInfo(&facing) : 0;
}

int CViewPrintDocument::GetViewRotation() { return m_pView ? m_pView->GetViewRotation() : 0; }

HWND CViewPrintDocument::GetOwnerWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

int CViewPrintDocument::CanPrint() {
  IQndCore_Document* core = GetCoreDocument();
  // Printing is allowed only when the bit with value 4 is set in the core's permission word; with
  // no core document the answer is 0.
  return core != nullptr && (core->GetPermissions() & 4) != 0 ? 1 : 0;
}

CViewPrintDocument* CQndEdt_PDFView::GetPrintDocument() {
  if (m_pPrintDocument == nullptr) m_pPrintDocument = new CViewPrintDocument(this);
  return m_pPrintDocument;
}

CString GetUnitName(int unit) {
  // The five names are indexed 0 to 4 in this order; any unit outside that range gives an empty
  // string.
  static const wchar_t* const kNames[] = {L"px", L"in", L"cm", L"pica", L"mm"};
  return unit >= 0 && unit < 5 ? CString(kNames[unit]) : CString();
}

void SelectAppPrinter(HGLOBAL devNames, HGLOBAL devMode) {
  if (CWinApp* app = AfxGetApp()) app->SelectPrinter(devNames, devMode, TRUE);
}

DEVMODEW* LockAppDevMode() {
  CQuandorApp* app = QndGetApp();
  return app ? app->LockPrinterDevMode() : nullptr;
}

// Ignores its text, flags and caption, shows nothing, and always answers 0.
int SilentMessageBox(const wchar_t*, UINT, const wchar_t*) { return 0; }
