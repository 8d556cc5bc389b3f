// The document view as a new user meets it, with real input (xdotool) in a maximised and a
// restored window: maximising a document right after it opened, and restoring it, lays the page
// out for the window it then has (fit width computed for the view's width, the page whole in the
// middle of the view beside the navigation panel, also when a landscape page makes the pages wider
// than the view); an ink stroke dragged across the floating page bar
// keeps the points it passed over the bar; and a pop-up note lying under the page bar leaves the
// bar's page box showing the page number.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "annotations/tests/support/AnnotTestSupport.h"
#include "annotations/AnnotPopupWnd.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/PageZoomBar.h"
#include "app/tests/support/RealWindowTest.h"
#include "document/ViewPage.h"
#include "document/tests/support/ViewTestSupport.h"
#include "panels/NavPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/SkinWidget.h"

namespace {

CQuandorApp g_app;

using namespace realwin;

const int kPageBox = 33070, kPin = 34248, kPencil = 12800, kNote = 12792;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_pageview", name); }

class ViewWindow : public RealWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool maximised() const { return GetParam(); }
  std::string Tag(const std::string& what) const { return "pageview-" + what + (maximised() ? "-maximised" : "-restored"); }
  // A fresh copy of the document, opened: no view history of an earlier opening changes how it
  // shows.
  CQuandorDoc* OpenFresh(const std::string& name, const std::string& from = "framed.pdf") {
    path_ = Data(Tag(name) + ".pdf");
    DeleteFileA(path_.c_str());
    CopyFileA(Data(from).c_str(), path_.c_str(), FALSE);
    return OpenPath(path_);
  }
  CQndEdt_NavPanelView* NavPanel() {
    CQuandorView* v = Main()->GetCurrentView();
    return v && v->GetShowView() ? v->GetShowView()->GetNavPanel() : nullptr;
  }
  // Pumps until the view's size, zoom and page place have stayed the same for a while.
  void Settle() {
    std::vector<int> last;
    int same = 0;
    PumpUntil([&] {
      std::vector<int> now = Layout();
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 4;
    });
  }
  std::vector<int> Layout() {
    CQndEdt_PDFView* v = PageView();
    if (v == nullptr || v->GetViewer() == nullptr) return {};
    RECT c, p;
    v->GetClientRect(&c);
    v->GetPageRectOf(v->GetViewPage(0), &p, 1);
    return {c.right, c.bottom, static_cast<int>(v->GetViewer()->GetZoomScale() * 10000), p.left, p.right};
  }
  // The first page as fit width lays it out for the view as it is now: whole, in the middle across,
  // beside the navigation panel; a horizontal scroll bar only for a page wider than the view (the
  // landscape page of mixed.pdf), scrolled so that the first page shows whole.
  void ExpectLaidOutForTheWindow(const char* when) {
    SCOPED_TRACE(when);
    CQndEdt_PDFView* v = PageView();
    ASSERT_NE(v, nullptr);
    RECT client, page, view, nav;
    v->GetClientRect(&client);
    v->GetPageRectOf(v->GetViewPage(0), &page, 1);
    v->GetWindowRect(&view);
    NavPanel()->GetWindowRect(&nav);
    float scale = v->GetViewer()->GetZoomScale();
    SCOPED_TRACE("view " + std::to_string(view.left) + ".." + std::to_string(view.right) + ", panel to " +
                 std::to_string(nav.right) + ", client width " + std::to_string(client.right) + ", page " +
                 std::to_string(page.left) + ".." + std::to_string(page.right) + ", scale " + std::to_string(scale));
    // The view lies beside the navigation panel, and the page inside the view, in its middle.
    EXPECT_GE(view.left, nav.right) << "the page view lies under the navigation panel";
    EXPECT_GE(page.left, 0) << "the page's left edge is cut";
    EXPECT_LE(page.right, client.right) << "the page's right edge is cut";
    EXPECT_NEAR(page.left, client.right - page.right, 2) << "the page is off the middle of the view";
    // Fit width, by hand: a letter page is 816 pixels wide at 100 % (96 dpi); it fills the view's
    // width but for its margins.
    EXPECT_NEAR(scale * 816.0f, static_cast<float>(page.right - page.left), 2.0f);
    EXPECT_GT(page.right - page.left, client.right - 80) << "the zoom does not fit the view's width (" << scale << ")";
    // The widest page and the side margins (18 pixels each) against the view's width.
    int widest = 0;
    for (int i = 0; i < v->GetPageCount(); ++i) {
      RECT r;
      v->GetPageRectOf(v->GetViewPage(i), &r, 1);
      widest = std::max<int>(widest, r.right - r.left);
    }
    bool wider = widest + 36 > client.right;
    EXPECT_EQ((v->GetStyle() & WS_HSCROLL) != 0, wider) << (wider ? "no horizontal scroll bar for a page wider than the view"
                                                                   : "a horizontal scroll bar for pages that fit");
    // On the screen, once drawn: the page's blue frame begins at the page's left edge and ends at its
    // right edge.
    int y = std::min<int>(client.bottom / 2, page.bottom - 1), firstBlue = -1, lastBlue = -1;
    auto framed = [&] {
      viewtest::Shot shot = viewtest::ScreenOf(v->m_hWnd);
      firstBlue = lastBlue = -1;
      for (int x = 0; x < shot.width; ++x) {
        const uint8_t* px = shot.At(x, y);
        if (px[2] > 150 && px[0] < 90) {
          if (firstBlue < 0) firstBlue = x;
          lastBlue = x;
        }
      }
      return std::abs(firstBlue - page.left) <= 4 && std::abs(lastBlue - (page.right - 1)) <= 4;
    };
    PumpUntil(framed, 5000);
    EXPECT_NEAR(firstBlue, page.left, 4) << "the page's left frame line is not where the view says the page is";
    EXPECT_NEAR(lastBlue, page.right - 1, 4) << "the page's right frame line is not where the view says the page is";
  }
  CRect PageBoxOnScreen() {
    CPageZoomBar* bar = PageView()->GetPageBar();
    CRect r = bar->FindWidget(kPageBox)->GetRect();
    bar->ClientToScreen(&r);
    return r;
  }
  // The pin keeps the page bar shown wherever the mouse is.
  void PinPageBar() {
    if (App().GetAlwaysShowFloatBar()) return;
    CPageZoomBar* bar = PageView()->GetPageBar();
    bar->ShowWindow(SW_SHOW);
    ClickWidget(bar, bar->FindWidget(kPin), [] { return App().GetAlwaysShowFloatBar() != 0; });
    ASSERT_TRUE(App().GetAlwaysShowFloatBar());
  }
  void UseTool(int id, const char* name) {
    ClickTab(ID_TAB_COMMENT);
    ClickWidget(&Pane(), Pane().FindWidget(id), [name] {
      return App().GetCurrentTool() != nullptr && std::string(App().GetCurrentTool()->GetName()) == name;
    });
    ASSERT_STREQ(App().GetCurrentTool()->GetName(), name);
  }
  std::string path_;
};

// ---- maximising and restoring right after opening ---------------------------------------------------------

TEST_P(ViewWindow, MaximisingAndRestoringRightAfterOpeningLaysThePageOutForTheNewWindow) {
  if (maximised()) Maximised();
  // Where a user double-clicks the caption: an empty stretch of it, between the add button of the
  // tabs and the settings button. From a maximised window, where the restored window has its
  // minimise button: the second release lands there once the first click restored the window.
  POINT minimise = {};
  auto noteMinimise = [&] {
    if (!Main()->IsZoomed()) minimise = xi::ScreenCentre(Main()->m_hWnd, Main()->FindCaptionWidget(ID_CAPTION_MINIMIZE)->GetRect());
  };
  auto emptyCaption = [&] {
    if (Main()->IsZoomed()) return minimise;
    CRect add = LaidOut(Tabs()->GetAddButton()), settings = Main()->FindCaptionWidget(ID_CAPTION_SETTINGS)->GetRect();
    CRect between((add.right + settings.left) / 2 - 1, add.top, (add.right + settings.left) / 2 + 1, add.bottom);
    return xi::ScreenCentre(Main()->m_hWnd, between);
  };
  // Pages of one width, and the sample document's kind: a landscape page below portrait ones.
  for (const char* document : {"framed", "mixed"}) {
    SCOPED_TRACE(document);
    ASSERT_NE(OpenFresh(std::string("maximise-") + document, std::string(document) + ".pdf"), nullptr);
    Settle();
    Shot(Tag(std::string("maximise-opened-") + document));
    ExpectLaidOutForTheWindow(maximised() ? "opened maximised" : "opened");
    noteMinimise();
    // The caption's button.
    ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_MAXIMIZE)->GetRect(),
                  [&] { return (Main()->IsZoomed() != 0) != maximised(); });
    ASSERT_NE(Main()->IsZoomed() != 0, maximised());
    Settle();
    Shot(Tag(std::string("maximise-toggled-") + document));
    ExpectLaidOutForTheWindow(maximised() ? "restored" : "maximised");
    noteMinimise();
    // Back with a double click on the caption.
    POINT strip = emptyCaption();
    ASSERT_TRUE(xi::DoubleClick(strip.x, strip.y));
    Answer([&] { return (Main()->IsZoomed() != 0) == maximised(); });
    ASSERT_EQ(Main()->IsZoomed() != 0, maximised());
    Settle();
    EXPECT_FALSE(Main()->IsIconic()) << "the double click on the caption minimised the window";
    Shot(Tag(std::string("maximise-back-") + document));
    ExpectLaidOutForTheWindow(maximised() ? "maximised again" : "restored again");
    App().CloseAllDocuments(FALSE);
    Pump(150);
  }
}

// ---- an ink stroke across the page bar -------------------------------------------------------------------

TEST_P(ViewWindow, AnInkStrokeAcrossThePageBarKeepsThePointsOverTheBar) {
  if (maximised()) Maximised();
  CQuandorDoc* doc = OpenFresh("ink");
  ASSERT_NE(doc, nullptr);
  Settle();
  PinPageBar();
  UseTool(kPencil, "Ink");
  CQndEdt_PDFView* v = PageView();
  CPageZoomBar* bar = v->GetPageBar();
  // The part of the bar that shows: a narrow view (the annotation panel beside it) cuts its ends.
  CRect onScreen, client;
  bar->GetWindowRect(&onScreen);
  v->GetClientRect(&client);
  v->ClientToScreen(&client);
  onScreen.IntersectRect(onScreen, client);
  // From above the bar's left end down into the bar, along it, and up again above its right end.
  POINT a = {onScreen.left + 20, onScreen.top - 60}, b = {onScreen.left + 60, onScreen.CenterPoint().y},
        c = {onScreen.right - 60, onScreen.CenterPoint().y}, d = {onScreen.right - 20, onScreen.top - 60};
  // Step by step, each move taken before the next (moves queued together reach a window as one).
  ASSERT_TRUE(xi::Press(a.x, a.y));
  Pump(200);
  auto path = [&](POINT from, POINT to) {
    for (int i = 1; i <= 6; ++i) {
      xi::MoveTo(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
      Pump(60);
    }
  };
  path(a, b);
  path(b, c);
  path(c, d);
  Pump(300);
  Shot(Tag("ink-before-release"));
  ASSERT_TRUE(xi::Xdo("mouseup 1"));
  IQndCore_AnnotList* list = v->GetViewPage(0)->GetAnnotList();
  auto inks = [&] {
    int n = 0;
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) n += list->GetAnnot(i)->GetType() == 9;
    return n;
  };
  PumpUntil([&] { return inks() == 1; });
  ASSERT_EQ(inks(), 1) << "the stroke made no ink annotation";
  Shot(Tag("ink-after-release"));
  Keys("ctrl+s", [&] { return !doc->IsModified(); });
  ASSERT_FALSE(doc->IsModified());

  // The saved stroke passes through the bar: points whose place on the screen lies inside it.
  std::map<std::string, std::string> facts = annottest::Facts(path_, true);
  EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
  std::vector<int> found = annottest::OfSubtype(facts, 0, "/Ink");
  ASSERT_EQ(found.size(), 1u);
  std::string ink = facts["0." + std::to_string(found[0]) + "./InkList"];
  std::replace_if(ink.begin(), ink.end(), [](char ch) { return ch == '[' || ch == ']'; }, ' ');
  std::vector<float> numbers = annottest::Floats(ink);
  ASSERT_GE(numbers.size(), 8u);
  int overBar = 0;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    CFloatPoint p;
    p.x = numbers[i];
    p.y = numbers[i + 1];
    POINT dev;
    v->GetViewPage(0)->PageToDevicePoint(p, &dev);
    v->ClientToScreen(&dev);
    if (onScreen.PtInRect(dev)) ++overBar;
  }
  EXPECT_GE(overBar, 6) << "the stroke lost the points it passed over the page bar: " << ink;
}

// ---- a pop-up note under the page bar --------------------------------------------------------------------

TEST_P(ViewWindow, APopUpNoteUnderThePageBarLeavesThePageBoxShowingThePageNumber) {
  if (maximised()) Maximised();
  ASSERT_NE(OpenFresh("note"), nullptr);
  Settle();
  PinPageBar();
  UseTool(kNote, "Note");
  CQndEdt_PDFView* v = PageView();
  CRect box = PageBoxOnScreen();
  RECT client;
  v->GetClientRect(&client);
  // A note left of the page box, low in the view: its pop-up opens to its right and is kept
  // inside the view, over the page bar.
  POINT at = {box.left - 160, box.top - 150};
  ASSERT_TRUE(xi::Click(at.x, at.y));
  CAnnotPopupWnd* popup = nullptr;
  PumpUntil([&] { return (popup = v->GetActivePopup()) != nullptr && popup->IsWindowVisible(); });
  ASSERT_NE(popup, nullptr) << "the note opened no pop-up";
  Settle();
  Pump(500);
  CRect note;
  popup->GetWindowRect(&note);
  CRect overlap;
  if (!overlap.IntersectRect(note, box)) {
    // Where the note's pop-up opened depends on the page's place: it is dragged by its title over
    // the page box, as a user would.
    POINT grip = {note.left + 80, note.top + 8}, to = {box.left - 120, box.top - 150};
    ASSERT_TRUE(xi::Press(grip.x, grip.y));
    Pump(200);
    for (int i = 1; i <= 5; ++i) {
      xi::MoveTo(grip.x + (to.x - grip.x) * i / 5, grip.y + (to.y - grip.y) * i / 5);
      Pump(60);
    }
    ASSERT_TRUE(xi::Release(to.x, to.y));
    Settle();
    Pump(500);
    popup->GetWindowRect(&note);
  }
  ASSERT_TRUE(overlap.IntersectRect(note, box)) << "the pop-up does not lie over the page box: pop-up " << note.left << ","
                                                << note.top << ".." << note.right << "," << note.bottom << ", box "
                                                << box.left << "," << box.top;
  Shot(Tag("note-under-bar"));

  // The page box is what shows there: the bar is in front, and its pixels hold the number (dark)
  // and nothing of the note's colour.
  CPageZoomBar* bar = v->GetPageBar();
  HWND front = WindowFromPoint(box.CenterPoint());
  EXPECT_TRUE(front == bar->m_hWnd || IsChild(bar->m_hWnd, front)) << "the page box is covered";
  RECT inner = box;
  InflateRect(&inner, -3, -3);
  HDC screen = GetDC(nullptr);
  viewtest::Shot shot = viewtest::Grab(screen, inner);
  CRect noteInside = note;
  noteInside.DeflateRect(30, 60);
  RECT sample = {noteInside.left, noteInside.top, noteInside.left + 4, noteInside.top + 4};
  viewtest::Shot noteShot = viewtest::Grab(screen, sample);
  ReleaseDC(nullptr, screen);
  const uint8_t* noteColour = noteShot.At(1, 1);
  int dark = 0, noteLike = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      dark += viewtest::IsDark(p);
      noteLike += std::abs(p[0] - noteColour[0]) < 12 && std::abs(p[1] - noteColour[1]) < 12 &&
                  std::abs(p[2] - noteColour[2]) < 12 && !(p[0] > 240 && p[1] > 240 && p[2] > 240);
    }
  }
  EXPECT_GT(dark, 5) << "no page number in the page box";
  EXPECT_EQ(noteLike, 0) << "the note's colour shows in the page box";
}

INSTANTIATE_TEST_SUITE_P(Window, ViewWindow, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

}  // namespace
