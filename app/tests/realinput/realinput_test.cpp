// The editor driven the way a user drives it: mouse and keyboard events go into the test run's X
// server (xdotool) and reach the program through Wine's X driver, the system's hit testing and
// focus, and the program's own message loop, in a maximised and in a restored window. Covered:
// the caption's Home tab, document tabs, close buttons and caption buttons; quick clicks (press and
// release at once), also two in a row at one place, on the caption, the command pane and the page
// bar; reading keys and every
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
#include "app/tests/support/RealWindowTest.h"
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

namespace {

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_realinput", name); }

using namespace realwin;

class RealInput : public RealWindowTest {
 protected:
  CQuandorDoc* Open(const std::string& name) { return OpenPath(Data(name)); }
  CQndEdt_NavPanelView* NavPanel() {
    CQuandorView* v = Main()->GetCurrentView();
    return v && v->GetShowView() ? v->GetShowView()->GetNavPanel() : nullptr;
  }
  // Whether the action opened the Print dialog; without a printer it must say so instead.
  bool OpensPrintDialog(const std::function<void()>& action) {
    PrintAnswer answer = RunPrint(action);
    if (!CPrinterManager::HasPrinters()) {
      EXPECT_NE(answer.message.find(L"No printer"), std::wstring::npos) << "no message that there is no printer";
    }
    return answer.dialog;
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
  auto current = [&] { return Main()->GetCurrentView() != nullptr ? Main()->GetCurrentView()->GetDocument() : nullptr; };
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect(),
                [&] { return Main()->GetHomePage()->IsWindowVisible() != 0; });
  EXPECT_TRUE(Main()->GetHomePage()->IsWindowVisible()) << "the Home tab did not take the click";
  EXPECT_TRUE(Main()->FindCaptionWidget(ID_CAPTION_HOME)->IsChecked());
  ClickInWindow(Tabs()->GetAt(0)->rect, [&] { return !Main()->GetHomePage()->IsWindowVisible() && current() == three; });
  EXPECT_FALSE(Main()->GetHomePage()->IsWindowVisible()) << "the first tab did not take the click";
  ASSERT_NE(Main()->GetCurrentView(), nullptr);
  EXPECT_EQ(current(), three);
  EXPECT_EQ(Tabs()->GetSelectedTab(), Tabs()->GetAt(0));
  ClickInWindow(Tabs()->GetAt(1)->rect, [&] { return current() == other; });
  EXPECT_EQ(current(), other) << "the second tab did not take the click";

  // The second tab's close button closes its document.
  CRect close = Tabs()->GetAt(1)->closeRect;
  ASSERT_FALSE(close.IsRectEmpty());
  ClickInWindow(close, [&] { return Tabs()->GetCount() == 1 && current() == three; });
  EXPECT_EQ(Tabs()->GetCount(), 1) << "the close button did not close its tab";
  EXPECT_EQ(current(), three);

  // The settings button opens its menu (it runs while the press is handled; closed with Escape).
  std::atomic<bool> sawMenu{false}, closed{false};
  std::thread closer([&] {
    for (DWORD waited = 0; waited < kAnswerMs && !sawMenu; waited += 50) {
      sawMenu = VisibleWindowOfClass(L"#32768") != nullptr;
      Sleep(50);
    }
    Sleep(200);
    xi::Key("Escape");
    closed = true;
  });
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_SETTINGS)->GetRect(), [&] { return closed.load(); });
  closer.join();
  PumpUntil([] { return VisibleWindowOfClass(L"#32768") == nullptr; }, kAnswerMs);
  EXPECT_TRUE(sawMenu) << "the settings button opened no menu";
  EXPECT_EQ(VisibleWindowOfClass(L"#32768"), nullptr);

  // The maximise button restores a maximised window and maximises a restored one, and back.
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_MAXIMIZE)->GetRect(),
                [&] { return (Main()->IsZoomed() != 0) != maximised; });
  EXPECT_NE(Main()->IsZoomed() != 0, maximised) << "the maximise button did not change the window";
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_MAXIMIZE)->GetRect(),
                [&] { return (Main()->IsZoomed() != 0) == maximised; });
  EXPECT_EQ(Main()->IsZoomed() != 0, maximised) << "the maximise button did not change the window back";
}

INSTANTIATE_TEST_SUITE_P(Window, Caption, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

// The marked tab is always the shown document's, whatever tab a close button closes: closing tabs
// left and right of the shown one, next to it or further away, keeps that document shown and
// marked, in the caption's title too; closing the shown one shows and marks its left neighbour
// (the right one for the first tab). A click on every tab left shows its document; a document not
// shown labels its own tab; tabs keep the order of opening, also after all were closed.
TEST_F(RealInput, ClosingATabKeepsTheMarkOnTheShownDocument) {
  const std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon"};
  auto open = [&] {
    std::vector<CQuandorDoc*> docs;
    for (const std::string& n : names) docs.push_back(Open(n + ".pdf"));
    return docs;
  };
  auto labels = [&] {
    std::string all;
    for (int i = 0; i < Tabs()->GetCount(); ++i) all += (i ? " " : "") + doctest::Narrow(Tabs()->GetAt(i)->text.GetString());
    return all;
  };
  auto tabOf = [&](CQuandorDoc* doc) -> CDocTab* {
    for (int i = 0; i < Tabs()->GetCount(); ++i) {
      CQuandorView* view = doc->GetQuandorView();
      if (view != nullptr && Tabs()->GetAt(i)->window == view->GetParentFrame()) return Tabs()->GetAt(i);
    }
    return nullptr;
  };
  // The document shown: the current view's, its frame active, its tab the one marked, its name in
  // the caption's title.
  auto expectShown = [&](CQuandorDoc* doc, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(Current(), doc);
    EXPECT_FALSE(Main()->GetHomePage()->IsWindowVisible());
    CDocTab* tab = tabOf(doc);
    ASSERT_NE(tab, nullptr);
    CDocTab* marked = Tabs()->GetSelectedTab();
    EXPECT_EQ(marked, tab) << "marked: " << (marked ? doctest::Narrow(marked->text.GetString()) : "none") << ", shown: "
                           << doctest::Narrow(doc->GetTitle().GetString());
    int selected = 0;
    for (int i = 0; i < Tabs()->GetCount(); ++i) selected += Tabs()->GetAt(i)->state == CDocTab::kSelected;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Main()->MDIGetActive(), tab->window);
    EXPECT_NE(doctest::WindowText(Main()->m_hWnd).find(doc->GetTitle().GetString()), std::wstring::npos)
        << doctest::Narrow(doctest::WindowText(Main()->m_hWnd));
  };
  auto show = [&](CQuandorDoc* doc) {
    ClickInWindow(tabOf(doc)->rect, [&] { return Current() == doc; });
    Idle();
  };
  auto close = [&](CQuandorDoc* doc) {
    int count = Tabs()->GetCount();
    // The close button's place is known once the tab was drawn.
    Shot("realinput-tabs-before-close");
    ClickInWindow(tabOf(doc)->closeRect, [&] { return Tabs()->GetCount() == count - 1; });
    ASSERT_EQ(Tabs()->GetCount(), count - 1) << "the close button did not close its tab";
    Idle();
  };

  std::vector<CQuandorDoc*> d = open();
  for (CQuandorDoc* doc : d) ASSERT_NE(doc, nullptr);
  EXPECT_EQ(labels(), "alpha beta gamma delta epsilon");
  expectShown(d[4], "the last one opened");
  // The middle one shown; the tabs at the ends closed (their neighbours are not the shown one),
  // then those next to it.
  show(d[2]);
  expectShown(d[2], "a click on the middle tab");
  close(d[4]);
  expectShown(d[2], "after closing the last tab, right of the shown one");
  close(d[0]);
  expectShown(d[2], "after closing the first tab, left of the shown one");
  close(d[3]);
  expectShown(d[2], "after closing the tab right next to the shown one");
  Shot("realinput-tabs-after-closing-neighbours");
  EXPECT_EQ(labels(), "beta gamma");
  // A document that is not the shown one labels its own tab as changed (a save as its tab closes
  // labels it so too), not the marked tab.
  d[1]->SetModified(1);
  EXPECT_EQ(labels(), "beta* gamma");
  d[1]->SetModified(0);
  EXPECT_EQ(labels(), "beta gamma");
  close(d[1]);
  expectShown(d[2], "after closing the tab left next to the shown one");
  // Closing the last tab leaves the home page.
  close(d[2]);
  EXPECT_TRUE(Main()->GetHomePage()->IsWindowVisible());

  // Opened again: the tabs in the order of opening; a click on each shows its document; closing
  // the shown tab shows its left neighbour, or the right one for the first tab.
  d = open();
  EXPECT_EQ(labels(), "alpha beta gamma delta epsilon") << "after every tab was closed";
  for (CQuandorDoc* doc : d) {
    show(doc);
    expectShown(doc, "a click on the tab of " + doctest::Narrow(doc->GetTitle().GetString()));
  }
  show(d[3]);
  close(d[3]);
  expectShown(d[2], "after closing the shown tab");
  show(d[0]);
  close(d[0]);
  expectShown(d[1], "after closing the shown first tab");
}

// ---- quick clicks, one or two in a row ------------------------------------------------------------------

// A click whose press and release come at once acts as any other, and a second one at the same
// place right after acts again (the system reports it as a double click): the command pane's tabs
// and buttons, the page bar's buttons, the caption's Home tab and a document tab.
class QuickClicks : public RealInput, public ::testing::WithParamInterface<bool> {
 protected:
  void Quick(HWND host, const CRect& inClient, int count, const std::function<bool()>& until) {
    POINT p = xi::ClientCentre(host, inClient);
    ASSERT_TRUE(xi::QuickClicks(p.x, p.y, count));
    Answer(until);
  }
};

TEST_P(QuickClicks, EveryQuickClickActsAndASecondOneRightAfterActsAgain) {
  CQuandorDoc* doc = Open("three.pdf");
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(Open("other.pdf"), nullptr);
  if (GetParam()) Maximised();
  ASSERT_EQ(Main()->IsZoomed() != 0, GetParam());
  Idle();

  // Caption: the Home tab, then the first document's tab.
  POINT home = xi::ScreenCentre(Main()->m_hWnd, Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect());
  ASSERT_TRUE(xi::QuickClicks(home.x, home.y));
  Answer([&] { return Main()->GetHomePage()->IsWindowVisible() != 0; });
  EXPECT_TRUE(Main()->GetHomePage()->IsWindowVisible()) << "a quick click on the Home tab was lost";
  POINT first = xi::ScreenCentre(Main()->m_hWnd, Tabs()->GetAt(0)->rect);
  ASSERT_TRUE(xi::QuickClicks(first.x, first.y));
  auto showsFirst = [&] {
    return !Main()->GetHomePage()->IsWindowVisible() && Main()->GetCurrentView() != nullptr &&
           Main()->GetCurrentView()->GetDocument() == doc;
  };
  Answer(showsFirst);
  ASSERT_TRUE(showsFirst()) << "a quick click on a document tab was lost";
  Idle();

  // The command pane's tabs, each by one quick click.
  for (int id : {ID_TAB_COMMENT, ID_TAB_PROTECT, ID_TAB_EDIT}) {
    CSkinWidget* tab = Pane().FindWidget(id);
    ASSERT_NE(tab, nullptr);
    Quick(Pane().m_hWnd, tab->GetRect(), 1, [&] { return tab->IsChecked() != 0; });
    EXPECT_TRUE(tab->IsChecked()) << "a quick click on tab " << id << " was lost";
  }

  // Two quick clicks on the page bar's next-page button go two pages on.
  CQndEdt_PDFView* view = PageView();
  ASSERT_NE(view, nullptr);
  ClickIntoPages();
  // Home makes the first page the current one. Ctrl+Home only scrolls to the top, and in a
  // maximised frame the page at the view's centre, the current one, may then be the second.
  Keys("Home", [&] { return view->GetCurrentPageIndex() == 0; });
  ASSERT_EQ(view->GetCurrentPageIndex(), 0);
  CPageZoomBar* bar = view->GetPageBar();
  ASSERT_NE(bar, nullptr);
  bar->ShowWindow(SW_SHOW);
  Pump(100);
  Quick(bar->m_hWnd, bar->FindWidget(ID_VIEW_NEXT_PAGE)->GetRect(), 2,
        [&] { return view->GetCurrentPageIndex() == 2; });
  EXPECT_EQ(view->GetCurrentPageIndex(), 2) << "the second of two quick clicks on Next Page was lost";

  // Two quick clicks on the Page tab's Rotate Right turn the first page half round.
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_PAGE), [&] { return Pane().FindWidget(ID_TAB_PAGE)->IsChecked() != 0; });
  CQndEdt_NavPageThumbnView* organiser = Main()->GetCurrentView()->GetPageOrganizer();
  ASSERT_NE(organiser, nullptr);
  ASSERT_GT(organiser->GetItemCount(), 0);
  ClickClient(organiser->m_hWnd, organiser->GetItem(0)->GetRect().CenterPoint());
  Idle();
  auto turn = [&] { return doc->GetCoreDocument()->GetPage(0)->GetRotation(); };
  int before = turn();
  Quick(Pane().m_hWnd, Pane().FindWidget(ID_ORGANIZE_ROTATE_RIGHT)->GetRect(), 2,
        [&] { return turn() == (before + 2) % 4; });
  EXPECT_EQ(turn(), (before + 2) % 4) << "the second of two quick clicks on Rotate Right was lost";
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT), [&] { return Pane().FindWidget(ID_TAB_EDIT)->IsChecked() != 0; });
}

INSTANTIATE_TEST_SUITE_P(Window, QuickClicks, ::testing::Values(true, false),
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
  Keys("ctrl+Home", [&] { return viewer->GetScrollY() == 0; });
  ASSERT_EQ(viewer->GetScrollY(), 0);
  int y0 = viewer->GetScrollY();
  Keys("Down", [&] { return viewer->GetScrollY() > y0; });
  int y1 = viewer->GetScrollY();
  EXPECT_GT(y1, y0) << "Down did not scroll";
  Keys("Next", [&] { return viewer->GetScrollY() > y1; });
  int y2 = viewer->GetScrollY();
  EXPECT_GT(y2, y1) << "Page Down did not scroll";
  Keys("Up", [&] { return viewer->GetScrollY() < y2; });
  EXPECT_LT(viewer->GetScrollY(), y2) << "Up did not scroll";
  Keys("ctrl+End", [&] { return view->GetCurrentPageIndex() == 2; });
  EXPECT_EQ(view->GetCurrentPageIndex(), 2) << "Ctrl+End did not reach the last page";
  int y3 = viewer->GetScrollY();
  Keys("Prior", [&] { return viewer->GetScrollY() < y3; });
  EXPECT_LT(viewer->GetScrollY(), y3) << "Page Up did not scroll";
  Keys("Home", [&] { return view->GetCurrentPageIndex() == 0; });
  EXPECT_EQ(view->GetCurrentPageIndex(), 0) << "Home did not go to the first page";
  Keys("End", [&] { return view->GetCurrentPageIndex() == 2; });
  EXPECT_EQ(view->GetCurrentPageIndex(), 2) << "End did not go to the last page";
  Keys("ctrl+Home", [&] { return viewer->GetScrollY() == 0; });
  EXPECT_EQ(viewer->GetScrollY(), 0) << "Ctrl+Home did not go to the start";

  // F11 enters full screen, Escape leaves it.
  Keys("F11", [] { return Main()->IsFullScreen() != 0; });
  EXPECT_TRUE(Main()->IsFullScreen());
  Keys("Escape", [] { return !Main()->IsFullScreen(); });
  EXPECT_FALSE(Main()->IsFullScreen());

  // Ctrl+F puts the keys into the find box; a click on the pages takes them back.
  Keys("ctrl+f", [&] { return GetFocus() == Pane().GetFindEditWindow(); });
  EXPECT_EQ(GetFocus(), Pane().GetFindEditWindow()) << "Ctrl+F did not reach the find box";
  ClickIntoPages();
  EXPECT_EQ(GetFocus(), view->m_hWnd);

  // Ctrl+P opens the Print dialog (when Wine lists a printer; without one the print is refused
  // before any dialog); Escape closes it.
  EXPECT_EQ(OpensPrintDialog([&] { Keys("ctrl+p"); }), CPrinterManager::HasPrinters());

  // Ctrl+W closes the document (it is unmodified: no question).
  ClickIntoPages();
  Keys("ctrl+w", [&] { return Tabs()->GetCount() == 0; });
  EXPECT_EQ(Tabs()->GetCount(), 0) << "Ctrl+W did not close the document";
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
  auto drawnPercent = [&] { return DrawnBandWidth(view->m_hWnd) * 100.0 / (612 * 96.0 / 72.0); };
  // The page is 612 points wide; at 100 % a point is 96/72 pixels. The band is drawn once the
  // view has rendered the top at the shown scale.
  auto agrees = [&] { return std::fabs(ShownPercent(bar) - drawnPercent()) < 2.0; };
  Keys("ctrl+Home", [&] { return view->GetViewer()->GetScrollY() == 0 && agrees(); });
  double drawn = drawnPercent();
  int shown = ShownPercent(bar);
  EXPECT_NEAR(shown, drawn, 2.0) << "the zoom box shows " << shown << "% while the page is drawn at " << drawn << "%";

  // Zoom out with the bar's button (the whole width stays in sight): the shown value and the drawing
  // shrink together.
  bar->ShowWindow(SW_SHOW);
  ClickWidget(bar, bar->FindWidget(ID_VIEW_ZOOM_OUT), [&] { return ShownPercent(bar) < shown && agrees(); });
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
  ClickTab(ID_TAB_PAGE);
  CQndEdt_NavPageThumbnView* organiser = Main()->GetCurrentView()->GetPageOrganizer();
  ASSERT_NE(organiser, nullptr);
  ASSERT_TRUE(organiser->IsWindowVisible());
  ASSERT_GT(organiser->GetItemCount(), 0);
  ClickClient(organiser->m_hWnd, organiser->GetItem(0)->GetRect().CenterPoint(),
              [&] { return organiser->GetSelection().GetSize() == 1 && organiser->GetSelection()[0] == 0; });
  auto rotationNow = [&] { return doc->GetCoreDocument()->GetPage(0)->GetRotation(); };
  int rotation = rotationNow();
  Idle();
  ClickWidget(&Pane(), Pane().FindWidget(ID_ORGANIZE_ROTATE_RIGHT), [&] { return rotationNow() != rotation; });
  EXPECT_NE(doc->GetCoreDocument()->GetPage(0)->GetRotation(), rotation) << "the page did not turn";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Tabs()->GetAt(0)->text.Right(1), L"*");
  Idle();
  EXPECT_EQ(undo->GetTooltip().Find(L"%s"), -1) << doctest::Narrow(undo->GetTooltip().GetString());

  Keys("ctrl+z", [&] { return rotationNow() == rotation && !doc->IsModified(); });
  EXPECT_EQ(rotationNow(), rotation) << "Ctrl+Z did not undo";
  EXPECT_FALSE(doc->IsModified()) << "undoing the only change leaves the document modified";
  EXPECT_NE(Tabs()->GetAt(0)->text.Right(1), L"*");
  Keys("ctrl+y", [&] { return rotationNow() != rotation && doc->IsModified(); });
  EXPECT_NE(rotationNow(), rotation) << "Ctrl+Y did not redo";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Tabs()->GetAt(0)->text.Right(1), L"*");
  ClickTab(ID_TAB_EDIT);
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
    HWND prompt = WaitForDialog(IsPasswordPrompt);
    if (prompt == nullptr || !WaitUntilTakesKeys(prompt)) return;
    xi::Type("wrong");
    xi::Key("Return");
    // The message that the password was wrong, then the prompt again.
    HWND message = WaitForDialog([](HWND d) { return !IsPasswordPrompt(d); });
    if (message != nullptr && WaitUntilTakesKeys(message)) {
      xi::Key("Return");
    }
    prompt = WaitForDialog(IsPasswordPrompt);
    if (prompt == nullptr || !WaitUntilTakesKeys(prompt)) return;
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
  CQuandorDoc* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(Data("locked.pdf")).c_str()));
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
      HWND prompt = WaitForDialog(IsPasswordPrompt);
      if (prompt == nullptr || !WaitUntilTakesKeys(prompt)) return;
      xi::Type("nope");
      xi::Key("Return");
      if (attempt < 2) {
        HWND message = WaitForDialog([](HWND d) { return !IsPasswordPrompt(d); });
        if (message == nullptr || !WaitUntilTakesKeys(message)) return;
        xi::Key("Return");
      }
    }
    HWND error = WaitForDialog(IsOpenError);
    if (error == nullptr) return;
    wchar_t caption[64] = {};
    GetWindowTextW(error, caption, 64);
    sawError = std::wstring(caption) == L"Open Error";
    WaitUntilTakesKeys(error);
    xi::Key("Return");
  });
  std::atomic<bool> opened{false};
  std::thread cleaner([&] {
    while (!opened && !typed) Sleep(50);
    CloseDialogsUntil(opened);
  });
  auto* doc = g_app.OpenDocumentFile(doctest::Wide(Data("locked.pdf")).c_str());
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
  ClickTab(ID_TAB_PROTECT);
  Idle();
  CSkinWidget* password = Pane().FindWidget(12814);
  ASSERT_NE(password, nullptr);
  EXPECT_FALSE(password->IsDisabled());
  std::atomic<bool> sawDialog{false};
  std::thread closer([&] {
    HWND d = WaitForDialog([](HWND) { return true; });
    sawDialog = d != nullptr;
    if (d != nullptr && WaitUntilTakesKeys(d)) xi::Key("Escape");
  });
  ClickWidget(&Pane(), password);
  closer.join();
  Pump(300);
  EXPECT_TRUE(sawDialog) << "the Password button opened no dialog";
  ClickTab(ID_TAB_EDIT);
}

// ---- buttons and tabs that open menus -----------------------------------------------------------------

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
    ClickTab(c.tab);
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
  ClickTab(ID_TAB_EDIT);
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
  doctest::CheckedPages pages = doctest::CheckedPageLines(path);
  EXPECT_TRUE(pages.checked) << pages.report;
  return pages.lines;
}

TEST_F(RealInput, CreateBlankDocumentFromTheToolPageAndFromTheTabBarMakesTheChosenPages) {
  ASSERT_NE(Open("three.pdf"), nullptr);
  Idle();
  // The Tool page's Create PDF button: its menu's first item, A4 across, three pages.
  ClickTab(ID_TAB_TOOL);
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
  ClickTab(ID_TAB_EDIT);

  // The tab bar's add button: "Create blank document", two letter pages.
  CSkinWidget* add = Tabs()->GetAddButton();
  ASSERT_NE(add, nullptr);
  run = ChooseFromMenu([&] { ClickInWindow(LaidOut(add)); }, 1, BlankSettings(1, 0, L"2"));
  ASSERT_GE(run.ids.size(), 2u);
  EXPECT_EQ(run.ids[1], static_cast<UINT>(ID_CREATE_BLANK));
  EXPECT_TRUE(run.enabled[1]);
  EXPECT_EQ(run.caption, L"Blank Page Settings");
  EXPECT_EQ(Tabs()->GetCount(), 3);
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

