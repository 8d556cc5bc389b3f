// A save that fails part way (here: the file size limit of the process, as a full disk would) is
// reported as a failure and leaves neither a partial file nor a changed target.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "memory_doc.h"
#include "test_paths.h"

using writer_test::MemoryDocument;

TEST(WriterFailure, AWriteThatFailsLeavesTheTargetAsItWas) {
  // Enough pages that the file outgrows one output buffer and the limit.
  MemoryDocument doc(400);
  std::string path = tolmark::test::OutputPath("densor_writer", "limited.pdf");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("previous version", f);
  std::fclose(f);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 40000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  CPDF_Creator creator(&doc);
  for (FX_DWORD flags : {FX_DWORD(0), FX_DWORD(FPDFCREATE_OBJECTSTREAM)})
    EXPECT_FALSE(creator.Create(CFX_WideString::FromUTF8(path.c_str()).c_str(), flags)) << flags;
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(tolmark::test::ReadFile(path), "previous version");

  // Without the limit the same writer writes the document whole: nothing of the failed saves
  // reaches the new file.
  EXPECT_TRUE(creator.Create(CFX_WideString::FromUTF8(path.c_str()).c_str(), FPDFCREATE_OBJECTSTREAM));
  EXPECT_EQ(tolmark::test::ReadFile(path).substr(0, 8), "%PDF-1.7");
  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(path.c_str()).c_str()), 0u);
  EXPECT_EQ(parser.GetDocument()->GetPageCount(), 400);
  EXPECT_FALSE(parser.IsXRefRebuilt());
}
