// Fonts of typed text: embedded subsets that extract, a page's inline font that comes back with
// undo, letters typed in the page's own fonts given their widths and glyphs, a synthetic slant
// applied once, and letters in a CFF face embedded as a subset that draws them as the face does.
#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "edit/QndEditFont.h"
#include "edit_support.h"
#include "typing_check.h"

namespace edit_test {

namespace {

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

// Faces the editor loads and never types in (each face the task panel shows, each one tried for a
// character) add next to nothing to the saved file: each was written whole, with the Unicode map
// and widths of the whole face, 60 to 700 KB a face. Such a face keeps its own name, untagged, as
// the editor's font matching and its task panel read it.
TEST(ParagraphEdits, FacesLoadedButNeverUsedAddNextToNothing) {
  Doc doc(Data("reportlab.pdf"));
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(0);
  for (const wchar_t* face : {L"DejaVu Sans", L"DejaVu Serif", L"C059", L"Nimbus Sans"}) {
    IQndCore_Font* font = LoadInstalled(doc.doc, face);
    ASSERT_NE(font, nullptr) << Utf8(face);
    std::wstring bare = face;
    bare.erase(std::remove(bare.begin(), bare.end(), L' '), bare.end());
    EXPECT_EQ(font->GetName(), bare);
    EXPECT_EQ(font->IsSubset(), 0) << Utf8(face);
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string path = Temp("faces-unused.pdf");
  ASSERT_TRUE(doc.Save(path));
  ExpectQpdfClean(path);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::ifstream src(Data("reportlab.pdf"), std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(in.tellg()) - static_cast<long>(src.tellg()), 4 * 6000);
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

// At the paragraph's start, letters its font lacks in DejaVu Sans.
void TypeAsTheEditor(IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
  ASSERT_TRUE(TypeLikeTheEditor(doc, p, 0, typed, L"DejaVu Sans"));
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

// Letters typed in an installed face with CFF outlines (URW's faces, which stand in for Times,
// Helvetica and Courier where Windows' faces are not installed) come embedded, so that every reader
// draws the face the editor shows (they were written in the face named only, and each reader put a
// face of its own in its place), and as a subset of the glyphs used with its ToUnicode map: the
// whole OpenType program was embedded, 58 KB more for 9 letters.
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
  EXPECT_TRUE(
      std::regex_search(fonts, std::regex(R"re([A-Z]{6}\+C059\S* +CID Type 0C +Identity-H +yes +yes +yes)re")))
      << fonts;
  std::ifstream in(edited, std::ios::binary | std::ios::ate);
  std::ifstream src(source, std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(in.tellg()) - static_cast<long>(src.tellg()), 12000);
  EXPECT_EQ(PageText(edited, 1).substr(0, 8), "Zebra A ");
  Traced traced = TracePage(edited, 1);
  EXPECT_EQ(PaintedNotdefs(traced), 0);
  bool found = false;
  std::string faults = TypedGlyphFaults(traced, "Zebra", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(faults, "");
}

// Fonts as real documents name and describe them (not embedded; a descriptor where one is given),
// and so the weight and slant of the stand-in for letters they lack: a name says bold or lighter
// whatever its case or place ("SWISS_742_BOLD"; "DemiLight" and "Medium" are no bold; "-It" is
// italic), FontWeight where the name says neither, and the stem width only where nothing else
// speaks (a regular face's 124 is no bold, nor a "TimesNewRoman" described with 140).
TEST(ParagraphEdits, WeightAndSlantOfFontsAsDocumentsDescribeThem) {
  struct Case {
    const char* name;
    const char* descriptor;  // entries of its descriptor; null for none
    bool bold, italic;
  } cases[] = {
      {"Times-Bold", nullptr, true, false},
      {"Arial,BoldItalic", nullptr, true, true},
      {"SWISS_742_BOLD__TM_", "/Flags 32 /StemV 0", true, false},
      {"URWGothic-Demi", "/Flags 32 /StemV 90", true, false},
      {"NotoSansCJKjp-DemiLight", "/Flags 32 /StemV 60", false, false},
      {"Roboto-Medium", "/Flags 32 /StemV 100", false, false},
      {"MinionPro-It", "/Flags 34 /StemV 80", false, true},
      {"Body", "/Flags 96 /ItalicAngle -12 /StemV 80", false, true},
      {"CMBX10", "/Flags 4 /StemV 157", true, false},
      {"CMR9", "/Flags 4 /StemV 124", false, false},
      {"TimesNewRoman", "/Flags 4 /StemV 140", false, false},
      {"Verdana", "/Flags 32 /FontWeight 400 /StemV 132", false, false},
      {"Heading", "/Flags 32 /FontWeight 700 /StemV 80", true, false},
  };
  const int n = static_cast<int>(std::size(cases));
  std::string content, fonts;
  std::vector<std::string> objects;
  for (int k = 0; k < n; ++k) {
    const Case& c = cases[k];
    content += "BT /W" + std::to_string(k) + " 11 Tf 1 0 0 1 72 " + std::to_string(760 - 50 * k) + " Tm (Words in face " +
               std::to_string(k) + ".) Tj ET\n";
    fonts += "/W" + std::to_string(k) + " " + std::to_string(7 + 2 * k) + " 0 R ";
    std::string font = TenthsFont(c.name, kHelvetica), descriptor = "<< >>";
    if (c.descriptor) {
      font.insert(font.size() - 2, "/FontDescriptor " + std::to_string(8 + 2 * k) + " 0 R ");
      descriptor = std::string("<< /Type /FontDescriptor /FontName /") + c.name +
                   " /FontBBox [-100 -220 1000 900] /Ascent 900 /Descent -220 /CapHeight 700 " + c.descriptor + " >>";
    }
    objects.push_back(font);
    objects.push_back(descriptor);
  }
  std::string path = Temp("described-fonts.pdf");
  std::ofstream(path, std::ios::binary) << OnePage(content, "", "", objects, fonts);
  Doc doc(path);
  ASSERT_TRUE(doc.ok);
  IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
  for (int k = 0; k < n; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    IQndCore_Paragraph* p = FindParagraph(a, "Words in face " + std::to_string(k) + ".");
    ASSERT_NE(p, nullptr);
    IQndCore_Font* font = p->GetFontAt(1);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Utf8(font->GetName()), c.name);
    EXPECT_EQ(font->IsBold() != 0, c.bold);
    EXPECT_EQ(font->IsItalic() != 0, c.italic);
  }
}

// The ink of a word's box on a picture drawn at scale pixels per point: how much (darkness summed, in
// whole black pixels) and how it leans (how far right its middle moves per pixel up). Both are the
// same wherever the word stands, to a fraction of a pixel.
struct Ink {
  double amount, lean;
};

Ink InkOf(const Picture& p, const Box& box, double scale) {
  double sum = 0, sx = 0, sy = 0, sxy = 0, syy = 0;
  int x0 = static_cast<int>(std::floor(box.xMin * scale)) - 1, x1 = static_cast<int>(std::ceil(box.xMax * scale)) + 1;
  int y0 = static_cast<int>(std::floor(box.yMin * scale)) - 1, y1 = static_cast<int>(std::ceil(box.yMax * scale)) + 1;
  for (int y = std::max(0, y0); y <= std::min(p.h - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(p.w - 1, x1); ++x) {
      const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
      double ink = (765.0 - c[0] - c[1] - c[2]) / 765.0;
      sum += ink;
      sx += ink * x;
      sy += ink * y;
      sxy += ink * x * y;
      syy += ink * y * y;
    }
  if (sum <= 0) return {0, 0};
  double cov = sxy / sum - (sx / sum) * (sy / sum), var = syy / sum - (sy / sum) * (sy / sum);
  return {sum, var > 0 ? -cov / var : 0};
}

// Letters a paragraph's subset lacks, typed after its last word ("go?"), come in a stand-in face of
// the subset's weight and slant, its fonts described as PDF printers built on Ghostscript describe
// them (make-weights.py): a regular subset whose stem width is 140, or that is marked ForceBold,
// stays regular; a bold one whose name says nothing is bold by its program's head. The typed "gnu"
// is as heavy and leans as the paragraph's own "gnu" (the stand-in is the subset's family here; a
// bold one has 1.65 times the ink, an italic one leans 0.26 further), and the rest of the page is as
// it was.
TEST(ParagraphEdits, TheStandInFaceHasTheFontsWeightAndSlant) {
  struct Case {
    const char* paragraph;
    bool bold, italic;
    const char* face;  // the stand-in as pdffonts lists it
  } cases[] = {
      {"Regular:", false, false, R"re([A-Z]{6}\+DejaVuSerif +CID TrueType)re"},
      {"Bold:", true, false, R"re([A-Z]{6}\+DejaVuSerif,Bold +CID TrueType)re"},
      {"Italic:", false, true, R"re([A-Z]{6}\+DejaVuSerif,Italic +CID TrueType)re"},
      {"Plain:", false, false, R"re([A-Z]{6}\+DejaVuSerif +CID TrueType)re"},
      {"Heavy:", true, false, R"re([A-Z]{6}\+DejaVuSerif,Bold +CID TrueType)re"},
  };
  std::string source = Data("weights.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paragraph);
    std::string edited = Temp(std::string("weights-") + std::to_string(&c - cases) + ".pdf");
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_Paragraph* p = FindParagraph(doc.Analyse(page), c.paragraph);
      ASSERT_NE(p, nullptr);
      int end = p->GetCharCount() - 1;
      ASSERT_EQ(ParaText(p).substr(ParaText(p).size() - 3), "go?");
      EXPECT_EQ(p->IsBoldAt(end) != 0, c.bold);
      EXPECT_EQ(p->IsItalicAt(end) != 0, c.italic);
      EXPECT_FALSE(p->GetFontAt(end)->HasGlyph('Z'));
      ASSERT_TRUE(TypeLikeTheEditor(doc.doc, p, end, L" ZEBRA gnu", L"DejaVu Serif"));
      ASSERT_TRUE(page->GenerateContent());
      ASSERT_TRUE(doc.Save(edited));
    }
    ExpectQpdfClean(edited);
    std::string fonts = Shell("pdffonts '" + edited + "'");
    EXPECT_TRUE(std::regex_search(fonts, std::regex(c.face))) << fonts;
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 2 + 5 + 1) << "one stand-in: " << fonts;
    EXPECT_NE(PageText(edited, 1).find("go? ZEBRA gnu"), std::string::npos) << PageText(edited, 1);
    std::vector<Word> words = Words(edited, 1);
    auto zebra = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "ZEBRA"; });
    ASSERT_TRUE(zebra != words.end() && zebra + 1 != words.end() && zebra[1].text == "gnu");
    const Word& typed = zebra[1];
    auto own = std::find_if(std::make_reverse_iterator(zebra), words.rend(), [](const Word& w) { return w.text == "gnu"; });
    ASSERT_NE(own, words.rend());
    Picture drawn = Draw(edited, 1, 144);
    Ink mine = InkOf(drawn, typed.box, 2), theirs = InkOf(drawn, own->box, 2);
    EXPECT_NEAR(mine.amount / theirs.amount, 1, 0.05) << "the typed gnu is not as heavy as the paragraph's";
    EXPECT_NEAR(mine.lean, theirs.lean, 0.05) << "the typed gnu leans otherwise than the paragraph's";
    EXPECT_LE(DiffOutside(Draw(source, 1), Draw(edited, 1), Union(zebra->box, typed.box, 2)), kSnapPixels);
  }
}

}  // namespace

}  // namespace edit_test

namespace edit_test {
namespace {

// The outline of a glyph as FreeType draws it at 1000 pixels to the em, unhinted: its points, their
// tags, where its contours end, and its advance.
std::vector<long> Outline(FT_Face face, unsigned glyph) {
  std::vector<long> out;
  if (FT_Set_Pixel_Sizes(face, 0, 1000) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return {-1};
  const FT_Outline& o = face->glyph->outline;
  for (int i = 0; i < o.n_points; ++i) out.insert(out.end(), {o.points[i].x, o.points[i].y, o.tags[i] & 3L});
  for (int i = 0; i < o.n_contours; ++i) out.push_back(o.contours[i]);
  out.push_back(face->glyph->metrics.horiAdvance);
  return out;
}

uint32_t U32At(const std::string& d, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Where the OpenType program's table directory lists its CFF table.
size_t CffTableRecord(const std::string& font) {
  for (size_t rec = 12; rec + 16 <= font.size(); rec += 16)
    if (font.compare(rec, 4, "CFF ") == 0) return rec;
  return 0;
}

}  // namespace

// A CFF subset keeps each glyph used as the face draws it, at its size (the subroutines its
// charstrings call, through hint masks whose length the stems before them decide, kept) and every
// other glyph empty in its place, so that the CIDs the page wrote stay its glyph numbers; without
// glyph names it is a small fraction of the face. Faces of each kind of URW's, whose glyphs call
// local and global subroutines.
TEST(ParagraphEdits, CffSubsetsDrawTheGlyphsUsedAsTheirFaces) {
  const char* const faces[] = {"C059-Roman", "NimbusRoman-Regular", "NimbusSans-Bold", "NimbusMonoPS-Italic",
                               "URWBookman-Light", "P052-Roman"};
  const std::u32string typed = U"ZEBRA gnu \u00E9\u00C5 fi";
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const char* name : faces) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string("/usr/share/fonts/opentype/urw-base35/") + name + ".otf", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(whole.empty());
    FT_Face source, subset;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(whole.data()),
                                 static_cast<FT_Long>(whole.size()), 0, &source), 0);
    std::set<uint32_t> used;
    for (char32_t c : typed)
      if (FT_UInt g = FT_Get_Char_Index(source, c)) used.insert(g);
    ASSERT_EQ(used.size(), 13u);
    std::string program = qndcore::SubsetOpenTypeCff(whole, used);
    ASSERT_FALSE(program.empty());
    EXPECT_LT(program.size() * 6, whole.size()) << program.size() << " of " << whole.size();
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                 static_cast<FT_Long>(program.size()), 0, &subset), 0);
    ASSERT_EQ(subset->num_glyphs, source->num_glyphs);
    int drawn = 0;
    for (unsigned g = 0; g < static_cast<unsigned>(source->num_glyphs); ++g) {
      std::vector<long> ours = Outline(subset, g);
      if (g == 0 || used.count(g)) {
        EXPECT_EQ(ours, Outline(source, g)) << "glyph " << g;
        drawn += ours.size() > 4;
      } else {
        ASSERT_EQ(subset->glyph->outline.n_points, 0) << "glyph " << g;
      }
    }
    EXPECT_GE(drawn, 12);
    FT_Done_Face(subset);
    FT_Done_Face(source);
  }
  FT_Done_FreeType(library);
  // A table cut short anywhere, or with a byte changed, is read within its bounds: no subset, or one.
  std::ifstream in("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf", std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string cff = whole.substr(U32At(whole, CffTableRecord(whole) + 8), U32At(whole, CffTableRecord(whole) + 12));
  for (size_t cut = 0; cut < cff.size(); cut += cff.size() / 97 + 1) {
    EXPECT_EQ(qndcore::SubsetCff(cff.substr(0, cut), {1, 2, 3}), "") << cut;
    std::string changed = cff;
    changed[cut] = static_cast<char>(changed[cut] ^ 0xA5);
    qndcore::SubsetCff(changed, {1, 2, 3});
  }
}

}  // namespace edit_test
