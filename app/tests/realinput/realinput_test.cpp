// The editor driven the way a user drives it: mouse and keyboard events go into the test run's X
// server (xdotool) and reach the program through Wine's X driver, the system's hit testing and
// focus, and the program's own message loop, in a maximised and in a restored window. Covered:
// the caption's Home tab, document tabs, close buttons and caption buttons; reading keys and every
// accelerator; the navigation panel's four panes and a bookmark click; the zoom box against the
// page as drawn; undo and redo with the modified mark; retrying an open password and three wrong
// ones; commands that are not built showing disabled; the command pane's menu buttons, whose
// chosen items run their dialogs; blank documents from the Create PDF menu and the tab bar's add
// button, read back after saving; and a bookmark move the core refuses. (The
// program run apart, with its open dialog and a second instance, is in realprogram.)
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "app/ChildFrm.h"
#include "app/DocTabBar.h"
#include "app/HomePageWnd.h"
#include "app/IQndEdt_AppServices.h"
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/CommandTables.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/ToolPane.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/MainWindowTestSupport.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "classlib/CDocTemplate.h"
#include "panels/LayerView.h"
#include "print/PrinterManager.h"
#include "panels/NavCatalogView.h"
#include "panels/NavPageThumbnView.h"
#include "panels/NavAnnotListView.h"
#include "panels/NavPanelView.h"
#include "qndcore/QndBookmark.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "pages/tests/support/DesignTestInput.h"
#include "x_input_win.h"

namespace xi = tolmark::test::xinput;

namespace {

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_realinput", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }
CMainFrame* Main() { return QndGetMainFrame(); }

void Pump(DWORD ms) { mwtest::PumpApp(g_app, ms); }

// Pumps until the condition holds or the time is up; the condition's last answer.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return done();
    Pump(50);
  }
  return true;
}

// What the program does when idle: the command-update route for every button.
void Idle() {
  for (LONG i = 0; i < 3; ++i) g_app.OnIdle(i);
  Pump(50);
}

// The visible top-level window of this process with the class.
HWND VisibleWindowOfClass(const wchar_t* cls) {
  apptest::FindByProcess search = {GetCurrentProcessId(), cls, nullptr};
  EnumWindows(&apptest::FindByProcessProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A dialog of this process that the test recognises, waiting up to ms.
HWND WaitForDialog(const std::function<bool(HWND)>& is, DWORD ms) {
  DWORD start = GetTickCount();
  do {
    HWND d = VisibleWindowOfClass(L"#32770");
    if (d != nullptr && IsWindowEnabled(d) && is(d)) return d;
    Sleep(50);
  } while (GetTickCount() - start < ms);
  return nullptr;
}

class RealInput : public ::testing::Test {
 protected:
  // One application for every suite of the program (the caption's suite is a second one).
  static void SetUpTestSuite() {
    if (Main() == nullptr) {
      apptest::DeleteProfile();
      g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
      ASSERT_TRUE(g_app.InitInstance());
    }
    Restored();
  }
  void TearDown() override {
    if (Main() == nullptr) return;
    if (Main()->IsFullScreen()) Main()->ExitFullScreen();
    for (POSITION p = g_app.GetFirstDocTemplatePosition(); p != nullptr;) {
      CDocTemplate* t = g_app.GetNextDocTemplate(p);
      for (POSITION d = t->GetFirstDocPosition(); d != nullptr;) {
        if (auto* doc = dynamic_cast<CQuandorDoc*>(t->GetNextDoc(d))) doc->SetModified(0);
      }
    }
    g_app.CloseAllDocuments(FALSE);
    Pump(150);
    Restored();
  }

  // The frame at a fixed place and size, in front, with the keyboard.
  static void Restored() {
    Main()->ShowWindow(SW_RESTORE);
    Main()->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER | SWP_SHOWWINDOW);
    Front();
  }
  static void Maximised() {
    Main()->ShowWindow(SW_SHOWMAXIMIZED);
    Front();
  }
  static void Front() {
    SetForegroundWindow(Main()->m_hWnd);
    Pump(300);
  }

  CQuandorDoc* Open(const std::string& name) {
    auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData(name).c_str()));
    Pump(400);
    return doc;
  }
  CDocTabBar* Tabs() { return Main()->GetTabBar(); }
  CQndEdt_ToolPane& Pane() { return Main()->GetToolPane(); }
  CQndEdt_PDFView* PageView() { return Main()->GetCurrentView() ? Main()->GetCurrentView()->GetPDFView() : nullptr; }
  CQndEdt_NavPanelView* NavPanel() {
    CQuandorView* v = Main()->GetCurrentView();
    return v && v->GetShowView() ? v->GetShowView()->GetNavPanel() : nullptr;
  }

  // A click on a caption widget or a tab: its rectangle is in window coordinates.
  void ClickInWindow(const CRect& r) {
    POINT p = xi::ScreenCentre(Main()->m_hWnd, r);
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Pump(300);
  }
  // A click on a widget of a window that hosts skinned widgets (client coordinates).
  void ClickWidget(CWnd* host, CSkinWidget* w) {
    ASSERT_NE(w, nullptr);
    POINT p = xi::ClientCentre(host->m_hWnd, w->GetRect());
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Pump(300);
  }
  void ClickClient(HWND h, POINT at) {
    ClientToScreen(h, &at);
    ASSERT_TRUE(xi::Click(at.x, at.y));
    Pump(300);
  }
  // Whether the action opened the Print dialog, which is then closed with Escape.
  bool OpensPrintDialog(const std::function<void()>& action) {
    std::atomic<bool> saw{false};
    DWORD wait = CPrinterManager::HasPrinters() ? 10000 : 1500;
    std::thread closer([&] {
      HWND d = WaitForDialog([](HWND h) { return doctest::WindowText(h) == L"Print"; }, wait);
      saw = d != nullptr;
      Sleep(300);
      if (d != nullptr) xi::Key("Escape");
    });
    action();
    closer.join();
    Pump(300);
    return saw;
  }

  void Keys(const std::string& keys) {
    ASSERT_TRUE(xi::Key(keys));
    Pump(300);
  }
  // A click on the page view's pages (the hand tool takes it without moving anything).
  void ClickIntoPages() {
    CQndEdt_PDFView* v = PageView();
    ASSERT_NE(v, nullptr);
    RECT c;
    v->GetClientRect(&c);
    ClickClient(v->m_hWnd, {c.right / 2, c.bottom / 3});
  }
  void Shot(const std::string& name) {
    Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Pump(300);
    tolmark::test::SaveScreenshot(Main()->m_hWnd, name);
  }
};

// ---- caption and tabs, maximised and restored ------------------------------------------------------------

class Caption : public RealInput, public ::testing::WithParamInterface<bool> {};

TEST_P(Caption, HomeTabDocumentTabsCloseButtonsAndCaptionButtonsTakeClicks) {
  const bool maximised = GetParam();
  CQuandorDoc* three = Open("three.pdf");
  CQuandorDoc* other = Open("other.pdf");
  ASSERT_NE(three, nullptr);
  ASSERT_NE(other, nullptr);
  if (maximised) Maximised();
  ASSERT_EQ(Main()->IsZoomed() != 0, maximised);
  ASSERT_EQ(Tabs()->GetCount(), 2);
  Shot(maximised ? "realinput-caption-maximised" : "realinput-caption-restored");

  // The Home tab shows the home page; a document tab brings its document back.
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect());
  EXPECT_TRUE(Main()->GetHomePage()->IsWindowVisible()) << "the Home tab did not take the click";
  EXPECT_TRUE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  ClickInWindow(Tabs()->GetAt(0)->rect);
  EXPECT_FALSE(Main()->GetHomePage()->IsWindowVisible()) << "the first tab did not take the click";
  ASSERT_NE(Main()->GetCurrentView(), nullptr);
  EXPECT_EQ(Main()->GetCurrentView()->GetDocument(), three);
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(0));
  ClickInWindow(Tabs()->GetAt(1)->rect);
  EXPECT_EQ(Main()->GetCurrentView()->GetDocument(), other);

  // The second tab's close button closes its document.
  CRect close = Tabs()->GetAt(1)->closeRect;
  ASSERT_FALSE(close.IsRectEmpty());
  ClickInWindow(close);
  EXPECT_EQ(Tabs()->GetCount(), 1) << "the close button did not close its tab";
  EXPECT_EQ(Main()->GetCurrentView()->GetDocument(), three);

  // The settings button opens its menu (it runs while the press is handled; closed with Escape).
  std::atomic<bool> sawMenu{false};
  std::thread closer([&] {
    for (int i = 0; i < 60 && !sawMenu; ++i) {
      sawMenu = VisibleWindowOfClass(L"#32768") != nullptr;
      Sleep(50);
    }
    Sleep(200);
    xi::Key("Escape");
  });
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_SETTINGS)->GetRect());
  closer.join();
  Pump(200);
  EXPECT_TRUE(sawMenu) << "the settings button opened no menu";
  EXPECT_EQ(VisibleWindowOfClass(L"#32768"), nullptr);

  // The maximise button restores a maximised window and maximises a restored one, and back.
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_MAXIMIZE)->GetRect());
  EXPECT_TRUE(PumpUntil([&] { return (Main()->IsZoomed() != 0) != maximised; }, 2000))
      << "the maximise button did not change the window";
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_MAXIMIZE)->GetRect());
  EXPECT_TRUE(PumpUntil([&] { return (Main()->IsZoomed() != 0) == maximised; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Window, Caption, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

// ---- keys ------------------------------------------------------------------------------------------------

TEST_F(RealInput, PageViewTakesReadingKeysAndEveryAcceleratorWorks) {
  ASSERT_NE(Open("three.pdf"), nullptr);
  CQndEdt_PDFView* view = PageView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetFocus(), view->m_hWnd) << "an opened document does not have the keys";
  ClickIntoPages();
  ASSERT_EQ(GetFocus(), view->m_hWnd);
  IQndCore_Viewer* viewer = view->GetViewer();
  ASSERT_NE(viewer, nullptr);

  // An earlier test may have left this file's reading position at its end, and reopening
  // returns there: start from the top so the keys below have room to scroll.
  Keys("ctrl+Home");
  ASSERT_EQ(viewer->GetScrollY(), 0);
  int y0 = viewer->GetScrollY();
  Keys("Down");
  int y1 = viewer->GetScrollY();
  EXPECT_GT(y1, y0) << "Down did not scroll";
  Keys("Next");
  EXPECT_GT(viewer->GetScrollY(), y1) << "Page Down did not scroll";
  Keys("Up");
  Keys("ctrl+End");
  EXPECT_EQ(view->GetCurrentPageIndex(), 2) << "Ctrl+End did not reach the last page";
  Keys("Prior");
  Keys("Home");
  EXPECT_EQ(view->GetCurrentPageIndex(), 0) << "Home did not go to the first page";
  Keys("End");
  EXPECT_EQ(view->GetCurrentPageIndex(), 2) << "End did not go to the last page";
  Keys("ctrl+Home");
  EXPECT_EQ(viewer->GetScrollY(), 0) << "Ctrl+Home did not go to the start";

  // F11 enters full screen, Escape leaves it.
  Keys("F11");
  EXPECT_TRUE(Main()->IsFullScreen());
  Keys("Escape");
  EXPECT_FALSE(Main()->IsFullScreen());

  // Ctrl+F puts the keys into the find box; a click on the pages takes them back.
  Keys("ctrl+f");
  EXPECT_EQ(GetFocus(), Pane().GetFindEditWindow()) << "Ctrl+F did not reach the find box";
  ClickIntoPages();
  EXPECT_EQ(GetFocus(), view->m_hWnd);

  // Ctrl+P opens the Print dialog (when Wine lists a printer; without one the print is refused
  // before any dialog); Escape closes it.
  EXPECT_EQ(OpensPrintDialog([&] { Keys("ctrl+p"); }), CPrinterManager::HasPrinters());

  // Ctrl+W closes the document (it is unmodified: no question).
  ClickIntoPages();
  Keys("ctrl+w");
  EXPECT_TRUE(PumpUntil([&] { return Tabs()->GetCount() == 0; }, 3000)) << "Ctrl+W did not close the document";
  EXPECT_TRUE(Main()->GetHomePage()->IsWindowVisible());
}

// ---- navigation panel ----------------------------------------------------------------------------------

TEST_F(RealInput, NavigationPanelSwitchesToEachOfItsFourPanesAndABookmarkGoesToItsPage) {
  ASSERT_NE(Open("three.pdf"), nullptr);
  CQndEdt_NavPanelView* panel = NavPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsExpanded()) << "a first start shows the navigation panel";
  CSkinWidgetGroup* buttons = panel->GetButtonGroup();
  ASSERT_NE(buttons, nullptr);
  ASSERT_EQ(buttons->GetCount(), 4);
  Shot("realinput-navigation-panel");
  std::vector<CWnd*> panes = {panel->GetThumbnailPane(), panel->GetBookmarkPane(), panel->GetAnnotListPane(),
                              panel->GetLayerPane()};
  int shown = 0;
  for (int order : {1, 2, 3, 0}) {
    CSkinWidget* b = buttons->GetAt(order);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->GetRect().Width(), 0) << "switch button " << order << " has no size";
    // Every pane exists, so every button is enabled (a pane whose window failed would keep its
    // button disabled, and a click on it would leave the shown pane in place).
    EXPECT_EQ(b->IsDisabled() != 0, panes[order] == nullptr) << "switch button " << order;
    ClickWidget(panel, b);
    if (panes[order] != nullptr) shown = order;
    for (int i = 0; i < 4; ++i) {
      if (panes[i] == nullptr) continue;
      EXPECT_EQ(panes[i]->IsWindowVisible() != 0, i == shown) << "after the click on button " << order << ", pane " << i;
    }
  }

  // In the bookmarks pane, a click on "Chapter 2" shows page 3.
  ClickWidget(panel, buttons->GetAt(1));
  CBookmarkTreeCtrl& tree = panel->GetBookmarkPane()->GetTreeCtrl();
  HTREEITEM chapter2 = nullptr;
  for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i)) {
    if (tree.GetItemText(i) == L"Chapter 2") chapter2 = i;
  }
  ASSERT_NE(chapter2, nullptr);
  RECT r;
  ASSERT_TRUE(tree.GetItemRect(chapter2, &r, TRUE));
  ClickClient(tree.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return PageView()->GetCurrentPageIndex() == 2; }, 2000))
      << "the bookmark did not go to its page";
  Shot("realinput-bookmarks-pane");
}

// ---- zoom --------------------------------------------------------------------------------------------------

// The red band across the top of page 1 as drawn on the screen: its width in pixels.
int DrawnBandWidth(HWND view) {
  viewtest::Shot s = viewtest::ScreenOf(view);
  int best = 0;
  for (int y = 0; y < s.height; y += 2) {
    int run = 0;
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = s.At(x, y);
      bool red = p[0] > 180 && p[1] < 90 && p[2] < 90;
      run = red ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

int ShownPercent(CPageZoomBar* bar) {
  CSkinWidget* box = bar->FindWidget(ID_ZOOM_BOX);
  return box != nullptr ? _wtoi(box->GetText()) : -1;
}

TEST_F(RealInput, ZoomBoxShowsTheScaleThePageIsDrawnAt) {
  // A file no other test opens: it opens at fit width, as a first opening does.
  ASSERT_NE(Open("zoom.pdf"), nullptr);
  CQndEdt_PDFView* view = PageView();
  ASSERT_NE(view, nullptr);
  CPageZoomBar* bar = view->GetPageBar();
  ASSERT_NE(bar, nullptr);
  // The top of the first page, with its red band, whatever the view history remembered.
  ClickIntoPages();
  Keys("ctrl+Home");
  Pump(500);
  // The page is 612 points wide; at 100 % a point is 96/72 pixels.
  auto drawnPercent = [&] { return DrawnBandWidth(view->m_hWnd) * 100.0 / (612 * 96.0 / 72.0); };
  double drawn = drawnPercent();
  int shown = ShownPercent(bar);
  EXPECT_NEAR(shown, drawn, 2.0) << "the zoom box shows " << shown << "% while the page is drawn at " << drawn << "%";

  // Zoom out with the bar's button (the whole width stays in sight): the shown value and the drawing
  // shrink together.
  bar->ShowWindow(SW_SHOW);
  ClickWidget(bar, bar->FindWidget(ID_VIEW_ZOOM_OUT));
  Pump(500);
  double drawnOut = drawnPercent();
  int shownOut = ShownPercent(bar);
  EXPECT_LT(shownOut, shown);
  EXPECT_NEAR(shownOut, drawnOut, 2.0) << "after zoom out: shown " << shownOut << "%, drawn " << drawnOut << "%";
  EXPECT_NEAR(static_cast<double>(shownOut) / shown, drawnOut / drawn, 0.03);
  Shot("realinput-zoomed-out");
}

// ---- undo and redo -----------------------------------------------------------------------------------

TEST_F(RealInput, UndoAndRedoByKeysFollowTheModifiedMark) {
  CQuandorDoc* doc = Open("three.pdf");
  ASSERT_NE(doc, nullptr);
  // Undo stands left of redo; their tooltips never show a raw placeholder.
  CSkinWidget* undo = Pane().FindWidget(ID_EDIT_UNDO);
  CSkinWidget* redo = Pane().FindWidget(ID_EDIT_REDO);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_LT(undo->GetRect().left, redo->GetRect().left) << "undo and redo are swapped";
  Idle();
  EXPECT_EQ(undo->GetTooltip().Find(L"%s"), -1) << doctest::Narrow(undo->GetTooltip().GetString());
  EXPECT_EQ(redo->GetTooltip().Find(L"%s"), -1) << doctest::Narrow(redo->GetTooltip().GetString());

  // The Page tab's organiser: the first page turned right by its button.
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_PAGE));
  CQndEdt_NavPageThumbnView* organiser = Main()->GetCurrentView()->GetPageOrganizer();
  ASSERT_NE(organiser, nullptr);
  ASSERT_TRUE(organiser->IsWindowVisible());
  ASSERT_GT(organiser->GetItemCount(), 0);
  ClickClient(organiser->m_hWnd, organiser->GetItem(0)->GetRect().CenterPoint());
  int rotation = doc->GetCoreDocument()->GetPage(0)->GetRotation();
  Idle();
  ClickWidget(&Pane(), Pane().FindWidget(ID_ORGANIZE_ROTATE_RIGHT));
  EXPECT_NE(doc->GetCoreDocument()->GetPage(0)->GetRotation(), rotation) << "the page did not turn";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Tabs()->GetAt(0)->text.Right(1), L"*");
  Idle();
  EXPECT_EQ(undo->GetTooltip().Find(L"%s"), -1) << doctest::Narrow(undo->GetTooltip().GetString());

  Keys("ctrl+z");
  EXPECT_EQ(doc->GetCoreDocument()->GetPage(0)->GetRotation(), rotation) << "Ctrl+Z did not undo";
  EXPECT_FALSE(doc->IsModified()) << "undoing the only change leaves the document modified";
  EXPECT_NE(Tabs()->GetAt(0)->text.Right(1), L"*");
  Keys("ctrl+y");
  EXPECT_NE(doc->GetCoreDocument()->GetPage(0)->GetRotation(), rotation) << "Ctrl+Y did not redo";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Tabs()->GetAt(0)->text.Right(1), L"*");
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
}

// ---- open password -----------------------------------------------------------------------------------

bool IsPasswordPrompt(HWND d) { return GetDlgItem(d, IDC_PASSWORD_EDIT) != nullptr; }

// Sets the flag when the typing thread ends, however it ends.
struct TypingDone {
  std::atomic<bool>& flag;
  ~TypingDone() { flag = true; }
};

// Once the typing is done, any dialog still showing (one a faulty open left behind) is closed until
// the open returns, so that a failure ends the test instead of leaving it waiting.
void CloseDialogsUntil(const std::atomic<bool>& opened) {
  for (int i = 0; i < 300 && !opened; ++i) {
    if (HWND d = VisibleWindowOfClass(L"#32770")) PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    Sleep(100);
  }
}

bool IsOpenError(HWND d) { return GetDlgItem(d, IDC_PASSWORD_EDIT) == nullptr && GetDlgItem(d, IDOK) != nullptr; }

TEST_F(RealInput, ARetriedPasswordReplacesTheWrongOne) {
  std::atomic<bool> selectedOnRetry{false};
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    TypingDone done{typed};
    HWND prompt = WaitForDialog(IsPasswordPrompt, 10000);
    if (prompt == nullptr) return;
    Sleep(200);
    xi::Type("wrong");
    xi::Key("Return");
    // The message that the password was wrong, then the prompt again.
    HWND message = WaitForDialog([](HWND d) { return !IsPasswordPrompt(d); }, 5000);
    if (message != nullptr) {
      Sleep(200);
      xi::Key("Return");
    }
    prompt = WaitForDialog(IsPasswordPrompt, 5000);
    if (prompt == nullptr) return;
    Sleep(200);
    DWORD from = 0, to = 0;
    HWND edit = GetDlgItem(prompt, IDC_PASSWORD_EDIT);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    selectedOnRetry = from == 0 && to == static_cast<DWORD>(GetWindowTextLengthW(edit)) && to > 0;
    xi::Type("secret");
    xi::Key("Return");
  });
  std::atomic<bool> opened{false};
  std::thread cleaner([&] {
    while (!opened && !typed) Sleep(50);
    CloseDialogsUntil(opened);
  });
  CQuandorDoc* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData("locked.pdf").c_str()));
  opened = true;
  typist.join();
  cleaner.join();
  Pump(300);
  EXPECT_TRUE(selectedOnRetry) << "the previous entry was not selected for the retry";
  EXPECT_NE(doc, nullptr) << "the retyped password did not open the file";
}

TEST_F(RealInput, ThreeWrongPasswordsEndInTheOpenErrorDialog) {
  std::atomic<bool> sawError{false};
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    TypingDone done{typed};
    for (int attempt = 0; attempt < 3; ++attempt) {
      HWND prompt = WaitForDialog(IsPasswordPrompt, 10000);
      if (prompt == nullptr) return;
      Sleep(200);
      xi::Type("nope");
      xi::Key("Return");
      if (attempt < 2) {
        HWND message = WaitForDialog([](HWND d) { return !IsPasswordPrompt(d); }, 5000);
        if (message == nullptr) return;
        Sleep(200);
        xi::Key("Return");
      }
    }
    HWND error = WaitForDialog(IsOpenError, 5000);
    if (error == nullptr) return;
    wchar_t caption[64] = {};
    GetWindowTextW(error, caption, 64);
    sawError = std::wstring(caption) == L"Open Error";
    Sleep(200);
    xi::Key("Return");
  });
  std::atomic<bool> opened{false};
  std::thread cleaner([&] {
    while (!opened && !typed) Sleep(50);
    CloseDialogsUntil(opened);
  });
  auto* doc = g_app.OpenDocumentFile(WData("locked.pdf").c_str());
  opened = true;
  typist.join();
  cleaner.join();
  Pump(300);
  EXPECT_EQ(doc, nullptr);
  EXPECT_TRUE(sawError) << "no open-error dialog after the third wrong password";
}

// ---- commands that are not built -----------------------------------------------------------------------

TEST_F(RealInput, CommandsThatAreNotBuiltShowDisabledAndTheirClicksDoNothing) {
  // Every one of the home page's six tools is built: none shows disabled.
  Idle();
  CSkinWidgetGroup* tiles = Main()->GetHomePage()->GetTileRow();
  ASSERT_NE(tiles, nullptr);
  for (int i = 0; i < tiles->GetCount(); ++i) EXPECT_FALSE(tiles->GetAt(i)->IsDisabled()) << "tile " << i;
  Shot("realinput-home-page");
  ASSERT_NE(Open("three.pdf"), nullptr);
  Idle();
  IQndEdt_AppServices* hub = QndGetAppServices();
  ASSERT_NE(hub, nullptr);
  // A tool button whose tool no module has registered is never usable.
  for (UINT id : {12782u, 12784u, 12787u, 12792u, 12793u, 12794u, 12795u, 12800u, 12801u, 32979u, 32981u, 32982u,
                  32983u, 32984u, 12816u}) {
    CSkinWidget* w = Pane().FindWidget(static_cast<int>(id));
    ASSERT_NE(w, nullptr) << id;
    if (hub->FindTool(ToolOfCommand(id)) == nullptr) {
      EXPECT_TRUE(w->IsDisabled()) << id;
    }
  }
  // Placeholders show disabled, built commands enabled.
  for (int id : {static_cast<int>(ID_FILE_PRINT), 57601, static_cast<int>(ID_SEND_MAIL), static_cast<int>(ID_FILE_SAVE), static_cast<int>(ID_FILE_SAVE_AS), static_cast<int>(ID_VIEW_NAV_PANEL),
                 static_cast<int>(ID_ORGANIZE_ROTATE_RIGHT)})
    EXPECT_FALSE(Pane().FindWidget(id)->IsDisabled()) << id;
  // The list of what shows disabled now, for the record.
  std::printf("disabled command-pane buttons with a document open:");
  for (int tab = 0; tab < Pane().GetTabGroup()->GetCount(); ++tab) {
    CSkinWidgetGroup* page = Pane().GetTabGroup()->GetAt(tab)->GetSubGroup();
    for (int i = 0; page != nullptr && i < page->GetCount(); ++i) {
      CSkinWidget* w = page->GetAt(i);
      if (w->IsDisabled() && !w->IsSeparator()) std::printf(" %d", w->GetId());
    }
  }
  std::printf("\n");
  Shot("realinput-disabled-commands");
  // The Print button opens the Print dialog, as Ctrl+P does.
  EXPECT_EQ(OpensPrintDialog([&] { ClickWidget(&Pane(), Pane().FindWidget(ID_FILE_PRINT)); }),
            CPrinterManager::HasPrinters());
  // The Protect tab's Password button is built: it opens its dialog (closed with Escape).
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_PROTECT));
  Idle();
  CSkinWidget* password = Pane().FindWidget(12814);
  ASSERT_NE(password, nullptr);
  EXPECT_FALSE(password->IsDisabled());
  std::atomic<bool> sawDialog{false};
  std::thread closer([&] {
    HWND d = WaitForDialog([](HWND) { return true; }, 5000);
    sawDialog = d != nullptr;
    Sleep(300);
    if (d != nullptr) xi::Key("Escape");
  });
  ClickWidget(&Pane(), password);
  closer.join();
  Pump(300);
  EXPECT_TRUE(sawDialog) << "the Password button opened no dialog";
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
}

// ---- buttons and tabs that open menus -----------------------------------------------------------------

// The visible pop-up menu of this process: its handle, or null.
HMENU ShownMenu() {
  HWND w = VisibleWindowOfClass(L"#32768");
  return w != nullptr ? reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0)) : nullptr;
}

// What a menu offered, and the caption of the dialog its chosen item opened.
struct MenuRun {
  std::vector<UINT> ids;
  std::vector<bool> enabled;
  std::wstring caption;
};

// The menu opens while the press is handled and the chosen command's dialog after the menu closes,
// both inside the program's message loop: the user's side runs apart. It clicks the item, lets
// onDialog act on the dialog (Escape when there is none) and waits until the dialog has gone.
MenuRun ChooseFromMenu(const std::function<void()>& press, int item, const std::function<void(HWND)>& onDialog = nullptr) {
  MenuRun run;
  std::atomic<bool> done{false};
  std::thread user([&] {
    HMENU menu = nullptr;
    for (int i = 0; i < 100 && menu == nullptr; ++i, Sleep(50)) menu = ShownMenu();
    if (menu != nullptr) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        run.ids.push_back(GetMenuItemID(menu, i));
        run.enabled.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0);
      }
      RECT r = {};
      Sleep(200);
      if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(item), &r)) {
        xi::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      } else {
        xi::Key("Escape");
      }
      HWND d = WaitForDialog([](HWND) { return true; }, 5000);
      if (d != nullptr) {
        wchar_t text[128] = {};
        GetWindowTextW(d, text, 128);
        run.caption = text;
        Sleep(300);
        if (onDialog) {
          onDialog(d);
        } else {
          xi::Key("Escape");
        }
        for (int i = 0; i < 100 && IsWindow(d) && IsWindowVisible(d); ++i) Sleep(50);
      }
    }
    done = true;
  });
  press();
  // Pumping until the user's side is done: it may be waiting for an answer of this thread's windows.
  PumpUntil([&] { return done.load(); }, 60000);
  user.join();
  Pump(300);
  return run;
}

TEST_F(RealInput, MenuButtonsOfTheEditAndConvertPagesOpenTheirMenusAndTheChosenItemRunsItsDialog) {
  ASSERT_NE(Open("three.pdf"), nullptr);
  Idle();
  struct Case {
    int tab;
    int button;
    std::vector<UINT> items;
    int chosen;
    const wchar_t* captionWord;
  };
  const Case cases[] = {
      {ID_TAB_EDIT, 12790, {ID_WATERMARK_ADD, ID_WATERMARK_UPDATE, ID_WATERMARK_REMOVE}, 0, L"Watermark"},
      {ID_TAB_EDIT, 12811, {ID_BACKGROUND_ADD, ID_BACKGROUND_UPDATE, ID_BACKGROUND_REMOVE}, 1, L"Background"},
      {ID_TAB_EDIT, 12789, {ID_HEADER_FOOTER_ADD, ID_HEADER_FOOTER_UPDATE, ID_HEADER_FOOTER_REMOVE}, 0, L"Header"},
      {ID_TAB_EDIT, 12813, {ID_BATES_ADD, ID_BATES_UPDATE, ID_BATES_REMOVE}, 1, L"Bates"},
      {ID_TAB_CONVERT, 12825, {ID_TO_JPEG, ID_TO_PNG, ID_TO_BITMAP, ID_TO_TIFF, ID_TO_GIF}, 1, L"Folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ClickWidget(&Pane(), Pane().FindWidget(c.tab));
    Idle();
    CSkinWidget* button = Pane().FindWidget(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsDisabled());
    MenuRun run = ChooseFromMenu([&] { ClickWidget(&Pane(), button); }, c.chosen);
    EXPECT_EQ(run.ids, c.items) << "the button's menu";
    EXPECT_EQ(run.enabled, std::vector<bool>(c.items.size(), true));
    EXPECT_NE(run.caption.find(c.captionWord), std::wstring::npos) << "dialog: " << doctest::Narrow(run.caption);
    EXPECT_EQ(VisibleWindowOfClass(L"#32770"), nullptr);
  }
  Shot("realinput-menu-buttons");
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
}

// ---- blank documents -----------------------------------------------------------------------------------

// The blank-document dialog answered as the user does: a size, an orientation, a page count, OK.
std::function<void(HWND)> BlankSettings(int size, int orientation, const wchar_t* count) {
  return [=](HWND d) {
    designtest::Choose(d, IDC_BLANK_SIZE, size);
    designtest::Choose(d, IDC_BLANK_ORIENTATION, orientation);
    designtest::TypeInto(d, IDC_BLANK_COUNT, count);
    for (int i = 0; i < 40 && GetDlgItemInt(d, IDC_BLANK_COUNT, nullptr, TRUE) != static_cast<UINT>(_wtoi(count)); ++i)
      Sleep(50);
    tolmark::test::SaveScreenshot(d, "realinput-blank-document");
    designtest::ClickItem(d, IDOK);
  };
}

// The current document saved as a copy, its pages as qpdf and pdftotext read them.
std::vector<std::string> SavedPagesOfCurrent(const std::string& name) {
  CQuandorDoc* doc = Main()->GetCurrentView() ? Main()->GetCurrentView()->GetDocument() : nullptr;
  if (doc == nullptr) return {};
  std::string path = Data(name);
  DeleteFileA(path.c_str());
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc->GetCoreDocument(), 0);
  EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
  creator->Release();
  std::string report;
  EXPECT_TRUE(doctest::QpdfCheck(path, "", &report)) << report;
  return doctest::PageLines(path);
}

TEST_F(RealInput, CreateBlankDocumentFromTheToolPageAndFromTheTabBarMakesTheChosenPages) {
  ASSERT_NE(Open("three.pdf"), nullptr);
  Idle();
  // The Tool page's Create PDF button: its menu's first item, A4 across, three pages.
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_TOOL));
  Idle();
  CSkinWidget* create = Pane().FindWidget(ID_CREATE_PDF);
  ASSERT_NE(create, nullptr);
  EXPECT_FALSE(create->IsDisabled());
  MenuRun run = ChooseFromMenu([&] { ClickWidget(&Pane(), create); }, 0, BlankSettings(5, 1, L"3"));
  EXPECT_EQ(run.ids, std::vector<UINT>({ID_CREATE_BLANK_DOCUMENT, ID_CREATE_FROM_FILE}));
  EXPECT_EQ(run.enabled, std::vector<bool>({true, true}));
  EXPECT_EQ(run.caption, L"Blank Page Settings");
  EXPECT_EQ(Tabs()->GetCount(), 2);
  EXPECT_EQ(SavedPagesOfCurrent("blank-a4.pdf"),
            std::vector<std::string>(3, " | 0 | 0 0 842 595 | -"));
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT));

  // With no document left, the tab bar's add button: "Create blank document", two letter pages.
  g_app.CloseAllDocuments(FALSE);
  Pump(300);
  CSkinWidget* add = Tabs()->GetAddButton();
  ASSERT_NE(add, nullptr);
  run = ChooseFromMenu([&] { ClickInWindow(add->GetRect()); }, 1, BlankSettings(1, 0, L"2"));
  ASSERT_GE(run.ids.size(), 2u);
  EXPECT_EQ(run.ids[1], static_cast<UINT>(ID_CREATE_BLANK));
  EXPECT_TRUE(run.enabled[1]);
  EXPECT_EQ(run.caption, L"Blank Page Settings");
  EXPECT_EQ(SavedPagesOfCurrent("blank-letter.pdf"), std::vector<std::string>(2, " | 0 | 0 0 612 792 | -"));
}

// ---- a bookmark move the core refuses ---------------------------------------------------------------

TEST_F(RealInput, ABookmarkMoveTheCoreRefusesLeavesTheTreeAndTheDocumentAsTheyWere) {
  CQuandorDoc* doc = Open("deep.pdf");
  ASSERT_NE(doc, nullptr);
  CQndEdt_NavPanelView* panel = NavPanel();
  ASSERT_NE(panel, nullptr);
  ClickWidget(panel, panel->GetButtonGroup()->GetAt(1));
  CBookmarkTreeCtrl& tree = panel->GetBookmarkPane()->GetTreeCtrl();
  HTREEITEM alpha = tree.GetRootItem();
  ASSERT_NE(alpha, nullptr);
  HTREEITEM deep = tree.GetNextSiblingItem(alpha);
  ASSERT_NE(deep, nullptr);
  ASSERT_EQ(tree.GetItemText(deep), L"Deep");
  tree.Expand(alpha, TVE_EXPAND);
  Pump(200);
  HTREEITEM child = tree.GetChildItem(alpha);
  ASSERT_NE(child, nullptr);
  RECT from, to;
  ASSERT_TRUE(tree.GetItemRect(deep, &from, TRUE));
  ASSERT_TRUE(tree.GetItemRect(child, &to, TRUE));
  POINT a = {(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  POINT b = {(to.left + to.right) / 2, (to.top + to.bottom) / 2};
  ClientToScreen(tree.m_hWnd, &a);
  ClientToScreen(tree.m_hWnd, &b);
  // Dragged by the mouse, with the program taking each step.
  ASSERT_TRUE(xi::Press(a.x, a.y));
  Pump(200);
  ASSERT_TRUE(xi::MoveTo(a.x, a.y - 3));
  Pump(150);
  ASSERT_TRUE(xi::MoveTo((a.x + b.x) / 2, (a.y + b.y) / 2));
  Pump(150);
  ASSERT_TRUE(xi::MoveTo(b.x, b.y));
  Pump(200);
  ASSERT_TRUE(xi::Release(b.x, b.y));
  Pump(400);
  // The core keeps "Deep" at the top level (under "Alpha" it would pass 32 levels), and so does
  // the tree; the document is not marked modified.
  IQndCore_BookmarkTree* core = panel->GetBookmarkPane()->GetBookmarkTree();
  ASSERT_NE(core, nullptr);
  IQndCore_Bookmark* first = core->GetFirstChild(nullptr);
  ASSERT_NE(first, nullptr);
  IQndCore_Bookmark* second = core->GetNextSibling(first);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetTitle(), "Deep");
  second->Release();
  first->Release();
  std::vector<std::wstring> top;
  for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i))
    top.push_back(tree.GetItemText(i).GetString());
  EXPECT_EQ(top, (std::vector<std::wstring>{L"Alpha", L"Deep"})) << "the tree shows a move the core refused";
  int children = 0;
  for (HTREEITEM c = tree.GetChildItem(tree.GetRootItem()); c != nullptr; c = tree.GetNextSiblingItem(c)) ++children;
  EXPECT_EQ(children, 1);
  EXPECT_FALSE(doc->IsModified());
  // The tree shows its own bookmark icon before each title (issue: it had none).
  EXPECT_NE(tree.GetBookmarkIcon(), nullptr);
  RECT title;
  ASSERT_TRUE(tree.GetItemRect(tree.GetRootItem(), &title, TRUE));
  viewtest::Shot shot = viewtest::ScreenOf(tree.m_hWnd);
  int inked = 0;
  for (int y = title.top; y < title.bottom && y < shot.height; ++y)
    for (int x = std::max(0L, title.left - 24); x < title.left - 4 && x < shot.width; ++x) inked += shot.At(x, y)[0] < 160;
  EXPECT_GT(inked, 10) << "no bookmark icon before the title";
  Shot("realinput-bookmark-move-refused");
}

}  // namespace
