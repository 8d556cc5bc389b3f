// Exporting fifty pages to PNG through the export dialog (one file per page at the screen's
// resolution), from opening the dialog until it reports the export finished, next to
// `pdftoppm -png` of the same pages at the same resolution. The document is the exchange tests'
// fifty-page plan (services/tests/exchange/make-fixtures.sh, made by ./build.sh bench into the
// build's testdata/bench_export).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/QuandorApp.h"
#include "document/tests/support/DocTestSupport.h"
#include "services/PDF2ImgDlg.h"

namespace {

CQuandorApp g_app;

constexpr int kPages = 50;

// When the export's closing question appeared; it is answered Cancel (no folder is opened).
double g_finished = 0;
HHOOK g_hook = nullptr;

LRESULT CALLBACK WatchDialogs(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    HWND h = reinterpret_cast<HWND>(wp);
    wchar_t cls[32] = {}, caption[64] = {};
    ::GetClassNameW(h, cls, 32);
    ::GetWindowTextW(h, caption, 64);
    if (std::wstring(cls) == L"#32770" && std::wstring(caption) != L"PDF To Image" && g_finished == 0) {
      g_finished = winbench::Now();
      ::PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
    }
  }
  return ::CallNextHookEx(g_hook, code, wp, lp);
}

}  // namespace

int main() {
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  if (!g_app.InitInstance()) winbench::Fail("the application did not start");
  std::string folder = tolmark::test::DataPath("bench_export");
  std::string document = folder + "\\fifty.pdf";
  HDC screen = ::GetDC(nullptr);
  int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX), dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  std::string folderPosix = doctest::PosixPath(folder);
  std::vector<double> ours, theirs;
  g_hook = ::SetWindowsHookExW(WH_CBT, &WatchDialogs, nullptr, ::GetCurrentThreadId());
  for (int run = 0; run < winbench::Runs(); ++run) {
    std::wstring out = doctest::Wide(folder + "\\ours");
    tolmark::test::RunHostShell("cd " + doctest::Quote(folderPosix) + " && rm -rf ours peer && mkdir ours peer");
    CPDF2ImgDlg dialog(nullptr);
    dialog.m_strSourcePath = doctest::Wide(document).c_str();
    dialog.m_strOutputFolder = out.c_str();
    dialog.m_nFormat = CPDF2ImgDlg::kPng;
    g_finished = 0;
    double start = winbench::Now();
    dialog.DoModal();
    if (g_finished == 0) winbench::Fail("the export did not report its end");
    if (dialog.GetPagesWritten() != kPages)
      winbench::Fail("the export wrote " + std::to_string(dialog.GetPagesWritten()) + " pages");
    ours.push_back(g_finished - start);
    double peer = winbench::HostTimed("pdftoppm -png -rx " +
                                      std::to_string(dpiX) + " -ry " + std::to_string(dpiY) + " " +
                                      doctest::Quote(folderPosix + "/fifty.pdf") + " " +
                                      doctest::Quote(folderPosix + "/peer/p"));
    if (peer < 0) winbench::Fail("pdftoppm failed");
    theirs.push_back(peer);
  }
  ::UnhookWindowsHookEx(g_hook);
  winbench::Report("export: 50 pages to PNG at " + std::to_string(dpiX) + " dpi", ours, "pdftoppm -png", theirs,
                   "ours opens the dialog and the document in the running editor, pdftoppm starts a process; ours wrote " +
                       winbench::HostFolderSummary(folderPosix + "/ours") + ", pdftoppm " +
                       winbench::HostFolderSummary(folderPosix + "/peer") + " (PNG compressed each its own way)");
  return 0;
}
