// The indirect-object table and the document's page tree, over a stand-in for the parser.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fake_source.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "cpu_time.h"

using objects_test::FakeSource;

TEST(ObjectTable, LoadsOnDemandAndHonoursDeletion) {
  FakeSource source;
  source.objects[1] = "<</Type/Catalog>>";
  source.objects[2] = "[1 2 3]";
  CPDF_IndirectObjectTable table(&source);
  EXPECT_EQ(table.GetLastObjNum(), 2u);
  EXPECT_EQ(table.GetIndirectObject(0), nullptr);
  EXPECT_EQ(table.GetIndirectType(2), PDFOBJ_ARRAY);  // answered without building it
  EXPECT_EQ(source.parses, 0);
  CPDF_Object* cat = table.GetIndirectObject(1);
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(cat->GetObjNum(), 1u);
  EXPECT_EQ(table.GetIndirectObject(1), cat);
  EXPECT_EQ(source.parses, 1);
  EXPECT_TRUE(table.DeleteIndirectObject(1));
  EXPECT_EQ(table.GetIndirectObject(1), nullptr);  // still held, but deleted
  EXPECT_EQ(cat->GetObjNum(), PDFOBJ_DELETED_OBJNUM);
  EXPECT_TRUE(source.deleted.count(1));
  CPDF_Reference* ref = new CPDF_Reference(&table, 2);
  EXPECT_EQ(ref->GetDirectType(), PDFOBJ_ARRAY);
  EXPECT_EQ(ref->GetDirect()->AsArray()->GetIntegerAt(2), 3);
  ref->Release();

  CPDF_Dictionary* added = new CPDF_Dictionary;
  EXPECT_EQ(table.AddIndirectObject(added), 3u);
  EXPECT_EQ(table.AddIndirectObject(added), 3u);
  table.InsertIndirectObject(10, new CPDF_Null);
  EXPECT_EQ(table.GetLastObjNum(), 10u);
  table.ReleaseIndirectObject(10);
  EXPECT_EQ(table.GetIndirectObject(10), nullptr);
}

TEST(ObjectTable, AnObjectWhoseParseNeedsItselfGetsNothing) {
  FakeSource source;
  source.objects[5] = "<</Length 5 0 R>>";
  source.self_referencing = 5;
  CPDF_IndirectObjectTable table(&source);
  CPDF_Object* obj = table.GetIndirectObject(5);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetDict()->GetInteger("Length"), 0);
}

TEST(ObjectTable, ImportCopiesSharedObjectsOnce) {
  FakeSource other_source;
  other_source.objects[1] = "<</Type/Page/Resources<</Font<</F1 3 0 R>>>>/Parent 9 0 R>>";
  other_source.objects[2] = "<</Type/Page/Resources<</Font<</F1 3 0 R>>>>/Missing 77 0 R>>";
  other_source.objects[3] = "<</Type/Font/Self 3 0 R>>";
  other_source.objects[9] = "<</Type/Pages>>";
  CPDF_IndirectObjectTable other(&other_source);
  CPDF_IndirectObjectTable mine(nullptr);
  CFX_MapPtrToPtr map;
  CPDF_Object* page1 = mine.ImportIndirectObject(other.GetIndirectObject(1), &map);
  CPDF_Object* page2 = mine.ImportIndirectObject(other.GetIndirectObject(2), &map);
  ASSERT_NE(page1, nullptr);
  ASSERT_NE(page2, nullptr);
  CPDF_Dictionary* font1 = page1->GetDict()->GetDict("Resources")->GetDict("Font")->GetDict("F1");
  CPDF_Dictionary* font2 = page2->GetDict()->GetDict("Resources")->GetDict("Font")->GetDict("F1");
  ASSERT_NE(font1, nullptr);
  EXPECT_EQ(font1, font2);
  EXPECT_NE(font1, other.GetIndirectObject(3));
  // The font's reference to itself now points at its own copy in this table.
  EXPECT_EQ(font1->GetDict("Self"), font1);
  // A target the other document cannot give does not stop the import.
  EXPECT_EQ(page2->GetDict()->GetDict("Missing"), nullptr);
}

namespace {

FakeSource ThreePages(const char* pages_dict) {
  FakeSource s;
  s.root = 1;
  s.objects[1] = "<</Type/Catalog/Pages 2 0 R>>";
  s.objects[2] = pages_dict;
  s.objects[3] = "<</Type/Page/Contents 10 0 R>>";
  s.objects[4] = "<</Type/Page/Contents[11 0 R 10 0 R]>>";
  s.objects[5] = "<</Type/Page/Contents 12 0 R>>";
  s.objects[10] = "<</Length 0>>";
  s.objects[11] = "<</Subtype/Form>>";
  s.id_array = "[<0102> <0304>]";
  // Page-tree walks warn once for each listing they copy or drop.
  s.warning_limit = 100000;
  return s;
}

// LoadDoc, failing at once (rather than when memory runs out) when the page-tree walk has lost the
// bound on the copies it makes of repeated listings.
bool LoadTree(CPDF_Document& doc) {
  try {
    return doc.LoadDoc();
  } catch (const FakeSource::WarningFlood& flood) {
    ADD_FAILURE() << "the page-tree walk copies listings without bound (its copy budget is lost): " << flood.what();
    return false;
  }
}

}  // namespace

TEST(Document, PageTree) {
  // A root "Count" of 0 is repaired by counting the leaves.
  FakeSource source = ThreePages("<</Type/Pages/Count 0/Kids[3 0 R 4 0 R 5 0 R]>>");
  CPDF_Document doc(&source);
  ASSERT_TRUE(doc.LoadDoc());
  EXPECT_EQ(doc.GetPageCount(), 3);
  EXPECT_EQ(doc.GetRoot()->GetDict("Pages")->GetInteger("Count"), 3);
  EXPECT_EQ(doc.GetFileID1().GetLength(), 2);
  EXPECT_EQ(doc.GetPage(1), doc.GetIndirectObject(4));
  EXPECT_EQ(doc.GetPage(3), nullptr);
  EXPECT_EQ(doc.GetPage(-1), nullptr);
  EXPECT_EQ(doc.GetPageIndex(5), 2);
  int parses = source.parses;
  EXPECT_EQ(doc.GetPageIndex(4), 1);  // known from the page list: no walk
  EXPECT_EQ(source.parses, parses);
  EXPECT_EQ(doc.GetPageIndex(99), -1);
  EXPECT_TRUE(doc.IsContentUsedElsewhere(10, doc.GetPage(0)));
  EXPECT_FALSE(doc.IsContentUsedElsewhere(12, doc.GetPage(2)));
  FX_BOOL form = FALSE;
  EXPECT_TRUE(doc.IsFormStream(11, form));
  EXPECT_TRUE(form);
}

namespace {

// CPU seconds to load a flat tree of `count` empty pages.
double LoadSeconds(int count) {
  FakeSource s;
  s.root = 1;
  s.objects[1] = "<</Type/Catalog/Pages 2 0 R>>";
  std::string kids;
  for (int i = 0; i < count; ++i) {
    s.objects[3 + i] = "<</Type/Page>>";
    kids += std::to_string(3 + i) + " 0 R ";
  }
  s.objects[2] = "<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]>>";
  CPDF_Document doc(&s);
  tolmark::test::CpuTimer timer;
  EXPECT_TRUE(doc.LoadDoc());
  double seconds = timer.Seconds();
  EXPECT_EQ(doc.GetPageCount(), count);
  return seconds;
}

}  // namespace

// Loading grows with the pages, not with their square: a hundred thousand pages once took
// minutes in the editor. Both sizes are well past the processor's caches, so five times the pages
// take about five times as long (a square would take twenty-five); the bound sits between.
TEST(Document, LoadingGrowsInProportionToThePages) {
  double small = LoadSeconds(20000);
  double large = LoadSeconds(100000);
  EXPECT_LT(large, 12 * small + tolmark::test::CpuLimit(0.05)) << "20k pages: " << small << " s";
}

// The pages are those found in the tree, whatever its "Count" values claim: a kid that is no
// dictionary, or a node that is its own ancestor (a cycle), is no page; it is dropped from its
// "Kids" with a warning. A page listed again is a page again, read as a copy of its own (the next
// free number). Every node's "Count" becomes what was found below it, so that a saved copy says the
// same to every reader.
TEST(Document, PageTreesHoldThePagesFound) {
  struct Case {
    const char* name;
    const char* root;
    std::map<FX_DWORD, std::string> more;
    std::vector<FX_DWORD> pages;
    size_t warnings;
  } cases[] = {
      {"a count far beyond the kids", "<</Type/Pages/Count 10247/Kids[3 0 R 4 0 R 5 0 R]>>", {}, {3, 4, 5}, 0},
      {"kids that are no dictionary", "<</Type/Pages/Count 6/Kids[3 0 R null 88 0 R 42 4 0 R 5 0 R]>>", {}, {3, 4, 5},
       3},
      {"a repeated page, a cycle and a node that lists itself", "<</Type/Pages/Kids[3 0 R 6 0 R 3 0 R]>>",
       {{6, "<</Type/Pages/Count 9/Kids[2 0 R 4 0 R 6 0 R 5 0 R]>>"}}, {3, 4, 5, 12}, 3},
      // "Pages" without "Kids": a page itself, unless it says it is a page-tree node (then an empty
      // tree, as other readers see it).
      {"a page for a page tree", "<</MediaBox[0 0 10 10]>>", {}, {2}, 0},
      {"a page-tree node without kids", "<</Type/Pages/MediaBox[0 0 10 10]>>", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source = ThreePages(c.root);
    for (const auto& object : c.more)
      source.objects[object.first] = object.second;
    CPDF_Document doc(&source);
    ASSERT_TRUE(LoadTree(doc));
    std::vector<FX_DWORD> pages;
    for (int i = 0; i < doc.GetPageCount(); ++i) {
      CPDF_Dictionary* pPage = doc.GetPage(i);
      ASSERT_NE(pPage, nullptr) << i;
      pages.push_back(pPage->GetObjNum());
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(source.warnings.size(), c.warnings);
    CPDF_Dictionary* pRoot = doc.GetRoot()->GetDict("Pages");
    ASSERT_NE(pRoot, nullptr);
    if (pRoot->KeyExist("Kids")) {
      EXPECT_EQ(pRoot->GetInteger("Count"), static_cast<int>(c.pages.size()));
      // Reading again finds the same pages, now without a warning.
      source.warnings.clear();
      doc.ReloadPageList();
      EXPECT_EQ(doc.GetPageCount(), static_cast<int>(c.pages.size()));
      EXPECT_TRUE(source.warnings.empty());
    }
  }
}

TEST(Document, OddPageTrees) {
  {
    // A page tree that contains itself yields no endless walk.
    FakeSource source = ThreePages("<</Type/Pages/Kids[2 0 R 6 0 R]>>");
    source.objects[6] = "<</Type/Pages/Kids[2 0 R 6 0 R 3 0 R]>>";
    CPDF_Document doc(&source);
    ASSERT_TRUE(LoadTree(doc));
    EXPECT_LE(doc.GetPageCount(), 1 << 20);
    doc.GetPage(0);
    doc.GetPageIndex(3);
  }
  {
    // A tree that lists each level's subtree twice, forty levels deep, with no pages: counting
    // and searching it must not take 2^40 steps.
    FakeSource source = ThreePages("<</Type/Pages/Kids[20 0 R 20 0 R]>>");
    for (int n = 20; n < 60; ++n)
      source.objects[n] = "<</Type/Pages/Kids[" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) + " 0 R]>>";
    source.objects[60] = "<</Type/Pages/Kids[]>>";
    CPDF_Document doc(&source);
    ASSERT_TRUE(LoadTree(doc));
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_EQ(doc.GetPageIndex(3), -1);
  }
  {
    // The same with a page at the bottom: each listing is a page, but 2^40 copies are not made.
    // What the walk copies stays within a few times the kids that the file lists (82), and the
    // listings beyond are dropped with a warning.
    FakeSource source = ThreePages("<</Type/Pages/Kids[20 0 R 20 0 R]>>");
    for (int n = 20; n < 60; ++n)
      source.objects[n] = "<</Type/Pages/Kids[" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) + " 0 R]>>";
    source.objects[60] = "<</Type/Pages/Kids[3 0 R]>>";
    CPDF_Document doc(&source);
    tolmark::test::CpuTimer timer;
    ASSERT_TRUE(LoadTree(doc));
    EXPECT_LT(timer.Seconds(), 5.0);
    EXPECT_GT(doc.GetPageCount(), 82);
    EXPECT_LT(doc.GetPageCount(), 4 * 82 + 4096);
    EXPECT_EQ(doc.GetRoot()->GetDict("Pages")->GetInteger("Count"), doc.GetPageCount());
    EXPECT_NE(doc.GetPage(doc.GetPageCount() - 1), nullptr);
    bool dropped = false;
    for (const std::string& warning : source.warnings)
      dropped = dropped || warning.find("more often") != std::string::npos;
    EXPECT_TRUE(dropped);
  }
  {
    // Nodes that list each other from both sides of the tree: every cycle is cut wherever the
    // walk meets it, in the file's nodes and in their copies alike.
    FakeSource source = ThreePages("<</Type/Pages/Kids[20 0 R 21 0 R 22 0 R]>>");
    source.objects[20] = "<</Type/Pages/Kids[22 0 R 3 0 R]>>";
    source.objects[21] = "<</Type/Pages/Kids[20 0 R 4 0 R]>>";
    source.objects[22] = "<</Type/Pages/Kids[21 0 R 5 0 R 2 0 R]>>";
    CPDF_Document doc(&source);
    ASSERT_TRUE(LoadTree(doc));
    EXPECT_GT(doc.GetPageCount(), 3);
    EXPECT_LT(doc.GetPageCount(), 64);
    for (int i = 0; i < doc.GetPageCount(); ++i)
      EXPECT_NE(doc.GetPage(i), nullptr) << i;
  }
  {
    FakeSource source;  // no catalog
    CPDF_Document doc(&source);
    EXPECT_FALSE(doc.LoadDoc());
    EXPECT_EQ(doc.GetPageCount(), 0);
  }
}

namespace {

struct ModuleCounts {
  int created = 0, released = 0, stock_cleared = 0, deleted = 0;
};

// A page module that hands out a token cache and counts what the document asks of it.
class CountingPageModule : public IPDF_PageModule {
 public:
  explicit CountingPageModule(ModuleCounts* counts) : m_pCounts(counts) {}
  ~CountingPageModule() override { m_pCounts->deleted++; }
  CPDF_DocPageData* CreateDocData(CPDF_Document*) override {
    m_pCounts->created++;
    return reinterpret_cast<CPDF_DocPageData*>(&m_Token);
  }
  void ReleaseDoc(CPDF_Document*) override { m_pCounts->released++; }
  void ClearDoc(CPDF_Document*) override {}
  CPDF_FontGlobals* GetFontGlobals() override { return nullptr; }
  void ClearStockFonts(CPDF_Document*) override { m_pCounts->stock_cleared++; }
  void ReloadCMaps() override {}
  CPDF_ColorSpace* GetStockColorSpace(int) override { return nullptr; }

 private:
  ModuleCounts* m_pCounts;
  int m_Token = 0;
};

}  // namespace

TEST(ModuleManager, PlaceholdersInstalledModulesAndDocumentCaches) {
  CPDF_ModuleManager* before = CPDF_ModuleManager::Get();
  CFX_CodecRegistry* registry = before ? before->GetCodecRegistry() : nullptr;
  CPDF_ModuleManager::Destroy();
  EXPECT_EQ(CPDF_ModuleManager::Get(), nullptr);
  {
    // Without a manager a document still works; it just has no caches.
    FakeSource source;
    CPDF_Document doc(&source);
    EXPECT_EQ(doc.GetPageData(), nullptr);
  }
  CPDF_ModuleManager* manager = CPDF_ModuleManager::Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetFileBufferSize(), 512u);
  EXPECT_EQ(manager->GetFlateCodec(), nullptr);  // no registry installed yet
  EXPECT_EQ(manager->GetJpxCodec(), nullptr);
  EXPECT_EQ(manager->GetPageModule()->CreateDocData(nullptr), nullptr);
  EXPECT_EQ(manager->GetRenderModule()->GetOptions()[1], 100);

  ModuleCounts counts;
  manager->InitPageModule(new CountingPageModule(&counts));
  {
    FakeSource source;
    CPDF_Document doc(&source);
    EXPECT_EQ(counts.created, 1);
    EXPECT_NE(doc.GetPageData(), nullptr);
    EXPECT_EQ(counts.created, 1);
  }
  EXPECT_EQ(counts.released, 1);
  EXPECT_EQ(counts.stock_cleared, 1);
  CPDF_ModuleManager::Destroy();
  EXPECT_EQ(counts.deleted, 1);
  if (before)
    CPDF_ModuleManager::Create()->SetCodecRegistry(registry);
}
