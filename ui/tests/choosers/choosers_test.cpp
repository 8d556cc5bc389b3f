// The folder and OCR-language choosers run modally and driven through their controls: the folder
// text with its trailing backslash, the system folder browser, and the checked languages in table
// order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "resources/resource.h"
#include "ui/SelectFolderDlg.h"
#include "ui/SelectLanDlg.h"
#include "ui/SkinImageCache.h"

namespace {

// One application object for every test, handed to the global environment registered below.
CQuandorApp g_app;

// Registering during static initialisation makes gtest run the environment's set-up before the
// first test; gtest takes ownership of the environment.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

// Runs the dialog modally while RunDialog feeds it the steps. Steps left over fail the test, but
// the dialog's result is still returned.
INT_PTR Run_(CDialog& dlg, std::vector<std::function<bool(HWND)>> steps) {
  bool done = false;
  INT_PTR r = uitest::RunDialog(dlg, steps, &done);
  EXPECT_TRUE(done) << "steps left when the dialog ended";
  return r;
}

std::wstring Text(HWND dlg, int id) {
  // At most MAX_PATH-1 characters are read; longer text is cut.
  wchar_t text[MAX_PATH] = {};
  GetDlgItemTextW(dlg, id, text, MAX_PATH);
  return text;
}

TEST(SelectFolder, TheFolderComesBackWithATrailingBackslash) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* folder;
  };
  // Typed text and expected folder: a missing backslash is added, a present one kept, a relative
  // path stays relative, and an empty box gives an empty folder.
  const Case cases[] = {{L"C:\\Out", L"C:\\Out\\"}, {L"C:\\Out\\", L"C:\\Out\\"}, {L"Out", L"Out\\"}, {L"", L""}};
  // The dialog takes only folders that exist.
  CreateDirectoryW(L"C:\\Out", nullptr);
  CreateDirectoryW(L"Out", nullptr);
  for (const Case& c : cases) {
    CSelectFolderDlg dlg(nullptr);
    // The box must show the initial folder before anything is typed.
    dlg.m_initialFolder = L"C:\\Documents\\";
    std::wstring shown;
    INT_PTR r = Run_(dlg, {[&](HWND h) {
                            shown = Text(h, IDC_SELECT_FOLDER_EDIT);
                            SetDlgItemTextW(h, IDC_SELECT_FOLDER_EDIT, c.typed);
                            // The screenshot is taken only for the empty-box case, after typing.
                            if (*c.typed == 0) uitest::SaveScreenshot(h, L"select_folder");
                            return true;
                          },
                          uitest::ClickButton(IDOK)});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(shown, L"C:\\Documents\\");
    EXPECT_STREQ(dlg.m_folder, c.folder) << testing::PrintToString(std::wstring(c.typed));
  }
  CSelectFolderDlg cancelled(nullptr);
  // Cancel needs no folder and returns IDCANCEL.
  EXPECT_EQ(Run_(cancelled, {uitest::ClickButton(IDCANCEL)}), IDCANCEL);
  RemoveDirectoryW(L"Out");
  RemoveDirectoryW(L"C:\\Out");
}

TEST(SelectFolder, TheBrowserFillsTheBoxOrLeavesItAsTyped) {
  CSelectFolderDlg dlg(nullptr);
  std::wstring afterCancel, afterOk;
  INT_PTR r = Run_(dlg, {[](HWND h) {
                          SetDlgItemTextW(h, IDC_SELECT_FOLDER_EDIT, L"D:\\Typed");
                          // Posting rather than sending lets the step return while the browser
                          // runs its own modal loop.
                          PostMessageW(h, WM_COMMAND, IDC_SELECT_FOLDER_BROWSE, 0);
                          return true;
                        },
                        [](HWND h) {
                          HWND browser = uitest::FindDialog(nullptr, h);
                          // Returns false while the browser window does not exist yet.
                          if (browser == nullptr) return false;
                          uitest::SaveScreenshot(browser, L"select_folder_browser");
                          PostMessageW(browser, WM_COMMAND, IDCANCEL, 0);
                          return true;
                        },
                        [&](HWND h) {
                          if (uitest::FindDialog(nullptr, h) != nullptr) return false;
                          afterCancel = Text(h, IDC_SELECT_FOLDER_EDIT);
                          PostMessageW(h, WM_COMMAND, IDC_SELECT_FOLDER_BROWSE, 0);
                          return true;
                        },
                        [](HWND h) {
                          HWND browser = uitest::FindDialog(nullptr, h);
                          if (browser == nullptr) return false;
                          PostMessageW(browser, WM_COMMAND, IDOK, 0);  // the desktop, selected at the start
                          return true;
                        },
                        [&](HWND h) {
                          if (uitest::FindDialog(nullptr, h) != nullptr) return false;
                          afterOk = Text(h, IDC_SELECT_FOLDER_EDIT);
                          PostMessageW(h, WM_COMMAND, IDOK, 0);
                          return true;
                        }});
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(afterCancel, L"D:\\Typed");
  // OK in the browser replaces the typed text with a folder that exists, and m_folder is that
  // folder with one trailing backslash.
  EXPECT_NE(afterOk, L"D:\\Typed");
  DWORD attributes = GetFileAttributesW(afterOk.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << afterOk.c_str();
  EXPECT_EQ(std::wstring(dlg.m_folder), afterOk.back() == L'\\' ? afterOk : afterOk + L"\\");
}

TEST(SelectLanguage, CheckedLanguagesComeBackInTableOrder) {
  int count = 0;
  const OcrLanguage* table = GetOcrLanguageTable(&count);
  // The count and one key pin the table order; rows show display names, while m_languages holds
  // keys.
  ASSERT_EQ(count, 29);
  EXPECT_STREQ(table[7].key, L"PortugueseStandard");
  auto check = [](CSelectLanDlg& dlg, int row) {
    // The row is scrolled into view first, so its rectangle is on screen when clicked.
    return [&dlg, row](HWND) {
      CListCtrl& list = dlg.GetList();
      list.EnsureVisible(row, FALSE);
      CRect rc;
      list.GetItemRect(row, &rc, LVIR_BOUNDS);
      uitest::Click(list, rc.left + 8, rc.CenterPoint().y);  // the check box at the row's start
      return true;
    };
  };
  CSelectLanDlg dlg(nullptr);
  std::vector<std::wstring> rows;
  INT_PTR r = Run_(dlg, {[&](HWND h) {
                          CListCtrl& list = dlg.GetList();
                          for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(std::wstring(list.GetItemText(i, 0)));
                          EXPECT_TRUE(list.GetStyle() & LVS_NOCOLUMNHEADER);
                          // The list has no border; its width before the rows brought a scroll bar.
                          CRect window;
                          list.GetWindowRect(&window);
                          EXPECT_EQ(list.GetColumnWidth(0), window.Width() - 40);
                          return true;
                        },
                        check(dlg, 27), check(dlg, 0),
                        [&](HWND h) {
                          dlg.GetList().EnsureVisible(0, FALSE);
                          uitest::SaveScreenshot(h, L"select_language");
                          return true;
                        },
                        uitest::ClickButton(IDOK)});
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(rows.size(), 29u);
  EXPECT_EQ(rows[0], L"Chinese-Simplified");
  EXPECT_EQ(rows[27], L"Thai");
  // Each key is followed by a comma, the last one included.
  EXPECT_STREQ(dlg.m_languages, L"ChinesePRC,Thai,");

  CSelectLanDlg none(nullptr);
  EXPECT_EQ(Run_(none, {uitest::ClickButton(IDOK)}), IDOK);
  // With nothing checked, the string is empty.
  EXPECT_STREQ(none.m_languages, L"");
}

}  // namespace
