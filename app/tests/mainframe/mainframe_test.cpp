// The main window with real windows and messages: its own caption with the Home tab and a tab per
// open document (labels with "*" and the encrypted mark), tab switching, closing and menus by
// non-client mouse messages; the command pane's six tabs, find box and page-range box; the page and
// zoom bar's paging, page box, zoom buttons and list, fit menu and pin; full screen; combining PDF
// files and pictures into one document (checked with qpdf --json and pdftoppm). Screenshots of the
// window empty, with one document and with three go to the build tree's screenshots folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "app/ChildFrm.h"
#include "app/IQndEdt_AppServices.h"
#include "app/DocTabBar.h"
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/ToolPane.h"
#include "app/ToolPaneControls.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/MainWindowTestSupport.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "panels/NavPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_mainframe", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

CMainFrame* Main() { return QndGetMainFrame(); }

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER | SWP_SHOWWINDOW);
    mwtest::PumpApp(g_app, 200);
  }
  void TearDown() override {
    if (Main() != nullptr) {
      g_app.CloseAllDocuments(FALSE);
      mwtest::PumpApp(g_app, 100);
    }
  }

  CQuandorDoc* Open(const std::wstring& path) {
    auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str()));
    mwtest::PumpApp(g_app, 300);
    return doc;
  }
  CDocTabBar* Tabs() { return Main()->GetTabBar(); }
  CQndEdt_ToolPane& Pane() { return Main()->GetToolPane(); }

  // A non-client press (and release) at a point of the window, as the mouse sends them.
  void NcClick(CPoint at, bool release = true, UINT down = WM_NCLBUTTONDOWN, UINT up = WM_NCLBUTTONUP) {
    RECT wr;
    GetWindowRect(Main()->m_hWnd, &wr);
    LPARAM lp = MAKELPARAM(wr.left + at.x, wr.top + at.y);
    Main()->SendMessage(down, HTNOWHERE, lp);
    if (release) Main()->SendMessage(up, HTNOWHERE, lp);
    mwtest::PumpApp(g_app, 150);
  }
  static CPoint Centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  // A click on a widget of a window that hosts skinned widgets (client coordinates).
  static void Click(CWnd* host, CSkinWidget* w) {
    ASSERT_NE(w, nullptr);
    CPoint c = Centre(w->GetRect());
    host->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    host->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    host->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    mwtest::PumpApp(g_app, 200);
  }
  // Keys typed into an edit control, through the message loop.
  static void Type(HWND edit, const std::wstring& text, bool enter) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 0);
    if (enter) PostMessageW(edit, WM_CHAR, 13, 0);
    mwtest::PumpApp(g_app, 300);
  }
  CQndEdt_PDFView* PageView() { return Main()->GetCurrentView() ? Main()->GetCurrentView()->GetPDFView() : nullptr; }
  void Shot(const std::string& name) {
    Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    mwtest::PumpApp(g_app, 300);
    tolmark::test::SaveScreenshot(Main()->m_hWnd, name);
  }
};

}  // namespace

TEST_F(MainWindow, EmptyWindowShowsItsCaptionHomeTabAndEveryCommandPaneTab) {
  RECT wr;
  GetWindowRect(Main()->m_hWnd, &wr);
  POINT origin = {0, 0};
  ClientToScreen(Main()->m_hWnd, &origin);
  EXPECT_EQ(origin.y - wr.top, 42) << "the caption strip is the frame's own";
  ASSERT_NE(Tabs(), nullptr);
  EXPECT_EQ(Tabs()->GetCount(), 0);
  ASSERT_NE(Main()->FindCaptionWidget(ID_CAPTION_HOME), nullptr);
  EXPECT_TRUE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  for (int id : {ID_CAPTION_SETTINGS, ID_CAPTION_HELP, ID_CAPTION_MINIMIZE, ID_CAPTION_MAXIMIZE, ID_CAPTION_CLOSE})
    EXPECT_NE(Main()->FindCaptionWidget(id), nullptr) << id;
  // The caption buttons sit 20 pixels from the right edge, the settings group 120 left of them.
  CRect close = Main()->FindCaptionWidget(ID_CAPTION_CLOSE)->GetRect();
  EXPECT_EQ(wr.right - wr.left - close.right, 20);
  EXPECT_TRUE(IsWindowVisible(Pane().m_hWnd));
  for (int id : std::vector<int>{57601, 57603, 57604, 57607, 134, static_cast<int>(ID_FIND_START), ID_VIEW_NAV_PANEL,
                                  static_cast<int>(ID_EDIT_UNDO), static_cast<int>(ID_EDIT_REDO)})
    EXPECT_NE(Pane().FindWidget(id), nullptr) << "button " << id;
  Shot("mainwin-empty");

  // Each tab shows its own page of buttons, every one of its table there, the others hidden.
  const struct {
    int tab;
    std::vector<int> buttons;
  } pages[] = {
      {ID_TAB_EDIT, {12782, 12783, 12784, 12787, 12790, 12811, 12789, 12813, 12808}},
      {ID_TAB_COMMENT, {12793, 12794, 12795, 12800, 12801, 32979, 32981, 32982, 32983, 32984, 12792}},
      {ID_TAB_PAGE, {12804, 33047, 12805, 12806, 12810, ID_PAGE_RANGE_BOX, 12809, 33057, 12807}},
      {ID_TAB_PROTECT, {12814, 12815, 12816}},
      {ID_TAB_CONVERT, {12821, 12822, 12823, 12825}},
      {ID_TAB_TOOL, {12826, 34176, ID_CREATE_PDF, ID_COMBINE_FILES}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE("tab " + std::to_string(page.tab));
    Click(&Pane(), Pane().FindWidget(page.tab));
    ASSERT_NE(Pane().GetCurrentTab(), nullptr);
    EXPECT_EQ(Pane().GetCurrentTab()->GetId(), page.tab);
    EXPECT_TRUE(Pane().GetCurrentTab()->IsChecked());
    for (int id : page.buttons) {
      CSkinWidget* w = Pane().FindWidget(id);
      ASSERT_NE(w, nullptr) << id;
      EXPECT_TRUE(w->IsVisible()) << id;
    }
    for (const auto& other : pages) {
      if (other.tab != page.tab) {
        EXPECT_FALSE(Pane().FindWidget(other.buttons[0])->IsVisible()) << other.tab;
      }
    }
  }
  Click(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
}

TEST_F(MainWindow, DocumentTabsFollowTheDocumentsAndTheMouse) {
  std::wstring third = WData("third.PDF");
  ASSERT_TRUE(CopyFileW(WData("first.pdf").c_str(), third.c_str(), FALSE));
  CQuandorDoc* first = Open(WData("first.pdf"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Tabs()->GetCount(), 1);
  EXPECT_EQ(std::wstring(Tabs()->GetAt(0)->text), L"first");
  EXPECT_FALSE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  ASSERT_NE(PageView(), nullptr);
  EXPECT_TRUE(IsWindowVisible(PageView()->GetPageBar()->m_hWnd)) << "the page and zoom bar floats over the page";
  Shot("mainwin-one-document");

  CQuandorDoc* second = Open(WData("second.pdf"));
  CQuandorDoc* thirdDoc = Open(third);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(thirdDoc, nullptr);
  ASSERT_EQ(Tabs()->GetCount(), 3);
  EXPECT_EQ(std::wstring(Tabs()->GetAt(2)->text), L"third") << "the extension goes in any case";
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(2));

  // A press on the first tab activates its document.
  NcClick(Centre(Tabs()->GetAt(0)->rect) + CPoint(-30, 0));
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(0));
  ASSERT_NE(Main()->GetCurrentView(), nullptr);
  EXPECT_EQ(Main()->GetCurrentView()->GetDocument(), first);
  // Its frame was restored behind the others; maximised again, its page fills the frame beside the
  // navigation panel.
  {
    mwtest::PumpApp(g_app, 100);
    CRect frame, view, inside, nav, page;
    Tabs()->GetAt(0)->window->GetClientRect(&frame);
    Main()->GetCurrentView()->GetWindowRect(&view);
    Main()->GetCurrentView()->GetClientRect(&inside);
    Main()->GetCurrentView()->GetShowView()->GetNavPanel()->GetWindowRect(&nav);
    ASSERT_NE(PageView(), nullptr);
    PageView()->GetWindowRect(&page);
    EXPECT_TRUE(Tabs()->GetAt(0)->window->IsZoomed());
    EXPECT_EQ(view.Width(), frame.Width());
    EXPECT_EQ(view.Height(), frame.Height());
    EXPECT_EQ(page.Height(), inside.Height());
    EXPECT_EQ(page.Width() + nav.Width(), inside.Width());
  }

  // Labels: "*" for a modified document, the encrypted mark before it.
  first->SetModified(1);
  EXPECT_EQ(std::wstring(Tabs()->GetAt(0)->text), L"first*");
  Main()->UpdateTabTitle(L"first.pdf", 1, 1, Tabs()->GetAt(0)->window);
  EXPECT_EQ(std::wstring(Tabs()->GetAt(0)->text), L"first[Encrypted]*");
  first->SetModified(0);
  EXPECT_EQ(std::wstring(Tabs()->GetAt(0)->text), L"first");
  Shot("mainwin-three-documents");

  // The add button's menu: the new-file commands without the Office ones.
  {
    mwtest::MenuDriver menu(0);
    NcClick(Centre(Tabs()->GetAddButton()->GetRect()), false);
    EXPECT_TRUE(menu.Seen());
    EXPECT_EQ(menu.Items(), (std::vector<UINT>{57601, ID_CREATE_BLANK, 0, ID_CREATE_FROM_IMAGES, 0, ID_COMBINE_PDFS}));
  }
  // "Close this tab" from a right click closes the tab clicked, not the selected one.
  {
    mwtest::MenuDriver menu(ID_CLOSE_THIS_TAB);
    NcClick(Centre(Tabs()->GetAt(2)->rect), false, WM_NCRBUTTONDOWN);
    EXPECT_TRUE(menu.Seen());
    EXPECT_EQ(menu.Items(), (std::vector<UINT>{ID_CLOSE_THIS_TAB, 0, ID_TAB_PRINT, ID_PRINT_ALL, 0, ID_PROPERTIES}));
  }
  mwtest::PumpApp(g_app, 300);
  ASSERT_EQ(Tabs()->GetCount(), 2);
  EXPECT_EQ(Tabs()->GetAt(0)->window->GetActiveDocument(), first);
  EXPECT_EQ(Tabs()->GetAt(1)->window->GetActiveDocument(), second);

  // The Home tab acts on the press: no tab selected; a tab brings its document back.
  NcClick(Centre(Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect()), false);
  EXPECT_EQ(Tabs()->GetSelectedTab(), nullptr);
  EXPECT_TRUE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  NcClick(Centre(Tabs()->GetAt(1)->rect) + CPoint(-30, 0));
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(1));
  EXPECT_EQ(Main()->GetCurrentView()->GetDocument(), second);

  // Close buttons: the first of two closes and the other is selected; the last leaves no tab.
  NcClick(Centre(Tabs()->GetAt(0)->closeRect));
  ASSERT_EQ(Tabs()->GetCount(), 1);
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(0));
  NcClick(Centre(Tabs()->GetAt(0)->closeRect));
  EXPECT_EQ(Tabs()->GetCount(), 0);
  EXPECT_TRUE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 0);
  // The add button goes with the last tab: a press where it was opens no menu.
  {
    mwtest::MenuDriver menu(0);
    NcClick(Centre(Tabs()->GetAddButton()->GetRect()), false);
    EXPECT_FALSE(menu.Seen());
  }
}

TEST_F(MainWindow, FindAndPageRangeBoxesTakeTypedText) {
  ASSERT_NE(Open(WData("first.pdf")), nullptr);
  HWND find = Pane().GetFindEditWindow();
  ASSERT_NE(find, nullptr);
  // Enter starts the search in the active view, which takes the Hand tool for it.
  IQndEdt_AppServices* hub = QndGetAppServices();
  hub->SetCurrentToolByName("SelectText", 1);
  Type(find, L"First 2", true);
  EXPECT_EQ(std::wstring(Main()->GetFindText()), L"First 2");
  ASSERT_NE(hub->GetCurrentTool(), nullptr);
  EXPECT_STREQ(hub->GetCurrentTool()->GetName(), "Hand");
  // The clear button shows with the text; a click ends the search, empties the box and goes.
  CSkinWidget* clear = Pane().FindWidget(ID_FIND_END);
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->IsVisible());
  Click(&Pane(), clear);
  EXPECT_EQ(std::wstring(Main()->GetFindText()), L"");
  EXPECT_FALSE(clear->IsVisible());

  Click(&Pane(), Pane().FindWidget(ID_TAB_PAGE));
  auto* range = dynamic_cast<CEditBox*>(Pane().FindWidget(ID_PAGE_RANGE_BOX));
  ASSERT_NE(range, nullptr);
  Type(range->GetEditWindow(), L"1-2", false);
  EXPECT_EQ(std::wstring(Main()->GetPageRangeText()), L"1-2,");
  Click(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
}

TEST_F(MainWindow, PageAndZoomBarDrivesTheView) {
  ASSERT_NE(Open(WData("first.pdf")), nullptr);
  CQndEdt_PDFView* view = PageView();
  ASSERT_NE(view, nullptr);
  CPageZoomBar* bar = view->GetPageBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPageCountShown(), 2);

  Click(bar, bar->FindWidget(ID_VIEW_NEXT_PAGE));
  EXPECT_EQ(view->GetCurrentPageIndex(), 1);
  Click(bar, bar->FindWidget(ID_VIEW_PREV_PAGE));
  EXPECT_EQ(view->GetCurrentPageIndex(), 0);
  auto* box = dynamic_cast<CEditBox*>(bar->FindWidget(ID_PAGE_BOX));
  ASSERT_NE(box, nullptr);
  Type(box->GetEditWindow(), L"2", true);
  EXPECT_EQ(view->GetCurrentPageIndex(), 1);
  EXPECT_EQ(bar->GetPageNumber(), 2);

  float before = view->GetViewerScale();
  Click(bar, bar->FindWidget(ID_VIEW_ZOOM_IN));
  EXPECT_GT(view->GetViewerScale(), before);
  before = view->GetViewerScale();
  Click(bar, bar->FindWidget(ID_VIEW_ZOOM_OUT));
  EXPECT_LT(view->GetViewerScale(), before);
  {
    mwtest::MenuDriver menu(32974);  // "200%"
    Click(bar, bar->FindWidget(ID_ZOOM_BOX));
    EXPECT_TRUE(menu.Seen());
    EXPECT_EQ(menu.Items().size(), 21u);
  }
  mwtest::PumpApp(g_app, 200);
  EXPECT_FLOAT_EQ(view->GetViewerScale(), 2.0f);
  EXPECT_DOUBLE_EQ(bar->GetZoomShown(), 2.0);
  {
    mwtest::MenuDriver menu(32792);  // "Fit Page"
    Click(bar, bar->FindWidget(ID_FIT_MODE));
    EXPECT_TRUE(menu.Seen());
  }
  mwtest::PumpApp(g_app, 300);
  EXPECT_EQ(view->GetViewer()->GetZoomMode(), QNDCORE_ZOOM_FIT_PAGE);

  int pinned = g_app.GetAlwaysShowFloatBar();
  Click(bar, bar->FindWidget(ID_BAR_PIN));
  EXPECT_EQ(g_app.GetAlwaysShowFloatBar(), pinned == 1 ? 0 : 1);
  EXPECT_EQ(bar->FindWidget(ID_BAR_PIN)->IsChecked(), pinned == 1 ? FALSE : TRUE);
  Click(bar, bar->FindWidget(ID_BAR_PIN));
  EXPECT_EQ(g_app.GetAlwaysShowFloatBar(), pinned == 1 ? 1 : 0);

  Click(bar, bar->FindWidget(ID_TWO_PAGES));
  EXPECT_TRUE(bar->FindWidget(ID_TWO_PAGES)->IsChecked());
  Click(bar, bar->FindWidget(ID_BAR_SELECT_TEXT));
  EXPECT_EQ(bar->GetCurrentToolWidget(), bar->FindWidget(ID_BAR_SELECT_TEXT));
}

TEST_F(MainWindow, FullScreenCoversTheMonitorAndComesBack) {
  ASSERT_NE(Open(WData("first.pdf")), nullptr);
  RECT before;
  GetWindowRect(Main()->m_hWnd, &before);
  Main()->EnterFullScreen();
  mwtest::PumpApp(g_app, 200);
  EXPECT_EQ(Main()->IsFullScreen(), 1);
  RECT client;
  GetClientRect(Main()->m_hWnd, &client);
  MapWindowPoints(Main()->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_LE(client.left, 0);
  EXPECT_GE(client.right, GetSystemMetrics(SM_CXSCREEN));
  Main()->ExitFullScreen();
  mwtest::PumpApp(g_app, 200);
  EXPECT_EQ(Main()->IsFullScreen(), 0);
  RECT after;
  GetWindowRect(Main()->m_hWnd, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(MainWindow, CombiningPdfFilesAndAPictureMakesOneNewDocument) {
  CArray<CString, const CString&> paths, passwords, failed;
  for (const char* name : {"first.pdf", "picture.png", "broken.pdf", "second.pdf"})
    paths.Add(CString(WData(name).c_str()));
  IQndEdt_Document* doc = Main()->CombineFiles(paths, passwords, FALSE, nullptr, &failed);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(failed.GetSize(), 1) << "the damaged file is reported, the others kept";
  EXPECT_EQ(std::wstring(failed[0]), WData("broken.pdf"));
  EXPECT_EQ(doc->GetPageCount(), 4);
  EXPECT_EQ(doc->IsModified(), 1);
  EXPECT_EQ(Tabs()->GetCount(), 1);

  std::string out = Data("combined-out.pdf");
  IQndCore_Creator* creator = DERIR_NewCreator();
  ASSERT_NE(creator, nullptr);
  creator->Attach(doc->GetCoreDocument(), 0);
  ASSERT_NE(creator->SaveAs(doctest::Wide(out).c_str(), nullptr, nullptr), 0);
  creator->Release();
  doctest::ShellResult r = doctest::RunHostShell(
      "qpdf --json --json-key=pages " + doctest::Quote(doctest::PosixPath(out)) +
      " | " + doctest::kHostPython + " -c 'import json,sys; print(len(json.load(sys.stdin)[\"pages\"]))'");
  EXPECT_EQ(r.output, "4\n") << r.output;
  std::vector<std::string> lines = doctest::PageLines(out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("First 1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[3].find("Second 1"), std::string::npos) << lines[3];
  // The picture's page: 120 x 80 pixels at 96 dots per inch, blue on the left, red block right.
  EXPECT_NE(lines[2].find("90"), std::string::npos) << lines[2];
  viewtest::Shot page;
  ASSERT_TRUE(viewtest::Pdftoppm(out, 3, 120, 80, &page));
  const uint8_t* blue = page.At(15, 40);
  EXPECT_TRUE(blue[2] > 150 && blue[0] < 80) << int(blue[0]) << "," << int(blue[1]) << "," << int(blue[2]);
  EXPECT_TRUE(viewtest::IsRed(page.At(95, 40)));
}

TEST_F(MainWindow, CreatingAPdfFromPicturesUsesTheScreenResolution) {
  CArray<CString, const CString&> paths, passwords, failed;
  for (const char* name : {"picture.png", "notes.txt", "picture.jpg"}) paths.Add(CString(WData(name).c_str()));
  IQndEdt_Document* doc = Main()->CombineFiles(paths, passwords, TRUE, nullptr, &failed);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(failed.GetSize(), 1);
  ASSERT_EQ(doc->GetPageCount(), 2);
  std::string out = Data("pictures-out.pdf");
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc->GetCoreDocument(), 0);
  ASSERT_NE(creator->SaveAs(doctest::Wide(out).c_str(), nullptr, nullptr), 0);
  creator->Release();
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  std::string width = std::to_string(120 * 72 / dpi);
  for (const std::string& line : doctest::PageLines(out)) EXPECT_NE(line.find(width), std::string::npos) << line;
  viewtest::Shot page;
  ASSERT_TRUE(viewtest::Pdftoppm(out, 2, 120, 80, &page));
  EXPECT_TRUE(viewtest::IsRed(page.At(95, 40)));
}

// The restart after a language change runs this very program even from a folder with blanks.
TEST(MainFrameRestart, CommandLineQuotesTheProgramsPath) {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_EQ(std::string(static_cast<const char*>(CMainFrame::RestartCommandLine())),
            "\"" + std::string(path) + "\" /restart");
}

// A downloaded installer runs elevated: only when its MD5 is the manifest's, and never without a
// pending update.
TEST_F(MainWindow, InstallerRunsOnlyWhenItIsTheUpdatesFile) {
  std::wstring file = WData("installer.bin");
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  WriteFile(h, "abc", 3, &wrote, nullptr);
  CloseHandle(h);
  const struct {
    const wchar_t* md5;
    bool matches;
  } cases[] = {{L"900150983cd24fb0d6963f7d28e17f72", true},
               {L"900150983CD24FB0D6963F7D28E17F72", true},
               {L"900150983cd24fb0d6963f7d28e17f73", false},
               {L"900150983cd24fb0d6963f7d28e17f7", false},
               {L"", false}};
  for (const auto& c : cases) EXPECT_EQ(CMainFrame::FileMatchesMd5(file.c_str(), c.md5), c.matches) << c.md5;
  EXPECT_FALSE(CMainFrame::FileMatchesMd5((file + L".missing").c_str(), L"900150983cd24fb0d6963f7d28e17f72"));

  ASSERT_EQ(Main()->GetPendingUpdate(), nullptr);
  EXPECT_EQ(Main()->SendMessage(WM_QND_RUN_INSTALLER, 0, reinterpret_cast<LPARAM>(file.c_str())), 0);
  mwtest::PumpApp(g_app, 100);
  EXPECT_TRUE(IsWindow(Main()->m_hWnd)) << "the program stays open";
  DeleteFileW(file.c_str());
}
