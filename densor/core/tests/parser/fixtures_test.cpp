// Files written by outside tools (ReportLab, Ghostscript, img2pdf, qpdf in every layout and
// encryption mode) and damaged variants of them: each opens, and its page count, catalog and a
// sample of its objects agree with what qpdf reads (make-fixtures.py).
#include <fstream>
#include <sstream>

#include "parser_test_util.h"

using namespace parser_test;

namespace {

enum class Xref { kLoaded, kRebuilt };

struct Case {
  const char* name;
  const char* password;  // null: none given
  FX_DWORD result;
  Xref xref;
  bool compare;  // the sample and page count must match the .expect file
};

const Case kCases[] = {
    // Layouts written by the outside tools.
    {"rl_base", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_objstm", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_plain", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_linear", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_linear_objstm", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_qdf", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"rl_uncompressed", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_base", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_objstm", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_plain", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_linear", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_linear_objstm", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_qdf", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"gs_uncompressed", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"img2pdf", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    // Files built by the fixture script.
    {"hybrid", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"incremental", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"incremental_stream", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    // Encryption: the user password opens each mode; the owner password too; none or a wrong
    // one is a password error.
    {"enc_rc4_40", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_rc4_40", "owner", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_rc4_40", nullptr, PDFPARSE_ERROR_PASSWORD, Xref::kLoaded, false},
    {"enc_rc4_40_restricted", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_rc4_128", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_rc4_128", "wrong", PDFPARSE_ERROR_PASSWORD, Xref::kLoaded, false},
    {"enc_aes_128", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_128", "owner", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_128_meta", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_256", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_256", "owner", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_256", nullptr, PDFPARSE_ERROR_PASSWORD, Xref::kLoaded, false},
    {"enc_aes_256_r5", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_aes_256_objstm", "user", PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    {"enc_nouser", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
    // Damaged: each opens through the rebuilt cross-reference with the sound file's objects,
    // except wrong stream lengths, which the stream reader mends by itself.
    {"dmg_trunc_table", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_trunc_stream", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_shifted", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_shifted_stream", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_noxref", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_startxref", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_prevloop", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kRebuilt, true},
    {"dmg_length", nullptr, PDFPARSE_ERROR_SUCCESS, Xref::kLoaded, true},
};

struct Expectation {
  int pages = -1;
  FX_DWORD root = 0;
  std::vector<std::pair<FX_DWORD, std::string>> objects;
};

Expectation ReadExpectation(const std::string& path) {
  Expectation e;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "pages") {
      words >> e.pages;
    } else if (kind == "root") {
      words >> e.root;
    } else if (kind == "obj") {
      FX_DWORD objnum = 0;
      words >> objnum;
      std::string rest;
      std::getline(words, rest);
      e.objects.emplace_back(objnum, rest.substr(1));
    }
  }
  return e;
}

// Loads every object and decodes every stream; a damaged file must not crash this.
void WalkEverything(CPDF_Parser& parser) {
  CPDF_Document* pDoc = parser.GetDocument();
  for (FX_DWORD objnum = 1; objnum <= pDoc->GetLastObjNum(); objnum++) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
    if (pObj && pObj->IsStream()) {
      CPDF_StreamAccessor acc;
      acc.LoadAllData(pObj->AsStream());
    }
    FX_LPBYTE pBuf = nullptr;
    FX_DWORD size = 0;
    if (parser.GetIndirectBinary(objnum, pBuf, size))
      FX_Free(pBuf);
  }
}

class Fixtures : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { SetUpCodecs(); }
};

TEST_P(Fixtures, OpensAndAgreesWithQpdf) {
  const Case& c = GetParam();
  const std::string path = tolmark::test::DataPath("densor_parser", std::string(c.name) + ".pdf");
  ASSERT_TRUE(tolmark::test::FileExists(path)) << path;
  CPDF_Parser parser;
  if (c.password)
    parser.SetPassword(c.password);
  FX_DWORD result = parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE);
  ASSERT_EQ(result, c.result);
  EXPECT_EQ(parser.IsXRefRebuilt(), c.xref == Xref::kRebuilt ? TRUE : FALSE);
  if (result != PDFPARSE_ERROR_SUCCESS)
    return;
  CPDF_Document* pDoc = parser.GetDocument();
  ASSERT_NE(pDoc, nullptr);
  for (int i = 0; i < pDoc->GetPageCount(); i++) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    ASSERT_NE(pPage, nullptr) << "page " << i;
    EXPECT_EQ(Std(pPage->GetString("Type")), "Page") << "page " << i;
  }
  if (c.compare) {
    Expectation e = ReadExpectation(tolmark::test::DataPath("densor_parser", std::string(c.name) + ".expect"));
    ASSERT_GT(e.pages, 0);
    EXPECT_EQ(pDoc->GetPageCount(), e.pages);
    EXPECT_EQ(parser.GetRootObjNum(), e.root);
    EXPECT_GT(e.objects.size(), 3u);
    for (const auto& [objnum, text] : e.objects) {
      CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
      bool bDecode = text.size() < 5 || text.compare(text.size() - 5, 5, "dec=-") != 0;
      EXPECT_EQ(Canon(pObj, bDecode), text) << c.name << " object " << objnum;
    }
  }
  WalkEverything(parser);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  name += info.param.password ? std::string("_") + (*info.param.password ? info.param.password : "empty")
                              : std::string("_nopass");
  return name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, Fixtures, ::testing::ValuesIn(kCases), CaseName);

// A file cut in the middle opens with what is left, or fails as a format error; either way every
// object that can be had loads without harm.
TEST(DamagedFixtures, TruncatedInTheMiddle) {
  SetUpCodecs();
  CPDF_Parser parser;
  std::string path = tolmark::test::DataPath("densor_parser", "dmg_trunc_mid.pdf");
  FX_DWORD result = parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE);
  ASSERT_TRUE(result == PDFPARSE_ERROR_SUCCESS || result == PDFPARSE_ERROR_FORMAT) << result;
  EXPECT_TRUE(parser.IsXRefRebuilt());
  if (result == PDFPARSE_ERROR_SUCCESS)
    WalkEverything(parser);
}

// Warnings name the object and offset of what was mended.
TEST(DamagedFixtures, WrongLengthsAreReported) {
  SetUpCodecs();
  CPDF_Parser parser;
  std::string path = tolmark::test::DataPath("densor_parser", "dmg_length.pdf");
  ASSERT_EQ(parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  WalkEverything(parser);
  EXPECT_TRUE(parser.GetWarnings().Contains("stream Length"));
  bool bNamed = false;
  for (int i = 0; i < parser.GetWarnings().GetKeptCount(); i++)
    bNamed |= Std(parser.GetWarnings().GetAt(i)).rfind("object ", 0) == 0;
  EXPECT_TRUE(bNamed);
}

// Permission bits as the parser reports them: (P AND NOT 3) OR 0xFFFFF0C0, with bits 8 to 11
// cleared for revision 2 when asked.
TEST(EncryptedFixtures, PermissionsOfARestrictedFile) {
  SetUpCodecs();
  CPDF_Parser parser;
  parser.SetPassword("user");
  std::string path = tolmark::test::DataPath("densor_parser", "enc_rc4_40_restricted.pdf");
  ASSERT_EQ(parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  // qpdf wrote P = -64 (0xFFFFFFC0) with revision 2.
  EXPECT_EQ(parser.GetPermissions(FALSE), 0xFFFFFFC0u);
  EXPECT_EQ(parser.GetPermissions(TRUE), 0xFFFFF0C0u);
  EXPECT_FALSE(parser.IsOwner());
  CPDF_Parser owner;
  owner.SetPassword("owner");
  ASSERT_EQ(owner.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(owner.IsOwner());
}

}  // namespace
