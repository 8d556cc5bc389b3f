// The folder font source: scanning, GDI-like choices and the data it hands out.
#include <gtest/gtest.h>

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
