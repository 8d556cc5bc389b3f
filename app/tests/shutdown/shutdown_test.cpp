// Shutdown after a start-up that never happened (the class library runs ExitInstance after a
// failed InitInstance): every step tolerates what was not made, and nothing stored is touched.
#include <gtest/gtest.h>

#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"

namespace {

CQuandorApp g_app;

TEST(Shutdown, ToleratesEveryStepThatDidNotHappen) {
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  apptest::DeleteProfile();
  for (int i = 1; i <= 3; ++i) {
    apptest::WriteProfileString(L"History\\" + std::to_wstring(i), L"FilePath", L"C:\\kept" + std::to_wstring(i) + L".pdf");
  }
  // Nothing started: no core, no hub contents, no font, no mutex, no thread, no history loaded.
  EXPECT_EQ(g_app.GetCurrentTool(), nullptr);
  EXPECT_EQ(g_app.GetAnnotTypeValue(3), -1);
  EXPECT_EQ(g_app.GetAlwaysShowFloatBar(), 1);  // its value until start-up reads the setting
  float x = 0, y = 0;
  g_app.GetDpiScale(&x, &y);
  EXPECT_FLOAT_EQ(x, 1.0f);

  EXPECT_EQ(g_app.ExitInstance(), 0);
  EXPECT_EQ(apptest::CountSubkeys(L"History"), 3);
  EXPECT_EQ(apptest::ReadProfileString(L"History\\3", L"FilePath"), L"C:\\kept3.pdf");
  EXPECT_EQ(g_app.GetModuleCount(), 0);
  // A second shutdown is as harmless.
  EXPECT_EQ(g_app.ExitInstance(), 0);
}

}  // namespace
