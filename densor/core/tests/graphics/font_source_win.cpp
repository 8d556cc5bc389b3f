// The GDI font source: standard names, charset fall-backs and the CJK face choices.
#include <gtest/gtest.h>

#include "font_fixture.h"
#include "graphics/fx_fontsource.h"
#include "graphics/fx_ge.h"

namespace {

// Lets std::unique_ptr hand the source back through Release rather than delete.
struct SourceDeleter {
  void operator()(CFX_Win32FontSource* p) const { p->Release(); }
};

}  // namespace

TEST(Win32FontSource, StandardNamesAreExactAndUnknownLatinNamesFindNothing) {
  // The test fonts must be visible to GDI before the source is created, or the lookup of "Densor
  // Test Sans" below finds nothing.
  InstallTestFontsForProcess();
  std::unique_ptr<CFX_Win32FontSource, SourceDeleter> source(CFX_Win32FontSource::Create());
  ASSERT_TRUE(source);
  FX_BOOL exact = FALSE;
  // A standard name marks the match exact even when no face is returned, since the usual Windows
  // faces may be missing; the font is deleted only when one came back.
  void* font = source->MapFont(400, FALSE, 0, 0, "Helvetica-BoldOblique", exact);
  EXPECT_TRUE(exact);
  if (font) source->DeleteFont(font);
  exact = FALSE;
  EXPECT_EQ(nullptr, source->MapFont(400, FALSE, 0, 0, "NoSuchLatinFont", exact));
  // Another charset takes whatever face GDI chooses for it.
  font = source->MapFont(400, FALSE, 238, 0, "NoSuchLatinFont", exact);
  // Charset 238 with an unknown name still has to give a face, unlike the Latin request just
  // above.
  ASSERT_NE(nullptr, font);
  CFX_ByteString face;
  EXPECT_TRUE(source->GetFaceName(font, face));
  EXPECT_FALSE(face.IsEmpty());
  source->DeleteFont(font);
  // The test font by its own name, with its data and charset.
  font = source->MapFont(700, FALSE, 0, 0, "Densor Test Sans", exact);
  ASSERT_NE(nullptr, font);
  EXPECT_GT(source->GetFontData(font, 0x6e616d65, nullptr, 0), 0u);
  // The tag that yields a whole collection's data in the folder-source test gives zero here,
  // because this face comes from a single font file.
  EXPECT_EQ(0u, source->GetFontData(font, 0x74746366, nullptr, 0));
  int charset = -1;
  EXPECT_TRUE(source->GetFontCharset(font, charset));
  // The test font reports charset 0, the charset of a plain Latin face.
  EXPECT_EQ(0, charset);
  source->DeleteFont(font);
}

TEST(Win32FontSource, JapaneseAndChineseFallbackNames) {
  // The expected names are fixed results of name, weight and pitch, so no test font needs
  // installing.
  std::unique_ptr<CFX_Win32FontSource, SourceDeleter> source(CFX_Win32FontSource::Create());
  ASSERT_TRUE(source);
  const struct {
    const char* name;
    int weight, pitch;
    const char* expected;
  } japanese[] = {
      {"Foo", 700, 0, "MS PGothic"},
      {"Foo", 400, 0, "MS PMincho"},
      {"Foo", 700, 0x10, "MS PMincho"},
      {"KozGoPro-Medium-PGothic", 400, 0, "MS PGothic"},
      {"HGSGothicM", 400, 0, "MS PGothic"},
      {"MS UI Gothic", 400, 0, "MS UI Gothic"},
      {"GothicBBB", 400, 0, "MS Gothic"},
      {"Ryumin-PMincho", 400, 0, "MS PMincho"},
      {"RyuminMincho", 700, 0, "MS Mincho"},
      {"heiseimin-w3", 700, 0, "MS Mincho"},
      {"Jun101-Light", 400, 0x10, "MS Gothic"},
  };
  // Pitch 0x10 changes the result for an unknown name: "Foo" at 700 gives MS PGothic, but MS
  // PMincho when that bit is set.
  for (const auto& c : japanese)
    EXPECT_STREQ(c.expected, source->MapJapaneseFont(c.name, c.weight, c.pitch).c_str()) << c.name;
  const struct {
    const char* name;
    int weight, pitch;
    const char* expected;
  } chinese[] = {
      {"STSong-Light", 400, 0, "SimSun"},
      {"SimHei-Bold", 400, 0, "SimHei"},
      {"Foo", 600, 0, "SimHei"},
      {"Foo", 600, 0x10, "SimSun"},
      {"Foo", 500, 0, "SimSun"},
  };
  // For an unknown name the weight decides: 600 gives SimHei, 500 gives SimSun, and pitch 0x10
  // turns 600 back to SimSun.
  for (const auto& c : chinese)
    EXPECT_STREQ(c.expected, source->MapChineseFont(c.name, c.weight, c.pitch).c_str()) << c.name;
}

TEST(Win32FontSource, KaiTiResolvesOncePerSourceToTheFirstInstalledMatch) {
  // The substituter is owned by the graphics module, so the module must exist here and be
  // destroyed at the end.
  ASSERT_TRUE(CFX_GraphicsModule::Create());
  CFX_FontSubstituter* pMapper = CFX_GraphicsModule::Get()->GetFontFaceManager()->GetSubstituter();
  std::unique_ptr<CFX_Win32FontSource, SourceDeleter> source(CFX_Win32FontSource::Create());
  // Fills the substituter's installed list from GDI before the test names are appended to it.
  source->EnumFontList(pMapper);
  pMapper->AddInstalledFont("KaiTi_GB2312 Test", 134);
  EXPECT_STREQ("KaiTi_GB2312 Test", source->MapChineseFont("KaiTi", 400, 0).c_str());
  pMapper->AddInstalledFont("KaiTi Other", 134);
  // A second KaiTi face added later does not change the answer: the first match found stays for
  // this source.
  EXPECT_STREQ("KaiTi_GB2312 Test", source->MapChineseFont("AdobeKaiTi", 400, 0).c_str());
  // FangSong is not installed: SimSun.
  EXPECT_STREQ("SimSun", source->MapChineseFont("FangSong_GB2312", 400, 0).c_str());
  CFX_GraphicsModule::Destroy();
}

TEST(GdiplusExtension, LoadsAndStartsGdiplusWithEveryFunction) {
  ASSERT_TRUE(CFX_GraphicsModule::Create());
  CFX_GdiplusExtension* pExt = CFX_GraphicsModule::Get()->GetGdiplusExtension();
  ASSERT_NE(nullptr, pExt);
  EXPECT_TRUE(pExt->IsAvailable());
  // Every index below kFunctionCount must resolve, and the index just past the end must give null.
  for (int i = 0; i < CFX_GdiplusExtension::kFunctionCount; i++) EXPECT_NE(nullptr, pExt->GetFunction(i)) << i;
  EXPECT_EQ(nullptr, pExt->GetFunction(CFX_GdiplusExtension::kFunctionCount));
  CFX_GraphicsModule::Destroy();
}
