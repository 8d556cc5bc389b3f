// Closing the main window with modified documents: a save question per modified document, the
// last tab first; Cancel keeps everything open, Yes saves, No closes without saving, and the
// window goes once every question is answered (no second question for a document answered No).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/MainWindowTestSupport.h"
#include "document/QuandorDoc.h"
#include "document/tests/support/DocTestSupport.h"

namespace {

CQuandorApp g_app;

std::wstring WData(const std::string& name) {
  return doctest::Wide(tolmark::test::DataPath("app_mainclose", name));
}

void StartApp() {
  apptest::DeleteProfile();
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  ASSERT_TRUE(g_app.InitInstance());
  g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER | SWP_SHOWWINDOW);
}

CQuandorDoc* Open(const std::wstring& path) {
  auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str()));
  mwtest::PumpApp(g_app, 300);
  return doc;
}

}  // namespace

TEST(MainWindowClosing, AsksAboutEachModifiedDocumentAndHonoursTheAnswer) {
  StartApp();
  std::wstring a = WData("close-a.pdf"), b = WData("close-b.pdf");
  ASSERT_TRUE(CopyFileW(WData("first.pdf").c_str(), a.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(WData("second.pdf").c_str(), b.c_str(), FALSE));
  CQuandorDoc* docA = Open(a);
  CQuandorDoc* docB = Open(b);
  ASSERT_NE(docA, nullptr);
  ASSERT_NE(docB, nullptr);
  docA->SetModified(1);
  docB->SetModified(1);
  HWND main = QndGetMainFrame()->m_hWnd;
  std::vector<int> answers;
  std::atomic<size_t> next{0};
  std::vector<std::wstring> texts;
  std::mutex textsMutex;
  doctest::DialogDriver driver([&](HWND dialog, const std::wstring&) {
    {
      std::lock_guard<std::mutex> lock(textsMutex);
      texts.push_back(doctest::DialogTexts(dialog));
    }
    size_t i = next++;
    doctest::PressButton(dialog, i < answers.size() ? answers[i] : IDCANCEL);
  });
  // Cancel on the first question keeps everything open.
  answers = {IDCANCEL};
  PostMessageW(main, WM_CLOSE, 0, 0);
  mwtest::PumpApp(g_app, 1500);
  EXPECT_TRUE(IsWindow(main));
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 2);
  {
    std::lock_guard<std::mutex> lock(textsMutex);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(L"close-b"), std::wstring::npos) << "the last tab is asked about first";
  }
  // Yes saves the last tab's document, No leaves the first one's file as it was; the window goes.
  WIN32_FILE_ATTRIBUTE_DATA beforeA = {}, beforeB = {}, afterA = {}, afterB = {};
  GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &beforeA);
  GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &beforeB);
  Sleep(1100);
  next = 0;
  answers = {IDYES, IDNO};
  PostMessageW(main, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && IsWindow(main); ++i) mwtest::PumpApp(g_app, 50);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(next.load(), 2u) << "one question per document, none again for the one answered No";
  GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &afterA);
  GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &afterB);
  EXPECT_EQ(CompareFileTime(&beforeA.ftLastWriteTime, &afterA.ftLastWriteTime), 0) << "No keeps the file";
  EXPECT_NE(CompareFileTime(&beforeB.ftLastWriteTime, &afterB.ftLastWriteTime), 0) << "Yes saves it";
}
