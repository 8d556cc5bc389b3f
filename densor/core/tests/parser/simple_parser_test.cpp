// The word scanner over small texts held in memory.
#include "fpdfapi/parser/cpdf_simple_parser.h"
#include "parser_test_util.h"

using namespace parser_test;

namespace {

// Each case scans one word from the start of its text and checks the kind and bytes that ScanWord
// reports. "12a" is expected as text rather than a number, a leading comment is skipped to reach
// "5", and a name with nothing after it ("/Name") is expected to report EOF with an empty word.
TEST(SimpleParser, WordTypes) {
  struct {
    const char* text;
    const char* word;
    int type;
  } cases[] = {
      {"12.5 x", "12.5", PDFWORD_NUMBER}, {"12a", "12a", PDFWORD_TEXT},    {" Tf\n", "Tf", PDFWORD_TEXT},
      {"/Helv 12", "/Helv", PDFWORD_NAME}, {"<<x", "<<", PDFWORD_DELIMITER}, {"[1", "[", PDFWORD_DELIMITER},
      {"% note\n5", "5", PDFWORD_NUMBER}, {"", "", PDFWORD_EOF},          {"/Name", "", PDFWORD_EOF},
  };
  for (const auto& c : cases) {
    CPDF_SimpleParser parser{CFX_ByteStringView(c.text)};
    // start can stay null when no word is found, so the comparison below substitutes an empty
    // literal before building the string from start and size.
    FX_LPCBYTE start = nullptr;
    FX_DWORD size = 0;
    int type = -1;
    parser.ScanWord(start, size, type);
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start ? start : FX_LPCBYTE("")), size), c.word) << c.text;
  }
}

TEST(SimpleParser, StringsComeBackWhole) {
  // Literal strings come back whole, with their nested and escaped parentheses intact. Hex strings
  // keep their angle brackets, and the end of input gives an empty word.
  CPDF_SimpleParser parser{CFX_ByteStringView("(a (b\\) c) d) <41 42> [/N]")};
  EXPECT_EQ(Std(parser.GetWord()), "(a (b\\) c) d)");
  EXPECT_EQ(Std(parser.GetWord()), "<41 42>");
  EXPECT_EQ(Std(parser.GetWord()), "[");
  EXPECT_EQ(Std(parser.GetWord()), "/N");
  EXPECT_EQ(Std(parser.GetWord()), "]");
  EXPECT_EQ(Std(parser.GetWord()), "");
}

TEST(SimpleParser, FindTagParamStepsBackToTheOperands) {
  CPDF_SimpleParser parser{CFX_ByteStringView("/Helv 12 Tf 0 g")};
  // FindTagParam with a count of 2 leaves the parser at the second word before "Tf", so the next
  // two GetWord calls return the operands in order.
  ASSERT_TRUE(parser.FindTagParam("Tf", 2));
  EXPECT_EQ(Std(parser.GetWord()), "/Helv");
  EXPECT_EQ(Std(parser.GetWord()), "12");

  // With only one operand before the tag the search fails, and the parser is expected to be left
  // at the end of the text.
  CPDF_SimpleParser tooFew{CFX_ByteStringView("12 Tf 0 g")};
  EXPECT_FALSE(tooFew.FindTagParam("Tf", 2));
  EXPECT_EQ(Std(tooFew.GetWord()), "");

  // The first "Tf" has no operands before it, so it is passed over and the second one's operands
  // are found.
  CPDF_SimpleParser later{CFX_ByteStringView("Tf /F1 9 Tf")};
  ASSERT_TRUE(later.FindTagParam("Tf", 2));
  EXPECT_EQ(Std(later.GetWord()), "/F1");
}

}  // namespace
