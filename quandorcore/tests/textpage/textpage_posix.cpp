// The text page of the core against pdftotext on pages drawn by reportlab (make-fixtures.sh):
// the words and their boxes as `pdftotext -bbox` gives them, search for every line pdftotext
// reads, ranges, words and hit tests. Native only: pdftotext runs beside the test.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "text/QndText.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

// Word boxes agree with pdftotext's within this many points on every edge. Both read the same
// font metrics; what differs is rounding and whether a character's spacing belongs to its box.
constexpr double kTolerance = 1.0;

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_textpage", name); }

std::string Utf8(const std::wstring& w) { return qndcore::WideToUtf8(w.c_str()); }
std::wstring Wide(const std::string& utf8) { return qndcore::Utf8ToWide(utf8.data(), utf8.size()); }

struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;  // pdftotext's frame: from the page's top-left corner, y downwards
};

std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                          {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::string(from).size(), to);
  }
  return s;
}

std::vector<Word> PdftotextWords(const std::string& path, int page) {
  int status;
  std::string html = tolmark::test::RunTool("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                                std::to_string(page) + " '" + path + "' -",
                                            &status);
  std::vector<Word> words;
  std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    words.push_back({Unescape((*it)[5]), std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4])});
  }
  return words;
}

std::vector<std::string> PdftotextLines(const std::string& path, int page) {
  int status;
  std::string text = tolmark::test::RunTool(
      "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -", &status);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class TextPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PDF_LoadSDK(), 0);
    doc_ = DERIR_NewDocument();
    std::string path = Data("text.pdf");
    ASSERT_EQ(doc_->Load(std::wstring(path.begin(), path.end()).c_str(), 0), 0);
  }
  void TearDown() override {
    for (IQndCore_TextPage* t : texts_) t->Release();
    for (IQndCore_Page* p : pages_) p->Release();
    DERIR_ReleaseDocument(doc_);
    PDF_UnLoadSDK();
  }
  IQndCore_TextPage* Text(int index) {
    IQndCore_Page* page = doc_->GetPage(index);
    pages_.push_back(page);
    IQndCore_TextPage* text = page->GetTextPage();
    texts_.push_back(text);
    EXPECT_EQ(text->IsLoaded(), 0);
    EXPECT_EQ(text->Load(), 1);
    return text;
  }
  // The words of the text page (runs of characters without blanks), in pdftotext's frame.
  std::vector<Word> CoreWords(int index) {
    IQndCore_TextPage* text = Text(index);
    IQndCore_Page* page = pages_.back();
    QndCore_FloatRect crop;
    if (!page->GetCropBox(&crop)) page->GetMediaBox(&crop);
    std::vector<Word> words;
    std::wstring current;
    QndCore_FloatRect box = {0, 0, 0, 0};
    auto flush = [&]() {
      if (current.empty()) return;
      words.push_back({Utf8(current), box.left - crop.left, crop.top - box.top, box.right - crop.left,
                       crop.top - box.bottom});
      current.clear();
    };
    for (int i = 0; i < text->CountChars(); ++i) {
      int c = text->GetUnicode(i);
      if (c == ' ' || c == '\n') {
        flush();
        continue;
      }
      QndCore_FloatRect r;
      EXPECT_EQ(text->GetCharBox(i, &r), 1);
      if (current.empty()) {
        box = r;
      } else {
        box = {std::min(box.left, r.left), std::min(box.bottom, r.bottom), std::max(box.right, r.right),
               std::max(box.top, r.top)};
      }
      current += static_cast<wchar_t>(c);
    }
    flush();
    return words;
  }

  IQndCore_Document* doc_ = nullptr;
  std::vector<IQndCore_Page*> pages_;
  std::vector<IQndCore_TextPage*> texts_;
};

}  // namespace

TEST_F(TextPages, WordsAndTheirBoxesAreThoseOfPdftotext) {
  for (int page = 0; page < doc_->GetPageCount(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::vector<Word> expected = PdftotextWords(Data("text.pdf"), page + 1);
    std::vector<Word> ours = CoreWords(page);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(expected[i].text);
      EXPECT_EQ(ours[i].text, expected[i].text);
      EXPECT_NEAR(ours[i].xMin, expected[i].xMin, kTolerance);
      EXPECT_NEAR(ours[i].xMax, expected[i].xMax, kTolerance);
      EXPECT_NEAR(ours[i].yMin, expected[i].yMin, kTolerance);
      EXPECT_NEAR(ours[i].yMax, expected[i].yMax, kTolerance);
    }
  }
}

TEST_F(TextPages, SearchFindsEveryLinePdftotextReads) {
  for (int page = 0; page < doc_->GetPageCount(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    IQndCore_TextPage* text = Text(page);
    for (const std::string& line : PdftotextLines(Data("text.pdf"), page + 1)) {
      SCOPED_TRACE(line);
      std::wstring wide = Wide(line);
      ASSERT_GT(text->FindFirst(wide.c_str(), 0, 0), 0);
      ASSERT_GT(text->FindNext(), 0);
      // The match is the line itself, its characters one for one.
      std::wstring found = text->GetText(text->GetMatchStart(), text->GetMatchCount());
      EXPECT_EQ(Utf8(found), line.substr(line.find_first_not_of(' '), line.find_last_not_of(' ') + 1));
      EXPECT_EQ(text->CountMatchRects(), 1);
    }
  }
}

TEST_F(TextPages, SearchFlagsRepeatsAndLineBreaks) {
  IQndCore_TextPage* text = Text(0);
  struct Case {
    const wchar_t* query;
    int flags;
    int matches;
  };
  const Case cases[] = {
      {L"the", 0, 3},                      // "The", "the" and "the text": case is ignored
      {L"the", 1, 2},                      // case-sensitive
      {L"own", 0, 1},                      // inside "brown"
      {L"own", 2, 0},                      // whole words only
      {L"one", 2, 2},                      // two words placed on their own
      {L"can", 0, 3},                      // "cancan can": matches next to one another
      {L"can", 2, 1},
      {L"dog. Pack my", 0, 1},             // across a line break
      {L"placed one by", 0, 1},            // across gaps the page leaves without a space
      {L"  quick   brown ", 0, 1},         // blanks around and inside do not matter
      {L"purple", 0, 0},
      {L"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text->FindFirst(c.query, c.flags, 0), c.matches) << Utf8(c.query) << " flags " << c.flags;
    int seen = 0;
    while (text->FindNext() > 0) ++seen;
    EXPECT_EQ(seen, c.matches);
  }
  // A match across two lines gives a rectangle on each.
  ASSERT_GT(text->FindFirst(L"dog. Pack", 0, 0), 0);
  ASSERT_GT(text->FindNext(), 0);
  EXPECT_EQ(text->CountMatchRects(), 2);
  // Searching from a later character skips earlier matches.
  int total = text->FindFirst(L"the", 0, 0);
  ASSERT_GT(text->FindNext(), 0);
  int first = text->GetMatchStart();
  EXPECT_EQ(text->FindFirst(L"the", 0, first + 1), total - 1);
}

TEST_F(TextPages, RangesWordsAndHitTests) {
  IQndCore_TextPage* text = Text(0);
  ASSERT_GT(text->FindFirst(L"quick", 1, 0), 0);
  ASSERT_GT(text->FindNext(), 0);
  int q = text->GetMatchStart();
  // A word's bounds from any of its characters.
  EXPECT_EQ(text->GetWordBoundary(q + 2, -1), q);
  EXPECT_EQ(text->GetWordBoundary(q + 2, 1), q + 5);
  EXPECT_EQ(Utf8(text->GetRangeText(q, q + 4)), "quick");
  EXPECT_EQ(Utf8(text->GetRangeText(q + 4, q)), "quick") << "a range reads the same either way round";
  // The range to the end of the next line: two rectangles, text with the line break.
  ASSERT_GT(text->FindFirst(L"Pack", 1, 0), 0);
  ASSERT_GT(text->FindNext(), 0);
  int p = text->GetMatchStart();
  EXPECT_EQ(Utf8(text->GetRangeText(q, p + 3)), "quick brown fox jumps over the lazy dog.\nPack");
  ASSERT_EQ(text->CountRects(q, p + 3), 2);
  QndCore_FloatRect first, second;
  ASSERT_EQ(text->GetRect(0, &first), 1);
  ASSERT_EQ(text->GetRect(1, &second), 1);
  EXPECT_GT(first.bottom, second.top - 1) << "the second line lies below the first";
  // Hit tests: a character's centre gives the character; far from text gives nothing.
  QndCore_FloatRect box;
  ASSERT_EQ(text->GetCharBox(q + 1, &box), 1);
  QndCore_FloatPoint centre = {(box.left + box.right) / 2, (box.bottom + box.top) / 2};
  EXPECT_EQ(text->GetCharIndexAtPos(centre, 2, 2), q + 1);
  QndCore_FloatPoint beside = {box.left + 0.5f, box.top + 3};
  EXPECT_EQ(text->GetCharIndexAtPos(beside, 1, 1), -1);
  EXPECT_EQ(text->GetCharIndexAtPos(beside, 5, 5), q + 1);
  QndCore_FloatPoint nowhere = {500, 100};
  EXPECT_EQ(text->GetCharIndexAtPos(nowhere, 10, 10), -1);
  // Font size and origin of a character.
  float size = 0;
  QndCore_FloatPoint origin;
  ASSERT_EQ(text->GetCharPos(q, &size, &origin), 1);
  EXPECT_NEAR(size, 12, 0.01);
  EXPECT_NEAR(origin.y, 680, 0.01);
  // Outside the characters nothing is given.
  EXPECT_EQ(text->GetUnicode(-1), 0);
  EXPECT_EQ(text->GetCharBox(text->CountChars(), &box), 0);
  EXPECT_STREQ(text->GetText(text->CountChars(), 5), L"");
}
