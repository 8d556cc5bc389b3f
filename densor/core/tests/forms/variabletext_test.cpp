// Variable text: line breaking of Latin and CJK text, alignment, comb cells, automatic font size,
// places and indexes, the iterator's moves, editing and caret search, over a provider with fixed
// widths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "fpdfapi/forms/cpdf_variabletext.h"

namespace {

// Every character is 500 thousandths wide except the space (250) and CJK characters (1000);
// ascent 800, descent -200; characters in "~" have no font.
class FixedProvider : public CPDF_TextProvider {
 public:
  int GetCharWidth(int nFontIndex, FX_WCHAR word, int) override {
    if (nFontIndex < 0)
      return 0;
    if (word == ' ')
      return 250;
    return PDFVT_IsCJKChar(word) ? 1000 : 500;
  }
  int GetTypeAscent(int) override { return 800; }
  int GetTypeDescent(int) override { return -200; }
  int GetWordFontIndex(FX_WCHAR word, int, int) override { return word == '~' ? -1 : 0; }
  FX_BOOL IsLatinWord(FX_WCHAR) override { return FALSE; }
  int GetDefaultFontIndex() override { return 0; }
};

struct TextOptions {
  FX_FLOAT width = 1000;
  FX_FLOAT height = 100;
  FX_FLOAT fontSize = 10;
  bool wrap = false;
  bool multiLine = false;
  int alignment = 0;
  int comb = 0;
  int limit = 0;
  bool autoSize = false;
};

class VariableText : public ::testing::Test {
 protected:
  void Make(const std::u16string& text, const TextOptions& o = TextOptions()) {
    m_vt.reset(new CPDF_VariableText);
    m_vt->SetProvider(&m_provider);
    m_vt->SetLayoutRect(CFX_FloatRect(100, 500, 100 + o.width, 500 + o.height));
    m_vt->SetAlignment(o.alignment);
    m_vt->SetFontSize(o.fontSize);
    m_vt->SetWordWrap(o.wrap);
    m_vt->SetMultiLine(o.multiLine);
    m_vt->SetCombCells(o.comb);
    m_vt->SetLimitChar(o.limit);
    m_vt->SetAutoFontSize(o.autoSize);
    m_vt->Initialize();
    m_vt->SetText(text.c_str());
    m_vt->RearrangeAll();
  }

  // Each line's characters, lines of one section joined by "|", sections by "/".
  std::string Lines() const {
    std::string out;
    for (int s = 0; s < m_vt->GetSectionCount(); s++) {
      CPDF_TextSection* pSection = m_vt->GetSection(s);
      if (s)
        out += "/";
      for (int l = 0; l < pSection->m_LineArray.GetSize(); l++) {
        if (l)
          out += "|";
        const CPDF_TextLineInfo& info = pSection->m_LineArray.GetAt(l)->m_LineInfo;
        for (int w = info.nBeginWordIndex; w >= 0 && w <= info.nEndWordIndex; w++)
          out += Narrow(pSection->GetWord(w)->Word);
      }
    }
    return out;
  }
  static std::string Narrow(FX_WCHAR ch) { return ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "#"; }

  // Page x of every character in text order.
  std::vector<FX_FLOAT> WordXs() {
    std::vector<FX_FLOAT> xs;
    CPDF_TextIterator* it = m_vt->GetIterator();
    it->SetAtIndex(0);
    while (it->NextWord()) {
      CPDF_TextWordRecord word;
      if (it->GetWord(word))
        xs.push_back(word.ptWordX);
    }
    return xs;
  }

  FixedProvider m_provider;
  std::unique_ptr<CPDF_VariableText> m_vt;
};

struct BreakCase {
  const char* name;
  std::u16string text;
  FX_FLOAT width;
  const char* lines;
};

TEST_F(VariableText, LineBreaking) {
  // At size 10 a letter advances 5, a space 2.5 and a CJK character 10.
  const BreakCase cases[] = {
      {"the second word moves down whole; the space stays", u"ab cd", 17.5f, "ab |cd"},
      {"a Latin run wider than the line is cut between characters", u"abcdef", 12, "ab|cd|ef"},
      {"digits and letters form one run", u"a1 b2c3", 20, "a1 |b2c3"},
      {"CJK wraps between any two characters", u"\u4e00\u4e8c\u4e09\u56db", 25, "##|##"},
      {"an opening bracket goes down with what follows", u"ab (cd", 18, "ab |(cd"},
      {"a comma stays with the character before it", u"\u4e00\u4e8c,", 20, "#|#,"},
      {"the ideographic full stop stays too", u"\u4e00\u4e8c\u3002", 20, "#|##"},
      {"a single character wider than the line stands alone", u"\u4e00\u4e8c", 4, "#|#"},
      {"a prefix symbol starts a unit after CJK", u"\u4e00\u4e8c$5", 25, "##|$5"},
      {"without a width limit nothing wraps", u"ab cd", 0, "ab cd"},
  };
  for (const BreakCase& c : cases) {
    TextOptions o;
    o.wrap = true;
    o.multiLine = true;
    o.width = c.width;
    Make(c.text, o);
    EXPECT_EQ(Lines(), c.lines) << c.name;
  }
}

TEST_F(VariableText, LineBreakingRules) {
  struct {
    FX_DWORD prev, curr;
    FX_BOOL expected;
  } cases[] = {
      {'a', 'b', FALSE},       {'a', '1', FALSE},       {'a', ' ', FALSE},       {' ', 'a', TRUE},
      {'a', ',', FALSE},       {',', 'a', FALSE},       {'.', 0x4e00, FALSE},    {';', 'a', TRUE},
      {'$', 0x4e00, FALSE},    {0x4e00, '$', TRUE},     {0x4e00, 0x4e8c, TRUE},  {'a', 0x4e00, TRUE},
      {0xAC00, 'a', TRUE},     {0x3002, 0x4e00, TRUE},  {0x4e00, 0x3002, FALSE}, {0xC0, 0x100, FALSE},
      {'-', 'a', FALSE},       {0x2116, 0x4e00, FALSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PDFVT_CanBreakBetween(c.prev, c.curr), c.expected) << std::hex << c.prev << " " << c.curr;
}

TEST_F(VariableText, AlignmentPlacesLines) {
  // "ab" is 10 wide in a 100-wide rectangle starting at x 100.
  struct {
    int alignment;
    FX_FLOAT firstX;
  } cases[] = {{0, 100}, {1, 145}, {2, 190}, {5, 100}};
  for (const auto& c : cases) {
    TextOptions o;
    o.width = 100;
    o.alignment = c.alignment;
    Make(u"ab", o);
    std::vector<FX_FLOAT> xs = WordXs();
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_FLOAT_EQ(xs[0], c.firstX) << c.alignment;
    EXPECT_FLOAT_EQ(xs[1], c.firstX + 5) << c.alignment;
  }
  // Centred lines of different widths each centre on their own.
  TextOptions o;
  o.width = 20;
  o.wrap = true;
  o.multiLine = true;
  o.alignment = 1;
  Make(u"abc de", o);
  EXPECT_EQ(Lines(), "abc |de");
  std::vector<FX_FLOAT> xs = WordXs();
  ASSERT_EQ(xs.size(), 6u);
  EXPECT_FLOAT_EQ(xs[0], 100 + (20 - 17.5f) / 2);
  EXPECT_FLOAT_EQ(xs[4], 100 + (20 - 10.0f) / 2);
}

TEST_F(VariableText, LinesStackDownFromTheTop) {
  TextOptions o;
  o.multiLine = true;
  Make(u"ab\ncd", o);
  CPDF_TextIterator* it = m_vt->GetIterator();
  it->SetAt(CPDF_TextPlace(0, 0, -1));
  CPDF_TextLineRecord line;
  ASSERT_TRUE(it->GetLine(line));
  EXPECT_FLOAT_EQ(line.ptLineY, 600 - 8);  // top 600, ascent 8 at size 10
  ASSERT_TRUE(it->NextLine());
  ASSERT_TRUE(it->GetLine(line));
  EXPECT_FLOAT_EQ(line.ptLineY, 600 - 10 - 8);
  EXPECT_FALSE(it->NextLine());
  CFX_FloatRect rc = m_vt->GetContentRect();
  EXPECT_FLOAT_EQ(rc.top, 600);
  EXPECT_FLOAT_EQ(rc.bottom, 580);
  EXPECT_FLOAT_EQ(rc.left, 100);
  EXPECT_FLOAT_EQ(rc.right, 110);
}

TEST_F(VariableText, CombCentresEachCharacterInItsCell) {
  struct {
    int alignment;
    int firstCell;
  } cases[] = {{0, 0}, {1, 3}, {2, 6}};
  for (const auto& c : cases) {
    TextOptions o;
    o.width = 100;
    o.comb = 10;
    o.alignment = c.alignment;
    Make(u"abcd", o);
    std::vector<FX_FLOAT> xs = WordXs();
    ASSERT_EQ(xs.size(), 4u);
    for (int i = 0; i < 4; i++)
      EXPECT_FLOAT_EQ(xs[i], 100 + 10 * (c.firstCell + i + 0.5f) - 2.5f) << c.alignment << " " << i;
  }
  // The cell count limits the text.
  TextOptions o;
  o.comb = 3;
  Make(u"abcdef", o);
  EXPECT_EQ(Lines(), "abc");
}

TEST_F(VariableText, AutomaticFontSize) {
  // "abc" is 1.5 times the size wide and exactly the size tall.
  struct {
    const char* name;
    FX_FLOAT width, height;
    bool multiLine;
    FX_FLOAT expected;
  } cases[] = {
      {"height decides", 100, 30, false, 30},      {"width decides", 100, 1000, false, 60},
      {"everything fits: the largest", 1000, 1000, false, 144}, {"multi-line stops at 12", 1000, 1000, true, 12},
      {"nothing fits: the smallest", 100, 1, false, 4},          {"no width: 0", 0, 100, false, 0},
  };
  for (const auto& c : cases) {
    TextOptions o;
    o.width = c.width;
    o.height = c.height;
    o.multiLine = c.multiLine;
    o.autoSize = true;
    Make(u"abc", o);
    EXPECT_FLOAT_EQ(m_vt->GetFontSize(), c.expected) << c.name;
  }
}

TEST_F(VariableText, TextLimitsAndLineBreaks) {
  struct {
    const char* name;
    std::u16string text;
    bool multiLine;
    int limit;
    const char* lines;
    int total;
  } cases[] = {
      {"single-line drops line breaks", u"ab\r\ncd", false, 0, "abcd", 4},
      {"single-line counts each dropped break", u"ab\r\ncd", false, 5, "abc", 3},
      {"multi-line counts the pair once", u"ab\r\ncd", true, 5, "ab/cd", 5},
      {"a lone line feed, then a carriage return", u"a\nb\rc", true, 0, "a/b/c", 5},
      {"the limit keeps the first characters", u"abcdef", false, 3, "abc", 3},
      {"a break counts as a character", u"a\nbc", true, 3, "a/b", 3},
      {"a tab becomes a space", u"a\tb", false, 0, "a b", 3},
  };
  for (const auto& c : cases) {
    TextOptions o;
    o.multiLine = c.multiLine;
    o.limit = c.limit;
    Make(c.text, o);
    EXPECT_EQ(Lines(), c.lines) << c.name;
    EXPECT_EQ(m_vt->GetTotalWords(), c.total) << c.name;
  }
}

TEST_F(VariableText, PlacesAndIndexes) {
  TextOptions o;
  o.multiLine = true;
  o.wrap = true;
  o.width = 12;
  Make(u"abcd\nef", o);
  ASSERT_EQ(Lines(), "ab|cd/ef");
  EXPECT_EQ(m_vt->PlaceToIndex(CPDF_TextPlace(0, 0, -1)), 0);
  EXPECT_EQ(m_vt->PlaceToIndex(CPDF_TextPlace(0, 0, 0)), 1);
  EXPECT_EQ(m_vt->PlaceToIndex(CPDF_TextPlace(1, 0, -1)), 5);
  EXPECT_EQ(m_vt->PlaceToIndex(CPDF_TextPlace(1, 0, 1)), 7);
  EXPECT_TRUE(m_vt->IndexToPlace(m_vt->GetTotalWords()) == m_vt->GetEndPlace());
  EXPECT_TRUE(m_vt->IndexToPlace(3) == CPDF_TextPlace(0, 1, 2));
  EXPECT_TRUE(m_vt->GetEndPlace() == CPDF_TextPlace(1, 0, 1));
  // A line head after the first line stands for the end of the line before.
  EXPECT_TRUE(m_vt->AdjustLineHead(CPDF_TextPlace(0, 1, -1), TRUE) == CPDF_TextPlace(0, 0, 1));
  EXPECT_TRUE(m_vt->AdjustLineHead(CPDF_TextPlace(0, 1, -1), FALSE) == CPDF_TextPlace(0, 1, 2));
  CPDF_TextPlace p(0, 0, 3);
  m_vt->UpdatePlace(p);
  EXPECT_TRUE(p == CPDF_TextPlace(0, 1, 3));
}

TEST_F(VariableText, CaretMoves) {
  TextOptions o;
  o.multiLine = true;
  o.wrap = true;
  o.width = 12;
  Make(u"abcd\nef", o);
  CPDF_TextIterator* it = m_vt->GetIterator();
  // By character: every place of the text once, forwards and backwards.
  std::vector<std::string> forward;
  it->SetAt(m_vt->GetBeginPlace());
  do {
    CPDF_TextPlace p = it->GetAt();
    forward.push_back(std::to_string(p.nSecIndex) + std::to_string(p.nLineIndex) + std::to_string(p.nWordIndex));
  } while (it->NextWord());
  EXPECT_EQ(forward, (std::vector<std::string>{"00-1", "000", "001", "01-1", "012", "013", "10-1", "100", "101"}));
  size_t back = forward.size() - 1;
  while (it->PrevWord())
    back--;
  EXPECT_EQ(back, 0u);
  // By line and by paragraph.
  it->SetAt(CPDF_TextPlace(0, 0, 1));
  ASSERT_TRUE(it->NextLine());
  EXPECT_TRUE(it->GetAt() == CPDF_TextPlace(0, 1, -1));
  ASSERT_TRUE(it->NextLine());
  EXPECT_TRUE(it->GetAt() == CPDF_TextPlace(1, 0, -1));
  EXPECT_FALSE(it->NextLine());
  ASSERT_TRUE(it->PrevLine());
  EXPECT_TRUE(it->GetAt() == CPDF_TextPlace(0, 1, -1));
  EXPECT_FALSE(it->NextSection() && it->NextSection());
  EXPECT_TRUE(it->PrevSection());
  EXPECT_TRUE(it->GetAt() == CPDF_TextPlace(0, 0, -1));
  EXPECT_FALSE(it->PrevSection());
  // Up and down keep the x: the caret after "c" (x 105) goes up to after "a" and back.
  CPDF_TextPlace up = m_vt->GetUpPlace(CPDF_TextPlace(0, 1, 2), 105, 0);
  EXPECT_TRUE(up == CPDF_TextPlace(0, 0, 0));
  EXPECT_TRUE(m_vt->GetDownPlace(up, 105, 0) == CPDF_TextPlace(0, 1, 2));
  EXPECT_TRUE(m_vt->GetDownPlace(CPDF_TextPlace(0, 1, 3), 200, 0) == CPDF_TextPlace(1, 0, 1));
  EXPECT_TRUE(m_vt->GetUpPlace(CPDF_TextPlace(0, 0, 1), 200, 0) == CPDF_TextPlace(0, 0, 1));
  EXPECT_TRUE(m_vt->GetDownPlace(CPDF_TextPlace(1, 0, 0), 0, 0) == CPDF_TextPlace(1, 0, 0));
  // By page: points above and below the text give its ends.
  EXPECT_TRUE(m_vt->SearchPlace(105, 1000) == m_vt->GetBeginPlace());
  EXPECT_TRUE(m_vt->SearchPlace(105, -1000) == m_vt->GetEndPlace());
}

TEST_F(VariableText, SearchPlaceFindsTheNearestGap) {
  TextOptions o;
  Make(u"abcd", o);
  // Characters at 100, 105, 110, 115; the baseline at 592.
  struct {
    FX_FLOAT x;
    int word;
  } cases[] = {{90, -1}, {102, -1}, {103, 0}, {111, 1}, {113, 2}, {130, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(m_vt->SearchPlace(c.x, 595).nWordIndex, c.word) << c.x;
}

TEST_F(VariableText, Editing) {
  TextOptions o;
  o.multiLine = true;
  Make(u"abcdef\nxyz", o);
  ASSERT_EQ(Lines(), "abcdef/xyz");

  // Splitting after the third character.
  CPDF_TextPlace p = m_vt->InsertSection(CPDF_TextPlace(0, 0, 2));
  EXPECT_TRUE(p == CPDF_TextPlace(1, 0, -1));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "abc/def/xyz");

  // A range over two sections that ends inside the second joins the rest to the first.
  p = m_vt->DeleteWords(CPDF_TextRange(CPDF_TextPlace(0, 0, 0), CPDF_TextPlace(1, 0, 1)));
  EXPECT_TRUE(p == CPDF_TextPlace(0, 0, 0));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "af/xyz");

  // Backspace at the head of a section joins it to the one before; at the text's head nothing.
  p = m_vt->BackspaceWord(CPDF_TextPlace(1, 0, -1));
  EXPECT_TRUE(p == CPDF_TextPlace(0, 0, 1));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "afxyz");
  p = m_vt->BackspaceWord(m_vt->GetBeginPlace());
  EXPECT_TRUE(p == m_vt->GetBeginPlace());
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "afxyz");

  // Delete removes the character after the place, backspace the one at it.
  m_vt->DeleteWord(CPDF_TextPlace(0, 0, 0));
  m_vt->BackspaceWord(CPDF_TextPlace(0, 0, 2));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "axz");

  // Text with a break goes in as a new section; the place ends after the last character.
  p = m_vt->InsertText(CPDF_TextPlace(0, 0, 0), u"12\n3");
  EXPECT_TRUE(p == CPDF_TextPlace(1, 0, 0));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "a12/3xz");

  // Deleting a range that ends at its section's end removes that section.
  m_vt->DeleteWords(CPDF_TextRange(CPDF_TextPlace(0, 0, 2), CPDF_TextPlace(1, 0, 2)));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "a12");
}

TEST_F(VariableText, EditingLimits) {
  TextOptions o;
  Make(u"abc", o);
  // Single-line: no sections are split off, and text stops at a line feed.
  CPDF_TextPlace p(0, 0, 1);
  EXPECT_TRUE(m_vt->InsertSection(p) == p);
  EXPECT_EQ(m_vt->GetSectionCount(), 1);
  p = m_vt->InsertText(CPDF_TextPlace(0, 0, 2), u"de\nfg");
  EXPECT_TRUE(p == CPDF_TextPlace(0, 0, 4));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "abcde");
  // The only section is never removed.
  m_vt->DeleteWords(CPDF_TextRange(m_vt->GetBeginPlace(), m_vt->GetEndPlace()));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "");
  EXPECT_EQ(m_vt->GetSectionCount(), 1);
  m_vt->BackspaceWord(m_vt->GetBeginPlace());
  EXPECT_EQ(m_vt->GetSectionCount(), 1);
  // The limit stops insertion.
  TextOptions limited;
  limited.limit = 2;
  Make(u"a", limited);
  p = m_vt->InsertText(CPDF_TextPlace(0, 0, 0), u"bcd");
  EXPECT_TRUE(p == CPDF_TextPlace(0, 0, 1));
  m_vt->RearrangeAll();
  EXPECT_EQ(Lines(), "ab");
}

TEST_F(VariableText, WithoutProviderOrFontEverythingMeasuresZero) {
  CPDF_VariableText vt;
  vt.SetLayoutRect(CFX_FloatRect(0, 0, 50, 20));
  vt.SetFontSize(12);
  vt.Initialize();
  vt.SetText(u"ab");
  vt.RearrangeAll();
  CPDF_TextWordRecord word;
  CPDF_TextIterator* it = vt.GetIterator();
  it->SetAtIndex(0);
  ASSERT_TRUE(it->NextWord());
  ASSERT_TRUE(it->GetWord(word));
  EXPECT_EQ(word.nFontIndex, -1);
  EXPECT_EQ(word.fWidth, 0);
  // A character no font has takes no room.
  TextOptions o;
  Make(u"a~b", o);
  std::vector<FX_FLOAT> xs = WordXs();
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_FLOAT_EQ(xs[1], xs[2]);
}

TEST_F(VariableText, AbsurdSettingsStayBounded) {
  TextOptions o;
  o.comb = 2000000000;
  o.fontSize = 1e30f;
  o.width = 1e-30f;
  Make(std::u16string(2000, u'a'), o);
  EXPECT_EQ(m_vt->GetTotalWords(), 2000);
  TextOptions wrap;
  wrap.wrap = true;
  wrap.multiLine = true;
  wrap.width = 0.5f;
  wrap.autoSize = true;
  Make(std::u16string(5000, u'\u4e00'), wrap);
  EXPECT_FLOAT_EQ(m_vt->GetFontSize(), 4);
  EXPECT_EQ(m_vt->GetSection(0)->m_LineArray.GetSize(), 5000);
  // Many paragraphs under a large limit take time in proportion to the text: about a tenth of a
  // second here, where counting the paragraphs for every character takes over a minute.
  TextOptions paragraphs;
  paragraphs.multiLine = true;
  paragraphs.limit = 1 << 30;
  std::u16string text;
  for (int i = 0; i < 200000; i++)
    text += u"a\n";
  tolmark::test::CpuTimer timer;
  Make(text, paragraphs);
  EXPECT_EQ(m_vt->GetSectionCount(), 200001);
  EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(2));
}

}  // namespace
