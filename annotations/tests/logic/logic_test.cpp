// The annotation subsystem's functions without windows: PDF dates (with the offset in force,
// daylight saving included), the per-type defaults in the registry under fixed section names,
// merging character boxes into lines, edit-handler names and unique names.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/CreationTool.h"
#include "app/AppSettings.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CWinApp.h"
#include "qndcore/QndCore.h"

namespace {

// The running application's names: registry key "Quandor", profile "Quandor".
class CLogicApp : public CWinApp {
 public:
  CLogicApp() : CWinApp(L"Quandor") {}
};
CLogicApp g_app;

class Annotations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), nullptr, SW_SHOW);
    g_app.SetRegistryKey(L"Quandor");
  }
  void SetUp() override {
    apptest::DeleteProfile();
    CAnnotSettings::DeleteInstance();
  }
  void TearDown() override { CAnnotSettings::DeleteInstance(); }
};

// FormatPdfDate writes the offset in minutes as signed hours and minutes, so -210 becomes -03'30'
// and 330 becomes +05'30'; every case uses the same local time.
TEST_F(Annotations, PdfDatesCarryTheOffsetInForce) {
  SYSTEMTIME t = {};
  t.wYear = 2024, t.wMonth = 1, t.wDay = 31, t.wHour = 8, t.wMinute = 15, t.wSecond = 2;
  struct Case {
    int offset;
    const char* text;
  } cases[] = {{0, "D:20240131081502+00'00'"},    {480, "D:20240131081502+08'00'"}, {-300, "D:20240131081502-05'00'"},
               {330, "D:20240131081502+05'30'"},  {-210, "D:20240131081502-03'30'"}, {60, "D:20240131081502+01'00'"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatPdfDate(t, c.offset), c.text) << c.offset;
  // The offset now is local time minus UTC now, whatever the season.
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  FILETIME fl, fu;
  SystemTimeToFileTime(&local, &fl);
  SystemTimeToFileTime(&utc, &fu);
  // FILETIME counts 100-nanosecond ticks, so this is local time minus UTC in ticks, as a signed
  // 64-bit value.
  long long diff = (static_cast<long long>(fl.dwHighDateTime) << 32 | fl.dwLowDateTime) -
                   (static_cast<long long>(fu.dwHighDateTime) << 32 | fu.dwLowDateTime);
  // A minute is 600000000 ticks; adding half a minute (300000000) with the sign of diff rounds
  // away from zero, so 479.6 minutes becomes 480 and -299.6 becomes -300.
  int minutes = static_cast<int>((diff + (diff < 0 ? -300000000LL : 300000000LL)) / 600000000LL);
  EXPECT_EQ(CurrentUtcOffsetMinutes(), minutes);
  CStringA now = FormatPdfDateNow();
  // 23 characters are "D:", fourteen digits, the sign and hh'mm'.
  EXPECT_EQ(now.GetLength(), 23);
}

TEST_F(Annotations, PdfDatesReadForDisplay) {
  struct Case {
    const char* date;
    const wchar_t* shown;
  } cases[] = {{"D:20240131081502+08'00'", L"2024-01-31 08:15:02"},
               {"D:2024", L"2024-00-00 00:00:00"},
               {"", L"0000-00-00 00:00:00"},
               {"no digits", L"0000-00-00 00:00:00"},
               {"20240131", L"2024-01-31 00:00:00"},
               {"D:2024-01-31 08:15", L"2024-01-31 08:15:00"}};
  // Fields that are missing read as zero, the "D:" prefix is optional, and separators between the
  // fields are skipped, as "D:2024-01-31 08:15" shows.
  for (const Case& c : cases) EXPECT_STREQ(ParsePdfDate(c.date), c.shown) << c.date;
}

TEST_F(Annotations, DefaultsOfAnEmptyRegistryAndWhatTheyKeep) {
  // SetUp emptied the profile, so these are the built-in defaults of type 10.
  CAnnotSetting& highlight = CAnnotSettings::GetInstance()->GetEntry(10);
  EXPECT_EQ(highlight.m_nBorderWidth, 1);
  EXPECT_EQ(highlight.m_crBorder, 0x36EEFFu);
  EXPECT_EQ(highlight.m_crFill, 0x36EEFFu);
  EXPECT_FLOAT_EQ(highlight.m_fOpacity, 1.0f);
  EXPECT_STREQ(highlight.m_strSubject, L"");
  // size counts wide characters; the default author is the Windows user name.
  wchar_t user[1024] = {};
  DWORD size = 1024;
  GetUserNameW(user, &size);
  EXPECT_STREQ(highlight.m_strAuthor, user);
  EXPECT_FLOAT_EQ(CAnnotSettings::GetInstance()->GetEntry(1).m_fOpacity, 0.8f);
  EXPECT_EQ(CAnnotSettings::GetInstance()->GetEntry(11).m_crBorder, 0x008000u);
  EXPECT_EQ(CAnnotSettings::GetInstance()->GetEntry(14).m_crBorder, 0x800080u);
  // Opacity is kept in tenths, truncated; the section is named for the type in English.
  EXPECT_STREQ(AnnotSettingSection(10), L"AnnotSetting\\Highlight");
  EXPECT_STREQ(AnnotSettingSection(4), L"AnnotSetting\\Line");
  highlight.m_fOpacity = 0.55f;
  // Save(10) writes under the section AnnotSettingSection(10) names, so 0.55 is read back from
  // "AnnotSetting\Highlight" as 5 tenths.
  highlight.Save(10);
  EXPECT_EQ(CAppSettings().GetInt(L"AnnotSetting\\Highlight", L"Opacity", -1), 5);
  CAnnotSettings::GetInstance()->GetEntry(12).m_fOpacity = 0.8f;
  // 0.8f must come back as 8 tenths, not 7.
  CAnnotSettings::GetInstance()->GetEntry(12).Save(12);
  EXPECT_EQ(CAppSettings().GetInt(L"AnnotSetting\\Squiggly", L"Opacity", -1), 8);
  // Dropping the instance makes the next GetInstance read the saved tenths back, so 0.55 returns
  // as 0.5.
  CAnnotSettings::DeleteInstance();
  EXPECT_FLOAT_EQ(CAnnotSettings::GetInstance()->GetEntry(10).m_fOpacity, 0.5f);
  EXPECT_STREQ(GetAnnotTypeDisplayName(10), L"Highlight");
  EXPECT_STREQ(GetAnnotTypeDisplayName(28), L"Text Box");
  // Type 29 has no display name and gives an empty string.
  EXPECT_STREQ(GetAnnotTypeDisplayName(29), L"");
}

// A text page that answers CountRects with given rectangles.
class RectsPage final : public IQndCore_TextPage {
 public:
  // Only CountRects and GetRect return data; every other member answers with an empty or failing
  // value. Release does nothing because Merged keeps the page on its stack.
  explicit RectsPage(std::vector<QndCore_FloatRect> rects) : m_rects(std::move(rects)) {}
  void Release() override {}
  int Load() override { return 1; }
  int IsLoaded() override { return 1; }
  int CountChars() override { return 0; }
  int GetUnicode(int) override { return 0; }
  int GetCharBox(int, QndCore_FloatRect*) override { return 0; }
  int GetCharPos(int, float*, QndCore_FloatPoint*) override { return 0; }
  int GetCharIndexAtPos(const QndCore_FloatPoint&, float, float) override { return -1; }
  int GetWordBoundary(int index, int) override { return index; }
  const wchar_t* GetText(int, int) override { return L""; }
  const wchar_t* GetRangeText(int, int) override { return L""; }
  // The character range is ignored: every stored rectangle is counted.
  int CountRects(int, int) override { return static_cast<int>(m_rects.size()); }
  int GetRect(int index, QndCore_FloatRect* rect) override {
    *rect = m_rects[static_cast<size_t>(index)];
    return 1;
  }
  int FindFirst(const wchar_t*, int, int) override { return 0; }
  int FindNext() override { return 0; }
  int GetMatchStart() override { return -1; }
  int GetMatchCount() override { return 0; }
  int CountMatchRects() override { return 0; }
  int GetMatchRect(int, QndCore_FloatRect*) override { return 0; }

 private:
  std::vector<QndCore_FloatRect> m_rects;
};

// Each rectangle that MergeCharRectsIntoLines appends to out is created with new; Merged copies
// each one and deletes it.
std::vector<CFloatRect> Merged(std::vector<QndCore_FloatRect> rects) {
  RectsPage page(std::move(rects));
  CArray<CFloatRect*, CFloatRect*> out;
  // The range 0 to 10 is passed on, but RectsPage ignores it in CountRects.
  MergeCharRectsIntoLines(&page, 0, 10, out);
  std::vector<CFloatRect> lines;
  for (int i = 0; i < out.GetSize(); ++i) {
    lines.push_back(*out[i]);
    delete out[i];
  }
  return lines;
}

TEST_F(Annotations, CharacterBoxesMergeIntoOneRectanglePerLine) {
  // Three lines down the page, the first of two boxes: three rectangles, top line first.
  std::vector<CFloatRect> lines =
      Merged({{10, 100, 30, 112}, {31, 100, 60, 112}, {10, 80, 50, 92}, {10, 60, 40, 72}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0].left, 10);
  EXPECT_FLOAT_EQ(lines[0].right, 60);
  EXPECT_FLOAT_EQ(lines[2].bottom, 60);
  // Boxes overlapping by less than 2 points stay on one line; one starting further left than that
  // starts a new line, even on the same baseline.
  EXPECT_EQ(Merged({{10, 100, 30, 112}, {28.5f, 100, 50, 112}}).size(), 1u);
  // Here the overlap is 2.5 points (30 - 27.5), so a second line begins.
  EXPECT_EQ(Merged({{10, 100, 30, 112}, {27.5f, 100, 50, 112}}).size(), 2u);
  EXPECT_TRUE(Merged({}).empty());
}

TEST_F(Annotations, EditHandlerNamesAndUniqueNames) {
  struct Case {
    int type;
    const wchar_t* name;
  } cases[] = {{0, L""},       {1, L"Annot_StickNote"}, {2, L"Annot_Link"},     {4, L"Annot_Line"},
               {5, L"Annot_Rect"}, {6, L"Annot_Ellipse"},  {9, L"Annot_Ink"},      {10, L"Annot_Comment"},
               {14, L"Annot_Comment"}, {15, L""},         {16, L""}};
  // Types 10 and 14 share the "Annot_Comment" handler; types 0, 15 and 16 have no handler name.
  for (const Case& c : cases) EXPECT_STREQ(GetAnnotHandlerName(c.type), c.name) << c.type;
  std::set<std::string> names;
  // Twenty calls must give twenty different names, each 36 characters long.
  for (int i = 0; i < 20; ++i) {
    CStringA name = MakeAnnotUniqueName();
    EXPECT_EQ(name.GetLength(), 36);
    names.insert(name.GetString());
  }
  EXPECT_EQ(names.size(), 20u);
}

}  // namespace
