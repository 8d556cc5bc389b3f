// Document exchange in a started application, with real windows and real messages from a second
// thread: the compression dialog compressing one file and a batch through the real Densor.dll
// (outputs checked with qpdf), password questions, unreadable files and cancelling; export of a
// document's pages in each image format (files read by ImageMagick and compared with pdftoppm at
// the same resolution); sending the document by e-mail to the test's own Simple MAPI mail client
// and the messages of its failures; the state of the MDI view's commands. Every dialog is left as
// a screenshot.
#include <gtest/gtest.h>
#include <windows.h>
#include <mapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/DialogSteps.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "document/tests/support/DocTestSupport.h"
#include "resources/resource.h"
#include "services/CompressPDFDlg.h"
#include "services/MapiMailJob.h"
#include "services/PDF2ImgDlg.h"
#include "services/ShellLaunch.h"

using namespace dialogsteps;

namespace {

// The one application object of the suite, initialized once in SetUpTestSuite and shared by every
// test; TearDown closes its documents between tests.
CQuandorApp g_app;

// Fixtures, references and outputs all sit under this suite's own data folder.
std::string Data(const std::string& name) { return tolmark::test::DataPath("services_exchange", name); }
std::wstring W(const std::string& s) { return doctest::Wide(s); }
std::string N(const std::wstring& s) { return doctest::Narrow(s); }
// The path as the host sees it: Wine's own answer, since outputs also land on the prefix's C: drive.
std::string Host(const std::wstring& path) {
  // The Wine export is looked up at run time; when it is absent or returns null, the path is only
  // converted by doctest::PosixPath.
  typedef char*(CDECL * UnixName)(const wchar_t*);
  auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName != nullptr ? unixName(path.c_str()) : nullptr;
  if (name == nullptr) return doctest::PosixPath(N(path));
  std::string host = name;
  // The returned buffer is freed with HeapFree on the process heap once it has been copied into
  // the std::string.
  HeapFree(GetProcessHeap(), 0, name);
  return host;
}

std::mutex g_shotMutex;
std::set<std::string> g_shots;

void ShotOnce(HWND h, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_shotMutex);
    // Only the first request for a name takes a screenshot; later ones, such as the default
    // "compress-running" of a second compression, return at once. The insert happens under the
    // lock because drivers call this from their own threads.
    if (!g_shots.insert(name).second) return;
  }
  // Waits 150 ms before the capture so that the window has drawn itself.
  Sleep(150);
  doctest::SaveScreenshot(h, name);
}

// What Explorer would have been started with.
std::mutex g_explorerMutex;
std::vector<std::wstring> g_explorer;
// Installed as the Explorer start hook in SetUpTestSuite, so Explorer is never started; calls may
// come from other threads, hence the mutex.
void RecordExplorer(const wchar_t* parameters) {
  std::lock_guard<std::mutex> lock(g_explorerMutex);
  g_explorer.push_back(parameters);
}
// Returns a copy under the lock, so the caller can read it while the program records more calls.
std::vector<std::wstring> ExplorerCalls() {
  std::lock_guard<std::mutex> lock(g_explorerMutex);
  return g_explorer;
}

std::wstring DocumentsCompressed() {
  // If the lookup fails, the buffer stays empty and the result becomes a root-relative "\..."
  // path.
  wchar_t documents[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
  return std::wstring(documents) + L"\\Quandor Compressed";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

LONGLONG SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // -1 means the attributes could not be read, e.g. for a missing file.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The two 32-bit halves are joined: high 1 and low 0 give 4294967296.
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Files of a folder (names only), without sub-folders.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // No folder or no match gives an empty list; "." and ".." are directories and are skipped with
  // the rest.
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

void RemoveTree(const std::wstring& folder) {
  // Runs rm -rf on the host's own path, so a folder that does not exist is no error.
  doctest::RunHostShell("rm -rf " + doctest::Quote(Host(folder)));
}

int PageCount(const std::wstring& path, const std::string& password = "") {
  doctest::ShellResult r = doctest::RunHostShell(
      "qpdf" + (password.empty() ? std::string() : " --password=" + doctest::Quote(password)) + " --show-npages " +
      doctest::Quote(Host(path)));
  // -1 when qpdf fails, for example on a wrong or missing password.
  return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

// A message box's text (its static texts), closed with its first button.
std::wstring TakeMessageBox(HWND box, const std::string& shot, int button = IDOK) {
  // The shot is taken while the box is still up; waiting until it has closed keeps the next dialog
  // from being taken for this one.
  ShotOnce(box, shot);
  std::wstring text = doctest::DialogTexts(box);
  doctest::PressButton(box, button);
  WaitClosed(box);
  return text;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Records the enabled state a command-update pass gives a command.
class StateProbe : public CCmdUI {
 public:
  // enabled starts true, so the probe reads a command as enabled unless the update pass calls
  // Enable(FALSE).
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    touched = true;
  }
  void SetCheck(int) override {}
  bool enabled = true;
  bool touched = false;
};

class Exchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The profile is deleted so that every run starts from the program's default settings.
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    // A fixed main window size keeps the screenshots alike between runs.
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    SetExplorerStartHook(&RecordExplorer);
  }
  void SetUp() override {
    // Each test counts only the Explorer calls it caused itself.
    std::lock_guard<std::mutex> lock(g_explorerMutex);
    g_explorer.clear();
  }
  void TearDown() override {
    // Waits up to 120 s for compression workers before the documents close, so that no worker
    // outlives its test and writes during the next one.
    CCompressPDFDlg::WaitForWorkers(120000);
    g_app.CloseAllDocuments(FALSE);
  }

  // A copy of a fixture in a folder of this test's own, so that outputs never meet the fixtures.
  static std::wstring Copy(const std::string& fixture, const std::wstring& as) {
    std::wstring folder = W(Data("work"));
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + L"\\" + as;
    // Existing copies are overwritten; a failed copy is only a non-fatal expectation, and the path
    // is returned all the same.
    EXPECT_TRUE(CopyFileW(W(Data(fixture)).c_str(), path.c_str(), FALSE));
    return path;
  }

  // Runs the compression dialog; the handler answers the dialogs it brings up. Returns the
  // dialog's texts at the end (result text and path).
  struct CompressRun {
    // result comes from DoModal; state, output and the texts are read after the run, and captions
    // list every dialog the driver saw.
    INT_PTR result = 0;
    int state = 0;
    std::wstring output;
    std::wstring resultText;
    std::wstring openText;
    bool openVisible = false;
    std::vector<std::wstring> captions;
  };
  static CompressRun Compress(const std::vector<std::wstring>& inputs, const std::string& password,
                              const std::function<void(HWND, const std::wstring&)>& other, bool cancelAtOnce = false,
                              const std::string& shot = "compress") {
    CompressRun run;
    CCompressPDFDlg dialog(nullptr);
    // Only one input with a non-empty password takes the single-file fields; everything else,
    // including one file with an empty password, goes through SetInputFiles. This is why the
    // single-file tests pass "unused" or "x".
    if (inputs.size() == 1 && !password.empty()) {
      dialog.m_strInputPath = inputs[0].c_str();
      dialog.m_strPassword = password.c_str();
    } else {
      std::vector<CString> list;
      for (const std::wstring& i : inputs) list.push_back(i.c_str());
      dialog.SetInputFiles(list);
    }
    {
      // The driver calls this for each dialog that appears, on its own thread, while DoModal
      // blocks this one.
      doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
        if (caption != L"Compress PDF") {
          other(h, caption);
          return;
        }
        if (cancelAtOnce) {
          ShotOnce(h, shot + "-running");
          doctest::PressButton(h, IDCANCEL);
          return;
        }
        ShotOnce(h, shot + "-running");
        // Done once the result's button shows and no question or message is up any more. The
        // worker's questions and the result's messages are dialogs of their own: the driver's
        // thread is busy here, so they are answered here.
        int quiet = 0;
        // quiet counts consecutive 50 ms polls with the result visible and no dialog up; 10 of
        // them, about 500 ms of calm, end the wait. Any dialog resets the count, and the whole
        // wait is capped at 240000 ms.
        for (int waited = 0; waited < 240000 && IsWindow(h) && quiet < 10; waited += 50) {
          HWND box = WaitForDialog(h, 1);
          if (box != nullptr) {
            quiet = 0;
            other(box, doctest::WindowText(box));
            WaitClosed(box);
            continue;
          }
          quiet = IsWindowVisible(GetDlgItem(h, IDC_COMPRESS_RESULT)) ? quiet + 1 : 0;
          Sleep(50);
        }
        ShotOnce(h, shot + "-done");
        // The texts are read before Cancel closes the dialog and its controls.
        run.resultText = ControlText(h, IDC_COMPRESS_RESULT);
        run.openText = ControlText(h, IDC_COMPRESS_OPEN);
        run.openVisible = IsWindowVisible(GetDlgItem(h, IDC_COMPRESS_OPEN)) != FALSE;
        doctest::PressButton(h, IDCANCEL);
      });
      run.result = dialog.DoModal();
      // Captions are copied before the driver leaves its scope at the closing brace.
      run.captions = driver.Captions();
    }
    run.state = dialog.GetState();
    run.output = dialog.GetOutput().GetString();
    return run;
  }
};

}  // namespace

// ---- compression -------------------------------------------------------------------------------------

TEST_F(Exchange, CompressedNamesAndDatedFolders) {
  struct Case {
    const wchar_t* input;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\docs\\Report.pdf", L"Report_Compressed.pdf"},
      {L"C:\\docs\\archive.2024.pdf", L"archive.2024_Compressed.pdf"},
      {L"C:\\docs\\README", L"README"},
      {L"C:\\docs\\.hidden", L".hidden"},
      {L"Report.pdf", L"Compressed.pdf"},
  };
  // The expected names show the suffix going before the last extension only, names without an
  // extension or with only a leading dot staying unchanged, and a bare name giving
  // "Compressed.pdf".
  for (const Case& c : cases) EXPECT_EQ(std::wstring(CompressedFileName(c.input).GetString()), c.name) << N(c.input);

  std::wstring base = W(Data("dated"));
  // The base is emptied first, so the first call gets the bare date name.
  RemoveTree(base);
  CreateDirectoryW(base.c_str(), nullptr);
  SYSTEMTIME day = {};
  day.wYear = 2024;
  day.wMonth = 3;
  day.wDay = 1;
  std::vector<std::wstring> made;
  for (int i = 0; i < 3; ++i) made.push_back(MakeDatedFolder(base.c_str(), day).GetString());
  // The date has no zero padding: 2024-03-01 gives "202431". Each repeat appends "_n" to the name
  // taken last, giving "202431_1" and then "202431_1_2".
  EXPECT_EQ(made[0], base + L"\\202431");
  EXPECT_EQ(made[1], base + L"\\202431_1");
  EXPECT_EQ(made[2], base + L"\\202431_1_2");
  for (const std::wstring& m : made) EXPECT_TRUE(Exists(m)) << N(m);
}

TEST_F(Exchange, CompressesOneFileIntoDocumentsAndShowsItSelected) {
  std::wstring input = Copy("report.pdf", L"Report.pdf");
  std::wstring expected = DocumentsCompressed() + L"\\Report_Compressed.pdf";
  // Deleting an earlier output lets this run take the exact name instead of a unique variant.
  DeleteFileW(expected.c_str());
  CompressRun run = Compress({input}, "unused", [](HWND h, const std::wstring&) { doctest::PressButton(h, IDOK); },
                             false, "compress-single");
  // IDCANCEL because the driver closes the finished dialog with Cancel; the result text and path
  // show success.
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.state, 2);
  EXPECT_EQ(run.output, expected);
  EXPECT_TRUE(run.openVisible);
  EXPECT_EQ(run.openText, L"Open File");
  EXPECT_EQ(run.resultText, L"PDF compressed successfully!");
  ASSERT_TRUE(Exists(expected));
  EXPECT_LT(SizeOf(expected), SizeOf(input));
  std::string report;
  EXPECT_TRUE(doctest::QpdfCheck(Host(expected), "", &report)) << report;
  EXPECT_EQ(PageCount(expected), 3);
  EXPECT_EQ(SizeOf(input), SizeOf(W(Data("report.pdf"))));  // the input is untouched
  std::vector<std::wstring> calls = ExplorerCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], L"/select,\"" + expected + L"\"");
  // No temporary copy is left beside the output.
  for (const std::wstring& f : FilesIn(DocumentsCompressed())) EXPECT_EQ(f.find(L".tmp"), std::wstring::npos) << N(f);
}

TEST_F(Exchange, BatchAsksForPasswordsSkipsWhatItCannotReadAndGoesOn) {
  std::vector<std::wstring> inputs = {Copy("report.pdf", L"report.pdf"), Copy("scan.pdf", L"scan.pdf"),
                                      Copy("locked.pdf", L"locked.pdf"), Copy("broken.pdf", L"broken.pdf"),
                                      Copy("form.pdf", L"form.pdf")};
  // The dated folders start afresh.
  RemoveTree(DocumentsCompressed());
  SYSTEMTIME today;
  GetLocalTime(&today);
  // Built without zero padding, the same way as the names in CompressedNamesAndDatedFolders.
  std::wstring dated = DocumentsCompressed() + L"\\" + std::to_wstring(today.wYear) + std::to_wstring(today.wMonth) +
                       std::to_wstring(today.wDay);
  // First with a wrong password for the encrypted file: it is skipped with a message, the batch
  // goes on, and the end names the files left out.
  std::vector<std::wstring> messages;
  CompressRun run = Compress(inputs, "", [&](HWND h, const std::wstring& caption) {
    if (caption == L"Password") {
      ShotOnce(h, "compress-password");
      doctest::SetControlText(h, IDC_PASSWORD_EDIT, L"wrong");
      doctest::PressButton(h, IDOK);
    } else {
      messages.push_back(TakeMessageBox(h, "compress-message-" + std::to_string(messages.size())));
    }
  }, false, "compress-batch");
  EXPECT_EQ(run.state, 2);
  // One message for the wrong password of locked.pdf and one closing summary that names both
  // skipped files, locked.pdf and broken.pdf, and none of the compressed ones.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(Contains(messages[0], L"locked.pdf") && Contains(messages[0], L"not correct")) << N(messages[0]);
  EXPECT_TRUE(Contains(messages[1], L"locked.pdf") && Contains(messages[1], L"broken.pdf")) << N(messages[1]);
  EXPECT_FALSE(Contains(messages[1], L"report.pdf")) << N(messages[1]);
  EXPECT_EQ(run.resultText, L"3 of 5 PDF files were compressed.");
  EXPECT_EQ(run.openText, L"Open Folder");
  std::wstring folder = run.output;
  EXPECT_EQ(folder, dated);
  std::vector<std::wstring> files = FilesIn(folder);
  EXPECT_EQ(std::set<std::wstring>(files.begin(), files.end()),
            (std::set<std::wstring>{L"report_Compressed.pdf", L"scan_Compressed.pdf", L"form_Compressed.pdf"}));
  for (const char* name : {"report", "scan", "form"}) {
    std::wstring in = W(Data(std::string(name) + ".pdf"));
    std::wstring out = folder + L"\\" + W(name) + L"_Compressed.pdf";
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(Host(out), "", &report)) << name << report;
    EXPECT_EQ(PageCount(out), PageCount(in)) << name;
    // form.pdf is only checked for validity and pages, not for being smaller.
    if (std::string(name) != "form") {
      EXPECT_LT(SizeOf(out), SizeOf(in)) << name;
    }
  }
  std::vector<std::wstring> calls = ExplorerCalls();
  ASSERT_EQ(calls.size(), 1u);
  // A batch opens its folder, quoted and without "/select,".
  EXPECT_EQ(calls[0], L"\"" + folder + L"\"");

  // Again with the right password: a new dated folder, and the encrypted file is compressed too.
  int asked = 0;
  CompressRun again = Compress({inputs[2], inputs[0]}, "", [&](HWND h, const std::wstring& caption) {
    if (caption == L"Password") {
      ++asked;
      doctest::SetControlText(h, IDC_PASSWORD_EDIT, L"secret");
      doctest::PressButton(h, IDOK);
    } else {
      TakeMessageBox(h, "compress-unexpected");
      ADD_FAILURE() << N(caption);
    }
  });
  EXPECT_EQ(asked, 1);
  // Today's folder exists from the first run, so the second run gets the "_1" folder.
  EXPECT_EQ(again.output, folder + L"_1");
  std::wstring locked = again.output + L"\\locked_Compressed.pdf";
  ASSERT_TRUE(Exists(locked));
  // The page count needs the password, so the output is still encrypted.
  EXPECT_EQ(PageCount(locked, "secret"), 3);
  EXPECT_LT(SizeOf(locked), SizeOf(inputs[2]));
  EXPECT_EQ(again.resultText, L"PDF compressed successfully!");
  RemoveTree(folder);
  RemoveTree(again.output);
}

TEST_F(Exchange, OutputNeverReplacesItsInput) {
  // A file compressed once and compressed again from the output folder gets a name of its own.
  std::wstring folder = DocumentsCompressed();
  CreateDirectoryW(folder.c_str(), nullptr);
  // Has no extension, so CompressedFileName leaves the name unchanged (as for "README"), and the
  // output's name would be the input's own; the test expects a different path and an unchanged
  // input.
  std::wstring input = folder + L"\\Same_Compressed";
  ASSERT_TRUE(CopyFileW(W(Data("form.pdf")).c_str(), input.c_str(), FALSE));
  LONGLONG before = SizeOf(input);
  CompressRun run = Compress({input}, "x", [](HWND h, const std::wstring&) { doctest::PressButton(h, IDOK); });
  EXPECT_NE(run.output, input);
  EXPECT_EQ(SizeOf(input), before);
  EXPECT_TRUE(Exists(run.output)) << N(run.output);
  DeleteFileW(input.c_str());
  DeleteFileW(run.output.c_str());
}

TEST_F(Exchange, CancelLeavesNoPartialOutput) {
  std::vector<std::wstring> inputs = {Copy("report.pdf", L"cancel-a.pdf"), Copy("scan.pdf", L"cancel-b.pdf")};
  std::set<std::wstring> before;
  // Loose files in the output root before the run; after the cancel the set must be the same.
  for (const std::wstring& f : FilesIn(DocumentsCompressed())) before.insert(f);
  // Today's folder may be there already from an earlier batch of this run; then it stays.
  SYSTEMTIME today;
  GetLocalTime(&today);
  wchar_t dated[16];
  swprintf(dated, 16, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  bool datedBefore = Exists(DocumentsCompressed() + L"\\" + dated);
  CompressRun run = Compress(inputs, "", [](HWND h, const std::wstring&) { doctest::PressButton(h, IDOK); }, true,
                             "compress-cancel");
  EXPECT_EQ(run.result, IDCANCEL);
  // Workers may still be finishing after the dialog returns, so the folder is inspected only once
  // they are done.
  ASSERT_TRUE(CCompressPDFDlg::WaitForWorkers(120000));
  // The dated folder made for the batch went with it, and nothing else appeared.
  // A file the batch finished before the cancel stays, whole; nothing half written does.
  std::vector<std::wstring> left = FilesIn(run.output);
  for (const std::wstring& f : left) {
    EXPECT_NE(f.find(L"_Compressed.pdf"), std::wstring::npos) << N(f);
    std::string bytes = tolmark::test::ReadFile(N(run.output + L"\\" + f));
    EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0) << N(f);
    // A whole file starts with "%PDF-" and has "%%EOF" within its last 32 bytes.
    EXPECT_NE(bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0), std::string::npos) << N(f);
    DeleteFileW((run.output + L"\\" + f).c_str());
  }
  // The folder must be gone only if this batch made it and kept no file.
  if (!datedBefore && left.empty()) {
    EXPECT_FALSE(Exists(run.output)) << N(run.output);
  }
  if (!datedBefore) RemoveDirectoryW(run.output.c_str());
  std::set<std::wstring> after;
  for (const std::wstring& f : FilesIn(DocumentsCompressed())) after.insert(f);
  EXPECT_EQ(after, before);
}

// ---- export of pages as images -------------------------------------------------------------------------

namespace {

int ScreenDpi(int which) {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, which);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// ImageMagick's normalized root-mean-square difference of two pictures; -1 when compare failed.
double Difference(const std::string& a, const std::string& b) {
  // compare prints the absolute error followed by the normalized one in parentheses, and the
  // number after "(" is taken; "; true" keeps the exit status zero when the pictures differ.
  doctest::ShellResult r = doctest::RunHostShell("compare -metric RMSE " + doctest::Quote(a) + " " +
                                                 doctest::Quote(b) + " null: 2>&1; true");
  size_t open = r.output.find('(');
  return open == std::string::npos ? -1 : std::atof(r.output.c_str() + open + 1);
}

// One run of the export dialog into a fresh chosen folder (given with a trailing backslash when
// asked); the message after it is closed with the button given.
struct ExportRun {
  INT_PTR result = 0;
  std::wstring message;
  std::wstring folder;  // the folder written into
  int written = 0;
};

ExportRun Export(const std::wstring& source, const std::wstring& chosen, int format, const std::string& shot,
                 int button, bool trailingBackslash = false) {
  // The chosen folder starts empty on every run.
  RemoveTree(chosen);
  CreateDirectoryW(chosen.c_str(), nullptr);
  CPDF2ImgDlg dialog(nullptr);
  dialog.m_strSourcePath = source.c_str();
  dialog.m_strOutputFolder = (chosen + (trailingBackslash ? L"\\" : L"")).c_str();
  dialog.m_nFormat = format;
  ExportRun run;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      if (caption == L"PDF To Image") {
        ShotOnce(h, "export-dialog");
        return;
      }
      run.message = TakeMessageBox(h, shot, button);
    });
    run.result = dialog.DoModal();
    // Pumps for up to 10 s after DoModal, so that the closing message the driver answers has been
    // read.
    for (int waited = 0; waited < 10000 && run.message.empty(); waited += 20) apptest::Pump(20);
  }
  // Read back from the dialog, which writes into a subfolder named after the document (chosen +
  // "\Plan" in the test).
  run.folder = dialog.m_strOutputFolder.GetString();
  run.written = dialog.GetPagesWritten();
  return run;
}

}  // namespace

TEST_F(Exchange, ExportsEveryPageInEachFormatAsPdftoppmDrawsIt) {
  int dpiX = ScreenDpi(LOGPIXELSX), dpiY = ScreenDpi(LOGPIXELSY);
  std::wstring source = Copy("Plan.pdf", L"Plan.pdf");
  std::string references = Data("reference");
  // References are rendered at the screen's DPI into ref-1.png, ref-2.png and so on, so that they
  // have the export's pixel size.
  doctest::RunHostShell("mkdir -p " + doctest::Quote(doctest::PosixPath(references)) + " && pdftoppm -png -rx " +
                        std::to_string(dpiX) + " -ry " + std::to_string(dpiY) + " " +
                        doctest::Quote(Host(source)) + " " + doctest::Quote(doctest::PosixPath(references) + "/ref"));
  struct Format {
    int format;
    const char* extension;
    const char* identified;
    double tolerance;  // RMSE against pdftoppm (about 0.026 from anti-aliased edges; a blank page is far above)
  } formats[] = {
      {CPDF2ImgDlg::kBmp, ".bmp", "BMP3", 0.04},  {CPDF2ImgDlg::kJpeg, ".jpg", "JPEG", 0.045},
      {CPDF2ImgDlg::kPng, ".png", "PNG", 0.04},   {CPDF2ImgDlg::kTiff, ".tiff", "TIFF", 0.04},
      {CPDF2ImgDlg::kGif, ".gif", "GIF", 0.045},
  };
  // Page sizes in points: the second page is landscape.
  const double sizes[3][2] = {{612, 792}, {792, 612}, {612, 792}};
  for (const Format& f : formats) {
    std::wstring chosen = W(Data("export-" + std::string(f.extension + 1)));
    // The chosen folder is given with a trailing backslash, and the folder expected below has no
    // doubled one.
    ExportRun run = Export(source, chosen, f.format, "export-finished", IDCANCEL, true);  // no second backslash
    EXPECT_EQ(run.result, IDOK) << f.extension;
    EXPECT_TRUE(Contains(run.message, L"Converting Finished!")) << N(run.message);
    EXPECT_EQ(run.folder, chosen + L"\\Plan");
    EXPECT_EQ(run.written, 3);
    EXPECT_TRUE(ExplorerCalls().empty());  // Cancel on the question opens nothing
    for (int page = 1; page <= 3; ++page) {
      std::string file = Host(chosen) + "/Plan/Plan_Page" + std::to_string(page) + f.extension;
      doctest::ShellResult id = doctest::RunHostShell("identify -format '%m %w %h' " + doctest::Quote(file));
      // Points to pixels with rounding: at 96 DPI, 612 / 72 × 96 = 816 and 792 / 72 × 96 = 1056.
      int w = static_cast<int>(static_cast<float>(sizes[page - 1][0]) / 72.0f * dpiX + 0.5f);
      int h = static_cast<int>(static_cast<float>(sizes[page - 1][1]) / 72.0f * dpiY + 0.5f);
      EXPECT_EQ(id.output, std::string(f.identified) + " " + std::to_string(w) + " " + std::to_string(h)) << file;
      double d = Difference(file, doctest::PosixPath(references) + "/ref-" + std::to_string(page) + ".png");
      EXPECT_GE(d, 0) << file;
      EXPECT_LE(d, f.tolerance) << file;
      std::printf("%s page %d: RMSE %.4f against pdftoppm\n", f.extension, page, d);
    }
  }
}

TEST_F(Exchange, ExportOfADocumentThatDoesNotOpenSaysSoAndWritesNothing) {
  // Opened without its password, so the export cannot open it.
  std::wstring source = Copy("locked.pdf", L"Locked.pdf");
  std::wstring chosen = W(Data("export-locked"));
  std::wstring message = Export(source, chosen, CPDF2ImgDlg::kPng, "export-not-opened", IDOK).message;
  EXPECT_TRUE(Contains(message, L"could not be opened")) << N(message);
  EXPECT_TRUE(FilesIn(chosen + L"\\Locked").empty());
  EXPECT_TRUE(ExplorerCalls().empty());
}

TEST_F(Exchange, ExportCommandOfTheViewAsksForAFolderAndCancelKeepsThePagesWritten) {
  std::wstring source = Copy("fifty.pdf", L"Fifty.pdf");
  std::wstring chosen = W(Data("export-view"));
  RemoveTree(chosen);
  CreateDirectoryW(chosen.c_str(), nullptr);
  auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(source.c_str()));
  ASSERT_NE(doc, nullptr);
  apptest::Pump(200);
  CQuandorView* view = doc->GetQuandorView();
  ASSERT_NE(view, nullptr);
  std::vector<std::wstring> seen;
  bool questioned = false;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      seen.push_back(caption);
      if (caption == L"Select Folder") {
        ShotOnce(h, "export-select-folder");
        doctest::SetControlText(h, IDC_SELECT_FOLDER_EDIT, chosen);
        doctest::PressButton(h, IDOK);
      } else if (caption == L"PDF To Image") {
        // Some pages in, cancelled.
        for (int waited = 0; waited < 20000 && FilesIn(chosen + L"\\Fifty").size() < 3; waited += 20) Sleep(20);
        ShotOnce(h, "export-running");
        doctest::PressButton(h, IDCANCEL);
      } else {
        questioned = true;
        TakeMessageBox(h, "export-unexpected");
      }
    });
    view->SendMessage(WM_COMMAND, ID_TO_PNG, 0);
    apptest::Pump(500);
  }
  EXPECT_FALSE(questioned);
  size_t written = FilesIn(chosen + L"\\Fifty").size();
  EXPECT_GE(written, 3u);
  // Fewer than all 50 pages shows that Cancel stopped the export; the files written are numbered
  // from 1 without gaps.
  EXPECT_LT(written, 50u);
  for (size_t i = 1; i <= written; ++i)
    EXPECT_TRUE(Exists(chosen + L"\\Fifty\\Fifty_Page" + std::to_wstring(i) + L".png")) << i;
}

// ---- e-mail --------------------------------------------------------------------------------------------

namespace {

const wchar_t kClientName[] = L"Tolmark Test Mail";

void SetEnv(const char* name, const std::string& value) {
  // Sets both the Win32 environment and the C runtime's copy; an empty value removes the variable
  // from both.
  SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
  _putenv_s(name, value.c_str());
}

// The test's mail client as the machine's and the user's default one.
void RegisterMailClient() {
  std::wstring dll = apptest::ProgramFolder() + L"TestMailClient.dll";
  HKEY key = nullptr;
  std::wstring client = std::wstring(L"SOFTWARE\\Clients\\Mail\\") + kClientName;
  // Registers the test client with its DLL path, then makes it the default mail client of the
  // machine and of the user; both sizes include the terminating null.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, client.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                 static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    ASSERT_EQ(RegCreateKeyExW(root, L"SOFTWARE\\Clients\\Mail", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kClientName),
                   static_cast<DWORD>(sizeof(kClientName)));
    RegCloseKey(key);
  }
}

// "key=value" lines of the records the mail client wrote, one map per message.
std::vector<std::multimap<std::string, std::string>> ReadRecords(const std::string& path) {
  // Starts with one open record; each "end" line closes it and opens another, and the final pop
  // drops the last open one. "a=1", "end", "b=2", "end" gives two records; lines without "=" are
  // ignored, and a missing file gives none.
  std::vector<std::multimap<std::string, std::string>> records(1);
  std::istringstream in(tolmark::test::ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (line == "end") {
      records.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) records.back().emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  records.pop_back();
  return records;
}

std::string One(const std::multimap<std::string, std::string>& record, const std::string& key) {
  auto it = record.find(key);
  // The first value for the key, or "(missing)" so that the comparison fails readably.
  return it == record.end() ? "(missing)" : it->second;
}

}  // namespace

TEST_F(Exchange, EmailCommandHandsTheDocumentToTheMailClientInTheFormItsNameNeeds) {
  RegisterMailClient();
  std::string recordPath = Data("mail-record.txt");
  DeleteFileA(recordPath.c_str());
  SetEnv("TOLMARK_MAIL_RECORD", recordPath);
  SetEnv("TOLMARK_MAIL_RESULT", "");
  // With the UI on, the test client shows its compose window, which the driver confirms by posting
  // IDOK.
  SetEnv("TOLMARK_MAIL_UI", "1");
  // A name the ANSI code page holds goes 8-bit; one it cannot hold goes wide.
  struct Case {
    std::wstring file;
    const char* form;
  } cases[] = {{L"Plan.pdf", "A"}, {L"\u041f\u043b\u0430\u043d.pdf", "W"}};
  for (const Case& c : cases) {
    std::wstring path = Copy("Plan.pdf", c.file);
    auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    apptest::Pump(200);
    {
      // Watches standard dialogs and the test client's own window class; anything but the compose
      // window is a failure.
      doctest::DialogDriver driver(
          [&](HWND h, const std::wstring& caption, const std::wstring& cls) {
            if (cls == L"TolmarkTestMailWnd") {
              ShotOnce(h, std::string("mail-compose-") + c.form);
              PostMessageW(h, WM_COMMAND, IDOK, 0);
            } else {
              ADD_FAILURE() << N(caption) << N(TakeMessageBox(h, "mail-unexpected"));
            }
          },
          {L"#32770", L"TolmarkTestMailWnd"});
      doc->GetPDFView()->SendMessage(WM_COMMAND, ID_SEND_MAIL, 0);
    }
    g_app.CloseAllDocuments(FALSE);
    std::vector<std::multimap<std::string, std::string>> records = ReadRecords(recordPath);
    ASSERT_FALSE(records.empty());
    const auto& r = records.back();
    EXPECT_EQ(One(r, "form"), c.form);
    // The send asks for the client's dialog, passes the main window as parent and names no
    // recipient.
    EXPECT_EQ(One(r, "flags"), std::to_string(MAPI_DIALOG));
    EXPECT_EQ(One(r, "parent"), "window");
    EXPECT_EQ(r.count("recipient"), 0u);
    EXPECT_EQ(One(r, "ui"), "sent");
    ASSERT_EQ(r.count("file"), 1u);
    std::string file = One(r, "file");
    // position | path | display name | what the file held
    std::string expectedName = N(c.file);
    EXPECT_NE(file.find("|" + expectedName + "|"), std::string::npos) << file;
    EXPECT_NE(file.find(N(path) + "|"), std::string::npos) << file;
    EXPECT_EQ(file.find("unreadable"), std::string::npos) << file;
    // The file's size is followed by ":" in the record's last field.
    EXPECT_NE(file.find("|" + std::to_string(SizeOf(path)) + ":"), std::string::npos) << file;
  }
  SetEnv("TOLMARK_MAIL_UI", "");
}

TEST_F(Exchange, EmailFailuresShowTheirMessages) {
  RegisterMailClient();
  std::string recordPath = Data("mail-failures.txt");
  DeleteFileA(recordPath.c_str());
  SetEnv("TOLMARK_MAIL_RECORD", recordPath);
  SetEnv("TOLMARK_MAIL_UI", "");
  struct Case {
    const char* answer;
    const wchar_t* message;  // empty: none
  } cases[] = {
      {"0", L""},                                                   // sent
      {"1", L""},                                                   // the user cancelled in the client
      {"12", L"could not open the document to attach it"},          // attachment open failure
      {"2", L"could not send the document (error 2)"},              // any other failure
  };
  std::wstring path = Copy("Plan.pdf", L"Mail.pdf");
  auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str()));
  ASSERT_NE(doc, nullptr);
  apptest::Pump(200);
  for (const Case& c : cases) {
    SetEnv("TOLMARK_MAIL_RESULT", c.answer);
    std::wstring message;
    int result = -1;
    {
      doctest::DialogDriver driver([&](HWND h, const std::wstring&) { message = TakeMessageBox(h, "mail-failure"); });
      result = doc->SendByEmail();
      // Pumps for up to 3 s only when a message is expected.
      for (int waited = 0; waited < 3000 && message.empty() && *c.message != 0; waited += 50) apptest::Pump(50);
    }
    // SendByEmail returns 1 for a send and for a cancel in the client, 0 for the failures with a
    // message.
    EXPECT_EQ(result, *c.message == 0 ? 1 : 0) << c.answer;
    if (*c.message == 0) {
      EXPECT_TRUE(message.empty()) << c.answer << N(message);
    } else {
      EXPECT_TRUE(Contains(message, c.message)) << c.answer << N(message);
    }
  }
  SetEnv("TOLMARK_MAIL_RESULT", "");
  // The client writes a record for each of the four calls, failures included.
  EXPECT_EQ(ReadRecords(recordPath).size(), 4u);
}

// A job that finds no wide send function anywhere: what a mail client without "MAPISendMailW" gets.
class AnsiOnlyJob : public CMapiMailJob {
 public:
  using CMapiMailJob::CMapiMailJob;

 protected:
  // All three probes answer false, so the job has to take the 8-bit send.
  bool QuerySystemOffersUnicode() override { return false; }
  bool QueryClientOffersUnicode() override { return false; }
  bool QueryBitnessDiffers() override { return false; }
};

TEST_F(Exchange, EightBitSendRenamesAndStagesWhatTheCodePageCannotHold) {
  RegisterMailClient();
  std::string recordPath = Data("mail-ansi.txt");
  DeleteFileA(recordPath.c_str());
  SetEnv("TOLMARK_MAIL_RECORD", recordPath);
  SetEnv("TOLMARK_MAIL_RESULT", "");
  SetEnv("TOLMARK_MAIL_UI", "");
  std::wstring plain = Copy("Plan.pdf", L"Plan.pdf");
  std::wstring foreign = Copy("form.pdf", L"\u0424\u043e\u0440\u043c\u0430.pdf");
  CMailMessage message;
  message.SetTo(L"ada@example.org");
  message.SetSubject(L"Plans");
  // The first attachment has a plain path but a display name the code page cannot hold; the second
  // has a path it cannot hold and no display name.
  message.AddAttachment(CMailAttachment{plain.c_str(), L"\u041f\u043b\u0430\u043d.pdf"});
  message.AddAttachment(CMailAttachment{foreign.c_str(), CString()});
  auto job = std::make_shared<AnsiOnlyJob>(CString(kClientName), nullptr, false, true);
  job->SetMessage(message);
  CMailStatus status = job->SendSync();
  EXPECT_EQ(status.code, CMailStatus::kSent);
  std::vector<std::multimap<std::string, std::string>> records = ReadRecords(recordPath);
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(One(r, "form"), "A");
  EXPECT_EQ(One(r, "recipient"), "1|ada@example.org|SMTP:ada@example.org");
  std::vector<std::string> files;
  for (auto it = r.lower_bound("file"); it != r.upper_bound("file"); ++it) files.push_back(it->second);
  ASSERT_EQ(files.size(), 2u);
  // position | path | display name | what the file held
  EXPECT_EQ(files[0], "-1|" + N(plain) + "|attachment.pdf|" + std::to_string(SizeOf(plain)) +
                          files[0].substr(files[0].rfind(':')));
  // The second file is renamed "attachment1.pdf", so the two names differ.
  EXPECT_NE(files[1].find("|attachment1.pdf|" + std::to_string(SizeOf(foreign)) + ":"), std::string::npos) << files[1];
  // The second file went from a copy in a fresh temporary folder, gone once the send returned.
  size_t from = files[1].find('|') + 1;
  std::string staged = files[1].substr(from, files[1].find('|', from) - from);
  EXPECT_NE(staged.find("\\kel"), std::string::npos) << staged;  // the system keeps three letters of the prefix
  // The staged copy is named "attachment", the 11 characters with the separator, inside the
  // temporary folder.
  EXPECT_EQ(staged.substr(staged.size() - 11), "\\attachment");
  EXPECT_FALSE(Exists(W(staged))) << staged;
  // Both the staged copy and its folder are removed once SendSync has returned.
  EXPECT_FALSE(Exists(W(staged.substr(0, staged.size() - 11)))) << staged;
}

TEST_F(Exchange, AddressesThatDoNotParseAreRefusedBeforeSending) {
  RegisterMailClient();
  std::string recordPath = Data("mail-addresses.txt");
  DeleteFileA(recordPath.c_str());
  SetEnv("TOLMARK_MAIL_RECORD", recordPath);
  SetEnv("TOLMARK_MAIL_RESULT", "");
  SetEnv("TOLMARK_MAIL_UI", "");
  struct Case {
    const wchar_t* to;
    const wchar_t* cc;
    const wchar_t* refused;
  } cases[] = {
      {L"ada@example.org; Bob <bob@example.org>", L"", L"Bob <bob@example.org>"},
      {L"ada@example.org", L"a@b@example.org", L"a@b@example.org"},
      {L"ada@example..org", L"", L"ada@example..org"},
      {L"ada@example.org", L"bob example.org", L"bob example.org"},
  };
  for (const Case& c : cases) {
    CSendMailTask task;
    CMailStatus status = task.Send(c.to, c.cc, L"", L"Plans", L"", L"", L"", nullptr, false, true, nullptr);
    EXPECT_EQ(status.code, CMailStatus::kFailed) << N(c.to);
    EXPECT_EQ(std::wstring(status.text.GetString()), c.refused);
  }
  // No record means the client was never called for a refused address.
  EXPECT_TRUE(ReadRecords(recordPath).empty());
  // Fields split at semicolons and line ends, repeats dropped, To before Cc.
  CSendMailTask task;
  // Leading and trailing spaces are trimmed, CRLF splits like ";", and the second "ada" is
  // dropped; the record's 1 marks To and 2 marks Cc.
  CMailStatus status = task.Send(L" ada@example.org;bob@example.org\r\nada@example.org ", L"cy@example.org", L"",
                                 L"Plans", L"See the plan.", L"", L"", nullptr, false, true, nullptr);
  EXPECT_EQ(status.code, CMailStatus::kSent);
  std::vector<std::multimap<std::string, std::string>> records = ReadRecords(recordPath);
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::string> recipients;
  for (auto it = records[0].lower_bound("recipient"); it != records[0].upper_bound("recipient"); ++it)
    recipients.push_back(it->second);
  EXPECT_EQ(recipients, (std::vector<std::string>{"1|ada@example.org|SMTP:ada@example.org",
                                                  "1|bob@example.org|SMTP:bob@example.org",
                                                  "2|cy@example.org|SMTP:cy@example.org"}));
  EXPECT_EQ(One(records[0], "body"), "See the plan.");
}

// ---- the view's commands ---------------------------------------------------------------------------------

TEST_F(Exchange, ViewCommandsFollowTheirTargets) {
  std::wstring path = Copy("Plan.pdf", L"Commands.pdf");
  auto* doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str()));
  ASSERT_NE(doc, nullptr);
  apptest::Pump(200);
  CQuandorView* view = doc->GetQuandorView();
  ASSERT_NE(view, nullptr);
  // Runs one update pass for the command against the view and returns what the probe recorded.
  auto enabled = [&](UINT id) {
    StateProbe probe;
    probe.m_nID = id;
    probe.DoUpdate(view, TRUE);
    return probe.enabled;
  };
  // With a document open in the view, every one of these commands must be enabled.
  for (UINT id : {ID_TO_BITMAP, ID_TO_JPEG, ID_TO_PNG, ID_TO_TIFF, ID_TO_GIF, ID_COMPRESS_PDF, ID_PASSWORD_PROTECTION,
                  ID_REMOVE_SECURITY, ID_PROPERTIES, ID_COMBINE_FILES, ID_TEXT_RECOGNIZE, ID_TO_WORD, ID_TO_PPT,
                  ID_TO_EXCEL, ID_TO_TEXT, ID_CREATE_FROM_FILE, ID_CREATE_BLANK_DOCUMENT, ID_CREATE_PDF,
                  ID_TRANSLATE_MODE})
    EXPECT_TRUE(enabled(id)) << id;
}
