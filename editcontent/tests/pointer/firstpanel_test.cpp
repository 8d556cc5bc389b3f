// The task panel's first opening on a click into the page leaves the page where it was on the
// screen, and the caret the panel may then cover is followed into sight.
//
// Edit text chosen while another document was open (tools outlive documents, and the new window
// opens without its panel), or Add Image chosen from the hand tool; a zoom of 100, 125 or 150 %
// chosen from the page bar's zoom menu, in the maximised window (the page narrower than the view,
// wider than what the panel leaves of it) and in the restored one (the page wider than the view).
// A click into the paragraph opens the Text panel; a click with Add Image places the picture there
// and opens the Image panel. The glyph clicked (for a picture, the glyph just above the click,
// which the picture does not cover), found on the screen by matching pdftoppm's picture of the
// page, stays where it was to 2 pixels, and the picture's corner lies under the click.
//
// With the Text panel open over the end of a paragraph's last line (at 150 and 200 %), End, Left
// and typing there each put the caret behind the panel, the view having been scrolled back with
// the scroll bar to where it was before; the view scrolls until the caret shows.
//
// A tool chosen by a command with the pointer resting on the page re-centres the page as before.
#include <iostream>

#include "PointerFixture.h"
#include "app/PageZoomBar.h"
#include "editcontent/ImageFileDialogs.h"

using namespace pointertest;

namespace {

const double kZoomFactorsInMenu[] = {0.01, 0.05, 0.10, 0.15, 0.25, 0.33, 0.50, 0.75, 1.00, 1.25, 1.50, 2.00};

CString g_picture;
CString ChoosePicture(int, const CString&) { return g_picture; }

class FirstPanel : public PointerTest {
 protected:
  void SetUp() override {
    PointerTest::SetUp();
    editcontent::SetFileChooserForTests(&ChoosePicture);
  }
  void TearDown() override {
    editcontent::SetFileChooserForTests(nullptr);
    PointerTest::TearDown();
  }

  // The zoom chosen as a user does: the page bar's zoom box, and the factor in its menu.
  void ChooseZoom(double zoom) {
    CQndEdt_PDFView* view = PageView();
    CPageZoomBar* bar = view->GetPageBar();
    ASSERT_NE(bar, nullptr);
    int item = -1;
    for (int i = 0; i < static_cast<int>(std::size(kZoomFactorsInMenu)); ++i)
      if (std::fabs(kZoomFactorsInMenu[i] - zoom) < 1e-6) item = i;
    ASSERT_GE(item, 0);
    bar->ShowWindow(SW_SHOW);
    Idle();
    CSkinWidget* box = bar->FindWidget(ID_ZOOM_BOX);
    ASSERT_NE(box, nullptr);
    POINT at = xi::ClientCentre(bar->m_hWnd, box->GetRect());
    MenuRun run = ChooseFromMenu([&] { ASSERT_TRUE(xi::Click(at.x, at.y)); }, item);
    ASSERT_GT(run.ids.size(), static_cast<size_t>(item)) << "the zoom box showed no menu";
    EXPECT_EQ(run.ids[static_cast<size_t>(item)], static_cast<UINT>(ID_ZOOM_FACTOR_FIRST + item));
    ASSERT_TRUE(PumpUntil([&] { return std::fabs(view->GetViewerScale() - zoom) < 1e-4; }))
        << "the zoom menu left the scale at " << view->GetViewerScale();
    bar->ShowWindow(SW_HIDE);
    Settle();
  }

  // Scrolls across, when needed, so that the page x shows in the part of the view the panel will
  // leave, well inside it.
  void ShowBesidePanelToBe(float x) {
    CQndEdt_PDFView* view = PageView();
    RECT client;
    view->GetClientRect(&client);
    int at = static_cast<int>(Claimed().X(x)), beside = client.right - 310;
    if (at >= 80 && at <= beside - 80) return;
    view->ScrollBy(at - beside / 3, 0, 0);
    Settle();
  }

  // The screen point of a glyph's left edge on its baseline, as the screen shows it.
  POINT GlyphOnScreen(const std::string& pdf, const Glyph& g, Placement* placed = nullptr) {
    Placement p = Drawn(pdf, g);
    if (placed != nullptr) *placed = p;
    return OnScreen(p.X(g.left), p.Y(g.baseline));
  }

  // The caret's line in view coordinates, from the tool's caret position; false without a caret.
  bool CaretInView(POINT* top, POINT* bottom) {
    CEditParaTool* tool = EditTool();
    if (tool == nullptr || PageView()->GetCaret() == nullptr) return false;
    const CParaEditState& s = tool->GetEditState();
    if (s.paragraph == nullptr || s.page == nullptr || s.anchor < 0) return false;
    QndCore_FloatPoint b = {0, 0}, t = {0, 0};
    s.paragraph->GetCaretLine(std::max(s.anchor, s.end), &b, &t);
    s.page->PageToDevicePoint(CFloatPoint{b.x, b.y}, bottom);
    s.page->PageToDevicePoint(CFloatPoint{t.x, t.y}, top);
    return true;
  }
  bool CaretShows() {
    POINT top, bottom;
    if (!CaretInView(&top, &bottom)) return false;
    RECT client;
    PageView()->GetClientRect(&client);
    return top.x >= client.left && top.x < client.right && bottom.x >= client.left && bottom.x < client.right &&
           std::min(top.y, bottom.y) >= client.top && std::max(top.y, bottom.y) <= client.bottom;
  }

  // Edit text, chosen on another document: the test's document then opens without its panel.
  CQuandorDoc* OpenWithEditTextOn(const std::string& name, const std::string& from = "justified.pdf") {
    if (OpenCopy(name + "-other.pdf") == nullptr) return nullptr;
    PressToolButton(ID_TAB_EDIT, kEditText, "EditPara");
    if (!PumpUntil([&] { return PanelShown(); })) return nullptr;
    return OpenCopy(name + ".pdf", from);
  }
};

struct ClickCase {
  bool picture;  // Add Image, else Edit text
  double zoom;
  bool maximised;
};

std::string ClickCaseName(const ::testing::TestParamInfo<ClickCase>& info) {
  return std::string(info.param.picture ? "AddImage" : "EditText") + "At" +
         std::to_string(static_cast<int>(std::lround(info.param.zoom * 100))) +
         (info.param.maximised ? "PercentMaximised" : "PercentRestored");
}

class FirstPanelOnClick : public FirstPanel, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(FirstPanelOnClick, LeavesTheClickedGlyphUnderThePointer) {
  const ClickCase& c = GetParam();
  const std::string name = "first-" + ClickCaseName(::testing::TestParamInfo<ClickCase>(c, 0));
  const std::string path = Data(name + ".pdf");
  if (c.maximised) Maximised();
  CQuandorDoc* doc = c.picture ? OpenCopy(name + ".pdf") : OpenWithEditTextOn(name);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(CurrentToolName(), c.picture ? "Hand" : "EditPara");
  ASSERT_FALSE(PanelShown()) << "the document opened with its task panel";
  ChooseZoom(c.zoom);
  std::vector<Line> lines = Lines(path);
  ASSERT_EQ(lines.size(), 6u) << "the fixture's paragraph";
  // Aimed at: "line" on the third line; measured: that glyph, or for a picture, whose corner goes
  // where the click is, the glyph of the second line above the click.
  const Line& aimed = lines[2];
  int at = FindWord(aimed, L"line");
  ASSERT_GE(at, 0);
  const Glyph& clicked = aimed[static_cast<size_t>(at)];
  const Line& above = lines[1];
  size_t over = 0;
  for (size_t k = 0; k < above.size(); ++k)
    if (std::fabs(above[k].Middle() - clicked.left) < std::fabs(above[over].Middle() - clicked.left)) over = k;
  const Glyph& measured = c.picture ? above[over] : clicked;
  ShowBesidePanelToBe(clicked.left);
  if (c.picture) {
    g_picture = CString(doctest::Wide(Data("block.png")).c_str());
    PressToolButton(ID_TAB_EDIT, ID_ADD_IMAGE, "AddImage");
    Settle();
  }
  Placement before;
  POINT glyphBefore = GlyphOnScreen(path, measured, &before);
  POINT pageBefore = OnScreen(before.left, before.top);
  Shot(name + "-before");

  Placement p = Drawn(path, clicked);
  POINT click = OnScreen(p.X(clicked.left + (clicked.right - clicked.left) / 4), p.Y(clicked.baseline + 3));
  IQndCore_Page* core = PageView()->GetViewPage(0)->GetCorePage();
  ASSERT_NE(core, nullptr);
  int objects = core->GetObjectCount();
  ASSERT_TRUE(xi::Click(click.x, click.y));
  ASSERT_TRUE(PumpUntil([&] { return PanelShown(); })) << "the click opened no task panel";
  if (c.picture) {
    ASSERT_TRUE(PumpUntil([&] { return core->GetObjectCount() == objects + 1; })) << "no picture placed";
    ASSERT_TRUE(PumpUntil([&] { return RightPanel()->IsPanelShown(2); })) << "the Image panel did not show";
  } else {
    const CParaEditState& state = EditTool()->GetEditState();
    ASSERT_TRUE(PumpUntil([&] { return state.state == 4 && state.anchor >= 0; })) << "the click placed no caret";
  }
  Settle();
  Placement after;
  POINT glyphAfter = GlyphOnScreen(path, measured, &after);
  POINT pageAfter = OnScreen(after.left, after.top);
  Shot(name + "-panel-open");
  std::cout << "[ figures  ] " << name << ": page's left edge " << pageBefore.x << " -> " << pageAfter.x
            << " px, glyph " << glyphBefore.x << "," << glyphBefore.y << " -> " << glyphAfter.x << "," << glyphAfter.y
            << std::endl;
  EXPECT_LE(std::abs(glyphAfter.x - glyphBefore.x), 2) << "the glyph moved across by " << glyphAfter.x - glyphBefore.x;
  EXPECT_LE(std::abs(glyphAfter.y - glyphBefore.y), 2) << "the glyph moved down by " << glyphAfter.y - glyphBefore.y;

  if (c.picture) {
    // The picture (a green block, framed and gripped in blue once selected) shows with its
    // top-left corner under the click: its leftmost and topmost green pixels lie just inside it.
    viewtest::Shot screen = ScreenNow();
    RECT view;
    GetWindowRect(PageView()->m_hWnd, &view);
    POINT corner = {screen.width, screen.height};
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const uint8_t* px = screen.At(x, y);
        if (px[1] > 120 && px[0] < 60 && px[2] < 60) {
          corner.x = std::min<LONG>(corner.x, view.left + x);
          corner.y = std::min<LONG>(corner.y, view.top + y);
        }
      }
    EXPECT_TRUE(std::abs(corner.x - click.x) <= 2 && std::abs(corner.y - click.y) <= 2)
        << "the picture's corner is at " << corner.x << "," << corner.y << ", the click at " << click.x << ","
        << click.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, FirstPanelOnClick,
                         ::testing::Values(ClickCase{false, 1.0, true}, ClickCase{false, 1.25, true},
                                           ClickCase{false, 1.5, true}, ClickCase{false, 1.0, false},
                                           ClickCase{false, 1.25, false}, ClickCase{false, 1.5, false},
                                           ClickCase{true, 1.0, true}, ClickCase{true, 1.25, true},
                                           ClickCase{true, 1.5, true}, ClickCase{true, 1.5, false}),
                         ClickCaseName);

// A tool chosen by a command (a menu or a key) while the pointer merely rests on the page is no
// click into the page: the panel's opening re-centres the page, which the narrowed view holds
// whole, rather than leaving its right part behind the panel.
TEST_F(FirstPanel, ToolChosenWithThePointerRestingOnThePageLeavesThePageInSight) {
  Maximised();
  ASSERT_NE(OpenCopy("tool-choice.pdf"), nullptr);
  ChooseZoom(1.0);
  CQndEdt_PDFView* view = PageView();
  RECT client;
  view->GetClientRect(&client);
  ASSERT_LT(Claimed().X(612) - Claimed().left, client.right - 330) << "the page would not fit beside the panel";
  ASSERT_GT(Claimed().X(612), client.right - 330) << "the page's right edge would not lie where the panel goes";
  POINT rest = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ClientToScreen(view->m_hWnd, &rest);
  ASSERT_TRUE(xi::MoveTo(rest.x, rest.y));
  Settle();
  Main()->SendMessage(WM_COMMAND, kEditText, 0);
  ASSERT_TRUE(PumpUntil([&] { return CurrentToolName() == "EditPara" && PanelShown(); }));
  Settle();
  Shot("tool-choice-panel-open");
  view->GetClientRect(&client);
  Placement p = Claimed();
  EXPECT_GE(p.left, client.left) << "the page's left edge left the view";
  EXPECT_LE(p.X(612), client.right) << "the page's right edge lies " << p.X(612) - client.right
                                    << " px behind the panel";
}

class CaretBehindPanel : public FirstPanel, public ::testing::WithParamInterface<double> {};

TEST_P(CaretBehindPanel, EndLeftAndTypingScrollTheCaretIntoSight) {
  const double zoom = GetParam();
  const std::string name = "behind-" + std::to_string(static_cast<int>(std::lround(zoom * 100)));
  const std::string path = Data(name + ".pdf");
  Maximised();
  ASSERT_NE(OpenWithEditTextOn(name, "lastline.pdf"), nullptr);
  ASSERT_FALSE(PanelShown());
  ChooseZoom(zoom);
  std::vector<Line> lines = Lines(path);
  ASSERT_EQ(lines.size(), 3u) << "the fixture's paragraph";
  const Line& last = lines.back();
  const Glyph& g = last.front();
  ShowBesidePanelToBe(g.left);
  Placement p = Drawn(path, g);
  POINT click = OnScreen(p.X(g.left + (g.right - g.left) / 4), p.Y(g.baseline + 3));
  ASSERT_TRUE(xi::Click(click.x, click.y));
  CQndEdt_PDFView* view = PageView();
  const CParaEditState& state = EditTool()->GetEditState();
  ASSERT_TRUE(PumpUntil([&] { return PanelShown() && state.state == 4 && state.anchor >= 0; }))
      << "the click opened no Text panel with a caret";
  Settle();
  RECT client;
  view->GetClientRect(&client);
  ASSERT_GT(Claimed().X(last.back().left), client.right) << "the line's end shows beside the panel: nothing to test";

  // Back to where the view started: the scroll bar's trough left of its thumb, clicked.
  auto scrollBack = [&] {
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    if (!GetScrollBarInfo(view->m_hWnd, OBJID_HSCROLL, &bar) || (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) ||
        bar.xyThumbTop <= bar.dxyLineButton)
      return;
    int x = bar.rcScrollBar.left + (bar.dxyLineButton + bar.xyThumbTop) / 2;
    int y = (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2;
    xi::Click(x, y);
    PumpUntil([&] { return view->GetViewer()->GetScrollX() == 0; });
    Settle();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"End", [&] { Keys("End", [&] { return CaretShows(); }); }},
      {"Left", [&] { Keys("Left", [&] { return CaretShows(); }); }},
      {"typing", [&] { ASSERT_TRUE(xi::Type("#")); PumpUntil([&] { return CaretShows(); }); }},
  };
  int shot = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (shot > 0) scrollBack();
    int anchor = state.anchor;
    step.act();
    PumpUntil([&] { return state.anchor != anchor; });
    Settle();
    Shot(name + "-" + std::to_string(++shot) + "-" + step.what);
    POINT top = {0, 0}, bottom = {0, 0};
    ASSERT_TRUE(CaretInView(&top, &bottom)) << "no caret after " << step.what;
    EXPECT_TRUE(CaretShows()) << "after " << step.what << " the caret is at " << top.x << "," << top.y
                              << " in a view of " << client.right << " x " << client.bottom;
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, CaretBehindPanel, ::testing::Values(1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(std::lround(info.param * 100))) + "Percent";
                         });

}  // namespace
