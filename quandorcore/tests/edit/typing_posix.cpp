// Typing into paragraphs as real documents lay them out, held to the typing check (typing_check.h):
// the words nobody touched keep their places and looks, lines keep their shape and alignment, a
// hyphenated word is one again, and what a grown paragraph pushes down moves as one.
#include <time.h>

#include "edit_support.h"
#include "typing_check.h"

namespace edit_test {

namespace {

bool Inside(const Box& inner, const Box& outer) {
  return inner.xMin >= outer.xMin - 0.5 && inner.yMin >= outer.yMin - 0.5 && inner.xMax <= outer.xMax + 0.5 &&
         inner.yMax <= outer.yMax + 0.5;
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const char kOwnFace[] = R"re(AAAAA[BD]\+DejaVuSans +TrueType +WinAnsi +yes +yes)re";

const char kFallback[] = R"re([A-Z]{6}\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes)re";

const char kBoldFallback[] = R"re([A-Z]{6}\+DejaVuSans[-,]Bold +CID TrueType +Identity-H +yes +yes +yes)re";

// Typing a word at the start of paragraphs as real documents make them (make-typing.py): the word
// and every word of the paragraph extract whole, nothing leaves the page, the paragraph keeps its
// lines but for the one the word may add, the page outside the paragraph draws as before (its
// picture still under the page's own transfer function), and a letter the page's subset lacks
// comes in an embedded subset of the paragraph's weight.
TEST(ParagraphEdits, TypingAtTheStartOfRealParagraphs) {
  struct Case {
    int page;
    const char* paragraph;
    const wchar_t* typed;
    const char* face;  // the font the typed text must be in, as pdffonts lists it
  } cases[] = {
      {1, "Guidance", L"bread ", kOwnFace},    // the subset has these letters
      {1, "Spaced", L"bread ", kOwnFace},      // and no space: the typed one is a gap
      {1, "Chapter", L"Zebra ", kBoldFallback},  // a bold subset without them, named without "Bold"
      {1, "12", L"Zebra ", kFallback},          // a number alone at the page's bottom edge
      {2, "Text on a turned", L"Zebra ", kFallback},  // shown turned by 270
      {3, "Text on a turned", L"Zebra ", kFallback},  // shown upside down
  };
  std::string source = Data("typing.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paragraph) + " on page " + std::to_string(c.page));
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(c.page - 1);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    IQndCore_Paragraph* p = FindParagraph(a, c.paragraph);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsRotated()) << "upright as the page is shown";
    std::vector<std::string> words = WordsOf(Collapse(ParaText(p)));
    int lines = p->GetRangeQuadCount(0, p->GetCharCount() - 1);
    Box shownPage{0, 0, page->GetWidth(), page->GetHeight()};
    Box before = ShownBox(page, p);
    std::wstring typed = c.typed;
    IQndCore_Font* font = FontFor(doc.doc, p, typed);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), 0xFF000000, typed.c_str(), 0, 0, 0, nullptr));
    Box after = ShownBox(page, p);
    EXPECT_TRUE(Inside(after, shownPage)) << after.xMin << " " << after.yMin << " " << after.xMax << " " << after.yMax;
    EXPECT_LE(p->GetRangeQuadCount(0, p->GetCharCount() - 1), lines + 1);
    ASSERT_TRUE(page->GenerateContent());
    std::string edited = Temp("typing-" + std::to_string(&c - cases) + ".pdf");
    ASSERT_TRUE(doc.Save(edited));
    ExpectQpdfClean(edited);
    std::vector<std::string> out = WordsOf(PageText(edited, c.page));
    std::string word = Utf8(typed.substr(0, typed.size() - 1));
    EXPECT_NE(std::find(out.begin(), out.end(), word), out.end()) << PageText(edited, c.page);
    for (const std::string& w : words)
      EXPECT_NE(std::find(out.begin(), out.end(), w), out.end()) << w << " in " << PageText(edited, c.page);
    EXPECT_LE(DiffOutside(Draw(source, c.page), Draw(edited, c.page), Union(before, after, 3)), kSnapPixels);
    std::string fonts = Shell("pdffonts '" + edited + "'");
    EXPECT_TRUE(std::regex_search(fonts, std::regex(c.face))) << fonts;
  }
}

// --- typing at the start of a paragraph: the words nobody touched -------------------------------

// Pages as real documents draw their text (each made to show one way of losing how words look):
// - "widths": fonts whose widths have fractions (as TeX writes them) and a font change within the
//   line, where the text after the change must stand where other readers put it;
// - "upside down": a page shown turned by 180 whose text is drawn with a negative size;
// - "hidden": a scan's invisible text layer (render mode 3) over its picture;
// - "text states": character and word spacing, horizontal scaling, leading, fill-and-stroke render
//   mode, a CMYK fill, an RGB stroke, positioned runs (TJ) with kerning;
// - "pattern": text filled with a shading pattern (a gentle one: words that move take its colour
//   where they land);
// - "superscript and rule": a raised, smaller "3" after a word and a rule under two words;
// - "logo": a picture outside the paragraph drawn by a form that has no resources of its own (it
//   takes the page's: its picture and graphics state must stay in them);
// - "exact numbers": text scaled by its matrix (size 15 drawn at 18) placed at whole points, and
//   forty lines each placed by a move from the one before, which must come back as written.
TEST(ParagraphEdits, TypingKeepsTheUntouchedWordsAsDrawn) {
  struct Case {
    const char* name;
    std::string pdf;
  };
  std::string plain = ParagraphContent(12, "");
  std::string upside = ParagraphContent(12, "", true);
  std::string hidden = "q 612 0 0 792 0 0 cm /Scan Do Q\n" + ParagraphContent(12, "3 Tr");
  std::string states =
      "BT 0.3 Tc 1.5 Tw 90 Tz 16 TL 2 Tr 0.4 w 0 0 1 RG 0.2 0.6 0 0.1 k /F1 12 Tf 1 0 0 1 72 700 Tm "
      "[(Guidance for editors: the quick )] TJ /F2 12 Tf [(bro) 40 (wn fox)] TJ /F1 12 Tf "
      "[( jumps o) 30 (ver the lazy old dog)] TJ 1 0 0 1 72 686 Tm [(while the grey cat watches from the warm)] TJ "
      "T* [(window sill of a house, and nobody says a)] TJ 1 0 0 1 72 655.5 Tm [(single word.)] TJ ET\n";
  // The superscript goes after "area" on the second line; the rule under "warm window".
  std::string sup = plain;
  {
    std::string at = "(while the grey cat watches from the ) Tj";
    std::string with = "(while the area ) Tj /F1 8 Tf 6.5 Ts (3) Tj 0 Ts /F1 12 Tf ( watches from the ) Tj";
    sup.replace(sup.find(at), at.size(), with);
    double x0 = 72 + TextWidth("while the area ", kHelvetica, 12) + TextWidth("3", kHelvetica, 8) +
                TextWidth(" watches from the ", kHelvetica, 12);
    double x1 = x0 + TextWidth("warm window", kHelveticaBold, 12);
    sup += "0 0 0.6 rg " + Num(x0) + " " + Num(686 - 2.2) + " " + Num(x1 - x0) + " 0.7 re f\n";
  }
  std::string exact =
      "BT /F3 15 Tf 1.2 0 0 1.2 54 700 Tm (Exact places come back as written) Tj 1.2 0 0 1.2 54 676 Tm "
      "(and sizes too while nobody) Tj 1.2 0 0 1.2 54 652 Tm (changes them.) Tj "
      "1.2 0 0 1.2 54 592 Tm (After the break.) Tj ET\n";
  // Forty lines below, each placed by a move from the one before (as TeX writes them).
  exact += "BT /F3 9 Tf 54 540 Td (Line 0) Tj";
  for (int k = 1; k < 40; ++k) exact += " 0 -11.955 Td (Line " + std::to_string(k) + ") Tj";
  exact += " ET\n";
  const std::string scan =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 4 >>\n"
      "stream\n\xd0\xe0\xe0\xd0\nendstream";
  const std::string shading =
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 500 0] /Function << "
      "/FunctionType 2 /Domain [0 1] /C0 [0.1 0.5 0.9] /C1 [0.2 0.6 0.8] /N 1 >> /Extend [true true] >> >>";
  const std::string logoForm = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 32 >>\nstream\n"
                               "/Half gs 1 0 0 1 0 0 cm /Pic Do \nendstream";
  const std::string logoPicture =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 6 >>\n"
      "stream\n\xc0\x20\x20\x20\x40\xc0\nendstream";
  Case cases[] = {
      {"widths", OnePage(plain + kFooter, "", "")},
      {"logo", OnePage(plain + "q 100 0 0 40 400 730 cm /Logo Do Q\n" + kFooter, "",
                       "/XObject << /Logo 7 0 R /Pic 8 0 R >> /ExtGState << /Half 9 0 R >>",
                       {logoForm, logoPicture, "<< /Type /ExtGState /ca 0.5 >>"})},
      {"upside down", OnePage(upside + kFooter, "/Rotate 180", "")},
      {"hidden", OnePage(hidden + kFooter, "", "/XObject << /Scan 7 0 R >>", {scan})},
      {"text states", OnePage(states + kFooter, "", "")},
      {"pattern", OnePage("/Pattern cs /P1 scn\n" + plain + "0 g\n" + kFooter, "", "/Pattern << /P1 7 0 R >>", {shading})},
      {"superscript and rule", OnePage(sup + kFooter, "", "")},
      {"exact numbers", OnePage(exact + kFooter, "", "",
                                {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"},
                                "/F3 7 0 R")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("kept-source-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << c.pdf;
    bool exactCase = std::string(c.name) == "exact numbers";
    std::string edited;
    TypeAtStartAndCheck(source, 1, exactCase ? "Exact" : "Guidance", L"Zebra ", &edited);
    if (!exactCase || edited.empty()) continue;
    // Sizes and places the edit did not change are written as read, and lines the edit reached
    // still begin at the margin and stand on their baselines exactly (nothing adds up to 53.99997).
    std::string content = Shell("qpdf --qdf --object-streams=disable '" + edited + "' - | grep -a ' T[fm]'");
    std::regex tm(R"re(([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) Tm)re");
    int lines = 0;
    for (std::sregex_iterator it(content.begin(), content.end(), tm), end; it != end; ++it) {
      std::string e = (*it)[5], f = (*it)[6];
      double x = std::stod(e);
      if (std::fabs(x - 54) < 0.01) {
        EXPECT_EQ(e, "54") << content;
        ++lines;
      }
      bool moved = false;
      for (int k = 0; k < 40 && !moved; ++k) moved = f == Num(540 - 11.955 * k);
      EXPECT_TRUE(moved || f == "700" || f == "676" || f == "652" || f == "592" || f == "60" || f == "0") << f;
    }
    EXPECT_GE(lines, 4) << content;
    std::regex tf(R"re(/[^ ]+ ([-0-9.]+) Tf)re");
    for (std::sregex_iterator it(content.begin(), content.end(), tf), end; it != end; ++it)
      EXPECT_TRUE((*it)[1] == "15" || (*it)[1] == "9") << (*it)[0];
    EXPECT_NE(content.find("1.2 0 0 1.2 54 592 Tm"), std::string::npos) << content;
  }
}

// Typing into lines as real documents lay them out, where the paragraph's shape is the point:
// - "a space (two spaces) where the line at the foot of the page breaks": the words the last line can
//   no longer hold stay on it past its end (no line goes below the page), after the spaces the line
//   breaks at, which used to be lost ("houseand", or a word 12 pt early where two spaces were);
// - "heading grows a line": a heading too wide for the page once typed into wraps, and what lies
//   below (labels, rules) moves down by the new line instead of lying under it;
// - "label before a gap": a comment sign leading a line, set off from its words by a wide gap, is
//   one line with them: typing widens the line, it does not write over its words;
// - "number kerned back": a page number drawn after its heading by a kern back (one TJ) stays
//   before the heading;
// - "through cm": lines placed by moves under a translation stand where the file puts them, to the
//   written digit;
// - "logo in an expanded line, its E not": words carried onto a line that holds TeX's logo, and off
//   it, stand on its baseline, where the logo's lowered E, drawn a hair larger than the line's
//   expanded words, took the line to its own baseline (2.2 pt off) and the logo's letters kept
//   their rise.
TEST(ParagraphEdits, TypingKeepsTheShapeOfTheLines) {
  struct Case {
    const char* name;
    const char* prefix;
    std::string content;
    const char* shows;  // what pdftotext finds on the page after typing
  };
  auto line = [](double y, const std::string& text, int font = 1, double size = 12, double x = 72) {
    return "BT /F" + std::to_string(font) + " " + Num(size) + " Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" +
           Escape(text) + ") Tj ET\n";
  };
  std::string heading = line(700, "TASK INFORMATION SHEET", 2, 32);
  for (int k = 0; k < 4; ++k) {
    double y = 650 - 30 * k;
    heading += line(y, "Task field " + std::to_string(k) + ":") + "0 g 72 " + Num(y - 8) + " 468 0.8 re f\n";
  }
  std::string label = line(700, "%") + line(700, "inimf plain input modes dump", 1, 12, 102) +
                      line(686, "% It is generally best to avoid doing this,") + line(672, "% since it is easy to forget.");
  double back = (TextWidth("Introduction", kHelvetica, 12) + TextWidth("16", kHelvetica, 12) + 200 - 72) * 1000 / 12;
  std::string kerned = "BT /F1 12 Tf 1 0 0 1 200 700 Tm [(Introduction) " + Num(back) + " (16)] TJ ET\n" +
                       line(686, "Lines of the chapter follow the heading here.");
  // The first line is the longest: typing carries its last word to the second, no further.
  std::string cm = "q 1 0 0 1 72 724.003 cm BT /F1 9 Tf 26.152 -21.872 Td (Line 0 is the longest of them all) Tj";
  for (int k = 1; k < 20; ++k) cm += " 0 -11.955 Td (Line " + std::to_string(k) + ") Tj";
  cm += " ET Q\n";
  // The TeX logo as TeX writes it in a running foot: its E lowered by a move of its own, the
  // line going on from the baseline in a run that ends with the page number kerned back before
  // the line (so that run reaches further left than the line).
  double t = 100 + TextWidth("Basic T", kHelvetica, 10) - 1.5, e = t + TextWidth("E", kHelvetica, 10) - 1;
  double rest = TextWidth("X enhancements to the format", kHelvetica, 10);
  std::string logo = "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Basic T) Tj 1 0 0 1 " + Num(t) + " 697.4 Tm (E) Tj 1 0 0 1 " +
                     Num(e) + " 700 Tm [(X enhancements to the format) " + Num((e + rest - 72) * 100) + " (26)] TJ ET\n";
  // TeX's logo in a line whose words a font expansion narrowed a hair (set by a text matrix 0.995
  // wide, a size a hair smaller), all but its lowered E: the line stands where its words do. Typing
  // carries words onto it and off it.
  auto expanded = [](double x, double y, const std::string& text) {
    return "/F1 12 Tf 0.995 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(text) + ") Tj ";
  };
  double la = 72 + 0.995 * TextWidth("shapes normally used with L", kHelvetica, 12) - 4.32;
  double lt = la + TextWidth("A", kHelvetica, 8) - 1.8, le = lt + 0.995 * TextWidth("T", kHelvetica, 12) - 2;
  double lx = le + TextWidth("E", kHelvetica, 12) - 1.5;
  std::string expandedLogo = "BT " + expanded(72, 700, "Fonts whose medium series is a little blacker than the") +
                             expanded(72, 686, "shapes normally used with L") + "/F1 8 Tf 1 0 0 1 " + Num(la) +
                             " 688.2 Tm (A) Tj " + expanded(lt, 686, "T") + "/F1 12 Tf 1 0 0 1 " + Num(le) +
                             " 683.8 Tm (E) Tj " + expanded(lx, 686, "X; this is easily achieved") +
                             expanded(72, 672, "by passing the option when loading it.") + "ET\n";
  // Two lines at the page's foot, the second as long as the first: typing carries words on to it,
  // and what no longer fits there stays on it past its end, after the space or the two spaces the
  // line breaks at.
  std::string foot = line(30, "Guidance for editors: the quick brown fox jumps over the lazy old dog") +
                     line(16, "while the grey cat watches from the warm window sill of a house and all");
  std::string footGap = line(30, "Guidance for editors: the quick brown fox jumps over the lazy old dog") +
                        line(16, "while the grey cat watches from the warm window sill of a house  and all");
  Case cases[] = {
      {"a space where the line at the foot of the page breaks", "Guidance", foot, "of a house and all"},
      {"two spaces where the line at the foot of the page breaks", "Guidance", footGap, "of a house and all"},
      {"heading grows a line", "TASK", heading, "Task field 3:"},
      {"label before a gap", "%", label, "Zebra %"},
      {"number kerned back", "", kerned, "Zebra 16 Introduction"},
      {"through cm", "Line 0", cm, "Zebra Line 0"},
      {"logo lowered by a move", "26", logo, "Zebra 26 Basic TEX enhancements"},
      {"logo in an expanded line, its E not", "Fonts", expandedLogo, "Zebra Fonts whose"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("shape-source-") + c.name, c.content);
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    if (edited.empty()) continue;
    std::string text = Collapse(PageText(edited, 1));
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    if (std::string(c.name) != "through cm") continue;
    // Every line's place as the file gives it: 98.152 along, 724.003 - 21.872 - 11.955 k up. Lines
    // the typing reached are written at their places; the others by the file's own steps, where
    // readers place them as they did in the file.
    std::string content = Shell("qpdf --qdf --object-streams=disable '" + edited + "' - | grep -a -A1 ' Tm'");
    std::regex tm(R"re(([-0-9.]+) ([-0-9.]+) Tm\n\[?\(Line ([0-9]+))re");
    int lines = 0;
    std::set<int> written;
    for (std::sregex_iterator it(content.begin(), content.end(), tm), end; it != end; ++it, ++lines) {
      int k = std::stoi((*it)[3]);
      written.insert(k);
      EXPECT_EQ((*it)[2].str(), Num(724.003 - 21.872 - 11.955 * k)) << (*it)[0];
      if (k > 1) {
        EXPECT_EQ((*it)[1].str(), "98.152") << (*it)[0];
      }
    }
    // The number after "Line" names the line.
    auto numbers = [](const std::vector<Word>& words) {
      std::map<std::string, Box> at;
      for (size_t i = 1; i < words.size(); ++i)
        if (words[i - 1].text == "Line") at[words[i].text] = words[i].box;
      return at;
    };
    std::map<std::string, Box> from = numbers(Words(source, 1)), to = numbers(Words(edited, 1));
    for (int k = 2; k < 20; ++k) {
      if (written.count(k)) continue;
      std::string n = std::to_string(k);
      ASSERT_TRUE(from.count(n) && to.count(n)) << n;
      EXPECT_EQ(to[n].xMin, from[n].xMin) << "line " << n;
      EXPECT_EQ(to[n].yMax, from[n].yMax) << "line " << n;
      ++lines;
    }
    EXPECT_GE(lines, 15) << content;
  }
}

// Typing keeps a grown line in its room, as pages lay such lines out:
// - "URLs set to the right": a right-aligned list of long addresses, one of which the page broke
//   after a "-" at a line's end, a link over its first part, and a credit line under the list
//   ending a little short: the lines that take the typed word's overflow break after a hyphen-minus
//   inside an address, where its parts, joined, are wider than the list; nothing, link included,
//   goes past the page's edge (the joined address ran off the page);
// - "label beside its value": a form's label grows only into the room before its value on its
//   baseline (it grew over the value), or before the form's field that shows the value;
// - "run-in heading beside the other column": a heading of one line grows only into the room before
//   the other column's line on its baseline (it grew into the other column).
// Where the text beside a line leaves no room for what is typed, the typing is refused and the page
// keeps what it showed; a letter that fits goes in, short of that text.
TEST(ParagraphEdits, AGrownLineStaysInItsRoom) {
  struct Case {
    const char* name;
    const char* prefix;
    std::string content;
    std::vector<std::string> annots;
    std::wstring typed;
    double before;  // where the text beside the paragraph begins (0: none)
  };
  auto right = [](const std::string& text, double y) { return TextAt(text, 10, 540, y, true); };
  const std::string broken = "http://pics.example.org/wiki/thumb/0/0d/Hiawatha_-_Eakins.jpg/220px-Hiawatha_-";
  std::string urls = right("http://pics.example.org/files/25513/25513-h/images/i006.jpg/bigger/smaller.jpg", 600) +
                     right(broken, 589) + right("_Eakins.jpg", 578) +
                     right("http://pics.example.org/wiki/File:Rembrandt_Peale-Thomas_Jefferson.jpg", 567) +
                     TextAt("Pictures are from the archive", 10, 538, 556, true);
  double brokenLeft = 540 - TextWidth(broken, kHelvetica, 10);
  std::string link = "<< /Type /Annot /Subtype /Link /Rect [" + Num(brokenLeft) + " 587 540 597] /Border [0 0 0] " +
                     "/A << /S /URI /URI (http://pics.example.org/wiki/thumb/0/0d/Hiawatha) >> >>";
  std::string form = TextAt("Name", 12, 124, 730) + TextAt("value 1", 12, 130, 690) +
                     TextAt("1,123,213,321.00", 12, 200, 690) + TextAt("Value 2", 12, 130, 651) +
                     TextAt("12,212.00", 12, 200, 651);
  // The same label, its value a form's text field beside it (drawn by the field, not the page).
  std::string ap = "/Tx BMC BT /F1 12 Tf 2 4 Td (1,123,213,321.00) Tj ET EMC";
  std::vector<std::string> field = {
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (amount) /V (1,123,213,321.00) /Rect [198 686 318 702] "
      "/AP << /N 8 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 120 16] /Resources << /Font << /F1 5 0 R >> >> /Length " +
          std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream"};
  std::string columns = "BT /F2 10 Tf 1 0 0 1 72 700 Tm (Results of the first trials.) Tj ET\n" +
                        TextAt("The trials ran for three weeks in all, and", 10, 72, 686) +
                        TextAt("each of them was watched by two people.", 10, 72, 674);
  for (int k = 0; k < 4; ++k)
    columns += TextAt("In the other column the text runs on here", 10, 320, 700 - 12 * k);
  Case cases[] = {
      {"URLs set to the right", "http://pics", urls, {link}, L"Zebra ", 0},
      {"label beside its value", "value 1", form, {}, L"Zebra ", 200},
      {"label beside its field", "value 1", TextAt("value 1", 12, 130, 690) + TextAt("Value 2", 12, 130, 651), field,
       L"Zebra ", 198},
      {"run-in heading beside the other column", "Results", columns, {}, L"Zebra Zebra Zebra Zebra Zebra ", 320},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("room-") + c.name + ".pdf");
    // The annotations from object 7 on (a field's appearance after it is none).
    std::string refs;
    for (size_t k = 0; k < c.annots.size(); ++k)
      if (c.annots[k].find("/Annot") != std::string::npos) refs += std::to_string(7 + k) + " 0 R ";
    std::ofstream(source, std::ios::binary)
        << OnePage(c.content + kFooter, c.annots.empty() ? "" : "/Annots [" + refs + "]", "", c.annots);
    if (c.before <= 0) {
      TypeAtStartAndCheck(source, 1, c.prefix, c.typed);
      continue;
    }
    std::string saved = Temp(std::string("room-saved-") + c.name + ".pdf");
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Paragraph* p = FindParagraph(doc.Analyse(doc.Page(0)), c.prefix);
      ASSERT_NE(p, nullptr);
      std::string text = ParaText(p);
      EXPECT_EQ(p->InsertText(0, FontFor(doc.doc, p, c.typed), p->GetFontSizeAt(0), 0xFF000000, c.typed.c_str(), 0, 0, 0,
                              nullptr),
                0);
      EXPECT_EQ(ParaText(p), text);
      EXPECT_NE(p->InsertText(0, FontFor(doc.doc, p, L"Z"), p->GetFontSizeAt(0), 0xFF000000, L"Z", 0, 0, 0, nullptr), 0);
      ASSERT_TRUE(doc.pages.back()->GenerateContent());
      ASSERT_TRUE(doc.Save(saved));
    }
    // The words on the typed letter's line (it joined the first word) end before the text beside them.
    std::vector<Word> words = Words(saved, 1);
    auto typed = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text[0] == 'Z'; });
    ASSERT_NE(typed, words.end());
    Box band = typed->box;
    for (const Word& w : words) {
      bool onLine = std::min(w.box.yMax, band.yMax) - std::max(w.box.yMin, band.yMin) > 0.5 * (band.yMax - band.yMin);
      if (!onLine || w.box.xMin >= c.before) continue;
      EXPECT_LT(w.box.xMax, c.before) << w.text << " grew into the text beside it";
    }
  }
}

// Two long lines at the page's foot, near its right edge: the last line, with no room below it for
// another, could only take what typing carries on to it past the page's right edge, so the typing
// is refused, and the paragraph and the page saved stay as they were (the words ran off the page).
TEST(ParagraphEdits, TypingWithNoRoomOnThePageIsRefused) {
  std::string content = TextAt("Guidance for editors: the quick brown fox jumps over the lazy old dog and the cat", 12, 180, 30) +
                        TextAt("while the grey cat watches from the warm window sill of a house and all of them", 12, 180, 16);
  std::string source = PageFile("no-room", content), saved = Temp("no-room-saved.pdf");
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Paragraph* p = FindParagraph(doc.Analyse(doc.Page(0)), "Guidance");
  ASSERT_NE(p, nullptr);
  std::string text = ParaText(p);
  IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
  EXPECT_EQ(p->InsertText(0, p->GetFontAt(0), 12, 0xFF000000, L"Zebra ", 0, 0, 0, item), 0);
  item->Release();
  EXPECT_EQ(ParaText(p), text);
  // What still fits goes in.
  EXPECT_NE(p->InsertText(p->GetCharCount(), p->GetFontAt(0), 12, 0xFF000000, L"!", 0, 0, 0, nullptr), 0);
  ASSERT_TRUE(doc.pages.back()->GenerateContent());
  ASSERT_TRUE(doc.Save(saved));
  std::string shown = PageText(saved, 1);
  EXPECT_NE(shown.find("and all of them!"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Zebra"), std::string::npos) << shown;
}

// A paragraph of two lines, the first of which the typing overfills.
struct TwoLines {
  const char* name;
  const char* first;
  const char* second;  // the line the first one's last word goes on to
  const char* shows;   // what pdftotext finds after typing
  bool cyrillic = false;  // Cyrillic in Windows-1251 codes, the hyphen 0x7F
};

// Types a word at the start of a paragraph of two lines (strings of the font F3, made of the objects
// from 7 on), the first of which the typing overfills, and looks for what pdftotext should find on
// the page saved.
void TypeIntoTwoLines(const std::string& name, const std::string& first, const std::string& second,
                      const std::vector<std::string>& font, const std::string& shows) {
  std::string content =
      "BT /F3 12 Tf 1 0 0 1 72 700 Tm " + first + " Tj 1 0 0 1 72 686 Tm " + second + " Tj ET\n" + kFooter;
  std::string source = Temp(name + ".pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "", font, "/F3 7 0 R");
  std::string edited;
  TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
  if (edited.empty()) return;
  std::string text = PageText(edited, 1);
  EXPECT_NE(text.find(shows), std::string::npos) << text;
}

// A hyphen or dash at a line's end that is the text's own stays when typing brings the words on
// both sides of it to one line, and they stay one word: a hyphen between small letters
// ("well-known": no reader can tell it from a hyphenation), after a bracket ("[-m]" as a browser
// breaks an option), before a capital ("February-March"), an en dash joining numbers ("10–20"); a
// dash standing apart keeps its spaces. A soft hyphen (U+00AD, as LaTeX marks its hyphenation) goes,
// and the word is whole again with no space in it. Cyrillic text hyphenated as TeX's fonts write it,
// with a hyphen the encoding names "hyphen.alt", keeps it as Latin text keeps its hyphen.
TEST(ParagraphEdits, HyphensAndDashesOfTheTextStayWhenTheirLinesJoin) {
  const TwoLines cases[] = {
      {"between small letters", "The solution to the problem is a simple one and it is quite well-",
       "known among the users.", "quite well-known among"},
      {"soft hyphen", "plain text and will then supply the macro for all the defini\xAD",
       "tions supporting the new features of the format.", "macro for all the definitions supporting"},
      {"after a bracket", "Convert the keys of the database in place with the option [-", "m] when it asks.",
       "[-m] when"},
      {"before a capital", "It was implemented by the authors in the months of February-", "March 2007 as planned.",
       "February-March 2007"},
      {"en dash", "The tables on the pages of the second chapter, pages 10\x96", "20 of the book, list them.",
       "10\xe2\x80\x93"
       "20 of"},
      {"dash apart", "The program reads the file it was given and writes it out \x96", "then it stops for good.",
       "out \xe2\x80\x93 then"},
      // "The second part will give you a rough idea of this." in Bulgarian, "idea" hyphenated.
      {"Cyrillic hyphen of TeX fonts",
       "\xc2\xf2\xee\xf0\xe0\xf2\xe0 \xf7\xe0\xf1\xf2 \xf9\xe5 \xe2\xe8 \xe4\xe0\xe4\xe5 "
       "\xe3\xf0\xf3\xe1\xe0 \xef\xf0\xe5\xe4\x7f",
       "\xf1\xf2\xe0\xe2\xe0 \xe7\xe0 \xf2\xee\xe2\xe0.",
       "\xd0\xb3\xd1\x80\xd1\x83\xd0\xb1\xd0\xb0 "
       "\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb4-\xd1\x81\xd1\x82\xd0\xb0\xd0\xb2\xd0\xb0 \xd0\xb7\xd0\xb0",
       true},
  };
  // The code 0xAD reads as a soft hyphen, as LaTeX maps its hyphenation character.
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Soft def "
                          "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <AD> <00AD> endbfchar "
                          "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>";
  const std::string toUnicode = "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream";
  // Cyrillic by glyph names (Windows-1251's letters from 0xC0, but for Yo), as TeX's T2A fonts name
  // them, and no ToUnicode map.
  std::string names = "127 /hyphen.alt 192";
  for (int k = 0; k < 64; ++k)
    names += " /afii" + std::to_string(k < 32 ? 10017 + k + (k >= 6) : 10065 + k - 32 + (k >= 38));
  std::string widths;
  for (int code = 32; code < 256; ++code)
    widths += std::to_string(code < 127 ? kHelvetica[code - 32] : code == 127 ? 333 : 556) + " ";
  const std::string cyrillic =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 255 /Widths [" + widths +
      "] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [" + names + "] >> >>";
  for (const TwoLines& c : cases) {
    SCOPED_TRACE(c.name);
    TypeIntoTwoLines(std::string("dash-source-") + c.name, "(" + Escape(c.first) + ")", "(" + Escape(c.second) + ")",
                     {c.cyrillic ? cyrillic : font, toUnicode}, c.shows);
  }
}

// Korean is written with spaces between its words, as Latin text is: where typing brings the words
// on both sides of a line break to one line, a space parts them (they ran together), and lines laid
// anew break between its words, not inside them. Chinese and Japanese write no spaces: their
// characters on both sides of the break join with nothing between them.
TEST(ParagraphEdits, HangulLinesJoinWithASpaceIdeographsWithout) {
  const TwoLines cases[] = {
      {"Hangul", "\uBB34\uB98E\uC744 \uAD6C\uBD80\uB824 \uBC1C\uC744",
       "\uBAA8\uC73C\uACE0 \uC548\uC7A5 \uC704\uC5D0", "\uAD6C\uBD80\uB824 \uBC1C\uC744 \uBAA8\uC73C\uACE0"},
      {"Hangul after a full stop", "\uC18C\uB9AC\uAC00 \uC5C6\uC5B4\uC84C\uB2E4.",
       "\uBB34\uB987 \uC544\uD649 \uBC88", "\uC5C6\uC5B4\uC84C\uB2E4. \uBB34\uB987 \uC544\uD649"},
      {"Chinese", "\u4E2D\u6587\u6BB5\u843D\u7684\u7B2C\u4E00\u884C\u6587\u5B57",
       "\u7B2C\u4E8C\u884C\u7EE7\u7EED\u5199\u4E00\u4E9B", "\u6587\u5B57\u7B2C\u4E8C"},
  };
  for (const TwoLines& c : cases) {
    SCOPED_TRACE(c.name);
    // A composite font that is not embedded, each character of the lines a code of its own, the
    // space and the full stop narrow.
    std::wstring first = Wide(c.first), second = Wide(c.second);
    std::map<wchar_t, int> codes;
    std::string map, widths;
    auto hex = [&](const std::wstring& line) {
      std::string out = "<";
      char buf[8];
      for (wchar_t ch : line) {
        auto it = codes.find(ch);
        if (it == codes.end()) {
          it = codes.emplace(ch, static_cast<int>(codes.size()) + 1).first;
          std::snprintf(buf, sizeof(buf), "%04X", it->second);
          map += std::string("<") + buf;
          std::snprintf(buf, sizeof(buf), "%04X", static_cast<unsigned>(ch));
          map += std::string("> <") + buf + "> ";
          if (ch == L' ' || ch == L'.') widths += std::to_string(it->second) + " [250] ";
        }
        std::snprintf(buf, sizeof(buf), "%04X", it->second);
        out += buf;
      }
      return out + ">";
    };
    std::string lines[] = {hex(first), hex(second)};
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Lines def "
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
                       std::to_string(codes.size()) + " beginbfchar " + map +
                       "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /NotoSansCJK /Encoding /Identity-H /DescendantFonts [8 0 R] "
        "/ToUnicode 10 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NotoSansCJK /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /DW 1000 /W [" + widths + "] >>",
        "<< /Type /FontDescriptor /FontName /NotoSansCJK /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
        "/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
    TypeIntoTwoLines(std::string("cjk-join-") + c.name, lines[0], lines[1], objects, c.shows);
  }
}

// Word places each word of a line on its own and draws the spaces between them in a font of their
// own, whose space glyph may be twice as wide as the gap the next word is placed at (and may map
// its space to a no-break space); each line ends with such a space. Where typing carries a line's
// last word on to the next line, the word stands the page's gap before that line's first word, not
// the space glyph's width, nor that and a space more.
TEST(ParagraphEdits, ACarriedWordMeetsTheNextLineAtThePagesGap) {
  const double gap = TextWidth(" ", kHelvetica, 12);
  std::string content;
  const char* lines[] = {"Guidance for editors: the quick brown fox jumps over the lazy old dog",
                         "while the grey cat watches from the warm window sill."};
  for (int k = 0; k < 2; ++k) {
    double x = 72;
    std::istringstream words(lines[k]);
    for (std::string w; words >> w;) {
      content += "BT 1 0 0 1 " + Num(x) + " " + Num(700 - 14 * k) + " Tm /F1 12 Tf (" + Escape(w) +
                 ") Tj /F3 12 Tf ( ) Tj ET\n";
      x += TextWidth(w, kHelvetica, 12) + gap;
    }
  }
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /NoBreak def "
                          "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <20> <00A0> endbfchar "
                          "endcmap CMapName currentdict /CMap defineresource pop end end";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
  } cases[] = {
      {"spaces", {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}},
      {"no-break spaces",
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode 8 0 R >>",
        "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("word-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(content + kFooter, "", "", c.objects, "/F3 7 0 R");
    std::string edited;
    TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    if (edited.empty()) continue;
    std::vector<Word> out = Words(edited, 1);
    const Word* dog = WordOf(out, "dog");
    const Word* next = WordOf(out, "while");
    ASSERT_TRUE(dog && next);
    ASSERT_NEAR(dog->box.yMax, next->box.yMax, kPlace) << "the last word went on to the next line";
    EXPECT_NEAR(next->box.xMin - dog->box.xMax, gap, 0.05);
  }
}

// --- the survey of listed pages: the typed word, its neighbours' marks --------------------------

// Smaller words raised or lowered against the word just before them on their line (a superscript,
// a footnote mark, an index), with where they stand from it. Smaller than the page's running text
// too: a word of its size after a logo that reaches lower or higher (TeX's lowered E) is not raised,
// and a justified line laid anew may set it further from the logo.
struct Raised {
  std::string before, text;
  double gap, rise;
};

std::vector<Raised> RaisedWords(const std::vector<Word>& words) {
  std::vector<Raised> out;
  std::vector<double> heights;
  for (const Word& w : words) heights.push_back(w.box.yMax - w.box.yMin);
  if (heights.empty()) return out;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const double running = heights[heights.size() / 2];
  for (const Word& w : words) {
    const Word* left = nullptr;
    double h = w.box.yMax - w.box.yMin;
    if (h >= 0.9 * running) continue;
    for (const Word& v : words) {
      double hv = v.box.yMax - v.box.yMin;
      // The word just before it on its line, which may reach over it (a logo's letters kerned into
      // each other): then their boxes stand mostly side by side, not a line above or below.
      double overlap = std::min(v.box.yMax, w.box.yMax) - std::max(v.box.yMin, w.box.yMin);
      if (&v == &w || v.box.xMin >= w.box.xMin || v.box.xMax >= w.box.xMax || w.box.xMin - v.box.xMax > 0.5 * hv ||
          overlap <= 0 || (v.box.xMax > w.box.xMin + 0.5 && overlap <= 0.5 * std::min(h, hv)))
        continue;
      if (!left || v.box.xMax > left->box.xMax) left = &v;
    }
    if (!left) continue;
    double hv = left->box.yMax - left->box.yMin, rise = left->box.yMax - w.box.yMax;
    // Boxes end at their fonts' descent: a smaller word of another font stands a little apart
    // without being raised.
    if (h < 0.9 * hv && std::fabs(rise) > 0.15 * hv) out.push_back({left->text, w.text, w.box.xMin - left->box.xMax, rise});
  }
  return out;
}

// Raised words of one list the other has not beside the same word, as far from it. A word the other
// list has not at all now begins or ends a line (the lines broke elsewhere): nothing to compare.
std::string Unmatched(const std::vector<Raised>& a, const std::vector<Raised>& b) {
  std::vector<bool> used(b.size());
  std::string out;
  for (const Raised& r : a) {
    if (std::none_of(b.begin(), b.end(), [&](const Raised& o) { return o.text == r.text; })) continue;
    size_t k = 0;
    for (; k < b.size(); ++k)
      if (!used[k] && b[k].before == r.before && b[k].text == r.text && std::fabs(b[k].gap - r.gap) <= kPlace &&
          std::fabs(b[k].rise - r.rise) <= kPlace)
        break;
    if (k < b.size()) used[k] = true;
    else out += "'" + r.text + "' after '" + r.before + "' (gap " + Num(r.gap) + ", rise " + Num(r.rise) + "); ";
  }
  return out;
}

// The survey's reading of raised words: a superscript left behind while its word moved, or moved
// apart from it, is found, at running-text size around it too; a word of running-text size after a
// logo that reaches lower (TeX's E), set further from it by a justified line laid anew, is no
// raised word.
TEST(ParagraphEdits, TheSurveyFindsRaisedWordsLeftBehind) {
  auto page = [](const std::string& name, double wordX, double markX, double afterX, const char* gap) {
    std::string c = TextAt("Made of CSS", 12, wordX, 700);
    c += "BT /F1 7 Tf 1 0 0 1 " + Num(markX) + " 705 Tm (3) Tj ET\n";
    c += TextAt("awesomeness that the page shows on every line of it", 12, afterX, 700);
    // A logo whose E reaches lower, and the word after it.
    c += "BT /F1 12 Tf 1 0 0 1 72 650 Tm (BibT) Tj 1 0 0 1 " + Num(72 + TextWidth("BibT", kHelvetica, 12)) +
         " 646 Tm (E) Tj 1 0 0 1 " + Num(72 + TextWidth("BibTE", kHelvetica, 12)) + " 650 Tm (X) Tj ET\n";
    c += TextAt("versions", 12, 72 + TextWidth(std::string("BibTEX") + gap, kHelvetica, 12), 650);
    for (int k = 0; k < 6; ++k) c += TextAt("Running text of the page, line " + std::to_string(k), 12, 72, 600 - 14 * k);
    return PageFile(name, c);
  };
  const double css = TextWidth("Made of CSS", kHelvetica, 12);
  std::string was = page("raised-was", 72, 72 + css, 72 + css + 8, " ");
  std::vector<Raised> before = RaisedWords(Words(was, 1));
  ASSERT_EQ(before.size(), 1u) << "the 3 only; 'versions' after the logo is no raised word";
  EXPECT_EQ(before[0].text, "3");
  struct Case {
    const char* name;
    double wordX, markX;
    bool fault;
  } cases[] = {{"moved together", 100, 100 + css, false},
               {"mark left behind", 100, 72 + css, true},
               {"mark moved apart", 100, 104 + css, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The justified line set "versions" further from the logo in every case.
    std::string now = page(std::string("raised-") + c.name, c.wordX, c.markX, 72 + css + 40, "   ");
    std::vector<Raised> after = RaisedWords(Words(now, 1));
    std::string left = Unmatched(before, after), come = Unmatched(after, before);
    EXPECT_EQ(left.empty() && come.empty(), !c.fault) << left << " / " << come;
  }
}

// The same typing into the first paragraph of running text of each page a list names (lines
// "file page"), or at a spot the line names, for a survey of real documents; run by hand with the
// list in TOLMARK_TYPING_PAGES and --gtest_also_run_disabled_tests (tools/typing-survey.sh). A line
// may go on, after tabs, with "at=<text>" (type right after the first occurrence of the text, as
// Spot says), "end=<text>" (type where the End key takes the caret from there), "start=<text>" (type
// at the start of the paragraph holding it) and "text=<typed>" (what is typed, "Zebra " unless said). Beyond the untouched words, it looks at the typed word (its
// glyphs one after another along the line, none drawn as the missing glyph) and at what is drawn
// with the paragraph's words (underlines under the same words, raised words beside the same word
// as before); and says how many links and text markups lay over the paragraph's words. A paragraph
// whose text the core keeps (IsTextFixed) must refuse the typing and save the page as it was.
TEST(ParagraphEdits, DISABLED_TypingIntoListedPages) {
  const char* list = std::getenv("TOLMARK_TYPING_PAGES");
  ASSERT_NE(list, nullptr);
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    for (size_t from = 0, tab; from <= line.size(); from = tab + 1) {
      tab = std::min(line.find('\t', from), line.size());
      fields.push_back(line.substr(from, tab - from));
    }
    size_t space = fields[0].rfind(' ');
    if (space == std::string::npos) continue;
    std::string file = fields[0].substr(0, space);
    int page = std::atoi(fields[0].c_str() + space + 1);
    Spot spot;
    std::wstring typed = L"Zebra ";
    for (size_t k = 1; k < fields.size(); ++k) {
      const std::string& f = fields[k];
      if (f.rfind("at=", 0) == 0) {
        spot.at = f.substr(3);
      } else if (f.rfind("end=", 0) == 0) {
        spot.at = f.substr(4);
        spot.where = Spot::kLineEnd;
      } else if (f.rfind("start=", 0) == 0) {
        spot.at = f.substr(6);
        spot.where = Spot::kStart;
      } else if (f.rfind("text=", 0) == 0) {
        typed = Wide(f.substr(5));
      } else {
        ADD_FAILURE() << "unknown step " << f;
      }
    }
    SCOPED_TRACE("survey page " + file + " " + std::to_string(page));
    std::printf("[ survey ] %s %d\n", file.c_str(), page);
    // The page's first paragraph of running text (two lines or more, as pdftotext reads its
    // words), else its first that shows something: running heads and page numbers come first on
    // most pages, and Word writes paragraphs of a lone blank. Or the one that holds the spot.
    int turns = 0;
    std::string prefix;
    {
      Doc doc(file);
      IQndCore_StructAnalyser* a = doc.ok ? doc.Analyse(doc.Page(page - 1)) : nullptr;
      std::map<int, std::vector<Word>> shown;  // the page's words, by the turns that show them
      int chosen = -1;
      for (int i = 0; a && spot.at.empty() && i < a->GetParagraphCount(); ++i) {
        IQndCore_Paragraph* p = a->GetParagraph(i);
        std::string text = ParaText(p);
        if (Collapse(text).empty()) continue;
        int t = UprightTurns(doc.pages.back(), p);
        if (!shown.count(t)) shown[t] = Words(Turned(file, page, t, "survey-choice"), page);
        Box box = ShownBox(doc.pages.back(), p, t);
        std::vector<std::vector<Word>> lines = LinesOfWords(shown[t], Union(box, box, 1));
        size_t words = 0;
        for (const std::vector<Word>& line : lines) words += line.size();
        bool running = lines.size() >= 2 && words >= 8;
        if (chosen < 0 || running) {
          chosen = i;
          prefix = text;
          turns = t;
        }
        if (running) break;
      }
      int after = 0;
      if (IQndCore_Paragraph* p = a && !spot.at.empty() ? ParagraphHolding(a, spot.at, &after) : nullptr) {
        turns = UprightTurns(doc.pages.back(), p);
        const char* where[] = {"after", "end of the line after", "start of the paragraph holding"};
        std::printf("[ survey paragraph ] %s %s: %s\n", where[spot.where], spot.at.c_str(),
                    Collapse(ParaText(p)).substr(0, 100).c_str());
      }
      if (chosen >= 0)
        std::printf("[ survey paragraph ] %d: %s\n", chosen, Collapse(prefix).substr(0, 100).c_str());
      // Text the core keeps as it is (written top to bottom, a grid of letters, right to left, or
      // in glyphs that name no characters): the edit is refused, and the saved page reads and draws
      // as it did.
      IQndCore_Paragraph* p = !a ? nullptr : !spot.at.empty() ? ParagraphHolding(a, spot.at, &after)
                                           : chosen >= 0     ? a->GetParagraph(chosen)
                                                             : nullptr;
      // Or text for which the page has no room: the paragraph's last line stands at the page's foot,
      // no glyph may go past the page's edge, and the typing is refused.
      int why = p ? p->IsTextFixed() : 0;
      bool noRoom = false;
      if (p && !why) {
        int at = spot.at.empty() || spot.where == Spot::kStart ? 0
                 : spot.where == Spot::kLineEnd                ? p->GetLineEnd(after)
                                                               : after;
        // Typed into this reading of the page as the check types (which is saved only where the
        // typing is refused).
        if (spot.at.empty()) {
          IQndCore_Font* font = FontFor(doc.doc, p, typed);
          noRoom = font && !p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0,
                                          nullptr);
        } else {
          int count = p->GetCharCount();
          TypeLikeTheEditor(doc.doc, p, at, typed, L"DejaVu Sans", &noRoom);
          // The letters that went in before the room ran out are typed and checked as any typing.
          size_t went = static_cast<size_t>(std::max(0, p->GetCharCount() - count));
          if (noRoom && went > 0) {
            std::printf("[ survey refused ] no room after %zu letters\n", went);
            typed = typed.substr(0, went);
            noRoom = false;
          }
        }
      }
      if (why || noRoom) {
        if (noRoom) {
          std::printf("[ survey refused ] no room\n");
        } else {
          std::printf("[ survey refused ] %d\n", why);
          EXPECT_EQ(p->InsertText(0, LoadInstalled(doc.doc, L"DejaVu Sans"), 12, 0xFF000000, typed.c_str(), 0, 0, 0,
                                  nullptr),
                    0);
          EXPECT_EQ(p->DeleteRange(0, 1, nullptr), 0);
        }
        ASSERT_TRUE(doc.pages.back()->GenerateContent());
        std::string saved = Temp("survey-refused.pdf");
        ASSERT_TRUE(doc.Save(saved));
        ExpectQpdfClean(saved);
        bool refusedUnchanged = PageText(saved, page) == PageText(file, page) &&
                                DiffOutside(Draw(file, page), Draw(saved, page), Box{-1, -1, -1, -1}) <= kSnapPixels;
        EXPECT_TRUE(refusedUnchanged);
        std::printf("[ survey done ] %s %d\n", file.c_str(), page);
        continue;
      }
    }
    std::string edited;
    int annotsOver = 0;
    TypeAtSpotAndCheck(file, page, prefix, typed, &spot, &edited, &annotsOver);
    if (annotsOver > 0) std::printf("[ survey annots ] %d over the paragraph\n", annotsOver);
    if (!edited.empty()) {
      std::string shownIn = Turned(file, page, turns, "survey-in"), shownOut = Turned(edited, page, turns, "survey-out");
      Traced before = TracePage(shownIn, page), after = TracePage(shownOut, page);
      std::vector<std::string> typedWords = WordsOf(Utf8(typed));
      if (typedWords.empty()) typedWords.push_back("");
      bool typedGlyphsFound;
      std::string faults = TypedGlyphFaults(after, typedWords.front(), &typedGlyphsFound);
      EXPECT_TRUE(typedGlyphsFound) << "no glyphs spell the typed word";
      bool typedGlyphsApart = faults.empty();
      EXPECT_TRUE(typedGlyphsApart) << faults;
      bool noNewNotdef = PaintedNotdefs(after) <= PaintedNotdefs(before);
      EXPECT_TRUE(noNewNotdef) << PaintedNotdefs(after) << " missing glyphs painted, " << PaintedNotdefs(before)
                               << " before";
      std::vector<Word> wordsIn = Words(shownIn, page), wordsOut = Words(shownOut, page);
      // The words typed, and the one typed into, are no words the page underlined.
      std::set<std::string> passOver(typedWords.begin(), typedWords.end());
      passOver.insert(spot.typedWords.begin(), spot.typedWords.end());
      passOver.insert(spot.typedInto.begin(), spot.typedInto.end());
      std::string underlineFaults = UnderlineFaults(before, after, wordsIn, wordsOut, passOver);
      bool underlinesKept = underlineFaults.empty();
      EXPECT_TRUE(underlinesKept) << underlineFaults;
      std::vector<Raised> raisedIn = RaisedWords(wordsIn), raisedOut = RaisedWords(wordsOut);
      std::string left = Unmatched(raisedIn, raisedOut), come = Unmatched(raisedOut, raisedIn);
      bool raisedKept = left.empty() && come.empty();
      EXPECT_TRUE(raisedKept) << "before only: " << left << "\nafter only: " << come;
    }
    std::printf("[ survey done ] %s %d\n", file.c_str(), page);
  }
}

// --- lines laid anew: their alignment, Type 3 text, a blank first line --------------------------

// Typing keeps how the page aligned the paragraph's lines: lines laid anew in a centred title stay
// centred, in right-aligned lines end at their edge, and in justified text reach the edge with
// their spaces widened alike (the typing check holds those to it), where they used to come back
// left-aligned from each line's start. Justified text is known by its lines also where a producer
// ends them up to half a point apart, and where a paragraph of two lines has its first line widened
// to the right edge of the column that the page's other lines end at; ragged lines that end close
// together stay ragged, also within half a point where no line's spaces are set otherwise than the
// last line's (a browser's print), and where lines end together as fixed-pitch code of one length
// does, or lines of the same words placed one by one, their gaps rounded a sixth of a point apart,
// and where as many of its lines end short with the page's spaces as end together (their spaces
// shrunk a little to fit).
TEST(ParagraphEdits, TypingKeepsTheParagraphsAlignment) {
  auto at = [](const std::string& text, double y, int align) {
    double w = TextWidth(text, kHelvetica, 12);
    return TextAt(text, 12, align == 1 ? 306 - w / 2 : align == 2 ? 540 - w : 72, y);
  };
  const char* title[] = {"Creating a Radio Check Box for a Form", "AcroForm Sample of the Year", "Second Edition"};
  // Justified as Word writes it: each word kerned toward the space after it (the lines' last words
  // each by another amount), the space widened by a kern after it, so that the last glyph ends at 360.
  auto word = [&](const std::vector<std::vector<std::string>>& lines, const int* endKerns) {
    std::string out = "BT /F1 12 Tf ";
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<std::string>& words = lines[k];
      double n = static_cast<double>(words.size()), sum = 0;
      for (const std::string& w : words) sum += TextWidth(w, kHelvetica, 12);
      double kern = (360 - 72 - sum - (n - 1) * (TextWidth(" ", kHelvetica, 12) - 0.156)) / ((n - 1) * 0.012);
      out += "1 0 0 1 72 " + Num(700 - 14 * static_cast<double>(k)) + " Tm [";
      for (size_t i = 0; i < words.size(); ++i)
        out += "(" + words[i] + ")" + (i + 1 < words.size() ? "13( )" + Num(-kern) : std::to_string(endKerns[k]) + "( )");
      out += "] TJ ";
    }
    return out + "ET\n";
  };
  const int endKerns[] = {3, 23, 13};
  // Justified as Word writes it when it places each word on its own (every other one kerned toward
  // the space after it, a kern that the next word's place leaves unseen on the page), spaced evenly
  // to end at 360; the last line's words a space apart.
  auto placed = [&](const std::vector<std::vector<std::string>>& lines) {
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<std::string>& words = lines[k];
      double n = static_cast<double>(words.size()), sum = 0, x = 72;
      for (const std::string& w : words) sum += TextWidth(w, kHelvetica, 12);
      double gap = k + 1 < lines.size() ? (360 - 72 - sum) / (n - 1) : TextWidth(" ", kHelvetica, 12);
      for (size_t i = 0; i < words.size(); ++i) {
        out += "BT /F1 12 Tf 1 0 0 1 " + Num(x) + " " + Num(700 - 14 * static_cast<double>(k)) + " Tm " +
               (i % 2 ? "[(" + words[i] + ")30( )] TJ" : "(" + words[i] + ") Tj") + " ET\n";
        x += TextWidth(words[i], kHelvetica, 12) + gap;
      }
    }
    return out;
  };
  // Justified as LibreOffice writes it: the glyph that ends each word widened to the space after it
  // (the space keeps its width; a line that needed little room has its spaces a hair further off),
  // each line but the last ending at its right edge, which are up to half a point apart.
  auto rounded = [&](const std::vector<std::vector<std::string>>& lines, const std::vector<double>& rights) {
    std::string out = "BT /F1 12 Tf ";
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<std::string>& words = lines[k];
      double n = static_cast<double>(words.size()), sum = 0;
      for (const std::string& w : words) sum += TextWidth(w, kHelvetica, 12);
      double space = TextWidth(" ", kHelvetica, 12);
      double widen = k < rights.size() ? (rights[k] - 72 - sum - (n - 1) * space) / (n - 1) : 0;
      out += "1 0 0 1 72 " + Num(700 - 14 * static_cast<double>(k)) + " Tm [";
      for (size_t i = 0; i < words.size(); ++i)
        out += "(" + words[i] + ")" + (i + 1 < words.size() ? Num(-widen / 0.012) + "( )" : "");
      out += "] TJ ";
    }
    return out + "ET\n";
  };
  // Lines set a space apart from 72 (a ragged paragraph), each given a right edge stretched to it by
  // a hair of character spacing, the others (and those given 0) as they come.
  auto ragged = [&](const std::vector<std::string>& lines, const std::vector<double>& rights, double y) {
    std::string out = "BT /F1 12 Tf ";
    for (size_t k = 0; k < lines.size(); ++k) {
      double glyphs = static_cast<double>(lines[k].size());
      double tc = k < rights.size() && rights[k] > 0 ? (rights[k] - 72 - TextWidth(lines[k], kHelvetica, 12)) / glyphs : 0;
      out += Num(tc) + " Tc 1 0 0 1 72 " + Num(y - 14 * static_cast<double>(k)) + " Tm (" + Escape(lines[k]) + ") Tj ";
    }
    return out + "0 Tc ET\n";
  };
  // A paragraph of three lines below, justified to 360: the right edge of the page's column.
  std::string column = JustifiedText(
      {"papers set them, reach one right edge, all but", "the last line of the paragraph, which ends", "short."}, 12, 72,
      650, 360, 14);
  struct Case {
    const char* name;
    int align;    // 0 ragged, 1 centred, 2 right, 3 justified
    int variant;  // 1: centred lines with the space after them, justified text with a short line
                  // within; 2: justified as Word writes it; 3: as Word writes it placing each word;
                  // 4: as LibreOffice writes it; 5: ragged, two lines ending 0.6 pt apart by chance;
                  // 6: two lines above a justified paragraph, the first justified; 7: the same, ragged;
                  // 8: ragged as a browser prints it, the first and third of four lines ending 0.45 pt
                  // apart by chance, every gap between words alike; 9: justified as TeX sets lines
                  // near their natural width, ending together, their gaps a hair wider than the last's;
                  // 10: ragged fixed-pitch code, lines of one length ending together; 11: ragged lines
                  // of the same words, each placed on its own, ending together; 12: ragged, two of five
                  // lines ending together, their spaces shrunk a little to fit, two ending short with
                  // the page's spaces; 13: justified, the first lines of two paragraphs run together
                  // indented, the last ending short
  } cases[] = {{"centred", 1, 0},
               {"centred with the spaces after its lines", 1, 1},
               {"right-aligned", 2, 0},
               {"justified", 3, 0},
               {"justified, a paragraph ends within", 3, 1},
               {"justified by Word", 3, 2},
               {"justified by Word, its words placed one by one", 3, 3},
               {"justified by LibreOffice, its lines ending apart", 3, 4},
               {"ragged, two lines ending close by chance", 0, 5},
               {"justified, two lines in a column", 3, 6},
               {"ragged, two lines, the first ending at the edge of the column", 0, 7},
               {"ragged, two lines ending within half a point by chance, a short one between", 0, 8},
               {"justified, its lines stretched by a hair", 3, 9},
               {"ragged code in a fixed-pitch font, lines of one length", 0, 10},
               {"ragged, the same words placed one by one on every line", 0, 11},
               {"ragged, two of five lines ending together, their spaces shrunk", 0, 12},
               {"justified, two indented first lines", 3, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    if (c.variant == 4) {
      content = rounded({{"Lines", "of", "running", "text", "set", "justified,", "as", "the", "books", "and"},
                         {"the", "papers", "set", "them,", "reach", "one", "right", "edge,", "all", "but", "the"},
                         {"last", "line", "of", "the", "paragraph,", "which", "ends", "short."}},
                        {360, 359.45});
    } else if (c.variant == 5) {
      content = ragged({"A ragged paragraph sets its words a space apart and",
                        "ends each line where the next word no longer fits, and",
                        "two of its lines may end close together by chance."},
                       {360, 359.3}, 700);
    } else if (c.variant == 8) {
      content = ragged({"A browser sets the words of a ragged paragraph apart",
                        "by the same space on every line, and ends it where",
                        "the next word does not fit, so that two of its lines may", "end close together by chance."},
                       {360, 0, 359.65}, 700);
    } else if (c.variant == 9) {
      // Its spaces widened as TeX stretches them, by a third of a point each.
      content = JustifiedText({"Lines of running text that TeX sets justified, as a book",
                               "and papers set them, may need all of their spaces set", "wider by a hair only."},
                              12, 72, 700, 360, 14);
    } else if (c.variant == 10) {
      content = "BT /F3 10 Tf 12 TL 1 0 0 1 72 700 Tm (float m11, float m12, float m13,) Tj "
                "(float m21, float m22, float m23,) ' (float m31, float m32, float m33,) ' (float dx, float dy\\)) ' ET\n";
    } else if (c.variant == 11) {
      // Their gaps a sixth of a point apart, line by line, as a producer rounds where it puts the
      // words; each full line ends at one place.
      const std::vector<std::vector<double>> gaps = {
          {5.09, 5.14, 5.14, 4.96}, {5.17, 5.14, 5.06, 4.96}, {5.14, 5.09, 4.96, 5.14}, {5.17, 5.14}};
      for (size_t k = 0; k < gaps.size(); ++k) {
        double x = 72, y = 700 - 29 * static_cast<double>(k);
        for (size_t i = 0; i <= gaps[k].size(); ++i) {
          content += TextAt("TEST", 24, x, y);
          if (i < gaps[k].size()) x += TextWidth("TEST", kHelvetica, 24) + gaps[k][i];
        }
      }
    } else if (c.variant == 12) {
      content = RaggedEndingTogether();
    } else if (c.variant == 13) {
      const char* lines[] = {"A tag of the format is in fact a macro that", "Most of the programs are now built on the",
                             "common distribution of the sources, and the", "word is used in place of the other."};
      content = "BT /F1 12 Tf ";
      for (int k = 0; k < 4; ++k) {
        std::string text = lines[k];
        double x = k < 2 ? 90 : 72, spaces = static_cast<double>(std::count(text.begin(), text.end(), ' '));
        double tw = k < 3 ? (360 - x - TextWidth(text, kHelvetica, 12)) / spaces : 0;
        content += Num(tw) + " Tw 1 0 0 1 " + Num(x) + " " + Num(700 - 14 * k) + " Tm (" + text + ") Tj ";
      }
      content += "0 Tw ET\n";
    } else if (c.variant == 6) {
      content =
          JustifiedText({"Lines of running text set justified, as books and", "short of it."}, 12, 72, 700, 360, 14) + column;
    } else if (c.variant == 7) {
      content = ragged({"Words set a space apart end this first line at the edge,", "and the last line ends short."}, {360},
                       700) +
                column;
    } else if (c.variant == 3) {
      content = placed({{"Lines", "of", "running", "text", "set", "justified,", "as", "books", "and"},
                        {"papers", "set", "them,", "reach", "one", "right", "edge,", "all", "but"},
                        {"the", "last", "line", "of", "the", "paragraph,", "which", "ends"},
                        {"short", "of", "it."}});
    } else if (c.variant == 2) {
      content = word({{"Lines", "of", "running", "text", "set", "justified,", "as", "books", "and"},
                      {"papers", "set", "them,", "reach", "one", "right", "edge,", "all", "but"},
                      {"the", "last", "line", "of", "the", "paragraph,", "which", "ends"}},
                     endKerns) +
                "BT /F1 12 Tf 1 0 0 1 72 658 Tm (short of it.) Tj ET\n";
    } else if (c.align == 3) {
      content = JustifiedText({"Lines of running text set justified, as books and", "papers set them, reach one right edge, all but",
                               "the last line of the paragraph, which ends short."},
                              12, 72, 700, 360, 14);
      // The next paragraph's first word is too long to have ended the short line: no break there.
      if (c.variant == 1)
        content += JustifiedText({"Notwithstanding that, the lines of the next one", "reach the edge again."}, 12, 72, 658, 360, 14);
    } else {
      for (int k = 0; k < 3; ++k) content += at(title[k] + std::string(c.variant == 1 && k % 2 ? " " : ""), 700 - 16 * k, c.align);
    }
    std::string edited, source = Temp(std::string("aligned-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary)
        << OnePage(content + kFooter, "", "",
                   {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"}, "/F3 7 0 R");
    TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    if (edited.empty() || c.align == 3 || c.align == 0) continue;
    // Every line of the paragraph, laid anew or not, keeps the page's middle or right edge (for lines
    // centred with a space after them, the middles the page's lines show, from one to the other).
    auto edges = [&](const std::string& path) {
      std::map<long, std::pair<double, double>> lines;  // by baseline: the first word's start, the last's end
      for (const Word& w : Words(path, 1)) {
        if (w.box.yMax > 792 - 60) continue;  // the footer
        auto it = lines.emplace(std::lround(w.box.yMax * 100), std::make_pair(w.box.xMin, w.box.xMax)).first;
        it->second.first = std::min(it->second.first, w.box.xMin);
        it->second.second = std::max(it->second.second, w.box.xMax);
      }
      std::vector<double> out;
      for (const auto& l : lines) out.push_back(c.align == 1 ? (l.second.first + l.second.second) / 2 : l.second.second);
      return out;
    };
    std::vector<double> was = edges(source), now = edges(edited);
    EXPECT_GE(now.size(), 3u);
    double lo = *std::min_element(was.begin(), was.end()), hi = *std::max_element(was.begin(), was.end());
    for (double edge : now) {
      EXPECT_TRUE(edge >= lo - kPlace && edge <= hi + kPlace) << Num(edge) << " not within " << Num(lo) << " to " << Num(hi);
    }
  }
}

// A page drawn in a Type 3 font whose glyphs are drawn in units of an eighth of a point (its matrix
// takes them as they are, flipped; the text matrix scales by an eighth and flips back, as Distiller
// writes dvips's fonts): its lines make one paragraph, its size is the size its letters show
// (capitals 7 pt tall: 10 pt), and typed text comes out at that size.
TEST(ParagraphEdits, Type3TextGroupsAndTakesTypedText) {
  // Letters as boxes: capitals and ascenders 56 units tall, x-height 40, descenders to -16; each
  // code from 32 on names its glyph.
  std::string differences, procs, widths;
  std::vector<std::string> objects;
  for (int code = 32; code <= 122; ++code) {
    char ch = static_cast<char>(code);
    bool letter = std::isalpha(static_cast<unsigned char>(ch)) != 0;
    if (!letter && ch != ' ' && ch != '.' && ch != ',') {
      widths += "0 ";
      continue;
    }
    std::string name = ch == ' ' ? "space" : ch == '.' ? "period" : ch == ',' ? "comma" : std::string(1, ch);
    int w = ch == ' ' ? 24 : letter ? 48 : 20;
    int top = std::isupper(static_cast<unsigned char>(ch)) || std::strchr("bdfhklt", ch) ? 56 : letter ? 40 : 8;
    int bottom = std::strchr("gjpqy,", ch) ? -16 : 0;
    std::string proc = std::to_string(w) + " 0 0 " + std::to_string(bottom) + " " + std::to_string(w) + " " +
                       std::to_string(top) + " d1";
    if (ch != ' ')
      proc += " 4 " + std::to_string(bottom) + " " + std::to_string(w - 8) + " " + std::to_string(top - bottom) + " re f";
    differences += std::to_string(code) + " /" + name + " ";
    procs += "/" + name + " " + std::to_string(9 + objects.size()) + " 0 R ";
    objects.push_back("<< /Length " + std::to_string(proc.size()) + " >>\nstream\n" + proc + "\nendstream");
    widths += std::to_string(w) + " ";
  }
  std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 -16 48 56] /FontMatrix [1 0 0 -1 0 0] /CharProcs 8 0 R "
                     "/Encoding << /Type /Encoding /Differences [" + differences + "] >> /FirstChar 32 /LastChar 122 "
                     "/Widths [" + widths + "] /Resources << >> >>";
  const char* lines[] = {"The quick brown fox jumps over the lazy dog while", "the grey cat watches from the window sill",
                         "of a house, and nobody says a word."};
  std::string content = "BT /T3 1 Tf 0.125 0 0 -0.125 72 700 Tm ";
  for (int k = 0; k < 3; ++k) content += std::string(k ? "0 112 Td " : "") + "(" + lines[k] + ") Tj ";
  content += "ET\n" + std::string(kFooter);
  std::vector<std::string> more = {font, "<< " + procs + ">>"};
  more.insert(more.end(), objects.begin(), objects.end());
  std::string source = Temp("type3.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "", more, "/T3 7 0 R");
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
    IQndCore_Paragraph* p = FindParagraph(a, "The quick");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Collapse(ParaText(p)), Collapse(std::string(lines[0]) + " " + lines[1] + " " + lines[2]));
    EXPECT_NEAR(p->GetFontSizeAt(0), 10, 1);
  }
  std::string edited;
  TypeAtStartAndCheck(source, 1, "The quick", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  // The typed word as pdftotext boxes it: about as tall as a 10 pt font's glyphs, as wide as five
  // of its letters.
  std::vector<Word> words = Words(edited, 1);
  auto typed = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Zebra"; });
  ASSERT_NE(typed, words.end());
  EXPECT_NEAR(typed->box.yMax - typed->box.yMin, 11, 3);
  EXPECT_GT(typed->box.xMax - typed->box.xMin, 20);
  EXPECT_LT(typed->box.xMax - typed->box.xMin, 40);
}

// Where the typing check reads lines as pages draw them. Typing into a paragraph whose first line
// the page drew as a lone blank (Word's empty paragraph at the top of a framed block) puts the typed
// word on that line and moves nothing.
TEST(ParagraphEdits, TypingIntoABlankFirstLine) {
  std::string content = "BT /F1 11 Tf 1 0 0 1 72 712.6 Tm ( ) Tj ET\n";
  const char* lines[] = {"Guidance for editors: the quick brown fox jumps over the lazy",
                         "dog while the grey cat watches from the window sill of a",
                         "house, and nobody says a word about it."};
  for (int k = 0; k < 3; ++k)
    content += "BT /F1 11 Tf 1 0 0 1 72 " + Num(700 - 12.6 * k) + " Tm (" + lines[k] + ") Tj ET\n";
  std::string source = PageFile("blank-first-line", content);
  std::string edited;
  TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  std::vector<Word> words = Words(edited, 1);
  const Word* typed = WordOf(words, "Zebra");
  ASSERT_NE(typed, nullptr);
  EXPECT_NEAR(typed->box.xMin, 72, kPlace);
  EXPECT_LT(typed->box.yMax, 792 - 700 - 8) << "not on the blank line";
}

// Spaces typed where a line breaks end the line before: the next line begins at the paragraph's
// left edge, and the spaces stay in the text. Typed a character at a time, as the editor types:
// - "after the end, wrapping": " ZEBRA gnu" after "go?" ending the paragraph's longest line: ZEBRA
//   begins a new line; "two spaces after the end": "  ZEBRA gnu" likewise;
// - "a space at a line's start": a space before the first word of the second line moves no word;
// - "after the end, with room": "! ZEBRA" after "go?" ending a short line continues that line;
// - "at the paragraph's start": a space typed before its first word is the user's indent, kept;
// - "underlined, after the end": " ZEBRA gnu" underlined as it is typed: the typed words are
//   underlined, and the space that ends the line before is not (no rule after "go?").
// Words the typing does not move keep their places (all of them but in the paragraph's start case).
TEST(ParagraphEdits, TypedSpacesAtALineBreakEndTheLineBefore) {
  const char* full[] = {"Guidance for editors: the quick brown fox jumps over the", "lazy dog while the grey cat watches",
                        "from the window sill of a house, nobody asks where to go?"};
  const char* room[] = {"A second paragraph of two lines starts after a gap and", "ends short of its edge. Where to go?"};
  std::string content;
  for (int k = 0; k < 3; ++k) content += TextAt(full[k], 12, 72, 700 - 14 * k);
  for (int k = 0; k < 2; ++k) content += TextAt(room[k], 12, 72, 620 - 14 * k);
  std::string source = PageFile("spaces-at-breaks", content);
  const double space = TextWidth(" ", kHelvetica, 12);
  struct Case {
    const char* name;
    const char* paragraph;
    const char* before;  // typed before the first word that begins so (null: at the paragraph's end)
    std::wstring typed;
    const char* text;    // the paragraph's text then holds this
    // A typed word, where it must begin (at x, or a space after the word it follows), and a word
    // on its line (null: it begins a line below the paragraph's last).
    const char* word;
    double x;
    const char* follows;
    const char* sameLine;
    int decoration = 0;  // 1: typed underlined
  };
  const Case cases[] = {
      {"after the end, wrapping", "Guidance", nullptr, L" ZEBRA gnu", "go? ZEBRA gnu", "ZEBRA", 72, nullptr, nullptr},
      {"two spaces after the end", "Guidance", nullptr, L"  ZEBRA gnu", "go?  ZEBRA gnu", "ZEBRA", 72, nullptr, nullptr},
      {"a space at a line's start", "Guidance", "lazy dog", L" ", "the  lazy", nullptr, 0, nullptr, nullptr},
      {"after the end, with room", "A second", nullptr, L"! ZEBRA", "go?! ZEBRA", "ZEBRA", 0, "go?!", "go?!"},
      {"at the paragraph's start", "Guidance", "Guidance", L" ZEBRA ", " ZEBRA Guidance", "ZEBRA", 72 + space, nullptr,
       "Guidance"},
      {"underlined, after the end", "Guidance", nullptr, L" ZEBRA gnu", "go? ZEBRA gnu", "ZEBRA", 72, nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = Temp("spaces-at-breaks-typed.pdf");
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), c.paragraph);
      ASSERT_NE(p, nullptr);
      int at = c.before ? Find(p, c.before) : p->GetCharCount() - 1;
      ASSERT_GE(at, 0);
      for (wchar_t ch : c.typed) {
        IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
        wchar_t one[2] = {ch, 0};
        EXPECT_TRUE(p->InsertText(at, p->GetFontAt(at), 12, 0xFF000000, one, 0, c.decoration, 0, item));
        item->Release();
        at = p->GetCaretPos();
      }
      EXPECT_NE(ParaText(p).find(c.text), std::string::npos) << ParaText(p);
      ASSERT_TRUE(page->GenerateContent());
      ASSERT_TRUE(doc.Save(edited));
    }
    ExpectQpdfClean(edited);
    std::vector<Word> in = Words(source, 1), out = Words(edited, 1);
    if (c.word) {
      const Word* typed = WordOf(out, c.word);
      ASSERT_NE(typed, nullptr);
      if (c.follows) {
        const Word* before = WordOf(out, c.follows);
        ASSERT_NE(before, nullptr);
        EXPECT_NEAR(typed->box.xMin, before->box.xMax + space, 0.5);
      } else {
        EXPECT_NEAR(typed->box.xMin, c.x, kPlace);
      }
      if (c.sameLine) {
        const Word* other = WordOf(out, c.sameLine);
        ASSERT_NE(other, nullptr);
        EXPECT_NEAR(typed->box.yMax, other->box.yMax, kPlace) << "not on the line of " << c.sameLine;
      } else {
        EXPECT_GT(typed->box.yMin, WordOf(in, "go?")->box.yMax) << "not on a line of its own";
      }
    }
    if (c.decoration) {
      // Rules under the typed words, from the first to the last, and none after "go?" on its line.
      const Word *go = WordOf(out, "go?"), *zebra = WordOf(out, "ZEBRA"), *gnu = WordOf(out, "gnu");
      ASSERT_TRUE(go && zebra && gnu);
      double from = 1e9, to = -1e9;
      for (const Box& r : TracePage(edited, 1).rules) {
        if (r.yMin > go->box.yMax - 4 && r.yMin < go->box.yMax + 2) {
          ADD_FAILURE() << "a rule on the line of go? from " << r.xMin << " to " << r.xMax;
        }
        if (r.yMin > zebra->box.yMax - 4 && r.yMin < zebra->box.yMax + 2) {
          from = std::min(from, r.xMin);
          to = std::max(to, r.xMax);
        }
      }
      EXPECT_NEAR(from, zebra->box.xMin, 0.5);
      EXPECT_NEAR(to, gnu->box.xMax, 0.5);
    }
    if (c.before && std::string(c.before) == c.paragraph) continue;
    // Every word of the page that was there stays where it was.
    for (const Word& w : in) {
      auto same = [&](const Word& o) {
        return (o.text == w.text || o.text == w.text + "!") && std::fabs(o.box.xMin - w.box.xMin) <= kPlace &&
               std::fabs(o.box.yMax - w.box.yMax) <= kPlace;
      };
      EXPECT_TRUE(std::any_of(out.begin(), out.end(), same)) << w.text << " at " << w.box.xMin << ", " << w.box.yMax
                                                              << " moved";
    }
  }
}

// --- runs placed after runs ---------------------------------------------------------------------

// A composite font as browsers write them (Identity-H, a ToUnicode map, object 9 of the page's
// file), not embedded: codes are the characters' own values, and widths have fractions of a
// thousandth (a program of 2048 units to the em), here the widths given less or more a fraction.
// The font's object and its descendant's (numbered descendant).
std::vector<std::string> BrowserFont(const std::string& base, const int* widths, int descendant) {
  std::string w;
  char buf[32];
  for (int i = 0; i < 95; ++i) {
    std::snprintf(buf, sizeof(buf), "%.5f ", widths[i] + (i % 2 ? 0.15234 : -0.16797));
    w += buf;
  }
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" +
              std::to_string(descendant) + " 0 R] /ToUnicode 9 0 R >>",
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [32 [" + w + "]] >>"};
}

// Text in such a font: each character's value as a code of two bytes.
std::string Codes(const std::string& text) {
  std::string out = "<";
  char buf[8];
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof(buf), "%04X", c);
    out += buf;
  }
  return out + ">";
}

// Runs placed where the run before them ends, as browsers write lines that mix fonts: a bold run
// within a line, a space marked as a no-break one between runs, a run placed by a move from the
// line's start. Where each lands is summed from the widths of the fonts' glyphs, fractions
// included: an untouched run after another comes back where every reader puts it, in the edited
// paragraph (words keep their places along their lines) and outside it (a heading's title after
// its number, a line's last run). Whole widths put them up to a quarter of a point early.
TEST(ParagraphEdits, RunsAfterRunsStandWhereTheirWidthsPutThem) {
  const std::string space = "/Span << /ActualText <FEFF00A0> >> BDC " + Codes(" ") + " Tj EMC ";
  std::string content =
      "BT /F3 12 Tf 1 0 0 1 72 700 Tm " + Codes("Guidance for editors: the quick brown fox jumps over the lazy") +
      " Tj ET\nBT /F3 12 Tf 1 0 0 1 72 686 Tm " + Codes("while the grey cat ") + " Tj /F4 12 Tf " + Codes("watches") +
      " Tj /F3 12 Tf " + space + Codes("from the warm window sill of") + " Tj ET\nBT /F3 12 Tf 1 0 0 1 72 672 Tm " +
      Codes("a house.") + " Tj ET\nBT /F4 17 Tf 1 0 0 1 72 630 Tm " + Codes("6.2.1.") + " Tj " + space +
      Codes("Initialization") + " Tj ET\n";
  std::string lead = "For any work with apt, the list of packages needs";
  content += "BT /F3 12 Tf 1 0 0 1 72 600 Tm " + Codes("For any work with ") + " Tj /F4 12 Tf " + Codes("apt") +
             " Tj /F3 12 Tf " + Codes(", the list of packages needs") + " Tj " +
             Num(TextWidth(lead, kHelveticaBold, 12) + 6) + " 0 Td " + Codes("to be updated through the") + " Tj " +
             space + Codes("single command apt update.") + " Tj ET\n";
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> "
      "<FFFF> endcodespacerange 1 beginbfrange <0020> <007E> <0020> endbfrange endcmap CMapName currentdict /CMap "
      "defineresource pop end end";
  std::vector<std::string> objects = BrowserFont("LiberationSans", kHelvetica, 8);  // 7, 8
  objects.push_back("<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream");
  for (const std::string& o : BrowserFont("LiberationSans-Bold", kHelveticaBold, 11)) objects.push_back(o);  // 10, 11
  std::string source = Temp("runs-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content + kFooter, "", "", objects, "/F3 7 0 R /F4 10 0 R");
  TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ");
}

// Monospaced lines as xdvipdfmx writes them: a composite font of fixed pitch (cells 600 units wide)
// that has no space, the words set a cell apart by moves. A space typed with the paragraph's own
// font, which cannot show it, takes the font's cell, as the page's spaces do (it came out a quarter
// of the size: "Zebra+ Indice").
TEST(ParagraphEdits, ATypedSpaceInMonospacedTextTakesTheCell) {
  auto line = [](double y, const std::string& text) {
    std::string out = "BT /F3 12 Tf 1 0 0 1 72 " + Num(y) + " Tm [";
    std::istringstream words(text);
    for (std::string w; words >> w;) out += (out.back() == '[' ? "" : " -600 ") + Codes(w);
    return out + "] TJ ET\n";
  };
  std::string content = line(700, "+ Indice de Masse Corporelle") + line(686, "- Indice de Matiere et de Composition");
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> "
      "<FFFF> endcodespacerange 1 beginbfrange <0021> <007E> <0021> endbfrange endcmap CMapName currentdict /CMap "
      "defineresource pop end end";
  std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSansMono /Encoding /Identity-H /DescendantFonts [8 0 R] "
      "/ToUnicode 9 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSansMono /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 10 0 R /DW 600 /W [33 126 600] >>",
      "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream",
      "<< /Type /FontDescriptor /FontName /DejaVuSansMono /Flags 33 /FontBBox [-558 -375 718 1042] /ItalicAngle 0 "
      "/Ascent 760 /Descent -240 /CapHeight 729 /StemV 80 >>"};
  std::string source = Temp("monospaced.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content + kFooter, "", "", objects, "/F3 7 0 R");
  std::string edited;
  TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited,
                      [](IQndCore_Document*, IQndCore_Paragraph* p, const std::wstring& typed) {
                        ASSERT_TRUE(p->InsertText(0, p->GetFontAt(0), 12, 0xFF000000, typed.c_str(), 0, 0, 0, nullptr));
                      });
  ASSERT_FALSE(edited.empty());
  std::vector<Word> out = Words(edited, 1);
  const Word *typed = WordOf(out, "Zebra"), *plus = WordOf(out, "+");
  ASSERT_TRUE(typed && plus);
  EXPECT_NEAR(typed->box.xMax - typed->box.xMin, 5 * 7.2, 0.05);
  EXPECT_NEAR(plus->box.xMin - typed->box.xMax, 7.2, 0.05) << "one cell";
}

// --- what a grown paragraph pushes down ------------------------------------------------------

// A line of Helvetica at 12 from the margin, its spaces widened so that it ends at right (justified).
std::string JustifiedLine(double y, const std::string& text, double right) {
  double spaces = static_cast<double>(std::count(text.begin(), text.end(), ' '));
  double tw = (right - 72 - TextWidth(text, kHelvetica, 12)) / spaces;
  return "q BT /F1 12 Tf " + Num(tw) + " Tw 1 0 0 1 72 " + Num(y) + " Tm (" + Escape(text) + ") Tj ET Q\n";
}

// Everything the page shows below the baseline at y = from (page y upwards), words and rules: down to
// lowest (page y) it moves down by one amount, the anchor word's, and below that nothing moves; with
// no anchor nothing moves at all.
void ExpectPushedAsOne(const std::string& source, const std::string& edited, double from, const char* anchor,
                       double lowest) {
  std::vector<Word> in = Words(source, 1), out = Words(edited, 1);
  double by = 0;
  if (anchor) {
    const Word *was = WordOf(in, anchor), *now = WordOf(out, anchor);
    ASSERT_TRUE(was && now) << anchor;
    by = now->box.yMax - was->box.yMax;
    EXPECT_GT(by, 1) << "nothing pushed";
    // By whole points, so that what moves keeps its place in the pixel grid (a line's pitch of 13.8
    // points is pushed by 14).
    EXPECT_NEAR(by, std::round(by), 0.01) << "pushed by a part of a point";
  }
  // Where a thing lying at shown y goes: down by the push within the pushed stretch.
  auto expected = [&](double y) { return anchor && y < 792 - lowest ? y + by : y; };
  int words = 0;
  for (const Word& w : in) {
    if (w.box.yMax < 792 - from + 4) continue;
    ++words;
    double y = expected(w.box.yMax);
    bool found = std::any_of(out.begin(), out.end(), [&](const Word& o) {
      return o.text == w.text && std::fabs(o.box.xMin - w.box.xMin) <= kPlace && std::fabs(o.box.xMax - w.box.xMax) <= kPlace &&
             std::fabs(o.box.yMax - y) <= kPlace;
    });
    EXPECT_TRUE(found) << "'" << w.text << "' at " << Num(w.box.xMin) << ", " << Num(w.box.yMax) << " is not at "
                       << Num(y);
  }
  EXPECT_GE(words, 5);
  std::vector<Box> rulesIn = TracePage(source, 1).rules, rulesOut = TracePage(edited, 1).rules;
  for (const Box& r : rulesIn) {
    if (r.yMax < 792 - from + 4) continue;
    double y = expected(r.yMin);
    bool found = std::any_of(rulesOut.begin(), rulesOut.end(), [&](const Box& o) {
      return std::fabs(o.xMin - r.xMin) <= kPlace && std::fabs(o.xMax - r.xMax) <= kPlace && std::fabs(o.yMin - y) <= kPlace;
    });
    EXPECT_TRUE(found) << "a rule from " << Num(r.xMin) << " to " << Num(r.xMax) << " at " << Num(r.yMin)
                       << " is not at " << Num(y);
  }
}

// A paragraph that grows by a line pushes what lies below it down, everything by one amount, and
// what is drawn together moves together or not at all:
// - "heading, lines and a table": the paragraph's first line ends short of a numbered line and two
//   justified lines that belong to it (after a line break): the word typing carries past the break
//   takes a new line, and the lines after it move down together, as a table below them does
//   (its header, its rule and both columns, which pushing the left column alone wrote over the
//   right one); they used to take each other's lines, each moved by another amount;
// - "line break before a line begun in another face": the word carried past a paragraph's end
//   stands on the next line's band, though a capital a tenth of a point smaller begins that line;
// - "figure": a label in a box among the wires and grid of a figure grows a line; the figure cannot
//   move without the part beside the label, so nothing moves (pushing the lower part used to part
//   the grid and labels from the wires).
TEST(ParagraphEdits, WhatAGrownParagraphPushesMovesAsOne) {
  std::string first = "Guidance for editors: the quick brown fox jumps over the lazy old dog";
  // The lines after the heading end a little further right than the first, so that the first ends
  // short of the heading's number (a line break) yet the typed word carries its last word.
  double right = 72 + TextWidth(first, kHelvetica, 12) + 28;
  std::string table = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (" + first + ") Tj ET\n" +
                      "BT /F1 12 Tf 1 0 0 1 72 684 Tm (1.3 Structure of the model) Tj ET\n" +
                      JustifiedLine(670, "while the grey cat watches from the warm window sill of a house", right) +
                      JustifiedLine(656, "and nobody says a single word about the weather or the garden", right) +
                      "BT /F1 12 Tf 1 0 0 1 72 642 Tm (Nothing else follows here.) Tj ET\n";
  // The table: a header of two cells over a rule, then rows of a cell in each column.
  double column = 150 + TextWidth("Object of the model", kHelvetica, 12) + 10;
  table += "BT /F1 12 Tf 1 0 0 1 150 616 Tm (Object of the model) Tj 1 0 0 1 " + Num(column) +
           " 616 Tm (Member of the array) Tj ET\n0 g 150 611.25 " +
           Num(column + TextWidth("Member of the array", kHelvetica, 12) - 150) + " 0.5 re f\n";
  const char* rows[][2] = {{"Set", "Elementary plain set"}, {"Parameter", "Number or symbol"}, {"Variable", "Elementary variable"}};
  for (int k = 0; k < 3; ++k)
    table += "BT /F1 12 Tf 1 0 0 1 150 " + Num(600 - 14 * k) + " Tm (" + rows[k][0] + ") Tj ET\nBT /F1 12 Tf 1 0 0 1 " +
             Num(column) + " " + Num(600 - 14 * k) + " Tm (" + rows[k][1] + ") Tj ET\n";
  // The figure: a light grid, a label in a box, wires from it and from another box below to a wire
  // running down beside both.
  std::string figure = "q 0.9 G 0.3 w";
  for (int k = 0; k <= 16; ++k) figure += " 60 " + Num(551 + 6 * k) + " m 260 " + Num(551 + 6 * k) + " l S";
  figure += " Q\nq 0 G 0.8 w 72 598 100 42 re S 72 560 100 30 re S 200 650 m 200 550 l S 172 620 m 200 620 l S "
            "172 575 m 200 575 l S Q\n";
  const char* labels[][2] = {{"630", "12 V SOURCE"}, {"621", "TO FM TUNER"}, {"612", "SOURCE SWITCH"},
                             {"580", "12.7 V SOURCE"}, {"571", "TO MULTIPLEX"}};
  for (const auto& l : labels) figure += "BT /F1 8 Tf 1 0 0 1 78 " + std::string(l[0]) + " Tm (" + l[1] + ") Tj ET\n";
  figure += "BT /F1 6 Tf 1 0 0 1 176 622 Tm (WHT) Tj 1 0 0 1 176 577 Tm (RED) Tj ET\n";
  // The first line ends a paragraph short of the next line, which a capital in another face, a
  // tenth of a point smaller, begins (as TeX sets a paragraph's first letter in its own font).
  std::string faces = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (" + first + ") Tj ET\nBT /F2 11.9 Tf 1 0 0 1 72 686.2 Tm (A) Tj ET\n" +
                      "BT /F1 12 Tf 1 0 0 1 " + Num(72 + TextWidth("A", kHelveticaBold, 11.9)) +
                      " 686.2 Tm ( grey cat watches from the warm window sill of a house and a garden) Tj ET\n" +
                      JustifiedLine(672.4, "and nobody says a single word about the weather or the garden", right) +
                      "BT /F1 12 Tf 1 0 0 1 72 658.6 Tm (Nothing else follows here.) Tj ET\n";
  // Full lines 13.8 points apart over a note in small print: the line the typed word adds pushes
  // the note down by whole points, not by a part of one.
  std::string pitch = JustifiedLine(700, first, right) +
                      JustifiedLine(686.2, "while the grey cat watches from the warm window sill of a house", right) +
                      JustifiedLine(672.4, "and nobody says a single word about the weather or the garden", right) +
                      "BT /F1 7 Tf 1 0 0 1 72 653 Tm (Below the paragraph stands a note in small print.) Tj ET\n";
  struct Case {
    const char* name;
    std::string content;
    const char* prefix;
    double from;         // the baseline below which the page is checked (the paragraph's last line
                         // that keeps its words, or whose words went on)
    const char* anchor;  // a word that moves with the rest (none: nothing moves)
    double lowest;       // a page y below all that moves and above what does not
  } cases[] = {
      {"heading, lines and a table", table, "Guidance", 700, "Structure", 565},
      {"figure", figure, "12 V", 612, nullptr, 0},
      {"line break before a line begun in another face", faces, "Guidance", 700, "grey", 640},
      {"lines 13.8 points apart", pitch, "Guidance", 672.4, "Below", 620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("push-source-") + c.name, c.content);
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    if (edited.empty()) continue;
    ExpectPushedAsOne(source, edited, c.from, c.anchor, c.lowest);
  }
}

// What a grown paragraph pushes is found among the things near each moved one: typing above n and
// 16n small rules, most of them pushed, takes about sixteen times as long, not 256 (each thing was
// looked at against every one moved: 0.25 s for 8,000 rules, 4 s for 32,000). Timed in processor
// time, best of three, and bounded far from both: on a busy machine the larger set alone, out of
// the caches, took up to sixteen times the smaller one's wall time four times its size.
TEST(ParagraphEdits, PushingManyThingsTakesTimeInProportion) {
  auto processorSeconds = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  auto typing = [&](int n) {
    std::string content =
        "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Guidance for editors: the quick brown fox jumps over the lazy old dog) Tj ET\n"
        "BT /F1 12 Tf 1 0 0 1 72 686 Tm (while the grey cat watches from the warm window sill of a house and a) Tj ET\n";
    // Rows of short rules, each row close enough below the one before to be pushed with it.
    const int columns = std::min(100, n / 80), rows = n / columns;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) content += Num(72 + c * 4.6) + " " + Num(670 - r * (600.0 / rows)) + " 3 0.3 re f\n";
    std::string source = Temp("push-many-" + std::to_string(n) + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      Doc doc(source);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), "Guidance");
      if (!p) return -1.0;
      IQndCore_Font* font = p->GetFontAt(1);
      double start = processorSeconds();
      for (int k = 0; k < 6; ++k) {
        const wchar_t typed[2] = {L"Zebra "[k], 0};
        if (!p->InsertText(k, font, 12, 0xFF000000, typed, 0, 0, 0, nullptr)) return -1.0;
      }
      best = std::min(best, processorSeconds() - start);
      // The last row moved down with the paragraph's new line (its first rule, under the paragraph).
      QndCore_FloatRect box;
      page->GetObject(page->GetObjectCount() - columns)->GetBBox(&box);
      EXPECT_LT(box.top, 670 - (rows - 1) * (600.0 / rows) - 1) << n;
    }
    return best;
  };
  double small = typing(2000), large = typing(32000);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  EXPECT_LT(large, 64 * std::max(small, 0.005)) << Num(small) << " s for 2,000 rules, " << Num(large) << " s for 32,000";
}

}  // namespace

}  // namespace edit_test
