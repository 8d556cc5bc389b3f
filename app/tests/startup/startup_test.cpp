// Tolmark.exe as a program under Wine: the main window, closing, a second instance handing its
// command line to the first, the register request, and the view history kept across starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/tests/support/AppTestSupport.h"

namespace {

using apptest::StartTolmark;

std::vector<std::wstring> g_received;
std::vector<ULONG_PTR> g_receivedTags;
std::vector<WPARAM> g_receivedSenders;

LRESULT CALLBACK FakeMainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    const wchar_t* text = static_cast<const wchar_t*>(cds->lpData);
    size_t chars = cds->cbData / sizeof(wchar_t);
    // The sender counts the terminating zero in the byte count.
    EXPECT_GE(chars, 1u);
    EXPECT_EQ(text[chars - 1], L'\0');
    g_received.emplace_back(text, chars - 1);
    g_receivedTags.push_back(cds->dwData);
    g_receivedSenders.push_back(wp);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Plays the running first instance: the named mutex and a window of the main frame's class.
class FakeFirstInstance {
 public:
  FakeFirstInstance() {
    mutex_ = CreateMutexW(nullptr, FALSE, L"Quandor.AppID.NoVersion");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FakeMainWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuandorMainWnd";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, L"QuandorMainWnd", L"first", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            wc.hInstance, nullptr);
    g_received.clear();
    g_receivedTags.clear();
    g_receivedSenders.clear();
  }
  ~FakeFirstInstance() {
    DestroyWindow(hwnd_);
    UnregisterClassW(L"QuandorMainWnd", GetModuleHandleW(nullptr));
    CloseHandle(mutex_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HANDLE mutex_;
  HWND hwnd_;
};

// Runs the program to its end while this thread answers its messages; the exit code, or -1 when
// it did not end in time (a program that made its main window keeps running).
DWORD RunToEnd(const std::wstring& args, DWORD timeoutMs = 30000) {
  PROCESS_INFORMATION pi = StartTolmark(args);
  if (pi.hProcess == nullptr) return static_cast<DWORD>(-2);
  DWORD code = static_cast<DWORD>(-1);
  if (apptest::WaitPumping(pi.hProcess, timeoutMs)) {
    GetExitCodeProcess(pi.hProcess, &code);
  } else {
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Starts the program, waits for its main window, closes it and returns the exit code.
DWORD RunAndClose(const std::wstring& args, HWND* seen = nullptr) {
  PROCESS_INFORMATION pi = StartTolmark(args);
  if (pi.hProcess == nullptr) return static_cast<DWORD>(-2);
  HWND main = apptest::WaitForProcessWindow(pi.dwProcessId, L"QuandorMainWnd", 30000);
  if (seen) *seen = main;
  DWORD code = static_cast<DWORD>(-1);
  if (main != nullptr) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (apptest::WaitPumping(pi.hProcess, 30000)) GetExitCodeProcess(pi.hProcess, &code);
  }
  if (code == static_cast<DWORD>(-1)) {
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(Startup, ShowsTheMainWindowAndEndsCleanlyWhenClosed) {
  apptest::DeleteProfile();
  HWND main = nullptr;
  EXPECT_EQ(RunAndClose(L"", &main), 0u);
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(IsWindow(main));
  // Start-up got as far as the settings: the registry key exists and the start was counted.
  EXPECT_EQ(apptest::CountSubkeys(L"Startup"), 1);
  // With no file named, no document window is made.
}

TEST(Startup, SecondInstanceHandsItsCommandLineOverAndEnds) {
  FakeFirstInstance first;
  ASSERT_NE(first.hwnd(), nullptr);
  EXPECT_EQ(RunToEnd(L"\"C:\\some folder\\doc one.pdf\""), 0u);
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0], apptest::TolmarkPath() + L"|C:\\some folder\\doc one.pdf|");
  EXPECT_EQ(g_receivedTags[0], 0u);
  EXPECT_EQ(g_receivedSenders[0], 0u);
  EXPECT_TRUE(IsWindowVisible(first.hwnd()));  // brought to the front

  // Without a file: the program path and one bar.
  EXPECT_EQ(RunToEnd(L""), 0u);
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1], apptest::TolmarkPath() + L"|");
}

TEST(Startup, RunningInstanceWithoutItsWindowStillEndsTheSecond) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Quandor.AppID.NoVersion");
  EXPECT_EQ(RunToEnd(L"\"C:\\x.pdf\""), 0u);
  CloseHandle(mutex);
}

TEST(Startup, RegisterRequestRegistersAndEndsBeforeTheInstanceCheck) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Quandor.Document");
  FakeFirstInstance first;  // a running instance must not hear of it
  EXPECT_EQ(RunToEnd(L"-register"), 0u);
  EXPECT_TRUE(g_received.empty());
  wchar_t value[512] = {};
  DWORD size = sizeof(value) - 2;
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"Quandor.Document", nullptr, RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(value, L"Quandor Document");
  size = sizeof(value) - 2;
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"Quandor.Document\\shell\\open\\command", nullptr, RRF_RT_REG_SZ,
                         nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"\"" + apptest::TolmarkPath() + L"\" \"%1\"");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Quandor.Document");
}

TEST(Startup, UnregisterRequestRemovesTheFileTypesAndEnds) {
  EXPECT_EQ(RunToEnd(L"-register"), 0u);
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Quandor.Document", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  // With no file named this is still the unregister request: it runs and the program ends.
  EXPECT_EQ(RunToEnd(L"/unregister"), 0u);
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Quandor.Document", 0, KEY_READ, &h), ERROR_SUCCESS);
}

void SeedHistory(int count) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quandor\\Quandor\\History");
  for (int i = 1; i <= count; ++i) {
    std::wstring section = L"History\\" + std::to_wstring(i);
    apptest::WriteProfileString(section, L"FilePath", L"C:\\docs\\file" + std::to_wstring(i) + L".pdf");
    apptest::WriteProfileString(section, L"Scale", L"1.500000");
  }
}

TEST(Startup, ViewHistoryKeepsTwentyEntriesAcrossARestart) {
  SeedHistory(25);
  EXPECT_EQ(RunAndClose(L""), 0u);
  EXPECT_EQ(apptest::CountSubkeys(L"History"), 20);
  for (int i = 1; i <= 20; ++i) {
    std::wstring section = L"History\\" + std::to_wstring(i);
    EXPECT_EQ(apptest::ReadProfileString(section, L"FilePath"), L"C:\\docs\\file" + std::to_wstring(i) + L".pdf");
    EXPECT_EQ(apptest::ReadProfileString(section, L"Scale"), L"1.500000");
  }
  EXPECT_EQ(apptest::ReadProfileString(L"History\\21", L"FilePath"), L"<missing>");
  // A second start reads and writes the same twenty.
  EXPECT_EQ(RunAndClose(L""), 0u);
  EXPECT_EQ(apptest::CountSubkeys(L"History"), 20);
  EXPECT_EQ(apptest::ReadProfileString(L"History\\20", L"FilePath"), L"C:\\docs\\file20.pdf");
}

TEST(Startup, SecondInstanceLeavesTheViewHistoryAlone) {
  SeedHistory(25);
  FakeFirstInstance first;
  EXPECT_EQ(RunToEnd(L"\"C:\\x.pdf\""), 0u);
  EXPECT_EQ(apptest::CountSubkeys(L"History"), 25);
  EXPECT_EQ(apptest::ReadProfileString(L"History\\25", L"FilePath"), L"C:\\docs\\file25.pdf");
}

struct ChildTitles {
  std::vector<std::wstring> titles;
};

BOOL CALLBACK CollectChild(HWND h, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(GetParent(h), cls, 64);
  if (wcscmp(cls, L"MDIClient") == 0) {
    wchar_t text[256] = {};
    GetWindowTextW(h, text, 256);
    reinterpret_cast<ChildTitles*>(lp)->titles.push_back(text);
  }
  return TRUE;
}

TEST(Startup, RunningInstanceOpensTheFileASecondOneNames) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"qnd", 0, path);
  apptest::WriteOnePagePdf(path);
  PROCESS_INFORMATION pi = StartTolmark(L"");
  ASSERT_NE(pi.hProcess, nullptr);
  HWND main = apptest::WaitForProcessWindow(pi.dwProcessId, L"QuandorMainWnd", 30000);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(RunToEnd(std::wstring(L"\"") + path + L"\""), 0u);
  // The first instance opened the file in a document window of its own.
  ChildTitles children;
  for (int tries = 0; tries < 50 && children.titles.empty(); ++tries) {
    apptest::Pump(100);
    EnumChildWindows(main, &CollectChild, reinterpret_cast<LPARAM>(&children));
  }
  std::wstring name = std::wstring(path).substr(std::wstring(path).rfind(L'\\') + 1);
  ASSERT_EQ(children.titles.size(), 1u);
  EXPECT_EQ(children.titles[0], name);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(apptest::WaitPumping(pi.hProcess, 30000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DeleteFileW(path);
}

// The tests' pump, which waits for the program's windows: messages already in the queue when it
// starts are dispatched, also those an earlier pump saw but left there when its time ran out (a
// worker's last results, posted before it ended, were once left queued that way and missed).
int g_probeDispatched = 0;

LRESULT CALLBACK PumpProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) ++g_probeDispatched;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Startup, PumpingDispatchesMessagesLeftInTheQueue) {
  int& dispatched = g_probeDispatched;
  dispatched = 0;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &PumpProbeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PumpProbe";
  RegisterClassW(&wc);
  HWND probe = CreateWindowExW(0, L"PumpProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(probe, nullptr);
  for (int i = 0; i < 3; ++i) PostMessageW(probe, WM_APP, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, probe, WM_APP, WM_APP, PM_NOREMOVE));  // seen, not taken
  apptest::Pump(200);
  EXPECT_EQ(dispatched, 3);
  DestroyWindow(probe);
  UnregisterClassW(L"PumpProbe", wc.hInstance);
}

}  // namespace
