// Fonts of PDF files made by ReportLab, Ghostscript and pdftocairo, and of a small Type 3 file:
// for every text object of the first page, the Unicode text and the advance of each character
// agree with what MuPDF reads (make-fixtures.py), within 1/1000 of the text size.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font_env.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "test_paths.h"

namespace {

// Holds one line of an .expect file: the font's resource name, the bytes shown, the Unicode code
// points MuPDF read from them, and one advance per character.
struct Showing {
  std::string font;
  std::string bytes;
  std::vector<unsigned> text;
  std::vector<double> advances;
};

// std::getline keeps empty fields between adjacent separators but yields nothing after a trailing
// one: "a,,b" gives three parts, "a," gives one.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep))
    parts.push_back(part);
  return parts;
}

// Only lines with exactly four space-separated fields are kept, and "-" stands for an empty field.
// A missing file gives an empty vector, which the test rejects.
std::vector<Showing> ReadExpect(const std::string& path) {
  std::vector<Showing> result;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Split(line, ' ');
    if (f.size() != 4)
      continue;
    Showing s;
    s.font = f[0];
    // The bytes are hex pairs, so "82a0" gives the bytes 0x82 and 0xA0. A stray final digit is
    // dropped because each step needs two characters.
    for (size_t i = 0; f[1] != "-" && i + 1 < f[1].size(); i += 2)
      s.bytes += static_cast<char>(std::stoi(f[1].substr(i, 2), nullptr, 16));
    if (f[2] != "-") {
      // The text field is a '.'-separated list of hex code points, so "41.42" gives {0x41, 0x42}.
      for (const std::string& u : Split(f[2], '.'))
        s.text.push_back(static_cast<unsigned>(std::stoul(u, nullptr, 16)));
    }
    if (f[3] != "-") {
      for (const std::string& a : Split(f[3], ','))
        s.advances.push_back(std::stod(a));
    }
    result.push_back(s);
  }
  return result;
}

// UTF-16 units as code points.
std::vector<unsigned> CodePoints(const CFX_WideString& text) {
  std::vector<unsigned> out;
  for (FX_STRSIZE i = 0; i < text.GetLength(); i++) {
    unsigned u = text[i];
    // A high surrogate joins with the unit after it: D800 DC01 gives 0x10000 + (0 << 10) + 1 =
    // 0x10001. A high surrogate in last place is kept as it stands.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.GetLength()) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    out.push_back(u);
  }
  return out;
}

// Each parameter is a file stem that names both the .pdf and its .expect file under the test data.
class FontFixtures : public FontEnvironment, public ::testing::WithParamInterface<const char*> {};

// The first page is parsed into page objects; the characters of its text objects, in order, are
// the characters MuPDF read from the showings, in order.
TEST_P(FontFixtures, TextObjectsAgreeWithMuPDF) {
  std::string name = GetParam();
  std::vector<Showing> expected = ReadExpect(tolmark::test::DataPath("densor_fonts", name + ".expect"));
  ASSERT_FALSE(expected.empty()) << name;
  std::string path = tolmark::test::DataPath("densor_fonts", name + ".pdf");
  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  CPDF_Document* pDoc = parser.GetDocument();
  CPDF_Dictionary* pPageDict = pDoc->GetPage(0);
  ASSERT_NE(pPageDict, nullptr);
  // The font resources are needed because each showing names its font by resource key, and that
  // key is checked against the text object's font.
  CPDF_Dictionary* pFonts = pPageDict->GetDict("Resources") ? pPageDict->GetDict("Resources")->GetDict("Font") : nullptr;
  ASSERT_NE(pFonts, nullptr);
  CPDF_Page page;
  page.Load(pDoc, pPageDict, FALSE);
  page.ParseContent();
  size_t next = 0;
  int objects = 0;
  FX_POSITION pos = page.GetFirstObjectPosition();
  while (pos) {
    CPDF_PageObject* pObj = page.GetNextObject(pos);
    if (pObj->m_Type != PDFPAGE_TEXT)
      continue;
    CPDF_TextObject* pText = static_cast<CPDF_TextObject*>(pObj);
    CPDF_Font* pFont = pText->m_TextState.GetFont();
    ASSERT_NE(pFont, nullptr);
    std::vector<FX_DWORD> codes;
    // Items whose code is 0xFFFFFFFF are left out; only the remaining codes are compared with the
    // showings.
    for (int i = 0; i < pText->CountItems(); i++) {
      if (pText->GetCharCode(i) != 0xFFFFFFFF)
        codes.push_back(pText->GetCharCode(i));
    }
    // The showings of this object: as many characters as it has codes.
    size_t used = 0;
    std::vector<unsigned> wantText;
    std::vector<double> wantAdvances;
    // Showings are used up until their advances cover this object's codes. Because next carries
    // over from one object to the next, the showings must line up with the text objects in page
    // order.
    while (used < codes.size() && next < expected.size()) {
      const Showing& s = expected[next++];
      // The showing's resource key must resolve to the same dictionary as the font of the text
      // object.
      EXPECT_EQ(pFonts->GetDict(s.font.c_str()), pFont->GetFontDict()) << name << " " << s.font;
      wantText.insert(wantText.end(), s.text.begin(), s.text.end());
      wantAdvances.insert(wantAdvances.end(), s.advances.begin(), s.advances.end());
      used += s.advances.size();
    }
    SCOPED_TRACE(name + " text object " + std::to_string(objects++));
    // A count mismatch means this object and the showings no longer line up. The ASSERT stops here
    // so that later objects are not compared against the wrong showings.
    ASSERT_EQ(codes.size(), wantAdvances.size());
    std::vector<unsigned> text;
    for (size_t i = 0; i < codes.size(); i++) {
      for (unsigned u : CodePoints(pFont->UnicodeFromCharCode(codes[i])))
        text.push_back(u);
      // Widths are in thousandths of the text size, so a tolerance of 1.0 is the 1/1000 allowed.
      EXPECT_NEAR(pFont->GetCharWidth(codes[i]), wantAdvances[i], 1.0) << "character " << i;
    }
    EXPECT_EQ(text, wantText);
  }
  // Showings still left over mean the page's text objects held fewer codes than MuPDF read.
  EXPECT_EQ(next, expected.size()) << name << ": showings without text objects";
  EXPECT_GT(objects, 0);
}

// Each value names a fixture pair: name.pdf and name.expect in the densor_fonts data.
INSTANTIATE_TEST_SUITE_P(Files, FontFixtures,
                         ::testing::Values("standard", "truetype", "truetype_cairo", "type1", "cjk", "cjk_cairo",
                                           "tounicode", "type3"));

}  // namespace
