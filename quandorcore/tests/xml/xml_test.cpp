// The core's XML elements: parsing, the element tree, attributes, output, ownership, damaged
// input, and concurrent readers of one tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qndcore/QndCore.h"

namespace {

// Tests the core's XML element interface through a gtest fixture that loads the core before each
// test and unloads it after, because the factories return null without it. The tests parse text
// into a tree, walk children by index, and read typed attributes with a size query followed by a
// fill call. They also build an element and write it out, move a parsed root under another
// element, and read one tree from four threads at once. Release on an element inside a tree does
// nothing, so each test releases only the roots it holds.
class Xml : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
  static IQndCore_XmlElement* Parse(const std::string& text) {
    // The length is passed explicitly, so the text needs no terminator and may contain zero bytes.
    return DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()));
  }
  static std::wstring Attr(IQndCore_XmlElement* e, const char* name) {
    int n = e->GetAttrString(name, nullptr, 0);
    if (n == 0) return L"<none>";
    std::vector<wchar_t> buf(static_cast<size_t>(n));
    EXPECT_EQ(e->GetAttrString(name, buf.data(), n), n);
    return std::wstring(buf.data());
  }
  static std::string Output(IQndCore_XmlElement* e) {
    // A null buffer returns the full output size, whatever count is given; the second call then
    // fills exactly that many bytes.
    int n = e->OutputToBuffer(nullptr, -1);
    std::string s(static_cast<size_t>(n), '\0');
    EXPECT_EQ(e->OutputToBuffer(&s[0], n), n);
    return s;
  }
};

TEST_F(Xml, ParsesTheTreeAndItsAttributes) {
  // Not zero-terminated: the length bounds the text.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Lang><Quandor><Strings>"
      "<S id=\"306\" text=\"\xE7\xBC\x96\xE8\xBE\x91\"/><S id=\"7\" text=\"a &amp; b\" n=\" 42\" f=\"1.5\" bad=\"x\"/>"
      "</Strings><!-- note --><Dialogs/></Quandor></Lang>TRAILING";
  // Cutting 8 bytes drops "TRAILING", so the parser sees the text up to the closing tag and
  // nothing after it.
  IQndCore_XmlElement* root = DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size() - 8));
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetTagName(), "Lang");
  ASSERT_EQ(root->CountChildren(), 1);
  IQndCore_XmlElement* section = root->GetChild(0);
  ASSERT_EQ(section->CountChildren(), 2);  // comments are not elements
  IQndCore_XmlElement* strings = section->GetChild(0);
  // An index equal to the count, or a negative one, gives null rather than failing.
  EXPECT_EQ(section->GetChild(2), nullptr);
  EXPECT_EQ(section->GetChild(-1), nullptr);
  // The UTF-8 bytes of the attribute come back as two wide characters.
  EXPECT_EQ(Attr(strings->GetChild(0), "text"), L"\x7F16\x8F91");
  IQndCore_XmlElement* s7 = strings->GetChild(1);
  // The entity &amp; is unescaped on reading.
  EXPECT_EQ(Attr(s7, "text"), L"a & b");
  EXPECT_EQ(Attr(s7, "missing"), L"<none>");
  int n = 0;
  float f = 0;
  // A leading space before the digits still converts.
  EXPECT_TRUE(s7->GetAttrInt("n", &n));
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(s7->GetAttrFloat("f", &f));
  EXPECT_FLOAT_EQ(f, 1.5f);
  n = -7;
  // A failed conversion returns false and leaves the output variable as it was.
  EXPECT_FALSE(s7->GetAttrInt("bad", &n));
  EXPECT_EQ(n, -7);
  // A buffer too small is left alone; the size is still reported.
  wchar_t small[3] = {L'q', L'q', L'q'};
  // Six is five characters plus the terminator, which is more than the 3 offered.
  EXPECT_EQ(s7->GetAttrString("text", small, 3), 6);
  EXPECT_EQ(small[0], L'q');
  s7->Release();  // an element inside a tree: nothing happens
  EXPECT_EQ(strings->CountChildren(), 2);
  // Releasing the root frees the whole tree, including s7.
  root->Release();
}

TEST_F(Xml, DamagedOrUnusableTextGivesNoTree) {
  struct Case {
    std::string text;
    bool parses;
  };
  std::string deep, tooDeep;
  // 256 nested elements are accepted and 300 are rejected, so the depth limit lies between them.
  for (int i = 0; i < 256; ++i) deep += "<a>";
  for (int i = 0; i < 256; ++i) deep += "</a>";
  for (int i = 0; i < 300; ++i) tooDeep += "<a>";
  for (int i = 0; i < 300; ++i) tooDeep += "</a>";
  const Case cases[] = {
      {"<a><b></a>", false},              // mismatched tags
      {"plain text", false},              // no element
      {"<!-- only a comment -->", false},  // no element
      {std::string("\x9a\x13\xff\x00\x7f", 5), false},  // bytes that are not XML
      {deep, true},                       // nesting at the limit
      {tooDeep, false},                   // nesting beyond it
      {"\xEF\xBB\xBF<r x='1'/>", true},   // byte-order mark
  };
  for (const Case& c : cases) {
    IQndCore_XmlElement* e = Parse(c.text);
    // The first 20 bytes identify the failing case in the message.
    EXPECT_EQ(e != nullptr, c.parses) << c.text.substr(0, 20);
    if (e) e->Release();
  }
  // A null buffer and zero or negative lengths give no tree.
  EXPECT_EQ(DERIR_ParseXmlFromBuf(nullptr, 10), nullptr);
  EXPECT_EQ(DERIR_ParseXmlFromBuf("<a/>", 0), nullptr);
  EXPECT_EQ(DERIR_ParseXmlFromBuf("<a/>", -4), nullptr);
}

TEST_F(Xml, BuildsWritesAndReadsBack) {
  IQndCore_XmlElement* root = DERIR_NewXmlElement("Watermark", "Watermark");
  ASSERT_NE(root, nullptr);
  root->SetAttrInt("Type", 0);
  root->SetAttrString("Text", L"\x00C9t\x00E9 <&> \"q\"");
  root->SetAttrFloat("Opacity", 0.25f);
  root->SetAttrInt("Type", 3);  // set twice: stored once, at its first place
  std::string out = Output(root);
  // Overwriting "Type" keeps its place before "Text" and leaves no trace of the old value.
  EXPECT_LT(out.find("Type=\"3\""), out.find("Text="));
  EXPECT_EQ(out.find("Type=\"0\""), std::string::npos);
  EXPECT_EQ(root->OutputToBuffer(nullptr, 5), static_cast<int>(out.size()));
  char part[5];
  // With a buffer, at most the given count is written, and that count is returned.
  EXPECT_EQ(root->OutputToBuffer(part, 5), 5);

  // Reparsing the written text checks that it round-trips.
  IQndCore_XmlElement* back = Parse(out);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetTagName(), "Watermark");
  EXPECT_EQ(Attr(back, "Text"), L"\x00C9t\x00E9 <&> \"q\"");
  float f = 0;
  EXPECT_TRUE(back->GetAttrFloat("Opacity", &f));
  EXPECT_FLOAT_EQ(f, 0.25f);
  back->Release();
  root->Release();
}

TEST_F(Xml, AddChildTakesOverARoot) {
  IQndCore_XmlElement* root = DERIR_NewXmlElement("", "Annots");
  IQndCore_XmlElement* child = Parse("<Annot a='1'><Popup/></Annot>");
  ASSERT_NE(child, nullptr);
  // After this call root owns the parsed tree, so only root is released at the end.
  EXPECT_TRUE(root->AddChild(child));  // child is now part of root's tree
  ASSERT_EQ(root->CountChildren(), 1);
  IQndCore_XmlElement* added = root->GetChild(0);
  EXPECT_STREQ(added->GetTagName(), "Annot");
  EXPECT_EQ(added->CountChildren(), 1);
  EXPECT_FALSE(root->AddChild(added));  // inside a tree already
  EXPECT_FALSE(added->AddChild(root));  // its own root
  // A null child is refused.
  EXPECT_FALSE(root->AddChild(nullptr));
  // The single-quoted attribute of the input is written with double quotes.
  EXPECT_NE(Output(root).find("<Annots><Annot a=\"1\"><Popup/></Annot></Annots>"), std::string::npos);
  root->Release();
}

TEST_F(Xml, SeveralThreadsReadOneTree) {
  std::string text = "<r>";
  // 200 children whose "text" attribute is "t" followed by the index, checked by each thread.
  for (int i = 0; i < 200; ++i) text += "<i id=\"" + std::to_string(i) + "\" text=\"t" + std::to_string(i) + "\"/>";
  text += "</r>";
  IQndCore_XmlElement* root = Parse(text);
  ASSERT_NE(root, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the counts need no lock.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < root->CountChildren(); ++i) {
          wchar_t buf[16];
          // 16 wide characters hold "t199" and its terminator.
          root->GetChild(i)->GetAttrString("text", buf, 16);
          if (std::wstring(buf) != L"t" + std::to_wstring(i)) ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  root->Release();
}

// No fixture here: the factories return null before the core is loaded and again after it is
// unloaded.
TEST(XmlCallOrder, FactoriesNeedTheLoadedCore) {
  EXPECT_EQ(DERIR_NewXmlElement("", "a"), nullptr);
  EXPECT_EQ(DERIR_ParseXmlFromBuf("<a/>", 4), nullptr);
  ASSERT_NE(PDF_LoadSDK(), 0);
  IQndCore_XmlElement* e = DERIR_NewXmlElement("", "a");
  ASSERT_NE(e, nullptr);
  e->Release();
  PDF_UnLoadSDK();
  EXPECT_EQ(DERIR_NewXmlElement("", "a"), nullptr);
}

}  // namespace
