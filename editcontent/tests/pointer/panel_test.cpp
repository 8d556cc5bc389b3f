// A tool that opens its task panel leaves the pages where they are on the screen: the page point
// under the pointer stays under it, and so the user's next click or drag, aimed at the page as it
// showed before the panel opened and sent at once, lands where it was aimed. Edit text and
// Highlight, at the zoom the page opens with (fit width, the page filling the view) and at 150 %
// (the page wider than the view, scrolled to the words aimed at): the click after Edit text puts
// the caret
// before the glyph clicked (the saved file's text shows the mark typed there), the drag after
// Highlight marks the words dragged over, and the page keeps its place, picture for picture, when
// the panel opens, and when the hand tool closes the Text panel again.
#include "PointerFixture.h"
#include "app/PageZoomBar.h"

using namespace pointertest;

namespace {

struct PanelCase {
  const char* tool;
  int tab, button;
  double zoom;  // 0: as the page opened
};

std::string CaseName(const ::testing::TestParamInfo<PanelCase>& info) {
  return std::string(info.param.tool) + (info.param.zoom > 0 ? "At150Percent" : "AtFitWidth");
}

class Panel : public PointerTest, public ::testing::WithParamInterface<PanelCase> {
 protected:
  // Where the picture around a client point of one screen grab is on another: the offset of the
  // best match within reach (0, 0 when the page did not move).
  static POINT MovedBy(const viewtest::Shot& before, const viewtest::Shot& after, POINT at) {
    const int half = 24, reach = 200;
    long best = -1;
    POINT moved = {0, 0};
    for (int dy = -reach / 4; dy <= reach / 4; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        long sum = 0;
        for (int y = -half / 2; y < half / 2; ++y)
          for (int x = -half; x < half; ++x) {
            int bx = at.x + x, by = at.y + y, ax = bx + dx, ay = by + dy;
            bool in = bx >= 0 && by >= 0 && bx < before.width && by < before.height && ax >= 0 && ay >= 0 &&
                      ax < after.width && ay < after.height;
            sum += in ? std::abs(before.At(bx, by)[1] - after.At(ax, ay)[1]) : 255;
          }
        if (best < 0 || sum < best || (sum == best && std::abs(dx) + std::abs(dy) < std::abs(moved.x) + std::abs(moved.y))) {
          best = sum;
          moved = {dx, dy};
        }
      }
    return moved;
  }
  // The page shows at each probe as it did before the task panel opened or closed.
  static void ExpectInPlace(const viewtest::Shot& before, const viewtest::Shot& after, const std::vector<POINT>& probes,
                            const char* change) {
    for (POINT probe : probes) {
      POINT moved = MovedBy(before, after, probe);
      EXPECT_TRUE(moved.x == 0 && moved.y == 0) << "the page moved by " << moved.x << "," << moved.y << " at "
                                                << probe.x << "," << probe.y << " when the task panel " << change;
    }
  }
};

TEST_P(Panel, PagesStayWhereTheyAreAndTheActionRightAfterLandsWhereAimed) {
  const PanelCase& c = GetParam();
  const std::string name = std::string("panel-") + c.tool + (c.zoom > 0 ? "-150" : "-fit");
  const std::string path = Data(name + ".pdf");
  CQuandorDoc* doc = OpenCopy(name + ".pdf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(CurrentToolName(), "Hand");
  ASSERT_FALSE(PanelShown());
  CQndEdt_PDFView* view = PageView();
  if (c.zoom > 0) view->SetZoom(QNDCORE_ZOOM_CUSTOM, c.zoom, 0);
  Settle();
  std::vector<Line> lines = Lines(path);
  // Aimed at: "very far and" on the third line, as the screen shows it now, in the part of the
  // view the panel leaves (scrolled there when the page is wider than the view).
  int very = -1, last = -1;
  ASSERT_TRUE(FindSpanOnThirdLine(lines, L"very", L"and", &very, &last)) << "the fixture's paragraph";
  const Line& aimed = lines[2];
  const Glyph &from = aimed[static_cast<size_t>(very)], &to = aimed[static_cast<size_t>(last)];
  RECT client;
  view->GetClientRect(&client);
  const int beside = client.right - 310;  // what the panel will leave of the view
  Placement claimed = Claimed();
  if (claimed.X(from.left) < 60 || claimed.X(to.right) > beside - 60) {
    view->ScrollBy(static_cast<int>(claimed.X(from.left)) - 100, 0, 0);
    Settle();
  }
  Placement p = Drawn(path, from);
  viewtest::Shot before = ScreenNow();
  // Probes on the second line around the words aimed at (neither the click nor the drag changes
  // that line), clear of the frame and grips the tool draws around a paragraph.
  std::vector<POINT> probes;
  for (double x : {p.X(from.left) - 20, (p.X(from.left) + p.X(to.right)) / 2, p.X(to.right) + 20}) {
    POINT at = {static_cast<LONG>(x), static_cast<LONG>(p.Y(lines[1][0].baseline + 3))};
    if (at.x > 30 && at.x < beside - 30) probes.push_back(at);
  }
  ASSERT_GE(probes.size(), 2u) << "too little of the page in sight beside the panel to come";
  Shot(name + "-before");

  // The tool's button, and at once the click or the drag.
  PressToolButton(c.tab, c.button, c.tool, false);
  double y = p.Y(from.baseline + 3);
  POINT start = OnScreen(p.X(from.left + (from.right - from.left) / 4), y);
  POINT end = OnScreen(p.X(to.right - (to.right - to.left) / 4), y);
  if (std::string(c.tool) == "EditPara") {
    ASSERT_TRUE(xi::Click(start.x, start.y));
  } else {
    ASSERT_TRUE(xi::Press(start.x, start.y));
    ASSERT_TRUE(xi::MoveTo((start.x + end.x) / 2, start.y));
    ASSERT_TRUE(xi::Release(end.x, end.y));
  }
  ASSERT_TRUE(PumpUntil([&] { return CurrentToolName() == c.tool; })) << c.tool << " did not become current";
  ASSERT_TRUE(PumpUntil([&] { return PanelShown(); })) << c.tool << " opened no task panel";
  Settle();
  Shot(name + "-panel-open");
  ExpectInPlace(before, ScreenNow(), probes, "opened");

  if (std::string(c.tool) == "EditPara") {
    CEditParaTool* tool = EditTool();
    ASSERT_NE(tool, nullptr);
    const CParaEditState& state = tool->GetEditState();
    PumpUntil([&] { return state.anchor >= 0 && state.state == 4; });
    int clicked = state.anchor;
    ASSERT_TRUE(xi::Type("#"));
    PumpUntil([&] { return state.anchor == clicked + 1; }, 5000);
  } else {
    // The highlight covers the words dragged over, and not the words beside them.
    IQndCore_AnnotList* annots = view->GetViewPage(0)->GetAnnotList();
    ASSERT_NE(annots, nullptr);
    auto highlight = [annots]() -> IQndCore_Annot* {
      for (int i = 0; i < annots->GetCount(); ++i)
        if (annots->GetAnnot(i)->GetType() == QNDCORE_ANNOT_HIGHLIGHT) return annots->GetAnnot(i);
      return nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return highlight() != nullptr; })) << "the drag made no highlight";
    QndCore_FloatRect r = {0, 0, 0, 0};
    highlight()->GetRect(&r);
    auto covers = [&r](const Glyph& g) {
      return r.left < g.Middle() && g.Middle() < r.right && r.bottom < g.baseline + 3 && g.baseline + 3 < r.top;
    };
    const Glyph &prior = aimed[static_cast<size_t>(very - 2)], &next = aimed[static_cast<size_t>(last + 2)];
    EXPECT_TRUE(covers(from) && covers(to) && !covers(prior) && !covers(next))
        << "the highlight spans " << r.left << " to " << r.right << " across, not \"very far and\" ("
        << from.left << " to " << to.right << ")";
  }

  if (std::string(c.tool) == "EditPara") {
    // The hand tool closes the panel: the pages stay again, here under the pointer on the page bar.
    CPageZoomBar* bar = view->GetPageBar();
    ASSERT_NE(bar, nullptr);
    bar->ShowWindow(SW_SHOW);
    Idle();  // the bar learns the current tool when the program is idle
    ClickWidget(bar, bar->FindWidget(ID_BAR_HAND), [&] { return !PanelShown(); });
    ASSERT_FALSE(PanelShown()) << "the hand tool left the task panel open";
    bar->ShowWindow(SW_HIDE);
    Settle();
    Shot(name + "-panel-closed");
    ExpectInPlace(before, ScreenNow(), probes, "closed");
  }

  if (std::string(c.tool) == "EditPara") {
    ASSERT_TRUE(SaveByKeys(doc));
    std::string text = TextWithoutSpaces(path);
    EXPECT_NE(text.find("spread#veryfarand"), std::string::npos)
        << "the click aimed before \"very\" typed elsewhere:\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, Panel,
                         ::testing::Values(PanelCase{"EditPara", ID_TAB_EDIT, kEditText, 0},
                                           PanelCase{"EditPara", ID_TAB_EDIT, kEditText, 1.5},
                                           PanelCase{"Highlight", ID_TAB_COMMENT, kHighlight, 0},
                                           PanelCase{"Highlight", ID_TAB_COMMENT, kHighlight, 1.5}),
                         CaseName);

}  // namespace

namespace {

// Where the pages are narrower than the view and wider than what the panel leaves of it (at 75 %),
// they stay too when the panel opens, with blank beside them, and a drag under way goes on on them
// as the press found them. Edit text with its panel hidden: the press on a paragraph opens the
// Text panel, and the drag over "a line of them" that follows at once selects those words.
TEST_F(PointerTest, ADragUnderWayWhenThePanelOpensActsOnThePagesAsPressed) {
  const std::string path = Data("panel-drag.pdf");
  CQuandorDoc* doc = OpenCopy("panel-drag.pdf");
  ASSERT_NE(doc, nullptr);
  CQndEdt_PDFView* view = PageView();
  PressToolButton(ID_TAB_EDIT, kEditText, "EditPara");
  ASSERT_TRUE(PumpUntil([&] { return PanelShown(); })) << "Edit text opened no task panel";
  Main()->GetCurrentView()->GetShowView()->ShowRightPanel(0, 1);
  ASSERT_TRUE(PumpUntil([&] { return !PanelShown(); }));
  // The zoom centres the page in the whole view.
  view->SetZoom(QNDCORE_ZOOM_CUSTOM, 0.75, 0);
  Settle();
  std::vector<Line> lines = Lines(path);
  int from = -1, to = -1;
  ASSERT_TRUE(FindSpanOnThirdLine(lines, L"a line", L"them", &from, &to)) << "the fixture's paragraph";
  const Glyph &first = lines[2][static_cast<size_t>(from)], &last = lines[2][static_cast<size_t>(to)];
  Placement p = Drawn(path, first);
  double y = p.Y(first.baseline + 3);
  POINT start = OnScreen(p.X(first.left + (first.right - first.left) / 4), y);
  POINT end = OnScreen(p.X(last.right - (last.right - last.left) / 4), y);
  double leftBefore = Claimed().left;

  ASSERT_TRUE(xi::Press(start.x, start.y));
  ASSERT_TRUE(xi::MoveTo((start.x + end.x) / 2, start.y));
  ASSERT_TRUE(xi::MoveTo(end.x, end.y));
  ASSERT_TRUE(xi::Release(end.x, end.y));
  CEditParaTool* tool = EditTool();
  ASSERT_NE(tool, nullptr);
  const CParaEditState& state = tool->GetEditState();
  // Selected: the words dragged over, from the press to the release.
  auto selected = [&] {
    if (state.paragraph == nullptr || state.anchor < 0 || state.end < 0) return std::string();
    return Narrow(state.paragraph->GetText(std::min(state.anchor, state.end), std::max(state.anchor, state.end)));
  };
  PumpUntil([&] { return PanelShown() && selected() == "a line of them"; });
  Settle();
  Shot("pointer-drag-panel-opened");
  EXPECT_NEAR(Claimed().left, leftBefore, 1) << "the pages moved when the panel opened";
  EXPECT_EQ(selected(), "a line of them") << "the drag over \"a line of them\" selected otherwise";
}

}  // namespace
