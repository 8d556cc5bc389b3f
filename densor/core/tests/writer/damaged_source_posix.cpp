// Sources whose stored bytes are no clean copy of their objects (make-damaged-sources.py): an old
// cross-reference stream under a reused number, stale sections between objects, objects that read
// only with repairs, an entry that places another object. Each copy, in both layouts, must pass
// `qpdf --check` without a warning, hold one cross-reference section whose entries all find their
// objects, and show the objects as the source's newest revision has them. Native only: qpdf runs
// beside the test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "output_checks.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_writer", name);
}

std::string Qpdf(const std::string& args, int* status) {
  return writer_checks::RunTool("qpdf " + args, status);
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    n++;
  return n;
}

}  // namespace

TEST(DamagedSources, CopiesHoldOnlyTheObjectsAsTheyRead) {
  std::ifstream listing(Data("damaged-sources.txt"));
  ASSERT_TRUE(listing.good()) << Data("damaged-sources.txt");
  int files = 0;
  for (std::string line; std::getline(listing, line); files++) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(CFX_WideString::FromUTF8(Data(name).c_str()).c_str()), 0u) << name;
    for (FX_DWORD flags : {0u, static_cast<FX_DWORD>(FPDFCREATE_OBJECTSTREAM)}) {
      SCOPED_TRACE(name + (flags ? " with object streams" : " with a table"));
      const std::string output =
          tolmark::test::OutputPath("densor_writer", "out-" + std::to_string(flags) + "-" + name);
      {
        CPDF_Creator creator(parser.GetDocument());
        ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(output.c_str()).c_str(), flags));
      }
      int status = -1;
      const std::string report = Qpdf("--check '" + output + "'", &status);
      EXPECT_EQ(status, 0) << report;
      std::ifstream in(output, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(Count(bytes, "startxref"), 1);
      EXPECT_EQ(Count(bytes, "%%EOF"), 1);
      EXPECT_EQ(Count(bytes, "trailer"), flags ? 0 : 1);
      for (const std::string& entry : writer_checks::EntriesOffTheirObjects(output, ""))
        ADD_FAILURE() << entry;
      std::istringstream expected(line.substr(name.size()));
      for (std::string item; expected >> item;) {
        const std::string objnum = item.substr(0, item.find(':'));
        const std::string word = item.substr(item.find(':') + 1);
        std::string text = Qpdf("--show-object=" + objnum + " '" + output + "'", &status);
        text += Qpdf("--show-object=" + objnum + " --filtered-stream-data '" + output + "'", &status);
        EXPECT_NE(text.find(word), std::string::npos) << "object " << objnum << ": " << text;
      }
    }
  }
  EXPECT_EQ(files, 4);
}
