// The font manager under Wine: the list holds every face Wine's font enumeration reports, once,
// with the character set it was first reported under, in display order; faces are found by face
// and PostScript name; PDF font names (a table, CJK aliases and subset tags included) are matched
// to installed faces; default faces; installed fonts made in a core document. Besides Wine's own
// fonts the test installs small fonts named SimSun (as "宋体"), Times New Roman, Arial, Courier
// New, Calibri and MS Gothic (make_fonts.py), so that every rule meets a face it can find.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/FontManager.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace {

const wchar_t kSimSun[] = L"\x5B8B\x4F53";

std::string Fixture(const std::string& name) { return tolmark::test::DataPath("app_fonts", name); }

// A PDF font as the matcher sees it: three names and the subset flag.
class FakeFont : public IQndCore_Font {
 public:
  FakeFont(const wchar_t* name, const wchar_t* fontName, const wchar_t* displayName, int subset, int flags = 0)
      : name_(name), fontName_(fontName), displayName_(displayName), subset_(subset), flags_(flags) {}
  void Release() override {}
  const wchar_t* GetName() override { return name_; }
  const wchar_t* GetFontName() override { return fontName_; }
  const wchar_t* GetDisplayName() override { return displayName_; }
  int IsSubset() override { return subset_; }
  int HasGlyph(uint32_t) override { return 0; }
  int CanMapToSystem() override { return 1; }
  int GetFlags() override { return flags_; }
  int IsBold() override { return 0; }
  int IsItalic() override { return 0; }

 private:
  const wchar_t* name_;
  const wchar_t* fontName_;
  const wchar_t* displayName_;
  int subset_;
  int flags_;
};

// Every face and the charset it is first reported under, in Wine's order (vertical forms too).
struct Reported {
  std::vector<std::wstring> faces;
  std::map<std::wstring, int> charsets;
};

int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lp) {
  auto* r = reinterpret_cast<Reported*>(lp);
  if (r->charsets.emplace(lf->lfFaceName, lf->lfCharSet).second) r->faces.push_back(lf->lfFaceName);
  return 1;
}

Reported WhatWineReports() {
  Reported r;
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, reinterpret_cast<FONTENUMPROCW>(&Collect), reinterpret_cast<LPARAM>(&r), 0);
  ReleaseDC(nullptr, dc);
  return r;
}

CFontManager* g_manager = nullptr;

class Fonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(PDF_LoadSDK(), 0);
    for (const char* file : {"simsun.ttf", "times.ttf", "arial.ttf", "courier.ttf", "calibri.ttf", "msgothic.ttf"}) {
      std::string narrow = Fixture(file);
      std::wstring path(narrow.begin(), narrow.end());
      ASSERT_GT(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 0) << file;
    }
    g_manager = new CFontManager;
    g_manager->EnumerateFonts();
  }
  static void TearDownTestSuite() {
    delete g_manager;
    PDF_UnLoadSDK();
  }
  static int IndexOf(const wchar_t* face) {
    for (int i = 0; i < g_manager->GetFontCount(); ++i)
      if (wcscmp(g_manager->GetFontAt(i)->lfFaceName, face) == 0) return i;
    return -1;
  }
};

}  // namespace

TEST_F(Fonts, ListsEachFaceWineReportsOnceInDisplayOrder) {
  Reported wine = WhatWineReports();
  std::map<std::wstring, int> listed;
  for (int i = 0; i < g_manager->GetFontCount(); ++i) {
    const LOGFONTW* lf = g_manager->GetFontAt(i);
    ASSERT_NE(lf, nullptr);
    EXPECT_TRUE(listed.emplace(lf->lfFaceName, lf->lfCharSet).second) << "listed twice";
    EXPECT_NE(lf->lfFaceName[0], L'@') << "vertical forms are not listed";
  }
  size_t vertical = 0;
  for (const std::wstring& face : wine.faces) {
    if (face[0] == L'@') {
      ++vertical;
      continue;
    }
    ASSERT_TRUE(listed.count(face)) << "missing";
    EXPECT_EQ(listed[face], wine.charsets[face]) << "the charset of the face's first report";
  }
  EXPECT_EQ(listed.size(), wine.faces.size() - vertical);
  EXPECT_EQ(listed[kSimSun], 134);
  EXPECT_EQ(listed[L"MS Gothic"], 128);
  EXPECT_EQ(listed[L"Arial"], 0);

  // The system charset's faces first (0 for this code page), then charset by charset, each group
  // by face name.
  ASSERT_EQ(GetACP(), 1252u);
  bool pastSystem = false;
  int previousCharset = -1;
  std::wstring previousFace;
  for (int i = 0; i < g_manager->GetFontCount(); ++i) {
    const LOGFONTW* lf = g_manager->GetFontAt(i);
    int cs = lf->lfCharSet;
    if (cs != 0) pastSystem = true;
    EXPECT_FALSE(pastSystem && cs == 0) << "a system-charset face after another charset";
    if (cs == previousCharset) {
      EXPECT_LT(previousFace, std::wstring(lf->lfFaceName));
    } else if (previousCharset != 0 || cs == 0) {
      EXPECT_GT(cs, previousCharset);
    }
    previousCharset = cs;
    previousFace = lf->lfFaceName;
  }
  EXPECT_EQ(g_manager->GetFontAt(-1), nullptr);
  EXPECT_EQ(g_manager->GetFontAt(g_manager->GetFontCount()), nullptr);
}

TEST_F(Fonts, FindsFacesByFaceAndPostScriptName) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"", nullptr},
      {L"Times New Roman", L"Times New Roman"},
      {L"times new roman", L"Times New Roman"},
      {L"TimesNewRomanPSMT", L"Times New Roman"},
      {L"Times New Roman PSMT", L"Times New Roman"},
      {L"SimSun", kSimSun},
      {kSimSun, kSimSun},
      {L"MS-Gothic", L"MS Gothic"},
      {L"No Such Face", nullptr},
  };
  for (const auto& c : cases) {
    int index = g_manager->FindFont(c.first);
    EXPECT_EQ(index, c.second ? IndexOf(c.second) : -1) << "name " << std::string(c.first, c.first + wcslen(c.first));
  }
  int chinese = g_manager->FindFontByCharset(134);
  ASSERT_GE(chinese, 0);
  EXPECT_EQ(g_manager->GetFontAt(chinese)->lfCharSet, 134);
  for (int i = 0; i < chinese; ++i) EXPECT_NE(g_manager->GetFontAt(i)->lfCharSet, 134);
  EXPECT_EQ(g_manager->FindFontByCharset(77), -1);
}

TEST_F(Fonts, NormalizesCjkNamesToInstalledFaces) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"SimSun", kSimSun},
      {L"SIMSUN", kSimSun},
      {L"Arial", L"Arial"},
      {L"MSYaHei", L"\x5FAE\x8F6F\x96C5\x9ED1"},
      {L"yaheilight", L"\x5FAE\x8F6F\x96C5\x9ED1 Light"},
      {L"ms-gothic", L"MS Gothic"},
      {L"ms mincho", L"MingLiU-ExtB"},
      {L"malgungothic-semilight", L"Malgun Gothic semilight"},
      {L"SimSun-Bold", L"SimSun-Bold"},
  };
  for (const auto& c : cases) EXPECT_STREQ(g_manager->NormalizeFontName(c.first), c.second);
}

TEST_F(Fonts, MatchesPdfFontNamesToInstalledFaces) {
  struct Case {
    const char* name;
    const wchar_t* a;  // GetName
    const wchar_t* b;  // GetFontName
    const wchar_t* c;  // GetDisplayName
    int subset;
    int charset, italic, bold, cjkFallback, alternative;
    const wchar_t* face;  // expected installed face; null: -1, or the first face of the charset below
    int firstOfCharset = -1;
  };
  const Case cases[] = {
      {"subset SimSun: tag removed, CJK table", L"ABCDEF+SimSun", nullptr, nullptr, 1, -1, 0, 0, 0, 0, kSimSun},
      {"subset with a CMap name", L"ABCDEF+SimSun-Identity-H", nullptr, nullptr, 1, -1, 0, 0, 0, 0, kSimSun},
      {"CJK face by PostScript name", nullptr, L"SimSun", nullptr, 0, -1, 0, 0, 0, 0, kSimSun},
      {"face name", nullptr, L"Times New Roman", nullptr, 0, -1, 0, 0, 0, 0, L"Times New Roman"},
      {"display name", nullptr, nullptr, L"Courier New", 0, -1, 0, 0, 0, 0, L"Courier New"},
      {"bold standard alias", L"TimesNewRoman", nullptr, nullptr, 0, -1, 0, 1, 0, 0, L"Times New Roman"},
      {"italic standard alias", L"Arial", nullptr, nullptr, 0, -1, 1, 0, 0, 0, L"Arial"},
      {"bold italic standard alias", L"CourierNew", nullptr, nullptr, 0, -1, 1, 1, 0, 0, L"Courier New"},
      {"bold name asked bold again: Arial by its family", L"Arial-Bold", nullptr, nullptr, 0, -1, 0, 1, 0, 0, L"Arial"},
      {"alternative family", nullptr, L"MyriadPro-Regular", nullptr, 0, -1, 0, 0, 0, 1, L"Calibri"},
      {"alternative family not asked", nullptr, L"MyriadPro-Regular", nullptr, 0, -1, 0, 0, 0, 0, nullptr},
      {"Japanese fallback", nullptr, nullptr, nullptr, 0, 128, 0, 0, 1, 0, L"MS Gothic"},
      {"Japanese fallback for an unknown subset", L"XYZABC+UnknownJP", nullptr, nullptr, 1, 128, 0, 0, 1, 0,
       L"MS Gothic"},
      {"unknown name: first face of the charset", L"Unknown", nullptr, nullptr, 0, 128, 0, 0, 0, 0, nullptr, 128},
      {"unknown name, CJK fallback: Helvetica's face", L"Unknown", nullptr, nullptr, 0, -1, 0, 0, 1, 0, L"Arial"},
      {"unknown name", L"Unknown", nullptr, nullptr, 0, -1, 0, 0, 0, 0, nullptr},
      {"tag kept on a font that is no subset", L"ABCDEF+Unknown", nullptr, nullptr, 0, -1, 0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    FakeFont font(c.a, c.b, c.c, c.subset);
    int index = g_manager->MatchPdfFont(&font, c.charset, 0, c.italic, c.bold, c.cjkFallback, c.alternative);
    int expected = c.face ? IndexOf(c.face) : c.firstOfCharset >= 0 ? g_manager->FindFontByCharset(c.firstOfCharset) : -1;
    EXPECT_EQ(index, expected) << c.name;
    if (c.face || c.firstOfCharset >= 0) {
      EXPECT_GE(expected, 0) << c.name;
    }
  }
  EXPECT_EQ(g_manager->MatchPdfFont(nullptr, 0, 0, 0, 0, 1, 1), -1);
}

// A PDF font no installed face is named after gets a face of its family: one with Times', Arial's
// (Helvetica's) or Courier's metrics by name, else a serif, sans serif or fixed-pitch face by the
// names' words (TeX's clones of Palatino and Avant Garde among them; the foundry in Monotype
// Corsiva's name says nothing of its pitch) or the descriptor's flags (1 fixed pitch, 2 serif, 32 a
// font of text); for a CJK character set, and where neither tells, the rules before. The first face
// of the character set had stood in for any such font: a Century Schoolbook for Times.
TEST_F(Fonts, FontsNoFaceIsNamedAfterGetAFaceOfTheirFamily) {
  struct Case {
    const wchar_t* name;  // GetName (a subset's)
    int flags, charset;
    const wchar_t* face;  // null: as before (the first face of the charset, or -1)
  } cases[] = {
      {L"UNZOVZ+TimesNewRoman", 34, 0, L"Times New Roman"},
      {L"ABCDEF+TimesNewRomanPS-BoldItalicMT", 98, 0, L"Times New Roman"},
      {L"ABCDEF+NimbusRomNo9L-Regu", 4, 0, L"Times New Roman"},
      {L"ABCDEF+Helvetica-Oblique", 96, 0, L"Arial"},
      {L"ABCDEF+ArialNarrow", 32, 238, L"Arial"},
      {L"ABCDEF+Courier", 35, 0, L"Courier New"},
      {L"ABCDEF+LiberationMono", 33, -1, L"Courier New"},
      {L"ABCDEF+Georgia", 34, 0, L"Times New Roman"},
      {L"ABCDEF+CMR10", 4, 0, L"Times New Roman"},
      {L"ABCDEF+Verdana", 32, 0, L"Arial"},
      {L"ABCDEF+Body", 32, 0, L"Arial"},
      {L"ABCDEF+Consolas", 33, 0, L"Courier New"},
      {L"ABCDEF+CMTT10", 4, 0, L"Courier New"},
      {L"ABCDEF+Inconsolata", 4, 0, L"Courier New"},
      {L"ABCDEF+MonotypeCorsiva", 34, 0, L"Times New Roman"},
      {L"ABCDEF+URWPalladioL-Roma", 4, 0, L"Times New Roman"},
      {L"ABCDEF+TeXGyreAdventor-Regular", 4, 0, L"Arial"},
      {L"ABCDEF+Menlo-Regular", 32, 0, L"Courier New"},
      {L"ABCDEF+MonotypeSorts", 4, -1, nullptr},
      {L"ABCDEF+Body", 4, -1, nullptr},
      {L"ABCDEF+TimesNewRoman", 34, 128, nullptr},
  };
  for (const Case& c : cases) {
    FakeFont font(c.name, nullptr, nullptr, 1, c.flags);
    int expected = c.face ? IndexOf(c.face) : c.charset >= 0 ? g_manager->FindFontByCharset(c.charset) : -1;
    EXPECT_EQ(g_manager->MatchPdfFont(&font, c.charset, c.flags, 0, 0, 0, 1), expected)
        << CStringA(c.name).GetString() << " flags " << c.flags;
  }
}

TEST_F(Fonts, DefaultFacesByCharsetAndCodePage) {
  const std::pair<unsigned, const wchar_t*> cases[] = {
      {0, L"Arial"},         {2, L"Arial"},   {128, L"Meiryo"}, {129, L"Malgun Gothic"}, {134, L"SimSun"},
      {136, L"Microsoft JhenHei"}, {204, L"Arial"}, {222, L"Leelawadee"}, {255, L"Arial"}};
  for (const auto& c : cases) EXPECT_STREQ(g_manager->GetDefaultFontForCharset(c.first), c.second) << c.first;
  EXPECT_STREQ(g_manager->GetDefaultFontForCodePage(), kSimSun) << "code page 1252";
}

TEST_F(Fonts, InstalledFontsAreMadeInCoreDocuments) {
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->CreateNew(612, 792, 1), 1);
  EXPECT_EQ(g_manager->LoadFontIntoCore(doc, -1), nullptr);
  EXPECT_EQ(g_manager->LoadFontIntoCore(doc, g_manager->GetFontCount()), nullptr);
  EXPECT_EQ(g_manager->LoadFontIntoCore(nullptr, 0), nullptr);
  // A CJK face is named by its PostScript name, others by their face name without blanks.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Times New Roman", L"TimesNewRoman"}, {L"Arial", L"Arial"}, {kSimSun, L"SimSun"}};
  for (const auto& c : cases) {
    IQndCore_Font* font = g_manager->LoadFontIntoCore(doc, IndexOf(c.first));
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), c.second);
    EXPECT_EQ(font->IsSubset(), 0);
  }
  DERIR_ReleaseDocument(doc);
}

TEST_F(Fonts, PostScriptNamesFromNameTablesAreReadWithinTheTable) {
  // One name record (id 6, Windows, Unicode) whose string runs past the end of the table.
  std::vector<unsigned char> table = {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 4, 9, 0, 6, 0, 40, 0, 0,
                                      0, 'A', 0, 'b', 0, 'c'};
  EXPECT_STREQ(CFontManager::PostScriptNameFromTable(table.data(), table.size()), L"Abc");
  // Mac Roman single bytes up to the first zero.
  std::vector<unsigned char> mac = {0, 0, 0, 1, 0, 18, 0, 1, 0, 0, 0, 0, 0, 6, 0, 4, 0, 0, 'P', 'S', 0, 'x'};
  EXPECT_STREQ(CFontManager::PostScriptNameFromTable(mac.data(), mac.size()), L"PS");
  // A record count beyond the table, and tables too short to hold a header.
  std::vector<unsigned char> lying = {0, 0, 0x7F, 0xFF, 0, 6};
  EXPECT_STREQ(CFontManager::PostScriptNameFromTable(lying.data(), lying.size()), L"");
  EXPECT_STREQ(CFontManager::PostScriptNameFromTable(lying.data(), 3), L"");
  EXPECT_STREQ(CFontManager::ReadPostScriptName(*g_manager->GetFontAt(IndexOf(L"Arial"))), L"ArialMT");
}
