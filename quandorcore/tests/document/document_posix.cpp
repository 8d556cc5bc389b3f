// The core's documents, page editor, creator and page-handler clones, on files made by Ghostscript
// and qpdf (make-fixtures.sh). Every file written is checked by qpdf, and its pages (text, rotation,
// boxes) are read back by testing/pdf_pages.py over qpdf and pdftotext. Native only: the outside
// tools run beside the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "qndcore/QndCore.h"
#include "page_tree_shapes.h"
#include "pdf_fonts_posix.h"
#include "pdf_pages.h"
#include "pdf_reading_posix.h"
#include "pdf_revisions.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_document", name); }

std::string RunTool(const std::string& command, int* status) {
  return tolmark::test::RunTool(command, status, true);
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

using tolmark::test::PdfPageLines;

// qpdf --check of a written file passes (with the password when given).
void ExpectQpdfCheck(const std::string& path, const std::string& password = "") {
  int status;
  std::string report =
      RunTool("qpdf" + (password.empty() ? "" : " --password=" + Quote(password)) + " --check " + Quote(path), &status);
  EXPECT_EQ(status, 0) << path << "\n" << report;
}

// qpdf finds none of the numbered objects in a written file.
void ExpectNoObjects(const std::string& path, const std::vector<int>& numbers) {
  for (int n : numbers) {
    int status;
    EXPECT_EQ(RunTool("qpdf --show-object=" + std::to_string(n) + " " + Quote(path), &status), "null\n") << n;
  }
}

const std::vector<std::string>& kEight = tolmark::test::EightPages();
using tolmark::test::PickPages;
const auto& Pick = PickPages;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override {
    for (IQndCore_Document* doc : docs_) DERIR_ReleaseDocument(doc);
    PDF_UnLoadSDK();
  }
  // A document loaded from a fixture (or a path), released at the end of the test.
  IQndCore_Document* Open(const std::string& path, const char* password = nullptr) {
    IQndCore_Document* doc = DERIR_NewDocument();
    docs_.push_back(doc);
    if (password) doc->SetPassword(password);
    EXPECT_EQ(doc->Load(Wide(path).c_str(), 0), QNDCORE_LOAD_OK) << path;
    return doc;
  }
  // A document loaded from bytes written to the fixture folder under name.
  IQndCore_Document* OpenBytes(const std::string& name, const std::string& bytes) {
    const std::string path = Data(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return Open(path);
  }
  IQndCore_Document* NewDoc() {
    IQndCore_Document* doc = DERIR_NewDocument();
    docs_.push_back(doc);
    return doc;
  }
  // Writes the document with its own security; the path written.
  static std::string Save(IQndCore_Document* doc, const std::string& name) {
    std::string path = Data("out-" + name);
    std::remove(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    EXPECT_EQ(creator->Attach(doc, 12), 1);
    EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    return path;
  }

  std::vector<IQndCore_Document*> docs_;
};

}  // namespace

TEST_F(CoreTest, LoadAnswersByFileAndPassword) {
  struct Case {
    const char* file;
    const char* password;  // null: none set
    int result;
    int fullAccess;
    int encrypted;
    int permissions;  // as the file's "P"; -4 for plain files
  };
  const Case cases[] = {
      {"eight.pdf", nullptr, QNDCORE_LOAD_OK, 1, 0, -4},
      {"aes256.pdf", nullptr, QNDCORE_LOAD_PASSWORD, 0, 0, 0},
      {"aes256.pdf", "wrong", QNDCORE_LOAD_PASSWORD, 0, 0, 0},
      {"aes256.pdf", "user", QNDCORE_LOAD_OK, 0, 1, -3376},
      {"aes256.pdf", "owner", QNDCORE_LOAD_OK, 1, 1, -3376},
      {"rc4.pdf", "user", QNDCORE_LOAD_OK, 0, 1, -4},
      {"empty-user.pdf", nullptr, QNDCORE_LOAD_OK, 0, 1, -4},
      // Crypt filters named "Identity" open with any password, but only the file's own gives its key.
      {"identity-filters.pdf", nullptr, QNDCORE_LOAD_PASSWORD, 0, 0, 0},
      {"identity-filters.pdf", "wrong", QNDCORE_LOAD_PASSWORD, 0, 0, 0},
      {"identity-filters.pdf", "user", QNDCORE_LOAD_OK, 0, 1, -4},
      {"missing.pdf", nullptr, QNDCORE_LOAD_FILE_ERROR, 0, 0, 0},
      {"not-pdf.pdf", nullptr, QNDCORE_LOAD_FORMAT_ERROR, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + (c.password ? c.password : "(none)"));
    IQndCore_Document* doc = NewDoc();
    if (c.password) doc->SetPassword(c.password);
    ASSERT_EQ(doc->Load(Wide(Data(c.file)).c_str(), 0), c.result);
    if (c.result != QNDCORE_LOAD_OK) {
      EXPECT_EQ(doc->GetPageCount(), 0);
      EXPECT_EQ(doc->GetPageEditor(), nullptr);
      continue;
    }
    EXPECT_EQ(doc->GetPageCount(), 8);
    EXPECT_EQ(doc->HasFullAccess(), c.fullAccess);
    EXPECT_EQ(doc->IsEncrypted(), c.encrypted);
    EXPECT_EQ(doc->GetPermissions(), c.permissions);
  }
  // A second load with the right password after a refused one succeeds on the same document.
  IQndCore_Document* doc = NewDoc();
  ASSERT_EQ(doc->Load(Wide(Data("aes256.pdf")).c_str(), 0), QNDCORE_LOAD_PASSWORD);
  doc->SetPassword("owner");
  EXPECT_EQ(doc->Load(Wide(Data("aes256.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
}

// Page access gives the pages a renderer draws, also from a damaged tree.
TEST_F(CoreTest, PagesAreThoseRenderersDraw) {
  IQndCore_Document* doc = NewDoc();
  ASSERT_EQ(doc->Load(Wide(Data("root-typed-page.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
  ASSERT_EQ(doc->GetPageCount(), 1);
  IQndCore_Page* page = doc->GetPage(0);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Parse());
  EXPECT_EQ(page->GetObjectCount(), 1) << "the red square pdftoppm draws";
  EXPECT_EQ(page->GetWidth(), 200);
  page->Release();
}

// A page still held when its document closes (a print session's cached page, a thumbnail's) stays
// whole until it is released: its objects and text read as before, and releasing it last frees its
// fonts and objects into caches that are still there. The document goes by Close and release, or by
// loading another file in its place.
TEST_F(CoreTest, APageHeldPastItsDocumentsCloseStaysWholeUntilReleased) {
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "another file loaded" : "closed and released");
    IQndCore_Document* doc = DERIR_NewDocument();
    ASSERT_EQ(doc->Load(Wide(Data("eight.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
    IQndCore_Page* page = doc->GetPage(1);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Parse());
    const int objects = page->GetObjectCount();
    ASSERT_GT(objects, 0);
    IQndCore_TextPage* text = page->GetTextPage();
    ASSERT_TRUE(text->Load());
    if (reload) {
      ASSERT_EQ(doc->Load(Wide(Data("root-typed-page.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
      EXPECT_EQ(doc->GetPageCount(), 1);
    } else {
      doc->Close(0);
      DERIR_ReleaseDocument(doc);
    }
    EXPECT_EQ(page->GetObjectCount(), objects);
    std::wstring read;
    for (int i = 0; i < text->CountChars(); ++i) read += static_cast<wchar_t>(text->GetUnicode(i));
    EXPECT_NE(read.find(L"Page 2"), std::wstring::npos);
    text->Release();
    page->Release();
    if (reload) DERIR_ReleaseDocument(doc);
  }
}

// A fuzzed file's page tree: a "Count" of 10247 over eight pages, with a null, a missing object and
// the first page again among the kids. The core and the stand-in read the same nine pages (the first
// page listed again is a page again), and the saved copy holds just those, as every reader counts
// them.
TEST_F(CoreTest, DamagedPageTreeGivesThePagesFound) {
  const std::string source = Data("count-10247.pdf");
  IQndCore_Document* doc = Open(source);
  EXPECT_EQ(doc->GetPageCount(), 9);
  {
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(Wide(source).c_str()), 0u);
    ASSERT_NE(parser.GetDocument(), nullptr);
    EXPECT_EQ(parser.GetDocument()->GetPageCount(), 9);
    parser.CloseParser(FALSE);
  }
  std::string path = Save(doc, "count-10247.pdf");
  ExpectQpdfCheck(path);
  EXPECT_EQ(PdfPageLines(path), Pick({1, 2, 3, 4, 5, 6, 7, 8, 1}));
  int status;
  std::string info = RunTool("pdfinfo " + Quote(path), &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 9) << info;
}

// Unusual page trees give the editor the pages that qpdf counts. A page listed twice is two pages,
// each its own: turning the second listing leaves the first as it was, deleting the first keeps the
// second, and the saved file has a page object for each listing.
TEST_F(CoreTest, EveryListingOfAPageIsAPageOfItsOwn) {
  std::string twice;
  int n = 0;
  for (const tolmark::test::PageTreeShape& shape : tolmark::test::PageTreeShapes()) {
    SCOPED_TRACE(shape.name);
    std::string path = Data("tree-" + std::to_string(++n) + ".pdf");
    std::ofstream(path, std::ios::binary) << shape.file;
    IQndCore_Document* doc = Open(path);
    EXPECT_EQ(doc->GetPageCount(), shape.pages);
    for (int i = 0; i < doc->GetPageCount(); ++i) {
      IQndCore_Page* page = doc->GetPage(i);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetWidth(), 200);
      page->Release();
    }
    if (std::string(shape.name) == "a page listed twice among others") twice = path;
  }
  ASSERT_FALSE(twice.empty());
  IQndCore_Document* doc = Open(twice);
  ASSERT_EQ(doc->GetPageCount(), 3);
  IQndCore_PageEditor* editor = doc->GetPageEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->SetPageRotation(2, 1), 1);
  std::string path = Save(doc, "listed-twice-turned.pdf");
  ExpectQpdfCheck(path);
  const std::string upright = " | 0 | 0 0 200 100 | -", turned = " | 90 | 0 0 200 100 | -";
  EXPECT_EQ(PdfPageLines(path), (std::vector<std::string>{upright, upright, turned}));
  ASSERT_EQ(editor->DeletePages(0, 1), 1);
  editor->Release();
  path = Save(doc, "listed-twice-first-deleted.pdf");
  ExpectQpdfCheck(path);
  EXPECT_EQ(PdfPageLines(path), (std::vector<std::string>{upright, turned}));
}

// Files whose update deleted objects an older revision holds (the page's font, text that nothing
// refers to any more), each revision's cross-reference a table, a stream or hybrid: the page and
// the saved file have neither, as qpdf and MuPDF read the source, and a number an update took again
// with the generation it was given keeps its new object.
TEST_F(CoreTest, SaveLeavesOutWhatAnUpdateDeleted) {
  for (const tolmark::test::RevisedFile& file : tolmark::test::DeletionFiles()) {
    SCOPED_TRACE(file.name);
    IQndCore_Document* doc = OpenBytes("deleted-" + file.name + ".pdf", file.bytes);
    ASSERT_EQ(doc->GetPageCount(), 1);
    const std::string path = Save(doc, "deleted-" + file.name + ".pdf");
    ExpectQpdfCheck(path);
    EXPECT_EQ(tolmark::test::FontNames(path), file.fonts);
    ExpectNoObjects(path, file.freed);
  }
}

// Updates whose subsection starts with the head of the free list delete the numbers they name (a
// first table "1 N" reads as objects 0 to N-1): the page shows its text after opening, as qpdf reads
// the file, and the saved file shows it too and holds none of the objects deleted.
TEST_F(CoreTest, SubsectionsOpenedByTheFreeListHeadDeleteTheNumbersTheyName) {
  for (const tolmark::test::FreeHeadFile& file : tolmark::test::FreeHeadFiles()) {
    SCOPED_TRACE(file.name);
    IQndCore_Document* doc = OpenBytes("freehead-" + file.name + ".pdf", file.bytes);
    ASSERT_EQ(doc->GetPageCount(), 1);
    IQndCore_Page* page = doc->GetPage(0);
    IQndCore_TextPage* text = page->GetTextPage();
    ASSERT_TRUE(text->Load());
    std::string shown;
    for (int i = 0; i < text->CountChars(); ++i) shown += static_cast<char>(text->GetUnicode(i));
    text->Release();
    page->Release();
    EXPECT_EQ(shown, file.text);
    const std::string path = Save(doc, "freehead-" + file.name + ".pdf");
    ExpectQpdfCheck(path);
    EXPECT_EQ(tolmark::test::PdftotextText(path), file.text);
    ExpectNoObjects(path, file.freed);
  }
}

TEST_F(CoreTest, CheckPasswordTellsOwnerFromUser) {
  IQndCore_Document* doc = Open(Data("aes256.pdf"), "user");
  EXPECT_EQ(doc->CheckPassword("owner", 5, 1), 1);
  EXPECT_EQ(doc->CheckPassword("owner", -1, 1), 1);
  EXPECT_EQ(doc->CheckPassword("user", 4, 1), 0);
  EXPECT_EQ(doc->CheckPassword("user", 4, 0), 1);
  EXPECT_EQ(doc->CheckPassword("nope", 4, 0), 0);
  // Checking changes nothing about the access the document was opened with.
  EXPECT_EQ(doc->HasFullAccess(), 0);
  IQndCore_Document* rc4 = Open(Data("rc4.pdf"), "user");
  EXPECT_EQ(rc4->CheckPassword("owner", 5, 1), 1);
  EXPECT_EQ(rc4->CheckPassword("user", 4, 1), 0);
}

TEST_F(CoreTest, InformationStringsAndModificationDate) {
  IQndCore_Document* doc = Open(Data("eight.pdf"));
  EXPECT_STREQ(doc->GetTitle(), "Eight pages");
  EXPECT_STREQ(doc->GetAuthor(), "make-fixtures");
  EXPECT_STREQ(doc->GetSubject(), "Tests of the core");
  EXPECT_NE(std::string(doc->GetProducer()).find("Ghostscript"), std::string::npos);
  ASSERT_EQ(doc->SetModDate("D:20240102030405"), 1);
  EXPECT_STREQ(doc->GetModDate(), "D:20240102030405");
  int status;
  EXPECT_NE(RunTool("qpdf --show-object=trailer " + Quote(Save(doc, "moddate.pdf")), &status).find("/Info"),
            std::string::npos);
  // A document without an information dictionary gets one.
  IQndCore_Document* blank = NewDoc();
  ASSERT_EQ(blank->CreateNew(200, 300, 1), 1);
  EXPECT_STREQ(blank->GetTitle(), "");
  ASSERT_EQ(blank->SetModDate("D:20240102030405"), 1);
  std::string path = Save(blank, "blank-moddate.pdf");
  ExpectQpdfCheck(path);
  std::string info = RunTool("qpdf --json=2 --json-key=qpdf " + Quote(path), &status);
  EXPECT_NE(info.find("D:20240102030405"), std::string::npos);
}

TEST_F(CoreTest, NewDocumentsHaveEmptyPagesOfTheSize) {
  IQndCore_Document* doc = NewDoc();
  EXPECT_EQ(doc->CreateNew(200, 300, -1), 0);
  EXPECT_EQ(doc->CreateNew(0, 300, 1), 0);
  ASSERT_EQ(doc->CreateNew(200, 300, 3), 1);
  EXPECT_EQ(doc->GetPageCount(), 3);
  std::string path = Save(doc, "new.pdf");
  ExpectQpdfCheck(path);
  EXPECT_EQ(PdfPageLines(path), std::vector<std::string>(3, " | 0 | 0 0 200 300 | -"));
  IQndCore_Document* empty = NewDoc();
  ASSERT_EQ(empty->CreateNew(1, 1, 0), 1);
  EXPECT_EQ(empty->GetPageCount(), 0);
}

TEST_F(CoreTest, PageEditorOperationsAsOutsideToolsSeeThem) {
  QndCore_FloatRect media = {0, 0, 600, 800};
  QndCore_FloatRect crop = {300, 400, 10, 20};  // given reversed: stored normalised
  struct Case {
    const char* name;
    std::function<int(IQndCore_Document*, IQndCore_PageEditor*)> edit;
    std::vector<std::string> pages;
  };
  const int seven[] = {7}, two[] = {2}, secondThird[] = {1, 2}, sixFirst[] = {5, 0}, fiveTwo[] = {4, 1};
  const int sixSeven[] = {5, 6};
  std::vector<Case> cases = {
      {"delete", [](IQndCore_Document*, IQndCore_PageEditor* e) { return e->DeletePages(2, 2); },
       Pick({1, 2, 5, 6, 7, 8})},
      {"move-back", [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(2, seven, 1); },
       Pick({1, 2, 8, 3, 4, 5, 6, 7})},
      {"move-back-and-undo",
       [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(2, seven, 1) && e->MovePages(8, two, 1); },
       kEight},
      {"move-forward", [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(6, secondThird, 2); },
       Pick({1, 4, 5, 6, 2, 3, 7, 8})},
      {"move-scattered", [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(3, sixFirst, 2); },
       Pick({2, 3, 6, 1, 4, 5, 7, 8})},
      {"move-to-end", [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(8, two, 1); },
       Pick({1, 2, 4, 5, 6, 7, 8, 3})},
      // Before itself or before its successor: either way the page stays where it is.
      {"move-onto-itself",
       [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->MovePages(2, two, 1) && e->MovePages(3, two, 1); },
       kEight},
      {"rotate",
       [](IQndCore_Document*, IQndCore_PageEditor* e) {
         return e->SetPageRotation(0, 3) && e->SetPageRotation(2, 0) && e->SetPageRotation(7, 5);
       },
       {"Page 1 | 270 | 0 0 612 792 | -", kEight[1], "Page 3 | 0 | 0 0 612 792 | -", kEight[3], kEight[4],
        kEight[5], kEight[6], "Page 8 | 90 | 0 0 612 792 | -"}},
      {"boxes",
       [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->SetPageBoxA(1, &media) && e->SetPageBoxB(1, &crop); },
       {kEight[0], "Page 2 | 0 | 0 0 600 800 | 10 20 300 400", kEight[2], kEight[3], kEight[4], kEight[5], kEight[6],
        kEight[7]}},
      {"pair", [](IQndCore_Document*, IQndCore_PageEditor* e) { return e->EditPagePair(0, 7); },
       Pick({8, 2, 3, 4, 5, 6, 7, 1})},
      {"insert-from-other",
       [&](IQndCore_Document* doc, IQndCore_PageEditor* e) {
         (void)doc;
         return e->InsertPages(1, Open(Data("eight.pdf")), fiveTwo, 2);
       },
       Pick({1, 5, 2, 2, 3, 4, 5, 6, 7, 8})},
      {"insert-from-self", [&](IQndCore_Document* doc, IQndCore_PageEditor* e) { return e->InsertPages(8, doc, two, 1); },
       Pick({1, 2, 3, 4, 5, 6, 7, 8, 3})},
      {"replace",
       [&](IQndCore_Document*, IQndCore_PageEditor* e) { return e->ReplacePages(0, 2, Open(Data("eight.pdf")), sixSeven, 2); },
       Pick({6, 7, 3, 4, 5, 6, 7, 8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IQndCore_Document* doc = Open(Data("eight.pdf"));
    IQndCore_PageEditor* editor = doc->GetPageEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(c.edit(doc, editor), 0);
    editor->Release();
    EXPECT_EQ(doc->GetPageCount(), static_cast<int>(c.pages.size()));
    std::string path = Save(doc, std::string(c.name) + ".pdf");
    ExpectQpdfCheck(path);
    EXPECT_EQ(PdfPageLines(path), c.pages);
  }
}

TEST_F(CoreTest, PageEditorRefusesWhatDoesNotFit) {
  IQndCore_Document* doc = Open(Data("eight.pdf"));
  IQndCore_PageEditor* e = doc->GetPageEditor();
  const int bad[] = {8}, good[] = {0};
  QndCore_FloatRect box = {0, 0, 10, 10};
  EXPECT_EQ(e->DeletePages(7, 2), 0);
  EXPECT_EQ(e->DeletePages(-1, 1), 0);
  EXPECT_EQ(e->MovePages(9, good, 1), 0);
  EXPECT_EQ(e->MovePages(0, bad, 1), 0);
  EXPECT_EQ(e->InsertPages(9, doc, good, 1), 0);
  EXPECT_EQ(e->SetPageRotation(8, 1), 0);
  EXPECT_EQ(e->SetPageBoxA(8, &box), 0);
  EXPECT_EQ(e->EditPagePair(0, 8), 0);
  e->Release();
  EXPECT_EQ(PdfPageLines(Save(doc, "refused.pdf")), kEight);
}

TEST_F(CoreTest, ImportedPagesBringTheirOwnObjectsOnly) {
  // Page 2 links to page 5. Copying page 2 alone must not pull the other pages of its document in.
  IQndCore_Document* doc = NewDoc();
  ASSERT_EQ(doc->CreateNew(100, 100, 1), 1);
  IQndCore_PageEditor* e = doc->GetPageEditor();
  const int second[] = {1};
  ASSERT_EQ(e->InsertPages(1, Open(Data("eight.pdf")), second, 1), 1);
  e->Release();
  std::string path = Save(doc, "import-one.pdf");
  ExpectQpdfCheck(path);
  EXPECT_EQ(PdfPageLines(path), (std::vector<std::string>{" | 0 | 0 0 100 100 | -", kEight[1]}));
  int status;
  std::string json = RunTool("qpdf --json=2 --json-key=qpdf " + Quote(path), &status);
  size_t pages = 0;
  for (size_t at = json.find("\"/Type\": \"/Page\""); at != std::string::npos;
       at = json.find("\"/Type\": \"/Page\"", at + 1))
    ++pages;
  EXPECT_EQ(pages, 2u);
  EXPECT_NE(json.find("\"/Subtype\": \"/Link\""), std::string::npos) << "the link annotation was not copied";
}

TEST_F(CoreTest, ClonesGiveDeletedPagesBackAndHandlersStay) {
  IQndCore_Document* doc = Open(Data("eight.pdf"));
  IQndCore_Page* third = doc->GetPage(2);
  IQndCore_PageHandler* handler = third->GetHandler();
  IQndCore_PageHandlerClone* clone = DERIR_ClonePageHandler(handler);
  ASSERT_NE(clone, nullptr);

  // A move keeps the page's handler; the page object handed out stays valid.
  IQndCore_PageEditor* e = doc->GetPageEditor();
  const int page3[] = {2};
  ASSERT_EQ(e->MovePages(0, page3, 1), 1);
  IQndCore_Page* moved = doc->GetPage(0);
  EXPECT_EQ(moved->GetHandler(), handler);
  EXPECT_EQ(moved->GetRotation(), 1);
  moved->Release();
  ASSERT_EQ(e->DeletePages(0, 1), 1);

  // Undo of the deletion: a blank page from a new document takes the clone's content.
  IQndCore_Document* blank = NewDoc();
  ASSERT_EQ(blank->CreateNew(1, 1, 1), 1);
  const int first[] = {0};
  ASSERT_EQ(e->InsertPages(2, blank, first, 1), 1);
  IQndCore_Page* restored = doc->GetPage(2);
  ASSERT_EQ(DERIR_CopyPageHandler(restored->GetHandler(), clone), 1);
  EXPECT_EQ(restored->GetRotation(), 1);
  EXPECT_FLOAT_EQ(restored->GetWidth(), 792);
  restored->Release();
  e->Release();
  DERIR_DestroyPageHandlerClone(clone);
  EXPECT_EQ(third->GetRotation(), 1);
  third->Release();
  std::string path = Save(doc, "clone-restored.pdf");
  ExpectQpdfCheck(path);
  EXPECT_EQ(PdfPageLines(path), kEight);
  EXPECT_EQ(DERIR_ClonePageHandler(nullptr), nullptr);
  EXPECT_EQ(DERIR_CopyPageHandler(nullptr, nullptr), 0);
}

TEST_F(CoreTest, CreatorKeepsRemovesOrSetsSecurityAndTheDocumentFollows) {
  struct Case {
    const char* name;
    int choice;  // 0 keep, 1 remove, 2 new passwords
    const char* openWith;
    int encrypted, fullAccess, permissions;  // after Load (path, 1)
  };
  const Case cases[] = {
      {"keep", 0, "user", 1, 0, -3376},
      {"remove", 1, "user", 0, 1, -4},
      {"set", 2, "", 1, 1, -3904 | 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IQndCore_Document* doc = Open(Data(c.choice == 2 ? "eight.pdf" : "aes256.pdf"), c.choice == 2 ? nullptr : "user");
    std::string path = Data(std::string("out-security-") + c.name + ".pdf");
    std::remove(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    ASSERT_EQ(creator->Attach(doc, 12), 1);
    if (c.choice == 1) creator->RemoveSecurity();
    if (c.choice == 2) creator->SetSecurity(-3904 | 4, "boss", "reader", 2, 32, 1);
    ASSERT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    const char* password = c.choice == 0 ? "user" : c.choice == 2 ? "reader" : "";
    ExpectQpdfCheck(path, password);
    int status;
    RunTool("qpdf --is-encrypted " + Quote(path), &status);
    EXPECT_EQ(status, c.encrypted ? 0 : 2);
    EXPECT_EQ(PdfPageLines(path, password), kEight);
    ASSERT_EQ(doc->Load(Wide(path).c_str(), 1), QNDCORE_LOAD_OK);
    EXPECT_EQ(doc->IsEncrypted(), c.encrypted);
    EXPECT_EQ(doc->HasFullAccess(), c.fullAccess);
    EXPECT_EQ(doc->GetPermissions(), c.permissions);
    // A later save without a choice writes the security the document now has.
    std::string again = Save(doc, std::string("security-again-") + c.name + ".pdf");
    RunTool("qpdf --is-encrypted " + Quote(again), &status);
    EXPECT_EQ(status, c.encrypted ? 0 : 2);
    if (c.choice == 2) ExpectQpdfCheck(again, "reader");
  }
}

namespace {

class AlwaysPause : public IQndCore_Pause {
 public:
  int NeedToPause() override { return 1; }
};

class RecordingProgress : public IQndEdt_ProgressCallback {
 public:
  explicit RecordingProgress(int cancelAt) : cancelAt_(cancelAt) {}
  int IsCancelled() override { return cancelled_; }
  void SetRange(float low, float high) override { range_ = {low, high}; }
  int SetPos(float position) override {
    positions_.push_back(position);
    if (cancelAt_ && static_cast<int>(positions_.size()) >= cancelAt_) cancelled_ = 1;
    return cancelled_;
  }
  std::pair<float, float> range_ = {-1, -1};
  std::vector<float> positions_;
  int cancelAt_;
  int cancelled_ = 0;
};

}  // namespace

TEST_F(CoreTest, SaveReportsProgressWhenPausedAndStopsOnCancel) {
  IQndCore_Document* doc = Open(Data("eight.pdf"));
  std::string path = Data("out-progress.pdf");
  std::remove(path.c_str());
  AlwaysPause pause;
  RecordingProgress progress(0);
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc, 12);
  ASSERT_EQ(creator->SaveAs(Wide(path).c_str(), &pause, &progress), 1);
  EXPECT_EQ(progress.range_, std::make_pair(0.0f, 100.0f));
  ASSERT_GT(progress.positions_.size(), 5u);
  EXPECT_FLOAT_EQ(progress.positions_.back(), 100.0f);
  for (size_t i = 1; i < progress.positions_.size(); ++i) EXPECT_GE(progress.positions_[i], progress.positions_[i - 1]);

  // Cancelled on the third report: the earlier file stays as it was.
  std::string before = tolmark::test::ReadFile(path);
  RecordingProgress cancelling(3);
  EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), &pause, &cancelling), 0);
  EXPECT_EQ(cancelling.positions_.size(), 3u);
  EXPECT_EQ(tolmark::test::ReadFile(path), before);
  // A save to a folder that does not exist fails.
  EXPECT_EQ(creator->SaveAs(Wide(Data("no-such-folder/x.pdf")).c_str(), nullptr, nullptr), 0);
  creator->Release();
}

TEST_F(CoreTest, DocumentGoesOnAfterItsOwnFileIsReplaced) {
  // The saved file replaces the one the document came from; the document then goes on from it.
  std::string path = Data("out-own-file.pdf");
  std::remove(path.c_str());
  int status;
  RunTool("cp " + Quote(Data("eight.pdf")) + " " + Quote(path), &status);
  IQndCore_Document* doc = Open(path);
  IQndCore_Page* kept = doc->GetPage(7);
  IQndCore_PageEditor* e = doc->GetPageEditor();
  ASSERT_EQ(e->DeletePages(0, 1), 1);
  doc->Close(1);
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc, 12);
  ASSERT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
  ASSERT_EQ(doc->Load(Wide(path).c_str(), 1), QNDCORE_LOAD_OK);
  IQndCore_Page* last = doc->GetPage(6);
  EXPECT_EQ(kept->GetHandler(), last->GetHandler());
  last->Release();
  kept->Release();
  ASSERT_EQ(e->SetPageRotation(0, 1), 1);
  ASSERT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
  creator->Release();
  e->Release();
  ExpectQpdfCheck(path);
  std::vector<std::string> expected = Pick({2, 3, 4, 5, 6, 7, 8});
  expected[0] = "Page 2 | 90 | 0 0 612 792 | -";
  EXPECT_EQ(PdfPageLines(path), expected);
  EXPECT_EQ(doc->Load(Wide(Data("gone.pdf")).c_str(), 1), QNDCORE_LOAD_FILE_ERROR);
  EXPECT_EQ(doc->GetPageCount(), 7);
}
