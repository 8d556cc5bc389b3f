// Fonts of PDF files made by ReportLab, Ghostscript and pdftocairo: for every text showing on
// the first page, the Unicode text and the advance of each character agree with what MuPDF
// reads (make-fixtures.py), within 1/1000 of the text size.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font_env.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "test_paths.h"

namespace {

struct Showing {
  std::string font;
  std::string bytes;
  std::vector<unsigned> text;
  std::vector<double> advances;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep))
    parts.push_back(part);
  return parts;
}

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
    for (size_t i = 0; f[1] != "-" && i + 1 < f[1].size(); i += 2)
      s.bytes += static_cast<char>(std::stoi(f[1].substr(i, 2), nullptr, 16));
    if (f[2] != "-") {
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
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.GetLength()) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    out.push_back(u);
  }
  return out;
}

class FontFixtures : public FontEnvironment, public ::testing::WithParamInterface<const char*> {};

TEST_P(FontFixtures, TextAndAdvancesAgreeWithMuPDF) {
  std::string name = GetParam();
  std::vector<Showing> expected = ReadExpect(tolmark::test::DataPath("densor_fonts", name + ".expect"));
  ASSERT_FALSE(expected.empty()) << name;
  std::string path = tolmark::test::DataPath("densor_fonts", name + ".pdf");
  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  CPDF_Document* pDoc = parser.GetDocument();
  CPDF_Dictionary* pPage = pDoc->GetPage(0);
  ASSERT_NE(pPage, nullptr);
  CPDF_Dictionary* pResources = pPage->GetDict("Resources");
  ASSERT_NE(pResources, nullptr);
  CPDF_Dictionary* pFonts = pResources->GetDict("Font");
  ASSERT_NE(pFonts, nullptr);
  for (const Showing& s : expected) {
    SCOPED_TRACE(name + " " + s.font);
    CPDF_Font* pFont = pDoc->LoadFont(pFonts->GetDict(s.font.c_str()));
    ASSERT_NE(pFont, nullptr);
    std::vector<unsigned> text;
    std::vector<int> widths;
    int offset = 0;
    int size = static_cast<int>(s.bytes.size());
    while (offset < size) {
      FX_DWORD code = pFont->GetNextChar(s.bytes.data(), size, offset);
      for (unsigned u : CodePoints(pFont->UnicodeFromCharCode(code)))
        text.push_back(u);
      widths.push_back(pFont->GetCharWidth(code));
    }
    EXPECT_EQ(text, s.text);
    ASSERT_EQ(widths.size(), s.advances.size());
    for (size_t i = 0; i < widths.size(); i++)
      EXPECT_NEAR(widths[i], s.advances[i], 1.0) << "character " << i;
    pDoc->GetPageData()->ReleaseFont(pFonts->GetDict(s.font.c_str()));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FontFixtures,
                         ::testing::Values("standard", "truetype", "truetype_cairo", "type1", "cjk", "cjk_cairo",
                                           "tounicode"));

}  // namespace
