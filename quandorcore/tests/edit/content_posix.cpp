// What typing writes into the page's content besides the words: rules and raised text that go with
// their words, the paragraph's place in the drawing order among what the page drew between its
// lines, the clips the page set, and untouched text drawn pixel for pixel.
#include "edit_support.h"
#include "typing_check.h"

namespace edit_test {

namespace {

// --- what is drawn as part of a line: raised text and rules under words ----------------------

// A rule as a page draws it (a thin filled or stroked path), on the page as it is shown (y
// downwards): what of it shows through the clips in force (their boxes), and the holes those
// clips leave in it (the descenders' ink a browser keeps the rule out of).
struct Rule {
  Box shown;
  std::vector<Box> holes;
};

// A glyph as mutool trace lists it: its place as shown, how far it advances, how it is drawn
// (fill_text, stroke_text, clip_text or ignore_text) and in what colour.
struct Glyph {
  std::string text;
  double x, y, advance;
  std::string kind, color;
};

struct Trace {
  std::vector<Rule> rules;
  std::vector<Glyph> glyphs;
  std::vector<Box> shapes;  // other filled paths no larger than a few glyphs (a glyph drawn as a path)
  std::vector<Box> outlines;  // every other path drawn (frames, boxes), as its box
};

Box Meet(const Box& a, const Box& b) {
  return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
}

void ExpectSameBoxes(const std::vector<Box>& a, const std::vector<Box>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].xMin, b[k].xMin, kPlace);
    EXPECT_NEAR(a[k].yMin, b[k].yMin, kPlace);
    EXPECT_NEAR(a[k].xMax, b[k].xMax, kPlace);
    EXPECT_NEAR(a[k].yMax, b[k].yMax, kPlace);
  }
}

Trace TraceLines(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  Trace out;
  std::regex open(
      R"re(<(fill_path|stroke_path|clip_path|clip_stroke_path|fill_text|stroke_text|clip_text|ignore_text)[ >])re");
  std::regex transform(R"re(transform="([^"]+)")re"), width(R"re(linewidth="([-0-9.e]+)")re");
  std::regex point(R"re(<(moveto|lineto|curveto) [^>]*x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  std::regex glyph(R"re(<g unicode="([^"]*)" [^>]* x="([-0-9.e]+)" y="([-0-9.e]+)" adv="([-0-9.e]+)")re");
  std::regex trm(R"re(trm="([-0-9.e]+) ([-0-9.e]+) )re"), color(R"re( color="([^"]*)")re");
  std::string paint;
  struct Clip {
    Box box;
    std::vector<Box> holes;
  };
  std::vector<Clip> clips;  // in force, innermost last
  std::string kind;         // the element being read
  double m[6] = {1, 0, 0, 1, 0, 0}, half = 0, scale = 1;
  std::vector<Box> subpaths;
  std::istringstream lines(xml);
  auto grow = [](Box& b, double x, double y) {
    b.xMin = std::min(b.xMin, x);
    b.xMax = std::max(b.xMax, x);
    b.yMin = std::min(b.yMin, y);
    b.yMax = std::max(b.yMax, y);
  };
  const Box none{1e9, 1e9, -1e9, -1e9};
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (line.find("<pop_clip") != std::string::npos) {
      if (!clips.empty()) clips.pop_back();
      continue;
    }
    if (std::regex_search(line, t, open)) {
      kind = t[1];
      subpaths.clear();
      std::smatch v;
      if (std::regex_search(line, v, transform)) {
        std::istringstream numbers(v[1]);
        for (double& x : m) numbers >> x;
      }
      half = std::regex_search(line, v, width) ? std::stod(v[1]) / 2 : 0;
      paint = std::regex_search(line, v, color) ? v[1].str() : std::string();
      continue;
    }
    std::smatch v;
    if (std::regex_search(line, v, trm)) scale = std::hypot(std::stod(v[1]), std::stod(v[2]));
    if (std::regex_search(line, v, point)) {
      if (v[1] == "moveto") subpaths.push_back(none);
      if (subpaths.empty()) continue;
      double x = std::stod(v[2]), y = std::stod(v[3]);
      // A stroke reaches half its width around each point.
      for (double dx : {-half, half})
        for (double dy : {-half, half}) {
          double px = x + dx, py = y + dy;
          grow(subpaths.back(), m[0] * px + m[2] * py + m[4], m[1] * px + m[3] * py + m[5]);
        }
      continue;
    }
    if (std::regex_search(line, v, glyph)) {
      double x = std::stod(v[2]), y = std::stod(v[3]);
      out.glyphs.push_back({v[1], m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5],
                            std::stod(v[4]) * scale * std::hypot(m[0], m[1]), kind, paint});
      continue;
    }
    bool closes = false;
    for (const char* end : {"</fill_path>", "</stroke_path>", "</clip_path>", "</clip_stroke_path>"})
      closes = closes || line.find(end) != std::string::npos;
    if (!closes || subpaths.empty()) continue;
    Box all = none;
    for (const Box& b : subpaths) all = Union(all, b, 0);
    if (kind == "clip_path" || kind == "clip_stroke_path") {
      Clip c{Meet(clips.empty() ? Box{-1e9, -1e9, 1e9, 1e9} : clips.back().box, all), {}};
      if (!clips.empty()) c.holes = clips.back().holes;
      // The subpaths inside the outline leave holes (as a browser clips its rules).
      for (const Box& b : subpaths)
        if (b.xMax - b.xMin < all.xMax - all.xMin) c.holes.push_back(b);
      clips.push_back(c);
      continue;
    }
    if (all.yMax - all.yMin > 3 || all.xMax - all.xMin < 2) {  // not a rule
      if (kind == "fill_path" && all.yMax - all.yMin <= 30 && all.xMax - all.xMin <= 30) out.shapes.push_back(all);
      else out.outlines.push_back(all);
      continue;
    }
    Rule r{all, {}};
    if (!clips.empty()) {
      r.shown = Meet(all, clips.back().box);
      for (const Box& h : clips.back().holes)
        if (h.xMax > all.xMin && h.xMin < all.xMax && h.yMax > all.yMin && h.yMin < all.yMax) r.holes.push_back(h);
    }
    if (r.shown.xMax > r.shown.xMin && r.shown.yMax > r.shown.yMin) out.rules.push_back(r);
  }
  return out;
}

// The rules that show under a word (reaching under its middle, at most a third of its height
// below it).
std::vector<const Rule*> RulesUnder(const Trace& trace, const Box& word) {
  std::vector<const Rule*> out;
  double mid = (word.xMin + word.xMax) / 2, height = word.yMax - word.yMin;
  for (const Rule& r : trace.rules)
    if (r.shown.xMin <= mid && r.shown.xMax >= mid && r.shown.yMin >= word.yMax - 0.5 * height &&
        r.shown.yMin <= word.yMax + height / 3)
      out.push_back(&r);
  return out;
}

// The one rule that shows under the whole word (none, with a failure, when there is none or more).
const Rule* RuleUnderWhole(const Trace& trace, const Word& word) {
  std::vector<const Rule*> under = RulesUnder(trace, word.box);
  if (under.size() != 1) {
    ADD_FAILURE() << under.size() << " rules under " << word.text << " at " << word.box.xMin << ", " << word.box.yMax;
    return nullptr;
  }
  EXPECT_LE(under[0]->shown.xMin, word.box.xMin + kPlace) << word.text;
  EXPECT_GE(under[0]->shown.xMax, word.box.xMax - kPlace) << word.text;
  return under[0];
}

// The one rule that shows through the middle of the whole word (a strike-through), none with a
// failure when there is none or more.
const Rule* RuleThroughWhole(const Trace& trace, const Word& word) {
  std::vector<const Rule*> through;
  double mid = (word.box.xMin + word.box.xMax) / 2, height = word.box.yMax - word.box.yMin;
  for (const Rule& r : trace.rules)
    if (r.shown.xMin <= mid && r.shown.xMax >= mid && r.shown.yMin >= word.box.yMin + 0.3 * height &&
        r.shown.yMax <= word.box.yMax - 0.15 * height)
      through.push_back(&r);
  if (through.size() != 1) {
    ADD_FAILURE() << through.size() << " rules through " << word.text << " at " << word.box.xMin << ", "
                  << word.box.yMax;
    return nullptr;
  }
  EXPECT_LE(through[0]->shown.xMin, word.box.xMin + kPlace) << word.text;
  EXPECT_GE(through[0]->shown.xMax, word.box.xMax - kPlace) << word.text;
  return through[0];
}

// The shape that begins within a glyph's width after the word's end on its line (none, with a
// failure, when there is none).
const Box* ShapeAfter(const Trace& trace, const Word& word) {
  for (const Box& b : trace.shapes)
    if (b.xMin >= word.box.xMax - 1 && b.xMin <= word.box.xMax + 12 && b.yMax >= word.box.yMin &&
        b.yMin <= word.box.yMax)
      return &b;
  ADD_FAILURE() << "no shape after " << word.text << " at " << word.box.xMax << ", " << word.box.yMax;
  return nullptr;
}

// No rule shows under the word (but at its very edges).
void ExpectNoRuleUnder(const Trace& trace, const std::vector<Word>& words, const std::string& name) {
  const Word* w = WordOf(words, name);
  ASSERT_NE(w, nullptr) << name;
  for (const Rule& r : trace.rules)
    EXPECT_FALSE(r.shown.xMax > w->box.xMin + 1 && r.shown.xMin < w->box.xMax - 1 && r.shown.yMin >= w->box.yMax - 3 &&
                 r.shown.yMin <= w->box.yMax + 3)
        << "a rule under " << name << " from " << r.shown.xMin << " to " << r.shown.xMax;
}

// Widths of the page's words in Helvetica at size, as the tests' fonts give them.
double HelveticaWidth(const std::string& text, double size) { return TextWidth(text, kHelvetica, size); }

// Typing at the start of a paragraph (through the check above, which also holds the untouched
// words to their places) moves what is drawn as part of its lines with the words it belongs to,
// as browsers and word processors draw them:
// - "rule parted by a line break": a link's underline under three words, one filled rectangle; the
//   typing carries the last two to the next line, each part of the rule goes with its words;
// - "rule begun before its word": an underline stroked from a hair before its first word, which
//   follows a space the page draws; its words go to the next line, the rule with them;
// - "superscript drawn last": a raised 3 after "CSS" that the content draws after the rest of the
//   page (as a browser paints a superscript placed relative to its line);
// - "superscript drawn first": the same 3 drawn before its line's words;
// - "note mark begins the line": a raised note number drawn before the words it leads; typed text
//   stands on the words' baseline, not the mark's;
// - "rule kept off the descenders": an underline under a clip whose hole leaves out a descender's
//   ink; the hole moves with the rule;
// - "glyph drawn as a path": a stroked underline whose box is twice as deep as its ink, and a
//   raised "3" drawn as a filled outline after its word with an underline of its own;
// - "strike-through": a thin rule through the middle of a word's letters.
// Each underlined word keeps a rule under it at the depth it had, the words around it have none,
// a raised mark stays where it stood to its word, and the typed word's glyphs advance in reading
// order on the line's baseline.
TEST(ParagraphEdits, RaisedTextAndRulesMoveWithTheirWords) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> underlined, plain;    // words with and without a rule of their own
    // Words that keep where they stood to the word before them (a raised mark and its word).
    std::vector<std::pair<std::string, std::string>> together;
    const char* lineWord;                            // a word on the typed line's baseline
    std::vector<std::string> struck = {};            // words with a rule through them
    const char* shapeAfter = nullptr;                // a word a shape drawn as a path follows
  };
  auto text = [](double x, double y, const std::string& s, double size = 12) {
    return "BT /F1 " + Num(size) + " Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(s) + ") Tj ET\n";
  };
  // Lines after the paragraph (a list below it), so that what the content draws last comes many
  // lines after its own.
  std::string below;
  for (int k = 0; k < 10; ++k) below += text(72, 600 - 14 * k, "Item " + std::to_string(k) + " of the list below");
  const std::string line2 = "and nobody has to change them again for a while.", line3 = "Nothing else.";
  auto rest = [&] { return text(72, 686, line2) + text(72, 672, line3) + below; };
  std::vector<Case> cases;
  {
    std::string head = "Every browser reads the pages of this manual written in ";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth("plain old CSS", 12);
    cases.push_back({"rule parted by a line break",
                     text(72, 700, head) + text(x0, 700, "plain old CSS") + "0 0 0.8 rg " + Num(x0) + " 698.2 " +
                         Num(x1 - x0) + " 0.7 re f 0 g\n" + rest(),
                     {"plain", "old", "CSS"}, {"written", "nobody"}, {}, "Every"});
  }
  {
    std::string head = "Every afternoon in the parish hall the children of the ";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth("PD KIDS", 12);
    cases.push_back({"rule begun before its word",
                     text(72, 700, head) + text(x0, 700, "PD KIDS") + "0.6 w " + Num(x0 - 0.002) + " 698.5 m " +
                         Num(x1) + " 698.5 l S\n" + rest(),
                     {"PD", "KIDS"}, {"children", "nobody"}, {}, "Every"});
  }
  std::string css = "Pages styled with CSS", after = " made the pages of this manual look alike";
  double cssEnd = 72 + HelveticaWidth(css, 12), afterStart = cssEnd + HelveticaWidth("3", 8);
  std::string three = text(cssEnd, 704.5, "3", 8), styled = text(72, 700, css) + text(afterStart, 700, after);
  cases.push_back({"superscript drawn last", styled + rest() + three, {}, {"made"}, {{"3", "CSS"}}, "Pages"});
  cases.push_back({"superscript drawn first", three + styled + rest(), {}, {"made"}, {{"3", "CSS"}}, "Pages"});
  {
    double mark = 72 + HelveticaWidth("1", 8);
    std::string note = "The note says that the pages of this manual look alike";
    cases.push_back({"note mark begins the line", text(72, 704.5, "1", 8) + text(mark, 700, note) + rest(),
                     {}, {}, {{"The", "1"}}, "The"});
  }
  {
    std::string head = "Pages of this manual name the ";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth("typography", 12);
    // The hole under the first "p" of "typography".
    double p0 = x0 + HelveticaWidth("ty", 12), p1 = p0 + HelveticaWidth("p", 12);
    cases.push_back({"rule kept off the descenders",
                     text(72, 700, head) + text(x0, 700, "typography") + text(x1, 700, " of its pages in a list") +
                         "q 0 0 612 792 re " + Num(p0) + " 697 " + Num(p1 - p0) + " 3 re W* n " + Num(x0) +
                         " 698.2 " + Num(x1 - x0) + " 0.7 re f Q\n" + rest(),
                     {"typography"}, {"name", "its"}, {}, "Pages"});
  }
  {
    // As a browser printed through Ghostscript draws them: the underline stroked thick (its box,
    // the stroke's whole width around its line, is twice as deep as the ink), and a raised "3"
    // drawn as a filled outline after "CSS" with an underline of its own beneath it.
    std::string head = "This page is made of ";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth("CSS", 12);
    std::string glyph = Num(x1 + 0.5) + " 700 m " + Num(x1 + 6.5) + " 700 l " + Num(x1 + 6.5) + " 711 l " +
                        Num(x1 + 2) + " 711 l h f\n";
    cases.push_back({"glyph drawn as a path",
                     text(72, 700, head + "CSS") + "1.2 w " + Num(x0) + " 698 m " + Num(x1) + " 698 l S\n" + glyph +
                         Num(x1) + " 698 m " + Num(x1 + 7) + " 698 l S\n" + text(x1 + 8, 700, "pages") + rest(),
                     {"CSS"}, {"made", "pages"}, {}, "This", {}, "CSS"});
  }
  {
    // A word struck through: a thin rule across the middle of its letters.
    std::string head = "Every price in this list was ";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth("lowered", 12);
    cases.push_back({"strike-through",
                     text(72, 700, head + "lowered") + text(x1, 700, " for the spring sale") + Num(x0) + " 703.3 " +
                         Num(x1 - x0) + " 0.8 re f\n" + rest(),
                     {}, {"was", "for"}, {}, "Every", {"lowered"}});
  }
  auto check = [](const Case& c) {
    std::string source = PageFile(std::string("line-marks-") + c.name, c.content);
    std::string edited;
    TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    ASSERT_FALSE(edited.empty());
    std::vector<Word> in = Words(source, 1), out = Words(edited, 1);
    Trace traceIn = TraceLines(source, 1), traceOut = TraceLines(edited, 1);
    for (const std::string& name : c.underlined) {
      SCOPED_TRACE("underlined " + name);
      const Word *from = WordOf(in, name), *to = WordOf(out, name);
      ASSERT_TRUE(from && to);
      // Under the whole word, as deep below it as before, and with its holes where they were.
      const Rule *was = RuleUnderWhole(traceIn, *from), *is = RuleUnderWhole(traceOut, *to);
      ASSERT_TRUE(was && is);
      EXPECT_NEAR(is->shown.yMin - to->box.yMax, was->shown.yMin - from->box.yMax, kPlace);
      ASSERT_EQ(is->holes.size(), was->holes.size());
      for (size_t k = 0; k < was->holes.size(); ++k)
        EXPECT_NEAR(is->holes[k].xMin - to->box.xMin, was->holes[k].xMin - from->box.xMin, kPlace);
    }
    for (const std::string& name : c.plain) ExpectNoRuleUnder(traceOut, out, name);
    for (const std::string& name : c.struck) {
      SCOPED_TRACE("struck " + name);
      const Word *from = WordOf(in, name), *to = WordOf(out, name);
      ASSERT_TRUE(from && to);
      const Rule *was = RuleThroughWhole(traceIn, *from), *is = RuleThroughWhole(traceOut, *to);
      ASSERT_TRUE(was && is);
      EXPECT_NEAR(is->shown.yMin - to->box.yMax, was->shown.yMin - from->box.yMax, kPlace);
      EXPECT_NEAR(is->shown.xMin - to->box.xMin, was->shown.xMin - from->box.xMin, kPlace);
    }
    if (c.shapeAfter) {
      const Word *from = WordOf(in, c.shapeAfter), *to = WordOf(out, c.shapeAfter);
      ASSERT_TRUE(from && to);
      const Box *was = ShapeAfter(traceIn, *from), *is = ShapeAfter(traceOut, *to);
      ASSERT_TRUE(was && is);
      EXPECT_NEAR(is->xMin - to->box.xMax, was->xMin - from->box.xMax, kPlace);
      EXPECT_NEAR(is->yMax - to->box.yMax, was->yMax - from->box.yMax, kPlace);
      // And its own underline with it.
      EXPECT_EQ(RulesUnder(traceOut, *is).size(), 1u);
    }
    for (const auto& pair : c.together) {
      SCOPED_TRACE(pair.first + " after " + pair.second);
      const Word *markIn = WordOf(in, pair.first), *baseIn = WordOf(in, pair.second);
      const Word *markOut = WordOf(out, pair.first), *baseOut = WordOf(out, pair.second);
      ASSERT_TRUE(markIn && baseIn && markOut && baseOut);
      EXPECT_NEAR(markOut->box.xMin - baseOut->box.xMax, markIn->box.xMin - baseIn->box.xMax, kPlace);
      EXPECT_NEAR(markOut->box.yMax - baseOut->box.yMax, markIn->box.yMax - baseIn->box.yMax, kPlace);
    }
    // The typed word: its glyphs, each with an advance, one after the other on the line's baseline.
    const Glyph* base = nullptr;
    size_t z = 0;
    while (z < traceOut.glyphs.size() && traceOut.glyphs[z].text != "Z") ++z;
    ASSERT_LT(z + 5, traceOut.glyphs.size());
    const Word* lineWord = WordOf(out, c.lineWord);
    ASSERT_NE(lineWord, nullptr);
    for (const Glyph& g : traceOut.glyphs)
      if (std::fabs(g.x - lineWord->box.xMin) < 0.05 && g.y > lineWord->box.yMin && g.y < lineWord->box.yMax) base = &g;
    ASSERT_NE(base, nullptr) << "no glyph begins " << c.lineWord;
    std::string spelled;
    for (size_t k = z; k < z + 5; ++k) {
      const Glyph& g = traceOut.glyphs[k];
      spelled += g.text;
      EXPECT_GT(g.advance, 0.5) << g.text;
      EXPECT_NEAR(g.y, base->y, kPlace) << g.text << " off the line's baseline";
      if (k > z) {
        EXPECT_NEAR(g.x, traceOut.glyphs[k - 1].x + traceOut.glyphs[k - 1].advance, 0.05) << g.text;
      }
    }
    EXPECT_EQ(spelled, "Zebra");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// Typing moves a frame drawn close around words of a line with them, and leaves what frames more
// than that where it was:
// - "key cap": a key's name between a rule over it and one under it of the same ends (as Texinfo
//   draws a key), in the middle of the typed line, moves along with it;
// - "boxed word carried": a word in a stroked box ending the typed line goes on to the next line,
//   its box with it; "short boxed word carried": the same for a word of two letters (a box no
//   larger than a glyph or two once went with the space before its word);
// - "box around the paragraph": a box about all the paragraph's lines stays, and so does one close
//   about a paragraph of one line ("box around a paragraph of a line");
// - "table rules": rules over and under the typed line that run on past its words (a table's
//   grid) stay, as does a box about the line a third of a size and more past its ends ("box about a row
//   box").
// Each framed word has the same parts about it as before, where they stood to it (typed through
// the typing check); every other path of the page is where it was (where the words then run out
// through a box's side, that is the box's doing: typed without the check).
TEST(ParagraphEdits, FramesAroundWordsMoveWithThem) {
  auto text = [](double x, double y, const std::string& s) {
    return "BT /F1 12 Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(s) + ") Tj ET\n";
  };
  const std::string line2 = "while the grey cat watches from the warm window sill of a house",
                    line3 = "and nobody says a single word about the weather.";
  auto rest = [&] { return text(72, 686, line2) + text(72, 672, line3); };
  // A stroked box 1.5 pt about the word's glyphs (from under its descenders to over its capitals).
  auto boxed = [](double x0, double x1, double y) {
    return "0.4 w " + Num(x0 - 1.5) + " " + Num(y - 3.5) + " " + Num(x1 - x0 + 3) + " " + Num(13) + " re S\n";
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> framed;  // words with a frame about them
  };
  std::vector<Case> cases;
  {
    std::string head = "Continue without a signal by pressing ", key = "Shift+F9", tail = " when the program waits";
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth(key, 12);
    std::string rules = "0.4 w " + Num(x0) + " 708.9 m " + Num(x1) + " 708.9 l S " + Num(x0) + " 698.4 m " + Num(x1) +
                        " 698.4 l S\n";
    cases.push_back({"key cap", text(72, 700, head) + rules + text(x0, 700, key) + text(x1, 700, tail) + rest(),
                     {"Shift+F9"}});
  }
  for (const char* word : {"Submit", "OK"}) {
    std::string head = std::string("Every form of this kind has a button labelled ") + (word[2] ? "" : "just ");
    double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth(word, 12);
    cases.push_back({word[2] ? "boxed word carried" : "short boxed word carried",
                     text(72, 700, head) + text(x0, 700, word) + boxed(x0, x1, 700) + rest(), {word}});
  }
  {
    double right = 72 + HelveticaWidth(line2, 12);
    cases.push_back({"box around the paragraph",
                     text(72, 700, "Guidance for editors: the quick brown fox jumps over the") + rest() + "0.4 w 66 664 " +
                         Num(right - 66 + 6) + " 50 re S\n",
                     {}});
  }
  {
    std::string line = "Guidance for editors: the quick brown fox";
    cases.push_back({"box around a paragraph of a line",
                     text(72, 700, line) + boxed(72, 72 + HelveticaWidth(line, 12), 700) + text(72, 650, line3), {}});
    double right = 72 + HelveticaWidth("Guidance for editors: the quick brown fox jumps over the", 12);
    cases.push_back({"box about a row",
                     text(72, 700, "Guidance for editors: the quick brown fox jumps over the") + rest() + "0.4 w 67 696.5 " +
                         Num(right - 72 + 10) + " 13 re S\n",
                     {}});
  }
  cases.push_back({"table rules",
                   "0.4 w 60 709 m 560 709 l S 60 697.5 m 560 697.5 l S\n" +
                       text(72, 700, "Guidance for editors: the quick brown fox jumps over the") + rest(),
                   {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("frames-") + c.name, c.content);
    std::string edited;
    if (c.framed.empty()) {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_Paragraph* p = doc.Analyse(page)->GetParagraph(0);
      ASSERT_NE(p, nullptr);
      IQndCore_Font* font = FontFor(doc.doc, p, L"Zebra ");
      ASSERT_NE(font, nullptr);
      ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), L"Zebra ", 0, 0, 0, nullptr));
      ASSERT_TRUE(page->GenerateContent());
      edited = Temp(std::string("frames-typed-") + c.name + ".pdf");
      ASSERT_TRUE(doc.Save(edited));
    } else {
      TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    }
    ASSERT_FALSE(edited.empty());
    std::vector<Word> in = Words(source, 1), out = Words(edited, 1);
    Trace traceIn = TraceLines(source, 1), traceOut = TraceLines(edited, 1);
    auto paths = [](const Trace& t) {
      std::vector<Box> all = t.outlines;
      for (const Rule& r : t.rules) all.push_back(r.shown);
      return all;
    };
    std::vector<Box> pathsIn = paths(traceIn), pathsOut = paths(traceOut);
    // The parts about a word: paths that reach no more than 4 pt beyond it on any side.
    auto about = [](const std::vector<Box>& all, const Box& w) {
      std::vector<Box> near;
      for (const Box& b : all)
        if (b.xMin >= w.xMin - 4 && b.xMax <= w.xMax + 4 && b.yMin >= w.yMin - 4 && b.yMax <= w.yMax + 4) near.push_back(b);
      return near;
    };
    auto found = [](const std::vector<Box>& all, const Box& b, double dx, double dy) {
      for (const Box& o : all)
        if (std::fabs(o.xMin - b.xMin - dx) <= kPlace && std::fabs(o.xMax - b.xMax - dx) <= kPlace &&
            std::fabs(o.yMin - b.yMin - dy) <= kPlace && std::fabs(o.yMax - b.yMax - dy) <= kPlace)
          return true;
      return false;
    };
    std::vector<Box> framing;
    for (const std::string& name : c.framed) {
      SCOPED_TRACE(name);
      const Word *from = WordOf(in, name), *to = WordOf(out, name);
      ASSERT_TRUE(from && to);
      EXPECT_GT(std::fabs(to->box.xMin - from->box.xMin) + std::fabs(to->box.yMax - from->box.yMax), 1) << "did not move";
      std::vector<Box> was = about(pathsIn, from->box), is = about(pathsOut, to->box);
      EXPECT_FALSE(was.empty());
      EXPECT_EQ(is.size(), was.size());
      for (const Box& b : was) {
        EXPECT_TRUE(found(is, b, to->box.xMin - from->box.xMin, to->box.yMax - from->box.yMax))
            << "a part from " << b.xMin << ", " << b.yMin << " did not go with its word";
        framing.push_back(b);
      }
    }
    for (const Box& b : pathsIn) {
      if (found(framing, b, 0, 0)) continue;
      EXPECT_TRUE(found(pathsOut, b, 0, 0)) << "the path from " << b.xMin << ", " << b.yMin << " moved";
    }
  }
}

// How much of a word's middle shows a mark's colour, on a page drawn at 144 dpi: the share of its
// pixels there that show the mark, of those that show the mark or the paper (the rest are its ink).
double MarkedShare(const Picture& p, const Box& w, const int* colour) {
  const int paper[3] = {255, 255, 255};
  auto near = [](const unsigned char* c, const int* k) {
    return std::abs(c[0] - k[0]) <= 40 && std::abs(c[1] - k[1]) <= 40 && std::abs(c[2] - k[2]) <= 40;
  };
  double h = w.yMax - w.yMin;
  int marked = 0, bare = 0;
  for (long y = std::lround((w.yMin + 0.3 * h) * 2); y <= std::lround((w.yMax - 0.3 * h) * 2); ++y)
    for (long x = std::lround(w.xMin * 2); x <= std::lround(w.xMax * 2); ++x) {
      if (x < 0 || y < 0 || x >= p.w || y >= p.h) continue;
      const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.w + static_cast<size_t>(x)) * 3];
      marked += near(c, colour) ? 1 : 0;
      bare += near(c, paper) ? 1 : 0;
    }
  return marked + bare ? static_cast<double>(marked) / (marked + bare) : 0;
}

// Marks filled under some words of a line (highlights, as a viewer or a word processor draws them
// into the content) go with their words when typing at the paragraph's start moves them:
// - "phrase in mid-line": a box drawn under "quick brown fox" moves along the line;
// - "phrase carried, drawn over the text": a form drawn after the text and multiplied with it (as a
//   viewer flattens a highlight) under "lazy old dog", whose last words go on to the next line: a
//   box under each part, each still drawn after the text, as the page drew it;
// - "over two lines in one path": a box under the end of the first line and one under the start of
//   the next, in one path: the words carried onto the next line run on under one box there;
// - "justified, laid anew": a box under four words of a justified line, whose spaces the typing
//   widens: the box still runs unbroken from the first to the last;
// - "pushed down": a box under words of a paragraph that the typed one, grown by a line, pushes.
// And what is no mark of some words stays where it was: a box under the whole paragraph, a cell's
// fill running on past its line's words, a box about words of two lines. Typed through the typing
// check (which holds a mark to its words); each marked word shows the mark as before, no other
// word does, and on each line the mark runs unbroken from its first word there to its last.
TEST(ParagraphEdits, MarksUnderWordsMoveWithThem) {
  const int orange[3] = {255, 191, 153};
  const std::string line1 = "Guidance for editors: the quick brown fox jumps over the lazy old dog",
                    line2 = "while the grey cat watches from the warm window sill of a house and all",
                    line3 = "and nobody says a single word about the weather.";
  auto text = [](double x, double y, const std::string& t) {
    return "BT /F1 12 Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(t) + ") Tj ET\n";
  };
  // Where a phrase of a line begins and ends (the line from 72, its spaces widened by tw).
  auto span = [](const std::string& line, const std::string& phrase, double tw = 0) {
    size_t at = line.find(phrase);
    auto end = [&](size_t n) {
      return 72 + HelveticaWidth(line.substr(0, n), 12) +
             tw * static_cast<double>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n), ' '));
    };
    return std::make_pair(end(at), end(at + phrase.size()) - (phrase.back() == ' ' ? tw : 0));
  };
  // A box from under the phrase's descenders to over its capitals, a point beyond its ends, as a
  // subpath.
  auto box = [&](const std::string& line, double y, const std::string& phrase, double tw = 0) {
    auto s = span(line, phrase, tw);
    return Num(s.first - 1) + " " + Num(y - 3) + " " + Num(s.second - s.first + 2) + " 12 re ";
  };
  const std::string fill = "1 0.75 0.6 rg ",
                    paragraph = text(72, 700, line1) + text(72, 686, line2) + text(72, 672, line3);
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> "
                           "/Resources << /ExtGState << /G1 << /BM /Multiply >> >> >> /Length ";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> marked;  // the marked words, in reading order
    std::string formContent;          // a form /M1 drawn by the content, when given
    const char* prefix;               // the paragraph typed into
    bool drawnOver = false;           // the mark is drawn after the text, and stays so
  };
  double tw = (400 - HelveticaWidth(line1, 12)) / 12;  // line1's 12 spaces widened to make it 400 pt
  std::vector<Case> cases = {
      {"phrase in mid-line", fill + box(line1, 700, "quick brown fox") + "f 0 g\n" + paragraph,
       {"quick", "brown", "fox"}, "", ""},
      {"phrase carried, drawn over the text", paragraph + "/M1 Do\n", {"lazy", "old", "dog"},
       "/G1 gs " + fill + box(line1, 700, "lazy old dog") + "f", "", true},
      {"over two lines in one path",
       fill + box(line1, 700, "jumps over the lazy old dog") + box(line2, 686, "while the grey cat") + "f 0 g\n" +
           paragraph,
       {"jumps", "over", "the", "lazy", "old", "dog", "while", "the", "grey", "cat"}, "", ""},
      {"justified, laid anew",
       fill + box(line1, 700, "the quick brown fox", tw) + "f 0 g\n" +
           JustifiedText({line1, line2, line3}, 12, 72, 700, 472, 14),
       {"the", "quick", "brown", "fox"}, "", ""},
      {"pushed down",
       text(72, 700, line1) + text(72, 686, line2) + fill + box(line3, 650, "nobody says a single") + "f 0 g\n" +
           text(72, 650, line3),
       {"nobody", "says", "a", "single"}, "", "Guidance"},
      {"paragraph background", "0.85 0.9 1 rg 66 664 390 48 re f 0 g\n" + paragraph, {}, "", ""},
      {"a cell fill", "0.85 0.9 1 rg 66 697 480 12 re f 0 g\n" + paragraph, {}, "", ""},
      {"a box about two lines", "0.85 0.9 1 rg 150 683 90 26 re f 0 g\n" + paragraph, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("marks-") + c.name + ".pdf");
    std::vector<std::string> more;
    if (!c.formContent.empty())
      more.push_back(form + std::to_string(c.formContent.size()) + " >>\nstream\n" + c.formContent + "\nendstream");
    std::ofstream(source, std::ios::binary)
        << OnePage(c.content + kFooter, "", c.formContent.empty() ? "" : "/XObject << /M1 7 0 R >>", more);
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    ASSERT_FALSE(edited.empty());
    Picture in = Draw(source, 1, 144), out = Draw(edited, 1, 144);
    std::vector<Word> wordsIn = Words(source, 1), wordsOut = Words(edited, 1);
    auto marked = [&](const Picture& p, const std::vector<Word>& words) {
      std::vector<std::string> found;
      for (const Word& w : words) {
        double share = MarkedShare(p, w.box, orange);
        if (share > 0.6) found.push_back(w.text);
        else EXPECT_LT(share, 0.05) << w.text << " partly marked";
      }
      return found;
    };
    EXPECT_EQ(marked(in, wordsIn), c.marked) << "as made";
    EXPECT_EQ(marked(out, wordsOut), c.marked) << "typed";
    for (const std::vector<Word>& line : LinesOfWords(wordsOut, Box{0, 0, 612, 792})) {
      const Word* before = nullptr;
      for (const Word& w : line) {
        if (MarkedShare(out, w.box, orange) <= 0.6) continue;
        if (before) {
          Box gap{before->box.xMax + 0.5, w.box.yMin, w.box.xMin - 0.5, w.box.yMax};
          EXPECT_GT(MarkedShare(out, gap, orange), 0.9)
              << "a gap in the mark between " << before->text << " and " << w.text;
        }
        before = &w;
      }
    }
    if (c.marked.empty()) ExpectSameBoxes(TraceLines(source, 1).outlines, TraceLines(edited, 1).outlines);
    if (c.drawnOver) {
      // Every part of the mark is drawn after the paragraph's text shown before the footer.
      std::string written = ContentOf(edited, 1);
      size_t footer = written.find("(Page footer"), lastShown = 0;
      ASSERT_NE(footer, std::string::npos) << written;
      for (const char* op : {"Tj", "TJ"})
        for (size_t at = written.find(op); at != std::string::npos && at < footer; at = written.find(op, at + 1))
          lastShown = std::max(lastShown, at);
      int parts = 0;
      for (size_t at = written.find(" Do"); at != std::string::npos; at = written.find(" Do", at + 1), ++parts)
        EXPECT_GT(at, lastShown) << "a part of the mark drawn under the text:\n" << written;
      EXPECT_GE(parts, 2) << written;
    }
  }
}

// What a page draws along several words of a justified line stays one piece when typing at the
// paragraph's start lays the line anew, its spaces widened otherwise: it runs on from the first of
// its words to the last, over the spaces between them, as far past them as before:
// - "underline": a filled rule under four words; "stroked underline": the same stroked;
// - "strike-through": a thin rule through the middle of three words' letters;
// - "frame": a stroked box about two words.
// Typed through the typing check, which holds the words and what is drawn under them to their
// places.
TEST(ParagraphEdits, RulesAndFramesRunOnAlongAJustifiedLineLaidAnew) {
  const std::string line1 = "Guidance for editors: the quick brown fox jumps over the lazy old dog",
                    line2 = "while the grey cat watches from the warm window sill of a house and all",
                    line3 = "and nobody says a single word about the weather.";
  double tw = (400 - HelveticaWidth(line1, 12)) / 12;  // line1's 12 spaces widened to make it 400 pt
  // Where a phrase of the first line begins and ends as the page set it.
  auto span = [&](const std::string& phrase) {
    size_t at = line1.find(phrase);
    auto end = [&](size_t n) {
      return 72 + HelveticaWidth(line1.substr(0, n), 12) +
             tw * static_cast<double>(std::count(line1.begin(), line1.begin() + static_cast<std::ptrdiff_t>(n), ' '));
    };
    return std::make_pair(end(at), end(at + phrase.size()));
  };
  auto rect = [&](const std::string& phrase, double y, double h, double pad = 0) {
    auto s = span(phrase);
    return Num(s.first - pad) + " " + Num(y) + " " + Num(s.second - s.first + 2 * pad) + " " + Num(h) + " re ";
  };
  auto stroke = [&](const std::string& phrase, double y) {
    auto s = span(phrase);
    return Num(s.first) + " " + Num(y) + " m " + Num(s.second) + " " + Num(y) + " l S\n";
  };
  struct Case {
    const char* name;
    std::string drawing;
    std::vector<std::string> words;  // the words it lies along
    int kind;                        // 0 under them, 1 through them, 2 about them
  };
  const Case cases[] = {
      {"underline", rect("the quick brown fox", 698.2, 0.7) + "f\n", {"the", "quick", "brown", "fox"}, 0},
      {"stroked underline", "0.6 w " + stroke("the quick brown fox", 698.5), {"the", "quick", "brown", "fox"}, 0},
      {"strike-through", rect("quick brown fox", 703.3, 0.8) + "f\n", {"quick", "brown", "fox"}, 1},
      {"frame", "0.4 w " + rect("quick brown", 696.5, 13, 1.5) + "S\n", {"quick", "brown"}, 2},
  };
  // Where the words and the drawing along them stand on a page: in one piece.
  auto onePiece = [&](const Case& c, const std::string& path, const std::string& source) {
    std::vector<Word> words = Words(path, 1);
    const Word *first = WordOf(words, c.words.front()), *last = WordOf(words, c.words.back());
    ASSERT_TRUE(first && last);
    ASSERT_NEAR(first->box.yMax, last->box.yMax, kPlace) << "the words on one line";
    if (path != source) {
      std::vector<Word> sourceWords = Words(source, 1);
      const Word *was = WordOf(sourceWords, c.words[1]), *is = WordOf(words, c.words[1]);
      ASSERT_TRUE(was && is);
      EXPECT_GT(std::fabs(is->box.xMin - was->box.xMin), 1) << "the typing moved the words along";
    }
    Trace trace = TraceLines(path, 1);
    double h = first->box.yMax - first->box.yMin;
    std::vector<Box> along;
    if (c.kind == 2) {
      for (const Box& b : trace.outlines)
        if (b.xMax > first->box.xMin && b.xMin < last->box.xMax && b.yMin >= first->box.yMin - 4 &&
            b.yMax <= first->box.yMax + 4)
          along.push_back(b);
      // One box about the words, as far past them as the page drew it.
      ASSERT_EQ(along.size(), 1u);
      EXPECT_NEAR(along[0].xMin, first->box.xMin - 1.7, 0.3);
      EXPECT_NEAR(along[0].xMax, last->box.xMax + 1.7, 0.3);
      return;
    }
    for (const Rule& r : trace.rules) {
      bool in = c.kind == 0 ? r.shown.yMin >= first->box.yMax - 0.5 * h && r.shown.yMin <= first->box.yMax + h / 3
                            : r.shown.yMin >= first->box.yMin + 0.3 * h && r.shown.yMax <= first->box.yMax - 0.15 * h;
      if (in && r.shown.xMax > first->box.xMin - 2 && r.shown.xMin < last->box.xMax + 2) along.push_back(r.shown);
    }
    // The rule's parts, joined where they meet, cover the words and the spaces between them.
    ASSERT_FALSE(along.empty());
    std::sort(along.begin(), along.end(), [](const Box& a, const Box& b) { return a.xMin < b.xMin; });
    double from = along.front().xMin, to = along.front().xMax, widest = 0;
    for (const Box& b : along) {
      widest = std::max(widest, b.xMin - to);
      to = std::max(to, b.xMax);
    }
    EXPECT_LE(widest, 0.05) << "a gap in the rule";
    EXPECT_LE(from, first->box.xMin + 0.5);
    EXPECT_GE(to, last->box.xMax - 0.5);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source =
        PageFile(std::string("justified-rules-") + c.name, c.drawing + JustifiedText({line1, line2, line3}, 12, 72, 700, 472, 14));
    std::string edited;
    TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    if (edited.empty()) continue;
    {
      SCOPED_TRACE("as made");
      onePiece(c, source, source);
    }
    SCOPED_TRACE("typed");
    onePiece(c, edited, source);
  }
}

// Each annotation of a saved page with a name (NM): its box and its quadrilaterals, in QDF form.
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> NamedAnnots(const std::string& path) {
  std::string qdf = Shell("qpdf --qdf --object-streams=disable '" + path + "' -");
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> out;
  auto numbers = [](const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (double d; in >> d;) v.push_back(d);
    return v;
  };
  std::regex object(R"re(\n\d+ 0 obj\n<<([\s\S]*?)\n>>\nendobj)re"), name(R"re(/NM \(([^)]*)\))re"),
      rect(R"re(/Rect \[([^\]]*)\])re"), quads(R"re(/QuadPoints \[([^\]]*)\])re");
  for (std::sregex_iterator it(qdf.begin(), qdf.end(), object), end; it != end; ++it) {
    std::string body = (*it)[1];
    std::smatch n, r, q;
    if (!std::regex_search(body, n, name) || !std::regex_search(body, r, rect)) continue;
    out[n[1]] = {numbers(r[1]), std::regex_search(body, q, quads) ? numbers(q[1]) : std::vector<double>{}};
  }
  return out;
}

// Links and text markups go with the words they lie over, as readers draw a link's border and take
// a click from its box: "paragraph," moved along its line (a link, and a highlight with its
// quadrilateral), "one" carried to the next line, "the longest" parted over two lines (a link about
// each part), and a link in the paragraph that the typing pushes down. A link over words the typing
// does not reach stays.
TEST(ParagraphEdits, LinksAndMarkupsGoWithTheirWords) {
  const std::string first = "Typing goes into this paragraph, whose first line is the longest one",
                    second = "and the second line of this paragraph runs just as far as the first";
  std::string content = TextAt(first, 12, 72, 700) + TextAt(second, 12, 72, 682) + TextAt("A link below", 12, 72, 654) +
                        TextAt("Far away", 12, 72, 400);
  // The box of the text that follows the line's first `skip` characters, in points (y upwards).
  auto box = [&](const std::string& line, size_t skip, const std::string& text, double baseline) {
    double x0 = 72 + TextWidth(line.substr(0, skip), kHelvetica, 12), x1 = x0 + TextWidth(text, kHelvetica, 12);
    return std::vector<double>{x0, baseline - 3, x1, baseline + 10};
  };
  auto numbers = [](const std::vector<double>& v) {
    std::string out;
    for (double d : v) out += Num(d) + " ";
    return out;
  };
  auto link = [&](const char* name, const std::vector<double>& rect) {
    return "<< /Type /Annot /Subtype /Link /NM (" + std::string(name) + ") /Rect [" + numbers(rect) +
           "] /Border [0 0 1] /C [1 0 0] /A << /S /URI /URI (https://example.org/) >> >>";
  };
  std::vector<double> along = box(first, first.find("paragraph,"), "paragraph,", 700);
  std::vector<std::string> annots = {
      link("along", along), link("carried", box(first, first.rfind(' ') + 1, "one", 700)),
      link("parted", box(first, first.find("the longest"), "the longest", 700)),
      link("pushed", box("A link below", 7, "below", 654)), link("away", box("Far away", 4, "away", 400)),
      "<< /Type /Annot /Subtype /Highlight /NM (marked) /Rect [" + numbers(along) + "] /QuadPoints [" +
          numbers({along[0], along[3], along[2], along[3], along[0], along[1], along[2], along[1]}) +
          "] /C [1 1 0] >>"};
  std::string refs;
  for (size_t k = 0; k < annots.size(); ++k) refs += std::to_string(7 + k) + " 0 R ";
  std::string source = Temp("links-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/Annots [" + refs + "]", "", annots);
  std::string edited;
  TypeAtStartAndCheck(source, 1, "Typing goes", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  auto before = NamedAnnots(source), after = NamedAnnots(edited);
  // The words where they now stand (pdftotext: y downwards).
  std::vector<Word> words = Words(edited, 1);
  auto inside = [](const std::vector<double>& r, const Box& w) {
    double cx = (w.xMin + w.xMax) / 2, cy = 792 - (w.yMin + w.yMax) / 2;
    return r.size() == 4 && cx > r[0] && cx < r[2] && cy > r[1] && cy < r[3];
  };
  auto word = [&](const std::string& text, int nth = 0) {
    for (const Word& w : words)
      if (w.text == text && nth-- == 0) return w.box;
    ADD_FAILURE() << text << " not found";
    return Box{};
  };
  for (const char* name : {"along", "marked"}) EXPECT_TRUE(inside(after[name].first, word("paragraph,"))) << name;
  EXPECT_NE(after["along"].first, before["along"].first) << "the word moved along its line";
  // The highlight's quadrilateral moved with its box.
  ASSERT_EQ(after["marked"].second.size(), 8u);
  EXPECT_NEAR(after["marked"].second[0] - before["marked"].second[0], after["marked"].first[0] - before["marked"].first[0], 0.01);
  Box one = word("one"), the = word("the"), longest = word("longest");
  EXPECT_TRUE(inside(after["carried"].first, one));
  EXPECT_GT(one.yMin, 792 - 700) << "the typing carries the line's last word on";
  // Parted over two lines: a link about each part, the second a copy of the first.
  EXPECT_LT(the.yMax, longest.yMin) << "the typing parts the link's words";
  ASSERT_EQ(after.size(), 7u);
  EXPECT_TRUE(inside(after["parted"].first, the) && !inside(after["parted"].first, longest));
  EXPECT_TRUE(inside(after["parted-2"].first, longest) && !inside(after["parted-2"].first, the));
  EXPECT_TRUE(inside(after["pushed"].first, word("below")));
  EXPECT_LT(after["pushed"].first[1], before["pushed"].first[1]) << "pushed down with its paragraph";
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(after["away"].first[k], before["away"].first[k], 0.01) << k;
}

// Deleting underlined words takes their rule with them: the part under the words left stays
// under them, and the words that close up after the deletion have none.
TEST(ParagraphEdits, DeletedWordsTakeTheirRule) {
  struct Case {
    const char* deleted;
    std::vector<std::string> underlined, plain;
  };
  const Case cases[] = {
      {"KIDS ", {"PD"}, {"programme", "runs"}},
      {"PD KIDS ", {}, {"the", "programme", "runs"}},
  };
  std::string head = "Every afternoon the ", words = "PD KIDS", tail = " programme runs in the hall.";
  double x0 = 72 + HelveticaWidth(head, 12), x1 = x0 + HelveticaWidth(words, 12);
  std::string content = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (" + head + ") Tj 1 0 0 1 " + Num(x0) + " 700 Tm (" + words +
                        ") Tj 1 0 0 1 " + Num(x1) + " 700 Tm (" + tail + ") Tj ET\n" + Num(x0) + " 698.2 " +
                        Num(x1 - x0) + " 0.7 re f\n";
  std::string source = Temp("deleted-underlined.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_Paragraph* p = doc.Analyse(page)->GetParagraph(0);
    ASSERT_NE(p, nullptr);
    int at = Find(p, c.deleted);
    ASSERT_GE(at, 0);
    ASSERT_GT(p->DeleteRange(at, at + static_cast<int>(std::string(c.deleted).size()), nullptr), 0);
    ASSERT_TRUE(page->GenerateContent());
    std::string edited = Temp("deleted-underlined-edited.pdf");
    ASSERT_TRUE(doc.Save(edited));
    std::vector<Word> out = Words(edited, 1);
    Trace trace = TraceLines(edited, 1);
    for (const std::string& name : c.underlined) {
      const Word* w = WordOf(out, name);
      ASSERT_NE(w, nullptr) << name;
      RuleUnderWhole(trace, *w);
    }
    for (const std::string& name : c.plain) ExpectNoRuleUnder(trace, out, name);
  }
}

// A change to a whole paragraph drawn one object a line reaches how each line is drawn: no line
// is written again as the page drew it once its colour or weight changed; and text the page
// does not paint (a scan's text layer, text that only clips what follows) stays unpainted when it
// is made bold.
TEST(ParagraphEdits, ChangesToWholeLinesReachTheirDrawing) {
  struct Case {
    const char* name;
    const char* mode;  // the text's render mode
    std::function<int(IQndCore_Paragraph*, int)> edit;
    // How each glyph of the paragraph must be drawn, by what mutool lists at its place (a glyph
    // filled and stroked twice, one that a clip takes in as well once more).
    std::function<bool(const std::vector<Glyph>&)> drawn;
  };
  using Drawn = const std::vector<Glyph>&;
  auto unpainted = [](Drawn at) {
    return std::none_of(at.begin(), at.end(),
                        [](const Glyph& g) { return g.kind == "fill_text" || g.kind == "stroke_text"; });
  };
  const Case cases[] = {
      {"recoloured", "0", [](IQndCore_Paragraph* p, int n) { return p->SetTextColor(0, n, 0xFFFF0000, nullptr); },
       [](Drawn at) { return std::all_of(at.begin(), at.end(), [](const Glyph& g) { return g.color == "1 0 0"; }); }},
      {"made bold", "0", [](IQndCore_Paragraph* p, int n) { return p->SetBold(0, n, 1, nullptr); },
       [](Drawn at) {
         return std::any_of(at.begin(), at.end(), [](const Glyph& g) { return g.kind == "stroke_text"; });
       }},
      {"text layer made bold", "3", [](IQndCore_Paragraph* p, int n) { return p->SetBold(0, n, 1, nullptr); },
       unpainted},
      {"clipping text made bold", "7", [](IQndCore_Paragraph* p, int n) { return p->SetBold(0, n, 1, nullptr); },
       unpainted},
  };
  const std::string lines[] = {"Every line of this paragraph is drawn", "by an object of its own, as many",
                               "programs write them."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    for (int k = 0; k < 3; ++k)
      content += "BT " + std::string(c.mode) + " Tr /F1 12 Tf 1 0 0 1 72 " + Num(700 - 14 * k) + " Tm (" + lines[k] +
                 ") Tj ET\n";
    std::string source = Temp(std::string("whole-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    ASSERT_EQ(a->GetParagraphCount(), 1);
    IQndCore_Paragraph* p = a->GetParagraph(0);
    ASSERT_TRUE(c.edit(p, p->GetCharCount() - 1));
    ASSERT_TRUE(page->GenerateContent());
    std::string edited = Temp(std::string("whole-edited-") + c.name + ".pdf");
    ASSERT_TRUE(doc.Save(edited));
    ExpectQpdfClean(edited);
    EXPECT_EQ(PageText(edited, 1), PageText(source, 1));
    Trace trace = TraceLines(edited, 1);
    std::map<std::pair<long, long>, std::vector<Glyph>> glyphs;
    for (const Glyph& g : trace.glyphs) glyphs[{std::lround(g.x * 100), std::lround(g.y * 100)}].push_back(g);
    size_t right = 0;
    for (const auto& at : glyphs) right += c.drawn(at.second) ? 1 : 0;
    EXPECT_EQ(glyphs.size(), lines[0].size() + lines[1].size() + lines[2].size());
    EXPECT_EQ(right, glyphs.size()) << "glyphs drawn as they were";
  }
}

// --- the edited paragraph's place in the drawing order, and the clips the page set -----------

// What a content stream paints, in order, as a reader of its operators sees it, on the page (y
// upwards): each string shown (the box of its origin), each path filled or stroked and each
// XObject drawn (their boxes), with the boxes of the clip paths in force.
struct Painted {
  char kind;         // 't' text, 'f' a filled path, 's' a stroked one, 'x' an XObject
  std::string text;  // the string shown
  Box box;
  std::vector<Box> clips;
};

std::vector<Painted> PaintingOf(const std::string& content) {
  struct State {
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    std::vector<Box> clips;
  };
  std::vector<State> states(1);
  std::vector<Painted> out;
  std::vector<double> numbers;
  std::vector<std::string> strings;  // of the operands (a TJ array's, in order)
  const Box none{1e9, 1e9, -1e9, -1e9};
  Box path = none;
  bool clipNext = false;
  double tm[6] = {1, 0, 0, 1, 0, 0}, leading = 0;
  auto concat = [](const double* m, const double* c, double* r) {
    double t[6] = {m[0] * c[0] + m[1] * c[2], m[0] * c[1] + m[1] * c[3], m[2] * c[0] + m[3] * c[2],
                   m[2] * c[1] + m[3] * c[3], m[4] * c[0] + m[5] * c[2] + c[4], m[4] * c[1] + m[5] * c[3] + c[5]};
    std::copy(t, t + 6, r);
  };
  auto onPage = [&](double x, double y) {
    const double* m = states.back().ctm;
    return std::make_pair(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
  };
  auto grow = [&](Box& b, double x, double y) {
    auto p = onPage(x, y);
    b = Union(b, {p.first, p.second, p.first, p.second}, 0);
  };
  auto show = [&](const std::string& s) {
    auto p = onPage(tm[4], tm[5]);
    out.push_back({'t', s, {p.first, p.second, p.first, p.second}, states.back().clips});
  };
  auto nextLine = [&](double tx, double ty) {
    tm[4] += tx * tm[0] + ty * tm[2];
    tm[5] += tx * tm[1] + ty * tm[3];
  };
  size_t i = 0, n = content.size();
  auto delimiter = [](char c) { return std::strchr("()<>[]{}/% \t\r\n\f", c) != nullptr || c == 0; };
  while (i < n) {
    char c = content[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%') {
      while (i < n && content[i] != '\n' && content[i] != '\r') ++i;
    } else if (c == '(') {
      std::string s;
      int depth = 1;
      for (++i; i < n && depth > 0; ++i) {
        char d = content[i];
        if (d == '\\' && i + 1 < n) {
          char e = content[++i];
          if (e >= '0' && e <= '7') {
            int v = 0;
            for (int k = 0; k < 3 && i < n && content[i] >= '0' && content[i] <= '7'; ++k, ++i) v = v * 8 + (content[i] - '0');
            --i;
            s += static_cast<char>(v);
          } else {
            const char* from = "nrtbf";
            const char* to = "\n\r\t\b\f";
            const char* at = std::strchr(from, e);
            if (at) s += to[at - from];
            else if (e != '\n' && e != '\r') s += e;
          }
          continue;
        }
        if (d == '(') ++depth;
        if (d == ')' && --depth == 0) break;
        s += d;
      }
      ++i;
      strings.push_back(s);
    } else if (c == '<' && i + 1 < n && content[i + 1] != '<') {
      std::string hex, s;
      for (++i; i < n && content[i] != '>'; ++i)
        if (std::isxdigit(static_cast<unsigned char>(content[i]))) hex += content[i];
      ++i;
      if (hex.size() % 2) hex += '0';
      for (size_t k = 0; k < hex.size(); k += 2) s += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
      strings.push_back(s);
    } else if (c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') {
      i += (c == '<' || c == '>') ? 2 : 1;
    } else {
      size_t start = i++;
      while (i < n && !delimiter(content[i])) ++i;
      std::string token = content.substr(start, i - start);
      char* end = nullptr;
      double v = std::strtod(token.c_str(), &end);
      if (token[0] == '/') continue;
      if (end && *end == 0) {
        numbers.push_back(v);
        continue;
      }
      const std::string& op = token;
      auto num = [&](size_t k) { return k < numbers.size() ? numbers[k] : 0.0; };
      if (op == "q") {
        states.push_back(states.back());
      } else if (op == "Q") {
        if (states.size() > 1) states.pop_back();
      } else if (op == "cm" && numbers.size() >= 6) {
        concat(&numbers[numbers.size() - 6], states.back().ctm, states.back().ctm);
      } else if ((op == "m" || op == "l") && numbers.size() >= 2) {
        grow(path, num(0), num(1));
      } else if (op == "c" || op == "v" || op == "y") {
        for (size_t k = 0; k + 1 < numbers.size(); k += 2) grow(path, numbers[k], numbers[k + 1]);
      } else if (op == "re" && numbers.size() >= 4) {
        grow(path, num(0), num(1));
        grow(path, num(0) + num(2), num(1) + num(3));
      } else if (op == "W" || op == "W*") {
        clipNext = true;
      } else if (op == "n" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" ||
                 op == "b*" || op == "S" || op == "s") {
        if (op != "n") out.push_back({op == "S" || op == "s" ? 's' : 'f', "", path, states.back().clips});
        if (clipNext) states.back().clips.push_back(path);
        clipNext = false;
        path = none;
      } else if (op == "Do") {
        Box b = none;
        for (double x : {0.0, 1.0})
          for (double y : {0.0, 1.0}) grow(b, x, y);
        out.push_back({'x', "", b, states.back().clips});
      } else if (op == "BT") {
        double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, tm);
      } else if (op == "Tm" && numbers.size() >= 6) {
        std::copy(numbers.end() - 6, numbers.end(), tm);
      } else if ((op == "Td" || op == "TD") && numbers.size() >= 2) {
        if (op == "TD") leading = -num(1);
        nextLine(num(0), num(1));
      } else if (op == "TL" && !numbers.empty()) {
        leading = num(0);
      } else if (op == "T*" || op == "'" || op == "\"") {
        nextLine(0, -leading);
        if (op != "T*" && !strings.empty()) show(strings.back());
      } else if (op == "Tj" || op == "TJ") {
        std::string s;
        for (const std::string& part : strings) s += part;
        show(s);
      } else if (op == "ID") {
        // Inline image data, up to its end.
        size_t e = content.find("EI", i);
        while (e != std::string::npos && !(std::isspace(static_cast<unsigned char>(content[e - 1])) &&
                                           (e + 2 >= n || delimiter(content[e + 2]))))
          e = content.find("EI", e + 2);
        i = e == std::string::npos ? n : e + 2;
      }
      numbers.clear();
      strings.clear();
    }
  }
  return out;
}

// The fills under each string shown, as the page drew them (the string's origin inside the fill's
// box): each must come before the string. Returns how many there are.
int ExpectTextOverItsFills(const std::vector<Painted>& painting) {
  int pairs = 0;
  for (size_t i = 0; i < painting.size(); ++i) {
    if (painting[i].kind != 'f') continue;
    const Box& f = painting[i].box;
    for (size_t j = 0; j < painting.size(); ++j) {
      const Painted& t = painting[j];
      if (t.kind != 't' || t.box.xMin < f.xMin || t.box.xMin > f.xMax || t.box.yMin < f.yMin || t.box.yMin > f.yMax)
        continue;
      ++pairs;
      EXPECT_GT(j, i) << "'" << t.text << "' drawn before the fill under it, at " << f.xMin << ", " << f.yMin;
    }
  }
  return pairs;
}

// A filled disc (four Bezier quarters) around the centre.
std::string Disc(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  auto p = [](double x, double y) { return Num(x) + " " + Num(y) + " "; };
  return p(cx + r, cy) + "m " + p(cx + r, cy + k) + p(cx + k, cy + r) + p(cx, cy + r) + "c " + p(cx - k, cy + r) +
         p(cx - r, cy + k) + p(cx - r, cy) + "c " + p(cx - r, cy - k) + p(cx - k, cy - r) + p(cx, cy - r) + "c " +
         p(cx + k, cy - r) + p(cx + r, cy - k) + p(cx + r, cy) + "c f\n";
}

std::string TextAt(double x, double y, const std::string& s, double size = 12) {
  return "BT /F1 " + Num(size) + " Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(s) + ") Tj ET\n";
}

// A browser's tagged page: each line a sequence of its own, a ligature drawn as one glyph with its
// actual text inside the line's text object, at its start and in its middle, under the browser's
// scaling CTM. Typing into the paragraph above keeps the words of those lines as every reader
// reads them: pdftotext placed actual text written after the text object's Q at the page's corner,
// and a line's sequence closed and opened again named one marked-content identifier twice.
TEST(ParagraphEdits, ActualTextAndTaggedLinesReadAsTheyDid) {
  std::string content = TextAt(72, 700, "Typing goes into this paragraph, whose first line is the longest one") +
                        TextAt(72, 686, "and the second short.");
  content += "q 0.75 0 0 -0.75 0 792 cm\n"
             "/NonStruct <</MCID 1>> BDC BT /F1 16 Tf 1 0 0 -1 96 700 Tm (Single-) Tj "
             "/Span <</ActualText (fi)>> BDC (X) Tj EMC (le database) Tj ET EMC\n"
             "/NonStruct <</MCID 2>> BDC 96 726 80 1 re f BT /Span <</ActualText (fi)>> BDC /F1 16 Tf "
             "1 0 0 -1 96 725 Tm (X) Tj EMC (le format) Tj ET EMC\nQ\n";
  std::string source = Temp("actualtext-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/StructParents 0", "");
  ASSERT_NE(Shell("pdftotext '" + source + "' -").find("Single-file database"), std::string::npos);
  std::string edited;
  TypeAtStartAndCheck(source, 1, "Typing goes", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  std::string text = Shell("pdftotext '" + edited + "' -");
  for (const char* line : {"Single-file database", "file format"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  std::string written = Shell("qpdf --qdf --object-streams=disable '" + edited + "' - | grep -a -o 'MCID [0-9]*'");
  EXPECT_EQ(written, "MCID 1\nMCID 2\n");
}

// Typing keeps the paragraph's place in the page's drawing order, line by line, where the page drew
// other things between its lines:
// - "fill under each line": a table cell as a word processor paints it, a white band drawn before
//   each line of the paragraph on the cell's grey; words carried to the next line go under its
//   band's text, not under the band;
// - "number over a disc": a list whose numbers are drawn in white over red discs, each disc just
//   before its number, the list's lines one paragraph with the line above.
// Words keep their looks (pixels, with what lies under them) and the page outside the paragraph
// draws as it did; in the content, every string is drawn after the fills under it.
TEST(ParagraphEdits, TypedParagraphKeepsItsPlaceInTheDrawingOrder) {
  struct Case {
    const char* name;
    const char* prefix;
    std::string content;
  };
  std::vector<Case> cases;
  {
    const char* lines[] = {"Every line of this paragraph is drawn by an object of its own,",
                           "as word processors write them when they paint a",
                           "cell of a table, one white band under each", "of its lines, and so on."};
    std::string c = "0.8 0.8 0.8 rg 60 600 380 120 re f\n";
    for (int k = 0; k < 4; ++k) {
      double y = 700 - 14 * k;
      c += "1 1 1 rg 66 " + Num(y - 3) + " 366 14 re f 0 g\n" + TextAt(72, y, lines[k]);
    }
    cases.push_back({"fill under each line", "Every", c});
  }
  {
    const char* items[] = {"Install the packages needed to build it", "Make a folder of your own and go into it",
                           "Fetch the source of the package there"};
    std::string c = TextAt(72, 700, "Steps to repack it:");
    for (int k = 0; k < 3; ++k) {
      double y = 686 - 14 * k;
      c += "0.8 0 0 rg " + Disc(76, y + 4, 6) + "1 1 1 rg " + TextAt(73.5, y + 0.8, std::to_string(k + 1), 9) + "0 g " +
           TextAt(88, y, items[k]);
    }
    cases.push_back({"number over a disc", "Steps", c});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("order-") + c.name, c.content);
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    ASSERT_FALSE(edited.empty());
    EXPECT_GE(ExpectTextOverItsFills(PaintingOf(ContentOf(source, 1))), 3);
    EXPECT_GE(ExpectTextOverItsFills(PaintingOf(ContentOf(edited, 1))), 3);
  }
}

// A picture of two rows, red above blue, drawn (/Pic) through the page's resources.
const char kTwoRowPicture[] =
    "<< /Type /XObject /Subtype /Image /Width 1 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 6 >>\n"
    "stream\n\xd0\x20\x20\x20\x40\xd0\nendstream";

// Where the clip in force stands on each picture the content draws: its edges from the picture's
// lower left corner (one clip for each, or a failure).
std::vector<Box> ClipsOnPictures(const std::string& content) {
  std::vector<Box> out;
  for (const Painted& p : PaintingOf(content)) {
    if (p.kind != 'x') continue;
    EXPECT_EQ(p.clips.size(), 1u) << "clips on the picture at " << p.box.xMin << ", " << p.box.yMin;
    if (p.clips.size() != 1) continue;
    const Box& c = p.clips[0];
    out.push_back({c.xMin - p.box.xMin, c.yMin - p.box.yMin, c.xMax - p.box.xMin, c.yMax - p.box.yMin});
  }
  return out;
}

// Typing keeps every clip the page set with what it clipped, and with nothing else:
// - "page-wide clip": a word processor's clip of the whole page around the paragraph and a table's
//   grey cells below it (the footer, drawn after its "Q", is outside it);
// - "clip inside q Q": the paragraph drawn under a clip of its own;
// - "cropped picture pushed down": a picture a clip shows only the middle of, below a paragraph
//   that grows by a line: it goes down with its clip and shows the same part of itself.
// Checked by pixels (the words' looks, the page outside the paragraph, what was pushed) and in the
// content: each string of the paragraph is drawn under one clip as large as the page's and around
// it (a clip goes along with the words that moved), the footer under none, and the picture's clip
// stands where it stood on the picture.
TEST(ParagraphEdits, TypingKeepsEveryClipWithWhatItClipped) {
  struct Case {
    const char* name;
    std::string content;
    Box clip;  // the paragraph's, on the page (y upwards); none for the picture
  };
  const std::string plain = ParagraphContent(12, "");
  // A table's grey cells as a word processor fills them, their tops on half points, and the rules
  // along them.
  std::string cells = "0.75294 0.75294 0.75294 rg\n";
  for (double y : {253.15, 220.85, 188.55})
    for (double x : {30.4, 273.3}) cells += Num(x) + " " + Num(y) + " 242.85 16.35 re f*\n";
  cells += "0 g 0.5 w\n";
  for (double y : {269.25, 236.95, 204.65}) cells += "30.15 " + Num(y) + " m 578.15 " + Num(y) + " l S\n";
  const std::string grows = TextAt(72, 700, "Guidance for editors: the quick brown fox jumps over the lazy old dog") +
                            TextAt(72, 686, "while the grey cat watches from the warm window sill of a house,");
  const Case cases[] = {
      {"page-wide clip", "q 0 0.028 611.971 791.971 re W* n\n" + plain + cells + "Q\n", {0, 0.028, 611.971, 791.999}},
      {"clip inside q Q", "q 60 630 470 90 re W* n\n" + plain + "Q\n", {60, 630, 530, 720}},
      {"cropped picture pushed down",
       grows + "q 72 600 100 60 re W n 100 0 0 86 72 590 cm /Pic Do Q\n" + TextAt(72, 578, "Figure 1: the picture"),
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("clips-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "/XObject << /Pic 7 0 R >>",
                                                      {kTwoRowPicture});
    std::string edited;
    TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ", &edited);
    if (edited.empty()) {
      ADD_FAILURE() << "not saved";
      continue;
    }
    if (c.clip.xMax == 0) {
      std::vector<Box> before = ClipsOnPictures(ContentOf(source, 1)), after = ClipsOnPictures(ContentOf(edited, 1));
      EXPECT_EQ(before.size(), 1u);
      ExpectSameBoxes(after, before);
      // What shows of it shows where it went, pixel by pixel.
      double down = 0;
      for (const Painted& p : PaintingOf(ContentOf(source, 1)))
        if (p.kind == 'x') down += p.box.yMin;
      for (const Painted& p : PaintingOf(ContentOf(edited, 1)))
        if (p.kind == 'x') down -= p.box.yMin;
      EXPECT_GT(down, 10) << "not pushed";
      EXPECT_LE(PatchDiff(Draw(source, 1, 144), Draw(edited, 1, 144), {72, 792 - 660, 172, 792 - 600}, 0, down, 2), 8);
      continue;
    }
    for (const std::string& path : {source, edited}) {
      SCOPED_TRACE(path);
      int strings = 0;
      for (const Painted& p : PaintingOf(ContentOf(path, 1))) {
        if (p.kind != 't') continue;
        if (p.text == "Page footer stays put") {
          EXPECT_TRUE(p.clips.empty()) << "the footer drawn under a clip";
          continue;
        }
        ++strings;
        if (p.clips.size() != 1) {
          ADD_FAILURE() << "'" << p.text << "' drawn under " << p.clips.size() << " clips";
          continue;
        }
        const Box& k = p.clips[0];
        EXPECT_NEAR(k.xMax - k.xMin, c.clip.xMax - c.clip.xMin, kPlace) << p.text;
        EXPECT_NEAR(k.yMax - k.yMin, c.clip.yMax - c.clip.yMin, kPlace) << p.text;
        EXPECT_TRUE(p.box.xMin > k.xMin && p.box.xMin < k.xMax && p.box.yMin > k.yMin && p.box.yMin < k.yMax)
            << "'" << p.text << "' outside its clip";
      }
      EXPECT_GE(strings, 5);
    }
  }
}

// Moving an object of the page takes the clip it is drawn under along, so that it shows as it did:
// a picture in a frame the page clips it to (the frame holding all of it), and a picture a clip
// crops to its middle.
TEST(PageObjects, MovedObjectsTakeTheirClipAlong) {
  std::string content = "q 60 500 130 130 re W n 100 0 0 100 72 520 cm /Pic Do Q\n"
                        "q 300 540 100 40 re W n 100 0 0 100 300 520 cm /Pic Do Q\n";
  std::string source = Temp("moved-clips.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "/XObject << /Pic 7 0 R >>", {kTwoRowPicture});
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  int moved = 0;
  for (int i = 0; i < page->GetObjectCount(); ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (!o->AsImage()) continue;
    o->Translate(150, -250);
    ++moved;
  }
  ASSERT_EQ(moved, 2);
  ASSERT_TRUE(page->GenerateContent());
  std::string edited = Temp("moved-clips-edited.pdf");
  ASSERT_TRUE(doc.Save(edited));
  ExpectQpdfClean(edited);
  std::vector<Box> before = ClipsOnPictures(ContentOf(source, 1)), after = ClipsOnPictures(ContentOf(edited, 1));
  ASSERT_EQ(before.size(), 2u);
  ExpectSameBoxes(after, before);
  // What shows of each picture (the page as shown, y downwards) shows where it went.
  Picture in = Draw(source, 1, 144), out = Draw(edited, 1, 144);
  for (const Box& shown : {Box{72, 792 - 620, 172, 792 - 520}, Box{300, 792 - 580, 400, 792 - 540}})
    EXPECT_LE(PatchDiff(in, out, shown, 150, 250, 2), 8) << "the picture at " << shown.xMin;
}

// A paragraph drawn under a clip of its own and moved out of where the clip stood takes the clip
// along: its words show at their new place, and so does what is typed into it there (under the
// clip of the words it joins, moved as far as the paragraph).
TEST(ParagraphEdits, AParagraphMovedOutOfItsClipShowsWhatIsTypedIntoIt) {
  std::string source = Temp("moved-clipped.pdf");
  std::ofstream(source, std::ios::binary) << OnePage("q 60 630 470 90 re W n\n" + ParagraphContent(12, "") + "Q\n", "", "");
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), "Guidance");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Move(0, -300, nullptr));
  IQndCore_Font* font = FontFor(doc.doc, p, L"Zebra ");
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), L"Zebra ", 0, 0, 0, nullptr));
  ASSERT_TRUE(page->GenerateContent());
  std::string edited = Temp("moved-clipped-edited.pdf");
  ASSERT_TRUE(doc.Save(edited));
  ExpectQpdfClean(edited);
  // Ink where the typed word and the last line stand now (the page as shown, y downwards).
  Picture out = Draw(edited, 1);
  auto ink = [&](const Box& b) {
    int n = 0;
    for (int y = static_cast<int>(b.yMin); y < static_cast<int>(b.yMax); ++y)
      for (int x = static_cast<int>(b.xMin); x < static_cast<int>(b.xMax); ++x)
        n += out.rgb[(static_cast<size_t>(y) * out.w + x) * 3] < 128 ? 1 : 0;
    return n;
  };
  double top = 792 - (700 - 300);
  EXPECT_GT(ink({72, top - 9, 72 + HelveticaWidth("Zebra", 12), top + 3}), 20) << "the typed word hidden";
  EXPECT_GT(ink({72, top + 57.5 - 9, 72 + HelveticaWidth("Nothing", 12), top + 57.5 + 3}), 20) << "the last line hidden";
}

// Text the typing did not touch comes back drawn pixel for pixel as the page drew it, where pages
// place it as producers do: a browser's flipped page with more digits than single precision holds
// (33.7499986 is not 33.75), lines placed each by a move from the one before whose numbers add up
// to a whole point (other readers add them up to a hair above or below it, and a glyph on a pixel
// edge lands on the pixel beside), and runs drawn on from where the run before ended after a change
// of font, under a translating CTM. So are the paragraph's own lines the typing did not reach.
TEST(ParagraphEdits, UntouchedTextDrawsPixelForPixel) {
  // The paragraph: a full line, a short one that takes what the typing passes on, and one after a
  // break that the typing does not reach.
  const double baselines[] = {700, 686, 672};
  std::string content = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Typing goes into this paragraph, whose first line is the "
                        "longest one) Tj 1 0 0 1 72 686 Tm (and the second short.) Tj 1 0 0 1 72 672 Tm "
                        "(Nothing else follows.) Tj ET\n";
  content += "q 1 0 0 -1 0 792 cm BT /F1 10 Tf 1 0 0 -1 72.2499986 433.7499986 Tm (Placed by a browser) Tj "
             "1 0 0 -1 301.2499986 433.7499986 Tm (at its own digits) Tj ET Q\n";
  content += "BT /F1 9 Tf 72 340.108 Td (Artifex Software Inc.) Tj 462.147 0 Td (5) Tj -444.588 -36.861 Td "
             "(To understand this better) Tj -17.559 -14.446 Td (ICC profile is created.) Tj";
  for (int k = 0; k < 8; ++k) content += " 0 -11.955 Td (Line " + std::to_string(k) + " of the moves) Tj";
  content += " ET\n";
  // The bold run begins a hair before a quarter of a point, where pdftoppm places glyphs by: a
  // place summed in single precision comes to the quarter itself.
  const char* lead = "Later in the program we may use the ";
  double run = TextWidth(lead, kHelvetica, 10);
  char translate[64];
  std::snprintf(translate, sizeof(translate), "%.7f", std::ceil((78 + run) * 4) / 4 - run - 0.0000014);
  content += std::string("q 1 0 0 1 ") + translate + " 91.8898 cm BT 1 0 0 1 0 38 Tm 12 TL /F1 10 Tf (" + lead +
             ") Tj /F2 10 Tf (width) Tj /F1 10 Tf ( variable to define a right margin as ) Tj /F2 10 Tf (width -) Tj "
             "/F1 10 Tf T* (inch rather than a constant.) Tj T* ET Q\n";
  std::string source = Temp("pixel-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
  std::string edited;
  TypeAtStartAndCheck(source, 1, "Typing goes", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  // The lines the typing reached: the typed one and the one it passes words on to.
  Box typed{1e9, 1e9, -1e9, -1e9};
  for (const std::string& path : {source, edited})
    for (const Word& w : Words(path, 1))
      if (w.box.yMax > 792 - baselines[0] - 12 && w.box.yMax < 792 - baselines[1] + 4) typed = Union(typed, w.box, 0);
  ASSERT_LT(typed.yMax, 792 - baselines[2] - 10) << "the last line must stay apart";
  for (int dpi : {72, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    Picture a = Draw(source, 1, dpi), b = Draw(edited, 1, dpi);
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    double scale = dpi / 72.0;
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) {
        if (x >= (typed.xMin - 1) * scale && x <= (typed.xMax + 1) * scale && y >= (typed.yMin - 1) * scale &&
            y <= (typed.yMax + 1) * scale)
          continue;
        size_t i = (static_cast<size_t>(y) * a.w + x) * 3;
        if (a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2]) continue;
        if (differ++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(differ, 0) << "pixels drawn otherwise, the first at " << firstX << ", " << firstY;
  }
  // The numbers as the page wrote them.
  std::string written = Shell("qpdf --qdf --object-streams=disable '" + edited + "' - | grep -a ' T[md]'");
  for (const char* piece : {"1 0 0 -1 72.2499986 433.7499986 Tm", "1 0 0 -1 301.2499986 433.7499986 Tm",
                            "462.147 0 Td", "-444.588 -36.861 Td", "0 -11.955 Td"})
    EXPECT_NE(written.find(piece), std::string::npos) << piece << " in\n" << written;
}

// What the typing pushes down and what it leaves alone come back drawn pixel for pixel, as the page
// drew them (moved by whole pixels): a line placed glyph by glyph with moves whose sums land on half
// points (written each at its own place instead, some come to a hair apart and pdftoppm draws them a
// quarter pixel over: OpenOffice's pages), and thin rules under a browser's two scaling CTMs whose
// product in single precision puts their edges on a pixel's border instead of a hair beside it (each
// underline of a browser's page then filled a row apart).
TEST(ParagraphEdits, PushedAndUntouchedDrawPixelForPixel) {
  // The paragraph: two full lines, so that the typed word makes a third.
  std::string content = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Typing goes into this paragraph, whose two lines are full "
                        "to the right margin of the page) Tj 1 0 0 1 72 686 Tm (so that a typed word makes it "
                        "longer by one whole line, pushing down what follows) Tj ET\n";
  // Rules as a browser draws underlines: one above the paragraph, one under the line below it.
  content += "q .23999999 0 0 -.23999999 0 792 cm q 3.125 0 0 3.125 115.625 115.625 cm 0 0 1 rg "
             "8 42 160 1 re f 83 135 500 1 re f Q Q\n";
  // Glyph by glyph, each moved from the one before.
  const double steps[] = {14.7, 14.6, 14.7, 14.7, 14.7, 14.6, 14.6, 14.7, 14.6, 14.7, 14.7, 14.5, 14.7, 14.6,
                          14.7, 14.7, 14.5, 14.7, 14.6, 14.7, 14.7, 14.5, 14.7, 14.6, 14.7, 14.7, 14.5};
  content += "BT 90.1 664.8 Td /F1 16 Tf (P) Tj";
  for (size_t i = 0; i < std::size(steps); ++i)
    content += " " + Num(steps[i]) + " 0 Td (" + std::string(1, static_cast<char>('a' + i % 26)) + ") Tj";
  content += " ET\n";
  std::string source = Temp("pushed-pixel-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
  std::string edited;
  TypeAtStartAndCheck(source, 1, "Typing goes", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  // How far the line below went: whole points.
  auto below = [](const std::string& path) {
    for (const Word& w : Words(path, 1))
      if (w.text == "P") return w.box;
    return Box{-1, -1, -1, -1};
  };
  Box from = below(source), to = below(edited);
  ASSERT_GT(from.yMax, 0);
  ASSERT_GT(to.yMax, 0);
  int pushed = static_cast<int>(std::lround(to.yMax - from.yMax));
  ASSERT_GT(pushed, 0) << "the paragraph must grow and push";
  ASSERT_NEAR(to.yMax - from.yMax, pushed, 1e-3);
  // Above the paragraph's first line the page draws as it did; below where its last line now ends,
  // as it did pushed down.
  double top = 792 - 700 - 12, bottom = 792 - 686 + 4 + pushed;
  for (int dpi : {72, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    Picture a = Draw(source, 1, dpi), b = Draw(edited, 1, dpi);
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    int scale = dpi / 72, down = pushed * scale;
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y + down < b.h; ++y) {
      bool above = y < top * scale, under = y > bottom * scale - down;
      if (!above && !under) continue;
      int shift = above ? 0 : down;
      for (int x = 0; x < a.w; ++x) {
        size_t i = (static_cast<size_t>(y) * a.w + x) * 3, j = (static_cast<size_t>(y + shift) * a.w + x) * 3;
        if (a.rgb[i] == b.rgb[j] && a.rgb[i + 1] == b.rgb[j + 1] && a.rgb[i + 2] == b.rgb[j + 2]) continue;
        if (differ++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differ, 0) << "pixels drawn otherwise, the first at " << firstX << ", " << firstY;
  }
}

}  // namespace

}  // namespace edit_test
