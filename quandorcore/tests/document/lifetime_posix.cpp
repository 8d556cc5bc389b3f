// What the core hands out for a page or a document, used after the document closed: each thing
// read before Close reads the same afterwards, until it is itself released, and releasing it last
// frees everything cleanly (the sanitizer build watches both). The document goes by Close and
// release, or by loading another file in its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "qndcore/QndCore.h"
#include "pdf_file.h"
#include "pdf_reading_posix.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_document", name); }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const wchar_t* s) { return s ? std::string(s, s + wcslen(s)) : "(null)"; }

std::string Xml(IQndCore_XmlElement* e) {
  if (!e) return "(no xml)";
  std::string text(static_cast<size_t>(e->OutputToBuffer(nullptr, -1)), '\0');
  e->OutputToBuffer(&text[0], static_cast<int>(text.size()));
  e->Release();
  return text;
}

std::string Rect(const QndCore_FloatRect& r) {
  char text[96];
  std::snprintf(text, sizeof(text), "[%.2f %.2f %.2f %.2f]", r.left, r.bottom, r.right, r.top);
  return text;
}

std::string FontFacts(IQndCore_Font* font) {
  if (!font) return "(no font)";
  return Narrow(font->GetName()) + "/" + Narrow(font->GetFontName()) + "/" + Narrow(font->GetDisplayName()) +
         " bold " + std::to_string(font->IsBold()) + " glyph " + std::to_string(font->HasGlyph('P')) + " flags " +
         std::to_string(font->GetFlags());
}

// A link's XML form names the page it leads to in the open document, and a closed one has none.
std::string AnnotFacts(IQndCore_Annot* annot) {
  QndCore_FloatRect r{};
  annot->GetRect(&r);
  uint32_t color = 0;
  return std::to_string(annot->GetType()) + " " + Rect(r) + " colour " + std::to_string(annot->GetColor(&color)) +
         ":" + std::to_string(color) + " " + Narrow(annot->GetAuthor()) + " mode " +
         std::to_string(annot->GetHighlightMode()) + " " +
         (annot->GetType() == QNDCORE_ANNOT_LINK ? annot->GetUri() : Xml(annot->ExportXml()));
}

// The first text object of the page.
IQndCore_PageObject* FirstText(IQndCore_Page* page) {
  for (int i = 0; i < page->GetObjectCount(); ++i)
    if (page->GetObject(i)->GetType() == QNDCORE_PAGEOBJ_TEXT) return page->GetObject(i);
  return nullptr;
}

std::string ObjectFacts(IQndCore_PageObject* object) {
  if (!object) return "(no object)";
  QndCore_FloatRect box{};
  object->GetBBox(&box);
  return std::to_string(object->GetType()) + " " + Rect(box) + " " + Xml(object->ExportXml(L""));
}

// Something taken from a page or its document: what it reads, and its release.
struct Held {
  std::function<std::string()> read;
  std::function<void()> release;
};

struct Kind {
  const char* name;  // of the test case
  // Takes the thing from page 2 of eight.pdf (its link, and "Page 2" in Helvetica) before Close.
  std::function<Held(IQndCore_Document*, IQndCore_Page*)> take;
};

const Kind kKinds[] = {
    // The print job keeps a page's list in its page record, past the page and the document.
    {"AnnotationListAndItsAnnotations",
     [](IQndCore_Document*, IQndCore_Page* page) {
       IQndCore_AnnotList* list = page->GetAnnotList();
       IQndCore_Annot* square = list->AddAnnot(QNDCORE_ANNOT_SQUARE);
       square->SetRect({100, 100, 200, 150});
       square->SetColor(0x0000FF);
       square->SetAuthor(L"Reviewer");
       return Held{[list, square] {
                     std::string facts = std::to_string(list->GetCount());
                     for (int i = 0; i < list->GetCount(); ++i) facts += "\n" + AnnotFacts(list->GetAnnot(i));
                     return facts + "\nheld at " + std::to_string(list->GetIndex(square));
                   },
                   [list] { list->Release(); }};
     }},
    // The clipboard's copy of an object, and a pasted one not placed yet.
    {"CopyOfAPageObject",
     [](IQndCore_Document*, IQndCore_Page* page) {
       IQndCore_PageObject* copy = FirstText(page)->Clone();
       return Held{[copy] { return ObjectFacts(copy); }, [copy] { copy->Destroy(); }};
     }},
    {"ObjectMadeFromXml",
     [](IQndCore_Document*, IQndCore_Page* page) {
       IQndCore_XmlElement* element = FirstText(page)->ExportXml(L"");
       IQndCore_PageObject* pasted = DERIR_NewPageObjectFromXML(element, page, 10, 500);
       element->Release();
       return Held{[pasted] { return ObjectFacts(pasted); }, [pasted] { pasted->Destroy(); }};
     }},
    // The paragraph editor keeps its analyser, the fonts it handed out and those typed in.
    {"AnalyserItsParagraphsAndTheirFonts",
     [](IQndCore_Document* doc, IQndCore_Page* page) {
       IQndCore_StructAnalyser* analyser = DERIR_CreateLogicalStructAnalyser();
       EXPECT_EQ(analyser->Analyse(page), 1);
       IQndCore_Paragraph* paragraph = analyser->GetParagraph(0);
       IQndCore_Font* read = paragraph->GetFontAt(1);
       // A standard font, and an installed face made a font for typed text.
       IQndCore_Font* typed = doc->LoadStandardFont("Times-Bold", 1);
       LOGFONTW face = {};
       face.lfWeight = 700;
       std::wcsncpy(face.lfFaceName, L"DejaVu Sans", 31);
       IQndCore_Font* installed = doc->LoadFont(&face, 0, 1);
       EXPECT_TRUE(paragraph->InsertText(paragraph->GetCharCount() - 1, typed, 20, 0xFF000000, L" typed", 0, 0, 0,
                                         nullptr));
       EXPECT_TRUE(paragraph->InsertText(paragraph->GetCharCount() - 1, installed, 20, 0xFF000000, L" installed", 0,
                                         0, 0, nullptr));
       return Held{[analyser, read, typed, installed] {
                     IQndCore_Paragraph* p = analyser->GetParagraph(0);
                     int end = p->GetCharCount() - 1;
                     return std::to_string(analyser->GetParagraphCount()) + " " + Narrow(p->GetText(0, end)) + "\n" +
                            FontFacts(read) + "\n" + FontFacts(typed) + "\n" + FontFacts(installed) + "\n" +
                            FontFacts(p->GetFontAt(end)) + " bold " + std::to_string(p->IsBoldAt(end)) + " same " +
                            std::to_string(p->GetFontAt(1) == read);
                   },
                   [analyser] { analyser->Release(); }};
     }},
    // The bookmark panel's items, made or read before the document went.
    {"BookmarkTreeAndItsBookmarks",
     [](IQndCore_Document* doc, IQndCore_Page*) {
       IQndCore_BookmarkTree* tree = doc->GetBookmarkRoot();
       IQndCore_Bookmark* chapter = tree->InsertBookmark("Chapter", nullptr, nullptr);
       IQndCore_Bookmark* section = tree->InsertBookmark("Section", chapter, nullptr);
       return Held{[tree, chapter, section] {
                     IQndCore_Bookmark* first = tree->GetFirstChild(nullptr);
                     IQndCore_Bookmark* inner = tree->GetFirstChild(first);
                     std::string facts = std::string(first->GetTitle()) + "/" + inner->GetTitle() + " " +
                                         chapter->GetTitle() + "/" + section->GetTitle();
                     inner->Release();
                     first->Release();
                     return facts;
                   },
                   [tree, chapter, section] {
                     section->Release();
                     chapter->Release();
                     tree->Release();
                   }};
     }},
};

class Lifetime : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

class HandedOut : public Lifetime, public ::testing::WithParamInterface<std::tuple<const Kind*, bool>> {};

std::vector<const Kind*> AllKinds() {
  std::vector<const Kind*> all;
  for (const Kind& kind : kKinds) all.push_back(&kind);
  return all;
}

std::string CaseName(const ::testing::TestParamInfo<HandedOut::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + (std::get<1>(info.param) ? "_AnotherFileLoaded" : "_Closed");
}

void PrintTo(const Kind* kind, std::ostream* out) { *out << kind->name; }

}  // namespace

TEST_P(HandedOut, ReadsTheSameAfterItsDocumentWent) {
  const Kind& kind = *std::get<0>(GetParam());
  const bool reload = std::get<1>(GetParam());
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_EQ(doc->Load(Wide(Data("eight.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
  IQndCore_Page* page = doc->GetPage(1);
  ASSERT_TRUE(page->Parse());
  Held held = kind.take(doc, page);
  const std::string before = held.read();
  page->Release();
  if (reload) {
    ASSERT_EQ(doc->Load(Wide(Data("root-typed-page.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
  } else {
    doc->Close(0);
    DERIR_ReleaseDocument(doc);
  }
  EXPECT_EQ(held.read(), before);
  held.release();
  if (reload) DERIR_ReleaseDocument(doc);
}

INSTANTIATE_TEST_SUITE_P(ForAPage, HandedOut, ::testing::Combine(::testing::ValuesIn(AllKinds()), ::testing::Bool()),
                         CaseName);

// A page editor, a creator and a copy of a page's content (an undo record's) kept past the file
// their document held change and write nothing: when the document was released, and when it was
// closed, or not, and loaded another file, whose pages stay as they were.
TEST_F(Lifetime, AnEditorCreatorOrPageCopyKeptPastItsFileDoesNothing) {
  const std::string other = Data("lifetime-other.pdf");
  const std::string content = "BT /F1 24 Tf 20 100 Td (Other one) Tj ET";
  const std::string more = "BT /F1 24 Tf 20 100 Td (Other two) Tj ET";
  const std::string page = " /MediaBox [0 0 300 200] /Resources << /Font << /F1 7 0 R >> >> >>";
  std::ofstream(other, std::ios::binary) << tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R" + page,
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R" + page,
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Length " + std::to_string(more.size()) + " >>\nstream\n" + more + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  const std::vector<std::string> otherPages = tolmark::test::PdfPageLines(other);
  ASSERT_EQ(otherPages,
            (std::vector<std::string>{"Other one | 0 | 0 0 300 200 | -", "Other two | 0 | 0 0 300 200 | -"}));
  enum Gone { kReleased, kClosedThenOtherLoaded, kOtherLoaded };
  for (Gone gone : {kReleased, kClosedThenOtherLoaded, kOtherLoaded}) {
    SCOPED_TRACE(gone == kReleased      ? "released"
                 : gone == kOtherLoaded ? "another file loaded"
                                        : "closed, then another file loaded");
    IQndCore_Document* doc = DERIR_NewDocument();
    ASSERT_EQ(doc->Load(Wide(Data("eight.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
    IQndCore_PageEditor* editor = doc->GetPageEditor();
    IQndCore_Creator* creator = DERIR_NewCreator();
    ASSERT_EQ(creator->Attach(doc, 0), 1);
    IQndCore_Page* second = doc->GetPage(1);
    IQndCore_PageHandlerClone* copy = DERIR_ClonePageHandler(second->GetHandler());
    ASSERT_NE(copy, nullptr);
    // Where another file is loaded straight away, the page stays held (a print job's), and with it
    // the first file's objects, which the copy names.
    if (gone != kOtherLoaded) second->Release();
    if (gone != kOtherLoaded) doc->Close(0);
    if (gone == kReleased) {
      DERIR_ReleaseDocument(doc);
      doc = nullptr;
    } else {
      ASSERT_EQ(doc->Load(Wide(other).c_str(), 0), QNDCORE_LOAD_OK);
    }
    const int pages[] = {0};
    const QndCore_FloatRect box = {0, 0, 100, 100};
    EXPECT_EQ(editor->DeletePages(0, 1), 0);
    EXPECT_EQ(editor->MovePages(2, pages, 1), 0);
    EXPECT_EQ(editor->SetPageRotation(0, 1), 0);
    EXPECT_EQ(editor->SetPageBoxA(0, &box), 0);
    EXPECT_EQ(editor->SetPageBoxB(1, &box), 0);
    EXPECT_EQ(editor->EditPagePair(0, 1), 0);
    std::string path = Data("out-kept-creator.pdf");
    std::remove(path.c_str());
    EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 0);
    EXPECT_FALSE(std::ifstream(path).good());
    if (doc) {
      EXPECT_EQ(editor->InsertPages(1, doc, pages, 1), 0);
      EXPECT_EQ(editor->ReplacePages(0, 1, doc, pages, 1), 0);
      EXPECT_EQ(editor->ExtractPages(pages, 1, doc), 0);
      IQndCore_Page* first = doc->GetPage(0);
      EXPECT_EQ(DERIR_CopyPageHandler(first->GetHandler(), copy), 0);
      first->Release();
      // The other file, written by a creator of its own, is as it was.
      EXPECT_EQ(doc->GetPageCount(), 2);
      IQndCore_Creator* writer = DERIR_NewCreator();
      ASSERT_EQ(writer->Attach(doc, 0), 1);
      path = Data("out-other-after-kept.pdf");
      std::remove(path.c_str());
      EXPECT_EQ(writer->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
      writer->Release();
      int status = -1;
      const std::string report = tolmark::test::RunTool("qpdf --check '" + path + "'", &status, true);
      EXPECT_EQ(status, 0) << report;
      EXPECT_EQ(tolmark::test::PdfPageLines(path), otherPages);
      doc->Close(0);
      DERIR_ReleaseDocument(doc);
    }
    DERIR_DestroyPageHandlerClone(copy);
    if (gone == kOtherLoaded) second->Release();
    editor->Release();
    creator->Release();
  }
}
