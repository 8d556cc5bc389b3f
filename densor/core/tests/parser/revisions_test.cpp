// Files whose revisions or cross-reference entries disagree with their text: an object number an
// update reuses, entries that place another object, and objects whose stored bytes are no clean
// copy of them. What other readers show of such a file is what the document must show.
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "parser_test_util.h"
#include "pdf_revisions.h"

using namespace parser_test;

namespace {

std::string Obj(int num, const std::string& body) {
  return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

const std::string kOnePage = "%PDF-1.7\n" + Obj(1, "<</Type/Catalog/Pages 2 0 R>>") +
                             Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") +
                             Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");

// Where the text of data defines each object last (a header at the start of a line).
std::map<int, size_t> Offsets(const std::string& data) {
  std::map<int, size_t> at;
  for (size_t pos = 0; pos < data.size();) {
    const size_t space = data.find(' ', pos);
    if (pos > 0 && isdigit(static_cast<unsigned char>(data[pos])) && space != std::string::npos &&
        data.compare(space, 7, " 0 obj\n") == 0)
      at[std::stoi(data.substr(pos, space - pos))] = pos;
    const size_t eol = data.find('\n', pos);
    pos = eol == std::string::npos ? data.size() : eol + 1;
  }
  return at;
}

// data, a table over objects 0 to size - 1 where data defines them (moved says otherwise) and its
// trailer; *pAt (when given) receives the table's offset.
std::string WithTable(const std::string& data, int size, const std::string& trailer,
                      const std::map<int, size_t>& moved = {}, size_t* pAt = nullptr) {
  std::map<int, size_t> at = Offsets(data);
  for (const auto& m : moved)
    at[m.first] = m.second;
  std::string out = data + "xref\n0 " + std::to_string(size) + "\n";
  for (int n = 0; n < size; n++) {
    char entry[32];
    if (at.count(n) && n > 0)
      snprintf(entry, sizeof(entry), "%010zu 00000 n \n", at[n]);
    else
      snprintf(entry, sizeof(entry), "%010d %05d f \n", 0, n == 0 ? 65535 : 0);
    out += entry;
  }
  if (pAt)
    *pAt = data.size();
  return out + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(data.size()) + "\n%%EOF\n";
}

// data and cross-reference stream num over the listed objects (W [1 4 1]), itself included;
// *pAt receives its offset.
std::string WithXRefStream(const std::string& data, int num, std::initializer_list<int> objects,
                           const std::string& extra, size_t* pAt) {
  std::map<int, size_t> at = Offsets(data);
  at[num] = data.size();
  std::string entries, index;
  for (int n : objects) {
    const size_t offset = at.at(n);
    entries += std::string(1, '\1') + static_cast<char>(offset >> 24) + static_cast<char>(offset >> 16) +
               static_cast<char>(offset >> 8) + static_cast<char>(offset) + std::string(1, '\0');
    index += std::to_string(n) + " 1 ";
  }
  *pAt = data.size();
  return data +
         Obj(num, "<</Type/XRef/W[1 4 1]/Index[" + index + "]" + extra + "/Length " + std::to_string(entries.size()) +
                      ">>\nstream\n" + entries + "\nendstream") +
         "startxref\n" + std::to_string(data.size()) + "\n%%EOF\n";
}

struct Opened {
  CPDF_Parser parser;
  FX_DWORD result;
  explicit Opened(const std::string& bytes) {
    SetUpCodecs();
    result = parser.StartParse(MemoryFile(bytes), FALSE, TRUE);
  }
  std::string text(FX_DWORD n) { return Canon(parser.GetDocument()->GetIndirectObject(n)); }
  // The stored bytes, or "(none)".
  std::string raw(FX_DWORD n) {
    FX_LPBYTE pBuf = nullptr;
    FX_DWORD size = 0;
    if (!parser.GetIndirectBinary(n, pBuf, size))
      return "(none)";
    std::string out(reinterpret_cast<char*>(pBuf), size);
    FX_Free(pBuf);
    return out;
  }
};

// Revision 1 keeps its cross-reference stream as object 5; revision 2 gives number 5 to a new
// object (a font, say) and writes its own cross-reference stream 6.
TEST(Revisions, NumberOfAnOldCrossReferenceStreamReused) {
  size_t first = 0, second = 0;
  std::string data =
      WithXRefStream(kOnePage + Obj(4, "<</Kind/Four>>"), 5, {1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R", &first);
  data += Obj(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>") +
          Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>>>>>");
  data = WithXRefStream(data, 6, {3, 5, 6}, "/Size 7/Root 1 0 R/Prev " + std::to_string(first), &second);
  Opened o(data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.text(5), "<</BaseFont /Helvetica /Subtype /Type1 /Type /Font>>");
  EXPECT_EQ(o.raw(5).substr(0, 8), "5 0 obj\n");
  // The newest cross-reference stream is still the document's object 6.
  ASSERT_NE(o.parser.GetDocument()->GetIndirectObject(6), nullptr);
  EXPECT_TRUE(o.parser.GetDocument()->GetIndirectObject(6)->IsStream());
}

// The entry of one object holds the offset of another's header ("4 0 obj" where 3 was expected):
// the cross-reference is rebuilt, whether the object is read while the file opens or later.
TEST(Revisions, EntryThatPlacesAnotherObject) {
  struct Case {
    const char* label;
    int wrong;   // the object whose entry is wrong
    int target;  // the object whose offset that entry holds
  } cases[] = {
      {"the catalog, read while opening", 1, 2},
      {"an object read later", 5, 4},
      {"an entry into the middle of an object", 5, -1},
  };
  for (const Case& c : cases) {
    const std::string objects = kOnePage + Obj(4, "<</Kind/Four>>") + Obj(5, "<</Kind/Five>>");
    const std::map<int, size_t> at = Offsets(objects);
    const size_t wrong = c.target > 0 ? at.at(c.target) : at.at(4) + 9;
    Opened o(WithTable(objects, 6, "<</Size 6/Root 1 0 R>>", {{c.wrong, wrong}}));
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << c.label;
    EXPECT_EQ(o.parser.GetDocument()->GetPageCount(), 1) << c.label;
    EXPECT_EQ(o.text(5), "<</Kind /Five>>") << c.label;
    EXPECT_EQ(o.text(4), "<</Kind /Four>>") << c.label;
    EXPECT_TRUE(o.parser.IsXRefRebuilt()) << c.label;
    EXPECT_EQ(o.parser.GetObjectOffset(c.wrong), at.at(c.wrong)) << c.label;
  }
  // Found before the writer plans a save: every header is read, the entry corrected.
  const std::string objects = kOnePage + Obj(4, "<</Kind/Four>>");
  Opened o(WithTable(objects, 5, "<</Size 5/Root 1 0 R>>", {{4, Offsets(objects)[3]}}));
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.raw(4), "(none)");  // no bytes of object 3 under number 4
  o.parser.VerifyObjectHeaders();
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.raw(4), "4 0 obj\n<</Kind/Four>>\nendobj");
}

// The stored bytes of an object are the object itself, up to its "endobj", and only when they
// read without repair; otherwise there are none to copy.
TEST(Revisions, StoredBytesAreACleanCopyOrNone) {
  struct Case {
    const char* label;
    const char* body;  // object 4, between its header and its "endobj" (null: no "endobj")
    bool copied;
  } cases[] = {
      {"dictionary", "<</Kind/Four>>", true},
      {"stream of the declared length", "<</Length 3>>\nstream\nabc\nendstream", true},
      {"stream with CR LF before its data", "<</Length 3>>\nstream\r\nabc\r\nendstream", true},
      {"stream whose Length is short", "<</Length 2>>\nstream\nabc\nendstream", false},
      {"stream whose Length is long", "<</Length 30>>\nstream\nabc\nendstream", false},
      {"stream without Length", "<<>>\nstream\nabc\nendstream", false},
      {"dictionary without >>", "<</Kind/Four", false},
      {"array without ]", "[1 2", false},
      {"array cut by >>", "<</A [1 2>>", false},
      {"stray word in a dictionary", "<</Kind/Four junk>>", false},
      {"no endobj", nullptr, false},
      {"old cross-reference stream", "<</Type/XRef/Size 5/W[1 1 1]/Length 3>>\nstream\nabc\nendstream", false},
  };
  for (const Case& c : cases) {
    const std::string four = c.body ? Obj(4, c.body) : "4 0 obj\n<</Kind/Four>>\n";
    // An update after object 5: its table, trailer and "%%EOF" are no part of object 5.
    size_t first = 0;
    std::string data = WithTable(kOnePage + four + Obj(5, "<</Kind/Five>>"), 6, "<</Size 6/Root 1 0 R>>", {}, &first);
    data = WithTable(data + Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1/Updated true>>"), 6,
                     "<</Size 6/Root 1 0 R/Prev " + std::to_string(first) + ">>");
    Opened o(data);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << c.label;
    const std::string raw = o.raw(4);
    if (c.copied)
      EXPECT_EQ(raw, "4 0 obj\n" + std::string(c.body) + "\nendobj") << c.label;
    else
      EXPECT_EQ(raw, "(none)") << c.label;
    EXPECT_EQ(o.raw(5), "5 0 obj\n<</Kind/Five>>\nendobj") << c.label;
  }
}

// Updates saved by programs that write their cross-reference another way than the file's first
// revision did: every mix of tables, streams and hybrid tables along the "Prev" chain is read from
// its cross-reference, newest first, and the newest revision's font stands.
TEST(Revisions, MixedCrossReferenceChainsKeepEveryUpdate) {
  for (const tolmark::test::RevisedFile& file : tolmark::test::MixedRevisionFiles()) {
    Opened o(file.bytes);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << file.name;
    EXPECT_FALSE(o.parser.IsXRefRebuilt()) << file.name;
    EXPECT_EQ(o.text(5), "<</BaseFont /Helvetica /Subtype /Type1 /Type /Font>>") << file.name;
    EXPECT_EQ(o.parser.GetDocument()->GetPageCount(), 1) << file.name;
    const bool newestIsStream = file.name.size() >= 6 && file.name.compare(file.name.size() - 6, 6, "stream") == 0;
    EXPECT_EQ(!!o.parser.IsXRefStream(), newestIsStream) << file.name;
  }
}

// The base fonts of the fonts the first page names that read as font dictionaries, sorted.
std::vector<std::string> PageFonts(CPDF_Document* pDoc) {
  std::vector<std::string> names;
  CPDF_Dictionary* pPage = pDoc->GetPage(0);
  CPDF_Dictionary* pResources = pPage ? pPage->GetDict("Resources") : nullptr;
  CPDF_Dictionary* pFonts = pResources ? pResources->GetDict("Font") : nullptr;
  FX_POSITION pos = pFonts ? pFonts->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString key;
    pFonts->GetNextElement(pos, key);
    if (CPDF_Dictionary* pFont = pFonts->GetDict(key.AsView()))
      names.push_back(Std(pFont->GetString("BaseFont")));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Revisions that add fonts and leave the older ones alone, wherever an older section keeps them (an
// older hybrid table's stream among them); updates that free an object an older section holds, in
// a table or a stream, which deletes it whatever the older section was, while a number taken again
// with the generation the update gave it holds; updates whose subsection starts with the head of
// the free list, which frees the numbers it names (only a first table "1 N" is read as 0 to N-1).
// The page's fonts are those qpdf and MuPDF read.
TEST(Revisions, EveryLaterSectionKeepsWhatItLeavesAloneAndDeletesWhatItFrees) {
  std::vector<tolmark::test::RevisedFile> files = tolmark::test::KeptFontFiles();
  for (const tolmark::test::RevisedFile& file : tolmark::test::DeletionFiles())
    files.push_back(file);
  for (const tolmark::test::FreeHeadFile& file : tolmark::test::FreeHeadFiles())
    files.push_back(file);
  for (const tolmark::test::RevisedFile& file : files) {
    SCOPED_TRACE(file.name);
    Opened o(file.bytes);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
    EXPECT_FALSE(o.parser.IsXRefRebuilt());
    ASSERT_EQ(o.parser.GetDocument()->GetPageCount(), 1);
    EXPECT_EQ(PageFonts(o.parser.GetDocument()), file.fonts);
    for (int n : file.freed) {
      EXPECT_EQ(o.parser.GetObjectType(n), PDFXREF_FREE) << n;
      EXPECT_EQ(o.text(n), "null") << n;
    }
  }
}

// A syntax value beyond 32 signed bits keeps all its digits.
TEST(Revisions, WideIntegersInObjects) {
  TextSyntax syntax("<</P 4294967292 /Big 99999999999 /Low -2147483649 /Max 2147483647>>");
  Owned dict(syntax->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(dict.get(), nullptr);
  EXPECT_EQ(Canon(dict.get()), "<</Big 99999997952.00 /Low -2147483648.00 /Max 2147483647 /P -4>>");
}

}  // namespace
