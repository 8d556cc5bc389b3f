// Start-up whose document template cannot be made: it ends there, before the single-instance
// check, the language and the main frame, without a message of its own, and the shutdown the
// class library runs next leaves the stored state alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <new>

#include "app/MultiDocTemplate.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"

namespace {

bool g_refuseTemplate = false;
int g_refused = 0;

CQuandorApp g_app;

BOOL CALLBACK FindVisibleWindowOfThisProcess(HWND hwnd, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Start-up makes its template with the nothrow form of new; while the test asks, that form refuses
// blocks of the template's size. (Other objects of that size, made with the throwing form, are
// not refused: a throw from deep inside start-up would end the test program.)
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_refuseTemplate && size == sizeof(CQndEdt_MultiDocTemplate)) {
    ++g_refused;
    return nullptr;
  }
  return std::malloc(size ? size : 1);
}

TEST(StartFailure, ATemplateThatCannotBeMadeEndsStartUp) {
  apptest::DeleteProfile();
  ASSERT_TRUE(apptest::WriteProfileString(L"History\\1", L"FilePath", L"C:\\kept.pdf"));
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  g_refuseTemplate = true;
  BOOL started = g_app.InitInstance();
  g_refuseTemplate = false;
  EXPECT_FALSE(started);
  EXPECT_EQ(g_refused, 1);
  EXPECT_EQ(g_app.GetFirstDocTemplatePosition(), nullptr);
  // The steps before it ran: the hub has its default tool, the float bar option was read.
  EXPECT_NE(g_app.GetCurrentTool(), nullptr);
  EXPECT_EQ(g_app.GetAlwaysShowFloatBar(), 1);  // pinned until the user unpins it
  // None after it: no instance mutex, no main frame, no window or message shown.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, QUANDOR_APP_ID);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(mutex);
  EXPECT_EQ(g_app.m_pMainWnd, nullptr);
  HWND shown = nullptr;
  EnumWindows(&FindVisibleWindowOfThisProcess, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown, nullptr);

  EXPECT_EQ(g_app.ExitInstance(), 0);
  EXPECT_EQ(g_app.GetModuleCount(), 0);
  EXPECT_EQ(g_app.GetCurrentTool(), nullptr);
  // The view history was never loaded, so the stored one stays.
  EXPECT_EQ(apptest::ReadProfileString(L"History\\1", L"FilePath"), L"C:\\kept.pdf");
  apptest::DeleteProfile();
}
