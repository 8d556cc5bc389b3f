// Encrypted files whose encryption dictionary is written as some writers do rather than as the
// standard asks (make-lenient-fixtures.py): they open with their password like any other.
#include <gtest/gtest.h>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "security_fixture.h"

namespace {

TEST(LenientFiles, OpenWithTheUserPassword) {
  struct Case {
    const char* file;
    const char* what;
  } cases[] = {
      // The permission word above 2^31 must keep all 32 bits: revision 6 seals them in /Perms.
      {"unsigned-p.pdf", "/P written unsigned"},
      // 40 bits is the default; the file's key has 128.
      {"rc4-no-length.pdf", "RC4 without /Length"},
  };
  for (const Case& c : cases) {
    const std::string path = tolmark::test::DataPath("densor_security", c.file);
    ASSERT_TRUE(tolmark::test::FileExists(path)) << path;
    for (const char* password : {"user", "owner", "wrong"}) {
      CPDF_Parser parser;
      parser.SetPassword(password);
      FX_DWORD result = parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE);
      if (std::string(password) == "wrong") {
        EXPECT_EQ(result, PDFPARSE_ERROR_PASSWORD) << c.what;
        continue;
      }
      EXPECT_EQ(result, PDFPARSE_ERROR_SUCCESS) << c.what << " with " << password;
      if (result != PDFPARSE_ERROR_SUCCESS)
        continue;
      EXPECT_FALSE(parser.IsXRefRebuilt()) << c.what;
      EXPECT_EQ(parser.GetDocument()->GetPageCount(), 1) << c.what;
      CPDF_Dictionary* pInfo = parser.GetDocument()->GetInfo();
      ASSERT_NE(pInfo, nullptr) << c.what;
      EXPECT_EQ(security_test::Std(pInfo->GetString("Title")), "Secret title (with parens) and \\ backslash")
          << c.what << " with " << password;
    }
  }
}

}  // namespace
