// The core's bookmark tree on files made by Ghostscript and by hand (make-fixtures.sh): it reads
// the outline as qpdf --json lists it, leads each bookmark where the file says, and its edits,
// saved, give the outline that qpdf --json then reports. Damaged outlines (cycles, absurd depth)
// load what is sound and are written sound. Native only: the outside tools run beside the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_bookmark", name); }
std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// pdf_outline.py's lines: indent, then "title|page|kind|open".
std::vector<std::string> QpdfOutline(const std::string& path) {
  int status = 0;
  std::string out = tolmark::test::RunTool(
      "python3 " + Quote(tolmark::test::SourcePath("testing/pdf_outline.py")) + " " + Quote(path), &status, true);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The same lines from our tree, without kind and open: "title|page".
std::vector<std::string> OurOutline(IQndCore_Document* doc, IQndCore_BookmarkTree* tree) {
  std::vector<std::string> lines;
  std::function<void(IQndCore_Bookmark*, int)> walk = [&](IQndCore_Bookmark* parent, int depth) {
    for (IQndCore_Bookmark* b = tree->GetFirstChild(parent); b;) {
      int page = -1;
      b->GetDestPageIndex(&page, doc);
      lines.push_back(std::string(2 * depth, ' ') + b->GetTitle() + "|" + std::to_string(page + 1));
      walk(b, depth + 1);
      IQndCore_Bookmark* next = tree->GetNextSibling(b);
      b->Release();
      b = next;
    }
  };
  walk(nullptr, 0);
  return lines;
}

// Lines without the kind and open fields, for comparing with OurOutline.
std::vector<std::string> TitlesAndPages(const std::vector<std::string>& qpdf) {
  std::vector<std::string> out;
  for (const std::string& line : qpdf) {
    size_t bar = line.find('|');
    size_t second = line.find('|', bar + 1);
    out.push_back(line.substr(0, second));
  }
  return out;
}

class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override {
    for (IQndCore_Bookmark* b : marks_) b->Release();
    if (tree_) tree_->Release();
    for (IQndCore_Document* d : docs_) DERIR_ReleaseDocument(d);
    PDF_UnLoadSDK();
  }
  IQndCore_Document* Open(const std::string& path) {
    IQndCore_Document* doc = DERIR_NewDocument();
    docs_.push_back(doc);
    EXPECT_EQ(doc->Load(Wide(path).c_str(), 0), QNDCORE_LOAD_OK) << path;
    return doc;
  }
  IQndCore_BookmarkTree* Tree(IQndCore_Document* doc) {
    if (tree_) tree_->Release();
    tree_ = doc->GetBookmarkRoot();
    return tree_;
  }
  // The bookmark at the path of child positions (kept until the end of the test).
  IQndCore_Bookmark* At(std::vector<int> path) {
    IQndCore_Bookmark* b = nullptr;
    for (int index : path) {
      b = tree_->GetFirstChild(b);
      for (int i = 0; b && i < index; ++i) b = Keep(b) ? tree_->GetNextSibling(b) : nullptr;
      if (!b) return nullptr;
      Keep(b);
    }
    return b;
  }
  IQndCore_Bookmark* Keep(IQndCore_Bookmark* b) {
    if (b) marks_.push_back(b);
    return b;
  }
  std::string Save(IQndCore_Document* doc, const std::string& name) {
    std::string path = Data("out-" + name);
    std::remove(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    EXPECT_EQ(creator->Attach(doc, 0), 1);
    EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    int status = 0;
    std::string report = tolmark::test::RunTool("qpdf --check " + Quote(path), &status, true);
    EXPECT_EQ(status, 0) << report;
    return path;
  }

  std::vector<IQndCore_Document*> docs_;
  std::vector<IQndCore_Bookmark*> marks_;
  IQndCore_BookmarkTree* tree_ = nullptr;
};

}  // namespace

TEST_F(Bookmarks, ReadAsQpdfListsThem) {
  for (const char* file : {"outline.pdf", "links.pdf"}) {
    SCOPED_TRACE(file);
    IQndCore_Document* doc = Open(Data(file));
    std::vector<std::string> expected = TitlesAndPages(QpdfOutline(Data(file)));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(OurOutline(doc, Tree(doc)), expected);
  }
}

TEST_F(Bookmarks, DestinationsAsTheFileGivesThem) {
  IQndCore_Document* doc = Open(Data("outline.pdf"));
  Tree(doc);
  struct Case {
    std::vector<int> path;
    int page, kind;
    float left, top, zoom;  // NaN: none
  };
  const float none = NAN;
  const Case cases[] = {
      {{0}, 0, 1, 0, 792, 0},       {{1}, 1, 2, none, none, 0},  {{1, 0}, 2, 3, none, 500, 0},
      {{1, 1}, 3, 1, 72, 600, 2},
  };
  for (const Case& c : cases) {
    IQndCore_Bookmark* b = At(c.path);
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(b->GetTitle());
    QndCore_Destination d;
    EXPECT_EQ(b->GetDestination(&d, doc), 1);
    EXPECT_EQ(d.page, c.page);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_TRUE(std::isnan(c.left) ? std::isnan(d.left) : d.left == c.left);
    EXPECT_TRUE(std::isnan(c.top) ? std::isnan(d.top) : d.top == c.top);
    EXPECT_EQ(d.zoom, c.zoom);
  }
  // Through the name tree, a go-to action into the catalog's "Dests", a rectangle; and nowhere.
  doc = Open(Data("links.pdf"));
  Tree(doc);
  QndCore_Destination d;
  ASSERT_EQ(At({0})->GetDestination(&d, doc), 1);
  EXPECT_EQ(d.page, 2);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.left, 10);
  EXPECT_EQ(d.top, 700);
  EXPECT_EQ(d.zoom, 2);
  ASSERT_EQ(At({1})->GetDestination(&d, doc), 1);
  EXPECT_EQ(d.page, 1);
  EXPECT_EQ(d.kind, 4);
  EXPECT_EQ(d.left, 50);
  ASSERT_EQ(At({2})->GetDestination(&d, doc), 1);
  EXPECT_EQ(d.page, 3);
  EXPECT_EQ(d.left, 100);
  EXPECT_EQ(d.top, 400);
  int page = 7;
  EXPECT_EQ(At({3})->GetDestPageIndex(&page, doc), 0);
  EXPECT_EQ(page, -1);
}

TEST_F(Bookmarks, EditsSavedGiveTheOutlineQpdfReports) {
  IQndCore_Document* doc = Open(Data("outline.pdf"));
  IQndCore_BookmarkTree* tree = Tree(doc);
  // Add after Intro, add a child of Chapter B, rename A.1 (non-ASCII), move A.2 with its child
  // after Chapter B, remove Intro, and give the new child a destination.
  IQndCore_Bookmark* added = Keep(tree->InsertBookmark("Added", nullptr, At({0})));
  ASSERT_NE(added, nullptr);
  IQndCore_Bookmark* child = Keep(tree->InsertBookmark("B child", At({3}), nullptr));
  ASSERT_NE(child, nullptr);
  At({2, 0})->SetTitle("A.1 \xC3\x9C" "berblick \xE6\xA6\x82\xE8\xA6\x81");
  EXPECT_EQ(tree->MoveBookmark(At({2, 1}), nullptr, At({3})), 1);
  EXPECT_EQ(tree->RemoveBookmark(At({0})), 1);
  QndCore_Destination d = {4, 1, 36, 700, 1.5f, 0};
  EXPECT_EQ(child->SetDestination(d, doc), 1);
  // A move under itself or after a bookmark that is not the parent's child changes nothing.
  EXPECT_EQ(tree->MoveBookmark(At({3}), At({3, 0}), nullptr), 0);
  EXPECT_EQ(tree->MoveBookmark(At({1}), nullptr, At({3, 0})), 0);

  std::vector<std::string> expected = {
      "Added|0||1",       "Chapter A|2|Fit|1",   "  A.1 \xC3\x9C" "berblick \xE6\xA6\x82\xE8\xA6\x81|3|FitH|1",
      "Chapter B|6|XYZ|1", "  B child|5|XYZ|1", "A.2|4|XYZ|0",
      "  A.2.i|5|XYZ|1",
  };
  std::string path = Save(doc, "edited.pdf");
  EXPECT_EQ(QpdfOutline(path), expected);
  // The tree shows what the file now holds, and a new load reads the same.
  EXPECT_EQ(OurOutline(doc, tree), TitlesAndPages(expected));
  IQndCore_Document* again = Open(path);
  EXPECT_EQ(OurOutline(again, Tree(again)), TitlesAndPages(expected));
}

TEST_F(Bookmarks, AddedToADocumentWithoutOutline) {
  IQndCore_Document* doc = DERIR_NewDocument();
  docs_.push_back(doc);
  ASSERT_EQ(doc->CreateNew(300, 300, 3), 1);
  IQndCore_BookmarkTree* tree = Tree(doc);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetFirstChild(nullptr), nullptr);
  IQndCore_Bookmark* first = Keep(tree->InsertBookmark("One", nullptr, nullptr));
  IQndCore_Bookmark* second = Keep(tree->InsertBookmark("Two", nullptr, nullptr));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->SetDestination({2, 1, 0, 300, 1, 0}, doc), 1);
  EXPECT_EQ(first->SetDestination({3, 1, 0, 300, 1, 0}, doc), 0);  // no such page
  EXPECT_EQ(QpdfOutline(Save(doc, "new.pdf")), (std::vector<std::string>{"One|0||1", "Two|3|XYZ|1"}));
}

TEST_F(Bookmarks, DamagedOutlineLoadsWhatIsSoundAndIsWrittenSound) {
  IQndCore_Document* doc = Open(Data("broken.pdf"));
  IQndCore_BookmarkTree* tree = Tree(doc);
  std::vector<std::string> lines = OurOutline(doc, tree);
  // The circle of siblings ends where it comes back; B's child (its own sibling A) is met
  // already; C holds the chain, cut at the depth limit.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "A|0");
  EXPECT_EQ(lines[1], "B|0");
  EXPECT_EQ(lines[2], "C|0");
  ASSERT_EQ(lines.size(), 3u + QNDCORE_MAX_BOOKMARK_DEPTH - 1);
  EXPECT_EQ(lines.back(), std::string(2 * (QNDCORE_MAX_BOOKMARK_DEPTH - 1), ' ') + "Level " +
                              std::to_string(QNDCORE_MAX_BOOKMARK_DEPTH - 1) + "|1");
  // An edit writes the sound tree: qpdf reads it whole.
  ASSERT_NE(Keep(tree->InsertBookmark("D", nullptr, nullptr)), nullptr);
  std::vector<std::string> saved = TitlesAndPages(QpdfOutline(Save(doc, "mended.pdf")));
  lines.push_back("D|0");
  EXPECT_EQ(saved, lines);
}

TEST_F(Bookmarks, StayValidAfterRemovalAndRefuseForeignOnes) {
  IQndCore_Document* doc = Open(Data("outline.pdf"));
  IQndCore_BookmarkTree* tree = Tree(doc);
  IQndCore_Bookmark* a = At({1});
  ASSERT_EQ(tree->RemoveBookmark(a), 1);
  EXPECT_STREQ(a->GetTitle(), "Chapter A");
  EXPECT_EQ(tree->RemoveBookmark(a), 0);
  EXPECT_EQ(tree->GetFirstChild(a), nullptr);
  EXPECT_EQ(tree->InsertBookmark("x", a, nullptr), nullptr);
  // A bookmark of another tree of the same document is not this tree's.
  IQndCore_BookmarkTree* other = doc->GetBookmarkRoot();
  IQndCore_Bookmark* foreign = other->GetFirstChild(nullptr);
  EXPECT_EQ(tree->RemoveBookmark(foreign), 0);
  foreign->Release();
  other->Release();
}
