// The folder font source: scanning, GDI-like choices and the data it hands out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "graphics/fx_fontsource.h"
#include "test_paths.h"

namespace {

struct SourceDeleter {
  void operator()(CFX_FolderFontSource* p) const { p->Release(); }
};
using SourcePtr = std::unique_ptr<CFX_FolderFontSource, SourceDeleter>;

SourcePtr TestFontSource() {
  static const std::string folder = tolmark::test::DataPath("densor_graphics", "fonts");
  const char* folders[] = {folder.c_str(), "/no/such/folder", nullptr};
  return SourcePtr(CFX_FolderFontSource::Create(folders));
}

}  // namespace

TEST(FolderFontSource, ScansFilesAndCollections) {
  SourcePtr source = TestFontSource();
  EXPECT_EQ(6, source->GetFaceCount());
}

TEST(FolderFontSource, ChoosesFacesAsGdiWould) {
  SourcePtr source = TestFontSource();
  FX_BOOL exact = FALSE;
  // Standard names go to the usual Windows faces, which the test folder lacks.
  EXPECT_EQ(nullptr, source->MapFont(400, FALSE, 0, 0, "Helvetica-Bold", exact));
  EXPECT_TRUE(exact);
  exact = FALSE;
  EXPECT_EQ(nullptr, source->MapFont(400, FALSE, 0, 0, "NoSuchFont", exact));
  // A charset request finds a face of that charset.
  void* font = source->MapFont(400, FALSE, 238, 0, "NoSuchFont", exact);
  ASSERT_NE(nullptr, font);
  CFX_ByteString name;
  ASSERT_TRUE(source->GetFaceName(font, name));
  EXPECT_STREQ("Densor Test Sans", name.c_str());
  int charset = 0;
  EXPECT_TRUE(source->GetFontCharset(font, charset));
  EXPECT_EQ(238, charset);
  source->DeleteFont(font);
  // The family's face nearest in weight.
  font = source->MapFont(700, FALSE, 0, 0, "densor test sans", exact);
  ASSERT_NE(nullptr, font);
  FX_DWORD size = source->GetFontData(font, 0x6e616d65, nullptr, 0);
  ASSERT_GT(size, 0u);
  std::string table(size, '\0');
  ASSERT_EQ(size, source->GetFontData(font, 0x6e616d65, reinterpret_cast<FX_LPBYTE>(&table[0]), size));
  EXPECT_STREQ("DensorTestSans-Bold",
               TrueTypeNameTable_GetName(reinterpret_cast<FX_LPCBYTE>(table.data()), size, 6).c_str());
  EXPECT_EQ(0u, source->GetFontData(font, 0x74746366, nullptr, 0));
  source->DeleteFont(font);
}

TEST(FolderFontSource, CollectionDataStartsAtTheFacesDirectory) {
  SourcePtr source = TestFontSource();
  FX_BOOL exact = FALSE;
  void* font = source->MapFont(400, FALSE, 0, 0, "Densor Pair B", exact);
  ASSERT_NE(nullptr, font);
  std::string file = tolmark::test::ReadFile(tolmark::test::DataPath("densor_graphics", "fonts/dpair.ttc"));
  ASSERT_GT(file.size(), 20u);
  FX_DWORD ttc = source->GetFontData(font, 0x74746366, nullptr, 0);
  FX_DWORD own = source->GetFontData(font, 0, nullptr, 0);
  EXPECT_EQ(file.size(), ttc);
  EXPECT_EQ(1, GetTTCIndex(reinterpret_cast<FX_LPCBYTE>(file.data()), 20, ttc - own));
  source->DeleteFont(font);
}

// Font folders are full of links (Linux distributions link the files of one package into
// another's folder): a linked font file and a linked folder are scanned like their targets, and
// an upper-case extension names a font file too. A link to nothing and other files give no face.
TEST(FolderFontSource, FollowsLinksAndUpperCaseNames) {
  const std::string fixtures = tolmark::test::DataPath("densor_graphics", "fonts") + "/";
  const std::string root = ::testing::TempDir() + "font-links-" + std::to_string(getpid()) + "/";
  const std::string scan = root + "scan/", elsewhere = root + "elsewhere/";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(scan.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  auto copy = [&](const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << tolmark::test::ReadFile(fixtures + from);
  };
  const struct {
    const char* target;  // a fixture's file copied, or a link's target
    std::string path;
    bool link;
  } entries[] = {
      {"dtsans.ttf", scan + "plain.ttf", false},                // Densor Test Sans
      {"dtserif.ttf", scan + "SHOUTED.TTF", false},             // Densor Test Serif
      {"dtsansb.ttf", scan + "linked.ttf", true},               // Densor Test Sans Bold
      {"dmincho.ttf", elsewhere + "dmincho.ttf", false},        // Densor Mincho, through the folder's link
      {"dpair.ttc", elsewhere + "dpair.ttc", false},            // Densor Pair A and B, likewise
      {nullptr, scan + "linked-folder", true},                  // to elsewhere/
      {"no-such-font.ttf", scan + "dangling.ttf", true},
  };
  for (const auto& e : entries) {
    if (!e.link) {
      copy(e.target, e.path);
      continue;
    }
    const std::string target = e.target ? fixtures + e.target : elsewhere;
    ASSERT_EQ(symlink(target.c_str(), e.path.c_str()), 0) << e.path;
  }
  std::ofstream(scan + "fonts.dir") << "not a font\n";
  const char* folders[] = {scan.c_str(), nullptr};
  {
    SourcePtr source(CFX_FolderFontSource::Create(folders));
    EXPECT_EQ(6, source->GetFaceCount());
    for (const char* family : {"Densor Test Sans", "Densor Test Serif", "Densor Mincho", "Densor Pair B"}) {
      FX_BOOL exact = FALSE;
      void* font = source->MapFont(400, FALSE, 0, 0, family, exact);
      EXPECT_NE(nullptr, font) << family;
      if (font) source->DeleteFont(font);
    }
  }
  for (const auto& e : entries) unlink(e.path.c_str());
  unlink((scan + "fonts.dir").c_str());
  rmdir(scan.c_str());
  rmdir(elsewhere.c_str());
  rmdir(root.c_str());
}
