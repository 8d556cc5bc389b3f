// What the tests of the core's paragraphs, their edits and page objects share: documents opened,
// edited and saved through the core; the text and words pdftotext reads from a saved page, the
// pictures pdftoppm draws of it and qpdf's check of it; and pages of Helvetica lines made for a test.
#pragma once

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

namespace edit_test {

inline std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_edit", name); }

inline std::string Temp(const std::string& name) { return tolmark::test::OutputPath("quandorcore_edit", "out-" + name); }

inline std::wstring Wide(const std::string& s) { return qndcore::Utf8ToWide(s.data(), s.size()); }

inline std::string Utf8(const std::wstring& w) { return qndcore::WideToUtf8(w.c_str()); }

inline std::string Shell(const std::string& command, int* status = nullptr) {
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

inline const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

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

inline std::string ParaText(IQndCore_Paragraph* p) { return Utf8(p->GetText(0, p->GetCharCount() - 1)); }

inline IQndCore_Paragraph* FindParagraph(IQndCore_StructAnalyser* a, const std::string& prefix) {
  for (int i = 0; i < a->GetParagraphCount(); ++i)
    if (ParaText(a->GetParagraph(i)).rfind(prefix, 0) == 0) return a->GetParagraph(i);
  return nullptr;
}

// Axis-aligned box of a paragraph in pdftotext's frame (from the top-left corner, y downwards).
struct Box {
  double xMin, yMin, xMax, yMax;
};

inline std::string Collapse(const std::string& s) {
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

inline std::string PageText(const std::string& path, int page) {
  return Collapse(Shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -"));
}

// A page as drawn, RGB.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// A page drawn by pdftoppm at the given resolution (72 dpi unless said), RGB.
inline Picture Draw(const std::string& path, int page, int dpi = 72) {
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
inline constexpr int kSnapPixels = 100;

// What lies below a paragraph that grew may instead match the other picture pushed down by the given
// points. Pixels that noise marks (a's, one a pixel) are passed over, as are those of b pushed from
// them.
inline int DiffOutside(const Picture& a, const Picture& b, const Box& box, double pushed = 0,
                       const std::vector<bool>* noise = nullptr) {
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
      if (noise && ((*noise)[static_cast<size_t>(y) * a.w + x] ||
                    (shift != 0 && y - shift >= 0 && y - shift < a.h && (*noise)[static_cast<size_t>(y - shift) * a.w + x])))
        continue;
      bool inB = near(a, b, x, y, 0) || (shift != 0 && near(a, b, x, y, shift));
      bool inA = near(b, a, x, y, 0) || (shift != 0 && near(b, a, x, y, -shift));
      if (!inA || !inB) ++count;
    }
  return count;
}

inline Box Union(Box a, const Box& b, double margin) {
  a.xMin = std::min(a.xMin, b.xMin) - margin;
  a.yMin = std::min(a.yMin, b.yMin) - margin;
  a.xMax = std::max(a.xMax, b.xMax) + margin;
  a.yMax = std::max(a.yMax, b.yMax) + margin;
  return a;
}

inline void ExpectQpdfClean(const std::string& path) {
  int status;
  std::string out = Shell("qpdf --check '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

inline IQndCore_Font* LoadInstalled(IQndCore_Document* doc, const wchar_t* face, int charset = 0) {
  LOGFONTW lf = {};
  lf.lfWeight = 400;
  lf.lfCharSet = static_cast<uint8_t>(charset);
  for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return doc->LoadFont(&lf, 0, 1);
}

inline int Find(IQndCore_Paragraph* p, const std::string& text) {
  return static_cast<int>(ParaText(p).find(text));
}

// The paragraph's font when it shows every letter of the text, else an installed face of the same
// weight and style (what the editor's font choice asks the core for).
inline IQndCore_Font* FontFor(IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& text) {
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

// Types as the editor does at a position: the caret's size, colour, weight, slant, underline,
// strike-out and script as read there; each character in the font before the caret when that font
// shows it, else in the installed face given, in the weight and slant of that font; one call a
// character, each with its undo item. False (the failure said) where a character did not go in;
// where refused is given, a character the paragraph refuses in a font that shows it (no room for
// it) is no failure: refused says so.
inline bool TypeLikeTheEditor(IQndCore_Document* doc, IQndCore_Paragraph* p, int at, const std::wstring& typed,
                              const wchar_t* face, bool* refused = nullptr) {
  float size = p->GetFontSizeAt(at);
  uint32_t color = p->GetTextColorAt(at);
  int style = (p->IsBoldAt(at) ? 1 : 0) + (p->IsItalicAt(at) ? 2 : 0);
  int decoration = (p->IsUnderlineAt(at) ? 1 : 0) + (p->IsStrikeoutAt(at) ? 2 : 0);
  int script = p->IsSuperscriptAt(at) ? 1 : p->IsSubscriptAt(at) ? 2 : 0;
  for (wchar_t ch : typed) {
    IQndCore_Font* font = p->GetFontAt(at);
    if (!font || !font->HasGlyph(ch)) {
      LOGFONTW lf = {};
      lf.lfWeight = font && font->IsBold() ? 700 : 400;
      lf.lfItalic = font && font->IsItalic() ? 1 : 0;
      for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
      font = doc->LoadFont(&lf, 0, 1);
    }
    bool typedIn = font && font->HasGlyph(ch);
    if (typedIn) {
      IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
      wchar_t one[2] = {ch, 0};
      typedIn = p->InsertText(at, font, size, color, one, style, decoration, script, item) != 0;
      item->Release();
      if (!typedIn && refused) {
        *refused = true;
        p->EndEdit();
        return false;
      }
    }
    if (!typedIn) {
      ADD_FAILURE() << "InsertText of " << static_cast<int>(ch) << (font ? "" : ": no font");
      p->EndEdit();
      return false;
    }
    at = p->GetCaretPos();
  }
  p->EndEdit();
  return true;
}

// The matrix from page space to the page as shown (pixels at 72 dpi, y downwards), whatever its
// /Rotate, turned further by the given clockwise quarter turns. The caller releases it.
inline IQndCore_Matrix* ShownMatrix(IQndCore_Page* page, int turns) {
  int w = static_cast<int>(std::lround(page->GetWidth())), h = static_cast<int>(std::lround(page->GetHeight()));
  if (turns % 2) std::swap(w, h);
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(m, 0, 0, w, h, turns);
  return m;
}

// A paragraph's corners as the page is shown (ShownMatrix): left and right of its baseline, then
// right and left of its top.
inline void ShownQuad(IQndCore_Page* page, IQndCore_Paragraph* p, int turns, float* q) {
  p->GetBBox(q);
  IQndCore_Matrix* m = ShownMatrix(page, turns);
  m->TransformQuad(q);
  m->Release();
}

// The clockwise quarter turns that show the paragraph's text upright (its baseline running to the
// right).
inline int UprightTurns(IQndCore_Page* page, IQndCore_Paragraph* p) {
  float q[8];
  ShownQuad(page, p, 0, q);
  float dx = q[2] - q[0], dy = q[3] - q[1];
  if (std::fabs(dx) >= std::fabs(dy)) return dx > 0 ? 0 : 2;
  return dy > 0 ? 3 : 1;
}

// A paragraph's box as the page is shown, turned as ShownQuad does.
inline Box ShownBox(IQndCore_Page* page, IQndCore_Paragraph* p, int turns = 0) {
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

// A word as pdftotext -bbox gives it, on the page as it is shown (y downwards).
struct Word {
  std::string text;
  Box box;
};

inline std::vector<Word> Words(const std::string& path, int page) {
  std::string html = Shell("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path +
                           "' -");
  std::vector<Word> out;
  std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    out.push_back({(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
  return out;
}

inline const Word* WordOf(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// --- pages made for the tests: Helvetica lines, a paragraph, a page around them -----------------

// Widths of Helvetica and Helvetica-Bold for the codes 32-126, and a page's paragraph in them.
inline constexpr int kHelvetica[95] = {278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
                                       556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
                                       611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
                                       667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
                                       222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

inline constexpr int kHelveticaBold[95] = {278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
                                           556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
                                           611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
                                           667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
                                           278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// A simple font with widths as TeX writes them, in tenths (the whole numbers plus 0.4).
inline std::string TenthsFont(const char* base, const int* widths) {
  std::string w;
  char buf[32];
  for (int i = 0; i < 95; ++i) {
    std::snprintf(buf, sizeof(buf), "%d.4 ", widths[i]);
    w += buf;
  }
  return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base +
         " /FirstChar 32 /LastChar 126 /Widths [" + w + "] /Encoding /WinAnsiEncoding >>";
}

inline double TextWidth(const std::string& text, const int* widths, double size) {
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

inline const std::vector<std::vector<Run>> kLines = {
    {{1, "Guidance for editors: the quick "}, {2, "brown fox"}, {1, " jumps over the lazy old dog"}},
    {{1, "while the grey cat watches from the "}, {2, "warm window"}, {1, " sill of a house,"}},
    {{1, "and nobody says a single word about the weather or the garden at"}},
    {{1, "the end of the long road."}},
    {{1, "Nothing else follows."}},
};

inline constexpr double kBaselines[] = {700, 686, 670.5, 656.5, 642.5};

inline std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The paragraph's content: each line from its own Td, runs in their fonts. before is written
// between "BT" and the first line, run between runs (a superscript, say, after a given word).
inline std::string ParagraphContent(double size, const std::string& setup, bool upsideDown = false) {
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

inline std::string OnePage(const std::string& content, const std::string& pageExtra, const std::string& resourcesExtra,
                    const std::vector<std::string>& moreObjects = {}, const std::string& fontsExtra = "",
                    const std::string& catalogExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + ">>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageExtra +
          " /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R " + fontsExtra + ">> " + resourcesExtra +
          " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      TenthsFont("Helvetica", kHelvetica), TenthsFont("Helvetica-Bold", kHelveticaBold)};
  objects.insert(objects.end(), moreObjects.begin(), moreObjects.end());
  return tolmark::test::AssemblePdf(objects);
}

// A footer line outside the paragraph, so that the page's other words are checked too.
inline constexpr char kFooter[] = "BT /F1 9 Tf 1 0 0 1 72 60 Tm (Page footer stays put) Tj ET\n";

// Content that draws a line of Helvetica (F1) at a size, its left end or (right) its right end at x.
inline std::string TextAt(const std::string& text, double size, double x, double y, bool right = false) {
  if (right) x -= TextWidth(text, kHelvetica, size);
  return "BT /F1 " + Num(size) + " Tf 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm (" + Escape(text) + ") Tj ET\n";
}

// A page of the content with the footer, written to a file of the name.
inline std::string PageFile(const std::string& name, const std::string& content) {
  std::string path = Temp(name + ".pdf");
  std::ofstream(path, std::ios::binary) << OnePage(content + kFooter, "", "");
  return path;
}

// Five ragged lines of Helvetica at 10 from (72, 700), two of them ending together at 218 by chance,
// their spaces shrunk a little to fit (Tw), two ending short with the page's spaces.
inline std::string RaggedEndingTogether() {
  const char* lines[] = {"This document tests glyph", "repertory for ZapfDingbats font. It", "It lists Unicode values used",
                         "values used to access respective", "XML documents."};
  std::string out = "BT /F1 10 Tf ";
  for (int k = 0; k < 5; ++k) {
    std::string text = lines[k];
    double spaces = static_cast<double>(std::count(text.begin(), text.end(), ' '));
    double tw = k == 1 || k == 3 ? (218 - 72 - TextWidth(text, kHelvetica, 10)) / spaces : 0;
    out += Num(tw) + " Tw 1 0 0 1 72 " + Num(700 - 12 * k) + " Tm (" + text + ") Tj ";
  }
  return out + "0 Tw ET\n";
}

// A paragraph of Helvetica at size from x, its lines leading apart from y down, each but the last
// justified to right by widening its spaces (Tw).
inline std::string JustifiedText(const std::vector<std::string>& lines, double size, double x, double y, double right,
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

// The decoded content of a page, through qpdf.
inline std::string ContentOf(const std::string& path, int page) {
  std::string pages = Shell("qpdf --show-pages '" + path + "'");
  std::regex entry(R"re(page )re" + std::to_string(page) + R"re(:[^\n]*\n\s*content:\n\s*([0-9]+) 0 R)re");
  std::smatch m;
  if (!std::regex_search(pages, m, entry)) return std::string();
  return Shell("qpdf --show-object=" + std::string(m[1]) + " --filtered-stream-data '" + path + "'");
}

}  // namespace edit_test
