// Text search on a thread of its own, as the editor's find worker does it (page, parse, text page,
// find, match rectangles and text, release), while the test's main thread renders the same pages
// and reads their text, as the interface thread does: every match pdftotext reads is found, and
// nothing is wrong with the pictures. The same program also builds with ThreadSanitizer
// (quandorcore_search_tsan), which reports any access the core's lock leaves unguarded.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cwctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_search", name); }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Occurrences of the word in pdftotext's text of each page, letter case ignored.
std::vector<int> PdftotextCounts(const std::string& path, int pages, const std::string& word) {
  std::vector<int> counts;
  for (int i = 1; i <= pages; ++i) {
    int status = 0;
    std::string text = tolmark::test::RunTool(
        "pdftotext -q -f " + std::to_string(i) + " -l " + std::to_string(i) + " '" + path + "' -", &status);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    counts.push_back(n);
  }
  return counts;
}

struct Match {
  int page;
  int start;
  int rects;
  std::wstring snippet;
};

// The find worker's walk over the document.
std::vector<Match> Search(IQndCore_Document* doc, const wchar_t* text, const std::atomic<int>& stop) {
  std::vector<Match> found;
  int count = doc->GetPageCount();
  for (int i = 0; i < count && !stop; ++i) {
    IQndCore_Page* page = doc->GetPage(i);
    if (!page) continue;
    if (!page->IsParsed()) page->Parse();
    IQndCore_TextPage* textPage = page->GetTextPage();
    if (textPage && (textPage->IsLoaded() || textPage->Load())) {
      for (int more = textPage->FindFirst(text, 0, 0); more > 0 && !stop;) {
        more = textPage->FindNext();
        if (more <= 0) break;
        Match m{i, textPage->GetMatchStart(), textPage->CountMatchRects(), L""};
        for (int r = 0; r < m.rects; ++r) {
          QndCore_FloatRect rect;
          textPage->GetMatchRect(r, &rect);
        }
        m.snippet = textPage->GetText(m.start, 30);
        found.push_back(m);
      }
    }
    if (textPage) textPage->Release();
    page->Release();
  }
  return found;
}

// What the interface thread does meanwhile: renders each page and reads its text.
void RenderAndRead(IQndCore_Document* doc, int page) {
  IQndCore_Page* p = doc->GetPage(page);
  if (!p) return;
  p->PrepareRender();
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  p->GetDisplayMatrix(matrix, 0, 0, 153, 198, 0);
  IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(2, 153, 198);
  bitmap->Clear(0xFFFFFFFF);
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  context->AppendPage(p, matrix);
  QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
  EXPECT_EQ(context->Render(bitmap, matrix, &options), 1);
  context->Release();
  bitmap->Release();
  matrix->Release();
  p->FinishRender();
  if (IQndCore_TextPage* text = p->GetTextPage()) {
    text->Load();
    text->CountChars();
    text->Release();
  }
  p->Release();
}

class SearchThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

}  // namespace

TEST_F(SearchThread, FindsEveryMatchWhileTheDocumentIsRendered) {
  std::string path = Data("haystack.pdf");
  std::vector<int> expected = PdftotextCounts(path, 16, "needle");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    IQndCore_Document* doc = DERIR_NewDocument();
    ASSERT_EQ(doc->Load(Wide(path).c_str(), 0), QNDCORE_LOAD_OK);
    std::atomic<int> stop{0};
    std::atomic<bool> done{false};
    std::vector<Match> found;
    std::thread worker([&] {
      found = Search(doc, L"needle", stop);
      done = true;
    });
    // Round 0 renders from the first page on, round 1 from the last: the two threads meet on
    // pages that are new to both.
    for (int pass = 0; !done || pass == 0; ++pass)
      for (int i = 0; i < 16; ++i) RenderAndRead(doc, round == 0 ? i : 15 - i);
    worker.join();
    std::vector<int> counts(16, 0);
    for (const Match& m : found) {
      ++counts[static_cast<size_t>(m.page)];
      EXPECT_GE(m.rects, 1);
      ASSERT_GE(m.snippet.size(), 6u);
      std::wstring head = m.snippet.substr(0, 6);
      for (wchar_t& c : head) c = static_cast<wchar_t>(std::towlower(c));
      EXPECT_EQ(head, L"needle");
    }
    EXPECT_EQ(counts, expected);
    DERIR_ReleaseDocument(doc);
  }
}

TEST_F(SearchThread, StopsWhenAsked) {
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_EQ(doc->Load(Wide(Data("haystack.pdf")).c_str(), 0), QNDCORE_LOAD_OK);
  std::atomic<int> stop{1};
  EXPECT_TRUE(Search(doc, L"needle", stop).empty());
  DERIR_ReleaseDocument(doc);
}
