// Under Wine, a real top-level window of our own class is created, found again by class and
// title, receives a message through its window procedure, and is destroyed.
#include <gtest/gtest.h>
#include <windows.h>

namespace {
int g_pings = 0;
LRESULT CALLBACK PipelineWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP + 1) {
    ++g_pings;
    return 42;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

TEST(Pipeline, RealWindowUnderWine) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PipelineWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TolmarkPipelineWnd";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Pipeline", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_EQ(FindWindowW(L"TolmarkPipelineWnd", L"Pipeline"), hwnd);
  EXPECT_EQ(SendMessageW(hwnd, WM_APP + 1, 0, 0), 42);
  EXPECT_EQ(g_pings, 1);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(FindWindowW(L"TolmarkPipelineWnd", nullptr), nullptr);
}
