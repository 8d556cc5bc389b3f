// Fonts of core documents: the names of a page's embedded subset font against what pdffonts
// reports, and standard fonts made in a document. Native only: pdffonts runs beside the test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "document/QndDocumentImpl.h"
#include "edit/QndFontImpl.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_document", name); }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const wchar_t* s) { return s ? std::string(s, s + wcslen(s)) : "(null)"; }

class CoreFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PDF_LoadSDK(), 0);
    doc_ = DERIR_NewDocument();
  }
  void TearDown() override {
    DERIR_ReleaseDocument(doc_);
    PDF_UnLoadSDK();
  }
  IQndCore_Document* doc_ = nullptr;
};

}  // namespace

TEST_F(CoreFonts, SubsetFontNamesAsPdffontsReportsThem) {
  // Ghostscript leaves the standard fonts out unless told to embed every font, then embeds subsets.
  std::string path = Data("out-subset-font.pdf");
  int made = 0;
  tolmark::test::RunTool("printf '%%!PS\\n/Helvetica findfont 30 scalefont setfont 72 400 moveto (Page 1) show "
                         "showpage\\n' | gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/prepress "
                         "-sOutputFile='" + path + "' -",
                         &made, true);
  ASSERT_EQ(made, 0);
  ASSERT_EQ(doc_->Load(Wide(path).c_str(), 0), QNDCORE_LOAD_OK);
  // pdffonts: "name type encoding emb sub uni object ID", one font after two heading lines.
  int status = 0;
  std::istringstream report(tolmark::test::RunTool("pdffonts -f 1 -l 1 '" + path + "'", &status, false));
  std::string line;
  std::getline(report, line);
  std::getline(report, line);
  ASSERT_TRUE(std::getline(report, line)) << "pdffonts lists no font";
  std::istringstream fields(line);
  std::string name;
  fields >> name;
  bool subsetByPdffonts = line.find(" yes yes ") != std::string::npos;

  auto* doc = static_cast<qndcore::Document*>(doc_);
  CPDF_Dictionary* fonts = doc->Pages()[0]->GetDict("Resources")->GetDict("Font");
  ASSERT_NE(fonts, nullptr);
  FX_POSITION pos = fonts->GetStartPos();
  CFX_ByteString key;
  CPDF_Object* entry = pos ? fonts->GetNextElement(pos, key) : nullptr;
  CPDF_Dictionary* fontDict = entry ? fonts->GetDict(key.AsView()) : nullptr;
  ASSERT_NE(fontDict, nullptr);
  CPDF_Font* pdfFont = doc->GetCoreDoc()->LoadFont(fontDict);
  ASSERT_NE(pdfFont, nullptr);
  qndcore::Font font(pdfFont);
  EXPECT_EQ(Narrow(font.GetName()), name);
  EXPECT_EQ(font.IsSubset(), subsetByPdffonts ? 1 : 0);
  EXPECT_EQ(font.IsSubset(), 1) << "Ghostscript embeds subsets";
  // The descriptor repeats the BaseFont; the embedded program names its own family, without tag.
  EXPECT_EQ(Narrow(font.GetDisplayName()), name);
  ASSERT_NE(font.GetFontName(), nullptr);
  EXPECT_EQ(Narrow(font.GetFontName()).find('+'), std::string::npos) << Narrow(font.GetFontName());
}

TEST_F(CoreFonts, StandardFontsByNameAndAlias) {
  EXPECT_EQ(doc_->LoadStandardFont("Helvetica", 1), nullptr) << "no document loaded";
  ASSERT_EQ(doc_->CreateNew(200, 200, 1), 1);
  struct Case {
    const char* asked;
    const char* baseFont;  // null: refused
  };
  const Case cases[] = {
      {"Helvetica", "Helvetica"},  {"Times-Roman", "Times-Roman"}, {"Arial,Bold", "Helvetica-Bold"},
      {"Symbol", "Symbol"},        {"ZapfDingbats", "ZapfDingbats"}, {"NoSuchFont", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    IQndCore_Font* font = doc_->LoadStandardFont(c.asked, 1);
    if (!c.baseFont) {
      EXPECT_EQ(font, nullptr);
      continue;
    }
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Narrow(font->GetName()), c.baseFont);
    EXPECT_EQ(font->IsSubset(), 0);
    EXPECT_EQ(font->GetDisplayName(), nullptr) << "standard fonts have no descriptor";
    font->Release();  // does nothing: the font stays the document's
    EXPECT_EQ(doc_->LoadStandardFont(c.asked, 1), font) << "one font per name and encoding";
  }
}

TEST_F(CoreFonts, NamesThatAreNotUtf8ReadAsLatin1) {
  EXPECT_EQ(qndcore::FontNameToWide("SimSun"), L"SimSun");
  EXPECT_EQ(qndcore::FontNameToWide("\xE5\xAE\x8B\xE4\xBD\x93"), L"\x5B8B\x4F53");
  // GBK bytes of the same name are no UTF-8.
  EXPECT_EQ(qndcore::FontNameToWide("\xCB\xCE\xCC\xE5"), L"\x00CB\x00CE\x00CC\x00E5");
}
