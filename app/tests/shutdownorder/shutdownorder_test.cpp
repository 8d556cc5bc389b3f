// A started application shut down in this process: ExitInstance's steps in their order, seen by a
// module that the hub releases first, and what is left once it is done. A program of its own, as
// the shutdown ends the application for good.
#include <gtest/gtest.h>

#include "annotations/IQndEdt_Module.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "qndcore/QndCore.h"

namespace {

CQuandorApp g_app;

// Released first of everything the hub owns: sees what shutdown has done before it.
class ShutdownProbe final : public IQndEdt_Module {
 public:
  const char* GetName() override { return "Probe"; }
  void SetHost(IQndEdt_AppServices*) override {}
  int Init() override { return 1; }
  void Release() override {
    coreLoaded = false;
    if (IQndCore_XmlElement* e = DERIR_NewXmlElement("", "probe")) {
      coreLoaded = true;
      e->Release();
    }
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, L"Quandor.AppID.NoVersion");
    mutexHeld = m != nullptr;
    if (m) CloseHandle(m);
    historySaved = apptest::ReadProfileString(L"History\\1", L"FilePath") == L"C:\\probe.pdf";
    fontGone = g_app.GetUIFont()->GetSafeHandle() == nullptr;
    defaultToolAlive = g_app.FindTool("Hand") != nullptr;
    recentWritten = apptest::ReadProfileString(L"Recent File List", L"File1") != L"<missing>";
    released = true;
  }
  bool released = false, coreLoaded = false, mutexHeld = false, historySaved = false, fontGone = false,
       defaultToolAlive = false, recentWritten = true;
};

TEST(Shutdown, RunsInOrder) {
  apptest::DeleteProfile();
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  ASSERT_TRUE(g_app.InitInstance());
  IQndEdt_AppServices* hub = &g_app;
  static ShutdownProbe probe;
  hub->AddModule(&probe);
  CViewHistoryEntry entry;
  entry.filePath = L"C:\\probe.pdf";
  g_app.GetViewHistory().Add(entry);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quandor\\Quandor\\Recent File List");
  g_app.AddToRecentFileList(L"C:\\recent.pdf");

  HWND main = g_app.m_pMainWnd->m_hWnd;
  g_app.m_pMainWnd->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(main));
  apptest::Pump(200);
  g_app.ExitInstance();

  ASSERT_TRUE(probe.released);
  EXPECT_TRUE(probe.historySaved);      // 1. view history saved
  EXPECT_TRUE(probe.fontGone);          // 3. interface font deleted
  EXPECT_TRUE(probe.defaultToolAlive);  // 4. modules go before the default tool
  EXPECT_TRUE(probe.coreLoaded);        // 5. the core goes after the hub
  EXPECT_TRUE(probe.mutexHeld);         // 6. the mutex after the core
  EXPECT_FALSE(probe.recentWritten);    // 8. the class library's own state last

  EXPECT_EQ(DERIR_NewXmlElement("", "after"), nullptr);
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, L"Quandor.AppID.NoVersion");
  EXPECT_EQ(m, nullptr);
  if (m) CloseHandle(m);
  EXPECT_EQ(apptest::ReadProfileString(L"Recent File List", L"File1"), L"C:\\recent.pdf");
  EXPECT_EQ(hub->GetModuleCount(), 0);
  EXPECT_EQ(hub->FindTool("Hand"), nullptr);
  EXPECT_EQ(hub->FindPageHandler("Base"), nullptr);
  EXPECT_EQ(hub->GetCurrentTool(), nullptr);
  WNDCLASSW wc;
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"Dynamic Preview", &wc));
  // The start was counted by the report thread before shutdown ended, however soon it came.
  EXPECT_EQ(apptest::CountSubkeys(L"Startup"), 1);
}

}  // namespace
