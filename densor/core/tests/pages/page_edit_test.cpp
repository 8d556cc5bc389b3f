// Pages as holders (boxes, rotation, inherited attributes, transparency, resource names) and the
// document editing operations (new documents and pages, content streams, indirect streams).
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "pages_test_support.h"

using pages_test::LoadedPdf;
using pages_test::OnePagePdf;
using pages_test::StreamObject;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

// A page of the given attributes under a page tree with the given attributes.
std::unique_ptr<CPDF_Page> LoadPage(LoadedPdf& pdf) {
  std::unique_ptr<CPDF_Page> page(new CPDF_Page);
  page->Load(pdf.doc(), pdf.doc()->GetPage(0), FALSE);
  return page;
}

std::string PageWith(const std::string& pageAttrs, const std::string& treeAttrs = "") {
  return tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1" + treeAttrs + " >>",
                                     "<< /Type /Page /Parent 2 0 R" + pageAttrs + " >>"});
}

}  // namespace

TEST(Pages, BoxesAndRotation) {
  const struct {
    const char* attrs;
    float width, height;
    CFX_Matrix matrix;
  } table[] = {
      {" /MediaBox [0 0 200 100] /Rotate 90", 100, 200, CFX_Matrix(0, -1, 1, 0, 0, 200)},
      {" /MediaBox [0 0 200 100] /Rotate -90", 100, 200, CFX_Matrix(0, 1, -1, 0, 100, 0)},
      {" /MediaBox [0 0 200 100] /Rotate 45", 200, 100, CFX_Matrix(1, 0, 0, 1, 0, 0)},
      {" /MediaBox [0 0 200 100] /Rotate 180", 200, 100, CFX_Matrix(-1, 0, 0, -1, 200, 100)},
      {" /MediaBox [200 100 0 0]", 200, 100, CFX_Matrix(1, 0, 0, 1, 0, 0)},  // normalised
      {" /MediaBox [0 0 0 100]", 612, 792, CFX_Matrix(1, 0, 0, 1, 0, 0)},   // degenerate
      {"", 612, 792, CFX_Matrix(1, 0, 0, 1, 0, 0)},
      {" /MediaBox [0 0 200 100] /CropBox [-50 -50 500 500]", 200, 100, CFX_Matrix(1, 0, 0, 1, 0, 0)},
      {" /MediaBox [0 0 200 100] /CropBox [10 20 10 90]", 200, 100, CFX_Matrix(1, 0, 0, 1, 0, 0)},
      {" /MediaBox [0 0 200 100] /CropBox [10 20 110 90]", 100, 70, CFX_Matrix(1, 0, 0, 1, -10, -20)},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(PageWith(c.attrs));
    std::unique_ptr<CPDF_Page> page = LoadPage(pdf);
    EXPECT_EQ(page->GetPageWidth(), c.width) << c.attrs;
    EXPECT_EQ(page->GetPageHeight(), c.height) << c.attrs;
    EXPECT_TRUE(page->GetDisplayMatrix() == c.matrix) << c.attrs;
  }
  // Inherited from the page tree; a page without a dictionary is 100 x 100 and parses to nothing.
  LoadedPdf inherited(PageWith("", " /MediaBox [0 0 300 400] /Rotate 270"));
  std::unique_ptr<CPDF_Page> page = LoadPage(inherited);
  EXPECT_EQ(page->GetPageWidth(), 400);
  CPDF_Page none;
  none.Load(inherited.doc(), nullptr, FALSE);
  none.ParseContent();
  EXPECT_EQ(none.GetPageWidth(), 100);
  EXPECT_EQ(none.CountObjects(), 0);
}

TEST(Pages, InheritedAttributesFollowBoundedParentChains) {
  // A page whose "Parent" is itself finds nothing beyond itself.
  LoadedPdf self(tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 3 0 R /Contents 4 0 R >>",
                                             StreamObject("0 0 1 1 re f")}));
  CPDF_Page page;
  page.Load(self.doc(), self.doc()->GetIndirectObject(3)->AsDictionary(), FALSE);
  EXPECT_EQ(page.GetPageAttr("Resources"), nullptr);
  EXPECT_EQ(page.GetPageWidth(), 612);
  // A chain of 1,500 parents: an attribute of the 999th ancestor is found, of the 1,000th not.
  for (int holder : {999, 1000}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>"};
    for (int i = 1; i <= 1500; i++) {
      std::string attrs = i == holder ? " /Rotate 90" : "";
      objects.push_back("<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent " + std::to_string(i + 3) + " 0 R" + attrs +
                        " >>");
    }
    LoadedPdf chain(tolmark::test::AssemblePdf(objects));
    CPDF_Page deep;
    deep.Load(chain.doc(), chain.doc()->GetIndirectObject(2)->AsDictionary(), FALSE);
    EXPECT_EQ(deep.GetPageAttr("Rotate") != nullptr, holder == 999) << holder;
  }
}

TEST(Pages, TransparencyGroups) {
  const struct {
    const char* group;
    int flags;
  } table[] = {{"", 0x200},
               {" /Group << /S /Transparency >>", 0x300},
               {" /Group << /S /Transparency /K 1 >>", 0x700},
               {" /Group << /S /Other /K 1 >>", 0x200}};
  for (const auto& c : table) {
    LoadedPdf pdf(PageWith(c.group));
    EXPECT_EQ(LoadPage(pdf)->m_Transparency, c.flags) << c.group;
  }
}

TEST(Pages, RealisedResourcesGetNames) {
  LoadedPdf pdf(OnePagePdf("0 0 1 1 re f", "<< /Font << /ZPDE_F1 5 0 R >> >>",
                           {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  CPDF_Object* pHelvetica = pdf.doc()->GetIndirectObject(6);
  CPDF_Object* pRealized = nullptr;
  // A font already listed keeps its name; a new one gets the first free ZPDE_F number, and the
  // same font again the same name.
  EXPECT_EQ(page->RealizeResource(pdf.doc()->GetIndirectObject(5), nullptr, "Font", &pRealized), "ZPDE_F1");
  EXPECT_EQ(page->RealizeResource(pHelvetica, nullptr, "Font", &pRealized), "ZPDE_F2");
  EXPECT_EQ(pRealized, pHelvetica);
  EXPECT_EQ(page->RealizeResource(pHelvetica, nullptr, "Font", nullptr), "ZPDE_F2");
  // Colour spaces by family; a direct stream inside a realised pattern becomes indirect.
  EXPECT_EQ(page->RealizeColorSpace(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK)), "DeviceCMYK");
  CPDF_Dictionary* pPattern = new CPDF_Dictionary;
  pPattern->SetAtInteger("PatternType", 2);
  CPDF_Dictionary* pShading = new CPDF_Dictionary;
  pShading->SetAtInteger("ShadingType", 2);
  pPattern->SetAt("Shading", pShading);
  EXPECT_EQ(page->RealizeResource(pPattern, nullptr, "Pattern", nullptr), "ZPDE_P1");
  EXPECT_NE(pShading->GetObjNum(), 0u);
  EXPECT_TRUE(pPattern->GetElement("Shading")->IsReference());

  // With more than 4,096 objects names come from a counter: ZpdeF0, then ZpdeF01, ZpdeF02.
  std::string many;
  for (int i = 0; i < 4100; i++)
    many += "0 0 1 1 re f\n";
  LoadedPdf big(OnePagePdf(many, "<< >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
  page = big.Page(0);
  ASSERT_EQ(page->CountObjects(), 4100);
  CPDF_Object* pFont = big.doc()->GetIndirectObject(5);
  EXPECT_EQ(page->RealizeResource(pFont, nullptr, "Font", nullptr), "ZpdeF0");
  EXPECT_EQ(page->RealizeResource(pFont, nullptr, "Font", nullptr), "ZpdeF01");
  EXPECT_EQ(page->RealizeResource(pFont, nullptr, "Font", nullptr), "ZpdeF02");
}

// Counter names for whoever asks first, the map made on demand: the prefix is the first "Zpde",
// letter and number that no key of the list holds anywhere, and the names after it take that
// prefix and 1, 2, 3, ..., passing over a key taken meanwhile.
TEST(Pages, CounterNamesAvoidEveryKeyOfTheList) {
  const struct {
    const char* keys;
    const char* prefix;
  } table[] = {
      {"", "ZpdeE0"},
      {"/ZpdeE0 1", "ZpdeE1"},
      {"/xZpdeE0y 1 /ZpdeE1 1 /ZpdeE23 1", "ZpdeE3"},  // ZpdeE2 is part of ZpdeE23
      {"/ZpdeE05 1", "ZpdeE1"},                        // ZpdeE0 is part of it, ZpdeE5 is not
      {"/ZpdeF0 1 /ZpdeE 1 /ZpdeEx1 1", "ZpdeE0"},
      {"/ZpdeE0 1 /ZpdeE1 1 /ZpdeE2 1 /ZpdeE3 1 /ZpdeE4 1 /ZpdeE5 1 /ZpdeE6 1 /ZpdeE7 1 /ZpdeE8 1 /ZpdeE9 1", "ZpdeE10"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    LoadedPdf pdf(OnePagePdf("0 0 1 1 re f", std::string("<< /ExtGState << ") + c.keys + " >> >>"));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    CPDF_Dictionary* pList = page->GetResources()->GetDict("ExtGState");
    ASSERT_NE(pList, nullptr);
    const std::string prefix = c.prefix;
    EXPECT_EQ(page->GenerateResourceName(pList, "ExtGState"), prefix.c_str());
    EXPECT_EQ(page->GenerateResourceName(pList, "ExtGState"), (prefix + "1").c_str());
    pList->SetAtInteger((prefix + "2").c_str(), 1);
    EXPECT_EQ(page->GenerateResourceName(pList, "ExtGState"), (prefix + "3").c_str());
  }
}

TEST(Editing, NewDocumentsAndPages) {
  CPDF_Document doc(nullptr);
  doc.CreateNewDoc();
  ASSERT_NE(doc.GetRoot(), nullptr);
  EXPECT_EQ(doc.GetRoot()->GetObjNum(), 1u);
  EXPECT_EQ(doc.GetRoot()->GetDict("Pages")->GetObjNum(), 2u);
  EXPECT_EQ(doc.GetInfo()->GetObjNum(), 3u);
  CPDF_Dictionary* pFirst = doc.CreateNewPage(0);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(doc.GetRoot()->GetDict("Pages")->GetInteger("Count"), 1);
  CPDF_Dictionary* pBefore = doc.CreateNewPage(0);
  ASSERT_NE(pBefore, nullptr);
  EXPECT_EQ(doc.GetPageCount(), 2);
  EXPECT_EQ(doc.GetPage(0), pBefore);
  EXPECT_EQ(doc.GetPage(1), pFirst);
  EXPECT_EQ(doc.CreateNewPage(5), nullptr);
  EXPECT_EQ(doc.CreateNewPage(-1), nullptr);
  EXPECT_EQ(doc.GetPageCount(), 2);
}

TEST(Editing, PagesInsertedIntoIntermediateNodes) {
  // The root's first kid is an intermediate node holding three pages.
  LoadedPdf pdf(tolmark::test::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 4 >>",
       "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>", "<< /Type /Page /Parent 3 0 R >>",
       "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 2 0 R >>"}));
  CPDF_Document* pDoc = pdf.doc();
  ASSERT_EQ(pDoc->GetPageCount(), 4);
  CPDF_Dictionary* pNew = pDoc->CreateNewPage(0);
  ASSERT_NE(pNew, nullptr);
  EXPECT_EQ(pDoc->GetIndirectObject(2)->GetDict()->GetInteger("Count"), 5);
  EXPECT_EQ(pDoc->GetIndirectObject(3)->GetDict()->GetInteger("Count"), 4);
  EXPECT_EQ(pNew->GetDict("Parent"), pDoc->GetIndirectObject(3));
  EXPECT_EQ(pDoc->GetPage(0), pNew);
  // A page tree that an edit gave a cycle refuses the insertion and keeps no new object (reading
  // drops a cycle that the file has).
  LoadedPdf loop(tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 3 0 R >>"}));
  ASSERT_EQ(loop.doc()->GetPageCount(), 1);
  CPDF_Dictionary* pNode = loop.doc()->GetIndirectObject(3)->GetDict();
  ASSERT_NE(pNode, nullptr);
  pNode->GetArray("Kids")->InsertAt(0, loop.doc()->GetIndirectObject(2), loop.doc());
  FX_DWORD last = loop.doc()->GetLastObjNum();
  EXPECT_EQ(loop.doc()->CreateNewPage(0), nullptr);
  EXPECT_EQ(loop.doc()->GetIndirectObject(last + 1), nullptr);
}

TEST(Editing, PageContentStreams) {
  // Three unshared streams: the first stays (as the only content), the others are emptied.
  LoadedPdf pdf(tolmark::test::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 6 0 R] >>", StreamObject("1 0 0 rg"),
       StreamObject("0 0 1 1 re"), StreamObject("f"), "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
       StreamObject("0 0 5 5 re f")}));
  CPDF_Document* pDoc = pdf.doc();
  CPDF_Dictionary* pPage = pDoc->GetPage(0);
  CPDF_Stream* pStream = pDoc->GetPageContentStream(pPage);
  EXPECT_EQ(pStream, pDoc->GetIndirectObject(4));
  EXPECT_TRUE(pPage->GetElement("Contents")->IsReference());
  EXPECT_EQ(pDoc->GetIndirectObject(5)->AsStream()->GetRawSize(), 0u);
  EXPECT_EQ(pDoc->GetIndirectObject(6)->AsStream()->GetRawSize(), 0u);
  // A stream shared with another page stays untouched: the page gets a new one.
  pDoc->GetPage(1)->SetAtReference("Contents", pDoc, 4);
  CPDF_Stream* pNew = pDoc->GetPageContentStream(pPage);
  EXPECT_NE(pNew, pDoc->GetIndirectObject(4));
  EXPECT_EQ(pPage->GetStream("Contents"), pNew);
  // No content: a new empty stream.
  CPDF_Dictionary* pBlank = pDoc->CreateNewPage(2);
  CPDF_Stream* pBlankStream = pDoc->GetPageContentStream(pBlank);
  ASSERT_NE(pBlankStream, nullptr);
  EXPECT_EQ(pBlank->GetStream("Contents"), pBlankStream);
}

TEST(Editing, DirectStreamsBecomeIndirect) {
  CPDF_Document doc(nullptr);
  doc.CreateNewDoc();
  CPDF_Dictionary* pRes = new CPDF_Dictionary;
  doc.AddIndirectObject(pRes);
  CPDF_Array* pArray = new CPDF_Array;
  CPDF_Dictionary* pInner = new CPDF_Dictionary;
  pArray->Add(new CPDF_Stream(nullptr, 0, new CPDF_Dictionary));
  pArray->Add(pInner);
  pRes->SetAt("A", pArray);
  pRes->SetAt("S", new CPDF_Stream(nullptr, 0, new CPDF_Dictionary));
  // A reference back to the dictionary itself is a cycle the walk stops at.
  pInner->SetAtReference("Back", &doc, pRes->GetObjNum());
  doc.MakeStreamsIndirect(pRes, TRUE, FALSE, nullptr);
  EXPECT_TRUE(pArray->GetElement(0)->IsReference());
  EXPECT_TRUE(pArray->GetElement(1)->IsDictionary());
  EXPECT_TRUE(pRes->GetElement("S")->IsReference());
  doc.MakeStreamsIndirect(pRes, TRUE, TRUE, nullptr);
  EXPECT_TRUE(pArray->GetElement(1)->IsReference());
  EXPECT_NE(pInner->GetObjNum(), 0u);
}
