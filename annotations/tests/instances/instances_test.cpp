// An annotation copied in one instance of the program pastes in another: the first instance
// (Tolmark.exe, driven with real mouse input) copies a highlight and ends; this test program then
// starts as the second instance, which never copied anything, and pastes it. The clipboard format
// is registered when each instance starts, so the second one reads what the first one wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>

#include "annotations/tests/support/AnnotTestSupport.h"
#include "document/tests/support/ProgramWindows.h"
#include "document/tests/support/ViewTestSupport.h"
#include "qndcore/QndCore.h"

namespace {

// Started only once the first instance is gone (one instance at a time).
CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("annotations_instances", name); }

std::string CopyOf(const std::string& fixture) {
  std::string path = Data("out-" + fixture);
  CopyFileA(Data(fixture).c_str(), path.c_str(), FALSE);
  return path;
}

TEST(Instances, AnAnnotationCopiedInOneInstancePastesInAnother) {
  apptest::DeleteProfile();
  UINT format = RegisterClipboardFormatW(L"QuandorXML");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();

  // The first instance: Tolmark.exe with the page that holds the highlight.
  std::string source = CopyOf("source.pdf");
  PROCESS_INFORMATION pi = apptest::StartTolmark(L"\"" + doctest::Wide(source) + L"\"");
  ASSERT_NE(pi.hProcess, nullptr);
  HWND main = apptest::WaitForProcessWindow(pi.dwProcessId, L"QuandorMainWnd", 30000);
  ASSERT_NE(main, nullptr);
  HWND view = nullptr;
  for (int i = 0; i < 100 && view == nullptr; ++i) {
    Pump(50);
    view = viewtest::FindView(main);
  }
  ASSERT_NE(view, nullptr);
  SetForegroundWindow(main);
  Pump(1500);
  // The page shows at fit width, 18 pixels beside and 8 above it: the highlight's middle there.
  RECT client;
  GetClientRect(view, &client);
  double scale = (client.right - 36 - 1) / (612 * 96 / 72.0) * 96 / 72;
  int width = static_cast<int>(std::lround(612 * scale));
  POINT middle = {(client.right - (width + 36)) / 2 + 18 + static_cast<int>(225 * scale),
                  8 + static_cast<int>((792 - 509.5) * scale)};
  ClientToScreen(view, &middle);
  Click(middle);
  Pump(300);
  tolmark::test::SaveScreenshot(main, "annotations-first-instance-selected");
  PostMessageW(main, WM_COMMAND, ID_EDIT_COPY, 0);
  for (int i = 0; i < 100 && !IsClipboardFormatAvailable(format); ++i) Pump(50);
  ASSERT_TRUE(IsClipboardFormatAvailable(format)) << "the first instance copied nothing";
  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(apptest::WaitPumping(pi.hProcess, 30000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  // The second instance: this program, which pastes onto another file.
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  ASSERT_TRUE(g_app.InitInstance());
  std::string target = CopyOf("target.pdf");
  auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(target).c_str()));
  ASSERT_NE(doc, nullptr);
  Pump(500);
  doc->GetQuandorView()->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Pump(300);
  ASSERT_EQ(doc->Save(), 1);
  std::map<std::string, std::string> facts = Facts(target, true);
  EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
  std::vector<int> highlights = OfSubtype(facts, 0, "/Highlight");
  ASSERT_EQ(highlights.size(), 1u);
  std::string k = "0." + std::to_string(highlights[0]) + ".";
  EXPECT_EQ(Floats(facts[k + "/QuadPoints"]), (std::vector<float>{124, 529, 334, 529, 124, 498, 334, 498}));
  EXPECT_EQ(facts[k + "/C"], "0 1 0");
  EXPECT_EQ(facts[k + "/T"], "Instance one");
  EXPECT_FALSE(facts[k + "/NM"].empty());
  EXPECT_NE(facts[k + "/NM"], "copied-highlight") << "a pasted copy gets a name of its own";
  g_app.CloseAllDocuments(FALSE);
}

}  // namespace
