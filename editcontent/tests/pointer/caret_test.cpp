// Where a click puts the caret: with the Edit text tool and its task panel open (or collapsed), at
// 100, 107, 125, 150 and 200 %, the view scrolled to each glyph aimed at, a click on the left half
// of a glyph of the justified paragraph puts the caret before it and a click on its right half
// after it. Each click aims at the glyph as drawn on the screen: at a quarter of its width, at the
// pixels next to its middle (the pixel whose middle lies on that side), and at the first glyph of
// a line and the last (which the paragraph's frame borders). After each click a mark is typed; the
// saved file's text (pdftotext) shows where each went. Lines are typed into from the last one up,
// so that a line typed into never moves a glyph still to be aimed at.
#include "PointerFixture.h"

using namespace pointertest;

namespace {

// A glyph to aim at: on a line, the first glyph of a word (or the line's first or last glyph), on
// which half, and where in that half.
struct Aim {
  int line;
  const wchar_t* word;  // null: the line's first glyph (left) or last glyph (right)
  int letter;           // within the word
  bool right;
  bool nextToMiddle;    // else at a quarter of the glyph's width
};

// From the last line up. "Next to the middle" on a right half picks, from the glyph named on, a
// glyph whose middle lies in the left half of a pixel: the pixel just right of it has its middle
// on the right half, though its left edge is still on the left one.
const Aim kAims[] = {
    {5, nullptr, 0, false, false},    // "the caret": the line's first glyph, its left half
    {4, nullptr, 0, true, false},     // "where": the line's last glyph, its right half
    {3, L"hardly", 1, true, true},    // right next to the middle
    {2, L"very", 0, false, true},     // left next to the middle
    {1, L"reaches", 4, true, false},  // "h" of "reaches"
    {0, L"right", 0, false, false},   // "r" of "right"
};

struct CaretCase {
  double zoom;
  bool collapsed;  // the task panel narrowed to its strip
};

std::string CaseName(const ::testing::TestParamInfo<CaretCase>& info) {
  return std::to_string(static_cast<int>(std::lround(info.param.zoom * 100))) +
         (info.param.collapsed ? "PercentPanelCollapsed" : "PercentPanelOpen");
}

class Caret : public PointerTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(Caret, ClickOnAGlyphHalfPutsTheCaretOnThatSide) {
  const CaretCase& c = GetParam();
  const std::string name = "caret-" + std::to_string(static_cast<int>(std::lround(c.zoom * 100))) +
                           (c.collapsed ? "-collapsed" : "");
  const std::string path = Data(name + ".pdf");
  CQuandorDoc* doc = OpenCopy(name + ".pdf");
  ASSERT_NE(doc, nullptr);
  std::vector<Line> lines = Lines(path);
  ASSERT_EQ(lines.size(), 6u) << "the fixture's paragraph";
  PressToolButton(ID_TAB_EDIT, kEditText, "EditPara");
  ASSERT_TRUE(PumpUntil([&] { return PanelShown(); })) << "Edit text opened no task panel";
  if (c.collapsed) {
    RightPanel()->SendMessage(WM_COMMAND, ID_PANEL_EXPAND, 0);
    ASSERT_TRUE(PumpUntil([&] { return !RightPanel()->IsExpanded(); }));
  }
  CQndEdt_PDFView* view = PageView();
  view->SetZoom(QNDCORE_ZOOM_CUSTOM, c.zoom, 0);
  Settle();
  CEditParaTool* tool = EditTool();
  ASSERT_NE(tool, nullptr);

  struct Typed {
    std::string mark, before, after, aim;
  };
  std::vector<Typed> typed;
  for (const Aim& a : kAims) {
    const Line& line = lines[static_cast<size_t>(a.line)];
    int index = a.word == nullptr ? (a.right ? static_cast<int>(line.size()) - 1 : 0) : FindWord(line, a.word);
    ASSERT_GE(index, 0) << "no word on line " << a.line;
    index += a.letter;
    BringIntoView(line[static_cast<size_t>(index)].Middle(), line[static_cast<size_t>(index)].baseline);
    Placement p = Drawn(path, line[static_cast<size_t>(index)]);
    if (a.nextToMiddle && a.right) {
      for (size_t k = static_cast<size_t>(index); k < line.size(); ++k) {
        double m = p.X(line[k].Middle());
        double part = m - std::floor(m);
        if (line[k].c != L' ' && part > 0.1 && part < 0.4) {
          index = static_cast<int>(k);
          break;
        }
      }
    }
    const Glyph& g = line[static_cast<size_t>(index)];
    double left = p.X(g.left), right = p.X(g.right), middle = p.X(g.Middle());
    // The pixel x stands for x + 0.5, its middle.
    double x = a.nextToMiddle ? (a.right ? std::floor(middle - 0.5) + 1 : std::ceil(middle - 0.5) - 1)
                              : std::floor(a.right ? right - (right - left) / 4 : left + (right - left) / 4);
    ASSERT_TRUE(a.right ? x + 0.5 > middle && x + 0.5 < right : x + 0.5 < middle && x + 0.5 > left)
        << "no pixel on that half of '" << static_cast<char>(g.c) << "' at " << left << " to " << right;
    double y = p.Y(g.baseline + 3);
    const CParaEditState& state = tool->GetEditState();
    int anchorBefore = state.anchor;
    POINT at = OnScreen(x, y);
    ASSERT_TRUE(xi::Click(at.x, at.y));
    PumpUntil([&] { return state.anchor != anchorBefore && state.state == 4; }, 5000);
    Typed t;
    t.mark = "#" + std::to_string(typed.size() + 1);
    std::wstring text = TextOf(line);
    int split = index + (a.right ? 1 : 0);
    for (int k = split - 1; k >= 0 && t.before.size() < 6; --k)
      if (text[static_cast<size_t>(k)] != L' ') t.before.insert(t.before.begin(), static_cast<char>(text[static_cast<size_t>(k)]));
    for (size_t k = static_cast<size_t>(split); k < text.size() && t.after.size() < 6; ++k)
      if (text[k] != L' ') t.after += static_cast<char>(text[k]);
    t.aim = std::string(a.right ? "right" : "left") + " half of '" + static_cast<char>(g.c) + "' in \"" +
            Narrow(text.substr(static_cast<size_t>(std::max(0, index - 8)), 16)) + "\" at pixel " +
            std::to_string(static_cast<int>(x)) + " (glyph " + std::to_string(left) + " to " + std::to_string(right) + ")";
    int anchorClicked = state.anchor;
    if (state.paragraph != nullptr && anchorClicked >= 0) {
      std::wstring around = state.paragraph->GetText(anchorClicked - 4, anchorClicked);
      around += L"|";
      around += state.paragraph->GetText(anchorClicked, anchorClicked + 4);
      t.aim += ", the caret at \"" + Narrow(around) + "\"";
    }
    Placement claimed = Claimed();
    t.aim += ", drawn " + std::to_string(p.left - claimed.left) + "," + std::to_string(p.top - claimed.top) +
             " off the view's placement";
    ASSERT_TRUE(xi::Type(t.mark));
    PumpUntil([&] { return state.anchor == anchorClicked + static_cast<int>(t.mark.size()); }, 5000);
    typed.push_back(t);
    Settle();
  }
  Shot("pointer-" + name);
  ASSERT_TRUE(SaveByKeys(doc)) << "Ctrl+S did not save";
  std::string text = TextWithoutSpaces(path);
  for (const Typed& t : typed) {
    size_t at = text.find(t.mark);
    if (at == std::string::npos) {
      ADD_FAILURE() << t.mark << " was not typed in; the click was on the " << t.aim << "\n" << text;
      continue;
    }
    std::string before = text.substr(at >= t.before.size() ? at - t.before.size() : 0, std::min(at, t.before.size()));
    std::string after = text.substr(at + t.mark.size(), t.after.size());
    EXPECT_TRUE(before == t.before && after == t.after)
        << "the click on the " << t.aim << " typed at \"" << before << t.mark << after << "\", not \"" << t.before
        << t.mark << t.after << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, Caret,
                         ::testing::Values(CaretCase{1.0, false}, CaretCase{1.07, false}, CaretCase{1.25, false},
                                           CaretCase{1.5, false}, CaretCase{2.0, false}, CaretCase{1.0, true},
                                           CaretCase{1.5, true}),
                         CaseName);

}  // namespace
