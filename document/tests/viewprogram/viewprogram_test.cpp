// Tolmark.exe as a program under Wine, started with a file: its first page shows as pdftoppm draws
// it (read back from the screen); and the time from the start to the first page of a 500-page
// document, next to mutool draw of that page. The program is started apart from this test (which
// holds no application of its own, so the program is the only instance).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/tests/support/AppTestSupport.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"

using namespace viewtest;

namespace {

// The documents are the view tests' own (this group's fixture script makes the same files).
std::string Data(const std::string& name) { return tolmark::test::DataPath("document_viewprogram", name); }

}  // namespace

TEST(Program, StartedWithAFileShowsItsFirstPageAsPdftoppmDrawsIt) {
  apptest::DeleteProfile();
  std::string pdf = Data("one.pdf");
  PROCESS_INFORMATION pi = apptest::StartTolmark(L"\"" + doctest::Wide(pdf) + L"\"");
  ASSERT_NE(pi.hProcess, nullptr);
  HWND main = apptest::WaitForProcessWindow(pi.dwProcessId, L"QuandorMainWnd", 30000);
  ASSERT_NE(main, nullptr);
  HWND view = nullptr;
  for (int i = 0; i < 100 && view == nullptr; ++i) {
    apptest::Pump(50);
    view = FindView(main);
  }
  ASSERT_NE(view, nullptr);
  SetForegroundWindow(main);
  // The page as the layout record places it: at fit width, 18 pixels beside and 8 above it (taken
  // again while waiting: the window's bars settle their heights as it first shows).
  RECT client, page, shown;
  float scale = 0;
  int w = 0, h = 0;
  auto place = [&] {
    GetClientRect(view, &client);
    scale = static_cast<float>((client.right - 36 - 1) / (612 * 96 / 72.0));
    w = static_cast<int>(std::lround(612 * scale * 96 / 72));
    h = static_cast<int>(std::lround(792 * scale * 96 / 72));
    int left = (client.right - (w + 36)) / 2 + 18;
    page = {left, 8, left + w, 8 + h};
    IntersectRect(&shown, &page, &client);
  };
  // Rendered in steps: wait until two readings a moment apart agree and show the page's text.
  Shot now, before;
  for (int i = 0; i < 100; ++i) {
    // The page and zoom bar (the view's child) floats over the page's lower middle: hidden.
    for (HWND c = GetWindow(view, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ShowWindow(c, SW_HIDE);
    apptest::Pump(100);
    place();
    now = ScreenOf(view);
    if (i > 0 && now.rgb == before.rgb && IsRed(now.At(page.left + w / 5, page.top + h * 5 / 32))) break;
    before = now;
  }
  tolmark::test::SaveScreenshot(main, "tolmark-started-with-a-file");
  Shot reference;
  ASSERT_TRUE(Pdftoppm(pdf, 1, w, h, &reference));
  RECT inPage = shown;
  OffsetRect(&inPage, -page.left, -page.top);
  Difference d = Compare(Crop(now, shown), Crop(reference, inPage), std::max(2, static_cast<int>(96 * scale / 12)));
  EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << ", " << d.over << " of " << d.blocks << " over 32";
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(apptest::WaitPumping(pi.hProcess, 30000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(Program, TimeToTheFirstPageOfAFiveHundredPageDocument) {
  apptest::DeleteProfile();
  std::string pdf = Data("many.pdf");
  auto start = std::chrono::steady_clock::now();
  PROCESS_INFORMATION pi = apptest::StartTolmark(L"\"" + doctest::Wide(pdf) + L"\"");
  ASSERT_NE(pi.hProcess, nullptr);
  HWND main = apptest::WaitForProcessWindow(pi.dwProcessId, L"QuandorMainWnd", 30000);
  ASSERT_NE(main, nullptr);
  // The first page is shown when its heading ("Page 1", dark, near the page's top) is on screen.
  double shownMs = -1;
  for (int i = 0; i < 600 && shownMs < 0; ++i) {
    HWND view = nullptr;
    view = FindView(main);
    if (view != nullptr) {
      Shot s = ScreenOf(view);
      // Dark pixels with white paper beside them: text on a page (a window not painted yet may
      // show the screen's black).
      int text = 0;
      for (int y = 0; y < std::min(s.height, 200); ++y)
        for (int x = 3; x + 3 < s.width; ++x) {
          const uint8_t* l = s.At(x - 3, y);
          const uint8_t* r = s.At(x + 3, y);
          bool paper = (l[0] == 255 && l[1] == 255 && l[2] == 255) || (r[0] == 255 && r[1] == 255 && r[2] == 255);
          text += IsDark(s.At(x, y)) && paper;
        }
      if (text > 100)
        shownMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    if (shownMs < 0) apptest::Pump(10);
  }
  tolmark::test::SaveScreenshot(main, "tolmark-five-hundred-pages");
  PostMessageW(main, WM_CLOSE, 0, 0);
  apptest::WaitPumping(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_GT(shownMs, 0) << "the first page never showed";
  // mutool draw of the same page, timed by the shell beside it.
  doctest::ShellResult r = doctest::RunHostShell(
      "s=$(date +%s%N); mutool draw -q -r 96 -F png -o /dev/null " + doctest::Quote(doctest::PosixPath(pdf)) +
      " 1 2>/dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000000 ))");
  double mutoolMs = std::atof(r.output.c_str());
  std::printf("first page of 500 shown after %.0f ms (program start included); mutool draw of it: %.0f ms\n",
              shownMs, mutoolMs);
  RecordProperty("first_page_ms", static_cast<int>(shownMs));
  RecordProperty("mutool_draw_ms", static_cast<int>(mutoolMs));
  EXPECT_LT(shownMs, 20000);
}
