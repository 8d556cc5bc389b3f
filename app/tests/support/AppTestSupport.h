// Helpers shared by the editor's tests: the program beside the test, child processes, message
// pumping while waiting, and the program's registry key.
#pragma once
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pdf_file.h"

namespace apptest {

// Writes a small one-page PDF file over the path (documents open only from PDF files).
inline void WriteOnePagePdf(const wchar_t* path) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out << tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

// Folder of the running test program, ending in a backslash (Tolmark.exe and lang\ are there).
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.rfind(L'\\') + 1);
}

inline std::wstring TolmarkPath() { return ProgramFolder() + L"Tolmark.exe"; }

// Starts Tolmark.exe with the arguments after the quoted program path.
inline PROCESS_INFORMATION StartTolmark(const std::wstring& args) {
  std::wstring cmd = L"\"" + TolmarkPath() + L"\"";
  if (!args.empty()) cmd += L" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(TolmarkPath().c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    pi.hProcess = nullptr;
  }
  return pi;
}

// Dispatches this thread's messages until the handle is signalled or the time runs out. The queue
// is not drained to empty between checks: a window tracking hover with a 1 ms timer keeps it from
// ever being empty under Wine. Messages a pump that ran out of time left behind count as input:
// the plain wait would sleep past them (it wakes only for messages newer than the last look at
// the queue), and they would stay queued until something else came.
inline bool WaitPumping(HANDLE h, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    DWORD r = MsgWaitForMultipleObjectsEx(h ? 1 : 0, h ? &h : nullptr, timeoutMs - elapsed, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
    if (h && r == WAIT_OBJECT_0) return true;
    // At least one message goes each time the wait says there is one, however late it is.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (GetTickCount() - start >= timeoutMs) break;
    }
  }
}

inline void Pump(DWORD ms) { WaitPumping(nullptr, ms); }

struct FindByProcess {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

inline BOOL CALLBACK FindByProcessProc(HWND h, LPARAM lp) {
  FindByProcess* f = reinterpret_cast<FindByProcess*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (pid == f->pid && wcscmp(cls, f->cls) == 0 && IsWindowVisible(h)) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// The visible top-level window of that class belonging to the process, waiting up to timeoutMs.
inline HWND WaitForProcessWindow(DWORD pid, const wchar_t* cls, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  do {
    FindByProcess f = {pid, cls, nullptr};
    EnumWindows(&FindByProcessProc, reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
    Pump(100);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

// The program's settings key and helpers on it.
inline const wchar_t* ProfileKey() { return L"Software\\Quandor\\Quandor"; }

inline void DeleteProfile() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quandor"); }

inline bool WriteProfileInt(const std::wstring& section, const wchar_t* name, DWORD value) {
  std::wstring key = std::wstring(ProfileKey()) + L"\\" + section;
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

// A profile whose document windows show the page view alone: navigation panel closed, page bar
// shown only near the mouse (a first start shows both), for tests that measure the page view.
inline void PageViewAloneProfile() {
  WriteProfileInt(L"NavPanel", L"IsExpand", 0);
  WriteProfileInt(L"ViewHistory", L"AlwaysShowFloatBar", 0);
}

inline bool WriteProfileString(const std::wstring& section, const wchar_t* name, const std::wstring& value) {
  HKEY h = nullptr;
  std::wstring key = std::wstring(ProfileKey()) + L"\\" + section;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG r = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

// The value, or "<missing>".
inline std::wstring ReadProfileString(const std::wstring& section, const wchar_t* name) {
  std::wstring key = std::wstring(ProfileKey()) + L"\\" + section;
  wchar_t buf[1024] = {};
  DWORD size = sizeof(buf) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  return buf;
}

inline int CountSubkeys(const std::wstring& section) {
  HKEY h = nullptr;
  std::wstring key = std::wstring(ProfileKey()) + L"\\" + section;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
  DWORD n = 0;
  RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(h);
  return static_cast<int>(n);
}

}  // namespace apptest

#include <atomic>
#include <thread>

namespace apptest {

// Closes every message box and dialog of this process that shows up while it lives (with its
// cancel or OK button), so that a test can go through code that reports to the user.
class MessageBoxCloser {
 public:
  MessageBoxCloser() : thread_([this] { Run(); }) {}
  ~MessageBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  int closed() const { return closed_; }

 private:
  static BOOL CALLBACK Close(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (pid == GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h)) {
      PostMessageW(h, WM_COMMAND, GetDlgItem(h, IDCANCEL) ? IDCANCEL : IDOK, 0);
      ++*reinterpret_cast<std::atomic<int>*>(lp);
    }
    return TRUE;
  }
  void Run() {
    while (!stop_) {
      EnumWindows(&Close, reinterpret_cast<LPARAM>(&closed_));
      Sleep(50);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> closed_{0};
  std::thread thread_;
};

}  // namespace apptest
