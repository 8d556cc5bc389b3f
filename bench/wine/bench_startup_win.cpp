// Starting the editor with a document: from starting Tolmark.exe until its window shows the first
// page painted whole, next to the time it aims at (1.5 s). The document's first page ends with a
// band of a colour nothing else on the screen has (make_startup_doc.py, made by ./build.sh bench
// into the build's testdata/bench_startup); the benchmark reads columns of the screen under the
// program's main window every 20 ms until enough pixels of that colour show. The program is not changed for it. Each run
// closes the program and waits for its end; a first run, not counted, warms the prefix up.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/tests/support/DocTestSupport.h"

namespace {

constexpr double kAim = 1.5;
constexpr BYTE kMarker[3] = {0x11, 0xCC, 0x77};  // red, green, blue
// Pixels of the marker colour in the columns read that make the page count as painted (the band
// crosses them over tens of rows at any zoom the program opens with).
constexpr int kMarkerPixels = 20;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.rfind(L'\\') + 1);
}

struct Find {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND h, LPARAM lp) {
  Find* f = reinterpret_cast<Find*>(lp);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  wchar_t cls[64] = {};
  ::GetClassNameW(h, cls, 64);
  if (pid == f->pid && std::wstring(cls) == L"QuandorMainWnd" && ::IsWindowVisible(h)) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// Pixels of the marker colour in a few columns across the window's client area, read from the
// screen: reading a column is quick, reading the whole area takes Wine a good part of a second,
// which would hold the program up.
int MarkerPixels(HWND window) {
  RECT r;
  ::GetClientRect(window, &r);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  HDC screen = ::GetDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP column = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(memory, column);
  int count = 0;
  for (int tenth = 3; tenth <= 7; ++tenth) {
    ::BitBlt(memory, 0, 0, 1, h, screen, r.left + w * tenth / 10, r.top, SRCCOPY);
    ::GdiFlush();
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (int i = 0; i < h; ++i, p += 4)
      if (std::abs(p[2] - kMarker[0]) < 12 && std::abs(p[1] - kMarker[1]) < 12 && std::abs(p[0] - kMarker[2]) < 12)
        ++count;
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(column);
  ::ReleaseDC(nullptr, screen);
  return count;
}

// Seconds from starting the program to its first page painted; -1 when it did not show within a
// minute.
double StartOnce(const std::wstring& document) {
  std::wstring program = ProgramFolder() + L"Tolmark.exe";
  std::wstring command = L"\"" + program + L"\" \"" + document + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  double start = winbench::Now();
  if (!::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    winbench::Fail("Tolmark.exe did not start");
  double painted = -1;
  Find f = {pi.dwProcessId, nullptr};
  while (winbench::Now() - start < 60) {
    if (f.found == nullptr) ::EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&f));
    if (f.found != nullptr && MarkerPixels(f.found) >= kMarkerPixels) {
      painted = winbench::Now() - start;
      break;
    }
    if (::WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  // Closed as a user closes it; ended when it does not go.
  if (f.found != nullptr) ::PostMessageW(f.found, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return painted;
}

}  // namespace

int main() {
  std::wstring document = doctest::Wide(tolmark::test::DataPath("bench_startup", "startup.pdf"));
  if (StartOnce(document) < 0) winbench::Fail("the first page did not show (warm-up run)");
  std::vector<double> times;
  for (int run = 0; run < winbench::Runs(); ++run) {
    double t = StartOnce(document);
    if (t < 0) winbench::Fail("the first page did not show");
    times.push_back(t);
    std::printf("  run %d: %.3f s\n", run + 1, t);
  }
  double median = winbench::Median(times);
  std::printf("start-up: Tolmark.exe with a document to its first page painted: %.3f s (median of %zu runs), "
              "aim %.1f s, ratio %.2f\n",
              median, times.size(), kAim, median / kAim);
  return 0;
}
