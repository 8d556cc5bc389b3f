// The core's annotations: every type the editor makes, made through the core on a page of text,
// saved, read back by the core and by qpdf (testing/pdf_annots.py), and drawn by pdftoppm and
// mutool as the core draws it; annotations without an appearance drawn as pdftoppm draws them,
// with the file left as it was; damaged /Annots lists; the XML form with untrusted elements; and
// the geometry operations (identity across removal, moves, scaling, hit tests, erasing). Native
// only: the outside tools run beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../render/render_support.h"
#include "annot/QndAnnotImpl.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

using core_test::Owned;

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_annot", name); }
std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Shell(const std::string& command, int* status = nullptr) {
  int ignored;
  return tolmark::test::RunTool(command, status ? status : &ignored, true);
}

// pdf_annots.py's lines of a file as a map from "page.index./Key" to the value.
std::map<std::string, std::string> AnnotFacts(const std::string& path) {
  std::map<std::string, std::string> facts;
  std::istringstream in(Shell("/usr/bin/python3 " + Quote(tolmark::test::SourcePath("testing/pdf_annots.py")) + " " + Quote(path)));
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
  }
  return facts;
}

std::vector<float> Floats(const std::string& text) {
  std::vector<float> v;
  std::istringstream in(text);
  for (float f; in >> f;) v.push_back(f);
  return v;
}

bool Near(float a, float b, float tolerance = 0.01f) { return std::fabs(a - b) <= tolerance; }

class AnnotTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override {
    for (IQndCore_Page* page : pages_) page->Release();
    for (IQndCore_AnnotList* list : lists_) list->Release();
    for (IQndCore_Document* doc : docs_) DERIR_ReleaseDocument(doc);
    PDF_UnLoadSDK();
  }
  IQndCore_Document* Open(const std::string& path) {
    IQndCore_Document* doc = DERIR_NewDocument();
    docs_.push_back(doc);
    EXPECT_EQ(doc->Load(Wide(path).c_str(), 0), QNDCORE_LOAD_OK) << path;
    return doc;
  }
  IQndCore_Page* Page(IQndCore_Document* doc, int index) {
    IQndCore_Page* page = doc->GetPage(index);
    if (page) pages_.push_back(page);
    return page;
  }
  IQndCore_AnnotList* List(IQndCore_Document* doc, int index) {
    IQndCore_Page* page = Page(doc, index);
    IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
    if (list) lists_.push_back(list);
    return list;
  }
  static std::string Save(IQndCore_Document* doc, const std::string& name) {
    std::string path = Data("out-" + name);
    std::remove(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    EXPECT_EQ(creator->Attach(doc, 12), 1);
    EXPECT_NE(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 0);
    creator->Release();
    int status;
    std::string report = Shell("qpdf --check " + Quote(path), &status);
    EXPECT_EQ(status, 0) << report;
    return path;
  }
  // The page drawn by the core (content and annotations) and by pdftoppm at the resolution agree;
  // both pictures go to *drawn when asked for.
  struct Drawn {
    render_test::Picture ours, pdftoppm;
  };
  static void ExpectDrawnAsPdftoppm(const std::string& path, int index, double dpi, Drawn* drawn = nullptr) {
    render_test::Document doc(path);
    ASSERT_TRUE(doc.Ok());
    Owned<qndcore::Page> page = doc.Page(index);
    int w, h;
    render_test::PixelSize(page.get(), dpi, &w, &h);
    render_test::Picture ours = render_test::Render(page.get(), w, h), reference;
    ASSERT_TRUE(render_test::Pdftoppm(path, index, w, h, false, &reference));
    render_test::Difference d = render_test::Compare(ours, reference, render_test::BlockFor(dpi));
    if (!render_test::WithinBounds(d)) {
      // Both pictures beside the test's files, to look at.
      std::string base = path + "-" + std::to_string(index) + "-" + std::to_string(static_cast<int>(dpi));
      for (auto& [picture, name] : {std::make_pair(&ours, "ours"), std::make_pair(&reference, "pdftoppm")}) {
        std::FILE* f = std::fopen((base + "-" + name + ".ppm").c_str(), "wb");
        if (!f) continue;
        std::fprintf(f, "P6 %d %d 255\n", picture->width, picture->height);
        std::fwrite(picture->rgb.data(), 1, picture->rgb.size(), f);
        std::fclose(f);
      }
    }
    EXPECT_TRUE(render_test::WithinBounds(d)) << path << " at " << dpi << " dpi: worst block " << d.worst << " at ("
                                              << d.worstX << ", " << d.worstY << "), " << d.over << " of "
                                              << d.blocks << " over 32";
    qndcore::DropAnnotStore(doc.Doc());
    if (drawn) *drawn = {std::move(ours), std::move(reference)};
  }

  std::vector<IQndCore_Document*> docs_;
  std::vector<IQndCore_Page*> pages_;
  std::vector<IQndCore_AnnotList*> lists_;
};

// Quadrilaterals over a line of the page's text, in the order readers use.
std::vector<QndCore_FloatPoint> QuadsOverText(IQndCore_Page* page, int first, int last) {
  IQndCore_TextPage* text = page->GetTextPage();
  text->Load();
  std::vector<QndCore_FloatPoint> quads;
  int n = text->CountRects(first, last);
  for (int i = 0; i < n; ++i) {
    QndCore_FloatRect r;
    text->GetRect(i, &r);
    quads.insert(quads.end(), {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}});
  }
  text->Release();
  return quads;
}

// The page points of the pixels of a picture of the page (drawn at dpi) inside the box where one
// channel (0 red, 1 green, 2 blue) stands out over the other two: where a mark of that colour shows.
std::vector<QndCore_FloatPoint> PixelsOf(const render_test::Picture& p, double dpi, int channel,
                                         const QndCore_FloatRect& box) {
  std::vector<QndCore_FloatPoint> points;
  float scale = static_cast<float>(dpi / 72), height = static_cast<float>(p.height) / scale;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      QndCore_FloatPoint at{(static_cast<float>(x) + 0.5f) / scale, height - (static_cast<float>(y) + 0.5f) / scale};
      if (at.x < box.left || at.x > box.right || at.y < box.bottom || at.y > box.top) continue;
      const uint8_t* c = p.At(x, y);
      if (c[channel] - std::max(c[(channel + 1) % 3], c[(channel + 2) % 3]) > 60) points.push_back(at);
    }
  return points;
}

// An underline drawn over the quadrilateral (upper left, upper right, lower left, lower right, level)
// runs along its bottom edge, across its width: no pixel of its colour more than a quarter of the
// height above the edge, nor more than a point below (where a reader centres it on the edge).
void ExpectUnderlined(const render_test::Picture& p, double dpi, int channel, const QndCore_FloatPoint* quad) {
  float left = quad[0].x, right = quad[1].x, top = quad[0].y, bottom = quad[2].y, h = top - bottom;
  std::vector<QndCore_FloatPoint> pixels =
      PixelsOf(p, dpi, channel, {left - 2, bottom - h / 2, right + 2, top + h / 2});
  ASSERT_FALSE(pixels.empty()) << "no underline under " << left << ", " << bottom;
  float low = top, high = bottom, first = right, last = left;
  for (const QndCore_FloatPoint& q : pixels) {
    low = std::min(low, q.y), high = std::max(high, q.y);
    first = std::min(first, q.x), last = std::max(last, q.x);
  }
  EXPECT_GE(low, bottom - 1) << "below the quadrilateral at " << left << ", " << bottom;
  EXPECT_LE(high, bottom + h / 4) << "up in the text at " << left << ", " << bottom;
  EXPECT_TRUE(first < left + 2 && last > right - 2) << "from " << first << " to " << last << " under " << left
                                                    << " to " << right;
}

// A line's arrow of stroke width w at tip, the line coming from `from`: its wings reach back along
// the line and out to the sides, so within reach of the tip no pixel of the line's colour lies
// further out than the miter of the tip, and some lie well to the side of the line.
void ExpectArrowBack(const render_test::Picture& p, double dpi, int channel, QndCore_FloatPoint tip,
                     QndCore_FloatPoint from, float w, float reach) {
  float dx = tip.x - from.x, dy = tip.y - from.y, length = std::hypot(dx, dy);
  float ux = dx / length, uy = dy / length;
  float beyond = -reach, side = 0;
  QndCore_FloatRect around{tip.x - reach, tip.y - reach, tip.x + reach, tip.y + reach};
  for (const QndCore_FloatPoint& q : PixelsOf(p, dpi, channel, around)) {
    float along = (q.x - tip.x) * ux + (q.y - tip.y) * uy, across = (q.y - tip.y) * ux - (q.x - tip.x) * uy;
    if (std::hypot(along, across) > reach) continue;
    beyond = std::max(beyond, along);
    side = std::max(side, std::fabs(across));
  }
  EXPECT_LE(beyond, 1.5f * w) << "drawn past the tip at " << tip.x << ", " << tip.y;
  EXPECT_GE(side, 2 * w) << "no wings at " << tip.x << ", " << tip.y;
}

// One annotation of each kind the editor makes, with what it was given.
struct Made {
  int type;
  const char* subtype;
  std::vector<QndCore_FloatPoint> points;
  uint32_t color;
  uint32_t fill;  // QNDCORE_NO_COLOR: none
  float width;
  int border;
  float opacity;
  int startEnd, endEnd;
};

TEST_F(AnnotTest, EveryTypeMadeSavedAndReadBackKeepsItsKeysAndDrawsAsOtherReaders) {
  IQndCore_Document* doc = Open(Data("text.pdf"));
  IQndCore_Page* page = Page(doc, 0);
  IQndCore_AnnotList* list = List(doc, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 0);
  std::vector<QndCore_FloatPoint> line1 = QuadsOverText(page, 0, 6), line2 = QuadsOverText(page, 27, 31),
                                  line3 = QuadsOverText(page, 57, 60);
  ASSERT_EQ(line1.size(), 4u);
  std::vector<Made> made = {
      {QNDCORE_ANNOT_HIGHLIGHT, "/Highlight", line1, 0x36EEFF, QNDCORE_NO_COLOR, 1, 0, 1, 0, 0},
      {QNDCORE_ANNOT_UNDERLINE, "/Underline", line2, 0x008000, QNDCORE_NO_COLOR, 1, 0, 1, 0, 0},
      {QNDCORE_ANNOT_SQUIGGLY, "/Squiggly", line3, 0x3636EF, QNDCORE_NO_COLOR, 1, 0, 1, 0, 0},
      {QNDCORE_ANNOT_STRIKEOUT, "/StrikeOut", QuadsOverText(page, 8, 12), 0x0000FF, QNDCORE_NO_COLOR, 1, 0, 0.6f, 0, 0},
      {QNDCORE_ANNOT_CARET, "/Caret", QuadsOverText(page, 37, 40), 0x800080, QNDCORE_NO_COLOR, 1, 0, 1, 0, 0},
      {QNDCORE_ANNOT_TEXT, "/Text", {{360, 270}, {380, 290}}, 0x00FFFF, QNDCORE_NO_COLOR, 1, 0, 0.8f, 0, 0},
      {QNDCORE_ANNOT_LINK, "/Link", {{30, 20}, {110, 50}}, 0xC04000, QNDCORE_NO_COLOR, 2, 1, 1, 0, 0},
      {QNDCORE_ANNOT_LINE, "/Line", {{130, 30}, {220, 80}}, 0x0000FF, 0x00C000, 2, 0, 1, QNDCORE_LINE_END_OPEN_ARROW,
       QNDCORE_LINE_END_CLOSED_ARROW},
      {QNDCORE_ANNOT_SQUARE, "/Square", {{240, 20}, {300, 70}}, 0x008000, 0x80FFFF, 3, 1, 1, 0, 0},
      {QNDCORE_ANNOT_CIRCLE, "/Circle", {{310, 20}, {390, 80}}, 0x0000FF, QNDCORE_NO_COLOR, 2, 0, 0.5f, 0, 0},
      {QNDCORE_ANNOT_POLYGON, "/Polygon", {{30, 110}, {90, 110}, {60, 160}}, 0x800000, 0xFFC0C0, 2, 0, 1, 0, 0},
      {QNDCORE_ANNOT_POLYLINE, "/PolyLine", {{110, 110}, {150, 160}, {190, 115}}, 0x008080, QNDCORE_NO_COLOR, 2, 0, 1,
       QNDCORE_LINE_END_NONE, QNDCORE_LINE_END_OPEN_ARROW},
      {QNDCORE_ANNOT_INK, "/Ink", {{220, 110}, {250, 150}, {280, 115}}, 0xFF00FF, QNDCORE_NO_COLOR, 3, 0, 1, 0, 0},
  };
  const wchar_t* author = L"Zo\u00eb \u5f20";
  std::vector<IQndCore_Annot*> annots;
  for (size_t i = 0; i < made.size(); ++i) {
    const Made& m = made[i];
    IQndCore_Annot* a = list->AddAnnot(m.type);
    ASSERT_NE(a, nullptr) << m.subtype;
    a->SetFlags(4);
    a->SetColor(m.color);
    if (m.fill != QNDCORE_NO_COLOR) a->SetFillColor(m.fill);
    a->SetBorderWidth(m.width);
    a->SetBorderStyle(m.border);
    a->SetOpacity(m.opacity);
    if (m.type == QNDCORE_ANNOT_LINE || m.type == QNDCORE_ANNOT_POLYLINE) a->SetLineEnds(m.startEnd, m.endEnd);
    a->SetAuthor(author);
    a->SetSubject(L"Subject");
    a->SetContents((L"Note " + std::to_wstring(i)).c_str(), 0);
    a->SetName(("name-" + std::to_string(i)).c_str());
    a->SetDate("D:20240131081502+08'00'", 0);
    a->SetDate("D:20240201090000-05'00'", 1);
    ASSERT_NE(a->SetPoints(m.points.data(), static_cast<int>(m.points.size()), 0), 0) << m.subtype;
    annots.push_back(a);
  }
  // A second ink stroke, a link leading to a web page, and a pop-up on the square.
  QndCore_FloatPoint stroke[] = {{230, 160}, {270, 170}};
  annots[12]->SetPoints(stroke, 2, QNDCORE_POINTS_ADD_STROKE);
  annots[6]->SetUri("https://example.com/a?b=1");
  IQndCore_Annot* popup = list->AddAnnot(QNDCORE_ANNOT_POPUP);
  ASSERT_NE(popup, nullptr);
  QndCore_FloatRect popupRect{250, 180, 390, 260};
  popup->SetRect(popupRect);
  popup->SetFlags(0x1C);
  annots[8]->SetPopup(popup);
  EXPECT_EQ(annots[8]->GetPopup(), popup);
  EXPECT_EQ(popup->GetParent(), annots[8]);
  std::string path = Save(doc, "every.pdf");

  // The core reads back what it was given.
  IQndCore_Document* again = Open(path);
  IQndCore_AnnotList* back = List(again, 0);
  ASSERT_EQ(back->GetCount(), static_cast<int>(made.size()) + 1);
  for (size_t i = 0; i < made.size(); ++i) {
    const Made& m = made[i];
    SCOPED_TRACE(m.subtype);
    IQndCore_Annot* a = back->GetAnnot(static_cast<int>(i));
    EXPECT_EQ(a->GetType(), m.type);
    uint32_t c = 0;
    EXPECT_EQ(a->GetColor(&c), 1);
    EXPECT_EQ(c, m.color);
    EXPECT_EQ(a->GetFillColor(&c), m.fill == QNDCORE_NO_COLOR ? -1 : 1);
    if (m.fill != QNDCORE_NO_COLOR) {
      EXPECT_EQ(c, m.fill);
    }
    EXPECT_TRUE(Near(a->GetBorderWidth(), m.width));
    EXPECT_EQ(a->GetBorderStyle(), m.border);
    EXPECT_TRUE(Near(a->GetOpacity(), m.opacity));
    EXPECT_EQ(a->GetFlags(), 4);
    EXPECT_EQ(std::wstring(a->GetAuthor()), author);
    EXPECT_EQ(std::wstring(a->GetSubject()), L"Subject");
    EXPECT_EQ(std::wstring(a->GetContents()), L"Note " + std::to_wstring(i));
    EXPECT_STREQ(a->GetName(), ("name-" + std::to_string(i)).c_str());
    EXPECT_STREQ(a->GetDate(0), "D:20240131081502+08'00'");
    EXPECT_STREQ(a->GetDate(1), "D:20240201090000-05'00'");
    if (m.type != QNDCORE_ANNOT_CARET && m.type != QNDCORE_ANNOT_INK) {
      std::vector<QndCore_FloatPoint> points(m.points.size());
      ASSERT_EQ(a->GetPointCount(), static_cast<int>(m.points.size()));
      a->GetPoints(points.data(), static_cast<int>(points.size()));
      for (size_t k = 0; k < points.size(); ++k)
        EXPECT_TRUE(Near(points[k].x, m.points[k].x) && Near(points[k].y, m.points[k].y)) << "point " << k;
    }
  }
  EXPECT_EQ(back->GetAnnot(12)->GetPointCount(), 5);
  EXPECT_STREQ(back->GetAnnot(6)->GetUri(), "https://example.com/a?b=1");
  EXPECT_EQ(back->GetAnnot(7)->GetSubtype(), 1) << "a line with arrows";
  EXPECT_EQ(back->GetAnnot(8)->GetPopup(), back->GetAnnot(13));

  // qpdf reads the standard keys.
  std::map<std::string, std::string> facts = AnnotFacts(path);
  EXPECT_EQ(facts["0.count"], "14");
  for (size_t i = 0; i < made.size(); ++i) {
    std::string k = "0." + std::to_string(i) + ".";
    SCOPED_TRACE(made[i].subtype);
    EXPECT_EQ(facts[k + "/Subtype"], made[i].subtype);
    EXPECT_EQ(facts[k + "/AP"], "{/N stream}");
    EXPECT_EQ(facts[k + "/F"], "4");
    EXPECT_EQ(facts[k + "/NM"], "name-" + std::to_string(i));
    EXPECT_EQ(facts[k + "/CreationDate"], "D:20240131081502+08'00'");
    EXPECT_EQ(facts[k + "/M"], "D:20240201090000-05'00'");
    EXPECT_EQ(facts[k + "/Subj"], "Subject");
    EXPECT_EQ(facts[k + "/Contents"], "Note " + std::to_string(i));
    EXPECT_EQ(facts[k + "/P"], "ref 3");
    EXPECT_EQ(Floats(facts[k + "/Rect"]).size(), 4u);
    EXPECT_EQ(Floats(facts[k + "/C"]).size(), 3u);
    EXPECT_NE(facts[k + "/BS"].find("/W"), std::string::npos);
    EXPECT_FALSE(facts[k + "/T"].empty());
    if (made[i].fill != QNDCORE_NO_COLOR) {
      EXPECT_EQ(Floats(facts[k + "/IC"]).size(), 3u);
    }
    if (made[i].opacity < 1) {
      EXPECT_TRUE(Near(Floats(facts[k + "/CA"])[0], made[i].opacity));
    }
  }
  // Quadrilaterals in the readers' order (upper left, upper right, lower left, lower right).
  std::vector<float> quad = Floats(facts["0.0./QuadPoints"]);
  ASSERT_EQ(quad.size(), 8u);
  EXPECT_TRUE(Near(quad[1], quad[3]) && Near(quad[5], quad[7]) && quad[1] > quad[5] && quad[0] < quad[2]);
  EXPECT_EQ(Floats(facts["0.7./L"]).size(), 4u);
  EXPECT_EQ(facts["0.7./LE"], "/OpenArrow /ClosedArrow");
  EXPECT_EQ(Floats(facts["0.10./Vertices"]).size(), 6u);
  EXPECT_EQ(facts["0.12./InkList"].substr(0, 1), "[");
  std::string ink = facts["0.12./InkList"];
  EXPECT_EQ(std::count(ink.begin(), ink.end(), '['), 2) << ink;
  EXPECT_EQ(facts["0.5./Name"], "/Comment");
  EXPECT_EQ(facts["0.6./A"], "{/S /URI /URI https://example.com/a?b=1}");
  EXPECT_EQ(facts["0.8./Popup"], "annot 13");
  EXPECT_EQ(facts["0.13./Parent"], "annot 8");
  EXPECT_EQ(facts["0.13./Subtype"], "/Popup");

  // Other readers draw what the core draws.
  ExpectDrawnAsPdftoppm(path, 0, 72);
  Drawn drawn;
  ExpectDrawnAsPdftoppm(path, 0, 150, &drawn);
  // Readers draw the appearance the core wrote, so it is checked against the geometry itself: the
  // underline along the bottom of its text, the line's arrows pointing out.
  ExpectUnderlined(drawn.ours, 150, 1, line2.data());
  ExpectArrowBack(drawn.ours, 150, 0, {130, 30}, {220, 80}, 2, 16);
  ExpectArrowBack(drawn.ours, 150, 0, {220, 80}, {130, 30}, 2, 16);
  std::string prefix = Data("out-every");
  Shell("pdftoppm -r 150 -singlefile " + Quote(path) + " " + Quote(prefix + "-poppler"));
  Shell("mutool draw -q -r 150 -o " + Quote(prefix + "-mupdf.ppm") + " " + Quote(path) + " 1");
  render_test::Picture poppler, mupdf;
  ASSERT_TRUE(render_test::ReadPpm(prefix + "-poppler.ppm", &poppler));
  ASSERT_TRUE(render_test::ReadPpm(prefix + "-mupdf.ppm", &mupdf));
  // MuPDF never draws links: the link's place is left out of the comparison.
  for (render_test::Picture* picture : {&poppler, &mupdf})
    for (int y = (300 - 52) * 150 / 72; y < std::min(picture->height, (300 - 18) * 150 / 72); ++y)
      for (int x = 28 * 150 / 72; x < 112 * 150 / 72 && x < picture->width; ++x) std::memset(picture->At(x, y), 255, 3);
  render_test::Difference d = render_test::Compare(poppler, mupdf, render_test::BlockFor(150));
  EXPECT_TRUE(render_test::WithinBounds(d)) << "mutool and pdftoppm differ: worst " << d.worst;
}

TEST_F(AnnotTest, AnnotationsWithoutAppearanceDrawAsPdftoppmAndTheFileStaysAsItWas) {
  ExpectDrawnAsPdftoppm(Data("noap.pdf"), 0, 72);
  Drawn drawn;
  ExpectDrawnAsPdftoppm(Data("noap.pdf"), 0, 144, &drawn);
  // Marks too thin for the comparison, drawn where pdftoppm's own appearance puts them: the
  // underline along the bottom of its quadrilateral, the line's arrows pointing out.
  const QndCore_FloatPoint quad[] = {{295, 145}, {395, 145}, {295, 125}, {395, 125}};
  for (const render_test::Picture* picture : {&drawn.pdftoppm, &drawn.ours}) {
    SCOPED_TRACE(picture == &drawn.ours ? "ours" : "pdftoppm");
    ExpectUnderlined(*picture, 144, 0, quad);
    ExpectArrowBack(*picture, 144, 2, {20, 200}, {130, 280}, 2, 16);
    ExpectArrowBack(*picture, 144, 2, {130, 280}, {20, 200}, 2, 16);
  }
  // Drawn by the core, and saved without a change: no appearance is written into the file.
  IQndCore_Document* doc = Open(Data("noap.pdf"));
  IQndCore_Page* page = Page(doc, 0);
  IQndCore_AnnotList* list = List(doc, 0);
  ASSERT_EQ(list->GetCount(), 9);
  // Colours of three and four components (CMYK), and border widths from /BS or from /Border.
  struct Style {
    uint32_t color, fill;  // fill QNDCORE_NO_COLOR: none
    float width;
  } styles[] = {{0x000000, 0x00FFFF, 4}, {0x0000FF, QNDCORE_NO_COLOR, 3}, {0xFF0000, 0x00FF00, 2},
                {0x008000, 0x5266A3, 2}, {0x990099, QNDCORE_NO_COLOR, 2}, {0xFF00FF, QNDCORE_NO_COLOR, 3},
                {0x00FFFF, QNDCORE_NO_COLOR, 1}, {0x0000FF, QNDCORE_NO_COLOR, 1}, {0x0000FF, QNDCORE_NO_COLOR, 2}};
  for (int i = 0; i < list->GetCount(); ++i) {
    SCOPED_TRACE(i);
    IQndCore_Annot* a = list->GetAnnot(i);
    uint32_t c = 0;
    EXPECT_EQ(a->GetColor(&c), 1);
    EXPECT_EQ(c, styles[i].color);
    c = QNDCORE_NO_COLOR;
    a->GetFillColor(&c);
    EXPECT_EQ(c, styles[i].fill);
    EXPECT_TRUE(Near(a->GetBorderWidth(), styles[i].width)) << a->GetBorderWidth();
  }
  Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
  page->GetDisplayMatrix(matrix.get(), 0, 0, 400, 300, 0);
  Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(2, 400, 300));
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_EQ(list->GetAnnot(i)->RenderToBitmap(page, bitmap.get(), matrix.get(), 0), 1);
  std::map<std::string, std::string> facts = AnnotFacts(Save(doc, "noap.pdf"));
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_EQ(facts.count("0." + std::to_string(i) + "./AP"), 0u) << i;
  // The square's pixels: its border and its interior.
  const uint8_t* px = bitmap->GetBuffer() + (300 - 65) * 400 * 4 + 70 * 4;
  EXPECT_EQ(px[3], 255);
  EXPECT_GT(px[2], 200);  // yellow interior: red and green high, blue low
  EXPECT_LT(px[0], 60);
}

TEST_F(AnnotTest, DamagedListsShowWhatIsSoundAndStayUsable) {
  IQndCore_Document* doc = Open(Data("broken.pdf"));
  IQndCore_AnnotList* list = List(doc, 0);
  ASSERT_NE(list, nullptr);
  // The circle written in place, the square (listed twice), two pop-ups and the note.
  ASSERT_EQ(list->GetCount(), 5);
  std::vector<int> types;
  for (int i = 0; i < list->GetCount(); ++i) types.push_back(list->GetAnnot(i)->GetType());
  EXPECT_EQ(types, (std::vector<int>{QNDCORE_ANNOT_CIRCLE, QNDCORE_ANNOT_SQUARE, QNDCORE_ANNOT_POPUP,
                                     QNDCORE_ANNOT_POPUP, QNDCORE_ANNOT_TEXT}));
  // Pop-ups that name each other, and a note that names itself, end the walk at once.
  IQndCore_Annot* first = list->GetAnnot(2);
  IQndCore_Annot* second = list->GetAnnot(3);
  EXPECT_EQ(first->GetPopup(), second);
  EXPECT_EQ(first->GetParent(), second);
  EXPECT_EQ(list->GetAnnot(4)->GetPopup(), nullptr);
  EXPECT_EQ(list->GetAnnot(4)->GetParent(), nullptr);
  // Removing and adding work on the damaged list; the rest of /Annots is left alone.
  IQndCore_Annot* square = list->GetAnnot(1);
  EXPECT_EQ(list->RemoveAnnot(square), 1);
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->InsertAnnot(square), square);
  EXPECT_EQ(list->GetIndex(square), 4);
  // A page whose /Annots is not an array has none, and gets a sound list when one is added.
  IQndCore_AnnotList* second_page = List(doc, 1);
  EXPECT_EQ(second_page->GetCount(), 0);
  EXPECT_NE(second_page->AddAnnot(QNDCORE_ANNOT_SQUARE), nullptr);
  EXPECT_EQ(second_page->GetCount(), 1);
  // 30000 entries naming one annotation: one annotation.
  EXPECT_EQ(List(doc, 2)->GetCount(), 1);
  std::string path = Save(doc, "broken.pdf");
  // pdftoppm refuses the page of 30000 entries; the core draws it.
  for (int page = 0; page < 2; ++page) ExpectDrawnAsPdftoppm(path, page, 72);
  IQndCore_Document* again = Open(path);
  IQndCore_Page* many = Page(again, 2);
  IQndCore_AnnotList* manyList = List(again, 2);
  ASSERT_EQ(manyList->GetCount(), 1);
  Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
  many->GetDisplayMatrix(matrix.get(), 0, 0, 400, 300, 0);
  Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(3, 400, 300));
  bitmap->Clear(0xFFFFFFFF);
  EXPECT_EQ(manyList->GetAnnot(0)->RenderToBitmap(many, bitmap.get(), matrix.get(), 0), 1);
  render_test::Picture p = render_test::ToPicture(bitmap.get());
  EXPECT_EQ(p.At(35, 265)[1], 255) << "the square's inside stays white";
  EXPECT_LT(p.At(10, 265)[1], 100) << "its red border";
  std::map<std::string, std::string> facts = AnnotFacts(path);
  EXPECT_EQ(facts["1.count"], "1");
  // Twelve entries less the square's two, and the square again: what is not sound stays.
  EXPECT_EQ(facts["0.count"], "11");
}

// Exports an annotation and reads it back into the document, through the XML text.
IQndCore_Annot* ThroughText(IQndCore_Annot* annot, IQndCore_Document* into) {
  IQndCore_XmlElement* e = annot->ExportXml();
  std::string text(static_cast<size_t>(e->OutputToBuffer(nullptr, -1)), '\0');
  e->OutputToBuffer(&text[0], static_cast<int>(text.size()));
  e->Release();
  IQndCore_XmlElement* parsed = DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()));
  if (!parsed) return nullptr;
  IQndCore_Annot* copy = DERIR_NewAnnotFromXML(parsed, into);
  parsed->Release();
  return copy;
}

TEST_F(AnnotTest, XmlFormCarriesEveryKeyAndUntrustedElementsMakeNothing) {
  IQndCore_Document* doc = Open(Data("noap.pdf"));
  IQndCore_Document* target = Open(Data("text.pdf"));
  IQndCore_AnnotList* list = List(doc, 0);
  IQndCore_AnnotList* into = List(target, 0);
  for (int i = 0; i < list->GetCount(); ++i) {
    IQndCore_Annot* a = list->GetAnnot(i);
    SCOPED_TRACE(i);
    a->SetAuthor(L"\u00c5sa <&\">");
    a->SetContents(L"line one\nline two", 0);
    a->SetName("n1");
    a->SetDate("D:20240131081502Z", 0);
    IQndCore_Annot* copy = ThroughText(a, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(into->GetIndex(copy), -1) << "in no list until inserted";
    EXPECT_EQ(copy->GetType(), a->GetType());
    int n = a->GetPointCount();
    ASSERT_EQ(copy->GetPointCount(), n);
    std::vector<QndCore_FloatPoint> p(static_cast<size_t>(n)), q(static_cast<size_t>(n));
    a->GetPoints(p.data(), n);
    copy->GetPoints(q.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(Near(p[k].x, q[k].x) && Near(p[k].y, q[k].y));
    uint32_t c1 = 0, c2 = 0;
    EXPECT_EQ(a->GetColor(&c1), copy->GetColor(&c2));
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(a->GetFillColor(&c1), copy->GetFillColor(&c2));
    EXPECT_TRUE(Near(a->GetBorderWidth(), copy->GetBorderWidth()));
    EXPECT_TRUE(Near(a->GetOpacity(), copy->GetOpacity()));
    EXPECT_EQ(std::wstring(copy->GetAuthor()), L"\u00c5sa <&\">");
    EXPECT_EQ(std::wstring(copy->GetContents()), L"line one\nline two");
    EXPECT_STREQ(copy->GetName(), "n1");
    EXPECT_STREQ(copy->GetDate(0), "D:20240131081502Z");
    EXPECT_EQ(into->InsertAnnot(copy), copy);
  }
  // Elements that must make nothing: each stands alone.
  const char* bad[] = {
      "<Note Type=\"5\" Rect=\"0 0 10 10\"/>",
      "<Annot Type=\"15\" Rect=\"0 0 10 10\"/>",
      "<Annot Type=\"99\" Rect=\"0 0 10 10\"/>",
      "<Annot Type=\"5\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 10\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 nan 10\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 1e30 10\"/>",
      "<Annot Type=\"4\" Rect=\"0 0 10 10\" Points=\"1 2 3\"/>",
      "<Annot Type=\"4\" Rect=\"0 0 10 10\" Points=\"1 2 x 4\"/>",
      "<Annot Type=\"10\" Rect=\"0 0 10 10\" Points=\"0 10 10 10 0 0\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 10 10\" Color=\"-1\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 10 10\" Opacity=\"2\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 10 10\" Width=\"inf\"/>",
      "<!DOCTYPE Annot [<!ENTITY e \"0 0 10 10\">]><Annot Type=\"5\" Rect=\"&e;\"/>",
      "<Annot Type=\"5\" Rect=\"0 0 10 10\"",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    IQndCore_XmlElement* e = DERIR_ParseXmlFromBuf(text, static_cast<int>(std::strlen(text)));
    if (e) {
      EXPECT_EQ(DERIR_NewAnnotFromXML(e, target), nullptr);
      e->Release();
    }
  }
  // Too many points.
  std::string many = "<Annot Type=\"8\" Rect=\"0 0 10 10\" Points=\"";
  for (int i = 0; i <= QNDCORE_MAX_ANNOT_POINTS; ++i) many += "1 2 ";
  many += "\"/>";
  IQndCore_XmlElement* e = DERIR_ParseXmlFromBuf(many.data(), static_cast<int>(many.size()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(DERIR_NewAnnotFromXML(e, target), nullptr);
  e->Release();
  Save(target, "pasted.pdf");
}

TEST_F(AnnotTest, GeometryMovesScalesHitsAndErases) {
  IQndCore_Document* doc = Open(Data("text.pdf"));
  IQndCore_AnnotList* list = List(doc, 0);
  // Identity across removal and re-insertion.
  IQndCore_Annot* ink = list->AddAnnot(QNDCORE_ANNOT_INK);
  ink->SetColor(0xFF0000);
  ink->SetBorderWidth(2);
  QndCore_FloatPoint stroke[] = {{100, 100}, {200, 100}, {200, 150}};
  ASSERT_EQ(ink->SetPoints(stroke, 3, 0), 1);
  EXPECT_EQ(ink->GetId(), ink);
  EXPECT_EQ(list->RemoveAnnot(ink), 1);
  EXPECT_EQ(list->Contains(ink), nullptr);
  EXPECT_EQ(list->RemoveAnnot(ink), 0);
  EXPECT_EQ(list->InsertAnnotAt(ink, 0), ink);
  EXPECT_EQ(list->InsertAnnot(ink), nullptr) << "already in the list";
  EXPECT_EQ(list->Contains(ink), ink);

  // Hits near the strokes, not in the empty corner of its box.
  struct Hit {
    float x, y;
    int hit;
  } hits[] = {{150, 101}, {150, 103.5f}, {201, 125}, {150, 130}, {150, 90}};
  int expected[] = {1, 1, 1, 0, 0};
  for (size_t i = 0; i < sizeof(hits) / sizeof(hits[0]); ++i)
    EXPECT_EQ(ink->HitTest(hits[i].x, hits[i].y), expected[i]) << hits[i].x << ", " << hits[i].y;
  EXPECT_EQ(ink->IntersectsRect({140, 95, 160, 105}), 1);
  EXPECT_EQ(ink->IntersectsRect({140, 120, 160, 140}), 0);

  // Moving moves everything; a crossed rectangle mirrors.
  ink->Move(10, -5);
  QndCore_FloatPoint p[3];
  ink->GetPoints(p, 3);
  EXPECT_TRUE(Near(p[0].x, 110) && Near(p[0].y, 95) && Near(p[2].x, 210) && Near(p[2].y, 145));
  QndCore_FloatRect rect;
  ink->GetRect(&rect);
  EXPECT_TRUE(Near(rect.left, 108) && Near(rect.bottom, 93) && Near(rect.right, 212) && Near(rect.top, 147));
  EXPECT_EQ(ink->ScaleToRect({210, 95, 110, 145}), 1);
  ink->GetPoints(p, 3);
  EXPECT_TRUE(Near(p[0].x, 210) && Near(p[2].x, 110) && Near(p[2].y, 145));

  // Erasing splits the stroke where the eraser crosses it, and an erased annotation keeps nothing.
  EXPECT_EQ(ink->EraseInRect({150, 90, 160, 100}), 1);
  EXPECT_EQ(ink->GetPointCount(), 5);
  EXPECT_EQ(ink->EraseInRect({0, 0, 5, 5}), 0);
  EXPECT_EQ(ink->EraseInRect({0, 0, 400, 300}), 1);
  EXPECT_EQ(ink->GetPointCount(), 0);
  ink->GetRect(&rect);
  EXPECT_TRUE(rect.left == 0 && rect.right == 0 && rect.top == 0 && rect.bottom == 0);

  // Markup hit inside its quadrilaterals; refused geometry changes nothing.
  IQndCore_Annot* highlight = list->AddAnnot(QNDCORE_ANNOT_HIGHLIGHT);
  QndCore_FloatPoint quad[] = {{10, 40}, {90, 40}, {10, 20}, {90, 20}};
  ASSERT_EQ(highlight->SetPoints(quad, 4, 0), 1);
  EXPECT_EQ(highlight->HitTest(50, 30), 1);
  EXPECT_EQ(highlight->HitTest(50, 45), 0);
  QndCore_FloatPoint bad[] = {{std::nanf(""), 1}, {2, 3}, {4, 5}, {6, 7}};
  EXPECT_EQ(highlight->SetPoints(bad, 4, 0), 0);
  EXPECT_EQ(highlight->SetPoints(quad, 3, 0), 0);
  EXPECT_EQ(highlight->GetPointCount(), 4);
  EXPECT_EQ(highlight->EraseInRect({0, 0, 400, 300}), 0) << "only ink is erased";
  // Dates that are not PDF dates are refused.
  highlight->SetDate("D:20240131081502+08'00'", 1);
  highlight->SetDate("yesterday", 1);
  EXPECT_STREQ(highlight->GetDate(1), "D:20240131081502+08'00'");
}

}  // namespace
