// Font faces and substitution: aliases, code pages, name tables, the built-in fonts, the glyph
// list, and the substitute chosen for a table of requests over the generated test fonts (with the
// platform's font source: GDI under Windows, the folder scan natively).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "font_fixture.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

#if defined(_WIN32)
#include <windows.h>

#include "test_paths.h"
#endif

namespace {

class GraphicsModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallTestFontsForProcess();
    ASSERT_TRUE(CFX_GraphicsModule::Create());
    manager_ = CFX_GraphicsModule::Get()->GetFontFaceManager();
    manager_->InitFreeType();
    UseTestFontSource(manager_);
  }
  void TearDown() override { CFX_GraphicsModule::Destroy(); }

  CFX_FontFaceManager* manager_ = nullptr;
};

std::string FamilyOf(FXFT_Face face) {
  return face && face->family_name ? face->family_name : "";
}

}  // namespace

TEST(FontNames, StandardAliasesNormalise) {
  const struct {
    const char* in;
    int index;
    const char* out;
  } cases[] = {
      {"Arial,BoldItalic", 6, "Helvetica-BoldOblique"},
      {"TimesNewRomanPSMT,Bold", 9, "Times-Bold"},
      {"arialmt", 4, "Helvetica"},
      {"ArialRoundedMTBold", 5, "Helvetica-Bold"},
      {"CourierNewPS-ItalicMT", 3, "Courier-Oblique"},
      {"SymbolMT", 12, "Symbol"},
      {"ZapfDingbats", 13, "ZapfDingbats"},
      {"Times-Roman", 8, "Times-Roman"},
      {"Arial Narrow", -1, "Arial Narrow"},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    CFX_ByteString name(c.in);
    EXPECT_EQ(c.index, StandardFontName_Normalize(name)) << c.in;
    EXPECT_STREQ(c.out, name.c_str()) << c.in;
  }
}

TEST(FontNames, CodePagesAndCollections) {
  EXPECT_EQ(79, CodePageToCharset(10003));
  EXPECT_EQ(128, CodePageToCharset(932));
  EXPECT_EQ(0, CodePageToCharset(1252));
  EXPECT_EQ(1, CodePageToCharset(12345));
  const uint8_t ttc[] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 1, 0};
  EXPECT_EQ(1, GetTTCIndex(ttc, sizeof(ttc), 256));
  EXPECT_EQ(0, GetTTCIndex(ttc, sizeof(ttc), 999));
  EXPECT_EQ(0, GetTTCIndex(ttc, 14, 256));  // the offsets lie past the end
}

TEST(FontNames, NameTableRecords) {
  // Two records: (3, 1, 0x409, id 6) first, then (1, 0, 0, id 6) "Ps-Name"; a third points past
  // the end of the table.
  const uint8_t table[] = {0, 0, 0, 3, 0, 42,
                           0, 3, 0, 1, 4, 9, 0, 6, 0, 2, 0, 0,
                           0, 1, 0, 0, 0, 0, 0, 6, 0, 7, 0, 2,
                           0, 1, 0, 0, 0, 0, 0, 1, 0, 50, 0, 0,
                           0, 'X', 'P', 's', '-', 'N', 'a', 'm', 'e'};
  EXPECT_STREQ("Ps-Name", TrueTypeNameTable_GetName(table, sizeof(table), 6).c_str());
  EXPECT_TRUE(TrueTypeNameTable_GetName(table, sizeof(table), 1).IsEmpty());
  EXPECT_TRUE(TrueTypeNameTable_GetName(table, sizeof(table), 4).IsEmpty());
  EXPECT_TRUE(TrueTypeNameTable_GetName(table, 20, 6).IsEmpty());
}

TEST(GlyphList, NamesAndUnicodeValues) {
  EXPECT_EQ(0x41, UnicodeFromGlyphName("A"));
  EXPECT_EQ(0x20AC, UnicodeFromGlyphName("Euro"));
  EXPECT_EQ(0x0394, UnicodeFromGlyphName("Deltagreek"));
  EXPECT_EQ(0x05D3, UnicodeFromGlyphName("dalethatafpatah"));  // first of two code points
  EXPECT_EQ(0, UnicodeFromGlyphName("notaglyphname"));
  EXPECT_EQ(0, UnicodeFromGlyphName(""));
  EXPECT_EQ(0, UnicodeFromGlyphName("Eur"));
  char buffer[FXAGL_NAME_BUFFER];
  EXPECT_STREQ("space", GlyphNameFromUnicode(0x20, buffer));
  EXPECT_STREQ("Euro", GlyphNameFromUnicode(0x20AC, buffer));
  EXPECT_STREQ("Delta", GlyphNameFromUnicode(0x2206, buffer));  // the name for new fonts
  EXPECT_STREQ("Deltagreek", GlyphNameFromUnicode(0x0394, buffer));
  EXPECT_STREQ("", GlyphNameFromUnicode(0xE000, buffer));
  // Every name maps back to a value whose name maps to the same value.
  for (const char* name : {"quotesingle", "afii10017", "nbspace", "Aacute", "fi"}) {
    FX_WCHAR u = UnicodeFromGlyphName(name);
    ASSERT_NE(0, u) << name;
    EXPECT_EQ(u, UnicodeFromGlyphName(GlyphNameFromUnicode(u, buffer))) << name;
  }
}

TEST_F(GraphicsModuleTest, BuiltinFontsLoad) {
  const char* families[16] = {"Nimbus Mono PS", "Nimbus Mono PS", "Nimbus Mono PS", "Nimbus Mono PS",
                              "Nimbus Sans",    "Nimbus Sans",    "Nimbus Sans",    "Nimbus Sans",
                              "Nimbus Roman",   "Nimbus Roman",   "Nimbus Roman",   "Nimbus Roman",
                              "Standard Symbols PS", "D050000L", "Nimbus Roman", "Nimbus Sans"};
  for (int i = 0; i < 16; i++) {
    FX_LPCBYTE data;
    FX_DWORD size;
    ASSERT_TRUE(CFX_FontFaceManager::GetBuiltinFontData(i, data, size));
    FXFT_Face face = manager_->LoadFaceFromMemory(data, size, 0);
    ASSERT_NE(nullptr, face) << i;
    EXPECT_EQ(families[i], FamilyOf(face)) << i;
    EXPECT_EQ(64, face->size->metrics.x_ppem);
    // The standard fonts' styles follow their index: regular, bold, bold italic, italic.
    if (i < 12) {
      EXPECT_EQ(i % 4 == 1 || i % 4 == 2, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0) << i;
      EXPECT_EQ(i % 4 >= 2, (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) << i;
    }
    // Faces without design axes are left as they are.
    FitMultipleMasterWidth(face, 1, 500, 400);
    FT_Done_Face(face);
  }
  FX_LPCBYTE data;
  FX_DWORD size;
  EXPECT_FALSE(CFX_FontFaceManager::GetBuiltinFontData(16, data, size));
  EXPECT_FALSE(CFX_FontFaceManager::GetBuiltinFontData(-1, data, size));
}

struct SubstCase {
  const char* name;
  bool trueType;
  FX_DWORD flags;
  int weight;
  int angle;
  int codePage;
  const char* family;      // the record's family
  const char* faceFamily;  // the face's own family
  FX_DWORD flagsSet;       // substitution flags that must be set
  FX_DWORD flagsClear;     // and those that must not
  int charset;             // -1: not checked
  int substWeight;
  int substAngle;
  int bold, italic;        // the face's style, -1: not checked
};

TEST_F(GraphicsModuleTest, SubstitutionTable) {
  const FX_DWORD kSerif = FXFONT_SERIF, kSym = FXFONT_SYMBOLIC, kExt = FXFONT_USEEXTERNATTR;
  const SubstCase cases[] = {
      // Installed faces, found through the family, a comma style or a hyphen style.
      {"DensorTestSans", false, 0, 0, 0, 0, "Densor Test Sans", "Densor Test Sans", 0x40, 0x81, -1, 0, 0, 0, 0},
      {"Densor Test Sans,Bold", false, 0, 0, 0, 0, "Densor Test Sans", "Densor Test Sans", 0x40, 0x81, -1, 0, 0, 1, 0},
      {"DensorTestSans-BoldItalic", false, 0, 0, 0, 0, "Densor Test Sans", "Densor Test Sans", 0x40, 0x81, -1, 0, -12, 1, 0},
      {"DensorTestSerif", true, 0, 0, 0, 0, "Densor Test Serif", "Densor Test Serif", 0x40, 0x81, -1, 0, 0, 0, 1},
      {"DensorPairB", false, 0, 0, 0, 0, "Densor Pair B", "Densor Pair B", 0x40, 0x81, -1, 0, 0, -1, -1},
      {"DensorMincho", false, 0, 0, 0, 932, "Densor Mincho", "Densor Mincho", 0x40, 0x81, 128, 0, 0, -1, -1},
      // Standard fonts and their aliases, served by the built-in fonts when not installed.
      {"Helvetica", false, 0, 0, 0, 0, "Helvetica", "Nimbus Sans", 0xC0, 0x01, -1, 0, 0, 0, 0},
      {"Arial,BoldItalic", true, 0, 0, 0, 0, "Helvetica-BoldOblique", "Nimbus Sans", 0xC0, 0x01, -1, 0, 0, 1, 1},
      {"TimesNewRomanPSMT,Bold", true, 0, 0, 0, 0, "Times-Bold", "Nimbus Roman", 0xC0, 0x01, -1, 0, 0, 1, 0},
      {"Courier,Italic", false, 0, 0, 0, 0, "Courier-Oblique", "Nimbus Mono PS", 0xC0, 0x01, -1, 0, 0, 0, 1},
      {"Times New Roman,Italic,Bold", false, 0, 0, 0, 0, "Times-Italic", "Nimbus Roman", 0xC0, 0x01, -1, 0, 0, 0, 1},
      {"Symbol", false, 0, 0, 0, 0, "Ravovi Razuve", "Standard Symbols PS", 0x80, 0x01, 2, 0, 0, -1, -1},
      {"ZapfDingbats", true, 0, 0, 0, 0, "Rovida Dingbats", "D050000L", 0x80, 0x01, 2, 0, 0, -1, -1},
      // Nothing installed fits: a Latin font gets the built-in substitutes (the standard flag
      // tells that a built-in face was used), serif at four fifths of the weight.
      {"NoSuchSerifFont", false, kSerif, 0, 0, 0, "Zeride Riviz", "Nimbus Roman", 0x81, 0x40, -1, 320, 0, -1, -1},
      {"NoSuchFont", false, 0, 0, 0, 0, "Rovida Sans", "Nimbus Sans", 0x81, 0x40, -1, 400, 0, -1, -1},
      // A style in the name holds for the stand-in (a bold name gets the bold face), above the
      // caller's own lighter weight; the caller's heavier weight stays.
      {"NoSuchFont,Bold", false, kExt, 650, -9, 0, "Rovida Sans", "Nimbus Sans", 0x81, 0x40, -1, 700, -9, 1, -1},
      {"NoSuchFont-Bold", false, kExt, 800, 0, 0, "Rovida Sans", "Nimbus Sans", 0x81, 0x40, -1, 800, 0, 1, -1},
      {"NoSuchFont-Italic", false, 0, 0, 0, 0, "Rovida Sans", "Nimbus Sans", 0x81, 0x40, -1, 400, -12, 0, -1},
      {"NoSuchFont,Foo", false, 0, 0, 0, 0, "Rovida Sans", "Nimbus Sans", 0x81, 0x40, -1, 400, 0, -1, -1},
      {"NoSuchSymbolFont", false, kSym, 0, 0, 0, "Rovida Sans", "Nimbus Sans", 0x21, 0x40, -1, 400, 0, -1, -1},
  };
  for (const SubstCase& c : cases) {
    CFX_FontSubstitution subst;
    FXFT_Face face = manager_->FindSubstitute(c.name, c.trueType, c.flags, c.weight, c.angle,
                                              c.codePage, &subst);
    ASSERT_NE(nullptr, face) << c.name;
    EXPECT_STREQ(c.family, subst.m_Family.c_str()) << c.name;
    EXPECT_EQ(c.faceFamily, FamilyOf(face)) << c.name;
    EXPECT_EQ(c.flagsSet, subst.m_SubstFlags & c.flagsSet) << c.name << " flags " << subst.m_SubstFlags;
    EXPECT_EQ(0u, subst.m_SubstFlags & c.flagsClear) << c.name << " flags " << subst.m_SubstFlags;
    if (c.charset >= 0) {
      EXPECT_EQ(c.charset, subst.m_Charset) << c.name;
    }
    EXPECT_EQ(c.substWeight, subst.m_Weight) << c.name;
    EXPECT_EQ(c.substAngle, subst.m_ItalicAngle) << c.name;
    if (c.bold >= 0) {
      EXPECT_EQ(c.bold != 0, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0) << c.name;
    }
    if (c.italic >= 0) {
      EXPECT_EQ(c.italic != 0, (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) << c.name;
    }
    manager_->ReleaseFace(face);
  }
}

TEST_F(GraphicsModuleTest, SymbolAsTrueTypeIsNotTheBuiltinSymbolFont) {
  CFX_FontSubstitution subst;
  manager_->FindSubstitute("Symbol", TRUE, 0, 0, 0, 0, &subst);
  EXPECT_STRNE("Ravovi Razuve", subst.m_Family.c_str());
}

TEST_F(GraphicsModuleTest, UnknownCjkFontIsMarkedAndGetsAFaceOfItsCharset) {
  CFX_FontSubstitution subst;
  FXFT_Face face = manager_->FindSubstitute("NoSuchGothic,Bold", FALSE, 0, 0, 0, 932, &subst);
  ASSERT_NE(nullptr, face);
  EXPECT_TRUE(subst.m_bSubstOfCJK);
  EXPECT_EQ(700, subst.m_WeightCJK);
  EXPECT_EQ(128, subst.m_Charset);
  manager_->ReleaseFace(face);
}

TEST_F(GraphicsModuleTest, SystemFacesAreSharedAndCounted) {
  CFX_FontSubstitution a, b;
  FXFT_Face f1 = manager_->FindSubstitute("DensorTestSans", FALSE, 0, 0, 0, 0, &a);
  FXFT_Face f2 = manager_->FindSubstitute("DensorTestSans", FALSE, 0, 0, 0, 0, &b);
  ASSERT_NE(nullptr, f1);
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(2, manager_->GetFaceUseCount(f1));
  manager_->ReleaseFace(f1);
  EXPECT_EQ(1, manager_->GetFaceUseCount(f1));
  manager_->ReleaseFace(f2);
  EXPECT_EQ(0, manager_->GetFaceUseCount(f1));
  // Two faces of one collection share one entry.
  CFX_FontSubstitution c, d;
  FXFT_Face pa = manager_->FindSubstitute("DensorPairA", FALSE, 0, 0, 0, 0, &c);
  FXFT_Face pb = manager_->FindSubstitute("DensorPairB", FALSE, 0, 0, 0, 0, &d);
  ASSERT_TRUE(pa && pb);
  EXPECT_NE(pa, pb);
  EXPECT_EQ("Densor Pair A", FamilyOf(pa));
  EXPECT_EQ(2, manager_->GetFaceUseCount(pa));
  manager_->ReleaseFace(pa);
  manager_->ReleaseFace(pb);
  EXPECT_EQ(0, manager_->GetFaceUseCount(pb));
  // Built-in faces are not counted; giving them back does nothing.
  CFX_FontSubstitution e;
  FXFT_Face builtin = manager_->FindSubstitute("Helvetica", FALSE, 0, 0, 0, 0, &e);
  manager_->ReleaseFace(builtin);
  CFX_FontSubstitution f;
  EXPECT_EQ(builtin, manager_->FindSubstitute("Helvetica", FALSE, 0, 0, 0, 0, &f));
}

TEST_F(GraphicsModuleTest, InstalledFacesAreEnumeratedOnceWithTheirCharsets) {
  CFX_FontSubstituter* pSubst = manager_->GetSubstituter();
  EXPECT_EQ("Densor Test Sans", std::string(pSubst->FindInstalledFont("densortestsans").c_str()));
  EXPECT_TRUE(pSubst->FindInstalledFont("Densor Test Sans Narrow").IsEmpty());
  int count = 0;
  for (int i = 0; i < pSubst->GetInstalledFontCount(); i++)
    if (pSubst->GetInstalledFont(i) == "Densor Test Sans") count++;
  EXPECT_EQ(1, count);
}

#if defined(_WIN32)
// A face added while the program runs is found by its name after the list has been read.
TEST_F(GraphicsModuleTest, FaceAddedAfterTheListWasReadIsFoundByName) {
  CFX_FontSubstituter* pSubst = manager_->GetSubstituter();
  EXPECT_TRUE(pSubst->FindInstalledFont("Densor Late Sans").IsEmpty());
  std::string path = tolmark::test::DataPath("densor_graphics", "late/dlate.ttf");
  ASSERT_NE(0, AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr));
  EXPECT_EQ("Densor Late Sans", std::string(pSubst->FindInstalledFont("Densor Late Sans").c_str()));
  EXPECT_EQ("Densor Late Sans", std::string(pSubst->FindInstalledFont("densor late sans").c_str()));
  // Written without its blanks, as PDF writers store names, and without reading the list again.
  EXPECT_EQ("Densor Late Sans", std::string(pSubst->FindInstalledFont("DensorLateSans", false).c_str()));
  RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
}
#endif

TEST(GlyphCacheMap, ReleasesCachesNotInUse) {
  CFX_GlyphCacheMap map;
  FXFT_Face a = reinterpret_cast<FXFT_Face>(0x1000), b = reinterpret_cast<FXFT_Face>(0x2000);
  void* ca = map.GetGlyphCache(a, FALSE);
  EXPECT_EQ(ca, map.GetGlyphCache(a, FALSE));  // use count 2
  void* cb = map.GetGlyphCache(b, TRUE);
  ASSERT_TRUE(ca && cb);
  map.ReleaseGlyphs(FALSE);
  EXPECT_EQ(ca, map.GetGlyphCache(a, FALSE));  // kept
  EXPECT_NE(nullptr, map.GetGlyphCache(b, TRUE));
  map.ReleaseGlyphs(TRUE);
}
