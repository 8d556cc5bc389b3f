// The toolbar customisation dialog (command 126) driven with real input (xdotool) in a maximised
// and a restored main window: it stays in front of the main window that owns it after clicks on
// it and on the main window; a second request brings the open one forward instead of opening
// another; its Toolbars page lists the frame's bar; a command it lists has a description, the
// frame's own; and the language names in their own scripts have their glyphs in the list's font.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/tests/support/RealWindowTest.h"
#include "classlib/CMFCToolBarsCustomizeDialog.h"
#include "resources/resource.h"

namespace {

CQuandorApp g_app;

using namespace realwin;

BOOL CALLBACK CollectCustomize(HWND h, LPARAM lp) {
  if (IsWindowVisible(h) && doctest::WindowText(h) == L"Customize") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

// The customisation dialogs of this process that show.
std::vector<HWND> CustomizeDialogs() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), &CollectCustomize, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether the window lies above the other in the system's order of top-level windows.
bool Above(HWND window, HWND other) {
  for (HWND h = GetWindow(window, GW_HWNDNEXT); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
    if (h == other) return true;
  return false;
}

// This process's visible top-level windows, front first, by title.
std::string Order() {
  std::string order;
  for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h)) order += " \"" + doctest::Narrow(doctest::WindowText(h)) + "\"";
  }
  return order;
}

class Customize : public RealWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) Maximised();
    ASSERT_EQ(Main()->IsZoomed() != 0, GetParam());
  }
  void TearDown() override {
    for (HWND d : CustomizeDialogs()) ::DestroyWindow(d);
    RealWindowTest::TearDown();
  }
  HWND Open() {
    Main()->PostMessage(WM_COMMAND, ID_TOOLBAR_CUSTOMIZE);
    HWND dialog = nullptr;
    PumpUntil([&] { return !CustomizeDialogs().empty() && (dialog = CustomizeDialogs()[0]) != nullptr; });
    return dialog;
  }
  // The dialog shows in front: above its owner, and what the screen shows at its centre is its own.
  void ExpectInFront(HWND dialog, const char* after) {
    SCOPED_TRACE(after);
    EXPECT_TRUE(Above(dialog, Main()->m_hWnd)) << "the dialog went behind the main window; in front first:" << Order();
    RECT r;
    GetWindowRect(dialog, &r);
    POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    HWND at = WindowFromPoint(centre);
    EXPECT_TRUE(at == dialog || IsChild(dialog, at)) << "the screen shows another window over the dialog";
  }
  void ClickTabOf(HWND dialog, int index) {
    HWND tabs = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kTabs);
    RECT item = {};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&item), 2);
    ASSERT_TRUE(xi::Click((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    Answer([&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index; });
    ASSERT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), index) << "the click did not reach the tab";
  }
  // A click on a row of a list that shows, until the list has taken the release: the list box
  // selects the row on the press and tells the dialog on the release.
  void ClickRow(HWND list, int row) {
    ASSERT_GE(row, 0);
    ASSERT_TRUE(IsWindowVisible(list)) << "the list is not on the page that shows";
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);  // the row in sight
    POINT p = ListRow(list, row);
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Answer([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == row && GetCapture() != list; });
    ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), row) << "the click did not choose the row";
  }
};

TEST_P(Customize, StaysInFrontOfTheMainWindowAndASecondRequestBringsItForward) {
  ASSERT_NE(OpenPath(tolmark::test::DataPath("app_customize", "one.pdf")), nullptr);
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr) << "command 126 opened no dialog";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), Main()->m_hWnd);
  ExpectInFront(dialog, "opening");
  HWND categories = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kCategories);
  ClickRow(categories, 1);
  Pump(500);
  ExpectInFront(dialog, "a click on a category");
  ClickTabOf(dialog, 2);
  Pump(500);
  ExpectInFront(dialog, "a click on a tab");
  Shot(GetParam() ? "customize-front-maximised" : "customize-front-restored");

  // A click on the main window's pages makes it the active window; the dialog it owns stays over it.
  CQndEdt_PDFView* view = PageView();
  ASSERT_NE(view, nullptr);
  RECT client, d;
  view->GetClientRect(&client);
  GetWindowRect(dialog, &d);
  POINT pages = {client.right / 2, client.bottom - 60};
  view->ClientToScreen(&pages);
  if (pages.x >= d.left && pages.x < d.right && pages.y >= d.top && pages.y < d.bottom) pages.y = d.bottom + 20;
  ASSERT_TRUE(xi::Click(pages.x, pages.y));
  Answer([&] { return GetForegroundWindow() == Main()->m_hWnd; });
  Pump(500);
  ExpectInFront(dialog, "a click on the main window");
  // The dialog is reached again with clicks: on its Commands tab, then on a category.
  ClickTabOf(dialog, 0);
  ClickRow(categories, 0);
  Pump(300);
  ExpectInFront(dialog, "a click on the dialog again");

  // A second request opens no second dialog: the first comes forward with the keyboard.
  ASSERT_TRUE(xi::Click(pages.x, pages.y));
  Answer([&] { return GetForegroundWindow() == Main()->m_hWnd; });
  Main()->PostMessage(WM_COMMAND, ID_TOOLBAR_CUSTOMIZE);
  PumpUntil([&] { return GetForegroundWindow() == dialog || CustomizeDialogs().size() > 1; });
  Pump(500);
  EXPECT_EQ(CustomizeDialogs().size(), 1u) << "a second customisation dialog";
  EXPECT_EQ(GetForegroundWindow(), dialog) << "the open dialog did not come forward";
  ExpectInFront(dialog, "the second request");
}

TEST_P(Customize, ListsTheFramesBarDescribesItsCommandsAndShowsLanguageNamesInTheirScripts) {
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  HWND categories = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kCategories);
  HWND commands = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kCommands);
  HWND description = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kDescription);

  // Descriptions: each command of the new-file menu is described, by what it does.
  ClickRow(categories, RowOf(categories, L"NewFileBtn"));
  struct Case {
    const wchar_t* command;
    const wchar_t* says;
  } cases[] = {{L"Open File...", L"Opens a PDF file"},
               {L"Create From Images...", L"image files"},
               {L"Combin PDFs...", L"Combines"}};
  for (const Case& c : cases) {
    ClickRow(commands, RowOf(commands, c.command));
    std::wstring text = doctest::WindowText(description);
    EXPECT_NE(text.find(c.says), std::wstring::npos) << doctest::Narrow(c.command) << ": \"" << doctest::Narrow(text) << "\"";
  }

  // The language names, in their own scripts, have glyphs in the font each row is drawn in (the
  // list draws its rows itself, each text in FontForText's font); so has the description.
  ClickRow(categories, RowOf(categories, L"MainMenu"));
  Shot(GetParam() ? "customize-languages-maximised" : "customize-languages-restored");
  tolmark::test::SaveScreenshot(dialog, GetParam() ? "customize-dialog-languages-maximised" : "customize-dialog-languages-restored");
  auto* object = static_cast<CMFCToolBarsCustomizeDialog*>(CWnd::FromHandlePermanent(dialog));
  ASSERT_NE(object, nullptr);
  EXPECT_NE(GetWindowLongW(commands, GWL_STYLE) & LBS_OWNERDRAWFIXED, 0) << "the list does not draw its rows";
  auto missing = [](HWND w, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) n += glyphs[i] == 0xFFFF && text[i] != L' ';
    return n;
  };
  for (const wchar_t* name : {L"中文简体", L"中文繁體", L"日本語", L"Русский", L"Ελληνικά "}) {
    ASSERT_GE(RowOf(commands, name), 0) << doctest::Narrow(name);
    EXPECT_EQ(missing(commands, object->FontForText(name), name), 0) << doctest::Narrow(name) << " shows boxes";
  }
  ClickRow(commands, RowOf(commands, L"日本語"));
  std::wstring said = doctest::WindowText(description);
  EXPECT_NE(said.find(L"日本語"), std::wstring::npos) << said.size() << " characters: " << doctest::Narrow(said);
  HFONT descriptionFont = reinterpret_cast<HFONT>(SendMessageW(description, WM_GETFONT, 0, 0));
  EXPECT_EQ(missing(description, descriptionFont, said), 0) << "the description shows boxes";
  tolmark::test::SaveScreenshot(dialog, GetParam() ? "customize-dialog-japanese-maximised" : "customize-dialog-japanese-restored");

  // Toolbars: the frame's command pane.
  ClickTabOf(dialog, 1);
  HWND toolbars = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kToolbars);
  EXPECT_TRUE(IsWindowVisible(toolbars));
  EXPECT_EQ(ListTexts(toolbars), std::vector<std::wstring>{L"Command pane"});
  tolmark::test::SaveScreenshot(dialog, GetParam() ? "customize-dialog-toolbars-maximised" : "customize-dialog-toolbars-restored");
}

INSTANTIATE_TEST_SUITE_P(Window, Customize, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

}  // namespace
