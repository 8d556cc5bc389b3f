// Tolmark.exe run apart, driven by real mouse and keyboard events through the test run's X server:
// Ctrl+O shows the open dialog, and a second instance that hands over a file while the About
// dialog is open leaves that dialog in front of the main window, where a click on its close box
// closes it. (This test holds no application of its own, so the programs it starts are the first
// instance and the second.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/tests/support/AppTestSupport.h"
#include "document/tests/support/DocTestSupport.h"
#include "resources/resource.h"
#include "x_input_win.h"

namespace xi = tolmark::test::xinput;

namespace {

std::wstring WData(const std::string& name) {
  return doctest::Wide(tolmark::test::DataPath("app_realprogram", name));
}

POINT CentreOnScreen(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { apptest::DeleteProfile(); }
  void TearDown() override {
    if (first_.hProcess == nullptr) return;
    if (main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(first_.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(first_.hProcess, 1);
    CloseHandle(first_.hThread);
    CloseHandle(first_.hProcess);
  }
  // Tolmark.exe with a document, its main window placed and in front.
  void Start(const std::string& document) {
    first_ = apptest::StartTolmark(L"\"" + WData(document) + L"\"");
    ASSERT_NE(first_.hProcess, nullptr);
    main_ = apptest::WaitForProcessWindow(first_.dwProcessId, L"QuandorMainWnd", 30000);
    ASSERT_NE(main_, nullptr);
    SetWindowPos(main_, nullptr, 0, 0, 1100, 850, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetForegroundWindow(main_);
    Sleep(1500);
  }
  PROCESS_INFORMATION first_ = {};
  HWND main_ = nullptr;
};

TEST_F(Program, CtrlOShowsTheOpenDialog) {
  Start("three.pdf");
  POINT p = CentreOnScreen(main_);
  ASSERT_TRUE(xi::Click(p.x, p.y));  // into the pages, which take the keys
  Sleep(300);
  ASSERT_TRUE(xi::Key("ctrl+o"));
  HWND open = apptest::WaitForProcessWindow(first_.dwProcessId, L"#32770", 10000);
  EXPECT_NE(open, nullptr) << "Ctrl+O opened no dialog";
  if (open != nullptr) {
    tolmark::test::SaveScreenshot(open, "realprogram-open-dialog");
    xi::Key("Escape");
    for (int i = 0; i < 50 && IsWindowVisible(open); ++i) Sleep(100);
    EXPECT_FALSE(IsWindowVisible(open)) << "Escape did not close the open dialog";
  }
}

TEST_F(Program, AHandOverWhileTheAboutDialogIsOpenLeavesTheDialogInFrontAndUsable) {
  Start("three.pdf");
  // The About dialog of the first instance (the command posted as the settings menu sends it).
  PostMessageW(main_, WM_COMMAND, ID_ABOUT, 0);
  HWND about = apptest::WaitForProcessWindow(first_.dwProcessId, L"#32770", 10000);
  ASSERT_NE(about, nullptr);
  // A second instance hands over a file and ends.
  PROCESS_INFORMATION second = apptest::StartTolmark(L"\"" + WData("other.pdf") + L"\"");
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  Sleep(1500);
  tolmark::test::SaveScreenshot(GetDesktopWindow(), "realprogram-hand-over-with-about");
  // The user clicks the dialog's close box where it shows on the screen (the dialog has no other
  // button); under the main window the click would land on the disabled frame instead.
  RECT r;
  GetWindowRect(about, &r);
  int x = r.right - GetSystemMetrics(SM_CXFIXEDFRAME) - GetSystemMetrics(SM_CXSIZE) / 2 - 1;
  int y = r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  ASSERT_TRUE(xi::Click(x, y));
  for (int i = 0; i < 50 && IsWindow(about) && IsWindowVisible(about); ++i) Sleep(100);
  bool closed = !IsWindow(about) || !IsWindowVisible(about);
  EXPECT_TRUE(closed) << "the About dialog lay under the main window after the hand-over";
  if (!closed) PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
  // The handed-over file opened: its name is in the window title of the active document.
  Sleep(500);
  wchar_t title[512] = {};
  GetWindowTextW(main_, title, 512);
  EXPECT_NE(std::wstring(title).find(L"other"), std::wstring::npos) << doctest::Narrow(title);
}

}  // namespace
