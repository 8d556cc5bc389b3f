// Page trees of damaged and unusual files, opened by the parser: the pages are those that qpdf
// counts, each its own page dictionary under the node that lists it. Native only: qpdf runs beside
// the test.
#include <set>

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
