// The class library with real windows under Wine: creation and subclassing, message maps and
// Default(), the command route of an MDI application, update handlers, documents that close with
// their last frame, self-deleting frames, modal dialogs, and the message loop's end.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "classlib/classlib.h"
#include "resource.h"

namespace {

// Each handler appends a tag here; Route returns the last tag to show which object handled a
// command.
std::vector<std::string> g_log;

// ---- application, document, frames and view of a small MDI program --------------------------

class CTestApp : public CWinAppEx {
 public:
  CTestApp() : CWinAppEx(TRUE) {}
  afx_msg void OnApp() { g_log.push_back("app"); }
  afx_msg void OnBoth() { g_log.push_back("app-both"); }
  // Records each call; the suite checks that loading the first main frame made exactly one.
  void PreLoadState() override { g_log.push_back("preload"); }
  DECLARE_MESSAGE_MAP()
};
// Both the application and the view handle ID_CMD_BOTH, so that command shows which of the two
// comes first on the route.
BEGIN_MESSAGE_MAP(CTestApp, CWinAppEx)
  ON_COMMAND(ID_CMD_APP, &CTestApp::OnApp)
  ON_COMMAND(ID_CMD_BOTH, &CTestApp::OnBoth)
END_MESSAGE_MAP()
CTestApp g_app;

// Counts live documents through the constructor and destructor, so tests can see when a document
// is deleted.
int g_docsAlive = 0;

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)

 public:
  CTestDoc() { ++g_docsAlive; }
  ~CTestDoc() override { --g_docsAlive; }
  afx_msg void OnDoc() { g_log.push_back("doc"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
  ON_COMMAND(ID_CMD_DOC, &CTestDoc::OnDoc)
END_MESSAGE_MAP()

class CTestChild : public CMDIChildWndEx {
  DECLARE_DYNCREATE(CTestChild)

 public:
  afx_msg void OnChild() { g_log.push_back("child"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWndEx)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWndEx)
  ON_COMMAND(ID_CMD_CHILD, &CTestChild::OnChild)
END_MESSAGE_MAP()

int g_initialUpdates = 0;

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)

 public:
  void OnDraw(CDC*) override {}
  // Counts the calls, then lets the base class do its own initial update.
  void OnInitialUpdate() override {
    ++g_initialUpdates;
    CView::OnInitialUpdate();
  }
  afx_msg void OnView() { g_log.push_back("view"); }
  afx_msg void OnBoth() { g_log.push_back("view-both"); }
  // Gets the command id; subtracting the range's first id gives the offset, so ID_CMD_RANGE_FIRST
  // + 4 logs "range4".
  afx_msg void OnRange(UINT id) { g_log.push_back("range" + std::to_string(id - ID_CMD_RANGE_FIRST)); }
  // Checks the item, which the menu test reads back as MF_CHECKED.
  afx_msg void OnUpdateView(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
  ON_COMMAND(ID_CMD_VIEW, &CTestView::OnView)
  ON_COMMAND(ID_CMD_BOTH, &CTestView::OnBoth)
  ON_COMMAND_RANGE(ID_CMD_RANGE_FIRST, ID_CMD_RANGE_LAST, &CTestView::OnRange)
  ON_UPDATE_COMMAND_UI(ID_CMD_VIEW, &CTestView::OnUpdateView)
END_MESSAGE_MAP()

class CTestMainFrame : public CMDIFrameWndEx {
  DECLARE_DYNCREATE(CTestMainFrame)

 public:
  afx_msg void OnMain() { g_log.push_back("main"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestMainFrame, CMDIFrameWndEx)
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWndEx)
  ON_COMMAND(ID_CMD_MAIN, &CTestMainFrame::OnMain)
END_MESSAGE_MAP()

size_t g_preloadsOfTheFirstFrame = 0;

// The program's template once; a main frame for every test that finds none (one test closes it);
// every test starts with no document open.
class MdiProgram : public ::testing::Test {
 protected:
  // Runs once for the suite: registers the one MDI template, then builds the first main frame with
  // an empty log, so the log size afterwards counts the PreLoadState calls.
  static void SetUpTestSuite() {
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), nullptr, SW_SHOW);
    g_app.AddDocTemplate(new CMultiDocTemplate(IDR_TESTDOC, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                               RUNTIME_CLASS(CTestView)));
    g_log.clear();
    MakeMainFrame();
    g_preloadsOfTheFirstFrame = g_log.size();
  }
  // The frame loads from the IDR_TESTDOC resources and becomes the main window that Route sends to
  // and Run watches.
  static void MakeMainFrame() {
    CTestMainFrame* frame = new CTestMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_TESTDOC));
    g_app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
  }
  void SetUp() override {
    // A test that closes the main window leaves m_pMainWnd null, so the next test gets a new
    // frame.
    if (g_app.m_pMainWnd == nullptr) MakeMainFrame();
    ASSERT_EQ(g_docsAlive, 0);
  }
  void TearDown() override {
    // Closes whatever the test left open and pumps the queue, so that posted work is done before
    // the next test checks g_docsAlive.
    g_app.CloseAllDocuments(FALSE);
    Pump();
  }
  // Dispatches queued messages until none remain; a WM_QUIT is taken off the queue but not
  // dispatched, and pumping stops there.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  static CMDIFrameWnd* Main() { return static_cast<CMDIFrameWnd*>(g_app.m_pMainWnd); }
  // The command is sent to the main frame, which routes it on; the result is empty when no handler
  // ran.
  static std::string Route(UINT id) {
    g_log.clear();
    Main()->SendMessage(WM_COMMAND, id, 0);
    return g_log.empty() ? "" : g_log.back();
  }
};

TEST_F(MdiProgram, CommandsTravelViewDocumentFrameApplication) {
  EXPECT_EQ(g_preloadsOfTheFirstFrame, 1u);  // the frame loaded the application's state once
  EXPECT_EQ(Route(ID_CMD_APP), "app");
  EXPECT_EQ(Route(ID_CMD_VIEW), "");  // no document open: no view on the route

  int updatesBefore = g_initialUpdates;
  // OnFileNew builds a document, a child frame and a view from the template, and the view gets one
  // initial update.
  g_app.OnFileNew();
  ASSERT_EQ(g_docsAlive, 1);
  EXPECT_EQ(g_initialUpdates, updatesBefore + 1);
  EXPECT_EQ(Route(ID_CMD_VIEW), "view");
  EXPECT_EQ(Route(ID_CMD_DOC), "doc");
  EXPECT_EQ(Route(ID_CMD_CHILD), "child");
  EXPECT_EQ(Route(ID_CMD_MAIN), "main");
  EXPECT_EQ(Route(ID_CMD_APP), "app");
  EXPECT_EQ(Route(ID_CMD_BOTH), "view-both");  // the first object on the route wins
  EXPECT_EQ(Route(ID_CMD_RANGE_FIRST + 4), "range4");
  // No object maps this id, so nothing is logged.
  EXPECT_EQ(Route(ID_CMD_NONE), "");
}

TEST_F(MdiProgram, MenuItemsAreUpdatedByTheirHandlers) {
  g_app.OnFileNew();
  ASSERT_EQ(g_docsAlive, 1);
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_TESTMENU));
  HMENU popup = GetSubMenu(menu, 0);
  // The frame runs the update handlers for every item of the popup: an item with neither an update
  // nor a command handler is greyed, and an item that only a range entry handles stays enabled.
  Main()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_TRUE(GetMenuState(popup, ID_CMD_VIEW, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(popup, ID_CMD_VIEW, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(popup, ID_CMD_NONE, MF_BYCOMMAND) & MF_GRAYED);  // nobody handles it
  EXPECT_FALSE(GetMenuState(popup, ID_CMD_RANGE_FIRST, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

TEST_F(MdiProgram, DocumentGoesWithItsLastFrame) {
  g_app.OnFileNew();
  ASSERT_EQ(g_docsAlive, 1);
  // The active child is the frame that OnFileNew just created.
  CMDIChildWnd* child = Main()->MDIGetActive();
  ASSERT_NE(child, nullptr);
  HWND hChild = child->m_hWnd;
  // This is the document's only frame, so closing it also closes and deletes the document.
  child->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_FALSE(IsWindow(hChild));
  EXPECT_EQ(g_docsAlive, 0);
  EXPECT_EQ(Main()->MDIGetActive(), nullptr);
}

TEST_F(MdiProgram, OpeningTheSameFileTwiceKeepsOneDocument) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // With 0 as the unique number, GetTempFileNameW creates an empty file, giving a real path to
  // open.
  GetTempFileNameW(dir, L"tst", 0, path);
  CDocument* a = g_app.OpenDocumentFile(path, FALSE);
  // Opening the same path again returns the document that is already open rather than a second
  // one.
  CDocument* b = g_app.OpenDocumentFile(path, FALSE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(g_docsAlive, 1);
  // The title is the part of the path after the last backslash.
  EXPECT_STREQ(a->GetTitle(), CString(path).Mid(CString(path).ReverseFind(L'\\') + 1));
  g_app.CloseAllDocuments(FALSE);
  EXPECT_EQ(g_docsAlive, 0);
  DeleteFileW(path);
}

// A child window of the main frame that counts WM_IDLEUPDATECMDUI, to show that idle work reaches
// the frame's child windows.
class CIdleBar : public CWnd {
 public:
  int updates = 0;
  afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM) {
    ++updates;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CIdleBar, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CIdleBar::OnIdleUpdate)
END_MESSAGE_MAP()

TEST_F(MdiProgram, IdleTimeUpdatesTheWindowsOfTheMainFrame) {
  CIdleBar bar;
  ASSERT_TRUE(bar.Create(nullptr, L"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), Main(), 5));
  g_app.OnFileNew();
  // OnIdle(0) returns TRUE for more work, and the bar has had exactly one update.
  EXPECT_TRUE(g_app.OnIdle(0));  // more idle work follows
  EXPECT_EQ(bar.updates, 1);
  // The frame's title follows the active document.
  CString title;
  Main()->GetWindowText(title);
  EXPECT_NE(title.Find(L"Test"), -1);
  // At count 1 no idle work remains, so OnIdle returns FALSE.
  EXPECT_FALSE(g_app.OnIdle(1));
  g_app.CloseAllDocuments(FALSE);
  bar.DestroyWindow();
}

TEST_F(MdiProgram, ClosingTheMainWindowEndsTheLoop) {
  g_app.OnFileNew();
  ASSERT_EQ(g_docsAlive, 1);
  HWND hMain = Main()->m_hWnd;
  // Posted rather than sent, so the close is handled inside Run's message loop.
  PostMessageW(hMain, WM_CLOSE, 0, 0);
  // Run returns ExitInstance's value once the quit message arrives.
  g_app.Run();
  EXPECT_FALSE(IsWindow(hMain));
  // Closing the main window clears m_pMainWnd and closes the document that was open.
  EXPECT_EQ(g_app.m_pMainWnd, nullptr);
  EXPECT_EQ(g_docsAlive, 0);
}

// ---- single windows --------------------------------------------------------------------------

bool g_plainDeleted = false;

class CPlainWnd : public CWnd {
 public:
  int created = 0;
  int sizes = 0;
  bool failCreate = false;
  bool autoDelete = false;
  ~CPlainWnd() override { g_plainDeleted = true; }
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    ++created;
    // Returning -1 from OnCreate makes the creation fail.
    if (failCreate) return -1;
    return CWnd::OnCreate(lpcs);
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    ++sizes;
    CWnd::OnSize(nType, cx, cy);
  }
  // Returns wParam + 1, so sending 41 gives 42 only if the map entry was used.
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1; }
  // With autoDelete set, the object deletes itself once its window is gone; the failed-creation
  // test sees this through g_plainDeleted.
  void PostNcDestroy() override {
    if (autoDelete) delete this;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlainWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_APP + 7, &CPlainWnd::OnPing)
END_MESSAGE_MAP()

TEST(Windows, MapEntriesAndDefaultProcessing) {
  CPlainWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, L"plain", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
  EXPECT_EQ(w.created, 1);  // attached before WM_CREATE
  // The handle maps back to this object until DestroyWindow, which removes the mapping and clears
  // m_hWnd.
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  EXPECT_EQ(w.SendMessage(WM_APP + 7, 41), 42);
  int before = w.sizes;
  // The move sends WM_SIZE, which the map entry passes to OnSize.
  w.MoveWindow(0, 0, 300, 150);
  EXPECT_GT(w.sizes, before);
  // Unhandled messages reach the window's original procedure.
  w.SetWindowText(L"renamed");
  CString text;
  w.GetWindowText(text);
  EXPECT_STREQ(text, L"renamed");
  HWND h = w.m_hWnd;
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(Windows, FailedCreationCleansUpSelfDeletingObjects) {
  g_plainDeleted = false;
  CPlainWnd* w = new CPlainWnd;
  w->failCreate = true;
  w->autoDelete = true;
  // OnCreate refuses the window, and the self-deleting object is still deleted.
  EXPECT_FALSE(w->CreateEx(0, nullptr, L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_TRUE(g_plainDeleted);

  g_plainDeleted = false;
  w = new CPlainWnd;
  w->autoDelete = true;
  // The class does not exist, so the creation fails before any window is made, and the object is
  // still deleted.
  EXPECT_FALSE(w->CreateEx(0, L"NoSuchClassAnywhere", L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_TRUE(g_plainDeleted);
}

TEST(Windows, DeletingTheObjectDestroysTheWindow) {
  CPlainWnd* w = new CPlainWnd;
  ASSERT_TRUE(w->CreateEx(0, nullptr, L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr));
  HWND h = w->m_hWnd;
  // Deleting the object destroys its window as well.
  delete w;
  EXPECT_FALSE(IsWindow(h));
}

// A handler that throws: the exception stops at the window procedure, the user is told what
// failed (a message box, closed here from another thread), and the window goes on working; a
// window whose creation throws is not created.
class CThrowingWnd : public CWnd {
 public:
  bool failCreate = false;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (failCreate) throw std::runtime_error("no room for the window");
    return CWnd::OnCreate(lpcs);
  }
  // Throws from a message-map entry; the test checks the text of the box shown and that the send
  // returns 0.
  afx_msg LRESULT OnBreak(WPARAM, LPARAM) { throw std::runtime_error("the handler broke"); }
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_APP + 8, &CThrowingWnd::OnBreak)
  ON_MESSAGE(WM_APP + 7, &CThrowingWnd::OnPing)
END_MESSAGE_MAP()

// Closes the next message box of this process and keeps its text.
class MessageBoxCloser {
 public:
  // The thread checks every 25 ms, up to 400 times, for a visible dialog-class window of this
  // process, joins the texts of its child windows with bars, and posts IDOK to close it.
  MessageBoxCloser()
      : thread_([this] {
          for (int i = 0; i < 400 && !done_; ++i, Sleep(25)) {
            HWND box = FindWindowW(L"#32770", nullptr);
            DWORD pid = 0;
            if (box != nullptr) GetWindowThreadProcessId(box, &pid);
            if (box == nullptr || pid != GetCurrentProcessId() || !IsWindowVisible(box)) continue;
            wchar_t buffer[512] = {};
            for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
              GetWindowTextW(c, buffer, 512);
              text_ += buffer;
              text_ += L"|";
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return;
          }
        }) {}
  // text_ is read only after the join, when the thread has stopped writing it.
  std::wstring Wait() {
    thread_.join();
    return text_;
  }
  // Setting done_ ends the polling early when no box appeared, so the join does not wait out every
  // try.
  ~MessageBoxCloser() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::wstring text_;
  // Atomic because the owning thread sets it while the polling thread reads it.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(Windows, AnExceptionInAHandlerIsReportedAndStopsAtTheWindowProcedure) {
  CThrowingWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, L"throwing", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
  {
    MessageBoxCloser closer;
    // The send returns 0 once the box, shown during the call, is closed by the closer.
    EXPECT_EQ(w.SendMessage(WM_APP + 8), 0);
    std::wstring shown = closer.Wait();
    EXPECT_NE(shown.find(L"could not be completed"), std::wstring::npos) << "no message about the failure";
    EXPECT_NE(shown.find(L"the handler broke"), std::wstring::npos);
  }
  EXPECT_EQ(w.SendMessage(WM_APP + 7, 1), 2) << "the window no longer works";
  w.DestroyWindow();

  CThrowingWnd broken;
  broken.failCreate = true;
  MessageBoxCloser closer;
  // The exception in OnCreate makes CreateEx fail and leaves no window attached.
  EXPECT_FALSE(broken.CreateEx(0, nullptr, L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_NE(closer.Wait().find(L"no room for the window"), std::wstring::npos);
  EXPECT_EQ(broken.m_hWnd, nullptr);
}

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(IDD_TESTDLG) {}
  int inits = 0;
  CString typed;
  BOOL OnInitDialog() override {
    ++inits;
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TESTEDIT, L"start");
    // Timer 1 fires after 50 ms, once the modal loop is running.
    SetTimer(1, 50, nullptr);
    return TRUE;
  }
  void OnOK() override {
    // Reads the edit text before CDialog::OnOK ends the dialog and its controls go away.
    GetDlgItem(IDC_TESTEDIT)->GetWindowText(typed);
    CDialog::OnOK();
  }
  afx_msg void OnTimer(UINT_PTR) {
    // Killing the timer first means only one Enter is posted.
    KillTimer(1);
    // A key goes through the modal loop's pre-translation: Enter presses the default button.
    ::PostMessageW(::GetDlgItem(m_hWnd, IDC_TESTEDIT), WM_KEYDOWN, VK_RETURN, 0);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Windows, ModalDialogEndsWithItsResult) {
  CTestDlg dlg;
  // The posted Enter ends the dialog through OnOK, so DoModal returns IDOK and the text read there
  // is still "start".
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_STREQ(dlg.typed, L"start");
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
