// The window fixture of the annotation tests: the program started once per test program with an
// empty profile, a copy of a fixture opened at 100 % with its first page at the top and the keys,
// commands sent as the command pane sends them, and page points turned into screen points.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "annotations/tests/support/AnnotTestSupport.h"
#include "document/tests/support/ProgramWindows.h"
#include "resources/resource.h"

namespace annottest {

class WindowTest : public ::testing::Test {
 protected:
  // Starts the program (once per test program) in a main window of the given size.
  static void StartProgram(int width, int height) {
    CQuandorApp* app = QndGetApp();
    app->SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(app->InitInstance());
    app->m_pMainWnd->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
  }
  void TearDown() override {
    QndGetApp()->CloseAllDocuments(FALSE);
    QndGetApp()->SetCurrentToolByName("Hand", 1);
  }

  // Opens a fresh copy of source (a full path) at copy (a full path).
  CQuandorDoc* OpenCopy(const std::string& source, const std::string& copy) {
    path_ = copy;
    DeleteFileA(path_.c_str());
    CopyFileA(source.c_str(), path_.c_str(), FALSE);
    doc_ = static_cast<CQuandorDoc*>(QndGetApp()->OpenDocumentFile(doctest::Wide(path_).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    mdi_ = doc_ ? doc_->GetQuandorView() : nullptr;
    if (view_ == nullptr) return doc_;
    Command(ID_ZOOM_ACTUAL_SIZE);
    SetForegroundWindow(QndGetApp()->m_pMainWnd->m_hWnd);
    ::SetFocus(view_->m_hWnd);
    Settle();
    return doc_;
  }
  // Waits for the pages to be drawn (the page bar hidden: it would cover page points).
  void Settle() {
    if (view_ != nullptr && view_->GetPageBar() != nullptr) view_->GetPageBar()->ShowWindow(SW_HIDE);
    for (int i = 0; i < 300; ++i) {
      Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    if (view_ != nullptr) view_->UpdateWindow();
    Pump(30);
  }
  // A command as the command pane sends it: to the MDI view, lParam 0.
  void Command(UINT id) {
    mdi_->SendMessage(WM_COMMAND, id, 0);
    Settle();
  }
  // The screen point of a page point given from the page's top-left (pdftotext's coordinates).
  POINT Screen(int page, float x, float yFromTop) {
    CQndEdt_ViewPage* vp = view_->GetViewPage(page);
    float w = 0, h = 0;
    vp->GetCorePage();
    vp->GetPageSize(&w, &h);
    CFloatPoint at;
    at.x = x;
    at.y = h - yFromTop;
    POINT p;
    vp->PageToDevicePoint(at, &p);
    ClientToScreen(view_->m_hWnd, &p);
    return p;
  }

  std::string path_;
  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

}  // namespace annottest
