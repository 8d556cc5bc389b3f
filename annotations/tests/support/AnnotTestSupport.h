// Helpers of the annotation tests under Wine: real mouse and keyboard input (SendInput, which
// Wine turns into X events of the test's display), the words pdftotext places on a file's pages
// (testing/pdf_words.py), the annotations qpdf reads from a file (testing/pdf_annots.py), and the
// registry as reg.exe reads it.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/support/AppTestSupport.h"
#include "document/tests/support/DocTestSupport.h"
#include "test_paths.h"

namespace annottest {

using apptest::Pump;

// ---- real input ------------------------------------------------------------------------------------

inline void SendMouse(DWORD flags, POINT screen = {0, 0}) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  if (flags & MOUSEEVENTF_MOVE) {
    // Absolute coordinates span 0 to 65535 over the primary screen.
    in.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    in.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    flags |= MOUSEEVENTF_ABSOLUTE;
  }
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(in));
  Pump(20);
}

inline void MoveTo(POINT screen) { SendMouse(MOUSEEVENTF_MOVE, screen); }

inline void Click(POINT screen, bool right = false) {
  MoveTo(screen);
  SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

inline void DoubleClick(POINT screen) {
  MoveTo(screen);
  for (int i = 0; i < 2; ++i) {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
  }
  Pump(50);
}

// A press at from, the mouse moved to to in steps, and a release there.
inline void Drag(POINT from, POINT to, int steps = 8) {
  MoveTo(from);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= steps; ++i)
    MoveTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  SendMouse(MOUSEEVENTF_LEFTUP);
  Pump(50);
}

inline void Key(WORD vk, bool up = false) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
  Pump(20);
}

inline void Tap(WORD vk) {
  Key(vk);
  Key(vk, true);
}

// ---- what outside tools read ---------------------------------------------------------------------------

struct Word {
  int page, block, line;
  float xMin, yMin, xMax, yMax;  // points from the page's top-left corner
  std::string text;
};

// The words pdftotext -bbox-layout places on the file's pages; page heights into heights.
inline std::vector<Word> Words(const std::string& path, std::vector<float>* heights = nullptr) {
  doctest::ShellResult r = doctest::RunHostShell(
      "/usr/bin/python3 " + doctest::Quote(doctest::PosixPath(tolmark::test::SourcePath("testing/pdf_words.py"))) + " " +
      doctest::Quote(doctest::PosixPath(path)));
  std::vector<Word> words;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string kind;
    l >> kind;
    if (kind == "page") {
      int page;
      float w, h;
      l >> page >> w >> h;
      if (heights) heights->push_back(h);
    } else if (kind == "word") {
      Word w;
      l >> w.page >> w.block >> w.line >> w.xMin >> w.yMin >> w.xMax >> w.yMax >> w.text;
      words.push_back(w);
    }
  }
  return words;
}

// pdf_annots.py's lines of a file: "page.index./Key" to the value. With check, qpdf --check runs
// first (in the same shell: each start of one costs time under Wine) and a failure shows as the
// key "check" holding qpdf's report.
inline std::map<std::string, std::string> Facts(const std::string& path, bool check = false) {
  std::string file = doctest::Quote(doctest::PosixPath(path));
  std::string script = "/usr/bin/python3 " + doctest::Quote(doctest::PosixPath(tolmark::test::SourcePath("testing/pdf_annots.py"))) +
                       " " + file;
  if (check) script = "qpdf --check " + file + " >/tmp/qpdf-check-$$ 2>&1 || { echo \"check $(tr '\\n' ' ' </tmp/qpdf-check-$$)\"; }\nrm -f /tmp/qpdf-check-$$\n" + script;
  doctest::ShellResult r = doctest::RunHostShell(script);
  std::map<std::string, std::string> facts;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
  }
  return facts;
}

inline std::vector<float> Floats(const std::string& text) {
  std::vector<float> v;
  std::istringstream in(text);
  for (float f; in >> f;) v.push_back(f);
  return v;
}

// The indexes, on a page, of the annotations of a subtype ("/Highlight").
inline std::vector<int> OfSubtype(const std::map<std::string, std::string>& facts, int page, const std::string& subtype) {
  std::vector<int> found;
  auto count = facts.find(std::to_string(page) + ".count");
  int n = count == facts.end() ? 0 : std::atoi(count->second.c_str());
  for (int i = 0; i < n; ++i) {
    auto s = facts.find(std::to_string(page) + "." + std::to_string(i) + "./Subtype");
    if (s != facts.end() && s->second == subtype) found.push_back(i);
  }
  return found;
}

// What reg.exe (Wine's own) prints for a key of the current user, with its values.
inline std::string RegQuery(const std::wstring& key) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return std::string();
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  std::wstring cmd = L"reg.exe query \"HKCU\\" + key + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write;
  PROCESS_INFORMATION pi = {};
  std::string out;
  if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(write);
    write = nullptr;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &n, nullptr) && n > 0) out.append(buffer, n);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  if (write) CloseHandle(write);
  CloseHandle(read);
  return out;
}

// Text with runs of blanks and line breaks made single blanks, trimmed.
inline std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The words of a page from first to last (indexes into words), joined by blanks.
inline std::string Joined(const std::vector<Word>& words, size_t first, size_t last) {
  std::string out;
  for (size_t i = first; i <= last && i < words.size(); ++i) out += (out.empty() ? "" : " ") + words[i].text;
  return out;
}

}  // namespace annottest
