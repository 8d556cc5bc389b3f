// The settings store and the view history against the registry under
// HKEY_CURRENT_USER\Software\Quandor\Quandor.
#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "app/ViewHistory.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CWinApp.h"

namespace {

// The running application's names: registry key "Quandor", profile "Quandor".
class CSettingsApp : public CWinApp {
 public:
  CSettingsApp() : CWinApp(L"Quandor") {}
};
CSettingsApp g_app;

class Settings : public ::testing::Test {
 protected:
  // Runs once before the tests of this fixture: it gives the application its module handle and
  // registry key, so that every settings object these tests make reads and writes under the
  // application's own key.
  static void SetUpTestSuite() {
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), nullptr, SW_SHOW);
    g_app.SetRegistryKey(L"Quandor");
  }
  // Each test starts from an empty profile, so no test sees a value that an earlier one wrote.
  void SetUp() override { apptest::DeleteProfile(); }
};

TEST_F(Settings, ValuesLiveUnderTheApplicationKey) {
  CAppSettings s;
  EXPECT_EQ(s.GetInt(L"Startup\\Record", L"StartupTimes", 0), 0);  // never written: the default
  ASSERT_TRUE(s.WriteInt(L"Level1\\Level2\\Level3", L"Count", 42));  // three missing levels are made
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quandor\\Quandor\\Level1\\Level2\\Level3", 0, KEY_READ, &h),
            ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof(value);
  EXPECT_EQ(RegQueryValueExW(h, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 42u);
  RegCloseKey(h);
  // A new object sees what an earlier one wrote.
  EXPECT_EQ(CAppSettings().GetInt(L"Level1\\Level2\\Level3", L"Count", 0), 42);
}

TEST_F(Settings, TextsReadBackUnchangedAndNullDeletes) {
  CAppSettings s;
  // The cases cover a plain value, the empty string, a path with spaces and backslashes, and
  // non-ASCII characters; each must read back exactly as written.
  const wchar_t* cases[] = {L"6d", L"", L"C:\\Program Files\\a b\\x.pdf", L"\x7F16\x8F91 text"};
  for (const wchar_t* text : cases) {
    ASSERT_TRUE(s.WriteString(L"CmnSettings\\Lan", L"lang_id", text));
    EXPECT_STREQ(s.GetString(L"CmnSettings\\Lan", L"lang_id", L"dflt"), text);
  }
  // Writing a null text removes the value, so the next read falls back to the default that the
  // caller passes.
  EXPECT_TRUE(s.WriteString(L"CmnSettings\\Lan", L"lang_id", nullptr));
  EXPECT_STREQ(s.GetString(L"CmnSettings\\Lan", L"lang_id", L"dflt"), L"dflt");
  EXPECT_STREQ(s.GetString(L"No\\Such\\Section", L"x", L"dflt"), L"dflt");
}

TEST_F(Settings, ValuesOfTheWrongShapeReadSafely) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Quandor\\Quandor\\Odd", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  const BYTE two[2] = {1, 2};
  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The value holds exactly three characters with no terminating zero; the read at the end must
  // still return "abc" and nothing past it.
  const wchar_t unterminated[3] = {L'a', L'b', L'c'};  // stored without its zero
  RegSetValueExW(h, L"Short", 0, REG_BINARY, two, sizeof(two));
  RegSetValueExW(h, L"Long", 0, REG_BINARY, eight, sizeof(eight));
  RegSetValueExW(h, L"Four", 0, REG_BINARY, eight, 4);
  RegSetValueExW(h, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), sizeof(unterminated));
  RegCloseKey(h);
  CAppSettings s;
  EXPECT_EQ(s.GetInt(L"Odd", L"Short", -9), -9);  // fewer than four bytes: never half-read
  EXPECT_EQ(s.GetInt(L"Odd", L"Long", -9), -9);
  // The bytes 01 02 03 04 are read in little-endian order, which gives 0x04030201, even though the
  // value's type is binary.
  EXPECT_EQ(s.GetInt(L"Odd", L"Four", -9), 0x04030201);  // four bytes of any type are the number
  EXPECT_STREQ(s.GetString(L"Odd", L"Text", L""), L"abc");
}

TEST_F(Settings, SubkeysAreCountedAndSectionsDeletedWhole) {
  CAppSettings s;
  for (const wchar_t* sub : {L"History\\1", L"History\\2", L"History\\7"}) s.WriteString(sub, L"FilePath", L"x");
  // This deeper level sits under History\7, so it does not raise the count below; only the direct
  // children of the section are counted.
  s.WriteInt(L"History\\7\\Deeper", L"v", 1);
  EXPECT_EQ(s.CountSubkeys(L"History"), 3);
  EXPECT_EQ(s.CountSubkeys(L"Nothing"), 0);
  // The section goes with all of its subkeys, Deeper included, so the key itself can no longer be
  // opened afterwards.
  s.DeleteSection(L"History");
  EXPECT_EQ(s.CountSubkeys(L"History"), 0);
  HKEY h = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quandor\\Quandor\\History", 0, KEY_READ, &h), ERROR_SUCCESS);
}

// An empty registry key leaves the settings with nowhere to store anything: writes return false
// and reads return the caller's default.
TEST(SettingsWithoutRegistryKey, ReadsGiveDefaultsAndWritesFail) {
  LPCWSTR key = g_app.m_pszRegistryKey;
  g_app.SetRegistryKey(L"");
  CAppSettings s;
  EXPECT_FALSE(s.WriteInt(L"S", L"v", 1));
  EXPECT_EQ(s.GetInt(L"S", L"v", 5), 5);
  EXPECT_STREQ(s.GetString(L"S", L"v", L"d"), L"d");
  // Puts a non-empty key back whenever one was set before, so that later tests write under the
  // application key again.
  g_app.SetRegistryKey(key ? L"Quandor" : L"");
}

// Builds an entry with only its path and scale set; the scale defaults to 100.
CViewHistoryEntry Entry(const wchar_t* path, float scale = 100) {
  CViewHistoryEntry e;
  e.filePath = path;
  e.scale = scale;
  return e;
}

TEST_F(Settings, ViewHistoryKeepsOneEntryPerPathMostRecentFirst) {
  CViewHistoryList list;
  list.Add(Entry(L"C:\\A.pdf", 1.0f));
  list.Add(Entry(L"C:\\B.pdf"));
  // Adding a path that is already in the list moves it to the front and replaces its values, so
  // the order becomes A then B, with A's scale now 2.
  list.Add(Entry(L"C:\\A.pdf", 2.0f));
  list.Add(Entry(L"C:\\a.pdf"));  // another letter case is another file
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list.GetAt(0)->filePath, L"C:\\a.pdf");
  EXPECT_STREQ(list.GetAt(1)->filePath, L"C:\\A.pdf");
  EXPECT_FLOAT_EQ(list.GetAt(1)->scale, 2.0f);
  EXPECT_STREQ(list.GetAt(2)->filePath, L"C:\\B.pdf");
  EXPECT_EQ(list.Find(L"C:\\B.pdf"), list.GetAt(2));
  EXPECT_EQ(list.Find(L"C:\\b.pdf"), nullptr);
}

TEST_F(Settings, ViewHistorySavesTwentyAndLoadsThem) {
  CViewHistoryList list;
  // Counting down means each Add puts the newer entry first: f1 ends at index 0 and f25 at index
  // 24.
  for (int i = 25; i >= 1; --i) {
    CViewHistoryEntry e = Entry((L"C:\\f" + std::to_wstring(i) + L".pdf").c_str(), 1.5f);
    e.page = i;
    e.posX = 12.25f;
    e.showMode = 2;
    e.facing = 0;
    list.Add(e);
  }
  ASSERT_EQ(list.GetCount(), 25);  // the list itself is not trimmed
  list.Save();
  // Only the first twenty entries are saved, in sections 1 to 20, so section 1 holds f1 and f25 to
  // f21 are dropped.
  EXPECT_EQ(apptest::CountSubkeys(L"History"), 20);
  // Floats are stored as text with six decimals, so 1.5 is written as "1.500000".
  EXPECT_EQ(apptest::ReadProfileString(L"History\\1", L"Scale"), L"1.500000");
  EXPECT_EQ(apptest::ReadProfileString(L"History\\1", L"PosX"), L"12.250000");

  CViewHistoryList loaded;
  loaded.Load();
  ASSERT_EQ(loaded.GetCount(), 20);
  EXPECT_STREQ(loaded.GetAt(0)->filePath, L"C:\\f1.pdf");
  EXPECT_STREQ(loaded.GetAt(19)->filePath, L"C:\\f20.pdf");
  // Index 4 is f5, whose page was set to 5 when the list was built.
  EXPECT_EQ(loaded.GetAt(4)->page, 5);
  EXPECT_FLOAT_EQ(loaded.GetAt(0)->scale, 1.5f);
  EXPECT_FLOAT_EQ(loaded.GetAt(0)->posX, 12.25f);
  EXPECT_EQ(loaded.GetAt(0)->showMode, 2);
  EXPECT_EQ(loaded.GetAt(0)->facing, 0);
}

TEST_F(Settings, ViewHistorySkipsEmptyPathsAndDefaultsMissingValues) {
  apptest::WriteProfileString(L"History\\1", L"FilePath", L"C:\\one.pdf");
  apptest::WriteProfileString(L"History\\2", L"FilePath", L"");
  apptest::WriteProfileString(L"History\\3", L"FilePath", L"C:\\three.pdf");
  apptest::WriteProfileString(L"History\\3", L"PosY", L"not a number");
  CViewHistoryList list;
  list.Load();
  // The entry in section 2 has an empty path and is skipped, so three.pdf moves up to index 1.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(1)->filePath, L"C:\\three.pdf");
  EXPECT_EQ(list.GetAt(0)->page, -1);
  EXPECT_EQ(list.GetAt(0)->showMode, 0);
  EXPECT_EQ(list.GetAt(0)->facing, 1);
  EXPECT_FLOAT_EQ(list.GetAt(0)->scale, 100.0f);
  // A PosY value that cannot be parsed reads as 0.
  EXPECT_FLOAT_EQ(list.GetAt(1)->posY, 0.0f);
}

TEST_F(Settings, ViewHistoryReadsTheNumberedSectionsNotTheSubkeyNames) {
  // Three subkeys, named 5, 6 and 7: the sections read are 1 to 3, which do not exist.
  for (const wchar_t* sub : {L"History\\5", L"History\\6", L"History\\7"}) {
    apptest::WriteProfileString(sub, L"FilePath", L"C:\\x.pdf");
  }
  CViewHistoryList list;
  list.Load();
  // Load opens the sections by their numbers, so subkeys named 5 to 7 are never reached.
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
