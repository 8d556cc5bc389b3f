// The six exported functions, called as the editor calls them: through the library loaded by name
// at run time, with the image module beside the program, on files made by Ghostscript, reportlab
// and qpdf. The copies are written beside the inputs; compressor_exports_outputs checks them
// afterwards with qpdf and pdftoppm.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "densor_loader.h"
#include "pde_progress.h"
#include "test_paths.h"

using compressor_test::DensorApi;
using compressor_test::LoadDensor;
using compressor_test::WidePath;

namespace {

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("compressor_exports", name);
}

// The file's bytes less its identifiers (the second one is new for every file written).
std::string WithoutFileId(std::string file) {
  size_t at = file.rfind("/ID[");
  size_t end = at == std::string::npos ? at : file.find(']', at);
  if (end != std::string::npos)
    file.erase(at, end - at + 1);
  return file;
}

std::vector<int> g_progress;
void DENSOR_CALL OnProgress(int percent) {
  g_progress.push_back(percent);
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    api = LoadDensor();
    ASSERT_NE(api, nullptr);
    api->InitEnv();
    g_progress.clear();
  }
  void TearDown() override {
    if (api)
      api->FreeEnv();
  }

  // Compresses input into output (removed first); the export's result.
  int Compress(const std::string& input, const char* password, const std::string& output,
               CompressProgressProc progress = OnProgress) {
    std::remove(output.c_str());
    void* doc = api->OpenDocument(WidePath(input).c_str(), password);
    EXPECT_NE(doc, nullptr) << input;
    if (!doc)
      return -1;
    int result =
        api->DoOptimze(doc, compressor_test::ImageModulePath().c_str(), WidePath(output).c_str(), progress);
    api->CloseDocument(doc);
    return result;
  }

  const DensorApi* api = nullptr;
};

}  // namespace

TEST(ExportsEnvironment, TearDownWithoutSetUpAndNullHandleAreHarmless) {
  const DensorApi* api = LoadDensor();
  ASSERT_NE(api, nullptr);
  api->FreeEnv();
  api->FreeEnv();
  api->CloseDocument(nullptr);
}

// A process that compresses many files sets the library up and tears it down each time: the
// memory pool is made once, not once per set-up (a 32-bit process ran out of address space).
TEST(ExportsEnvironment, HundredSetUpsKeepMemoryBounded) {
  const DensorApi* api = LoadDensor();
  ASSERT_NE(api, nullptr);
  api->InitEnv();
  api->FreeEnv();
  size_t before = compressor_test::ProcessMemoryBytes();
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 100; ++i) {
    api->InitEnv();
    void* doc = api->OpenDocument(WidePath(Data("three-pages.pdf")).c_str(), nullptr);
    api->CloseDocument(doc);
    api->FreeEnv();
  }
  size_t after = compressor_test::ProcessMemoryBytes();
  EXPECT_LT(after, before + 64u * 1024 * 1024) << "before " << before << " after " << after;
}

TEST_F(Exports, CompressesAThreePageFileWithProgress) {
  std::string input = Data("three-pages.pdf");
  EXPECT_EQ(api->NeedDocPassword(WidePath(input).c_str()), 0);
  EXPECT_EQ(Compress(input, nullptr, Data("three-pages-out.pdf")), 1);
  // 10 after the document clean-up, one value per page up to 70, 70 after the pages, 80 after the
  // object pass, 100 once the file is written.
  EXPECT_EQ(g_progress, (std::vector<int>{10, 30, 50, 70, 70, 80, 100}));
  // Without a progress function nothing is reported, and the same file comes out.
  g_progress.clear();
  EXPECT_EQ(Compress(input, nullptr, Data("three-pages-quiet.pdf"), nullptr), 1);
  EXPECT_TRUE(g_progress.empty());
  EXPECT_EQ(WithoutFileId(tolmark::test::ReadFile(Data("three-pages-quiet.pdf"))),
            WithoutFileId(tolmark::test::ReadFile(Data("three-pages-out.pdf"))));
}

// Every document of the corpus compresses with a rising progress that ends at 100.
TEST_F(Exports, CompressesTheCorpus) {
  std::ifstream corpus(Data("corpus.txt"));
  ASSERT_TRUE(corpus.good());
  std::string line;
  int documents = 0;
  while (std::getline(corpus, line)) {
    std::istringstream fields(line);
    std::string name, password, mode;
    if (!(fields >> name >> password >> mode))
      continue;
    ++documents;
    g_progress.clear();
    std::string output = Data(name.substr(0, name.size() - 4) + "-out.pdf");
    EXPECT_EQ(Compress(Data(name), password == "-" ? nullptr : password.c_str(), output), 1) << name;
    ASSERT_GE(g_progress.size(), 5u) << name;
    EXPECT_EQ(g_progress.front(), 10) << name;
    EXPECT_EQ(g_progress.back(), 100) << name;
    for (size_t i = 1; i < g_progress.size(); ++i)
      EXPECT_LE(g_progress[i - 1], g_progress[i]) << name << " at " << i;
  }
  EXPECT_GT(documents, 0);
}

TEST_F(Exports, PasswordsAreNeededKeptAndChecked) {
  std::string input = Data("encrypted.pdf");
  std::wstring wide = WidePath(input);
  EXPECT_EQ(api->NeedDocPassword(wide.c_str()), 1);
  EXPECT_EQ(api->OpenDocument(wide.c_str(), nullptr), nullptr);
  EXPECT_EQ(api->OpenDocument(wide.c_str(), "wrong"), nullptr);
  std::string output = Data("encrypted-out.pdf");
  EXPECT_EQ(Compress(input, "secret", output), 1);
  // The copy keeps the source's encryption: the same passwords open it.
  std::wstring wout = WidePath(output);
  EXPECT_EQ(api->NeedDocPassword(wout.c_str()), 1);
  EXPECT_EQ(api->OpenDocument(wout.c_str(), "wrong"), nullptr);
  for (const char* password : {"secret", "owner"}) {
    void* doc = api->OpenDocument(wout.c_str(), password);
    EXPECT_NE(doc, nullptr) << password;
    api->CloseDocument(doc);
  }
  // An empty user password opens without one.
  EXPECT_EQ(api->NeedDocPassword(WidePath(Data("empty-user.pdf")).c_str()), 0);
  // Crypt filters named "Identity" open with any password, but the empty one does not give this
  // file's key: it needs its password as any other protected file does.
  EXPECT_EQ(api->NeedDocPassword(WidePath(Data("identity-filters.pdf")).c_str()), 1);
  EXPECT_EQ(Compress(Data("empty-user.pdf"), nullptr, Data("empty-user-out.pdf")), 1);
}

TEST_F(Exports, MissingFilesAndFailedWrites) {
  std::wstring missing = WidePath(Data("no-such-file.pdf"));
  EXPECT_EQ(api->NeedDocPassword(missing.c_str()), 0);
  EXPECT_EQ(api->OpenDocument(missing.c_str(), nullptr), nullptr);
  // A folder that does not exist: nothing written, and neither the result nor the progress says
  // otherwise.
  std::string output = Data("no-such-folder/out.pdf");
  EXPECT_EQ(Compress(Data("three-pages.pdf"), nullptr, output), 0);
  EXPECT_FALSE(tolmark::test::FileExists(output));
  ASSERT_FALSE(g_progress.empty());
  EXPECT_EQ(g_progress.back(), 80);
}

// An encrypted file whose page tree lies in an object stream that no reader can decode (qpdf counts
// no page): it opens, but holds nothing to copy. The export fails, reports nothing and writes nothing.
TEST_F(Exports, ADocumentWithoutPagesIsNotWritten) {
  std::string output = Data("unreadable-pages-out.pdf");
  EXPECT_EQ(Compress(Data("unreadable-pages.pdf"), nullptr, output), 0);
  EXPECT_FALSE(tolmark::test::FileExists(output));
  EXPECT_TRUE(g_progress.empty());
}

TEST_F(Exports, RefusesToWriteOverItsSource) {
  std::string source = Data("overwrite-me.pdf");
  std::string original = tolmark::test::ReadFile(Data("three-pages.pdf"));
  FILE* f = std::fopen(source.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(original.data(), 1, original.size(), f);
  std::fclose(f);
  void* doc = api->OpenDocument(WidePath(source).c_str(), nullptr);
  ASSERT_NE(doc, nullptr);
  // The same file, also under another spelling of its path.
  std::string folder = Data("");
  std::string respelt = folder + "." + source.substr(folder.size() - 1);
  for (const std::string& target : {source, respelt})
    EXPECT_EQ(api->DoOptimze(doc, L"improc.api", WidePath(target).c_str(), nullptr), 0) << target;
  api->CloseDocument(doc);
  EXPECT_EQ(tolmark::test::ReadFile(source), original);
}

TEST(ProgressReporter, PagesMoveTheBarFromTenToSeventy) {
  g_progress.clear();
  CPDE_CompressPDFCalls three(OnProgress, 3, 60, 10);
  for (int i = 0; i < 3; ++i)
    three.OnPageDone(i);
  EXPECT_EQ(g_progress, (std::vector<int>{30, 50, 70}));
  g_progress.clear();
  CPDE_CompressPDFCalls seven(OnProgress, 7, 60, 10);
  for (int i = 0; i < 7; ++i)
    seven.OnPageDone(i);
  // (i + 1) / 7 * 60 + 0.5, truncated: 9, 17, 26, 34, 43, 51, 60.
  EXPECT_EQ(g_progress, (std::vector<int>{19, 27, 36, 44, 53, 61, 70}));
  g_progress.clear();
  CPDE_CompressPDFCalls silent(nullptr, 3, 60, 10);
  silent.OnPageDone(0);
  EXPECT_TRUE(g_progress.empty());
}
