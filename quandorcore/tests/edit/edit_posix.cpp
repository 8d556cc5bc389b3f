// Paragraphs, their edits and page objects of the core, checked with outside readers on pages that
// reportlab, Ghostscript's pdfwrite and pdftocairo wrote (make-fixtures.sh): paragraphs against
// `pdftotext -bbox-layout` blocks; each edit saved and read back by pdftotext, checked by qpdf and
// drawn by pdftoppm, then undone; object operations seen through qpdf, pdfimages and pdftoppm.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "document/QndPageImpl.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "pdf_file.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"
#include "text/QndText.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_edit", name); }
std::string Temp(const std::string& name) { return tolmark::test::OutputPath("quandorcore_edit", "out-" + name); }
std::wstring Wide(const std::string& s) { return qndcore::Utf8ToWide(s.data(), s.size()); }
std::string Utf8(const std::wstring& w) { return qndcore::WideToUtf8(w.c_str()); }

std::string Shell(const std::string& command, int* status = nullptr) {
  int ignored;
  return tolmark::test::RunTool(command, status ? status : &ignored);
}

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    // The font source also reads the home folder's fonts: the fixtures' home holds the CJK face.
    setenv("HOME", Data("home").c_str(), 1);
    ASSERT_TRUE(PDF_LoadSDK());
  }
  void TearDown() override { PDF_UnLoadSDK(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

struct Doc {
  explicit Doc(const std::string& path) : doc(DERIR_NewDocument()) {
    ok = doc->Load(Wide(path).c_str(), 0) == QNDCORE_LOAD_OK;
  }
  ~Doc() {
    for (IQndCore_StructAnalyser* a : analysers) a->Release();
    for (IQndCore_Page* p : pages) p->Release();
    doc->Close(0);
    DERIR_ReleaseDocument(doc);
  }
  IQndCore_Page* Page(int index) {
    IQndCore_Page* p = doc->GetPage(index);
    p->Parse();
    pages.push_back(p);
    return p;
  }
  IQndCore_StructAnalyser* Analyse(IQndCore_Page* page) {
    IQndCore_StructAnalyser* a = DERIR_CreateLogicalStructAnalyser();
    a->Analyse(page);
    analysers.push_back(a);
    return a;
  }
  bool Save(const std::string& path) {
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 0);
    int ok = creator->SaveAs(Wide(path).c_str(), nullptr, nullptr);
    creator->Release();
    return ok != 0;
  }
  IQndCore_Document* doc;
  bool ok = false;
  std::vector<IQndCore_Page*> pages;
  std::vector<IQndCore_StructAnalyser*> analysers;
};

std::string ParaText(IQndCore_Paragraph* p) { return Utf8(p->GetText(0, p->GetCharCount() - 1)); }

IQndCore_Paragraph* FindParagraph(IQndCore_StructAnalyser* a, const std::string& prefix) {
  for (int i = 0; i < a->GetParagraphCount(); ++i)
    if (ParaText(a->GetParagraph(i)).rfind(prefix, 0) == 0) return a->GetParagraph(i);
  return nullptr;
}

// Axis-aligned box of a paragraph in pdftotext's frame (from the top-left corner, y downwards).
struct Box {
  double xMin, yMin, xMax, yMax;
};

Box ParaBox(IQndCore_Paragraph* p, double pageHeight) {
  float q[8];
  p->GetBBox(q);
  double l = 1e9, r = -1e9, b = 1e9, t = -1e9;
  for (int i = 0; i < 4; ++i) {
    l = std::min<double>(l, q[2 * i]);
    r = std::max<double>(r, q[2 * i]);
    b = std::min<double>(b, q[2 * i + 1]);
    t = std::max<double>(t, q[2 * i + 1]);
  }
  return {l, pageHeight - t, r, pageHeight - b};
}

std::vector<Box> Blocks(const std::string& path, int page) {
  std::string html = Shell("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                         path + "' -");
  std::vector<Box> out;
  std::regex block(R"re(<block xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re");
  for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

std::string Collapse(const std::string& s) {
  std::string out;
  bool space = true;
  for (char c : s) {
    bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (blank) {
      if (!space) out += ' ';
      space = true;
    } else {
      out += c;
      space = false;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PageText(const std::string& path, int page) {
  return Collapse(Shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -"));
}

// A page as drawn, RGB.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// A page drawn by pdftoppm at the given resolution (72 dpi unless said), RGB.
Picture Draw(const std::string& path, int page, int dpi = 72) {
  std::string prefix = Temp("draw");
  Shell("pdftoppm -r " + std::to_string(dpi) + " -singlefile -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " '" + path + "' '" + prefix + "'");
  Picture p;
  std::ifstream in(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int maxval;
  in >> magic >> p.w >> p.h >> maxval;
  in.get();
  p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return p;
}

// Pixels outside the box that the other picture has nowhere within one pixel. The PDF core keeps
// coordinates in 32-bit floats, so text that a file places a few millionths of a point off a whole
// number comes back on it; pdftoppm snaps glyphs to whole pixels and may then draw such a glyph one
// pixel apart, hinted a little differently (pdftocairo's files place lines so: up to a few dozen
// pixels of a page). A stray or missing word is hundreds.
constexpr int kSnapPixels = 100;
// What lies below a paragraph that grew may instead match the other picture pushed down by the given
// points.
int DiffOutside(const Picture& a, const Picture& b, const Box& box, double pushed = 0) {
  if (a.w != b.w || a.h != b.h) return -1;
  int shift = static_cast<int>(std::lround(pushed));
  // Whether the pixel (x, y) of p is found in q within one pixel of (x, y + down).
  auto near = [&](const Picture& p, const Picture& q, int x, int y, int down) {
    size_t i = (static_cast<size_t>(y) * p.w + x) * 3;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int qx = x + dx, qy = y + down + dy;
        if (qx < 0 || qy < 0 || qx >= q.w || qy >= q.h) continue;
        size_t j = (static_cast<size_t>(qy) * q.w + qx) * 3;
        if (std::abs(p.rgb[i] - q.rgb[j]) <= 24 && std::abs(p.rgb[i + 1] - q.rgb[j + 1]) <= 24 &&
            std::abs(p.rgb[i + 2] - q.rgb[j + 2]) <= 24)
          return true;
      }
    return false;
  };
  int count = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      if (x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax) continue;
      bool inB = near(a, b, x, y, 0) || (shift != 0 && near(a, b, x, y, shift));
      bool inA = near(b, a, x, y, 0) || (shift != 0 && near(b, a, x, y, -shift));
      if (!inA || !inB) ++count;
    }
  return count;
}

Box Union(Box a, const Box& b, double margin) {
  a.xMin = std::min(a.xMin, b.xMin) - margin;
  a.yMin = std::min(a.yMin, b.yMin) - margin;
  a.xMax = std::max(a.xMax, b.xMax) + margin;
  a.yMax = std::max(a.yMax, b.yMax) + margin;
  return a;
}

void ExpectQpdfClean(const std::string& path) {
  int status;
  std::string out = Shell("qpdf --check '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

IQndCore_Font* LoadInstalled(IQndCore_Document* doc, const wchar_t* face, int charset = 0) {
  LOGFONTW lf = {};
  lf.lfWeight = 400;
  lf.lfCharSet = static_cast<uint8_t>(charset);
  for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return doc->LoadFont(&lf, 0, 1);
}

// --- paragraphs against pdftotext's blocks ------------------------------------------------------

// Edges of a paragraph's box lie within this many points of pdftotext's block: both take the
// glyphs' extent from the font's metrics, pdftotext its ascent and descent, the core fixed shares
// of the size (0.8 above and 0.22 below the baseline).
constexpr double kBoxTolerance = 4.0;

TEST(Paragraphs, MatchPdftotextBlocks) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"reportlab.pdf", 1}, {"reportlab.pdf", 2}, {"gs.pdf", 1},    {"gs.pdf", 2},
               {"cairo.pdf", 1},     {"cairo.pdf", 2},     {"dense.pdf", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    Doc doc(Data(c.file));
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(c.page - 1);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    std::vector<Box> blocks = Blocks(Data(c.file), c.page);
    EXPECT_EQ(a->GetParagraphCount(), static_cast<int>(blocks.size()));
    for (const Box& block : blocks) {
      bool found = false;
      for (int i = 0; i < a->GetParagraphCount() && !found; ++i) {
        Box p = ParaBox(a->GetParagraph(i), page->GetHeight());
        found = std::fabs(p.xMin - block.xMin) <= kBoxTolerance && std::fabs(p.xMax - block.xMax) <= kBoxTolerance &&
                std::fabs(p.yMin - block.yMin) <= kBoxTolerance && std::fabs(p.yMax - block.yMax) <= kBoxTolerance;
      }
      EXPECT_TRUE(found) << "block " << block.xMin << " " << block.yMin << " " << block.xMax << " " << block.yMax;
    }
  }
}

// --- edits -------------------------------------------------------------------------------------

struct Edit {
  const char* name;
  const char* paragraph;  // the text it starts with
  int code;               // undo item code
  std::function<bool(IQndCore_Document*, IQndCore_Paragraph*, IQndCore_ParaUndoItem*)> apply;
  // What the edit must give besides its text, seen on the edited page as pdftoppm draws it.
  std::function<void(const Picture&, IQndCore_Page*, IQndCore_Paragraph*)> check = nullptr;
};

// The pixels of a picture of the page (72 dpi) inside a page-space rectangle.
template <class Fn>
void ForPixels(const Picture& pic, IQndCore_Page* page, QndCore_FloatPoint a, QndCore_FloatPoint b, Fn fn) {
  double h = page->GetHeight();
  for (int y = static_cast<int>(h - std::max(a.y, b.y)); y <= static_cast<int>(h - std::min(a.y, b.y)); ++y)
    for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x) {
      if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) continue;
      size_t i = (static_cast<size_t>(y) * pic.w + x) * 3;
      fn(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]);
    }
}

int Find(IQndCore_Paragraph* p, const std::string& text) {
  return static_cast<int>(ParaText(p).find(text));
}

const Edit kEdits[] = {
    {"insert a word mid-line", "The quick", 1,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       int at = Find(p, "brown");
       return p->InsertText(at, p->GetFontAt(at), p->GetFontSizeAt(at), 0xFF000000, L"very ", 0, 0, 0, item) != 0;
     }},
    {"delete across lines", "The quick", 2,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->DeleteRange(Find(p, "lazy dog"), Find(p, "window"), item) > 0;
     }},
    {"break a line", "Second paragraph", 17,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->InsertLineBreak(Find(p, "with"), item) != 0;
     }},
    {"change face", "Second paragraph", 3,
     [](IQndCore_Document* d, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       IQndCore_Font* serif = LoadInstalled(d, L"DejaVu Serif");
       return serif && p->SetFont(0, Find(p, " starts"), serif, item) != 0;
     }},
    {"change size", "The quick", 4,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetFontSize(Find(p, "quick"), Find(p, "quick") + 5, 18, item) != 0;
     }},
    {"change colour", "Second paragraph", 5,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetTextColor(0, 6, 0xFFCC0000, item) != 0;
     },
     // The recoloured glyphs themselves are red, not blue.
     [](const Picture& pic, IQndCore_Page* page, IQndCore_Paragraph* p) {
       QndCore_FloatPoint a, b, unused;
       ASSERT_TRUE(p->GetCharBox(0, &a, &unused) && p->GetCharBox(5, &unused, &b));
       int red = 0, blue = 0;
       ForPixels(pic, page, a, b, [&](int r, int g, int bl) {
         red += r > 150 && g < 100 && bl < 100;
         blue += bl > 150 && r < 100;
       });
       EXPECT_GT(red, 20);
       EXPECT_EQ(blue, 0);
     }},
    {"bold", "The quick", 6,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetBold(Find(p, "fox"), Find(p, "fox") + 3, 1, item) != 0;
     }},
    {"underline", "Second paragraph", 8,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetUnderline(Find(p, "several"), Find(p, "several") + 7, 1, item) != 0;
     }},
    {"alignment", "The quick", 16,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetAlignment(0, 0, 1, item) != 0;
     }},
    {"justify", "The quick", 16,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetAlignment(0, 0, 3, item) != 0;
     },
     // Every line but the last ends at the paragraph's right edge.
     [](const Picture&, IQndCore_Page*, IQndCore_Paragraph* p) {
       std::vector<float> ends;
       int n = p->GetCharCount() - 1;
       for (int pos = 0; pos < n;) {
         int first = 0, last = 0;
         ASSERT_TRUE(p->GetLineRange(pos, &first, &last));
         int end = p->GetLineEnd(first + 1);  // the line's start is also the end of the line before
         QndCore_FloatPoint lo, hi;
         ASSERT_TRUE(end > first && p->GetCharBox(end - 1, &lo, &hi));
         ends.push_back(hi.x);
         pos = last + 1;
       }
       ASSERT_GE(ends.size(), 3u);
       for (size_t i = 1; i + 1 < ends.size(); ++i) EXPECT_NEAR(ends[i], ends[0], 0.05) << "line " << i;
     }},
    {"type CJK into a Latin paragraph", "Second paragraph", 1,
     [](IQndCore_Document* d, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       IQndCore_Font* cjk = LoadInstalled(d, L"Droid Sans Fallback", 134);
       if (!cjk || !cjk->HasGlyph(0x4E2D)) return false;
       int at = Find(p, "several");
       return p->InsertText(at, cjk, 11, 0xFF000000, L"\x4E2D\x6587 ", 0, 0, 0, item) != 0;
     }},
};

TEST(ParagraphEdits, SaveReopenAndUndo) {
  for (const char* file : {"reportlab.pdf", "gs.pdf", "cairo.pdf"}) {
    std::string source = Data(file);
    std::string before = PageText(source, 1);
    Picture original = Draw(source, 1);
    for (const Edit& e : kEdits) {
      SCOPED_TRACE(std::string(file) + ": " + e.name);
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_StructAnalyser* a = doc.Analyse(page);
      IQndCore_Paragraph* p = FindParagraph(a, e.paragraph);
      ASSERT_NE(p, nullptr);
      std::string oldText = Collapse(ParaText(p));
      Box oldBox = ParaBox(p, page->GetHeight());
      IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(e.code);
      ASSERT_TRUE(e.apply(doc.doc, p, item));
      std::string newText = Collapse(ParaText(p));
      Box newBox = ParaBox(p, page->GetHeight());
      ASSERT_TRUE(page->GenerateContent());
      std::string edited = Temp("edited-" + std::to_string(&e - kEdits) + "-" + file);
      ASSERT_TRUE(doc.Save(edited));
      ExpectQpdfClean(edited);
      std::string expected = before;
      size_t at = expected.find(oldText);
      ASSERT_NE(at, std::string::npos) << oldText;
      expected.replace(at, oldText.size(), newText);
      EXPECT_EQ(PageText(edited, 1), expected);
      Picture drawn = Draw(edited, 1);
      EXPECT_LE(DiffOutside(original, drawn, Union(oldBox, newBox, 3)), kSnapPixels);
      if (e.check) e.check(drawn, page, p);
      // The other page, which may share resources with this one, keeps its text.
      EXPECT_EQ(PageText(edited, 2), PageText(source, 2));
      // Undo gives back the page: its text and its picture.
      ASSERT_TRUE(item->Undo(a));
      ASSERT_TRUE(page->GenerateContent());
      std::string undone = Temp("undone-" + std::to_string(&e - kEdits) + "-" + file);
      ASSERT_TRUE(doc.Save(undone));
      ExpectQpdfClean(undone);
      EXPECT_EQ(PageText(undone, 1), before);
      EXPECT_LE(DiffOutside(original, Draw(undone, 1), Box{-1, -1, -1, -1}), kSnapPixels);
      // Redo makes the edit again.
      ASSERT_TRUE(item->Redo(a));
      EXPECT_EQ(Collapse(ParaText(p)), newText);
      item->Release();
    }
  }
}

// The paragraph's font when it shows every letter of the text, else an installed face of the same
// weight and style (what the editor's font choice asks the core for).
IQndCore_Font* FontFor(IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& text) {
  IQndCore_Font* own = p->GetFontAt(0);
  bool all = own != nullptr;
  for (wchar_t c : text) all = all && (c == L' ' || own->HasGlyph(c));
  if (all) return own;
  LOGFONTW lf = {};
  lf.lfWeight = own && own->IsBold() ? 700 : 400;
  lf.lfItalic = own && own->IsItalic() ? 1 : 0;
  const wchar_t face[] = L"DejaVu Sans";
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return doc->LoadFont(&lf, 0, 1);
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.xMin >= outer.xMin - 0.5 && inner.yMin >= outer.yMin - 0.5 && inner.xMax <= outer.xMax + 0.5 &&
         inner.yMax <= outer.yMax + 0.5;
}

// A paragraph's corners as the page is shown (pixels at 72 dpi, y downwards), whatever its
// /Rotate, turned further by the given clockwise quarter turns: left and right of its baseline,
// then right and left of its top.
void ShownQuad(IQndCore_Page* page, IQndCore_Paragraph* p, int turns, float* q) {
  p->GetBBox(q);
  int w = static_cast<int>(std::lround(page->GetWidth())), h = static_cast<int>(std::lround(page->GetHeight()));
  if (turns % 2) std::swap(w, h);
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(m, 0, 0, w, h, turns);
  m->TransformQuad(q);
  m->Release();
}

// The clockwise quarter turns that show the paragraph's text upright (its baseline running to the
// right).
int UprightTurns(IQndCore_Page* page, IQndCore_Paragraph* p) {
  float q[8];
  ShownQuad(page, p, 0, q);
  float dx = q[2] - q[0], dy = q[3] - q[1];
  if (std::fabs(dx) >= std::fabs(dy)) return dx > 0 ? 0 : 2;
  return dy > 0 ? 3 : 1;
}

// A paragraph's box as the page is shown, turned as ShownQuad does.
Box ShownBox(IQndCore_Page* page, IQndCore_Paragraph* p, int turns = 0) {
  float q[8];
  ShownQuad(page, p, turns, q);
  Box b{1e9, 1e9, -1e9, -1e9};
  for (int i = 0; i < 4; ++i) {
    b.xMin = std::min<double>(b.xMin, q[2 * i]);
    b.xMax = std::max<double>(b.xMax, q[2 * i]);
    b.yMin = std::min<double>(b.yMin, q[2 * i + 1]);
    b.yMax = std::max<double>(b.yMax, q[2 * i + 1]);
  }
  return b;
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

TEST(ParagraphEdits, TypedTextEmbedsASubsetThatExtracts) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Font* font = LoadInstalled(doc.doc, L"DejaVu Sans");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasGlyph('Q'));
  EXPECT_FALSE(font->HasGlyph(0x4E2D));
  IQndCore_Paragraph* p = a->AddParagraph(300, 200, 20, 14);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->InsertText(0, font, 14, 0xFF0000FF, L"Typed \x00E9t\x00E9", 0, 0, 0, nullptr));
  // Characters no font of the call can show are refused whole.
  EXPECT_FALSE(p->InsertText(p->GetCaretPos(), font, 14, 0xFF0000FF, L"x\x4E2D", 0, 0, 0, nullptr));
  EXPECT_EQ(ParaText(p), "Typed \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(page->GenerateContent());
  std::string path = Temp("typed.pdf");
  ASSERT_TRUE(doc.Save(path));
  ExpectQpdfClean(path);
  EXPECT_NE(PageText(path, 1).find("Typed \xC3\xA9t\xC3\xA9"), std::string::npos);
  std::string fonts = Shell("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  std::regex subset(R"re([A-Z]{6}\+DejaVuSans\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)re");
  EXPECT_TRUE(std::regex_search(fonts, subset)) << fonts;
  // The subset holds the glyphs used, not the font: the file grows by a few kilobytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::ifstream src(Data("reportlab.pdf"), std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(in.tellg()) - static_cast<long>(src.tellg()), 20000);
}

TEST(ParagraphEdits, CaretAndPositions) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = FindParagraph(a, "The quick");
  ASSERT_NE(p, nullptr);
  int n = p->GetCharCount() - 1;
  EXPECT_EQ(p->CountChars(), n);
  EXPECT_EQ(p->MoveCaret(0, -1), 0);
  EXPECT_EQ(p->MoveCaret(n, 1), n);
  EXPECT_EQ(p->MoveCaret(n + 1, 1), -1);
  // Down from the first line lands on the second; a line's start and end bound its text.
  int down = p->MoveCaret(4, 2);
  EXPECT_GT(down, p->GetLineEnd(4));
  EXPECT_EQ(p->GetLineStart(4), 0);
  EXPECT_EQ(Utf8(p->GetText(p->GetLineStart(down), p->GetLineEnd(down))), "cat watches from the warm window sill of the old house");
  // The position at a character's box is that character's.
  QndCore_FloatPoint lo, hi;
  ASSERT_TRUE(p->GetCharBox(10, &lo, &hi));
  EXPECT_EQ(p->GetCharIndexAt((lo.x + hi.x) / 2, (lo.y + hi.y) / 2), 10);
  EXPECT_EQ(p->GetPosAtPoint(lo.x + 0.1f, (lo.y + hi.y) / 2), 10);
  EXPECT_EQ(p->GetRangeQuadCount(0, n), 3);
  int first = -1, last = -1;
  ASSERT_TRUE(p->GetLineRange(5, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(a->GetParagraphAt((lo.x + hi.x) / 2, (lo.y + hi.y) / 2), p);
  EXPECT_FALSE(p->IsRotated());
  EXPECT_TRUE(FindParagraph(a, "Rotated words")->IsRotated());
  // Deleting the paragraph takes its objects off the page; undo brings them back.
  int objects = page->GetObjectCount();
  IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(0);
  int count = a->GetParagraphCount();
  ASSERT_TRUE(a->DeleteParagraph(p, item));
  EXPECT_EQ(a->GetParagraphCount(), count - 1);
  EXPECT_LT(page->GetObjectCount(), objects);
  ASSERT_TRUE(item->Undo(a));
  EXPECT_EQ(a->GetParagraphCount(), count);
  EXPECT_EQ(page->GetObjectCount(), objects);
  item->Release();
}

// Fonts written inline in the page's resources: deleting the only paragraph in one drops its name
// from the resources, and undo brings the paragraph back in that font, also through a save.
TEST(ParagraphEdits, InlineFontOfADeletedParagraphComesBackWithUndo) {
  std::string content =
      "BT /F2 18 Tf 72 730 Td (Heading) Tj ET BT /F1 12 Tf 72 700 Td (The first line of a paragraph) Tj "
      "0 -15 Td (and its second line here.) Tj ET";
  std::string source = Temp("inline-fonts.pdf");
  std::ofstream(source, std::ios::binary) << tolmark::test::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
       "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
       "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* heading = FindParagraph(a, "Heading");
  ASSERT_NE(heading, nullptr);
  IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(0);
  ASSERT_TRUE(a->DeleteParagraph(heading, item));
  ASSERT_TRUE(page->GenerateContent());
  std::string deleted = Temp("inline-fonts-deleted.pdf");
  ASSERT_TRUE(doc.Save(deleted));
  EXPECT_EQ(PageText(deleted, 1).find("Heading"), std::string::npos);
  EXPECT_EQ(Shell("pdffonts '" + deleted + "'").find("Helvetica-Bold"), std::string::npos);
  ASSERT_TRUE(item->Undo(a));
  // The heading's text names a font dictionary that the document still holds (one of its objects,
  // or a font of the page's resources): compared by address before it is read, so that a freed one
  // fails here instead of crashing the writing below.
  {
    auto* core = static_cast<qndcore::Page*>(page);
    std::set<const CPDF_Object*> live;
    CPDF_Document* pdf = core->GetDocument();
    for (FX_POSITION pos = pdf->GetStartPosition(); pos;) {
      FX_DWORD objnum;
      CPDF_Object* object;
      pdf->GetNextAssoc(pos, objnum, object);
      live.insert(object);
    }
    CPDF_Dictionary* resources = core->GetPageDict()->GetDict("Resources");
    CPDF_Dictionary* fonts = resources ? resources->GetDict("Font") : nullptr;
    for (FX_POSITION pos = fonts ? fonts->GetStartPos() : nullptr; pos;) {
      CFX_ByteString key;
      live.insert(fonts->GetNextElement(pos, key));
    }
    CPDF_Page* pdfPage = core->GetPdfPage();
    ASSERT_NE(pdfPage, nullptr);
    int headingObjects = 0;
    for (FX_POSITION pos = pdfPage->GetFirstObjectPosition(); pos;) {
      CPDF_PageObject* object = pdfPage->GetNextObject(pos);
      if (object->m_Type != PDFPAGE_TEXT) continue;
      CPDF_Font* font = static_cast<CPDF_TextObject*>(object)->m_TextState.GetFont();
      if (!font || font->GetBaseFont() != "Helvetica-Bold") continue;
      ++headingObjects;
      ASSERT_TRUE(live.count(font->GetFontDict())) << "the heading's font dictionary is gone";
      EXPECT_STREQ(font->GetFontDict()->GetString("BaseFont").c_str(), "Helvetica-Bold");
    }
    EXPECT_GT(headingObjects, 0);
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string undone = Temp("inline-fonts-undone.pdf");
  ASSERT_TRUE(doc.Save(undone));
  ExpectQpdfClean(undone);
  EXPECT_EQ(PageText(undone, 1), PageText(source, 1));
  EXPECT_NE(Shell("pdffonts '" + undone + "'").find("Helvetica-Bold"), std::string::npos);
  item->Release();
}

// --- typing at the start of a paragraph: the words nobody touched -------------------------------

// A word as pdftotext -bbox gives it, on the page as it is shown (y downwards).
struct Word {
  std::string text;
  Box box;
};

std::vector<Word> Words(const std::string& path, int page) {
  std::string html = Shell("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path +
                           "' -");
  std::vector<Word> out;
  std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    out.push_back({(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
  return out;
}

// Where the page's glyphs begin (pixels at 72 dpi, y downwards, as the page is shown), as mutool
// trace lists them: those the page does not paint (render mode 3, a scan's text layer) apart.
struct Glyphs {
  std::vector<std::pair<double, double>> hidden, shown;
};

Glyphs TraceGlyphs(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  Glyphs out;
  std::regex tag(R"re(<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text) [^>]*transform="([^"]+)")re");
  std::regex glyph(R"re(<g [^>]* x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  std::istringstream lines(xml);
  bool hidden = false;
  double m[6] = {1, 0, 0, 1, 0, 0};
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (std::regex_search(line, t, tag)) {
      hidden = t[1] == "ignore_text";
      std::istringstream numbers(t[2]);
      for (double& v : m) numbers >> v;
      continue;
    }
    std::smatch g;
    if (!std::regex_search(line, g, glyph)) continue;
    double x = std::stod(g[1]), y = std::stod(g[2]);
    (hidden ? out.hidden : out.shown).push_back({m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]});
  }
  return out;
}

// Whether a word's glyphs are all ones the page does not paint.
bool Unpainted(const Glyphs& glyphs, const Box& box) {
  auto inside = [&](const std::pair<double, double>& at) {
    return at.first >= box.xMin - 0.5 && at.first <= box.xMax + 0.5 && at.second >= box.yMin - 0.5 &&
           at.second <= box.yMax + 0.5;
  };
  return std::any_of(glyphs.hidden.begin(), glyphs.hidden.end(), inside) &&
         std::none_of(glyphs.shown.begin(), glyphs.shown.end(), inside);
}

// The words whose middles lie inside the box, in lines from the top (a word belongs to the line
// whose band it overlaps by more than half its height: a raised word stays with its line), each
// line from the left.
std::vector<std::vector<Word>> LinesOfWords(const std::vector<Word>& words, const Box& box) {
  std::vector<Word> inside;
  for (const Word& w : words) {
    double cx = (w.box.xMin + w.box.xMax) / 2, cy = (w.box.yMin + w.box.yMax) / 2;
    if (cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax) inside.push_back(w);
  }
  // The tallest words first make the lines' bands.
  std::stable_sort(inside.begin(), inside.end(), [](const Word& a, const Word& b) {
    return a.box.yMax - a.box.yMin > b.box.yMax - b.box.yMin + 0.5;
  });
  std::vector<std::vector<Word>> lines;
  std::vector<Box> bands;
  for (const Word& w : inside) {
    size_t k = 0;
    for (; k < bands.size(); ++k) {
      double overlap = std::min(bands[k].yMax, w.box.yMax) - std::max(bands[k].yMin, w.box.yMin);
      if (overlap > 0.5 * (w.box.yMax - w.box.yMin)) break;
    }
    if (k == bands.size()) {
      bands.push_back(w.box);
      lines.emplace_back();
    }
    lines[k].push_back(w);
  }
  // A word alone on its band whose bottom lies within another line's band, raised above that
  // line's bottom by less than most of its height (a label read as raised within the line, like a
  // superscript), is part of that line; but not where it stands as far above it as two of the
  // other lines, one after the other, stand apart: that is a line's last word on a line of its
  // own (fonts whose boxes reach far beyond their glyphs, as Type 3 fonts' do, make bands that
  // lines a pitch apart reach into).
  auto aLineApart = [&](size_t k, double rise) {
    std::vector<double> bottoms;
    for (size_t m = 0; m < lines.size(); ++m)
      if (m != k && !lines[m].empty()) bottoms.push_back(bands[m].yMax);
    std::sort(bottoms.begin(), bottoms.end());
    for (size_t m = 1; m < bottoms.size(); ++m)
      if (std::fabs(bottoms[m] - bottoms[m - 1] - rise) <= 0.05) return true;
    return false;
  };
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].size() != 1) continue;
    const Box& w = lines[k][0].box;
    for (size_t m = 0; m < lines.size(); ++m) {
      double rise = bands[m].yMax - w.yMax;
      if (m == k || lines[m].size() < 2 || w.yMax <= bands[m].yMin || rise <= 0 || rise >= 0.75 * (w.yMax - w.yMin) ||
          aLineApart(k, rise))
        continue;
      lines[m].push_back(lines[k][0]);
      lines[k].clear();
      break;
    }
  }
  for (size_t k = lines.size(); k-- > 0;)
    if (lines[k].empty()) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(k));
    }
  std::vector<size_t> order(lines.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bands[a].yMax < bands[b].yMax; });
  std::vector<std::vector<Word>> sorted;
  for (size_t k : order) {
    // A zero-width mark before the word it stands at.
    std::sort(lines[k].begin(), lines[k].end(), [](const Word& a, const Word& b) {
      return std::make_pair(a.box.xMin, a.box.xMax) < std::make_pair(b.box.xMin, b.box.xMax);
    });
    sorted.push_back(lines[k]);
  }
  return sorted;
}

// Where a line's words as tall as the given height end (pdftotext ends a word at its font's
// descent: words of one font and size end alike on one line), or a negative value.
double LineBottom(const std::vector<Word>& line, double height) {
  for (const Word& w : line)
    if (std::fabs(w.box.yMax - w.box.yMin - height) < 0.005) return w.box.yMax;
  return -1;
}

// A picture smoothed over 3 by 3 pixels: a word drawn a fraction of a pixel apart smooths to
// nearly the same pixels, a word drawn mirrored, in another colour or not at all does not.
Picture Smoothed(const Picture& p) {
  Picture s = p;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0, n = 0;
        for (int ey = -1; ey <= 1; ++ey)
          for (int ex = -1; ex <= 1; ++ex) {
            int qx = x + ex, qy = y + ey;
            if (qx < 0 || qy < 0 || qx >= p.w || qy >= p.h) continue;
            sum += p.rgb[(static_cast<size_t>(qy) * p.w + qx) * 3 + ch];
            ++n;
          }
        s.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch] = static_cast<unsigned char>(sum / n);
      }
  return s;
}

// The baseline of a word (the lowest origin of the glyphs in its box, points down the page), or -1
// where no glyph stands in it.
double Baseline(const Box& word, const Glyphs& glyphs) {
  double baseline = -1;
  for (const std::pair<double, double>& g : glyphs.shown)
    if (g.first >= word.xMin - 0.5 && g.first <= word.xMax && g.second >= word.yMin && g.second <= word.yMax + 0.5)
      baseline = std::max(baseline, g.second);
  return baseline;
}

// Pixels of the word's patch (smoothed pictures) that differ from the other picture's, read a
// whole pixel around the place moved by (dx, dy) points (where the fraction of a pixel is
// interpolated), both ways; the patch reaches below the word to take in a rule under it. Above the
// word's baseline (points, when given), what the other picture shows at the moved place as the
// first showed it there, where the word's patch shows its paper (the patch's commonest colour) or
// the first picture drew something there, is no part of the word: a line drawn across the place a
// word went to, and left where it was, does not change how the word is drawn. Below it, a rule left
// where the word went underlines it. Pictures are drawn at scale pixels per point. hidden, when
// given, takes the share of the word's ink above its baseline that does not show where it went,
// what the page drew there standing in its place (a box drawn over it).
int PatchDiff(const Picture& a, const Picture& b, const Box& word, double dx, double dy, double scale,
              double baseline = -1, double* hidden = nullptr) {
  int x0 = static_cast<int>(std::ceil(word.xMin * scale)), x1 = static_cast<int>(std::floor(word.xMax * scale));
  int y0 = static_cast<int>(std::floor((word.yMin - 1) * scale));
  int y1 = static_cast<int>(std::ceil((word.yMax + 0.1 * (word.yMax - word.yMin)) * scale));
  // The value of a picture at a point between pixels.
  auto at = [](const Picture& p, double x, double y, int ch) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    auto px = [&](int qx, int qy) {
      qx = std::max(0, std::min(qx, p.w - 1));
      qy = std::max(0, std::min(qy, p.h - 1));
      return static_cast<double>(p.rgb[(static_cast<size_t>(qy) * p.w + qx) * 3 + ch]);
    };
    return (px(ix, iy) * (1 - fx) + px(ix + 1, iy) * fx) * (1 - fy) + (px(ix, iy + 1) * (1 - fx) + px(ix + 1, iy + 1) * fx) * fy;
  };
  auto near = [&](const Picture& p, double x, double y, const Picture& q, double qx, double qy) {
    for (int ey = -1; ey <= 1; ++ey)
      for (int ex = -1; ex <= 1; ++ex) {
        bool same = true;
        for (int ch = 0; ch < 3 && same; ++ch) same = std::fabs(at(p, x, y, ch) - at(q, qx + ex, qy + ey, ch)) <= 40;
        if (same) return true;
      }
    return false;
  };
  auto pixel = [](const Picture& p, int x, int y) {
    x = std::max(0, std::min(x, p.w - 1));
    y = std::max(0, std::min(y, p.h - 1));
    return &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
  };
  std::map<int, int> colours;  // by 16 levels a channel
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const unsigned char* c = pixel(a, x, y);
      ++colours[(c[0] / 16) * 256 + (c[1] / 16) * 16 + c[2] / 16];
    }
  int paperKey = -1, most = 0;
  for (const auto& c : colours)
    if (c.second > most) {
      most = c.second;
      paperKey = c.first;
    }
  // How far a pixel of a picture stands from the paper's colour (the most of its channels).
  auto fromPaper = [&](const Picture& p, double x, double y) {
    const unsigned char* c = pixel(p, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    int key[3] = {paperKey / 256, paperKey / 16 % 16, paperKey % 16}, most = 0;
    for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(c[ch] - (key[ch] * 16 + 8)));
    return most;
  };
  auto paper = [&](double x, double y) { return fromPaper(a, x, y) <= 40; };
  double ox = dx * scale, oy = dy * scale;
  auto still = [&](double x, double y) { return near(b, x, y, a, x, y) && near(a, x, y, b, x, y); };
  int count = 0, ink = 0, covered = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      bool shows = near(a, x, y, b, x + ox, y + oy) && near(b, x + ox, y + oy, a, x, y);
      bool above = y <= baseline * scale;
      // The word's ink well inside its strokes (their edges blend with what lies under them): hidden
      // where the page shows there what it showed before, which was not like it.
      if (above && fromPaper(a, x, y) > 120) {
        ++ink;
        covered += !shows && still(x + ox, y + oy) && !near(a, x, y, a, x + ox, y + oy) &&
                           fromPaper(b, x + ox, y + oy) > 16
                       ? 1
                       : 0;
      }
      if (!shows && !(above && (paper(x, y) || !paper(x + ox, y + oy)) && still(x + ox, y + oy))) ++count;
    }
  if (hidden) *hidden = ink ? static_cast<double>(covered) / ink : 0;
  return count;
}

// The word's box with its top brought down to the top of the word's own ink: the rows above the
// baseline (the lowest glyph origin in the box) up to the first row that the picture, drawn at scale
// pixels per point, shows as one colour across the word. pdftotext's box takes the font's whole
// height, which for Type 3 and CJK fonts reaches into the line above, so that a rule or the words
// of the line above would be taken for the word's look. The box as it is where no glyph stands in it.
Box InkTop(const Picture& p, const Box& word, const Glyphs& glyphs, double scale) {
  double baseline = Baseline(word, glyphs);
  if (baseline < 0) return word;
  int x0 = std::max(0, static_cast<int>(std::ceil(word.xMin * scale)));
  int x1 = std::min(p.w - 1, static_cast<int>(std::floor(word.xMax * scale)));
  auto blank = [&](int y) {
    if (y < 0 || y >= p.h) return true;
    int lo = 255, hi = 0;
    for (int x = x0; x <= x1; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int v = p.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    return hi - lo <= 40;
  };
  int y = static_cast<int>(std::floor(baseline * scale)) - 1;
  int top = static_cast<int>(std::floor(word.yMin * scale));
  while (y > top && !blank(y - 1)) --y;
  Box inked = word;
  // Where the ink runs up to the box's top, the box stays.
  if (y > top) inked.yMin = std::max(word.yMin, (y - 1) / scale + 1);
  return inked;
}

// The look check on drawn pictures (2 pixels a point): a word of three black strokes, its box
// (as pdftotext gives it) reaching 4 pt above its ink, moved 40 pt along. What stands still on the
// page where it went, or above its ink within its box, is not its look; its colour and its ink are.
// A box the page draws over the place it went hides it: the look cannot tell, but its hidden ink
// says so.
TEST(TypingCheck, AWordsLookIsItsOwnInk) {
  const int black[3] = {0, 0, 0}, red[3] = {220, 0, 0}, grey[3] = {120, 120, 120}, green[3] = {70, 255, 210};
  auto blank = [] {
    Picture p;
    p.w = 200;
    p.h = 100;
    p.rgb.assign(static_cast<size_t>(p.w) * p.h * 3, 255);
    return p;
  };
  auto fill = [](Picture& p, double x0, double y0, double x1, double y1, const int* c) {
    for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2); ++y)
      for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
        for (int ch = 0; ch < 3; ++ch) p.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch] = static_cast<unsigned char>(c[ch]);
  };
  auto word = [&](Picture& p, double x, const int* c) {
    for (double stroke : {2.0, 8.0, 14.0}) fill(p, x + stroke, 14, x + stroke + 1.5, 22, c);
  };
  const Box box{10, 10, 30, 22};
  Glyphs glyphs;
  for (double x : {12.0, 18.0, 24.0}) glyphs.shown.push_back({x, 22});
  struct Case {
    const char* name;
    const int* colour;  // the moved word's, null: not drawn
    bool lineAcross;    // a line drawn across the place it went to, on both pictures
    bool ruleAbove;     // a rule above its ink, within its box, that went away with the line above
    bool ruleUnder;     // a rule left under the place it went to, on both pictures
    bool boxOver;       // a box drawn over the place it went to down to its baseline, on both pictures
    bool same, hidden;
  };
  const Case cases[] = {
      {"a line across where it went", black, true, false, false, false, true, false},
      {"a rule above its ink went away", black, false, true, false, false, true, false},
      {"recoloured", red, true, false, false, false, false, false},
      {"not drawn", nullptr, true, false, false, false, false, false},
      {"recoloured, a rule above", red, false, true, false, false, false, false},
      {"a rule left under where it went", black, false, false, true, false, false, false},
      {"a box drawn over where it went", black, false, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture in = blank(), out = blank();
    word(in, 10, black);
    if (c.colour) word(out, 50, c.colour);
    if (c.boxOver) {
      fill(in, 45, 8, 80, 22, green);
      fill(out, 45, 8, 80, 22, green);
    }
    if (c.lineAcross) {
      fill(in, 45, 20, 80, 21, grey);
      fill(out, 45, 20, 80, 21, grey);
    }
    if (c.ruleAbove) fill(in, 5, 11, 35, 11.5, black);
    if (c.ruleUnder) {
      fill(in, 45, 23, 80, 23.5, black);
      fill(out, 45, 23, 80, 23.5, black);
    }
    in = Smoothed(in);
    out = Smoothed(out);
    double hidden = 0;
    int diff = PatchDiff(in, out, InkTop(in, box, glyphs, 2), 40, 0, 2, Baseline(box, glyphs), &hidden);
    if (c.same) {
      EXPECT_LE(diff, 8);
    } else {
      EXPECT_GT(diff, 60);
    }
    EXPECT_EQ(hidden > 0.5, c.hidden) << hidden;
  }
}

// A copy of the file whose page is shown turned further by the clockwise quarter turns (the file
// itself when none).
std::string Turned(const std::string& path, int page, int turns, const std::string& name) {
  if (turns == 0) return path;
  std::string out = Temp("turned-" + name + ".pdf");
  Shell("qpdf '" + path + "' --rotate=+" + std::to_string(90 * turns) + ":" + std::to_string(page) + " '" + out + "'");
  return out;
}

// Where words stand within 0.01 pt (pdftotext's boxes).
constexpr double kPlace = 0.01;

// The bytes of the hyphen or dash a word ends with (UTF-8), or 0.
size_t TrailingDash(const std::string& word) {
  for (const char* dash : {"-", "\u00AD", "\u2010", "\u2011", "\u2012", "\u2013", "\u2014"}) {
    size_t n = std::strlen(dash);
    if (word.size() >= n && word.compare(word.size() - n, n, dash) == 0) return n;
  }
  return 0;
}


// The right edge that the paragraph's lines are justified to (most lines but the last reach it, and
// some end short of it), or -1 when they are not.
double JustifiedEdge(const std::vector<std::vector<Word>>& lines) {
  double right = -1, shortest = 1e300;
  for (const std::vector<Word>& l : lines) {
    right = std::max(right, l.back().box.xMax);
    shortest = std::min(shortest, l.back().box.xMax);
  }
  size_t full = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) full += lines[k].back().box.xMax >= right - 0.5 ? 1 : 0;
  return full >= 2 && 2 * full >= lines.size() - 1 && right - shortest > 1 ? right : -1;
}

// Whether a line of justified words ends a block: it is the last, or ends short of the edge.
bool EndsBlock(const std::vector<std::vector<Word>>& lines, size_t k, double edge) {
  return k + 1 >= lines.size() || lines[k].back().box.xMax < edge - 0.5;
}

// A line of justified text laid anew: its spaces between words are all alike, but for the kerns the
// page set at the ends of its words, which the words keep (Word's lines: a few tenths of a point; what
// stands closer than a tenth of the words' height is no space: the parts of a logo), and but where it
// ends a block it reaches the edge.
void ExpectJustifiedLine(const std::vector<Box>& words, double edge, bool endsBlock, size_t line) {
  SCOPED_TRACE("justified line " + std::to_string(line));
  double space = -1;
  for (size_t k = 1; k < words.size(); ++k) {
    double gap = words[k].xMin - words[k - 1].xMax;
    if (gap < 0.1 * (words[k].yMax - words[k].yMin)) continue;
    if (space < 0) space = gap;
    EXPECT_NEAR(gap, space, 0.25) << "spaces unlike, before word " << k;
  }
  if (!endsBlock && words.size() > 1) {
    EXPECT_NEAR(words.back().xMax, edge, kPlace) << "short of the edge";
  }
}

// Types a word at the start of the paragraph that begins with prefix (the page's first paragraph
// for an empty prefix) as the editor does (the
// paragraph's own font when it has the letters, the size and colour at the caret), saves, and
// checks the words the typing did not touch. What "keep their place" means here:
// - every word outside the paragraph keeps its box;
// - the words of the typed line that stay on it move along it by one and the same amount (the
//   typed word and its space), and keep their baseline;
// - words that no longer fit go on to the start of the next line, keeping their distances, ahead of
//   that line's own words, which move along by one and the same amount and keep their baseline; a
//   word never goes up to an earlier line, nor more than one line down;
// - a line that takes no word from the line before keeps every word where it was (so the lines
//   after the one that takes the last carried words do not move);
// - each word looks as it did: its pixels, moved with it, match the page as it was drawn (so its
//   orientation, render mode, colour and anything drawn with it, like a rule under it, are kept).
// The typed word's own look is not checked here, but where the page did not paint the paragraph's
// words (a scan's text layer) their pixels say nothing: there the page must draw as it did, the
// typed and moved words painting nowhere. Pages are read and drawn turned so that the paragraph's
// text stands upright (pdftotext reads lines from the top and words from the left).
// Typing: type (when given) types the text at the paragraph's start its own way.
using TypeFn = std::function<void(IQndCore_Document*, IQndCore_Paragraph*, const std::wstring&)>;
void TypeAtStartAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                         std::string* editedPath = nullptr, const TypeFn& type = nullptr) {
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(pageNo - 1);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = prefix.empty() ? a->GetParagraph(0) : FindParagraph(a, prefix);
  ASSERT_NE(p, nullptr) << prefix;
  int turns = UprightTurns(page, p);
  Box before = ShownBox(page, p, turns);
  if (type) {
    type(doc.doc, p, typed);
    if (::testing::Test::HasFatalFailure()) return;
  } else {
    IQndCore_Font* font = FontFor(doc.doc, p, typed);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0, nullptr));
  }
  Box after = ShownBox(page, p, turns);
  ASSERT_TRUE(page->GenerateContent());
  std::string edited = Temp("kept-" + std::to_string(std::hash<std::string>()(source + prefix)) + ".pdf");
  ASSERT_TRUE(doc.Save(edited));
  ExpectQpdfClean(edited);
  if (editedPath) *editedPath = edited;
  Box para = Union(before, after, 1);
  std::string shownIn = Turned(source, pageNo, turns, "in"), shownOut = Turned(edited, pageNo, turns, "out");
  std::vector<Word> in = Words(shownIn, pageNo), out = Words(shownOut, pageNo);
  // Outside the paragraph nothing moves (words touching its box aside), but what a paragraph grown
  // by a line pushed down below it, all by one amount. Compared line by line, with the words of a
  // line joined: pdftotext may read the lines in another order, and group the characters of CJK
  // text into words differently once a line break moved.
  struct TextLine {
    std::string text;
    double xMin, xMax, yMax;
  };
  // A word is outside when it does not touch the paragraph's box as it was, nor has its middle in
  // the box as it is: a grown line may come close to a word beside it without taking it in.
  auto outside = [&](const std::vector<Word>& words, const Box& box, const Box& grown) {
    std::vector<Word> rest;
    for (const Word& w : words) {
      double x = (w.box.xMin + w.box.xMax) / 2, y = (w.box.yMin + w.box.yMax) / 2;
      if ((w.box.xMax < box.xMin || w.box.xMin > box.xMax || w.box.yMax < box.yMin || w.box.yMin > box.yMax) &&
          !(x >= grown.xMin && x <= grown.xMax && y >= grown.yMin && y <= grown.yMax))
        rest.push_back(w);
    }
    std::sort(rest.begin(), rest.end(), [](const Word& a, const Word& b) {
      return std::make_pair(std::lround(a.box.yMax * 4), a.box.xMin) < std::make_pair(std::lround(b.box.yMax * 4), b.box.xMin);
    });
    std::vector<TextLine> lines;
    for (const Word& w : rest) {
      // Words on one baseline make a line unless a column's gap parts them.
      if (lines.empty() || std::lround(lines.back().yMax * 4) != std::lround(w.box.yMax * 4) ||
          w.box.xMin > lines.back().xMax + 2 * (w.box.yMax - w.box.yMin))
        lines.push_back({"", w.box.xMin, w.box.xMax, w.box.yMax});
      lines.back().text += w.text;
      lines.back().xMax = w.box.xMax;
    }
    // Lines alike in text and place pair up from the top: a push keeps their order down the page.
    std::sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
      return std::make_tuple(a.text, std::lround(a.xMin), a.yMax) < std::make_tuple(b.text, std::lround(b.xMin), b.yMax);
    });
    return lines;
  };
  std::vector<TextLine> restIn = outside(in, Union(before, before, 1), Union(before, before, 1)),
                        restOut = outside(out, Union(before, before, 1), para);
  ASSERT_EQ(restIn.size(), restOut.size());
  double pushed = 0;  // how far what lies below was pushed (points, downwards)
  for (size_t i = 0; i < restIn.size(); ++i) {
    EXPECT_EQ(restIn[i].text, restOut[i].text);
    EXPECT_NEAR(restIn[i].xMin, restOut[i].xMin, kPlace) << restIn[i].text;
    EXPECT_NEAR(restIn[i].xMax, restOut[i].xMax, kPlace) << restIn[i].text;
    double dy = restOut[i].yMax - restIn[i].yMax;
    if (std::fabs(dy) <= kPlace) continue;
    EXPECT_GT(restIn[i].yMax, before.yMax) << restIn[i].text << " moved but is not below the paragraph";
    if (pushed == 0) pushed = dy;
    EXPECT_NEAR(dy, pushed, kPlace) << restIn[i].text << " pushed unlike the rest";
  }
  // What was pushed makes room for the paragraph's new lines, and no more than that.
  if (pushed != 0) {
    EXPECT_NEAR(pushed, after.yMax - before.yMax, 1.0);
  }
  std::vector<std::vector<Word>> linesIn = LinesOfWords(in, Union(before, before, 1)), linesOut = LinesOfWords(out, para);
  ASSERT_FALSE(linesIn.empty());
  ASSERT_FALSE(linesOut.empty());
  // The typed word leads the first line.
  std::string word = Utf8(typed.substr(0, typed.find(L' ')));
  ASSERT_EQ(linesOut[0].front().text, word);
  Box typedBox = linesOut[0].front().box;
  linesOut[0].erase(linesOut[0].begin());
  Glyphs glyphsIn = TraceGlyphs(shownIn, pageNo);
  bool typedAlone = linesOut[0].empty();
  if (typedAlone) {
    // Alone on its line: only where the paragraph's first line held no words, only blanks the page
    // drew (an empty paragraph of Word's above the words), and the typed word begins where they
    // began. The words then keep their lines.
    bool blankLine = typedBox.yMax < linesIn[0].front().box.yMin + 0.5 * (typedBox.yMax - typedBox.yMin);
    for (const std::vector<Word>& line : linesIn)
      for (const Word& w : line)
        blankLine = blankLine && !(w.box.yMin < typedBox.yMax && w.box.yMax > typedBox.yMin);
    bool drawnThere = false;
    for (const auto* glyphs : {&glyphsIn.shown, &glyphsIn.hidden})
      for (const auto& at : *glyphs)
        drawnThere = drawnThere || (std::fabs(at.first - typedBox.xMin) <= kPlace && at.second > typedBox.yMin &&
                                    at.second < typedBox.yMax);
    ASSERT_TRUE(blankLine && drawnThere) << "the typed word stands on a line of its own";
    linesOut.erase(linesOut.begin());
  }
  // Words in reading order, each with its line; a word part whose box was cut from pdftotext's
  // word (below) has an estimated left edge.
  struct Placed {
    Word w;
    size_t line;
    bool cut;
  };
  std::vector<Placed> seqIn, seqOut;
  for (size_t k = 0; k < linesIn.size(); ++k)
    for (const Word& w : linesIn[k]) seqIn.push_back({w, k, false});
  for (size_t k = 0; k < linesOut.size(); ++k)
    for (const Word& w : linesOut[k]) seqOut.push_back({w, k, false});
  // pdftotext's words of CJK text are runs of characters up to a line's end: where a line break
  // moved, a run comes as two words on one side and one on the other. The longer one is cut where
  // the other ends, its parts' widths shared out by characters.
  auto cjk = [](const std::string& s) {
    std::wstring w = Wide(s);
    for (wchar_t c : w)
      if (c >= 0x2E80) return true;
    return false;
  };
  auto cutAt = [&](std::vector<Placed>& seq, size_t i, size_t bytes) {
    Placed whole = seq[i];
    size_t all = Wide(whole.w.text).size(), first = Wide(whole.w.text.substr(0, bytes)).size();
    double mid = whole.w.box.xMin + (whole.w.box.xMax - whole.w.box.xMin) * first / all;
    Placed head = whole, tail = whole;
    head.w.text = whole.w.text.substr(0, bytes);
    head.w.box.xMax = mid;
    tail.w.text = whole.w.text.substr(bytes);
    tail.w.box.xMin = mid;
    tail.cut = true;
    seq[i] = head;
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
  };
  for (size_t i = 0; i < seqIn.size() && i < seqOut.size(); ++i) {
    const std::string &x = seqIn[i].w.text, &y = seqOut[i].w.text;
    if (x == y || !cjk(x) || !cjk(y)) continue;
    if (x.size() > y.size() && x.compare(0, y.size(), y) == 0) cutAt(seqIn, i, y.size());
    else if (y.size() > x.size() && y.compare(0, x.size(), x) == 0) cutAt(seqOut, i, x.size());
  }
  // Justified text: lines laid anew are justified again, each space taking its share of the room.
  double edge = JustifiedEdge(linesIn);
  std::vector<bool> relaid(linesOut.size(), false), endsBlock(linesOut.size(), false);
  endsBlock.back() = true;
  Picture hiIn = Smoothed(Draw(shownIn, pageNo, 144)), hiOut = Smoothed(Draw(shownOut, pageNo, 144));
  bool allUnpainted = true;
  // Shifts along and across of each group of words that went from one line to one line.
  std::map<std::pair<size_t, size_t>, std::pair<double, double>> shifts;
  std::set<size_t> takesWords;  // output lines that took words from the line before
  double pushedIn = 0;  // how far the paragraph's lines after a line break were pushed down
  size_t j = 0;
  for (size_t i = 0; i < seqIn.size(); ++i, ++j) {
    const Placed& from = seqIn[i];
    ASSERT_LT(j, seqOut.size()) << "words lost from " << from.w.text;
    const Placed& to = seqOut[j];
    SCOPED_TRACE(from.w.text + " on line " + std::to_string(from.line));
    // A word ending a line with a hyphen or a dash, whose next part came to the same line, is one
    // word again at the start of the line its next part began: without the hyphen where the page
    // hyphenated the word with a soft hyphen, with it where the hyphen or dash is the text's own
    // ("well-known", "[-m]", "February-March", "10–20").
    const std::string& text = from.w.text;
    size_t dash = TrailingDash(text);
    if (text != to.w.text && dash > 0 && dash < text.size() && i + 1 < seqIn.size() &&
        seqIn[i + 1].line == from.line + 1) {
      const std::string& next = seqIn[i + 1].w.text;
      std::string stem = text.substr(0, text.size() - dash);
      bool soft = text.compare(stem.size(), dash, "\u00AD") == 0;
      if (to.w.text == (soft ? stem : text) + next) {
        EXPECT_EQ(to.line, from.line + 1);
        takesWords.insert(to.line);
        ++i;
        continue;
      }
      EXPECT_NE(to.w.text, (soft ? text : stem) + next)
          << (soft ? "the hyphen of a hyphenated word stayed" : "a hyphen or dash of the text went");
    }
    ASSERT_EQ(from.w.text, to.w.text);
    ASSERT_TRUE(to.line == from.line || to.line == from.line + 1) << "went to line " << to.line;
    ASSERT_LT(to.line, linesIn.size() + 1);
    if (to.line > from.line) takesWords.insert(to.line);
    if (to.line < linesOut.size()) {
      bool lastOfLine = i + 1 >= seqIn.size() || seqIn[i + 1].line != from.line;
      if (lastOfLine && EndsBlock(linesIn, from.line, edge)) endsBlock[to.line] = true;
    }
    // The word keeps its place on its line's band: it moves across as the baseline of the line
    // it went to stands from its own (measured by words of its font and size on both).
    double height = from.w.box.yMax - from.w.box.yMin;
    double bandIn = LineBottom(linesIn[from.line], height);
    double bandTo = to.line < linesIn.size() ? LineBottom(linesIn[to.line], height) : -1;
    double dy = to.w.box.yMax - from.w.box.yMax;
    double dx = to.w.box.xMin - from.w.box.xMin;
    // Or the line came after a line break that words carried before it pushed down: then it moves
    // straight down, by the one amount all that is pushed moves.
    bool down = to.line == from.line + 1 && !from.cut && !to.cut && std::fabs(dx) <= kPlace && dy > kPlace &&
                !(bandIn > 0 && bandTo > 0 && std::fabs(dy - (bandTo - bandIn)) <= kPlace);
    if (down) {
      if (pushedIn == 0) pushedIn = dy;
      EXPECT_NEAR(dy, pushedIn, kPlace) << "pushed down unlike the lines before it";
    } else if (bandIn > 0 && bandTo > 0) {
      EXPECT_NEAR(dy, bandTo - bandIn, kPlace);
    }
    auto key = std::make_pair(from.line, to.line);
    auto it = shifts.find(key);
    if (from.cut || to.cut) {
      // An estimated edge: the word moves as the others of its group did.
      if (it == shifts.end()) continue;
      dx = it->second.first;
    } else if (it == shifts.end()) {
      shifts[key] = {dx, dy};
    } else {
      if (edge < 0) {
        EXPECT_NEAR(dx, it->second.first, kPlace) << "moved unlike the words beside it";
      }
      EXPECT_NEAR(dy, it->second.second, kPlace);
    }
    if (to.line < linesOut.size() && (to.line != from.line || std::fabs(dx) > kPlace)) relaid[to.line] = true;
    // Its look.
    // A fraction of a pixel apart, glyph edges come out a little differently; a word turned round,
    // shown where it was hidden or in another colour differs in most of its ink, a fifth of its
    // patch and more.
    int area = static_cast<int>((from.w.box.xMax - from.w.box.xMin) * (from.w.box.yMax - from.w.box.yMin) * 1.1 * 4);
    if (!Unpainted(glyphsIn, from.w.box)) {
      allUnpainted = false;
      double hidden = 0;
      int lookPatchDiff =
          PatchDiff(hiIn, hiOut, InkTop(hiIn, from.w.box, glyphsIn, 2), dx, dy, 2, Baseline(from.w.box, glyphsIn), &hidden);
      // Where a grown paragraph's line went under what the page draws later, the layout may allow
      // it, but the word no longer shows: a collision, said as such.
      bool inkShows = hidden <= 0.5;
      EXPECT_TRUE(inkShows) << "collision: " << std::lround(hidden * 100) << "% of its ink hidden where it went, moved by "
                            << dx << ", " << dy << " from " << from.w.box.xMin << ", " << from.w.box.yMin;
      if (inkShows) {
        EXPECT_LE(lookPatchDiff, std::max(8, area / 15)) << "drawn differently, moved by " << dx << ", " << dy << " from "
                                                << from.w.box.xMin << ", " << from.w.box.yMin << " (to line " << to.line
                                                << ")";
      }
      continue;
    }
    // Unpainted: the page shows as it did where the word was and where it went.
    EXPECT_LE(PatchDiff(hiIn, hiOut, from.w.box, 0, 0, 2), std::max(8, area / 15)) << "shows where it was";
    EXPECT_LE(PatchDiff(hiIn, hiOut, to.w.box, 0, 0, 2), std::max(8, area / 15)) << "shows where it went";
  }
  EXPECT_EQ(j, seqOut.size()) << "words the page did not have";
  for (size_t k = 0; edge > 0 && k < linesOut.size(); ++k) {
    if (!relaid[k]) continue;
    std::vector<Box> boxes;
    if (k == 0 && !typedAlone) boxes.push_back(typedBox);
    for (const Word& w : linesOut[k]) boxes.push_back(w.box);
    ExpectJustifiedLine(boxes, edge, endsBlock[k], k);
  }
  if (pushedIn != 0 && pushed != 0) {
    EXPECT_NEAR(pushedIn, pushed, kPlace) << "the lines after a break pushed unlike what lies below";
  }
  for (const auto& s : shifts) {
    size_t fromLine = s.first.first, toLine = s.first.second;
    if (fromLine == 0 && toLine == 0 && !typedAlone) {
      EXPECT_GT(s.second.first, 1.0) << "the typed line's words make room";
    }
    if (fromLine == toLine && fromLine > 0 && !takesWords.count(toLine)) {
      EXPECT_NEAR(s.second.first, 0, kPlace) << "line " << toLine << " took no words yet moved";
      EXPECT_NEAR(s.second.second, 0, kPlace) << "line " << toLine;
    }
  }
  // Outside the paragraph the page draws as before, or as before pushed down; where none of the
  // paragraph's words were painted, the whole page does, typed word and all.
  Box skip = allUnpainted ? Box{-1, -1, -1, -1} : Union(before, after, 3);
  EXPECT_LE(DiffOutside(Draw(shownIn, pageNo), Draw(shownOut, pageNo), skip, pushed), kSnapPixels);
}

// Widths of Helvetica and Helvetica-Bold for the codes 32-126, and a page's paragraph in them.
const int kHelvetica[95] = {278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
                            556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
                            611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
                            667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
                            222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
const int kHelveticaBold[95] = {278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
                                556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
                                611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
                                667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
                                278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// A simple font with widths as TeX writes them, in tenths (the whole numbers plus 0.4).
std::string TenthsFont(const char* base, const int* widths) {
  std::string w;
  char buf[32];
  for (int i = 0; i < 95; ++i) {
    std::snprintf(buf, sizeof(buf), "%d.4 ", widths[i]);
    w += buf;
  }
  return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base +
         " /FirstChar 32 /LastChar 126 /Widths [" + w + "] /Encoding /WinAnsiEncoding >>";
}

double TextWidth(const std::string& text, const int* widths, double size) {
  double w = 0;
  for (char c : text) w += (widths[static_cast<unsigned char>(c) - 32] + 0.4) * size / 1000;
  return w;
}

// The paragraph: five lines, the first three full, the fourth with room, the fifth after a break;
// baselines 14, 15.5, 14 and 14 apart. A run of each of the first two lines is bold (a font change
// within the line).
struct Run {
  int font;  // 1 regular, 2 bold
  std::string text;
};
const std::vector<std::vector<Run>> kLines = {
    {{1, "Guidance for editors: the quick "}, {2, "brown fox"}, {1, " jumps over the lazy old dog"}},
    {{1, "while the grey cat watches from the "}, {2, "warm window"}, {1, " sill of a house,"}},
    {{1, "and nobody says a single word about the weather or the garden at"}},
    {{1, "the end of the long road."}},
    {{1, "Nothing else follows."}},
};
const double kBaselines[] = {700, 686, 670.5, 656.5, 642.5};

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The paragraph's content: each line from its own Td, runs in their fonts. before is written
// between "BT" and the first line, run between runs (a superscript, say, after a given word).
std::string ParagraphContent(double size, const std::string& setup, bool upsideDown = false) {
  std::string c = "BT " + setup + " ";
  for (size_t k = 0; k < kLines.size(); ++k) {
    if (upsideDown)
      c += "1 0 0 1 " + Num(612 - 72) + " " + Num(792 - kBaselines[k]) + " Tm ";
    else
      c += "1 0 0 1 72 " + Num(kBaselines[k]) + " Tm ";
    for (const Run& r : kLines[k])
      c += "/F" + std::to_string(r.font) + " " + Num(upsideDown ? -size : size) + " Tf (" + Escape(r.text) + ") Tj ";
  }
  return c + "ET\n";
}

std::string OnePage(const std::string& content, const std::string& pageExtra, const std::string& resourcesExtra,
                    const std::vector<std::string>& moreObjects = {}, const std::string& fontsExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageExtra +
          " /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R " + fontsExtra + ">> " + resourcesExtra +
          " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      TenthsFont("Helvetica", kHelvetica), TenthsFont("Helvetica-Bold", kHelveticaBold)};
  objects.insert(objects.end(), moreObjects.begin(), moreObjects.end());
  return tolmark::test::AssemblePdf(objects);
}

// A footer line outside the paragraph, so that the page's other words are checked too.
const char kFooter[] = "BT /F1 9 Tf 1 0 0 1 72 60 Tm (Page footer stays put) Tj ET\n";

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

// A paragraph that grows a line under a grey box the page draws after it (a box that reaches up
// beside the paragraph, so that the push leaves it where it is): what stands under the box looks
// as the page drew it there, yet the new line's words no longer show. The check says so, as a
// collision, for each of them.
TEST(TypingCheck, ALineHiddenUnderLaterContentIsACollision) {
  std::string content = "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Guidance for editors: the quick brown fox jumps over the lazy "
                        "old dog) Tj 1 0 0 1 72 686 Tm (while the grey cat watches from the warm window sill of a "
                        "house and all) Tj ET\n0.85 g 72 600 490 80 re 545 600 17 115 re f\n";
  static std::string source;
  source = Temp("hidden-source.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content + kFooter, "", "");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ");
  }
  int collisions = 0;
  for (int k = 0; k < failures.size(); ++k) {
    std::string message = failures.GetTestPartResult(k).message();
    if (message.find("collision") != std::string::npos) ++collisions;
    else ADD_FAILURE() << "not a collision: " << message;
  }
  EXPECT_GE(collisions, 2);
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
//   written digit.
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
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("shape-source-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "");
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

// --- the survey of listed pages: the typed word, its neighbours' marks --------------------------

// A page as mutool trace lists it, on the page as shown (points, y downwards): each glyph with its
// character, its glyph name and whether it is painted, and the thin horizontal paths (rules, as
// underlines are drawn).
struct GlyphDrawn {
  std::string text, name;
  double x, y;
  bool painted;
};
struct Traced {
  std::vector<GlyphDrawn> glyphs;
  std::vector<Box> rules;
};

Traced TracePage(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  Traced out;
  std::regex tag(R"re(^\s*<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text|fill_path|stroke_path)\b)re");
  std::regex transform(R"re(transform="([^"]+)")re"), lineWidth(R"re(linewidth="([-0-9.e]+)")re");
  std::regex glyph(R"re(<g unicode="([^"]*)" glyph="([^"]*)" x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  std::regex point(R"re(\bx[123]?="([-0-9.e]+)" y[123]?="([-0-9.e]+)")re");
  std::istringstream lines(xml);
  std::string kind;
  double m[6] = {1, 0, 0, 1, 0, 0}, width = 0;
  Box extent{1e9, 1e9, -1e9, -1e9};
  auto apply = [&](double x, double y) { return std::make_pair(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]); };
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (std::regex_search(line, t, tag)) {
      kind = t[1];
      std::smatch tm;
      if (std::regex_search(line, tm, transform)) {
        std::istringstream numbers(tm[1]);
        for (double& v : m) numbers >> v;
      }
      std::smatch lw;
      width = std::regex_search(line, lw, lineWidth) ? std::stod(lw[1]) * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) : 0;
      extent = {1e9, 1e9, -1e9, -1e9};
      continue;
    }
    if (kind == "fill_path" || kind == "stroke_path") {
      if (line.find("</" + kind) != std::string::npos) {
        Box r = Union(extent, extent, kind == "stroke_path" ? width / 2 : 0);
        if (r.yMax - r.yMin <= 2.5 && r.xMax - r.xMin >= 3) out.rules.push_back(r);
        kind.clear();
        continue;
      }
      for (std::sregex_iterator it(line.begin(), line.end(), point), end; it != end; ++it) {
        auto at = apply(std::stod((*it)[1]), std::stod((*it)[2]));
        extent = Union(extent, {at.first, at.second, at.first, at.second}, 0);
      }
      continue;
    }
    std::smatch g;
    if (kind.empty() || !std::regex_search(line, g, glyph)) continue;
    auto at = apply(std::stod(g[3]), std::stod(g[4]));
    out.glyphs.push_back({g[1], g[2], at.first, at.second, kind == "fill_text" || kind == "stroke_text"});
  }
  return out;
}

// Where the typed word's glyphs (the page's first run of glyphs that spells it) stand wrong: each
// must begin to the right of the one before, and the glyph after the word on its line to the right
// of the word's last. Letters written with no width stand on one spot. Empty when all is well.
std::string TypedGlyphFaults(const Traced& t, const std::string& word, bool* found) {
  *found = false;
  for (size_t i = 0; i + word.size() <= t.glyphs.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && t.glyphs[i + k].text == std::string(1, word[k])) ++k;
    if (k < word.size()) continue;
    *found = true;
    std::string faults;
    for (k = 0; k < word.size() && i + k + 1 < t.glyphs.size(); ++k) {
      const GlyphDrawn &a = t.glyphs[i + k], &b = t.glyphs[i + k + 1];
      if (k + 1 == word.size() && std::fabs(b.y - a.y) > 1) break;  // the word ends its line
      if (b.x - a.x <= kPlace)
        faults += "'" + b.text + "' at " + Num(b.x) + ", " + Num(b.y) + " after '" + a.text + "' at " + Num(a.x) + ", " +
                  Num(a.y) + "; ";
    }
    return faults;
  }
  return "";
}

// Glyphs painted as the font's missing glyph (named .notdef, or numbered 0 where the font names
// none).
int PaintedNotdefs(const Traced& t) {
  return static_cast<int>(std::count_if(t.glyphs.begin(), t.glyphs.end(), [](const GlyphDrawn& g) {
    return g.painted && (g.name == ".notdef" || g.name == "0");
  }));
}

// The words each rule underlines: those whose middles it spans, lying on it (the rule within the
// lower part of their boxes, or just below), the rule not reaching more than a word's height past
// them; the typed word aside (a rule across a whole line, a running head's, takes it in). One entry
// per rule that underlines words, sorted.
std::vector<std::string> Underlined(const Traced& t, const std::vector<Word>& words, const std::string& typed) {
  std::vector<std::string> out;
  for (const Box& r : t.rules) {
    std::vector<Word> on;
    double y = (r.yMin + r.yMax) / 2;
    for (const Word& w : words) {
      double h = w.box.yMax - w.box.yMin, x = (w.box.xMin + w.box.xMax) / 2;
      if (w.text != typed && x >= r.xMin && x <= r.xMax && y >= w.box.yMax - 0.4 * h && y <= w.box.yMax + 0.2 * h)
        on.push_back(w);
    }
    if (on.empty()) continue;
    std::sort(on.begin(), on.end(), [](const Word& a, const Word& b) { return a.box.xMin < b.box.xMin; });
    double h = on.front().box.yMax - on.front().box.yMin;
    if (r.xMin < on.front().box.xMin - h || r.xMax > on.back().box.xMax + h) continue;
    std::string text;
    for (const Word& w : on) text += (text.empty() ? "" : " ") + w.text;
    out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Smaller words raised or lowered against the word just before them on their line (a superscript,
// a footnote mark, an index), with where they stand from it.
struct Raised {
  std::string before, text;
  double gap, rise;
};
std::vector<Raised> RaisedWords(const std::vector<Word>& words) {
  std::vector<Raised> out;
  for (const Word& w : words) {
    const Word* left = nullptr;
    double h = w.box.yMax - w.box.yMin;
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

// The same typing into the first paragraph of running text of each page a list names (lines
// "file page"), for a survey of real documents; run by hand with the list in TOLMARK_TYPING_PAGES
// and --gtest_also_run_disabled_tests (tools/typing-survey.sh). Beyond the untouched words, it
// looks at the typed word (its glyphs one after another along the line, none drawn as the missing
// glyph) and at what is drawn with the paragraph's words (underlines under the same words, raised
// words beside the same word as before).
TEST(ParagraphEdits, DISABLED_TypingIntoListedPages) {
  const char* list = std::getenv("TOLMARK_TYPING_PAGES");
  ASSERT_NE(list, nullptr);
  std::ifstream in(list);
  std::string file;
  int page;
  while (in >> file >> page) {
    SCOPED_TRACE("survey page " + file + " " + std::to_string(page));
    std::printf("[ survey ] %s %d\n", file.c_str(), page);
    // The page's first paragraph of running text (two lines or more, as pdftotext reads its
    // words), else its first that shows something: running heads and page numbers come first on
    // most pages, and Word writes paragraphs of a lone blank.
    int turns = 0;
    std::string prefix;
    {
      Doc doc(file);
      IQndCore_StructAnalyser* a = doc.ok ? doc.Analyse(doc.Page(page - 1)) : nullptr;
      std::map<int, std::vector<Word>> shown;  // the page's words, by the turns that show them
      int chosen = -1;
      for (int i = 0; a && i < a->GetParagraphCount(); ++i) {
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
      if (chosen >= 0)
        std::printf("[ survey paragraph ] %d: %s\n", chosen, Collapse(prefix).substr(0, 100).c_str());
    }
    std::string edited;
    TypeAtStartAndCheck(file, page, prefix, L"Zebra ", &edited);
    if (!edited.empty()) {
      std::string shownIn = Turned(file, page, turns, "survey-in"), shownOut = Turned(edited, page, turns, "survey-out");
      Traced before = TracePage(shownIn, page), after = TracePage(shownOut, page);
      bool typedGlyphsFound;
      std::string faults = TypedGlyphFaults(after, "Zebra", &typedGlyphsFound);
      EXPECT_TRUE(typedGlyphsFound) << "no glyphs spell the typed word";
      bool typedGlyphsApart = faults.empty();
      EXPECT_TRUE(typedGlyphsApart) << faults;
      bool noNewNotdef = PaintedNotdefs(after) <= PaintedNotdefs(before);
      EXPECT_TRUE(noNewNotdef) << PaintedNotdefs(after) << " missing glyphs painted, " << PaintedNotdefs(before)
                               << " before";
      std::vector<Word> wordsIn = Words(shownIn, page), wordsOut = Words(shownOut, page);
      std::vector<std::string> underIn = Underlined(before, wordsIn, "Zebra"),
                               underOut = Underlined(after, wordsOut, "Zebra");
      bool underlinesKept = underIn == underOut;
      auto only = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        std::vector<std::string> d;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
        std::string s;
        for (const std::string& w : d) s += "'" + w + "' ";
        return s;
      };
      EXPECT_TRUE(underlinesKept) << "underlined before only: " << only(underIn, underOut)
                                  << "\nafter only: " << only(underOut, underIn);
      std::vector<Raised> raisedIn = RaisedWords(wordsIn), raisedOut = RaisedWords(wordsOut);
      std::string left = Unmatched(raisedIn, raisedOut), come = Unmatched(raisedOut, raisedIn);
      bool raisedKept = left.empty() && come.empty();
      EXPECT_TRUE(raisedKept) << "before only: " << left << "\nafter only: " << come;
    }
    std::printf("[ survey done ] %s %d\n", file.c_str(), page);
  }
}

// --- objects ------------------------------------------------------------------------------------

int ImageCount(const std::string& path) {
  std::string list = Shell("pdfimages -list '" + path + "'");
  int lines = 0;
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (line.find(" image ") != std::string::npos) ++lines;
  return lines;
}

TEST(PageObjects, OperationsSeenByOutsideReaders) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  int count = page->GetObjectCount();
  IQndCore_PageObject* image = nullptr;
  IQndCore_PageObject* path = nullptr;
  for (int i = 0; i < count; ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (o->AsImage()) image = o;
    if (o->AsPath() && !path) path = o;
  }
  ASSERT_NE(image, nullptr);
  ASSERT_NE(path, nullptr);
  QndCore_FloatRect box;
  image->GetBBox(&box);
  EXPECT_NEAR(box.right - box.left, 96, 0.5);
  // Move, rotate and z-order.
  path->Translate(10, -20);
  // A copy put in the middle of the list is where it was put.
  IQndCore_PageObject* middle = path->Clone();
  IQndCore_PageObject* second = page->GetObject(1);
  ASSERT_TRUE(page->InsertObject(1, middle));
  EXPECT_EQ(page->GetObjectIndex(middle), 1);
  EXPECT_EQ(page->GetObjectIndex(second), 2);
  ASSERT_TRUE(page->RemoveObject(middle));
  image->Rotate(90);
  QndCore_FloatRect turned;
  image->GetBBox(&turned);
  EXPECT_NEAR(turned.right - turned.left, 72, 0.5);
  EXPECT_NEAR(turned.top - turned.bottom, 96, 0.5);
  ASSERT_TRUE(page->SendToBack(image));
  EXPECT_EQ(page->GetObjectIndex(image), 0);
  ASSERT_TRUE(page->BringToFront(image));
  EXPECT_EQ(page->GetObjectIndex(image), count - 1);
  // Place a picture with transparency, clone it, replace the clone's picture, crop and delete.
  IQndCore_PageObject* placed = page->AddImageObject(Wide(Data("alpha.gif")).c_str(), 400, 600, 80, 60, 255);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(page->GetObjectIndex(placed), count);
  IQndCore_PageObject* clone = placed->Clone();
  clone->Translate(0, -100);
  ASSERT_TRUE(page->InsertObject(page->GetObjectCount(), clone));
  IQndCore_PageObject* replaced = page->ReplaceImage(clone, Wide(Data("opaque.jpg")).c_str());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(page->GetObjectIndex(clone), -1);
  replaced->AsImage()->SetClipRect(400, 500, 440, 560);
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("objects.pdf");
  ASSERT_TRUE(doc.Save(saved));
  ExpectQpdfClean(saved);
  std::string list = Shell("pdfimages -list '" + saved + "'");
  EXPECT_NE(list.find("smask"), std::string::npos) << list;  // the placed picture's transparency
  EXPECT_EQ(ImageCount(saved), 4) << list;                  // two images, one soft mask, one replaced
  EXPECT_NE(list.find("   64    48"), std::string::npos) << list;
  // The crop leaves the clipped part of the replaced picture white; the moved rectangle is drawn
  // at its new place.
  Picture pic = Draw(saved, 1);
  auto at = [&](int x, int yUp) {
    size_t i = (static_cast<size_t>(pic.h - 1 - yUp) * pic.w + x) * 3;
    return std::vector<int>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
  };
  EXPECT_EQ(at(460, 520), (std::vector<int>{255, 255, 255}));
  EXPECT_NE(at(420, 530), (std::vector<int>{255, 255, 255}));
  EXPECT_NE(at(190, 285), (std::vector<int>{255, 255, 255}));
  // The picture turned a quarter counter-clockwise: its top (green) is on the left now, its
  // bottom (yellow) on the right.
  EXPECT_LT(at(268, 336)[0] + 100, at(328, 336)[0]) << at(268, 336)[0] << " " << at(328, 336)[0];
  // Delete the placed picture: one image and its mask fewer.
  ASSERT_TRUE(page->RemoveObject(placed));
  ASSERT_TRUE(page->GenerateContent());
  ASSERT_TRUE(doc.Save(saved));
  EXPECT_EQ(ImageCount(saved), 2);
  // Export the picture as PNG, at its own size.
  std::string png = Temp("export.png");
  std::remove(png.c_str());
  ASSERT_TRUE(replaced->AsImage()->SaveToFile(Wide(png).c_str()));
  EXPECT_EQ(Shell("identify -format '%w %h' '" + png + "'"), "64 48");
}

// The picture an image object shows, as the image panel previews it; a PNG that names a background
// keeps its transparency when placed.
TEST(PageObjects, PictureOfAnImageAndPngTransparency) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  IQndCore_PageObject* placed = page->AddImageObject(Wide(Data("alpha.png")).c_str(), 300, 300, 50, 20, 255);
  ASSERT_NE(placed, nullptr);
  IQndCore_Image* image = placed->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 50);
  EXPECT_EQ(image->GetHeight(), 20);
  IQndCore_Bitmap* small = image->GetBitmap(25, 10);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetWidth(), 25);
  EXPECT_EQ(small->GetHeight(), 10);
  ASSERT_EQ(small->GetBPP(), 32);
  const uint8_t* row = small->GetBuffer() + 5 * ((25 * 32 + 31) / 32 * 4);
  EXPECT_GT(row[2 * 4 + 3], 250) << "the red half is opaque";
  EXPECT_EQ(row[22 * 4 + 3], 0) << "the other half is transparent";
  small->Release();
  EXPECT_EQ(image->GetBitmap(0, 10), nullptr);
  for (int i = 0; i < page->GetObjectCount(); ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (o->AsImage() == nullptr) {
      EXPECT_EQ(o->GetImage(), nullptr);
    }
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("alpha-png.pdf");
  ASSERT_TRUE(doc.Save(saved));
  std::string list = Shell("pdfimages -list '" + saved + "'");
  std::istringstream lines(list);
  bool mask = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string pageNo, num, type, width, height, color;
    fields >> pageNo >> num >> type >> width >> height >> color;
    if (type == "smask" && width == "50" && height == "20" && color == "gray") mask = true;
  }
  EXPECT_TRUE(mask) << list;
}

TEST(PageObjects, XmlRoundTripAndUntrustedInput) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  int count = page->GetObjectCount();
  int images = 0;
  for (int i = 0; i < count; ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (!o->AsImage() && !o->AsPath()) continue;
    images += o->AsImage() ? 1 : 0;
    IQndCore_XmlElement* xml = o->ExportXml(L"unused");
    ASSERT_NE(xml, nullptr);
    std::string text(static_cast<size_t>(xml->OutputToBuffer(nullptr, -1)), '\0');
    xml->OutputToBuffer(&text[0], static_cast<int>(text.size()));
    xml->Release();
    IQndCore_XmlElement* parsed = DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()));
    ASSERT_NE(parsed, nullptr);
    IQndCore_PageObject* copy = DERIR_NewPageObjectFromXML(parsed, page, 300, 780);
    parsed->Release();
    ASSERT_NE(copy, nullptr);
    QndCore_FloatRect a, b;
    o->GetBBox(&a);
    copy->GetBBox(&b);
    EXPECT_NEAR(b.left, 300, 0.5);
    EXPECT_NEAR(b.top, 780, 0.5);
    EXPECT_NEAR(b.right - b.left, a.right - a.left, 0.5);
    EXPECT_NEAR(b.top - b.bottom, a.top - a.bottom, 0.5);
    ASSERT_TRUE(page->InsertObject(page->GetObjectCount(), copy));
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("xml.pdf");
  ASSERT_TRUE(doc.Save(saved));
  ExpectQpdfClean(saved);
  EXPECT_EQ(ImageCount(saved), 2 * images);
  // Untrusted XML: an entity, a foreign element, a file reference, a huge picture: nothing comes.
  const char* bad[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" pixels=\"&e;\"/>",
      "<Other type=\"2\"/>",
      "<PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" png=\"/etc/passwd\"/>",
      "<PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" pixels=\"//8AAP//AAB4nGNgAAAAAQAB\"/>",
      "<PageObject type=\"2\" matrix=\"1 0 0\" points=\"0 0 1 1\" flags=\"6 2\"/>",
  };
  for (const char* x : bad) {
    IQndCore_XmlElement* e = DERIR_ParseXmlFromBuf(x, static_cast<int>(std::strlen(x)));
    if (!e) continue;
    EXPECT_EQ(DERIR_NewPageObjectFromXML(e, page, 0, 0), nullptr) << x;
    e->Release();
  }
}

// The decoded content of a page, through qpdf.
std::string ContentOf(const std::string& path, int page) {
  std::string pages = Shell("qpdf --show-pages '" + path + "'");
  std::regex entry(R"re(page )re" + std::to_string(page) + R"re(:[^\n]*\n\s*content:\n\s*([0-9]+) 0 R)re");
  std::smatch m;
  if (!std::regex_search(pages, m, entry)) return std::string();
  return Shell("qpdf --show-object=" + std::string(m[1]) + " --filtered-stream-data '" + path + "'");
}

TEST(PageObjects, UntouchedPageIsNotRewritten) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* first = doc.Page(0);
  IQndCore_Page* second = doc.Page(1);
  first->GetObject(0)->Translate(1, 0);
  ASSERT_TRUE(first->GenerateContent());
  ASSERT_TRUE(second->GenerateContent());
  std::string saved = Temp("untouched.pdf");
  ASSERT_TRUE(doc.Save(saved));
  std::string before = ContentOf(Data("reportlab.pdf"), 2);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ContentOf(saved, 2), before);
  EXPECT_NE(ContentOf(saved, 1), ContentOf(Data("reportlab.pdf"), 1));
}

// --- typed text in the page's own fonts: widths and glyphs --------------------------------------

// A glyph as MuPDF draws it (mutool trace): its character, its glyph's name (or number), and where
// its origin stands as the page is shown (points, y downwards).
struct TracedGlyph {
  std::string unicode, glyph;
  double x, y;
};

std::vector<TracedGlyph> TraceDrawnGlyphs(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  std::regex text(R"re(<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text) [^>]*transform="([^"]+)")re");
  std::regex glyph(R"re(<g unicode="([^"]*)" glyph="([^"]*)" x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::vector<TracedGlyph> out;
  std::istringstream lines(xml);
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (std::regex_search(line, t, text)) {
      std::istringstream numbers(t[2]);
      for (double& v : m) numbers >> v;
    } else if (std::regex_search(line, t, glyph)) {
      double x = std::stod(t[3]), y = std::stod(t[4]);
      out.push_back({t[1], t[2], m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]});
    }
  }
  return out;
}

bool MissingGlyph(const TracedGlyph& g) { return g.glyph == ".notdef" || g.glyph == "0"; }

// The typed word at the start of its paragraph, read back from the saved page shown upright: the
// core's characters stand one after the other, each as wide as its glyph (the program's width, when
// given: thousandths of the size for the capitals A to Z); MuPDF's glyphs begin where they begin
// and pdftotext's word spans them, within 0.01 pt; and no glyph of the page is the missing-glyph box.
void ExpectTypedWordAlike(const std::string& edited, int pageNo, const std::string& word,
                          const std::vector<int>& capitals = {}) {
  Doc doc(edited);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(pageNo - 1);
  IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), word);
  ASSERT_NE(p, nullptr) << word;
  int turns = UprightTurns(page, p);
  std::string shown = Turned(edited, pageNo, turns, "typed-word");
  double size = p->GetFontSizeAt(1);
  std::vector<Word> words = Words(shown, pageNo);
  auto w = std::find_if(words.begin(), words.end(), [&](const Word& x) { return x.text == word; });
  ASSERT_NE(w, words.end()) << word;
  EXPECT_GT(w->box.xMax - w->box.xMin, 0.3 * size * word.size()) << "drawn on one spot";
  std::vector<TracedGlyph> glyphs = TraceDrawnGlyphs(shown, pageNo);
  for (const TracedGlyph& g : glyphs) EXPECT_FALSE(MissingGlyph(g)) << "'" << g.unicode << "' drawn as " << g.glyph;
  size_t at = 0;
  for (; at + word.size() <= glyphs.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && glyphs[at + k].unicode == word.substr(k, 1)) ++k;
    if (k == word.size()) break;
  }
  ASSERT_LE(at + word.size(), glyphs.size()) << "MuPDF draws no " << word;
  // The core's own characters, as the page is shown turned the same way.
  int pw = static_cast<int>(std::lround(page->GetWidth())), ph = static_cast<int>(std::lround(page->GetHeight()));
  if (turns % 2) std::swap(pw, ph);
  IQndCore_Matrix* display = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(display, 0, 0, pw, ph, turns);
  double first = 0, end = 0;
  for (size_t k = 0; k < word.size(); ++k) {
    const TracedGlyph& g = glyphs[at + k];
    SCOPED_TRACE(g.unicode);
    QndCore_FloatPoint lo, hi;
    ASSERT_TRUE(p->GetCharBox(static_cast<int>(k), &lo, &hi));
    float x0 = lo.x, y0 = lo.y, x1 = hi.x, y1 = hi.y;
    display->TransformPoint(x0, y0);
    display->TransformPoint(x1, y1);
    double left = std::min(x0, x1), right = std::max(x0, x1);
    EXPECT_GT(right - left, 0.2 * size) << "no width";
    if (k == 0) first = left;
    if (k > 0) {
      EXPECT_NEAR(left, end, kPlace) << "out of reading order";
      EXPECT_GT(g.x, glyphs[at + k - 1].x + 0.2 * size) << "MuPDF: out of reading order";
    }
    end = right;
    EXPECT_NEAR(g.x, left, kPlace) << "MuPDF places it elsewhere";
    char c = word[k];
    if (!capitals.empty() && c >= 'A' && c <= 'Z') {
      EXPECT_NEAR((right - left) * 1000 / size, capitals[static_cast<size_t>(c - 'A')], 1.0);
    }
  }
  display->Release();
  EXPECT_NEAR(w->box.xMin, first, kPlace) << "pdftotext places it elsewhere";
  EXPECT_NEAR(w->box.xMax, end, kPlace) << "pdftotext places it elsewhere";
}

// Types as the editor does: one call a character, each with its undo item, at the caret, with the
// attributes the caret had at the paragraph's start; a character in the caret's font when that
// font shows it, else in an installed face of the font's weight and slant.
void TypeAsTheEditor(IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
  IQndCore_Font* caret = p->GetFontAt(0);
  float size = p->GetFontSizeAt(0);
  uint32_t color = p->GetTextColorAt(0);
  int at = 0;
  for (wchar_t ch : typed) {
    IQndCore_Font* font = caret;
    if (!caret || !caret->HasGlyph(ch)) {
      LOGFONTW lf = {};
      lf.lfWeight = caret && caret->IsBold() ? 700 : 400;
      lf.lfItalic = caret && caret->IsItalic() ? 1 : 0;
      const wchar_t face[] = L"DejaVu Sans";
      for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
      font = doc->LoadFont(&lf, 0, 1);
    }
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->HasGlyph(ch));
    IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
    wchar_t one[2] = {ch, 0};
    EXPECT_TRUE(p->InsertText(at, font, size, color, one, 0, 0, 0, item)) << static_cast<int>(ch);
    item->Release();
    at = p->GetCaretPos();
  }
  p->EndEdit();
}

// The widths of the capitals in the embedded program of widths.pdf's composite fonts.
std::vector<int> ProgramCapitals() {
  std::ifstream in(Data("widths.pdf.txt"));
  std::vector<int> out;
  for (int v; in >> v;) out.push_back(v);
  return out;
}

// Letters typed in the page's own font where the font gives their codes no width (word processors
// write 0 for the codes a page does not use, and list only the codes it does): each letter gets
// the width of the glyph it is drawn with, written into the font, so that every reader places the
// letters one after the other alike, and where the program is embedded, as wide as it draws them.
TEST(ParagraphEdits, LettersTypedInThePageFontGetWidths) {
  struct Case {
    const char* name;
    int page;
    const wchar_t* typed;
    bool embedded;
  } cases[] = {
      {"TrueType not embedded, widths of 0", 1, L"ZEBRA ", false},
      {"codes past LastChar", 1, L"zebra ", false},
      {"shown turned by /Rotate 90", 2, L"ZEBRA ", false},
      {"composite font, W of 0", 3, L"ZEBRA ", true},
      {"composite font, W listing the codes used", 4, L"ZEBRA ", true},
  };
  std::vector<int> capitals = ProgramCapitals();
  ASSERT_EQ(capitals.size(), 26u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited;
    TypeAtStartAndCheck(Data("widths.pdf"), c.page, "Colour", c.typed, &edited, TypeAsTheEditor);
    if (edited.empty()) continue;
    std::wstring typed = c.typed;
    ExpectTypedWordAlike(edited, c.page, Utf8(typed.substr(0, typed.find(L' '))),
                         c.embedded ? capitals : std::vector<int>());
  }
}

// A heading in a bold subset that holds neither the letters typed nor a space, though its widths
// give the space one: the letters come in another face, and neither a typed space nor one put into
// the heading's own font is ever drawn as the missing-glyph box.
TEST(ParagraphEdits, NoMissingGlyphForASpaceTheFontLacks) {
  std::string edited;
  TypeAtStartAndCheck(Data("widths.pdf"), 5, "Colour P", L"ZEBRA ", &edited, TypeAsTheEditor);
  if (!edited.empty()) ExpectTypedWordAlike(edited, 5, "ZEBRA");
  // A space in the heading's font itself, between its words.
  Doc doc(Data("widths.pdf"));
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(4);
  IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), "Colour P");
  ASSERT_NE(p, nullptr);
  IQndCore_Font* bold = p->GetFontAt(1);
  EXPECT_FALSE(bold->HasGlyph(' '));
  int at = Find(p, "Profiles");
  ASSERT_TRUE(p->InsertText(at, bold, p->GetFontSizeAt(1), p->GetTextColorAt(1), L" ", 0, 0, 0, nullptr));
  ASSERT_TRUE(page->GenerateContent());
  std::string spaced = Temp("bold-space.pdf");
  ASSERT_TRUE(doc.Save(spaced));
  ExpectQpdfClean(spaced);
  EXPECT_NE(PageText(spaced, 5).find("Colour Profiles"), std::string::npos) << PageText(spaced, 5);
  for (const TracedGlyph& g : TraceDrawnGlyphs(spaced, 5))
    EXPECT_FALSE(MissingGlyph(g)) << "'" << g.unicode << "' drawn as " << g.glyph;
}

}  // namespace

// --- what is drawn as part of a line: raised text and rules under words ----------------------

namespace {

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
};

Box Meet(const Box& a, const Box& b) {
  return {std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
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

const Word* WordOf(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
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

}  // namespace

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
    std::string source = Temp(std::string("line-marks-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "");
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

namespace {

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

}  // namespace

// --- runs placed after runs ---------------------------------------------------------------------

namespace {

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

}  // namespace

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
    std::string source = Temp(std::string("order-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "");
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    ASSERT_FALSE(edited.empty());
    EXPECT_GE(ExpectTextOverItsFills(PaintingOf(ContentOf(source, 1))), 3);
    EXPECT_GE(ExpectTextOverItsFills(PaintingOf(ContentOf(edited, 1))), 3);
  }
}

namespace {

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

void ExpectSameBoxes(const std::vector<Box>& a, const std::vector<Box>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].xMin, b[k].xMin, kPlace);
    EXPECT_NEAR(a[k].yMin, b[k].yMin, kPlace);
    EXPECT_NEAR(a[k].xMax, b[k].xMax, kPlace);
    EXPECT_NEAR(a[k].yMax, b[k].yMax, kPlace);
  }
}

}  // namespace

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

// A hyphen or dash at a line's end that is the text's own stays when typing brings the words on
// both sides of it to one line, and they stay one word: a hyphen between small letters
// ("well-known": no reader can tell it from a hyphenation), after a bracket ("[-m]" as a browser
// breaks an option), before a capital ("February-March"), an en dash joining numbers ("10–20"); a
// dash standing apart keeps its spaces. A soft hyphen (U+00AD, as LaTeX marks its hyphenation) goes,
// and the word is whole again with no space in it.
TEST(ParagraphEdits, HyphensAndDashesOfTheTextStayWhenTheirLinesJoin) {
  struct Case {
    const char* name;
    const char* first;   // the first line, which the typing overfills
    const char* second;  // the line its last word goes on to
    const char* shows;   // what pdftotext finds after typing
  };
  const Case cases[] = {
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
  };
  // The code 0xAD reads as a soft hyphen, as LaTeX maps its hyphenation character.
  const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Soft def "
                          "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <AD> <00AD> endbfchar "
                          "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>";
  const std::string toUnicode = "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "BT /F3 12 Tf 1 0 0 1 72 700 Tm (" + Escape(c.first) + ") Tj 1 0 0 1 72 686 Tm (" +
                          Escape(c.second) + ") Tj ET\n" + kFooter;
    std::string source = Temp(std::string("dash-source-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(content, "", "", {font, toUnicode}, "/F3 7 0 R");
    std::string edited;
    TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
    if (edited.empty()) continue;
    std::string text = PageText(edited, 1);
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
  }
}

// --- lines that are not running text: a table of contents, a table's rows -------------------------

// Content that draws a line of Helvetica (F1) at a size, its left end or (right) its right end at x.
std::string TextAt(const std::string& text, double size, double x, double y, bool right = false) {
  if (right) x -= TextWidth(text, kHelvetica, size);
  return "BT /F1 " + Num(size) + " Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(text) + ") Tj ET\n";
}

// The paragraph that begins with the text, collapsed ("" when none does).
std::string ParagraphFrom(IQndCore_StructAnalyser* a, const std::string& prefix) {
  IQndCore_Paragraph* p = FindParagraph(a, prefix);
  return p ? Collapse(ParaText(p)) : "";
}

// Every paragraph of the page, collapsed, each in brackets (for messages).
std::string AllParagraphs(IQndCore_StructAnalyser* a) {
  std::string all;
  for (int i = 0; i < a->GetParagraphCount(); ++i) all += "[" + Collapse(ParaText(a->GetParagraph(i))) + "] ";
  return all;
}

// A page of the content with the footer, written to a file of the name.
std::string PageFile(const std::string& name, const std::string& content) {
  std::string path = Temp(name + ".pdf");
  std::ofstream(path, std::ios::binary) << OnePage(content + kFooter, "", "");
  return path;
}

// A line of a table of contents is a paragraph of its own, whether a leader of dots (drawn as one
// string, or a dot at a time as FOP does) or a wide gap leads to its page number; typing into one
// leaves the others where they are. Cells of a table's rows stay apart: rows whose cells end short
// of one another, rows read as one line across cells that begin at the same places, a row read as
// one line under a row of separate cells, and rows ruled off from each other. Columns of running
// text, and lines with a rule under one of them, stay paragraphs.
TEST(Paragraphs, ContentsLinesAndTableRowsStayApart) {
  std::string dots = TextAt("1 Getting started", 10, 72, 700);
  for (double x = 72 + TextWidth("1 Getting started", kHelvetica, 10) + 4; x < 525; x += 3)
    dots += TextAt(".", 10, x, 700);
  dots += TextAt("1", 10, 540, 700, true);
  const char* entries[] = {"1.1 Installing the program on a computer shared by several users", "1.2 First steps",
                           "2 Writing your own scripts"};
  const char* numbers[] = {"3", "12", "iv"};
  for (int k = 0; k < 3; ++k) {
    double x = k < 2 ? 96 : 72, y = 686 - 14 * k;
    std::string title = entries[k];
    double end = x + TextWidth(title, kHelvetica, 10) + 4;
    std::string leader;
    while (end + (leader.size() + 1) * TextWidth(".", kHelvetica, 10) < 525) leader += '.';
    dots += TextAt(title + " " + leader, 10, x, y) + TextAt(numbers[k], 10, 540, y, true);
  }
  std::string gaps;
  const char* titles[] = {"Preface to the second edition of this book", "Introduction", "The long history of the work",
                          "Index"};
  for (int k = 0; k < 4; ++k)
    gaps += TextAt(titles[k], 10, 72, 700 - 14 * k) + TextAt(std::to_string(5 + 7 * k), 10, 540, 700 - 14 * k, true);
  // Two rows of two cells: the first row's left cell short.
  std::string shortCells = TextAt("Name", 10, 72, 700) + TextAt("The name the program shows", 10, 250, 700) +
                           TextAt("Alexander of Macedon", 10, 72, 686) + TextAt("A name from history", 10, 250, 686);
  // Rows read as one line each: their right cells begin at the same place, less than a space and
  // a half past the left cells (but twice as far as a space).
  double column = 72 + TextWidth("get_glyph_from_name (name)", kHelvetica, 10) + 6;
  std::string oneLineRows = TextAt("get_glyph_from_name (name)", 10, 72, 700) +
                            TextAt("Wraps the call that gets a glyph from its name.", 10, column, 700) +
                            TextAt("get_glyph_h_advance (glyph)", 10, 72, 686) +
                            TextAt("Wraps the advance.", 10, column, 686);
  // A row of separate cells over a row read as one line.
  std::string mixedRows = TextAt("get_name (glyph)", 10, 72, 700) + TextAt("Wraps the name call.", 10, column, 700) +
                          TextAt("get_glyph_from_name (name)", 10, 72, 686) +
                          TextAt("Wraps the call that gets a glyph from its name.", 10, column, 686);
  // Rows of cells alike in length, each row ruled off from the next (the rules thin filled
  // rectangles, as a browser draws cell borders).
  std::string ruledRows;
  const char* ruledCells[][2] = {{"Buffer:set_direction (dir)", "Wraps set_direction."},
                                 {"Buffer:get_direction ()", "Wraps get_direction."},
                                 {"Buffer:set_script (script)", "Wraps set_script."}};
  for (int k = 0; k < 3; ++k) {
    double y = 700 - 16 * k;
    ruledRows += TextAt(ruledCells[k][0], 10, 72, y) + TextAt(ruledCells[k][1], 10, 300, y) + "0.8 g 70 " + Num(y - 4.6) +
                 " 400 0.6 re f 0 g\n";
  }
  // A paragraph whose first line is underlined low, under its descenders, as TeX does: the rule
  // ends with the words, and parts no lines.
  const char* underlinedLines[] = {"A whole line of this paragraph is underlined, as a",
                                   "heading set in running text may be, and it goes on."};
  std::string underlined = TextAt(underlinedLines[0], 10, 72, 700) + TextAt(underlinedLines[1], 10, 72, 688) + "72 696 " +
                           Num(TextWidth(underlinedLines[0], kHelvetica, 10)) + " -0.5 re f\n";
  // Two columns of running text, their lines side by side.
  const char* left[] = {"The left column runs on over", "several lines of running text", "which fill the column's width."};
  const char* right[] = {"The right column runs on as", "well, over lines that reach", "the very end of its width."};
  std::string columns;
  for (int k = 0; k < 3; ++k) columns += TextAt(left[k], 10, 72, 700 - 12 * k) + TextAt(right[k], 10, 320, 700 - 12 * k);
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> alone;  // paragraphs that hold only the text they begin with
    std::vector<std::string> whole;  // paragraphs as they must read
    const char* typeInto;            // typing into the paragraph that begins so leaves the rest in place
  };
  Case cases[] = {
      {"dot leaders", dots, {}, {}, "1.1 Installing"},
      {"wide gaps", gaps, {titles[0], titles[1], titles[2], titles[3]}, {}, titles[0]},
      {"short cells",
       shortCells,
       {"Name", "Alexander of Macedon", "The name the program shows", "A name from history"},
       {},
       nullptr},
      {"rows read as one line", oneLineRows, {}, {}, nullptr},
      {"a row over a row read as one line", mixedRows, {"Wraps the name call."}, {}, nullptr},
      {"ruled rows", ruledRows, {ruledCells[0][0], ruledCells[1][0], ruledCells[2][0], ruledCells[0][1],
                                 ruledCells[1][1], ruledCells[2][1]}, {}, nullptr},
      {"an underlined line", underlined, {}, {std::string(underlinedLines[0]) + " " + underlinedLines[1]}, nullptr},
      {"columns of running text", columns, {}, {Collapse(std::string(left[0]) + " " + left[1] + " " + left[2]),
        Collapse(std::string(right[0]) + " " + right[1] + " " + right[2])}, nullptr},
  };
  cases[0].alone = {"1 Getting started", entries[0], entries[1], entries[2]};
  cases[3].alone = {"get_glyph_from_name (name) Wraps the call that gets a glyph from its name.",
                    "get_glyph_h_advance (glyph) Wraps the advance."};
  cases[4].alone.push_back("get_glyph_from_name (name) Wraps the call that gets a glyph from its name.");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("rows-") + c.name, c.content);
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
      std::string all = AllParagraphs(a);
      for (const std::string& line : c.alone) {
        std::string text = ParagraphFrom(a, line);
        if (std::string(c.name) != "dot leaders") {
          EXPECT_EQ(text, line) << all;
          continue;
        }
        // A line of a table of contents reads as drawn: its title, leader and page number.
        EXPECT_TRUE(std::regex_match(text, std::regex(std::regex_replace(line, std::regex(R"([.()])"), R"(\$&)") +
                                                      R"( \.{10,} [0-9ivx]+)")))
            << all;
      }
      for (const std::string& para : c.whole) EXPECT_EQ(ParagraphFrom(a, para.substr(0, 10)), para) << all;
    }
    if (c.typeInto) TypeAtStartAndCheck(source, 1, c.typeInto, L"Zebra ");
  }
}

// A paragraph of Helvetica at size from x, its lines leading apart from y down, each but the last
// justified to right by widening its spaces (Tw).
std::string JustifiedText(const std::vector<std::string>& lines, double size, double x, double y, double right,
                          double leading) {
  std::string out = "BT /F1 " + Num(size) + " Tf ";
  for (size_t k = 0; k < lines.size(); ++k) {
    double spaces = static_cast<double>(std::count(lines[k].begin(), lines[k].end(), ' '));
    double tw = k + 1 < lines.size() ? (right - x - TextWidth(lines[k], kHelvetica, size)) / spaces : 0;
    out += Num(tw) + " Tw 1 0 0 1 " + Num(x) + " " + Num(y - leading * static_cast<double>(k)) + " Tm (" +
           Escape(lines[k]) + ") Tj ";
  }
  return out + "0 Tw ET\n";
}
const std::vector<std::string> kJustified = {"Lines of running text set justified, as books and", "papers set them, reach one right edge, all but the",
                                             "last line of the paragraph."};

// Spaces a page makes with character spacing, as Ghostscript writes groff's justified lines: a wide
// Tc kerned away between the letters of a word ("[(oo) 300 (rt)]" is "o or t"), or a run of two
// glyphs with it ("YE" is "Y E"), reads as spaces, so that the words stay apart when typing moves
// them; a letter-spaced heading with no such kerns stays one word.
TEST(Paragraphs, SpacesMadeByCharacterSpacing) {
  auto w = [](const std::string& text) { return TextWidth(text, kHelvetica, 10); };
  double o = 72 + w("The tw"), r = o + 2 * w("o") + 3, t = r + w("r") + 3;
  std::string content = "BT /F1 10 Tf 1 0 0 1 72 700 Tm (The tw) Tj 3 Tc 1 0 0 1 " + Num(o) +
                        " 700 Tm [(oo) 300 (rt)] TJ 0 Tc 1 0 0 1 " + Num(t + w("t")) +
                        " 700 Tm (hree characters which control the history of the) Tj 3 Tc 1 0 0 1 72 688 Tm (YE) Tj "
                        "0 Tc 1 0 0 1 " + Num(72 + w("YE") + 3) +
                        " 688 Tm (X-pansion are the ones that the shell reads first.) Tj ET\n"
                        "BT /F1 14 Tf 2 Tc 1 0 0 1 72 740 Tm (CONTENTS) Tj ET\n";
  std::string source = PageFile("character-spacing", content);
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
    EXPECT_EQ(ParagraphFrom(a, "The"),
              "The two or three characters which control the history of the Y EX-pansion are the ones that the shell "
              "reads first.")
        << AllParagraphs(a);
    EXPECT_EQ(ParagraphFrom(a, "CONTENTS"), "CONTENTS") << AllParagraphs(a);
  }
  TypeAtStartAndCheck(source, 1, "The", L"Zebra ");
}

// Typing keeps how the page aligned the paragraph's lines: lines laid anew in a centred title stay
// centred, in right-aligned lines end at their edge, and in justified text reach the edge with
// their spaces widened alike (the typing check holds those to it), where they used to come back
// left-aligned from each line's start.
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
  struct Case {
    const char* name;
    int align;    // 1 centred, 2 right, 3 justified
    int variant;  // 1: centred lines with the space after them, justified text with a short line
                  // within; 2: justified as Word writes it
  } cases[] = {{"centred", 1, 0},   {"centred with the spaces after its lines", 1, 1}, {"right-aligned", 2, 0},
               {"justified", 3, 0}, {"justified, a paragraph ends within", 3, 1},      {"justified by Word", 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    if (c.variant == 2) {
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
    std::string edited;
    TypeAtStartAndCheck(PageFile(std::string("aligned-") + c.name, content), 1, "", L"Zebra ", &edited);
    if (edited.empty() || c.align == 3) continue;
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
    std::vector<double> was = edges(PageFile(std::string("aligned-") + c.name, content)), now = edges(edited);
    EXPECT_GE(now.size(), 3u);
    double lo = *std::min_element(was.begin(), was.end()), hi = *std::max_element(was.begin(), was.end());
    for (double edge : now) {
      EXPECT_TRUE(edge >= lo - kPlace && edge <= hi + kPlace) << Num(edge) << " not within " << Num(lo) << " to " << Num(hi);
    }
  }
}

// What the page set apart is not one paragraph: lines of other sizes (a title, its author and an
// e-mail line, centred), a table's header cell over the rule that begins where its text does and
// the column under it, a sentence and the display formula under it (another font, another left
// edge), and another block's lines drawn between a paragraph's own. A word the page drew into a
// gap of its line long after it belongs to that line. What is one paragraph stays one: an indented
// first line, a list item's lines hanging after its label, centred lines of one size, justified
// lines.
TEST(Paragraphs, WhatThePageSetApartIsNotOneParagraph) {
  auto centred = [](const std::string& text, double size, double y) {
    return TextAt(text, size, 306 - TextWidth(text, kHelvetica, size) / 2, y);
  };
  std::string title = centred("Support for the Open Sans faces", 17, 700) + centred("Mohamed El Morabity", 12, 672) +
                      centred("melmorabity@fedoraproject.org", 9, 656) + centred("November 1, 2019", 12, 634);
  std::string header = "BT /F2 10 Tf 1 0 0 1 72 700 Tm (Object) Tj ET\n0 G 1 w 72 697.9 m 300 697.9 l S\n" +
                       TextAt("Set of the model", 10, 72, 686) + TextAt("Parameter of it", 10, 72, 674) +
                       TextAt("Variable of it", 10, 72, 662);
  std::string formula = TextAt("Here is a simple formula to compute the square of pi:", 10, 72, 700) +
                        "BT /F2 10 Tf 1 0 0 1 280 684 Tm (6 S 1/n2 = p2) Tj ET\n" +
                        TextAt("which converges slowly, as the sum of any such series does.", 10, 72, 668);
  // Two blocks whose lines the content draws in turn, the second's between the first's.
  std::string interleaved;
  for (int k = 0; k < 3; ++k)
    interleaved += TextAt("First block line " + std::to_string(k) + " of the paragraph", 10, 72, 700 - 14 * k) +
                   TextAt("second block line " + std::to_string(k), 10, 72, 693 - 14 * k);
  // "is" drawn into the gap of its line after a dozen lines elsewhere (as a form's filler does).
  std::string late = TextAt("The quick brown fox jumps over the lazy dog while", 10, 72, 700) +
                     TextAt("the cat", 10, 72, 686) +
                     TextAt("at the window.", 10, 72 + TextWidth("the cat is ", kHelvetica, 10), 686);
  for (int k = 0; k < 12; ++k) late += TextAt("Other line " + std::to_string(k), 10, 72, 560 - 14 * k);
  late += TextAt("is", 10, 72 + TextWidth("the cat ", kHelvetica, 10), 686);
  std::string indented = TextAt("An indented first line begins this paragraph of", 10, 90, 700) +
                         TextAt("running text, and the lines after it start at the", 10, 72, 686) +
                         TextAt("margin as they always do.", 10, 72, 672);
  std::string hanging = TextAt("1.", 10, 72, 700) + TextAt("A list item whose text runs on over", 10, 90, 700) +
                        TextAt("a second line hanging after its label.", 10, 90, 686);
  std::string lines = centred("Creating a Radio Check Box", 14, 700) + centred("AcroForm Sample", 14, 683);
  std::string justified = JustifiedText(kJustified, 10, 72, 700, 320, 12);
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> alone;  // paragraphs that hold only the text they begin with
    std::vector<std::string> whole;  // paragraphs as they must read
  };
  const Case cases[] = {
      {"title, author and e-mail", title,
       {"Support for the Open Sans faces", "Mohamed El Morabity", "melmorabity@fedoraproject.org", "November 1, 2019"},
       {}},
      {"header cell over its column", header, {"Object"}, {"Set of the model Parameter of it Variable of it"}},
      {"sentence and display formula", formula,
       {"Here is a simple formula to compute the square of pi:", "6 S 1/n2 = p2",
        "which converges slowly, as the sum of any such series does."},
       {}},
      {"lines drawn between another block's", interleaved, {},
       {"First block line 0 of the paragraph First block line 1 of the paragraph First block line 2 of the paragraph",
        "second block line 0 second block line 1 second block line 2"}},
      {"a word drawn into its line later", late, {},
       {"The quick brown fox jumps over the lazy dog while the cat is at the window."}},
      {"indented first line", indented, {},
       {"An indented first line begins this paragraph of running text, and the lines after it start at the margin as "
        "they always do."}},
      {"hanging lines", hanging, {}, {"1. A list item whose text runs on over a second line hanging after its label."}},
      {"centred lines", lines, {}, {"Creating a Radio Check Box AcroForm Sample"}},
      {"justified lines", justified, {}, {kJustified[0] + " " + kJustified[1] + " " + kJustified[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(PageFile(std::string("apart-") + c.name, c.content));
    ASSERT_TRUE(doc.ok);
    IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
    std::string all = AllParagraphs(a);
    for (const std::string& line : c.alone) EXPECT_EQ(ParagraphFrom(a, line), line) << all;
    for (const std::string& para : c.whole) EXPECT_EQ(ParagraphFrom(a, para.substr(0, 10)), para) << all;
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
  std::string source = Temp("blank-first-line.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(content + kFooter, "", "");
  std::string edited;
  TypeAtStartAndCheck(source, 1, "", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  std::vector<Word> words = Words(edited, 1);
  const Word* typed = WordOf(words, "Zebra");
  ASSERT_NE(typed, nullptr);
  EXPECT_NEAR(typed->box.xMin, 72, kPlace);
  EXPECT_LT(typed->box.yMax, 792 - 700 - 8) << "not on the blank line";
}

// Words in lines as pdftotext boxes them: a line's last word on a line of its own, in a font whose
// boxes reach well into the lines beside it (Distiller's Type 3 fonts: 19.76 pt boxes, lines 13.56
// pt apart), is a line of its own; a smaller word raised within a line stays with it.
TEST(ParagraphEdits, TypingCheckReadsLinesAsDrawn) {
  auto word = [](const char* text, double x, double bottom, double height) {
    return Word{text, Box{x, bottom - height, x + 6.0 * std::strlen(text), bottom}};
  };
  std::vector<Word> words;
  for (int k = 0; k < 5; ++k)
    if (k != 3) {
      words.push_back(word("the", 72, 121.78 + 13.56 * k, 19.76));
      words.push_back(word("picture", 100, 121.78 + 13.56 * k, 19.76));
    }
  words.push_back(word("principles.", 72, 121.78 + 13.56 * 3, 19.76));
  words.push_back(word("3", 150, 121.78 + 13.56 * 4 - 4, 12));  // raised within the last line
  std::vector<std::vector<Word>> lines = LinesOfWords(words, Box{0, 0, 612, 792});
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(lines[3].size(), 1u);
  EXPECT_EQ(lines[3][0].text, "principles.");
  ASSERT_EQ(lines[4].size(), 3u);
  EXPECT_EQ(lines[4][2].text, "3");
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

// --- what a grown paragraph pushes down ------------------------------------------------------

namespace {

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

}  // namespace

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
    std::string source = Temp(std::string("push-source-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "");
    std::string edited;
    TypeAtStartAndCheck(source, 1, c.prefix, L"Zebra ", &edited);
    if (edited.empty()) continue;
    ExpectPushedAsOne(source, edited, c.from, c.anchor, c.lowest);
  }
}
// What a grown paragraph pushes is found among the things near each moved one: typing above n and
// 4n small rules, most of them pushed, takes about four times as long, not sixteen (each thing was
// looked at against every one moved: 0.25 s for 8,000 rules, 4 s for 32,000).
TEST(ParagraphEdits, PushingManyThingsTakesTimeInProportion) {
  const int columns = 100;
  auto typing = [&](int n) {
    std::string content =
        "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Guidance for editors: the quick brown fox jumps over the lazy old dog) Tj ET\n"
        "BT /F1 12 Tf 1 0 0 1 72 686 Tm (while the grey cat watches from the warm window sill of a house and a) Tj ET\n";
    // Rows of short rules, each row close enough below the one before to be pushed with it.
    int rows = n / columns;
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
      auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < 6; ++k) {
        const wchar_t typed[2] = {L"Zebra "[k], 0};
        if (!p->InsertText(k, font, 12, 0xFF000000, typed, 0, 0, 0, nullptr)) return -1.0;
      }
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      // The last row moved down with the paragraph's new line (its first rule, under the paragraph).
      QndCore_FloatRect box;
      page->GetObject(page->GetObjectCount() - columns)->GetBBox(&box);
      EXPECT_LT(box.top, 670 - (rows - 1) * (600.0 / rows) - 1) << n;
    }
    return best;
  };
  double small = typing(8000), large = typing(32000);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  EXPECT_LT(large, 8 * std::max(small, 0.005)) << Num(small) << " s for 8,000 rules, " << Num(large) << " s for 32,000";
}

namespace {

// How far the glyphs of the first span holding the letter lean (the shear of its text rendering
// matrix against its size: 0 upright, about 0.21 for a synthetic slant); NaN when no span holds it.
double SpanLean(const std::string& path, int page, const std::string& letter) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  std::regex span(R"re(<span [^>]*trm="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
  std::istringstream lines(xml);
  double m[4] = {0, 0, 0, 0};
  for (std::string line; std::getline(lines, line);) {
    std::smatch v;
    if (std::regex_search(line, v, span))
      for (int i = 0; i < 4; ++i) m[i] = std::stod(v[i + 1]);
    if (line.find("unicode=\"" + letter + "\"") != std::string::npos)
      return (m[0] * m[2] + m[1] * m[3]) / (m[0] * m[0] + m[1] * m[1]);
  }
  return std::nan("");
}

}  // namespace

// Text typed italic is slanted only where its face is not italic itself: in Times-Italic it is
// drawn upright in that face (a synthetic slant leaned it twice as far), in Helvetica it leans.
TEST(ParagraphEdits, TypedItalicLeansOnce) {
  struct Case {
    const char* face;
    double lean;
  } cases[] = {{"Times-Italic", 0}, {"Helvetica", 0.21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    std::string source = Temp(std::string("lean-") + c.face + ".pdf");
    std::ofstream(source, std::ios::binary)
        << OnePage("BT /F3 12 Tf 1 0 0 1 72 700 Tm (An italic line of words that runs on) Tj ET\n", "", "",
                   {"<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(c.face) + " >>"}, "/F3 7 0 R");
    std::string edited = Temp(std::string("lean-edited-") + c.face + ".pdf");
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), "An italic");
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(p->InsertText(0, p->GetFontAt(0), 12, 0xFF000000, L"Zebra ", 2, 0, 0, nullptr));
      ASSERT_TRUE(page->GenerateContent());
      ASSERT_TRUE(doc.Save(edited));
    }
    EXPECT_NEAR(SpanLean(source, 1, "A"), 0, 0.01);
    EXPECT_NEAR(SpanLean(edited, 1, "Z"), c.lean, 0.01);
    EXPECT_NEAR(SpanLean(edited, 1, "A"), 0, 0.01);
  }
}

// Text written top to bottom (Identity-V) is not typed into or laid out anew: the layout writes
// lines sideways, and the typed word stood across the column over its characters. Every edit of
// its text is refused, the paragraph says its text is fixed (the footer's is not) and the page
// keeps what it showed.
TEST(ParagraphEdits, VerticalTextRefusesEditsAndStaysAsDrawn) {
  std::string source = Temp("vertical.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(
      "BT /F3 14 Tf 1 0 0 1 300 700 Tm <0282028402860288028A028C028E0290> Tj 1 0 0 1 280 700 Tm "
      "<0292029402960298029A029C029E02A0> Tj ET\n" + std::string(kFooter),
      "", "",
      {"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /Identity-V /DescendantFonts [8 0 R] >>",
       "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering "
       "(Japan1) /Supplement 4 >> /FontDescriptor 9 0 R /DW 1000 >>",
       "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 "
       "/Descent -141 /CapHeight 700 /StemV 80 >>"},
      "/F3 7 0 R");
  std::string edited = Temp("vertical-edited.pdf");
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    ASSERT_GT(a->GetParagraphCount(), 0);
    IQndCore_Font* latin = LoadInstalled(doc.doc, L"DejaVu Sans");
    ASSERT_NE(latin, nullptr);
    int fixed = 0;
    for (int i = 0; i < a->GetParagraphCount(); ++i) {
      IQndCore_Paragraph* p = a->GetParagraph(i);
      SCOPED_TRACE(ParaText(p));
      bool footer = ParaText(p) == "Page footer stays put";
      EXPECT_EQ(p->IsTextFixed(), footer ? 0 : 1);
      if (footer) continue;
      ++fixed;
      EXPECT_EQ(p->InsertText(1, p->GetFontAt(1), 14, 0xFF000000, L"\x3042", 0, 0, 0, nullptr), 0);
      EXPECT_EQ(p->InsertText(0, latin, 14, 0xFF000000, L"Zebra ", 0, 0, 0, nullptr), 0);
      EXPECT_EQ(p->InsertLineBreak(2, nullptr), 0);
      EXPECT_EQ(p->DeleteRange(0, 2, nullptr), 0);
      EXPECT_EQ(p->SetBold(0, 3, 1, nullptr), 0);
    }
    EXPECT_GT(fixed, 0);
    ASSERT_TRUE(page->GenerateContent());
    ASSERT_TRUE(doc.Save(edited));
  }
  ExpectQpdfClean(edited);
  EXPECT_EQ(PageText(edited, 1), PageText(source, 1));
  EXPECT_LE(DiffOutside(Draw(source, 1), Draw(edited, 1), Box{-1, -1, -1, -1}), kSnapPixels);
}

// Letters typed in an installed face with CFF outlines (URW's C059, which the editor matches to a
// serif the page's subset lacks letters of) come embedded, the whole OpenType program, so that every
// reader draws the face the editor shows; they were written in the face named only, and each reader
// put a face of its own in its place.
TEST(ParagraphEdits, LettersTypedInACffFaceAreEmbedded) {
  std::string source = Temp("cff-source.pdf");
  std::ofstream(source, std::ios::binary)
      << OnePage("BT /F1 12 Tf 1 0 0 1 72 700 Tm (A paragraph of plain words to type into) Tj ET\n" + std::string(kFooter),
                 "", "");
  std::string edited = Temp("cff-edited.pdf");
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), "A paragraph");
    ASSERT_NE(p, nullptr);
    IQndCore_Font* face = LoadInstalled(doc.doc, L"C059");
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->HasGlyph('Z'));
    ASSERT_TRUE(p->InsertText(0, face, 12, 0xFF000000, L"Zebra ", 0, 0, 0, nullptr));
    ASSERT_TRUE(page->GenerateContent());
    ASSERT_TRUE(doc.Save(edited));
  }
  ExpectQpdfClean(edited);
  std::string fonts = Shell("pdffonts '" + edited + "'");
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"re(C059\S* +CID Type 0C \(OT\) +Identity-H +yes +no +yes)re")))
      << fonts;
  EXPECT_EQ(PageText(edited, 1).substr(0, 8), "Zebra A ");
  Traced traced = TracePage(edited, 1);
  EXPECT_EQ(PaintedNotdefs(traced), 0);
  bool found = false;
  std::string faults = TypedGlyphFaults(traced, "Zebra", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(faults, "");
}
