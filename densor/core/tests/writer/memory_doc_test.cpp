// The writer over documents built in memory: the bytes of the file structure it emits, the
// identifiers, and what a failed save leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "memory_doc.h"
#include "test_paths.h"

using writer_test::MemoryDocument;

namespace {

std::string OutPath(const std::string& name) {
  return tolmark::test::OutputPath("densor_writer", name);
}

// After every test of the program: no save, failed or not, left a temporary file behind.
class NoTemporaryFilesLeft : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(OutPath("")))
      EXPECT_EQ(entry.path().filename().string().find("~densor"), std::string::npos) << entry.path();
  }
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new writer_test::CodecEnvironment);
::testing::Environment* const g_tmp = ::testing::AddGlobalTestEnvironment(new NoTemporaryFilesLeft);

CFX_WideString Wide(const std::string& path) {
  return CFX_WideString::FromUTF8(CFX_ByteStringView(path.c_str()));
}

std::string Save(CPDF_Document* pDoc, const std::string& name, FX_DWORD flags, bool* ok = nullptr) {
  std::string path = OutPath(name);
  std::remove(path.c_str());
  CPDF_Creator creator(pDoc);
  bool result = creator.Create(Wide(path).c_str(), flags);
  if (ok)
    *ok = result;
  else
    EXPECT_TRUE(result) << name;
  return tolmark::test::ReadFile(path);
}

// The two strings of "/ID[<...><...>]".
std::pair<std::string, std::string> Ids(const std::string& file) {
  size_t at = file.find("/ID[<");
  if (at == std::string::npos)
    return {};
  size_t a = at + 5, b = file.find('>', a);
  size_t c = file.find('<', b) + 1, d = file.find('>', c);
  return {file.substr(a, b - a), file.substr(c, d - c)};
}

}  // namespace

TEST(WriterMemory, TableHeaderFreeHeadAndTrailer) {
  MemoryDocument doc;
  std::string file = Save(&doc, "table.pdf", 0);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.substr(0, 17), std::string("%PDF-1.7\r\n%\xA1\xB3\xC5\xD7\r\n"));
  EXPECT_NE(file.find("xref\r\n0 6\r\n0000000000 65535 f\r\n"), std::string::npos);
  EXPECT_EQ(file.find("65536"), std::string::npos);
  EXPECT_NE(file.find("trailer\r\n<<\r\n/Root 1 0 R\r\n/Info 5 0 R\r\n/ID[<"), std::string::npos);
  EXPECT_NE(file.find("/Size 6>>\r\nstartxref\r\n"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 7), "%%EOF\r\n");
  // Without a source, both identifiers are one new 16-byte value.
  auto ids = Ids(file);
  EXPECT_EQ(ids.first.size(), 32u);
  EXPECT_EQ(ids.first, ids.second);
  // The content stream is too short for compression to pay for its filter entry: it stays plain.
  EXPECT_EQ(file.find("/Filter/FlateDecode"), std::string::npos);
  EXPECT_NE(file.find("re f\n\r\nendstream"), std::string::npos);
}

TEST(WriterMemory, UnfilteredStreamsAreCompressedWhenThatIsShorter) {
  MemoryDocument doc;
  std::string content;
  for (int i = 0; i < 50; ++i)
    content += "0 0 1 rg 50 50 100 100 re f\n";
  CPDF_Dictionary* pPage = doc.Root()->GetDict("Pages")->GetArray("Kids")->GetDictAt(0);
  ASSERT_TRUE(pPage);
  pPage->SetAtReference("Contents", &doc, doc.AddStream(content.c_str(), nullptr));
  std::string file = Save(&doc, "compressed.pdf", 0);
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file.find("/Filter/FlateDecode"), std::string::npos);
  // The long content is not in the file as text (the short one it replaced still is).
  EXPECT_EQ(file.find("re f\n0 0 1 rg"), std::string::npos);
}

TEST(WriterMemory, ObjectStreamsAndCrossReferenceStream) {
  MemoryDocument doc;
  std::string file = Save(&doc, "objstm.pdf", FPDFCREATE_OBJECTSTREAM);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.find("trailer"), std::string::npos);
  EXPECT_EQ(file.find("\r\nxref"), std::string::npos);
  // Catalog, content stream and page stay top level; the page tree and Info are packed into
  // object 6; the cross-reference stream is the last object.
  EXPECT_NE(file.find("1 0 obj\r\n<</Type/Catalog"), std::string::npos);
  EXPECT_NE(file.find("3 0 obj\r\n<</Length "), std::string::npos);
  EXPECT_NE(file.find("4 0 obj\r\n<</Type/Page/"), std::string::npos);
  EXPECT_EQ(file.find("2 0 obj"), std::string::npos);
  EXPECT_EQ(file.find("5 0 obj"), std::string::npos);
  EXPECT_NE(file.find("6 0 obj\r\n<</Type /ObjStm /N 2/First "), std::string::npos);
  EXPECT_NE(file.find("7 0 obj\r\n<</Type /XRef/W[1 4 2]/Index[0 8]/Size 8/Filter /FlateDecode"
                      "/DecodeParms<</Columns 7/Predictor 12>>/Length "),
            std::string::npos);
  EXPECT_NE(file.find("\r\n/Root 1 0 R\r\n/Info 5 0 R\r\n/ID[<"), std::string::npos);
}

TEST(WriterMemory, DeletedObjectsAreLeftOutAndFiltersKept) {
  MemoryDocument doc;
  CPDF_Dictionary* pHex = new CPDF_Dictionary;
  pHex->SetAtName("Filter", "ASCIIHexDecode");
  FX_DWORD hexnum = doc.AddStream("48656C6C6F>", pHex);
  doc.Root()->SetAtReference("Extra", &doc, hexnum);
  CPDF_Dictionary* pGone = new CPDF_Dictionary;
  pGone->SetAtString("Gone", "yes");
  FX_DWORD gonenum = doc.AddIndirectObject(pGone);
  doc.DeleteIndirectObject(gonenum);
  std::string file = Save(&doc, "deleted.pdf", 0);
  EXPECT_EQ(file.find("(yes)"), std::string::npos);
  EXPECT_NE(file.find("<</Filter/ASCIIHexDecode/Length 11>>stream\r\n48656C6C6F>\r\nendstream"), std::string::npos);
  // The deleted object 7 is the last number: the table ends at the stream, 6.
  EXPECT_NE(file.find("xref\r\n0 7\r\n"), std::string::npos);
  EXPECT_NE(file.find("/Size 7>>"), std::string::npos);
}

TEST(WriterMemory, FailuresLeaveNoFileAndKeepTheTarget) {
  MemoryDocument doc;
  // A folder that does not exist.
  bool ok = true;
  Save(&doc, "missing-folder/out.pdf", 0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(tolmark::test::FileExists(OutPath("missing-folder/out.pdf")));
  // An empty path.
  CPDF_Creator creator(&doc);
  EXPECT_FALSE(creator.Create(u""));
  EXPECT_FALSE(creator.Create(static_cast<const wchar_t*>(nullptr)));
}

TEST(WriterMemory, ASuccessfulSaveReplacesTheTarget) {
  std::string path = OutPath("replaced.pdf");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("old contents", f);
  std::fclose(f);
  MemoryDocument doc;
  CPDF_Creator creator(&doc);
  EXPECT_TRUE(creator.Create(Wide(path).c_str(), 0));
  EXPECT_EQ(tolmark::test::ReadFile(path).substr(0, 8), "%PDF-1.7");
}

TEST(WriterMemory, ProgressiveFlagPreparesOnlyAndLeavesNoTemporaryFile) {
  MemoryDocument doc;
  std::string path = OutPath("progressive.pdf");
  std::remove(path.c_str());
  {
    CPDF_Creator creator(&doc);
    EXPECT_TRUE(creator.Create(Wide(path).c_str(), FPDFCREATE_PROGRESSIVE));
  }
  EXPECT_FALSE(tolmark::test::FileExists(path));
}
