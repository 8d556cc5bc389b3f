// Printing a hundred mixed pages (the sizes, turns and transparency of the print tests' pages) at
// 300 dpi through the spooler: from the print call until CUPS has written the job's file (Wine's
// PostScript driver, the test printer's CUPS queue with a file device), next to `pdftocairo -ps`
// of the same pages at the same resolution. The printer and the document are the print tests'
// (print/tests/support/make-print-fixtures.sh, made by ./build.sh bench into the build's
// testdata/bench_print).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/QuandorApp.h"
#include "print/IQndEdt_PrintSession.h"
#include "print/tests/support/PrintTestSupport.h"

namespace {

CQuandorApp g_app;

constexpr int kDpi = 300;
constexpr int kPages = 100;

// The seconds (host clock) at which CUPS has finished the queue's jobs and the file is there.
double CupsFinished(const printtest::TestPrinter& printer) {
  std::string spool = doctest::Quote(printer.spoolPosix);
  std::string queue = doctest::Quote(doctest::Narrow(printer.name));
  tolmark::test::ShellResult r = tolmark::test::RunHostShell(
      "(for i in $(seq 12000); do if [ -s " + spool + " ] && [ -z \"$(lpstat -o " + queue +
          ")\" ]; then date +%s.%N; exit 0; fi; sleep 0.01; done; exit 1)",
      180000);
  return r.status == 0 ? std::atof(r.output.c_str()) : -1;
}

int SheetsIn(const printtest::TestPrinter& printer) {
  tolmark::test::ShellResult r =
      tolmark::test::RunHostShell("grep -c '^%%Page:' " + doctest::Quote(printer.spoolPosix));
  return std::atoi(r.output.c_str());
}

}  // namespace

int main() {
  g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
  if (!g_app.InitInstance()) winbench::Fail("the application did not start");
  printtest::TestPrinter printer = printtest::LoadTestPrinter("bench_print");
  if (printer.name.empty()) winbench::Fail("no test printer (print-queue.sh)");
  if (!printtest::SetUpTestPrinter(printer, kDpi)) winbench::Fail("the test printer cannot be set up");
  std::string document = tolmark::test::DataPath("bench_print", "mixed.pdf");
  std::string folder = printer.spoolPosix.substr(0, printer.spoolPosix.rfind('/'));
  std::vector<double> ours, theirs;
  for (int run = 0; run < winbench::Runs(); ++run) {
    printtest::ClearSpool(printer);
    double start = winbench::Now();
    IQndEdt_PrintSession* session = CreatePrintSession(nullptr, 1, doctest::Wide(document).c_str());
    if (session == nullptr) winbench::Fail("no print session for " + document);
    int printed = session->Print();
    session->Release();
    if (printed != 1) winbench::Fail("the print failed");
    while (printtest::WineJobCount(printer) > 0) ::Sleep(5);
    double end = CupsFinished(printer);
    if (end < 0) winbench::Fail("CUPS did not finish the job");
    int sheets = SheetsIn(printer);
    if (sheets != kPages) winbench::Fail("the job holds " + std::to_string(sheets) + " sheets");
    ours.push_back(end - start);
    double peer = winbench::HostTimed("pdftocairo -ps -r " + std::to_string(kDpi) + " " +
                                      doctest::Quote(folder + "/mixed.pdf") + " " + doctest::Quote(folder + "/peer.ps"));
    if (peer < 0) winbench::Fail("pdftocairo failed");
    theirs.push_back(peer);
  }
  winbench::Report("print: 100 mixed pages at 300 dpi through the spooler", ours, "pdftocairo -ps", theirs,
                   "ours prints from the running editor (no program to start), opening the document, and draws "
                   "through GDI (bitmap bands where a page needs them) into Wine's PostScript driver, the spooler and "
                   "CUPS's filters, which write " + winbench::HostFolderSummary(printer.spoolPosix) +
                       "; pdftocairo starts a process and writes its PostScript itself, " +
                       winbench::HostFolderSummary(folder + "/peer.ps"));
  g_app.CloseAllDocuments(TRUE);
  return 0;
}
