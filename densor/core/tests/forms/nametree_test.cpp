// Name trees and page annotation lists: the lookup's rules on small trees, damaged trees, and the
// named destinations and "Annots" of generated files against what qpdf reads from them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms_test_support.h"
#include "fpdfapi/forms/cpdf_annotlist.h"
#include "fpdfapi/forms/cpdf_nametree.h"
#include "cpu_time.h"
#include "test_paths.h"

namespace {

using forms_test::LoadedPdf;
using forms_test::LoadPage;
using forms_test::NormalAppearance;
using forms_test::Object;
using forms_test::ParseObject;

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_forms", name);
}

class NameTree : public forms_test::FormTest {
 protected:
  void SetUp() override {
    forms_test::FormTest::SetUp();
    m_pDoc.reset(new CPDF_Document(nullptr));
  }
  void TearDown() override {
    m_pDoc.reset();
    forms_test::FormTest::TearDown();
  }
  // An indirect node from PDF text.
  CPDF_Dictionary* Node(const std::string& text) {
    CPDF_Dictionary* pDict = ParseObject(m_pDoc.get(), text)->AsDictionary();
    m_pDoc->AddIndirectObject(pDict);
    return pDict;
  }
  // The integer stored under the name, or -1 when the lookup finds nothing.
  int Lookup(CPDF_Dictionary* pRoot, const char* name, int* pIndex = nullptr) {
    int nIndex = 0;
    CPDF_Object* pFound = CPDF_NameTree::LookupInNode(pRoot, name, nIndex, nullptr, 0);
    if (pIndex)
      *pIndex = nIndex;
    return pFound ? pFound->GetInteger() : -1;
  }
  std::unique_ptr<CPDF_Document> m_pDoc;
};

TEST_F(NameTree, LookupRules) {
  CPDF_Dictionary* pLeafA = Node("<< /Limits [(b) (d)] /Names [(b) 1 (c) 2 (d) 3] >>");
  CPDF_Dictionary* pLeafB = Node("<< /Limits [(p) (f)] /Names [(f) 4 (g) 5 (p) 6] >>");
  CPDF_Dictionary* pBoth =
      Node("<< /Names [(x) 7] /Kids [" + std::to_string(pLeafA->GetObjNum()) + " 0 R] >>");
  CPDF_Dictionary* pRoot = Node("<< /Kids [" + std::to_string(pLeafA->GetObjNum()) + " 0 R 12 " +
                                std::to_string(pLeafB->GetObjNum()) + " 0 R] >>");
  CPDF_Dictionary* pLeafC = Node("<< /Names [(a0) 8 (a1) 9] >>");
  CPDF_Dictionary* pRoot2 = Node("<< /Kids [" + std::to_string(pLeafC->GetObjNum()) + " 0 R " +
                                 std::to_string(pLeafB->GetObjNum()) + " 0 R] >>");
  struct {
    const char* name;
    int value;
  } cases[] = {
      {"b", 1}, {"d", 3},  {"c", 2},  {"a", -1}, {"e", -1},  {"dd", -1},
      // "Limits" given as [high low] work as [low high].
      {"f", 4}, {"p", 6},  {"q", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Lookup(pRoot, c.name), c.value) << c.name;
  // The index counts the entries scanned before the name; a leaf that "Limits" rule out adds none.
  int nIndex = 0;
  EXPECT_EQ(Lookup(pRoot, "g", &nIndex), 5);
  EXPECT_EQ(nIndex, 1);
  EXPECT_EQ(Lookup(pRoot2, "g", &nIndex), 5);
  EXPECT_EQ(nIndex, 2 + 1);
  // A node with both "Names" and "Kids" is a leaf.
  EXPECT_EQ(Lookup(pBoth, "x"), 7);
  EXPECT_EQ(Lookup(pBoth, "c"), -1);
  // The last "Names" array scanned before the name comes back.
  CPDF_Array* pFind = nullptr;
  nIndex = 0;
  CPDF_NameTree::LookupInNode(pRoot, "ca", nIndex, &pFind, 0);
  EXPECT_EQ(pFind, pLeafA->GetArray("Names"));
}

TEST_F(NameTree, DepthCap) {
  // Leaves at depths 32 and 33 below a chain of single kids.
  CPDF_Dictionary* pAt32 = Node("<< /Names [(deep) 1] >>");
  CPDF_Dictionary* pAt33 = Node("<< /Names [(deeper) 2] >>");
  CPDF_Dictionary* pChain32 = pAt32;
  CPDF_Dictionary* pChain33 = pAt33;
  for (int depth = 0; depth < 32; depth++) {
    pChain32 = Node("<< /Kids [" + std::to_string(pChain32->GetObjNum()) + " 0 R] >>");
    pChain33 = Node("<< /Kids [" + std::to_string(pChain33->GetObjNum()) + " 0 R] >>");
  }
  pChain33 = Node("<< /Kids [" + std::to_string(pChain33->GetObjNum()) + " 0 R] >>");
  EXPECT_EQ(Lookup(pChain32, "deep"), 1);
  EXPECT_EQ(Lookup(pChain33, "deeper"), -1);
}

TEST_F(NameTree, DamagedTreesEndQuickly) {
  // A node that lists itself many times at every level would be searched 40^33 times without
  // remembering what was visited.
  FX_DWORD self = m_pDoc->GetLastObjNum() + 1;
  std::string kids;
  for (int i = 0; i < 40; i++)
    kids += " " + std::to_string(self) + " 0 R";
  CPDF_Dictionary* pSelf = Node("<< /Kids [" + kids + " 5 (junk) << /Names [(a) 1] >>] >>");
  ASSERT_EQ(pSelf->GetObjNum(), self);
  tolmark::test::CpuTimer timer;
  EXPECT_EQ(Lookup(pSelf, "zz"), -1);
  EXPECT_EQ(Lookup(pSelf, "a"), 1);
  EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(0.5));
  // Malformed nodes: a missing bound reads empty (and the bounds swap), a "Names" array without
  // pairs or a node without entries gives nothing.
  EXPECT_EQ(Lookup(Node("<< /Limits [(a)] /Names [(a) 1] >>"), "a"), 1);
  EXPECT_EQ(Lookup(Node("<< /Names [(a)] >>"), "a"), -1);
  EXPECT_EQ(Lookup(Node("<< >>"), "a"), -1);
  EXPECT_EQ(CPDF_NameTree(nullptr).LookupNamedDest(m_pDoc.get(), "a"), nullptr);
}

TEST_F(NameTree, NamedDestinations) {
  m_pDoc->CreateNewDoc();
  CPDF_Dictionary* pRoot = Node(
      "<< /Names [(arr) [1 0 R /Fit] (dict) << /D [2 0 R /Fit] >> (nod) << /S /GoTo >> (num) 5] >>");
  m_pDoc->GetRoot()->SetAt("Dests", ParseObject(m_pDoc.get(), "<< /old [3 0 R /Fit] /arr [9 0 R /Fit] >>"));
  CPDF_NameTree tree(pRoot);
  CPDF_Array* pDest = tree.LookupNamedDest(m_pDoc.get(), "arr");
  ASSERT_TRUE(pDest);
  EXPECT_EQ(pDest->GetElement(0)->AsReference()->GetRefObjNum(), 1u);
  pDest = tree.LookupNamedDest(m_pDoc.get(), "dict");
  ASSERT_TRUE(pDest);
  EXPECT_EQ(pDest->GetElement(0)->AsReference()->GetRefObjNum(), 2u);
  EXPECT_EQ(tree.LookupNamedDest(m_pDoc.get(), "nod"), nullptr);
  EXPECT_EQ(tree.LookupNamedDest(m_pDoc.get(), "num"), nullptr);
  pDest = tree.LookupNamedDest(m_pDoc.get(), "old");
  ASSERT_TRUE(pDest);
  EXPECT_EQ(pDest->GetElement(0)->AsReference()->GetRefObjNum(), 3u);
  EXPECT_EQ(tree.LookupNamedDest(m_pDoc.get(), "none"), nullptr);
}

// Each "name page" line of the summary resolves to that page.
class FilesAgainstQpdf : public forms_test::FormTest {};

TEST_F(FilesAgainstQpdf, NamedDestinations) {
  LoadedPdf pdf(tolmark::test::ReadFile(Data("nametree.pdf")));
  ASSERT_TRUE(pdf.doc());
  std::ifstream in(Data("nametree.dests"));
  std::string name;
  int page;
  int count = 0;
  CPDF_Dictionary* pNames = pdf.doc()->GetRoot()->GetDict("Names");
  CPDF_NameTree tree(pNames ? pNames->GetDict("Dests") : nullptr);
  while (in >> name >> page) {
    count++;
    CPDF_Array* pDest = tree.LookupNamedDest(pdf.doc(), name.c_str());
    ASSERT_TRUE(pDest) << name;
    CPDF_Object* pTarget = pDest->GetElement(0);
    ASSERT_TRUE(pTarget && pTarget->IsReference()) << name;
    EXPECT_EQ(pdf.doc()->GetPageIndex(pTarget->AsReference()->GetRefObjNum()), page) << name;
  }
  EXPECT_EQ(count, 9);
}

struct AnnotLine {
  int page;
  int index;
  std::string kind;  // ref, direct, other
  FX_DWORD objnum;
  std::string subtype;
};

std::vector<AnnotLine> ReadAnnots(const std::string& path) {
  std::vector<AnnotLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    AnnotLine line{};
    fields >> line.page >> line.index >> line.kind;
    if (line.kind == "ref")
      fields >> line.objnum;
    fields >> line.subtype;
    lines.push_back(line);
  }
  return lines;
}

// The list holds the dictionaries of "Annots" in order, each an indirect object that "Annots"
// refers to at its old position; other entries leave no record.
void CheckAnnotationLists(const std::string& name) {
  LoadedPdf pdf(tolmark::test::ReadFile(Data(name + ".pdf")));
  ASSERT_TRUE(pdf.doc());
  std::vector<AnnotLine> expected = ReadAnnots(Data(name + ".annots"));
  ASSERT_FALSE(expected.empty());
  for (int p = 0; p < pdf.doc()->GetPageCount(); p++) {
    std::unique_ptr<CPDF_Page> page = LoadPage(pdf, p);
    CPDF_AnnotationList list(page.get());
    CPDF_Array* pAnnots = page->GetFormDict()->GetArray("Annots");
    int record = 0;
    for (const AnnotLine& line : expected) {
      if (line.page != p)
        continue;
      SCOPED_TRACE(name + " page " + std::to_string(p) + " entry " + std::to_string(line.index));
      if (line.kind == "other")
        continue;
      CPDF_AnnotationRecord* pRecord = list.GetAt(record++);
      ASSERT_TRUE(pRecord);
      EXPECT_EQ(pRecord->m_pList, &list);
      EXPECT_EQ(std::string(pRecord->m_pAnnotDict->GetString("Subtype").c_str()), line.subtype);
      ASSERT_NE(pRecord->m_pAnnotDict->GetObjNum(), 0u);
      if (line.kind == "ref") {
        EXPECT_EQ(pRecord->m_pAnnotDict->GetObjNum(), line.objnum);
      }
      CPDF_Object* pEntry = pAnnots->GetElement(line.index);
      ASSERT_TRUE(pEntry && pEntry->IsReference());
      EXPECT_EQ(pEntry->AsReference()->GetRefObjNum(), pRecord->m_pAnnotDict->GetObjNum());
    }
    EXPECT_EQ(list.Count(), record);
  }
}

TEST_F(FilesAgainstQpdf, AnnotationLists) {
  CheckAnnotationLists("annots");
  CheckAnnotationLists("form");
}

class AnnotationLists : public forms_test::FormTest {};

TEST_F(AnnotationLists, RegenerateWidgetsOnlyWhenTheFormAsks) {
  for (const char* need : {"", "/NeedAppearances false", "/NeedAppearances true"}) {
    LoadedPdf pdf(tolmark::test::AssemblePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        std::string("<< /DR << /Font << /Helv 7 0 R >> >> /DA (/Helv 10 Tf 0 g) ") + need + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 90 20] /V (x) >>",
        "<< /Type /Annot /Subtype /FreeText /FT /Tx /Rect [0 0 90 20] /V (x) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }));
    std::unique_ptr<CPDF_Page> page = LoadPage(pdf, 0);
    CPDF_AnnotationList list(page.get());
    EXPECT_EQ(list.Count(), 2);
    bool regenerate = std::string(need) == "/NeedAppearances true";
    EXPECT_EQ(NormalAppearance(Object(pdf, 5)) != nullptr, regenerate) << need;
    EXPECT_FALSE(Object(pdf, 6)->KeyExist("AP")) << need;
  }
  // A page without "Annots", or with something else there, gives an empty list.
  LoadedPdf pdf(tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots 5 >>",
  }));
  for (int p = 0; p < 2; p++) {
    std::unique_ptr<CPDF_Page> page = LoadPage(pdf, p);
    CPDF_AnnotationList list(page.get());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
  }
  CPDF_Page empty;
  CPDF_AnnotationList none(&empty);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(none.GetPageDict(), nullptr);
}

}  // namespace
