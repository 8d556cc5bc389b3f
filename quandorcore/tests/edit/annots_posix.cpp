// Links, text markups and annotations drawn over the words of a paragraph that is typed into: each
// goes with the words it lies over, once, whichever paragraphs the typing moves, and undo and redo
// give back each state (qpdf's reading of the saved files against the words pdftotext places).
#include "edit_support.h"

namespace edit_test {

namespace {

// pdf_annots.py's lines of a saved page (with the structure tree's view of each annotation), as a
// map from "page.index.key" to the value.
std::map<std::string, std::string> AnnotFacts(const std::string& path) {
  std::map<std::string, std::string> facts;
  std::istringstream in(Shell("/usr/bin/python3 '" + tolmark::test::SourcePath("testing/pdf_annots.py") + "' '" + path +
                              "' --structure"));
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
  }
  return facts;
}

// The numbers of a value, also of the arrays in it.
std::vector<double> Numbers(std::string text) {
  std::replace(text.begin(), text.end(), '[', ' ');
  std::replace(text.begin(), text.end(), ']', ' ');
  std::vector<double> v;
  std::istringstream in(text);
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The annotations of the first page by their names (/NM): what qpdf reads of each.
struct SavedAnnot {
  int index = -1;
  std::map<std::string, std::string> keys;  // "/Rect" to "72 697 ..."
  std::vector<double> Of(const std::string& key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::vector<double>{} : Numbers(it->second);
  }
  std::string operator[](const std::string& key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  }
};

std::map<std::string, SavedAnnot> NamedAnnots(const std::string& path) {
  auto facts = AnnotFacts(path);
  std::map<int, SavedAnnot> byIndex;
  for (const auto& f : facts) {
    int index;
    char key[64];
    if (std::sscanf(f.first.c_str(), "0.%d.%63s", &index, key) != 2) continue;
    byIndex[index].index = index;
    byIndex[index].keys[key] = f.second;
  }
  std::map<std::string, SavedAnnot> out;
  for (const auto& a : byIndex)
    if (!a.second["/NM"].empty()) out[a.second["/NM"]] = a.second;
  return out;
}

// Boxes on the page as pdftotext shows it (y downwards), from a box or quadrilaterals (y upwards).
std::vector<Box> Shown(const std::vector<double>& v, bool quads) {
  std::vector<Box> out;
  size_t step = quads ? 8 : 4;
  for (size_t k = 0; k + step <= v.size(); k += step) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (size_t i = k; i < k + step; i += 2) {
      b.xMin = std::min(b.xMin, v[i]);
      b.xMax = std::max(b.xMax, v[i]);
      b.yMin = std::min(b.yMin, 792 - v[i + 1]);
      b.yMax = std::max(b.yMax, 792 - v[i + 1]);
    }
    out.push_back(b);
  }
  return out;
}

// The words whose middles lie in one of the boxes, in reading order.
std::string WordsIn(const std::vector<Word>& words, const std::vector<Box>& boxes) {
  std::string out;
  for (const Word& w : words) {
    double x = (w.box.xMin + w.box.xMax) / 2, y = (w.box.yMin + w.box.yMax) / 2;
    for (const Box& b : boxes)
      if (x > b.xMin && x < b.xMax && y > b.yMin && y < b.yMax) {
        out += (out.empty() ? "" : " ") + w.text;
        break;
      }
  }
  return out;
}

// The words of a markup (under its quadrilaterals) and of a link (under its box).
std::string MarkedWords(const std::vector<Word>& words, const SavedAnnot& a) {
  return WordsIn(words, Shown(a.Of(a["/Subtype"] == "/Link" ? "/Rect" : "/QuadPoints"), a["/Subtype"] != "/Link"));
}

const Box& WordBox(const std::vector<Word>& words, const std::string& text, int nth = 0) {
  for (const Word& w : words)
    if (w.text == text && nth-- == 0) return w.box;
  static const Box none{-1, -1, -1, -1};
  ADD_FAILURE() << text << " not found";
  return none;
}

// A markup's box holds its quadrilaterals, and reaches no further than a highlight's rounded ends.
void ExpectBoxAboutQuads(const SavedAnnot& a) {
  std::vector<double> r = a.Of("/Rect"), q = a.Of("/QuadPoints");
  ASSERT_EQ(r.size(), 4u);
  ASSERT_FALSE(q.empty());
  Box b = Shown(q, false).front();
  for (const Box& quad : Shown(q, true)) b = Union(b, quad, 0);
  double reach = (b.yMax - b.yMin) / 2 + 0.5;
  EXPECT_LE(r[0], b.xMin + 0.01);
  EXPECT_GE(r[2], b.xMax - 0.01);
  EXPECT_LE(r[1], 792 - b.yMax + 0.01);
  EXPECT_GE(r[3], 792 - b.yMin - 0.01);
  EXPECT_GT(r[0], b.xMin - reach);
  EXPECT_LT(r[2], b.xMax + reach);
}

// Pixels of the picture in the box (points at 72 dpi, y downwards) of the colour, within 60.
int Tinted(const Picture& p, const Box& box, int r, int g, int b) {
  int count = 0;
  for (int y = std::max(0, static_cast<int>(box.yMin)); y < std::min(p.h, static_cast<int>(box.yMax)); ++y)
    for (int x = std::max(0, static_cast<int>(box.xMin)); x < std::min(p.w, static_cast<int>(box.xMax)); ++x) {
      const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
      count += std::abs(px[0] - r) < 60 && std::abs(px[1] - g) < 60 && std::abs(px[2] - b) < 60;
    }
  return count;
}

// A page (the content, the objects from 7 on, the annotations listed, the catalog's entries) typed
// into at the start of a paragraph as the editor types: one character at a time, each with its
// undo item; saved as typed, then with every character undone, then redone. The words as pdftotext
// places them on the page and on the typed one.
struct Typed {
  std::string source, typed, undone, redone;
  std::vector<Word> wordsIn, words;
};

Typed TypeUndoAndRedo(const std::string& name, const std::string& content, const std::vector<std::string>& objects,
                      const std::string& listed, const std::string& prefix, const std::wstring& text,
                      const std::string& catalog = "") {
  Typed out;
  std::string source = Temp(name + ".pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/Annots [" + listed + "]", "", objects, "", catalog);
  out.source = source;
  out.wordsIn = Words(source, 1);
  Doc doc(source);
  EXPECT_TRUE(doc.ok);
  if (!doc.ok) return out;
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = FindParagraph(a, prefix);
  EXPECT_NE(p, nullptr) << prefix;
  if (!p) return out;
  IQndCore_Font* font = FontFor(doc.doc, p, text);
  float size = p->GetFontSizeAt(0);
  uint32_t color = p->GetTextColorAt(0);
  std::vector<IQndCore_ParaUndoItem*> items;
  for (size_t k = 0; k < text.size(); ++k) {
    items.push_back(DERIR_CreateParaUndoItem(1));
    wchar_t one[2] = {text[k], 0};
    EXPECT_TRUE(p->InsertText(static_cast<int>(k), font, size, color, one, 0, 0, 0, items.back()));
  }
  p->EndEdit();
  auto save = [&](const char* stage) {
    std::string path = Temp(name + "-" + stage + ".pdf");
    EXPECT_TRUE(page->GenerateContent());
    EXPECT_TRUE(doc.Save(path));
    ExpectQpdfClean(path);
    return path;
  };
  out.typed = save("typed");
  for (size_t k = items.size(); k-- > 0;) EXPECT_TRUE(items[k]->Undo(a));
  out.undone = save("undone");
  for (IQndCore_ParaUndoItem* item : items) EXPECT_TRUE(item->Redo(a));
  out.redone = save("redone");
  for (IQndCore_ParaUndoItem* item : items) item->Release();
  out.words = Words(out.typed, 1);
  return out;
}

// Undo gives each annotation back as it was read, redo as it was typed (numbers as the writer
// writes them, to a thousandth).
void ExpectUndoAndRedo(const Typed& t) {
  auto same = [](std::map<std::string, SavedAnnot> a, std::map<std::string, SavedAnnot> b, const char* stage) {
    EXPECT_EQ(a.size(), b.size()) << stage;
    for (const auto& x : a) {
      for (const char* key : {"/Rect", "/QuadPoints", "/L", "/Vertices", "/InkList"}) {
        std::vector<double> u = x.second.Of(key), v = b[x.first].Of(key);
        ASSERT_EQ(u.size(), v.size()) << x.first << " " << key << " " << stage;
        for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(u[k], v[k], 0.001) << x.first << " " << key << " " << stage;
      }
      for (const char* key : {"/AP", "/StructParent", "structure"})
        EXPECT_EQ(x.second[key], b[x.first][key]) << x.first << " " << key << " " << stage;
    }
  };
  same(NamedAnnots(t.source), NamedAnnots(t.undone), "undone");
  same(NamedAnnots(t.typed), NamedAnnots(t.redone), "redone");
}

std::string Join(const std::vector<double>& v) {
  std::string out;
  for (double d : v) out += Num(d) + " ";
  return out;
}

// Upper left, upper right, lower left, lower right of a box.
std::vector<double> QuadOf(double x0, double y0, double x1, double y1) { return {x0, y1, x1, y1, x0, y0, x1, y0}; }

// A paragraph justified to 445 at 12 pt from 72, 700 down by 14 (JustifiedText), and where words of
// one of its lines stand along it: from, to.
const std::vector<std::string> kJustified = {"Guidance for editors: the quick brown fox jumps over the lazy old dog",
                                             "while the grey cat watches from the warm window sill of a house, and",
                                             "nobody says a word about the weather or the garden at the end of it,",
                                             "so the road goes on."};
std::pair<double, double> JustifiedSpan(size_t line, const std::string& text) {
  const std::string& l = kJustified[line];
  double spaces = static_cast<double>(std::count(l.begin(), l.end(), ' '));
  double tw = line + 1 < kJustified.size() ? (445 - 72 - TextWidth(l, kHelvetica, 12)) / spaces : 0;
  std::string head = l.substr(0, l.find(text));
  double x0 = 72 + TextWidth(head, kHelvetica, 12) + tw * static_cast<double>(std::count(head.begin(), head.end(), ' '));
  return {x0, x0 + TextWidth(text, kHelvetica, 12) + tw * static_cast<double>(std::count(text.begin(), text.end(), ' '))};
}

}  // namespace

// In a justified paragraph, typing carries words on and lays lines out anew, their spaces
// stretched afresh. A highlight over "grey cat" mid-line takes the words' new place (it stayed and
// covered "he grey c"); a highlight over "over the lazy old dog" at the end of the first line takes
// a quadrilateral on each of the two lines its words now stand on, its box about them and an
// appearance drawn for them (its own appearance was drawn for the old place), with its pop-up and
// the reply to it still its own; a link over "lazy old", parted, takes a copy for "old" with a place
// of its own in the structure tree, beside the link's. Undo gives back each as it was.
TEST(ParagraphEdits, MarkupsAndLinksFollowTheirWordsLaidOutAnew) {
  auto span = [&](size_t line, const std::string& text) {
    std::pair<double, double> x = JustifiedSpan(line, text);
    double base = 700 - 14 * static_cast<double>(line);
    return std::vector<double>{x.first, base - 3, x.second, base + 10};
  };
  std::vector<double> grey = span(1, "grey cat"), dog = span(0, "over the lazy old dog"), lazy = span(0, "lazy old");
  std::string appearance = "/G gs 0 0.8 0 rg " + Num(dog[0]) + " " + Num(dog[1]) + " " + Num(dog[2] - dog[0]) + " " +
                           Num(dog[3] - dog[1]) + " re f";
  // Objects from 7: the markups, the old appearance, the pop-up, the reply, the link and the
  // structure tree (its parent tree a tree of one leaf, with limits).
  std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Highlight /NM (grey) /Rect [" + Join(grey) + "] /QuadPoints [" +
          Join(QuadOf(grey[0], grey[1], grey[2], grey[3])) + "] /C [1 1 0] >>",
      "<< /Type /Annot /Subtype /Highlight /NM (dog) /Rect [" + Join(dog) + "] /QuadPoints [" +
          Join(QuadOf(dog[0], dog[1], dog[2], dog[3])) + "] /C [0 0.8 0] /AP << /N 9 0 R >> /Popup 10 0 R >>",
      "<< /Type /XObject /Subtype /Form /BBox [" + Join(dog) + "] /Resources << /ExtGState << /G << /BM /Multiply >> >> >> "
          "/Length " + std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
      "<< /Type /Annot /Subtype /Popup /NM (note) /Rect [460 600 600 700] /Parent 8 0 R >>",
      "<< /Type /Annot /Subtype /Text /NM (reply) /Rect [460 700 480 720] /IRT 8 0 R /Contents (Agreed) >>",
      "<< /Type /Annot /Subtype /Link /NM (lazy) /Rect [" + Join(lazy) + "] /Border [0 0 1] /C [1 0 0] /StructParent 1 "
          "/A << /S /URI /URI (https://example.org/) >> >>",
      "<< /Type /StructTreeRoot /K 14 0 R /ParentTree 15 0 R /ParentTreeNextKey 2 >>",
      "<< /Type /StructElem /S /Link /P 13 0 R /K [<< /Type /OBJR /Obj 12 0 R /Pg 3 0 R >>] >>",
      "<< /Kids [16 0 R] >>",
      "<< /Limits [1 1] /Nums [1 14 0 R] >>"};
  Typed t = TypeUndoAndRedo("annots-justified", JustifiedText(kJustified, 12, 72, 700, 445, 14) + kFooter, objects,
                            "7 0 R 8 0 R 10 0 R 11 0 R 12 0 R", "Guidance", L"Zebra ",
                            "/StructTreeRoot 13 0 R /MarkInfo << /Marked true >>");
  ASSERT_FALSE(t.redone.empty());
  const std::vector<Word>& words = t.words;
  auto after = NamedAnnots(t.typed);
  EXPECT_GT(WordBox(words, "old").yMin, WordBox(words, "lazy").yMax) << "the typing carries \"old dog\" on";
  EXPECT_EQ(MarkedWords(words, after["grey"]), "grey cat");
  EXPECT_EQ(MarkedWords(words, after["dog"]), "over the lazy old dog");
  EXPECT_EQ(after["dog"].Of("/QuadPoints").size(), 16u) << "one quadrilateral on each line";
  for (const char* name : {"grey", "dog"}) ExpectBoxAboutQuads(after[name]);
  // What is drawn: each highlight's colour over its words and nowhere else along their lines.
  Picture drawn = Draw(t.typed, 1);
  Box oldBox = WordBox(words, "old"), dogBox = WordBox(words, "dog"), lazyBox = WordBox(words, "lazy");
  EXPECT_GT(Tinted(drawn, oldBox, 0, 204, 0) + Tinted(drawn, dogBox, 0, 204, 0), 40);
  EXPECT_EQ(Tinted(drawn, Box{lazyBox.xMax + 6, lazyBox.yMin, 612, lazyBox.yMax}, 0, 204, 0), 0)
      << "drawn where \"old dog\" stood";
  Box greyBox = WordBox(words, "grey"), catBox = WordBox(words, "cat");
  EXPECT_GT(Tinted(drawn, greyBox, 255, 255, 0), 20);
  EXPECT_EQ(Tinted(drawn, Box{0, greyBox.yMin, greyBox.xMin - 6, greyBox.yMax}, 255, 255, 0) +
                Tinted(drawn, Box{catBox.xMax + 6, catBox.yMin, 612, catBox.yMax}, 255, 255, 0),
            0);
  // The pop-up and the reply still belong to the highlight.
  std::string dogIndex = "annot " + std::to_string(after["dog"].index);
  EXPECT_EQ(after["dog"]["/Popup"], "annot " + std::to_string(after["note"].index));
  EXPECT_EQ(after["note"]["/Parent"], dogIndex);
  EXPECT_EQ(after["reply"]["/IRT"], dogIndex);
  // The link parted: a copy for "old", in the structure tree under a key of its own, its object
  // reference right after the link's.
  EXPECT_EQ(MarkedWords(words, after["lazy"]), "lazy");
  EXPECT_EQ(MarkedWords(words, after["lazy-2"]), "old");
  EXPECT_NE(after["lazy-2"]["/StructParent"], after["lazy"]["/StructParent"]);
  EXPECT_FALSE(after["lazy-2"]["/StructParent"].empty());
  std::string kids = " kids annot " + std::to_string(after["lazy"].index) + " annot " + std::to_string(after["lazy-2"].index);
  EXPECT_EQ(after["lazy"]["structure"], "ref 14" + kids);
  EXPECT_EQ(after["lazy-2"]["structure"], "ref 14" + kids);
  ExpectUndoAndRedo(t);
}

// A markup whose box is written turned (a quarter turn, corners reversed, as one editor writes
// them), in a paragraph pushed down by the typing above it, moves with its words once. Its box,
// read as it is, lay across two paragraphs that both took it for theirs, and it moved twice the
// push. A strike-out whose box has its corners reversed moves as far, its box normalised.
TEST(ParagraphEdits, AMarkupWithATurnedBoxPushedDownMovesOnce) {
  // The paragraphs: the heading typed into, and two below it that it pushes down, as close as two
  // paragraphs stand (the reach of the first one's words meets the second's).
  const double left = 136, size = 12;
  const std::vector<std::pair<double, std::string>> lines = {
      {566, "Typing goes into this heading, whose two lines run right across the page from"},
      {552, "margin to margin and end at much the same place on the right as the first"},
      {530, "The first paragraph below the heading is a plain block of running text whose"},
      {516, "lines are set flush left and ragged right, much as a word processor sets"},
      {502, "them, with a line between it and the paragraph that comes after it here."},
      {480, "The second paragraph holds the marked words, one of them at the end of its"},
      {466, "last line, where a reader left a highlight that its box was written for in"},
      {452, "another frame, turned a quarter, as some editors write one: the habitant"}};
  std::string content;
  for (const auto& l : lines) content += TextAt(l.second, size, left, l.first);
  auto span = [&](size_t line, const std::string& text) {
    double x0 = left + TextWidth(lines[line].second.substr(0, lines[line].second.find(text)), kHelvetica, size);
    return std::vector<double>{x0, lines[line].first - 3, x0 + TextWidth(text, kHelvetica, size), lines[line].first + 10};
  };
  std::vector<double> marked = span(7, "habitant"), struck = span(6, "highlight");
  // The turned box: x from the page's width less y, y from x. Read as it is, it lies across the
  // last line of the first paragraph below and the first of the second.
  std::vector<double> turned = {612 - marked[1], marked[0], 612 - marked[3], marked[2]};
  std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Highlight /NM (turned) /Rect [" + Join(turned) + "] /QuadPoints [" +
          Join(QuadOf(marked[0], marked[1], marked[2], marked[3])) + "] /C [1 1 0] >>",
      "<< /Type /Annot /Subtype /StrikeOut /NM (reversed) /Rect [" + Join({struck[2], struck[3], struck[0], struck[1]}) +
          "] /QuadPoints [" + Join(QuadOf(struck[0], struck[1], struck[2], struck[3])) + "] /C [1 0 0] >>"};
  Typed t = TypeUndoAndRedo("annots-turned", content, objects, "7 0 R 8 0 R", "Typing goes", L"Zebra ");
  ASSERT_FALSE(t.redone.empty());
  double pushed = WordBox(t.words, "habitant").yMin - WordBox(t.wordsIn, "habitant").yMin;
  EXPECT_GT(pushed, 10) << "the typing pushes the paragraph down";
  auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
  EXPECT_EQ(MarkedWords(t.words, after["turned"]), "habitant");
  EXPECT_EQ(MarkedWords(t.words, after["reversed"]), "highlight");
  // Boxes moved as far as their words, normalised.
  for (const char* name : {"turned", "reversed"}) {
    std::vector<double> was = before[name].Of("/Rect"), now = after[name].Of("/Rect");
    ASSERT_EQ(now.size(), 4u);
    EXPECT_NEAR(now[0], std::min(was[0], was[2]), 0.01) << name;
    EXPECT_NEAR(now[2], std::max(was[0], was[2]), 0.01) << name;
    EXPECT_NEAR(now[1], std::min(was[1], was[3]) - pushed, 0.01) << name;
    EXPECT_NEAR(now[3], std::max(was[1], was[3]) - pushed, 0.01) << name;
  }
  ExpectUndoAndRedo(t);
}

// A link over a list's bullet (a disc the page draws) and the first letters of its word moves with
// the word it covers, as far: it held words of the paragraph but not its middle, and stayed while
// the word moved, the typed word then under it.
TEST(ParagraphEdits, ALinkMovesWithTheWordsItCoversAndWhatElseItCovers) {
  const double size = 10;
  std::string disc = "0 0 0 rg 53 703.5 m 53 705.2 54.3 706.5 56 706.5 c 57.7 706.5 59 705.2 59 703.5 c "
                     "59 701.8 57.7 700.5 56 700.5 c 54.3 700.5 53 701.8 53 703.5 c f\n";
  std::string content = disc + TextAt("Fonctionnement du service, tel que la page le montre aux lecteurs", size, 72, 700) +
                        TextAt("qui le suivent pas a pas, sans rien changer de plus ici.", size, 72, 688) + kFooter;
  std::vector<double> link = {40, 697, 72 + TextWidth("Fo", kHelvetica, size) + 0.5, 709};
  std::vector<std::string> objects = {"<< /Type /Annot /Subtype /Link /NM (item) /Rect [" + Join(link) +
                                      "] /Border [0 0 1] /C [0 0 1] /A << /S /URI /URI (https://example.org/) >> >>"};
  Typed t = TypeUndoAndRedo("annots-bullet", content, objects, "7 0 R", "Fonctionnement", L"Zebra ");
  ASSERT_FALSE(t.redone.empty());
  double moved = WordBox(t.words, "Fonctionnement").xMin - WordBox(t.wordsIn, "Fonctionnement").xMin;
  EXPECT_GT(moved, 20) << "the typing moves the word along its line";
  std::vector<double> now = NamedAnnots(t.typed)["item"].Of("/Rect");
  ASSERT_EQ(now.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(now[k], link[k] + (k % 2 ? 0 : moved), 0.01) << k;
  ExpectUndoAndRedo(t);
}

// A link parted over two lines by typing into its paragraph, its copy on the second, moves once
// with that paragraph when typing into the heading above pushes it down: the copy, a paragraph's
// own, is not taken along a second time as an annotation over no words. Undo gives both back as
// read, redo as typed.
TEST(ParagraphEdits, ALinksCopyPushedDownMovesOnce) {
  std::string content = TextAt("Typing goes into this heading, whose two lines run right across the page", 12, 72, 700) +
                        TextAt("from margin to margin and end at much the same place on the right", 12, 72, 686) +
                        TextAt("The paragraph below holds a link over the last words of its line", 12, 72, 660) +
                        TextAt("and a second line that the carried words go on to.", 12, 72, 646) + kFooter;
  double x0 = 72 + TextWidth("The paragraph below holds a link over the last words ", kHelvetica, 12);
  std::vector<double> box = {x0, 657, x0 + TextWidth("of its", kHelvetica, 12), 670};
  std::string source = Temp("annots-copy-pushed.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/Annots [7 0 R]", "",
                                                     {"<< /Type /Annot /Subtype /Link /NM (link) /Rect [" + Join(box) +
                                                      "] /Border [0 0 1] /A << /S /URI /URI (https://example.org/) >> >>"});
  std::vector<Word> wordsIn = Words(source, 1);
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  std::vector<IQndCore_ParaUndoItem*> items;
  auto type = [&](const std::string& prefix) {
    IQndCore_Paragraph* p = FindParagraph(a, prefix);
    ASSERT_NE(p, nullptr) << prefix;
    IQndCore_Font* font = FontFor(doc.doc, p, L"Zebra ");
    const std::wstring text = L"Zebra ";
    for (size_t k = 0; k < text.size(); ++k) {
      items.push_back(DERIR_CreateParaUndoItem(1));
      wchar_t one[2] = {text[k], 0};
      EXPECT_TRUE(p->InsertText(static_cast<int>(k), font, p->GetFontSizeAt(0), p->GetTextColorAt(0), one, 0, 0, 0, items.back()));
    }
    p->EndEdit();
  };
  auto save = [&](const char* stage) {
    std::string path = Temp(std::string("annots-copy-pushed-") + stage + ".pdf");
    EXPECT_TRUE(page->GenerateContent());
    EXPECT_TRUE(doc.Save(path));
    ExpectQpdfClean(path);
    return path;
  };
  type("The paragraph below");
  std::string parted = save("parted");
  type("Typing goes");
  std::string typed = save("typed");
  for (size_t k = items.size(); k-- > 0;) EXPECT_TRUE(items[k]->Undo(a));
  std::string undone = save("undone");
  for (IQndCore_ParaUndoItem* item : items) EXPECT_TRUE(item->Redo(a));
  std::string redone = save("redone");
  for (IQndCore_ParaUndoItem* item : items) item->Release();
  std::vector<Word> wordsParted = Words(parted, 1), words = Words(typed, 1);
  double down = WordBox(words, "second").yMin - WordBox(wordsParted, "second").yMin;
  EXPECT_GT(down, 10) << "the heading pushes the paragraph down";
  auto partedAnnots = NamedAnnots(parted), after = NamedAnnots(typed);
  EXPECT_EQ(MarkedWords(wordsParted, partedAnnots["link"]), "of");
  EXPECT_EQ(MarkedWords(wordsParted, partedAnnots["link-2"]), "its");
  for (const char* name : {"link", "link-2"}) {
    std::vector<double> was = partedAnnots[name].Of("/Rect"), now = after[name].Of("/Rect");
    ASSERT_EQ(now.size(), 4u) << name;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(now[k], was[k] - (k % 2 ? down : 0), 0.01) << name << " " << k;
  }
  ExpectUndoAndRedo(Typed{source, typed, undone, redone, wordsIn, words});
}

// A paragraph moved as it is takes its links and markups along at once, as far (they stayed, and
// came after it only when an edit later laid its words out), and undo brings them back.
TEST(ParagraphEdits, LinksAndMarkupsGoWithAParagraphMoved) {
  const std::string line = "A paragraph that the editor moves down the page as it is";
  std::string content = TextAt(line, 12, 72, 700) + TextAt("with a second line of words.", 12, 72, 686) + kFooter;
  double x0 = 72 + TextWidth("A paragraph that the ", kHelvetica, 12), x1 = x0 + TextWidth("editor", kHelvetica, 12);
  std::vector<double> box = {x0, 697, x1, 710};
  std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Link /NM (link) /Rect [" + Join(box) + "] /A << /S /URI /URI (https://example.org/) >> >>",
      "<< /Type /Annot /Subtype /Underline /NM (line) /Rect [" + Join(box) + "] /QuadPoints [" +
          Join(QuadOf(box[0], box[1], box[2], box[3])) + "] /C [0 0 1] >>"};
  std::string source = Temp("annots-moved.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/Annots [7 0 R 8 0 R]", "", objects);
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = FindParagraph(a, "A paragraph");
  ASSERT_NE(p, nullptr);
  IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(0);
  ASSERT_TRUE(p->Move(30, -200, item));
  std::string away = Temp("annots-moved-away.pdf"), back = Temp("annots-moved-back.pdf");
  ASSERT_TRUE(page->GenerateContent());
  ASSERT_TRUE(doc.Save(away));
  ASSERT_TRUE(item->Undo(a));
  item->Release();
  ASSERT_TRUE(page->GenerateContent());
  ASSERT_TRUE(doc.Save(back));
  std::vector<Word> words = Words(away, 1);
  EXPECT_GT(WordBox(words, "editor").yMin, 250) << "the paragraph moved down";
  auto moved = NamedAnnots(away), undone = NamedAnnots(back);
  for (const char* name : {"link", "line"}) {
    EXPECT_EQ(MarkedWords(words, moved[name]), "editor") << name;
    std::vector<double> r = moved[name].Of("/Rect"), back = undone[name].Of("/Rect");
    ASSERT_EQ(r.size(), 4u);
    ASSERT_EQ(back.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(r[k], box[k] + (k % 2 ? -200 : 30), 0.01) << name << " " << k;
      EXPECT_NEAR(back[k], box[k], 0.01) << name << " " << k;
    }
  }
}

// Annotations a user draws over words go with them where they moved as one, by as much as they
// moved, and once: typing "Zebra " at the start of a paragraph moves the words of its first line
// along it and lays "dog" out on the next line, which then needs one more, so that the two
// paragraphs below go down a line. An ink stroke under "quick brown" and a caret after "fox" move
// along the line; a square about "habitant" (its box written with its corners reversed, its
// appearance drawn turned a quarter by its matrix, as one editor writes them) and a line under
// "tristique" go down with their paragraph, and a square over words of both paragraphs below with
// both; each as far as its words, its box and coordinates alike, its appearance as it was, and
// drawn there (they all stayed where they were, over other words). A square about "old dog", whose
// words were laid out apart, stays where it was, and so does a stroke under "quick brown" on to the
// page's right edge, which their move would take off the page, and a note in the margin beside the
// typed line; a form field over "malesuada" goes down with what was pushed, and the square's pop-up with
// the square. Undo gives each back as it was read, redo as it was typed.
TEST(ParagraphEdits, AnnotationsDrawnOverWordsGoWithThem) {
  const std::vector<std::pair<double, std::string>> lines = {
      {700, "Guidance for editors: the quick brown fox jumps over the lazy old dog"},
      {686, "while the grey cat watches from the warm window sill of a house and all"},
      {664, "Pellentesque habitant morbi tristique senectus et netus"},
      {650, "et malesuada fames ac turpis egestas, as the page says."},
      {628, "Vestibulum ante ipsum primis in faucibus orci luctus."}};
  std::string content;
  for (const auto& l : lines) content += TextAt(l.second, 12, 72, l.first);
  // Where words of a line stand (x from, x to, baseline).
  auto at = [&](size_t line, const std::string& words) {
    double x = 72 + TextWidth(lines[line].second.substr(0, lines[line].second.find(words)), kHelvetica, 12);
    return std::vector<double>{x, x + TextWidth(words, kHelvetica, 12), lines[line].first};
  };
  auto box = [](const std::vector<double>& w, double pad) {
    return std::vector<double>{w[0] - pad, w[2] - 3 - pad, w[1] + pad, w[2] + 10 + pad};
  };
  std::vector<double> square = box(at(2, "habitant"), 2), apart = box(at(0, "old dog"), 1), field = box(at(3, "malesuada"), 1);
  std::vector<double> quick = at(0, "quick brown"), fox = at(0, "fox "), tristique = at(2, "tristique");
  std::vector<double> both = {at(3, "egestas,")[0] - 2, 624, at(3, "egestas,")[1] + 2, 662};
  std::vector<double> caret = {fox[1] - 3, fox[2] - 3, fox[1] + 3, fox[2] + 6};
  // The square's appearance, its box turned: readers fit its box, through the matrix, to /Rect.
  double w = square[2] - square[0], h = square[3] - square[1];
  std::string frame = "0 0 1 RG 2 w 1 1 " + Num(h - 2) + " " + Num(w - 2) + " re S";
  std::string ink = Num(quick[0]) + " " + Num(quick[2] - 1.5) + " " + Num((quick[0] + quick[1]) / 2) + " " +
                    Num(quick[2] - 2.5) + " " + Num(quick[1]) + " " + Num(quick[2] - 1.5);
  // A stroke from under "quick brown" up over the line and on to the page's right edge.
  std::string swoosh = Num(quick[0]) + " " + Num(quick[2] - 1.5) + " " + Num(quick[1]) + " " + Num(quick[2] - 1.5) + " " +
                       Num(quick[1]) + " " + Num(quick[2] + 16) + " 611 " + Num(quick[2] + 16);
  // Objects from 7.
  std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Square /NM (square) /Rect [" + Join({square[2], square[1], square[0], square[3]}) +
          "] /C [0 0 1] /BS << /W 2 >> /AP << /N 8 0 R >> /Popup 9 0 R >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 " + Num(h) + " " + Num(w) + "] /Matrix [0 1 -1 0 0 0] /Length " +
          std::to_string(frame.size()) + " >>\nstream\n" + frame + "\nendstream",
      "<< /Type /Annot /Subtype /Popup /NM (popup) /Rect [460 600 600 700] /Parent 7 0 R >>",
      "<< /Type /Annot /Subtype /Ink /NM (ink) /Rect [" + Join(box(quick, 3)) + "] /InkList [[" + ink +
          "]] /C [1 0 0] /BS << /W 1.5 >> >>",
      "<< /Type /Annot /Subtype /Caret /NM (caret) /Rect [" + Join(caret) + "] /C [0 0 1] >>",
      "<< /Type /Annot /Subtype /Line /NM (line) /Rect [" + Join(box(tristique, 2)) + "] /L [" + Num(tristique[0]) + " " +
          Num(tristique[2] - 2) + " " + Num(tristique[1]) + " " + Num(tristique[2] - 2) + "] /C [0 0.6 0] >>",
      "<< /Type /Annot /Subtype /Square /NM (both) /Rect [" + Join(both) + "] /C [1 0 1] >>",
      "<< /Type /Annot /Subtype /Square /NM (apart) /Rect [" + Join(apart) + "] /C [0 0.6 0.6] >>",
      "<< /Type /Annot /Subtype /Widget /NM (field) /FT /Tx /T (field) /Rect [" + Join(field) + "] /F 4 >>",
      "<< /Type /Annot /Subtype /Text /NM (margin) /Rect [560 690 578 708] /Contents (See above) >>",
      "<< /Type /Annot /Subtype /Ink /NM (swoosh) /Rect [" + Join({quick[0] - 1, quick[2] - 2.5, 612, quick[2] + 17}) +
          "] /InkList [[" + swoosh + "]] /C [1 0 0] /BS << /W 1.5 >> >>"};
  Typed t = TypeUndoAndRedo("annots-drawn", content + kFooter, objects,
                            "7 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R", "Guidance",
                            L"Zebra ");
  ASSERT_FALSE(t.redone.empty());
  auto moved = [&](const std::string& word, int nth = 0) {
    const Box &was = WordBox(t.wordsIn, word, nth), &now = WordBox(t.words, word, nth);
    return std::make_pair(now.xMin - was.xMin, was.yMin - now.yMin);  // y upwards
  };
  auto along = moved("quick"), down = moved("habitant");
  EXPECT_GT(along.first, 30) << "the first line's words move along it";
  EXPECT_NEAR(along.second, 0, 0.01);
  EXPECT_NEAR(down.first, 0, 0.01);
  EXPECT_LT(down.second, -10) << "the paragraphs below go down";
  EXPECT_GT(WordBox(t.words, "dog").yMin, WordBox(t.words, "old").yMax) << "\"dog\" goes on to the next line";
  for (const char* word : {"egestas,", "Vestibulum"}) {
    EXPECT_NEAR(moved(word).first, down.first, 0.01) << word;
    EXPECT_NEAR(moved(word).second, down.second, 0.01) << word;
  }
  auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
  // Each key of numbers, as read and moved by (dx, dy).
  auto expectMoved = [&](const std::string& name, const char* key, std::pair<double, double> by) {
    std::vector<double> was = before[name].Of(key), now = after[name].Of(key);
    if (std::string(key) == "/Rect" && was.size() == 4)
      was = {std::min(was[0], was[2]), std::min(was[1], was[3]), std::max(was[0], was[2]), std::max(was[1], was[3])};
    ASSERT_EQ(now.size(), was.size()) << name << " " << key;
    ASSERT_FALSE(was.empty()) << name << " " << key;
    for (size_t k = 0; k < was.size(); ++k)
      EXPECT_NEAR(now[k], was[k] + (k % 2 ? by.second : by.first), 0.01) << name << " " << key << " " << k;
  };
  const std::pair<double, double> still{0, 0};
  for (const char* key : {"/Rect", "/InkList"}) expectMoved("ink", key, along);
  expectMoved("caret", "/Rect", along);
  for (const char* key : {"/Rect", "/L"}) expectMoved("line", key, down);
  for (const char* name : {"square", "both", "field", "popup"}) expectMoved(name, "/Rect", down);
  for (const char* name : {"apart", "margin"}) expectMoved(name, "/Rect", still);
  for (const char* key : {"/Rect", "/InkList"}) expectMoved("swoosh", key, still);
  EXPECT_EQ(after["square"]["/AP"], before["square"]["/AP"]);
  EXPECT_EQ(after["square"]["/Popup"], "annot " + std::to_string(after["popup"].index));
  // Over the same words, as pdftotext places them.
  auto in = [](const std::vector<double>& r) { return std::vector<Box>{Shown(r, false)}; };
  EXPECT_EQ(WordsIn(t.words, in(after["square"].Of("/Rect"))), "habitant");
  EXPECT_EQ(WordsIn(t.words, in(after["both"].Of("/Rect"))), "egestas, in faucibus");
  EXPECT_EQ(WordsIn(t.words, in(after["apart"].Of("/Rect"))), WordsIn(t.words, in(apart)));
  // Drawn where it went: the square's frame along its box's top edge, not along the one it left.
  Picture drawn = Draw(t.typed, 1);
  std::vector<double> r = after["square"].Of("/Rect");
  ASSERT_EQ(r.size(), 4u);
  double top = 792 - r[3];
  EXPECT_GT(Tinted(drawn, Box{r[0] + 3, top - 1, r[2] - 3, top + 2}, 0, 0, 255), 10);
  EXPECT_EQ(Tinted(drawn, Box{r[0] + 3, top + down.second - 1, r[2] - 3, top + down.second + 2}, 0, 0, 255), 0);
  ExpectUndoAndRedo(t);
}

// A circle drawn by hand about "old dog", its stroke near "o" alone, stays where it was when typing
// carries "dog" on to the next line: it went along with "o", "dog" gone from it (as a circle about
// "for Dynamic" in a paper's title went 73 pt right, half off the page).
TEST(ParagraphEdits, ACircleAboutWordsLaidOutApartStays) {
  const std::string first = "Guidance for editors: the quick brown fox jumps over the lazy old dog";
  std::string content = TextAt(first, 12, 72, 700) +
                        TextAt("while the grey cat watches from the warm window sill of a house and all", 12, 72, 680);
  double x0 = 72 + TextWidth(first.substr(0, first.find("old dog")), kHelvetica, 12),
         x1 = x0 + TextWidth("old dog", kHelvetica, 12);
  double cx = (x0 - 2 + x1 + 12) / 2, rx = (x1 + 12 - x0 + 2) / 2, cy = 704;
  std::string circle;
  for (int k = 0; k < 24; ++k)
    circle += Num(cx - rx * std::cos(k * M_PI / 12)) + " " + Num(cy + 10 * std::sin(k * M_PI / 12)) + " ";
  Typed t = TypeUndoAndRedo("annots-circle", content + kFooter,
                            {"<< /Type /Annot /Subtype /Ink /NM (circle) /Rect [" + Join({cx - rx - 1, cy - 11, cx + rx + 1, cy + 11}) +
                             "] /InkList [[" + circle + "]] /C [0 0.6 0] /BS << /W 1.5 >> >>"},
                            "7 0 R", "Guidance", L"Zebra ");
  ASSERT_FALSE(t.redone.empty());
  EXPECT_GT(WordBox(t.words, "dog").yMin, WordBox(t.words, "old").yMax) << "\"dog\" goes on to the next line";
  auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
  for (const char* key : {"/Rect", "/InkList"}) {
    std::vector<double> was = before["circle"].Of(key), now = after["circle"].Of(key);
    ASSERT_EQ(now.size(), was.size()) << key;
    for (size_t k = 0; k < was.size(); ++k) EXPECT_NEAR(now[k], was[k], 0.01) << key << " " << k;
  }
  ExpectUndoAndRedo(t);
}

// A square about a word that the user moves after typing moved it with the word is theirs from then
// on: more typing, and undoing all of it, leave it where they put it (it went back to where it was
// read, and their move was lost).
TEST(ParagraphEdits, ADrawnAnnotationMovedByHandStaysWhereItWasPut) {
  std::string content = TextAt("Guidance for editors: the quick brown fox jumps over", 12, 72, 700) + kFooter;
  double x0 = 72 + TextWidth("Guidance for editors: the ", kHelvetica, 12), x1 = x0 + TextWidth("quick", kHelvetica, 12);
  std::string source = Temp("annots-by-hand.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "/Annots [7 0 R]", "",
                                                     {"<< /Type /Annot /Subtype /Square /Rect [" + Join({x0 - 2, 695, x1 + 2, 712}) +
                                                      "] /C [0 0 1] >>"});
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = FindParagraph(a, "Guidance");
  ASSERT_NE(p, nullptr);
  IQndCore_Font* font = FontFor(doc.doc, p, L"Ze");
  std::vector<IQndCore_ParaUndoItem*> items;
  auto type = [&](int at, const wchar_t* text) {
    items.push_back(DERIR_CreateParaUndoItem(1));
    EXPECT_TRUE(p->InsertText(at, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), text, 0, 0, 0, items.back()));
  };
  IQndCore_AnnotList* list = page->GetAnnotList();
  ASSERT_NE(list, nullptr);
  IQndCore_Annot* square = list->GetAnnot(0);
  ASSERT_NE(square, nullptr);
  QndCore_FloatRect r{};
  type(0, L"Z");
  ASSERT_TRUE(square->GetRect(&r));
  const double z = TextWidth("Z", kHelvetica, 12);
  EXPECT_NEAR(r.left, x0 - 2 + z, 0.01) << "moved with its word";
  square->Move(0, 30);
  type(1, L"e");
  for (size_t k = items.size(); k-- > 0;) EXPECT_TRUE(items[k]->Undo(a));
  ASSERT_TRUE(square->GetRect(&r));
  EXPECT_NEAR(r.left, x0 - 2 + z, 0.01);
  EXPECT_NEAR(r.bottom, 695 + 30, 0.01);
  for (IQndCore_ParaUndoItem* item : items) item->Release();
  list->Release();
}

// A form below a heading that typing makes a line longer: what lies below goes down a line, and
// the form's fields with it, each as far as the words beside it, once: the check boxes before their
// options, the button at the end of their row (nothing above it went down to take it along: the
// options beside it did), a square in the gap under the row (no words under it) and, with the
// square, its pop-up. A field in the margin beside the heading and one by the footer stay. Each
// field keeps its appearance, its look and its state, and is drawn where it went (the boxes stayed
// where they were, over the label the row went under). Undo gives each back, redo again.
TEST(ParagraphEdits, FormFieldsGoDownWithWhatTypingPushes) {
  std::string content = TextAt("Typing goes into this heading, whose two lines run right across the page", 12, 72, 700) +
                        TextAt("from margin to margin and end at much the same place on the right", 12, 72, 686) +
                        TextAt("Radio CheckBoxes:", 12, 72, 660) + TextAt("Option 1", 10, 88, 640) +
                        TextAt("Option 2", 10, 176, 640) + kFooter;
  // A box drawn in blue about its field's box, as the field's appearance.
  auto frame = [](double w, double h) {
    std::string s = "0 0 1 RG 1 w 0.5 0.5 " + Num(w - 1) + " " + Num(h - 1) + " re S";
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 " + Num(w) + " " + Num(h) + "] /Length " +
           std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream";
  };
  auto field = [](const std::string& name, const std::vector<double>& r, const std::string& more) {
    return "<< /Type /Annot /Subtype /Widget /NM (" + name + ") /T (" + name + ") /Rect [" + Join(r) + "] /F 4 " + more + " >>";
  };
  const std::vector<double> one = {72, 637, 84, 649}, two = {160, 637, 172, 649}, clear = {330, 634, 400, 652},
                            square = {72, 614, 200, 633}, margin = {520, 690, 590, 708}, footer = {300, 54, 360, 68};
  // Objects from 7: the fields (the check boxes' appearances 14 and 15, the others' 16 to 18), the
  // square and its pop-up.
  std::vector<std::string> objects = {
      field("one", one, "/FT /Btn /V /Off /AS /Off /MK << /BC [0 0 1] /CA (l) >> /AP << /N << /Off 14 0 R /Yes 14 0 R >> >>"),
      field("two", two, "/FT /Btn /V /Yes /AS /Yes /MK << /BC [0 0 1] /CA (l) >> /AP << /N << /Off 15 0 R /Yes 15 0 R >> >>"),
      field("clear", clear, "/FT /Btn /Ff 65536 /MK << /BG [0 0 1] /CA (Clear) >> /AP << /N 16 0 R >>"),
      field("margin", margin, "/FT /Tx /V (kept) /AP << /N 17 0 R >>"),
      field("footer", footer, "/FT /Tx /V (kept) /AP << /N 18 0 R >>"),
      "<< /Type /Annot /Subtype /Square /NM (square) /Rect [" + Join(square) + "] /C [0 0 1] /Popup 13 0 R >>",
      "<< /Type /Annot /Subtype /Popup /NM (popup) /Rect [420 560 580 640] /Parent 12 0 R >>",
      frame(12, 12), frame(12, 12), frame(70, 18), frame(70, 18), frame(60, 14)};
  Typed t = TypeUndoAndRedo("annots-form", content, objects, "7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R", "Typing goes",
                            L"Zebra ", "/AcroForm << /Fields [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>");
  ASSERT_FALSE(t.redone.empty());
  double down = WordBox(t.words, "Option").yMin - WordBox(t.wordsIn, "Option").yMin;
  EXPECT_GT(down, 10) << "the typing pushes the form down";
  EXPECT_NEAR(WordBox(t.words, "Radio").yMin - WordBox(t.wordsIn, "Radio").yMin, down, 0.01);
  auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
  for (const char* name : {"one", "two", "clear", "square", "popup", "margin", "footer"}) {
    bool goes = std::string("margin footer").find(name) == std::string::npos;
    std::vector<double> was = before[name].Of("/Rect"), now = after[name].Of("/Rect");
    ASSERT_EQ(now.size(), 4u) << name;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(now[k], was[k] - (k % 2 && goes ? down : 0), 0.01) << name << " " << k;
    for (const char* key : {"/AP", "/MK", "/V", "/AS"}) EXPECT_EQ(after[name][key], before[name][key]) << name << " " << key;
  }
  // Drawn where they went: each check box's frame beside its option, none where it was.
  Picture drawn = Draw(t.typed, 1);
  for (const char* name : {"one", "two"}) {
    std::vector<double> r = after[name].Of("/Rect");
    EXPECT_GT(Tinted(drawn, Box{r[0], 792 - r[3], r[2], 792 - r[1]}, 0, 0, 255), 10) << name;
    EXPECT_EQ(Tinted(drawn, Box{r[0], 792 - r[3] - down, r[2], 792 - r[1] - down - 2}, 0, 0, 255), 0) << name;
  }
  ExpectUndoAndRedo(t);
}

// Words nobody sees move no link over them: typing into a list item that the page hides under its
// header (painted over by the header's white box and its logo, as a web page prints a menu it
// hides), into a line whose clip takes it all, or into the invisible text layer over a scan, moves
// the words but not the links and markups over them: the logo's link over the hidden bullet and
// the hidden words' first letters stays on the logo, the item's own link stays, and so do a link
// over the clipped line and a highlight over the scanned words (they moved with the words, off
// the logo and onto the page's blank). A link over a bullet and the first word of an item a reader
// sees still goes with the word.
TEST(ParagraphEdits, WordsNobodySeesMoveNoAnnotation) {
  auto disc = [](double x, double y) {
    return "0 0 0 rg " + Num(x - 3) + " " + Num(y) + " m " + Num(x) + " " + Num(y + 3) + " l " + Num(x + 3) + " " + Num(y) +
           " l " + Num(x) + " " + Num(y - 3) + " l h f\n";
  };
  const double size = 10;
  std::string content = disc(80, 703.5) + TextAt("Fonctionnement du service du site", size, 90, 700) + disc(80, 689.5) +
                        TextAt("Determination de la qualite des avis", size, 90, 686) +
                        // The header, painted after the menu: a white band, the logo on it.
                        "1 g 36 676 540 40 re f 0 0 1 rg 48 684 72 24 re f\n" +
                        "q 0 0 0 0 re W n " + TextAt("A line its clip takes all of, never seen", size, 72, 640) + "Q\n" +
                        "BT 3 Tr /F1 10 Tf 1 0 0 1 72 610 Tm (Scanned words under an invisible layer) Tj 0 Tr ET\n" +
                        disc(80, 573.5) + TextAt("Visible item with a link over its bullet", size, 90, 570) + kFooter;
  auto link = [](const std::string& name, const std::vector<double>& r) {
    return "<< /Type /Annot /Subtype /Link /NM (" + name + ") /Rect [" + Join(r) + "] /Border [0 0 1] /C [0 0 1] "
           "/A << /S /URI /URI (https://example.org/" + name + ") >> >>";
  };
  const double fo = 90 + TextWidth("Fo", kHelvetica, size), de = 90 + TextWidth("Det", kHelvetica, size);
  const std::vector<double> scanned = {72 + TextWidth("Scanned ", kHelvetica, size), 607,
                                       72 + TextWidth("Scanned words", kHelvetica, size), 618};
  std::vector<std::string> objects = {
      link("logo", {48, 684, std::max(fo, de), 715}), link("item", {90, 683, 90 + TextWidth("Determination", kHelvetica, size), 696}),
      link("clipped", {72, 637, 150, 650}),
      "<< /Type /Annot /Subtype /Highlight /NM (scanned) /Rect [" + Join(scanned) + "] /QuadPoints [" +
          Join(QuadOf(scanned[0], scanned[1], scanned[2], scanned[3])) + "] /C [1 1 0] >>",
      link("visible", {70, 567, 90 + TextWidth("Vis", kHelvetica, size), 580})};
  struct Case {
    const char* prefix;
    std::vector<std::string> staying;
    const char* moving;  // null: none
  } cases[] = {{"Determination", {"logo", "item"}, nullptr},
               {"A line its clip", {"clipped"}, nullptr},
               {"Scanned words", {"scanned"}, nullptr},
               {"Visible item", {}, "visible"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::string first = std::string(c.prefix).substr(0, std::string(c.prefix).find(' '));
    Typed t = TypeUndoAndRedo(std::string("annots-unseen-") + first, content, objects, "7 0 R 8 0 R 9 0 R 10 0 R 11 0 R",
                              c.prefix, L"Zebra ");
    ASSERT_FALSE(t.redone.empty());
    double moved = WordBox(t.words, first).xMin - WordBox(t.wordsIn, first).xMin;
    EXPECT_GT(moved, 20) << "the typing moves the words along their line";
    auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
    for (const auto& a : before) {
      bool moves = c.moving && a.first == c.moving;
      std::vector<double> was = a.second.Of("/Rect"), now = after[a.first].Of("/Rect");
      ASSERT_EQ(now.size(), 4u) << a.first;
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(now[k], was[k] + (k % 2 == 0 && moves ? moved : 0), 0.01) << a.first << " " << k;
    }
    ExpectUndoAndRedo(t);
  }
}

// In a justified paragraph, typing lays its second line out anew: its words stay on it, in their
// order, each moved along by its own amount as the line's spaces stretch afresh. An ink stroke
// under "grey cat" and a line through "from the" stretch with them, each end going with the word
// under it; a note over "watches" goes with its word; they stay over the words they lay over (they
// stayed where they were, the words moving out from under them). Undo gives each back as it was
// read, redo as it was typed.
TEST(ParagraphEdits, StrokesOverALineLaidAnewStretchWithItsWords) {
  auto grey = JustifiedSpan(1, "grey cat"), from = JustifiedSpan(1, "from the"), watches = JustifiedSpan(1, "watches");
  const double base = 686;
  std::string ink = Num(grey.first) + " " + Num(base - 2) + " " + Num((grey.first + grey.second) / 2) + " " + Num(base - 3) +
                    " " + Num(grey.second) + " " + Num(base - 2);
  double mid = (watches.first + watches.second) / 2;
  std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Ink /NM (ink) /Rect [" + Join({grey.first - 2, base - 5, grey.second + 2, base}) +
          "] /InkList [[" + ink + "]] /C [1 0 0] /BS << /W 1.5 >> >>",
      "<< /Type /Annot /Subtype /Line /NM (line) /Rect [" + Join({from.first - 2, base, from.second + 2, base + 6}) + "] /L [" +
          Num(from.first) + " " + Num(base + 3) + " " + Num(from.second) + " " + Num(base + 3) + "] /C [0 0.6 0] >>",
      "<< /Type /Annot /Subtype /Text /NM (note) /Rect [" + Join({mid - 4, base + 1, mid + 4, base + 9}) +
          "] /Contents (See here) >>"};
  Typed t = TypeUndoAndRedo("annots-stretched", JustifiedText(kJustified, 12, 72, 700, 445, 14) + kFooter, objects,
                            "7 0 R 8 0 R 9 0 R", "Guidance", L"Zebra ");
  ASSERT_FALSE(t.redone.empty());
  // How far each word went along the line, which it stays on.
  auto shift = [&](const std::string& word, int nth = 0) {
    EXPECT_NEAR(WordBox(t.words, word, nth).yMin, WordBox(t.wordsIn, word, nth).yMin, 0.01) << word;
    return WordBox(t.words, word, nth).xMin - WordBox(t.wordsIn, word, nth).xMin;
  };
  double g = shift("grey"), c = shift("cat"), f = shift("from"), th = shift("the", 3), w = shift("watches");
  EXPECT_GT(std::fabs(c - g), 0.05) << "the line's words move apart";
  auto before = NamedAnnots(t.source), after = NamedAnnots(t.typed);
  // Along the line only, its ends as far as the words there.
  auto expectAlong = [&](const std::string& name, const char* key, double first, double last) {
    std::vector<double> was = before[name].Of(key), now = after[name].Of(key);
    ASSERT_EQ(now.size(), was.size()) << name << " " << key;
    ASSERT_GE(was.size(), 4u) << name << " " << key;
    EXPECT_NEAR(now[0], was[0] + first, 0.05) << name << " " << key;
    EXPECT_NEAR(now[now.size() - 2], was[was.size() - 2] + last, 0.05) << name << " " << key;
    for (size_t k = 1; k < was.size(); k += 2) EXPECT_NEAR(now[k], was[k], 0.01) << name << " " << key << " " << k;
  };
  expectAlong("ink", "/InkList", g, c);
  expectAlong("line", "/L", f, th);
  expectAlong("note", "/Rect", w, w);
  auto in = [](const std::vector<double>& r) { return std::vector<Box>{Shown(r, false)}; };
  for (const char* name : {"ink", "line", "note"})
    EXPECT_EQ(WordsIn(t.words, in(after[name].Of("/Rect"))), WordsIn(t.wordsIn, in(before[name].Of("/Rect")))) << name;
  ExpectUndoAndRedo(t);
}

}  // namespace edit_test
