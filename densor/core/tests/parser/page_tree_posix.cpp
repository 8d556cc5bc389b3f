// Page trees of damaged and unusual files, opened by the parser: the pages are those that qpdf
// counts, each its own page dictionary under the node that lists it. Native only: qpdf runs beside
// the test.
#include <set>
#include <vector>

#include "page_tree_shapes.h"
#include "parser_test_util.h"
#include "run_tool.h"

using namespace parser_test;

namespace {

// The media box that the page has or inherits.
CFX_FloatRect MediaBoxOf(CPDF_Dictionary* pPage) {
  for (int depth = 0; pPage && depth < 999; ++depth, pPage = pPage->GetDict("Parent")) {
    if (CPDF_Array* pBox = pPage->GetArray("MediaBox"))
      return pBox->GetRect();
  }
  return CFX_FloatRect();
}

// The file opens with the pages that qpdf counts, each its own page dictionary of the size drawn,
// listed once by its parent; nothing but pages and nodes is left in a "Kids" array.
void ExpectPagesAsQpdfCounts(const tolmark::test::PageTreeShape& shape) {
  const std::string path = tolmark::test::DataPath("densor_parser", "tree.pdf");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(shape.file.data(), 1, shape.file.size(), f);
  fclose(f);
  int status;
  std::string qpdf = tolmark::test::RunTool("qpdf --show-npages '" + path + "'", &status);
  ASSERT_TRUE(status == 0 || status == 3) << qpdf;
  ASSERT_EQ(std::stoi(qpdf), shape.pages);

  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(MemoryFile(shape.file)), 0u);
  CPDF_Document* pDoc = parser.GetDocument();
  ASSERT_EQ(pDoc->GetPageCount(), shape.pages);
  std::set<CPDF_Dictionary*> pages;
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    ASSERT_NE(pPage, nullptr) << i;
    EXPECT_EQ(Std(pPage->GetString("Type")), "Page") << i;
    EXPECT_TRUE(pages.insert(pPage).second) << "page " << i << " is an earlier page again";
    EXPECT_EQ(pDoc->GetPageIndex(pPage->GetObjNum()), i);
    CFX_FloatRect box = MediaBoxOf(pPage);
    EXPECT_EQ(box.right, 200) << i;
    EXPECT_EQ(box.top, 100) << i;
    // Its parent lists it (a saved copy has one parent for each page).
    CPDF_Dictionary* pParent = pPage->GetDict("Parent");
    ASSERT_NE(pParent, nullptr) << i;
    CPDF_Array* pKids = pParent->GetArray("Kids");
    ASSERT_NE(pKids, nullptr) << i;
    int listed = 0;
    for (int k = 0; k < pKids->GetCount(); ++k) {
      CPDF_Object* pKid = pKids->GetElementValue(k);
      ASSERT_TRUE(pKid && pKid->IsDictionary()) << i << " kid " << k;
      listed += pKid == pPage;
    }
    EXPECT_EQ(listed, 1) << i;
    EXPECT_EQ(pParent->GetInteger("Count"), pKids->GetCount()) << i;
  }
  EXPECT_EQ(pDoc->GetRoot()->GetDict("Pages")->GetInteger("Count"), shape.pages);
}

}  // namespace

TEST(PageTreeShapes, EveryPageAsQpdfCountsItUnderTheNodeThatListsIt) {
  SetUpCodecs();
  for (const tolmark::test::PageTreeShape& shape : tolmark::test::PageTreeShapes()) {
    SCOPED_TRACE(shape.name);
    ExpectPagesAsQpdfCounts(shape);
  }
}

// The generation a reference names must be the object's, by its cross-reference entry or by the
// header the file writes for it: cross-reference streams keep none, and some tables give a wrong
// one, so either is enough (poppler and MuPDF draw such pages). A reference that neither has reads
// as null, as in qpdf, and is no page.
TEST(PageTreeShapes, ReferencesOfOtherGenerations) {
  SetUpCodecs();
  const std::string square = "<< /Length 25 >>\nstream\n0 0 1 rg 20 20 60 60 re f\nendstream";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>";
  auto file = [&](const char* ref, const char* header, const char* entry) {
    std::string pdf = tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  std::string("<< /Type /Pages /Kids [") + ref + " 5 0 R] /Count 2 >>",
                                                  page, square, page});
    pdf.replace(pdf.find("3 0 obj"), 7, header);
    // The entry of object 3 is the fourth after "xref\n0 6\n"; its generation starts at column 11.
    pdf.replace(pdf.find("xref\n0 6\n") + 9 + 3 * 20 + 11, 5, entry);
    return pdf;
  };
  struct Case {
    const char* name;
    std::string pdf;
    std::vector<FX_DWORD> pages;
  } cases[] = {
      {"the same generation everywhere", file("3 1 R", "3 1 obj", "00001"), {3, 5}},
      {"the entry's generation wrong", file("3 0 R", "3 0 obj", "00001"), {3, 5}},
      {"the header's generation other than the entry's", file("3 1 R", "3 1 obj", "00000"), {3, 5}},
      {"a generation that the object does not have", file("3 1 R", "3 0 obj", "00000"), {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(MemoryFile(c.pdf)), 0u);
    std::vector<FX_DWORD> pages;
    for (int i = 0; i < parser.GetDocument()->GetPageCount(); ++i)
      pages.push_back(parser.GetDocument()->GetPage(i)->GetObjNum());
    EXPECT_EQ(pages, c.pages);
  }
}
