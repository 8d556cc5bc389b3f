// Helpers of the document tests under Wine: outside tools run through the host's shell (Wine starts
// Unix programs), pages read back with testing/pdf_pages.py, screenshots of the windows a test
// opens, and a driver that answers the dialogs a test brings up, with real messages, from a
// thread of its own.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_shell_win.h"
#include "screenshot_win.h"
#include "test_paths.h"

namespace doctest {

// "Z:\a\b" as the host sees it ("/a/b"); other paths unchanged.
inline std::string PosixPath(const std::string& host) {
  if (host.size() < 2 || (host[0] != 'Z' && host[0] != 'z') || host[1] != ':') return host;
  std::string p = host.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

inline std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  return w;
}

inline std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

using tolmark::test::kHostPython;
using tolmark::test::RunHostShell;
using ShellResult = tolmark::test::ShellResult;

// The shell command that prints the pages of a file as pdf_pages.py reads them.
inline std::string PageLinesCommand(const std::string& hostPath, const std::string& password) {
  return std::string(kHostPython) + " " + Quote(PosixPath(tolmark::test::SourcePath("testing/pdf_pages.py"))) + " " +
         Quote(PosixPath(hostPath)) + (password.empty() ? "" : " " + Quote(password));
}

inline std::vector<std::string> LinesOfText(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The pages of a file as pdf_pages.py reads them: "text | rotation | media box | crop box".
inline std::vector<std::string> PageLines(const std::string& hostPath, const std::string& password = "") {
  return LinesOfText(RunHostShell(PageLinesCommand(hostPath, password)).output);
}

inline std::string QpdfCheckCommand(const std::string& hostPath, const std::string& password) {
  return "qpdf" + (password.empty() ? std::string() : " --password=" + Quote(password)) + " --check " +
         Quote(PosixPath(hostPath));
}

// qpdf --check of the file; the report goes to *report.
inline bool QpdfCheck(const std::string& hostPath, const std::string& password = "", std::string* report = nullptr) {
  ShellResult r = RunHostShell(QpdfCheckCommand(hostPath, password));
  if (report) *report = r.output;
  return r.status == 0;
}

// A file's qpdf --check and its pages, in one run of the host's shell: under Wine starting a host
// program costs far more than either tool's work.
struct CheckedPages {
  bool checked = false;  // qpdf --check passed
  std::string report;    // what it said
  std::vector<std::string> lines;  // as PageLines gives them
};

inline CheckedPages CheckedPageLines(const std::string& hostPath, const std::string& password = "") {
  const std::string mark = "@@qpdf-check-status ";
  ShellResult r = RunHostShell("report=$(" + QpdfCheckCommand(hostPath, password) + " 2>&1); status=$?; " +
                               PageLinesCommand(hostPath, password) + "; echo '" + mark +
                               "'$status; printf '%s\\n' \"$report\"");
  CheckedPages pages;
  std::vector<std::string> lines = LinesOfText(r.output);
  size_t i = 0;
  for (; i < lines.size() && lines[i].compare(0, mark.size(), mark) != 0; ++i) pages.lines.push_back(lines[i]);
  if (i == lines.size()) {
    pages.report = r.output;  // the script did not get as far as the check's status
    return pages;
  }
  pages.checked = lines[i] == mark + "0";
  for (++i; i < lines.size(); ++i) pages.report += lines[i] + "\n";
  return pages;
}

using tolmark::test::SaveScreenshot;
using tolmark::test::ScreenshotFolder;

inline std::wstring WindowText(HWND h) {
  wchar_t text[1024] = {};
  GetWindowTextW(h, text, 1024);
  return text;
}

// Every static text of a dialog, joined by new lines (what a message box says).
inline std::wstring DialogTexts(HWND dialog) {
  std::wstring all;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0) all += WindowText(c) + L"\n";
  }
  return all;
}

// Watches for the dialogs of this process (class "#32770" or another class it is given) and
// hands each one, once, to the handler when it is visible and enabled, with its caption and class
// as they were when it was found: a window that closes by itself (a progress window at the end of
// a short save) may be gone by the time the handler looks. The handler answers it (posting
// commands, setting texts). Every dialog met is logged by its caption.
class DialogDriver {
 public:
  using Handler = std::function<void(HWND dialog, const std::wstring& caption, const std::wstring& cls)>;
  explicit DialogDriver(Handler handler, std::vector<std::wstring> classes = {L"#32770"})
      : handler_(std::move(handler)), classes_(std::move(classes)), thread_([this] { Run(); }) {}
  // A handler that needs only the caption.
  using CaptionHandler = std::function<void(HWND dialog, const std::wstring& caption)>;
  explicit DialogDriver(CaptionHandler handler, std::vector<std::wstring> classes = {L"#32770"})
      : DialogDriver(Handler([handler](HWND h, const std::wstring& caption, const std::wstring&) { handler(h, caption); }),
                     std::move(classes)) {}
  ~DialogDriver() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::wstring> Captions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captions_;
  }

 private:
  static BOOL CALLBACK Visit(HWND h, LPARAM lp) {
    auto* self = reinterpret_cast<DialogDriver*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    bool wanted = false;
    for (const std::wstring& c : self->classes_) wanted = wanted || c == cls;
    // A dialog counts once its controls are there and it has a caption (the system keeps
    // nameless dialogs of its own). The caption is read once: a window gone since the checks
    // reads as nameless and is passed over.
    if (pid == GetCurrentProcessId() && wanted && IsWindowVisible(h) && IsWindowEnabled(h) &&
        GetWindow(h, GW_CHILD) != nullptr && !self->seen_.count(h)) {
      std::wstring caption = WindowText(h);
      if (caption.empty()) return TRUE;
      self->seen_.insert(h);
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->captions_.push_back(caption);
      }
      self->handler_(h, caption, cls);
    }
    return TRUE;
  }
  void Run() {
    while (!stop_) {
      EnumWindows(&Visit, reinterpret_cast<LPARAM>(this));
      // A closed dialog's handle may come back for the next one.
      for (auto it = seen_.begin(); it != seen_.end();) it = IsWindowVisible(*it) ? std::next(it) : seen_.erase(it);
      // Waiting pumps this thread's messages: the system talks to every thread that sent a
      // message, and one that never answers stalls the application's windows.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
  }
  Handler handler_;
  std::vector<std::wstring> classes_;
  std::set<HWND> seen_;
  std::mutex mutex_;
  std::vector<std::wstring> captions_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A dialog's OK (or another) command, posted as its button would.
inline void PressButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Types the text into the dialog's control (WM_SETTEXT, as pasting would).
inline void SetControlText(HWND dialog, int id, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The file name box of the system's save dialog.
inline HWND FileNameBox(HWND dialog) {
  for (int id : {1148, 1152}) {
    if (HWND h = GetDlgItem(dialog, id)) return h;
  }
  return nullptr;
}

}  // namespace doctest
