// The language service: choosing and loading the language file, its cipher and key, looking texts
// up, the string-table fallback from several threads, and translating dialogs and menus.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/LanguageService.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "qndcore/QndCore.h"

namespace {

class CLanguageApp : public CWinApp {
 public:
  CLanguageApp() : CWinApp(L"Quandor") {}
};
CLanguageApp g_app;

const char kDefaultKey[] = "QuorvikTabSeal";

std::wstring LangPath(const std::wstring& suffix, const std::wstring& file) {
  return apptest::ProgramFolder() + L"lang\\" + suffix + L"\\" + file;
}

// Writes the XML enciphered as the program's language files are.
void WriteLanguageFile(const std::wstring& suffix, const std::wstring& file, const std::string& xml,
                       const std::string& key = kDefaultKey) {
  // The cipher works in place, so the XML is copied first and the caller's string stays plain.
  std::string data = xml;
  // The data is enciphered under the given key; InitLanguage can read it back only with the same
  // key, which the wrong-key case in DamagedFilesAndWrongKeysAreNotErrors relies on.
  DERIR_ArcFourCryptBlock(reinterpret_cast<unsigned char*>(&data[0]), static_cast<uint32_t>(data.size()),
                          reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()));
  // The folder has to exist before CreateFileW; if it is already there, CreateDirectoryW just
  // fails and nothing changes.
  CreateDirectoryW((apptest::ProgramFolder() + L"lang\\" + suffix).c_str(), nullptr);
  // CREATE_ALWAYS truncates any earlier file, so a test that writes several times in a loop always
  // reads the latest contents.
  HANDLE h = CreateFileW(LangPath(suffix, file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
}

// The setting is the language number followed by "d" (for example "6d" for language 6), stored as
// lang_id under CmnSettings\Lan.
void SaveLanguageSetting(const wchar_t* text) { apptest::WriteProfileString(L"CmnSettings\\Lan", L"lang_id", text); }
// Tests read the setting back to see whether InitLanguage kept it or rewrote it.
std::wstring SavedLanguageSetting() { return apptest::ReadProfileString(L"CmnSettings\\Lan", L"lang_id"); }

class Language : public ::testing::Test {
 protected:
  // The suite's setup runs once: it gives the global app its module handle and registry key, so
  // profile reads and writes go under that key, and then loads the SDK, aborting the suite if that
  // returns 0.
  static void SetUpTestSuite() {
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), nullptr, SW_SHOW);
    g_app.SetRegistryKey(L"Quandor");
    ASSERT_NE(PDF_LoadSDK(), 0);
  }
  static void TearDownTestSuite() { PDF_UnLoadSDK(); }
  // Each test starts with no profile and a reset service, so a saved language, key or loaded
  // document from an earlier test cannot carry over.
  void SetUp() override {
    apptest::DeleteProfile();
    ResetLanguageService();
  }
  // The file is deleted before the folder because RemoveDirectoryW removes only an empty folder.
  void TearDown() override {
    ResetLanguageService();
    DeleteFileW(LangPath(L"de_de", L"lang_de_de.xml").c_str());
    RemoveDirectoryW((apptest::ProgramFolder() + L"lang\\de_de").c_str());
  }
};

// ---- choosing and loading ------------------------------------------------------------------------

TEST_F(Language, SavedChineseLoadsTheChineseFile) {
  SaveLanguageSetting(L"6d");
  InitLanguage();
  EXPECT_EQ(GetUILanguageId(), 6);
  EXPECT_STREQ(GetLanguageCode(GetUILanguageId()), L"zh");
  ASSERT_NE(GetLanguageDocument(), nullptr);
  // Lookups fall through in order: the loaded file, then the program's string table, then an empty
  // string.
  EXPECT_STREQ(GetLangString("Quandor", 33912), L"\x672A\x547D\x540D");  // from the file
  EXPECT_STREQ(GetLangString("Quandor", 57344), L"Quandor");  // not in the file: the string table
  EXPECT_STREQ(GetLangString("Quandor", 65000), L"");          // in neither
  // An unknown section skips the file and still reaches the string table.
  EXPECT_STREQ(GetLangString("NoSection", 33912), L"Untitled");
  // A successful load leaves the saved setting as it was.
  EXPECT_EQ(SavedLanguageSetting(), L"6d");
}

// The print dialog, its lists and its progress texts read the section "QndPDFEdt": the Chinese file
// carries it, so none of them falls back to English.
TEST_F(Language, TheChineseFileCarriesThePrintSection) {
  SaveLanguageSetting(L"6d");
  InitLanguage();
  ASSERT_EQ(GetUILanguageId(), 6);
  for (UINT id : {138u, 139u, 140u, 141u, 142u, 143u, 144u, 145u, 146u, 147u, 148u, 149u, 150u, 151u, 156u, 157u,
                  158u, 160u, 161u}) {
    std::wstring text = GetLangString("QndPDFEdt", id).GetString();
    ASSERT_FALSE(text.empty()) << id;
    bool chinese = false;
    // A text counts as Chinese if any character lies in the CJK Unified Ideographs block, 0x4E00
    // to 0x9FFF.
    for (wchar_t c : text) chinese = chinese || (c >= 0x4E00 && c <= 0x9FFF);
    EXPECT_TRUE(chinese) << "print text " << id << " is not Chinese";
  }
}

TEST_F(Language, MissingFileMeansBuiltInTextsAndResetsTheSetting) {
  struct Case {
    const wchar_t* saved;  // null: no setting
    WORD loadedId;
    const wchar_t* rewritten;
  };
  // In every case no file is loaded, the language ends up as 0, and the setting is rewritten to
  // "0d".
  const Case cases[] = {
      {L"13d", 0, L"0d"},   // French: no file shipped
      {nullptr, 0, L"0d"},  // no setting
      {L"abc", 0, L"0d"},   // not a number
      {L"0d", 0, L"0d"},
      {L"99d", 0, L"0d"},   // no such language
  };
  for (const Case& c : cases) {
    // The profile and the service are reset inside the loop because InitLanguage rewrites the
    // setting, and that would leak into the next case.
    apptest::DeleteProfile();
    ResetLanguageService();
    // A null saved value means no lang_id is written at all.
    if (c.saved) SaveLanguageSetting(c.saved);
    InitLanguage();
    EXPECT_EQ(GetUILanguageId(), c.loadedId) << (c.saved ? c.saved : L"none");
    EXPECT_EQ(GetLanguageDocument(), nullptr);
    EXPECT_EQ(SavedLanguageSetting(), c.rewritten);
    EXPECT_STREQ(GetLangString("Quandor", 33912), L"Untitled");
  }
  // The digits before anything else count.
  SaveLanguageSetting(L"6");
  // GetSavedLanguageId reads the leading digits, so "6" with no suffix still gives 6.
  EXPECT_EQ(GetSavedLanguageId(), 6);
}

TEST_F(Language, DamagedFilesAndWrongKeysAreNotErrors) {
  struct Case {
    std::string bytes;
    bool encipher;
    const char* key;
  };
  // The first case is built with an explicit length of 11 because the bytes contain a NUL, which
  // would otherwise end the string early.
  const Case cases[] = {
      {std::string("\x13\x9a\xff\x00garbage", 11), false, kDefaultKey},  // not a language file at all
      {"", false, kDefaultKey},                                           // empty
      {"<Language><Quandor><Strings><S id='33912' text='x'/>", true, kDefaultKey},  // cut short
      {"<Language><Quandor><Strings><S id='33912' text='x'/></Strings></Quandor></Language>", true,
       "SomeOtherKey"},  // enciphered under another key
  };
  for (const Case& c : cases) {
    ResetLanguageService();
    if (c.encipher) {
      WriteLanguageFile(L"de_de", L"lang_de_de.xml", c.bytes, c.key);
    } else {
      CreateDirectoryW((apptest::ProgramFolder() + L"lang\\de_de").c_str(), nullptr);
      // Unenciphered bytes are written raw in binary mode so that no newline translation alters
      // them.
      std::ofstream(LangPath(L"de_de", L"lang_de_de.xml").c_str(), std::ios::binary) << c.bytes;
    }
    SaveLanguageSetting(L"15d");
    InitLanguage();
    EXPECT_EQ(GetLanguageDocument(), nullptr);
    // Here, unlike the missing-file cases, the file exists, so language 15 and its setting survive
    // even though no document is loaded.
    EXPECT_EQ(GetUILanguageId(), 15);  // the file is there: the choice stays
    EXPECT_EQ(SavedLanguageSetting(), L"15d");
    EXPECT_STREQ(GetLangString("Quandor", 33912), L"Untitled");
  }
}

TEST_F(Language, AnOversizedFileIsNotRead) {
  // 65 MiB of nothing (a sparse file): beyond what a language file can be, so it is not read.
  CreateDirectoryW((apptest::ProgramFolder() + L"lang\\de_de").c_str(), nullptr);
  HANDLE h = CreateFileW(LangPath(L"de_de", L"lang_de_de.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  // 65 × 1024 × 1024 = 68,157,440 bytes; the ll suffix keeps the product in 64-bit arithmetic.
  size.QuadPart = 65ll * 1024 * 1024;
  // Moving the file pointer past the end and then calling SetEndOfFile extends the file to that
  // size without writing any data.
  SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  SaveLanguageSetting(L"15d");
  InitLanguage();
  EXPECT_EQ(GetLanguageDocument(), nullptr);
  EXPECT_STREQ(GetLangString("Quandor", 33912), L"Untitled");
}

TEST_F(Language, TheKeyIsASettingWithTheProgramsKeyAsDefault) {
  // With no lang_key setting in the profile, the key is the program's default.
  EXPECT_STREQ(GetLanguageFileKey(), kDefaultKey);
  const std::string xml =
      "<Language><Quandor><Strings><S id='33912' text='Unbenannt'/></Strings></Quandor></Language>";
  WriteLanguageFile(L"de_de", L"lang_de_de.xml", xml, "AnotherKey!");
  // The key setting has to be in the profile before InitLanguage, which reads it while loading the
  // file.
  apptest::WriteProfileString(L"CmnSettings\\Lan", L"lang_key", L"AnotherKey!");
  SaveLanguageSetting(L"15d");
  InitLanguage();
  ASSERT_NE(GetLanguageDocument(), nullptr);
  EXPECT_STREQ(GetLangString("Quandor", 33912), L"Unbenannt");
  // With the setting present the shipped files (under the default key) no longer read.
  ResetLanguageService();
  SaveLanguageSetting(L"6d");
  InitLanguage();
  EXPECT_EQ(GetLanguageDocument(), nullptr);
}

TEST_F(Language, TableCodesNamesAndPaths) {
  EXPECT_STREQ(GetLanguageCode(0), L"en");
  EXPECT_STREQ(GetLanguageCode(24), L"pt");
  // Ids 39 and 45 both give the same code as each other.
  EXPECT_STREQ(GetLanguageCode(39), L"en_in");
  EXPECT_STREQ(GetLanguageCode(45), L"en_in");
  EXPECT_STREQ(GetLanguageFileName(0), L"");
  EXPECT_STREQ(GetLanguageFileName(16), L"lang_el_gr.xml");
  // An empty file name means the language has no file, as for id 0.
  EXPECT_STREQ(GetLanguageFileName(40), L"");
  int count = 0;
  GetLanguageTable(&count);
  EXPECT_EQ(count, 39);
  // The folder is named by the current language's file.
  SaveLanguageSetting(L"6d");
  InitLanguage();
  EXPECT_EQ(std::wstring(GetLanguageFilePath(6)), LangPath(L"zh_cn", L"lang_zh_cn.xml"));
  // The folder part comes from the current language (zh_cn here), even when asking for the file of
  // language 10.
  EXPECT_EQ(std::wstring(GetLanguageFilePath(10)), LangPath(L"zh_cn", L"lang_en_us.xml"));
  EXPECT_STREQ(GetLanguageFilePath(0), L"");
}

// ---- looking texts up ----------------------------------------------------------------------------

TEST(LanguageText, UnescapingStopsAtTheFirstOtherEscape) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  // Only \n and \t are turned into newline and tab, and only until the first backslash followed by
  // anything else; from there on the text is copied unchanged, including that backslash.
  const Case cases[] = {
      {L"one\\ntwo", L"one\ntwo"},
      {L"a\\tb\\tc", L"a\tb\tc"},
      {L"C:\\Users\\new", L"C:\\Users\\new"},  // the first escape is not t or n: the rest stays
      {L"x\\ty C:\\Users\\t", L"x\ty C:\\Users\\t"},
      {L"end\\", L"end\\"},
      {L"\\\\n", L"\\\\n"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_STREQ(UnescapeLanguageText(c.in), c.out) << c.in;
}

TEST(LanguageText, LookupBySectionGroupItemAndNestedId) {
  ASSERT_NE(PDF_LoadSDK(), 0);
  const std::string xml =
      "<L><Quandor>"
      "<Strings><S id='7' text='seven'/></Strings>"
      "<Dialogs><D id='AbcDlg' text='dialog'>"
      "  <C id='1' text='direct' left='1' top='2' width='3' height='4'/>"
      "  <G id='g'><C id='2' text=''/><C id='3' text='deep\\nline'/></G>"
      "  <G id='h'><C id='2' text='later'/></G>"
      "  <C id='4' left='1' top='2' width='3'/>"
      "  <C id='5' text=''/>"
      "  <G id='i'><C id='5' text='shadowed'/></G>"
      "</D></Dialogs>"
      "</Quandor></L>";
  // The document is parsed straight from the buffer and released at the end; this test needs no
  // language service, only the SDK.
  IQndCore_XmlElement* doc = DERIR_ParseXmlFromBuf(xml.data(), static_cast<int>(xml.size()));
  ASSERT_NE(doc, nullptr);
  // The arguments are the section, the group element, the id, the nested id (empty for the element
  // itself) and whether geometry is wanted.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Strings", L"7", L"", false), L"seven");
  EXPECT_STREQ(LookupLanguageText(doc, "quandor", "Strings", L"7", L"", false), L"");  // names exactly
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"ABCDLG", L"", false), L"dialog");  // ids any case
  // With all four geometry attributes present, the result is the text followed by left, top, width
  // and height, each followed by "|||".
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"1", true), L"direct|||1|||2|||3|||4|||");
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"1", false), L"direct");
  // Without geometry attributes, asking for geometry returns just the text, with its \n unescaped.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"3", true), L"deep\nline");
  // Below the direct children only a non-empty value counts: the empty "2" in g gives way to h's.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"2", false), L"later");
  // A direct child wins even when its value is empty.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"5", false), L"");
  // Three of the four geometry attributes: only the text (here none).
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"4", true), L"");
  // An id that is in neither the direct children nor any group gives an empty string.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Dialogs", L"AbcDlg", L"9", false), L"");
  // A group the section does not have also gives an empty string.
  EXPECT_STREQ(LookupLanguageText(doc, "Quandor", "Menus", L"AbcDlg", L"", false), L"");
  doc->Release();
  PDF_UnLoadSDK();
}

TEST_F(Language, LookupsFromSeveralThreadsGiveTheSameTexts) {
  std::string xml = "<L><Quandor><Strings>";
  // The file has 300 strings, with ids 1 to 300 and texts "text 1" to "text 300".
  for (int i = 1; i <= 300; ++i) xml += "<S id='" + std::to_string(i) + "' text='text " + std::to_string(i) + "'/>";
  xml += "</Strings></Quandor></L>";
  WriteLanguageFile(L"de_de", L"lang_de_de.xml", xml);
  SaveLanguageSetting(L"15d");
  InitLanguage();
  ASSERT_NE(GetLanguageDocument(), nullptr);
  // The counter is atomic because all four threads increment it.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int round = 0; round < 3; ++round) {
        // Thread t steps by 1 + t, so thread 0 reads every id and thread 3 every fourth; the
        // threads overlap on many ids at different times.
        for (int i = 1; i <= 300; i += 1 + t) {
          if (GetLangString("Quandor", static_cast<UINT>(i)) != CString(L"text ") + std::to_wstring(i).c_str()) ++wrong;
        }
        // Id 57344 is not in the file, so this lookup exercises the string-table fallback from
        // several threads too.
        if (GetLangString("Quandor", 57344) != CString(L"Quandor")) ++wrong;  // the string table, too
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- dialogs and menus ----------------------------------------------------------------------------

HWND Child(HWND parent, const wchar_t* cls, int id, const wchar_t* text, int x, int y, int w, int h) {
  // For a child window the HMENU argument carries the control id, which the translator matches
  // against the file's C ids.
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

std::wstring Text(HWND h) {
  wchar_t buf[256] = {};
  // Texts longer than 255 characters are cut off; every text in these tests is shorter.
  GetWindowTextW(h, buf, 256);
  return buf;
}

RECT RectIn(HWND h, HWND parent) {
  RECT r;
  GetWindowRect(h, &r);
  // The RECT is treated as two POINTs, so both corners are mapped from screen coordinates to the
  // parent's client coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

BOOL CALLBACK CollectEdits(HWND h, LPARAM lp) {
  // Returning TRUE continues the enumeration, so every descendant window is collected.
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

TEST_F(Language, DialogTextsAndGeometryComeFromTheFile) {
  // ICC_INTERNET_CLASSES registers the SysIPAddress32 class used for the address control below.
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&icc);
  // Ids 0 to 4 carry "x", so any child of the address control translated by one of those ids would
  // show "x", which the final loop checks for.
  const std::string xml =
      "<L><Quandor><Dialogs><D id='TESTDLG' text='Dialog caption'>"
      "<C id='0' text='x'/>"
      "<C id='1' text='x'/><C id='2' text='x'/><C id='3' text='x'/><C id='4' text='x'/>"
      "<C id='1001' text='Label\\nTwo'/>"
      "<C id='1002' text='' left='0' top='0' width='200' height='30'/>"
      "<C id='1004' text='Moved' left='5' top='6' width='70' height='20'/>"
      "<C id='1007' text='Bad' left='-3' top='6' width='70' height='20'/>"
      "<G id='group'><C id='1005' text='Deep'/></G>"
      "</D></Dialogs></Quandor></L>";
  WriteLanguageFile(L"de_de", L"lang_de_de.xml", xml);

  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LanguageTestDialog";
  // A plain window with DefWindowProcW serves as the dialog; TranslateDialog works through its
  // child windows and their ids.
  RegisterClassW(&wc);
  HWND dlg = CreateWindowExW(0, wc.lpszClassName, L"caption", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             wc.hInstance, nullptr);
  HWND label = Child(dlg, L"STATIC", 1001, L"orig", 0, 0, 80, 20);
  HWND button = Child(dlg, L"BUTTON", 1002, L"btn", 10, 10, 50, 20);
  HWND ip = Child(dlg, L"SysIPAddress32", 1003, L"", 10, 40, 150, 20);
  HWND moved = Child(dlg, L"EDIT", 1004, L"e", 100, 100, 30, 15);
  HWND deep = Child(dlg, L"STATIC", 1005, L"d", 0, 200, 30, 15);
  HWND kept = Child(dlg, L"STATIC", 1006, L"keep", 0, 220, 30, 15);
  HWND bad = Child(dlg, L"STATIC", 1007, L"bad", 50, 220, 30, 15);
  CWnd* pDlg = CWnd::FromHandle(dlg);

  // Without a language file nothing changes.
  TranslateDialog("Quandor", pDlg, L"TESTDLG");
  // With no document loaded, TranslateDialog leaves every text as it is.
  EXPECT_EQ(Text(dlg), L"caption");

  SaveLanguageSetting(L"15d");
  InitLanguage();
  ASSERT_NE(GetLanguageDocument(), nullptr);
  TranslateDialog("Quandor", pDlg, L"TESTDLG");
  EXPECT_EQ(Text(dlg), L"Dialog caption");
  EXPECT_EQ(Text(label), L"Label\nTwo");
  EXPECT_EQ(Text(button), L"btn");  // empty text: kept
  RECT r = RectIn(button, dlg);
  EXPECT_EQ(r.left, 10);  // left and top 0: the size only
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 30);
  r = RectIn(moved, dlg);
  // Left, top and width all come from the file (5, 6 and 70).
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right - r.left, 70);
  EXPECT_EQ(Text(moved), L"Moved");
  // Control 1005 is found only inside the group, so nested ids apply to dialogs too.
  EXPECT_EQ(Text(deep), L"Deep");
  // Control 1006 has no entry in the file, so its text stays.
  EXPECT_EQ(Text(kept), L"keep");
  r = RectIn(bad, dlg);  // a negative left leaves the geometry alone
  EXPECT_EQ(r.left, 50);
  // Even with a negative left, the text is still applied.
  EXPECT_EQ(Text(bad), L"Bad");
  // The address control's own edit fields are not translated.
  std::vector<HWND> edits;
  EnumChildWindows(ip, &CollectEdits, reinterpret_cast<LPARAM>(&edits));
  for (HWND e : edits) EXPECT_NE(Text(e), L"x");
  DestroyWindow(dlg);
}

std::wstring MenuText(HMENU menu, UINT item, UINT flag) {
  wchar_t buf[128] = {};
  GetMenuStringW(menu, item, buf, 128, flag);
  return buf;
}

TEST_F(Language, MenusAreRestoredAndTranslated) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(311));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  // The texts are changed first, so the next check shows that TranslateMenu with no file restores
  // the resource's own texts.
  ModifyMenuW(popup, 57634, MF_BYCOMMAND | MF_STRING, 57634, L"changed");
  // The pop-up is modified by position, and the same handle is passed so the submenu stays
  // attached.
  ModifyMenuW(menu, 0, MF_BYPOSITION | MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"changed too");
  // Without a language file: the resource's own texts come back.
  TranslateMenu(module, "Quandor", menu, 311);
  EXPECT_EQ(MenuText(menu, 0, MF_BYPOSITION), L"Edit");
  EXPECT_EQ(MenuText(menu, 57634, MF_BYCOMMAND), L"Copy\tCtrl+C");

  SaveLanguageSetting(L"6d");
  InitLanguage();
  TranslateMenu(module, "Quandor", menu, 311);
  EXPECT_EQ(MenuText(menu, 0, MF_BYPOSITION), L"\x7F16\x8F91");
  EXPECT_EQ(MenuText(menu, 57634, MF_BYCOMMAND), L"\x590D\x5236\tCtrl+C");
  EXPECT_EQ(MenuText(menu, 57642, MF_BYCOMMAND), L"\x5168\x9009\tCtrl+A");
  // GetMenuItemID returns 0 for a separator, so this shows that position 3 is still a separator
  // after translation.
  EXPECT_EQ(GetMenuItemID(popup, 3), 0u);  // the separator stays
  DestroyMenu(menu);
}

TEST_F(Language, MainMenuPopUpsAreKeyedByTheirText) {
  const std::string xml =
      "<L><Quandor><Menus>"
      "<M id='128'><P id='File\\tAlt+F' text='Fichier'><I id='100' text='Ouvrir'/></P></M>"
      "<M id='200'><P id='|1' text='Second'><P id='|1|0' text='Inner'/></P></M>"
      "</Menus></Quandor></L>";
  WriteLanguageFile(L"de_de", L"lang_de_de.xml", xml);
  SaveLanguageSetting(L"15d");
  InitLanguage();
  ASSERT_NE(GetLanguageDocument(), nullptr);

  HMENU main = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 100, L"Open");
  AppendMenuW(main, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File\tAlt+F");
  // The pop-up text and the command item inside it are both translated in one call.
  TranslateMenu(GetModuleHandleW(nullptr), "Quandor", main, 128);
  EXPECT_EQ(MenuText(main, 0, MF_BYPOSITION), L"Fichier");
  EXPECT_EQ(MenuText(main, 100, MF_BYCOMMAND), L"Ouvrir");
  DestroyMenu(main);

  // Other menus key their pop-ups by position: "|1" and then "|1|0".
  HMENU other = CreateMenu();
  HMENU second = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  AppendMenuW(inner, MF_STRING, 300, L"leaf");
  AppendMenuW(second, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), L"inner");
  AppendMenuW(other, MF_STRING, 301, L"first");
  AppendMenuW(other, MF_POPUP, reinterpret_cast<UINT_PTR>(second), L"second");
  // Menu 200 uses positional keys: "|1" is the pop-up at position 1 of the bar, and "|1|0" is
  // position 0 inside that pop-up.
  TranslateMenu(GetModuleHandleW(nullptr), "Quandor", other, 200);
  EXPECT_EQ(MenuText(other, 1, MF_BYPOSITION), L"Second");
  EXPECT_EQ(MenuText(second, 0, MF_BYPOSITION), L"Inner");
  // Item 301 has no entry, so its text is kept.
  EXPECT_EQ(MenuText(other, 301, MF_BYCOMMAND), L"first");
  DestroyMenu(other);
}

}  // namespace
