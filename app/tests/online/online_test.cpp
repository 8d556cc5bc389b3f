// The started application's online services and the home page's jobs, against the local HTTPS
// server (testing/webserver), whose protocol checks are the assertions: the start-up usage report,
// the update check with its prompt, download and installer run, the recognition of a PDF that
// opens the result, and the home page's tiles (edit, create, combine, split, the online conversion
// to Word) run end to end on test files, their outputs checked with qpdf and page counts.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "app/AboutDlg.h"
#include "app/AppSettings.h"
#include "app/HomePageWnd.h"
#include "app/IQndEdt_AppServices.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/ToolPane.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/DialogSteps.h"
#include "classlib/CDocTemplate.h"
#include "document/QuandorDoc.h"
#include "document/tests/support/DocTestSupport.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ConversionClient.h"
#include "services/HttpClient.h"
#include "services/OCRProgressDlg.h"
#include "services/TextConvert.h"
#include "services/Updater.h"
#include "ui/ProgressWnd.h"
#include "webserver/WebServer.h"
#include "x_input_win.h"

namespace {

// Ends the program as soon as every test has run and Google Test has reported them (its summary
// and the report file the test entry reads), with the run's result: a safety net. One run did not
// end after its last test, most likely a pump that never emptied the queue under Wine's 1 ms
// hover timer (the pumps now take bounded batches; runs since end by themselves).
class EndWhenDone : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override {
    fflush(stdout);
    fflush(stderr);
    // Every test has run: the runner's unfinished-run mark goes, as Google Test's own end would
    // remove it.
    if (const char* mark = std::getenv("TEST_PREMATURE_EXIT_FILE")) DeleteFileA(mark);
    ::TerminateProcess(::GetCurrentProcess(), unitTest.Passed() ? 0 : 1);
  }
};
// Google Test writes its summary and report when the cases' run ends, before it tells the
// listeners that the program ends.
const bool g_endWhenDone = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndWhenDone);
  return true;
}();

// When the updater runs this program as the installer it downloaded, it only leaves its mark.
const bool g_ranAsInstaller = [] {
  wchar_t mark[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"TOLMARK_TEST_INSTALLER_MARK", mark, MAX_PATH) == 0) return false;
  HANDLE h = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  ExitProcess(0);
}();

CQuandorApp g_app;

const wchar_t kSection[] = L"WebServices";
const wchar_t kFailed[] = L"Sorry, Quandor occured some errors! Converting failed.";

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_online", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }
std::string Bytes(const std::string& name) { return tolmark::test::ReadFile(Data(name)); }
std::string Utf8(const CString& text) { return std::string(WideToUtf8(text).GetString()); }

CMainFrame* Frame() { return static_cast<CMainFrame*>(g_app.m_pMainWnd); }
CHomePageWnd* Page() { return Frame()->GetHomePage(); }

// What the server saw while the application started.
Json::Value g_startReport;
DWORD g_startMs = 0;
CString g_startUpdaterDate;

CString DaysAgo(int days) {
  time_t then = time(nullptr) - static_cast<time_t>(days) * 86400;
  wchar_t text[32] = {};
  wcsftime(text, 32, L"%Y-%m-%d", localtime(&then));
  return text;
}

Json::Value Fields(std::initializer_list<std::pair<std::string, std::string>> fields) {
  Json::Value out(Json::arrayValue);
  for (const auto& f : fields) {
    Json::Value pair(Json::arrayValue);
    pair.append(f.first);
    pair.append(f.second);
    out.append(pair);
  }
  return out;
}

void Configure(const char* protocol, const Json::Value& config) {
  Json::Value all;
  all[protocol] = config;
  ASSERT_TRUE(webtest::Configure(all));
}

// A folder of its own for a test, emptied.
std::string Scratch(const std::string& name) {
  std::string folder = Data("scratch-" + name);
  doctest::RunHostShell("rm -rf " + doctest::Quote(doctest::PosixPath(folder)) + " && mkdir -p " +
                        doctest::Quote(doctest::PosixPath(folder)));
  return folder;
}

std::vector<std::string> FilesIn(const std::string& folder, const char* pattern = "*") {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

// The documents open in the program, in order.
std::vector<CQuandorDoc*> Documents() {
  std::vector<CQuandorDoc*> docs;
  POSITION pos = g_app.GetFirstDocTemplatePosition();
  CDocTemplate* templ = g_app.GetNextDocTemplate(pos);
  for (POSITION d = templ->GetFirstDocPosition(); d != nullptr;) docs.push_back(static_cast<CQuandorDoc*>(templ->GetNextDoc(d)));
  return docs;
}

// A document as a file (written by the core's creator), for qpdf and the page count.
std::string WriteOut(CQuandorDoc* doc, const std::string& path) {
  IQndCore_Creator* creator = DERIR_NewCreator();
  if (creator == nullptr) return "";
  if (creator->Attach(doc->GetCoreDocument(), 0)) creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr);
  creator->Release();
  return path;
}

// qpdf --check passes and the page count is as expected.
void ExpectPdf(const std::string& path, size_t pages, const std::string& password = "") {
  doctest::CheckedPages checked = doctest::CheckedPageLines(path, password);
  EXPECT_TRUE(checked.checked) << path << "\n" << checked.report;
  EXPECT_EQ(checked.lines.size(), pages) << path;
}

// Clicks a tile of the home page as the mouse would.
void ClickTile(int command) {
  CSkinWidget* tile = Page()->GetTileRow()->FindById(command);
  ASSERT_NE(tile, nullptr);
  CRect rc = tile->GetRect();
  POINT at = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  HWND h = Page()->GetSafeHwnd();
  SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Clicks a widget of a window with the mouse, through the X server, and lets the program take it.
void RealClick(CWnd* host, CSkinWidget* widget) {
  ASSERT_NE(widget, nullptr);
  host->GetTopLevelParent()->SetForegroundWindow();
  apptest::Pump(100);
  POINT p = tolmark::test::xinput::ClientCentre(host->m_hWnd, widget->GetRect());
  ASSERT_TRUE(tolmark::test::xinput::Click(p.x, p.y));
  apptest::Pump(300);
}

// Waits (on the driver's thread) until the dialog's control is enabled and visible, or gives up.
bool WaitForControl(HWND dialog, int id, DWORD ms = 20000) {
  for (DWORD waited = 0; waited < ms && IsWindow(dialog); waited += 25) {
    HWND c = GetDlgItem(dialog, id);
    if (c != nullptr && IsWindowVisible(c) && IsWindowEnabled(c)) return true;
    Sleep(25);
  }
  return false;
}

// Explorer windows opened by the jobs are closed again (they belong to other processes).
BOOL CALLBACK CloseExplorerWindow(HWND h, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (pid != GetCurrentProcessId() && IsWindowVisible(h) &&
      (wcscmp(cls, L"ExplorerWClass") == 0 || wcscmp(cls, L"CabinetWClass") == 0)) {
    PostMessageW(h, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

void CloseExplorerWindows() { EnumWindows(&CloseExplorerWindow, 0); }

// Drives the dialogs the jobs bring up, from a thread of its own: the Add Files dialog (its file
// dialog and password prompts included) by the files of the script, and every other dialog by
// its caption. Message boxes are answered with the script's answer and their texts kept.
struct Script {
  std::string folder;                 // where the files are
  std::wstring names;                 // what the file dialog gets: "\"a.pdf\" \"b.pdf\""
  int count = 0;                      // the files the list must show before OK
  std::wstring password;              // for a file that asks for one
  std::wstring openPath;              // the File Open dialog's answer
  int messageAnswer = IDOK;
  std::function<void(HWND)> outputOptions;  // "Output Options", before OK
  std::function<void(HWND)> split;          // "Split PDF", before OK
  std::function<void(HWND, const std::wstring&)> other;  // any other dialog, by its caption
  std::vector<std::wstring> messages;
  std::vector<std::wstring> captions;
  std::mutex lock;
};

bool IsMessageBox(HWND h) { return GetDlgItem(h, 0xFFFF) != nullptr; }

HWND WaitForOtherDialog(HWND except, DWORD timeout = 8000) { return dialogsteps::WaitForDialog(except, timeout); }

int ListCount(HWND addFiles) {
  return static_cast<int>(SendMessageW(GetDlgItem(addFiles, IDC_ADD_FILES_LIST), LVM_GETITEMCOUNT, 0, 0));
}

void FillAddFiles(HWND addFiles, Script& script, const std::string& shot) {
  doctest::PressButton(addFiles, IDC_ADD_FILES_BROWSE);
  HWND open = WaitForOtherDialog(addFiles);
  if (open == nullptr) return;
  HWND name = doctest::FileNameBox(open);
  dialogsteps::EnterFolder(open, name, doctest::Wide(script.folder));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.names.c_str()));
  doctest::PressButton(open, IDOK);
  // Each protected file asks for its password as it is listed.
  for (int waited = 0; waited < 15000 && ListCount(addFiles) < script.count; waited += 50) {
    HWND other = WaitForOtherDialog(addFiles, 50);
    if (other != nullptr && other != open && doctest::WindowText(other) == L"Password") {
      doctest::SetControlText(other, IDC_PASSWORD_EDIT, script.password);
      doctest::PressButton(other, IDOK);
      dialogsteps::WaitClosed(other);
    }
  }
  doctest::SaveScreenshot(addFiles, shot);
  doctest::PressButton(addFiles, IDOK);
}

class JobDriver {
 public:
  JobDriver(Script& script, const std::string& name)
      : script_(script), name_(name), driver_([this](HWND h, const std::wstring& caption) { Handle(h, caption); }) {}

 private:
  void Handle(HWND h, const std::wstring& caption) {
    {
      std::lock_guard<std::mutex> hold(script_.lock);
      script_.captions.push_back(caption);
    }
    if (caption == L"Add Files") return FillAddFiles(h, script_, name_ + "-add-files");
    if (caption == L"Output Options") {
      if (script_.outputOptions) script_.outputOptions(h);
      doctest::SaveScreenshot(h, name_ + "-output-options");
      return doctest::PressButton(h, IDOK);
    }
    if (caption == L"Split PDF") {
      if (script_.split) script_.split(h);
      doctest::SaveScreenshot(h, name_ + "-split");
      return doctest::PressButton(h, IDOK);
    }
    if (caption == L"Password") {
      doctest::SetControlText(h, IDC_PASSWORD_EDIT, script_.password);
      return doctest::PressButton(h, IDOK);
    }
    if (HWND box = doctest::FileNameBox(h)) {
      doctest::SaveScreenshot(h, name_ + "-open");
      SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script_.openPath.c_str()));
      return doctest::PressButton(h, IDOK);
    }
    if (script_.other && !IsMessageBox(h) && !doctest::FileNameBox(h)) return script_.other(h, caption);
    if (IsMessageBox(h)) {
      wchar_t text[2048] = {};
      GetDlgItemTextW(h, 0xFFFF, text, 2048);
      {
        std::lock_guard<std::mutex> hold(script_.lock);
        script_.messages.push_back(text);
      }
      doctest::SaveScreenshot(h, name_ + "-message");
      return doctest::PressButton(h, GetDlgItem(h, script_.messageAnswer) ? script_.messageAnswer : IDOK);
    }
  }
  Script& script_;
  std::string name_;
  doctest::DialogDriver driver_;
};

std::wstring Quoted(std::initializer_list<const char*> names) {
  std::wstring out;
  for (const char* n : names) out += L"\"" + doctest::Wide(n) + L"\" ";
  return out;
}

// The two pictures of the folder, one PDF for each (the output options' second choice).
void OnePdfPerPicture(Script& script, const std::string& folder) {
  script.folder = folder;
  script.names = Quoted({"photo1.png", "photo2.jpg"});
  script.count = 2;
  script.outputOptions = [](HWND h) {
    SendMessageW(GetDlgItem(h, IDC_CREATE_SINGLE), BM_CLICK, 0, 0);
    Sleep(100);
  };
}

// Pumps the program's messages until the condition holds.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    apptest::Pump(20);
  }
  return true;
}

class Online : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    ASSERT_FALSE(webtest::Base().empty()) << "run under testing/webserver/server.py";
    ASSERT_TRUE(webtest::InstallTestAuthority());
    std::wstring base = webtest::Base();
    apptest::WriteProfileString(kSection, L"ServiceBase", base);
    apptest::WriteProfileString(kSection, L"DownloadBase", base);
    apptest::WriteProfileString(kSection, L"TrackingBase", base);
    // A week since the last check: the frame checks 500 ms after it is made.
    apptest::WriteProfileString(L"Updater\\Date", L"last_updater", std::wstring(DaysAgo(7)));
    ASSERT_TRUE(webtest::Reset());
    Json::Value usage;
    usage["salt"] = "pKw7rTq2903Xz8H41MbNcYhJu3v";
    usage["opentype"] = 1;
    usage["lang"] = "en";
    usage["delay"] = 8;  // nobody waits for the answer
    Configure("usage", usage);
    Json::Value update;
    update["version"] = Utf8(GetFileVersionString(TRUE));  // no newer version: no prompt
    Configure("update", update);
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    DWORD start = GetTickCount();
    ASSERT_TRUE(g_app.InitInstance());
    g_startMs = GetTickCount() - start;
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    g_startUpdaterDate = CAppSettings().GetString(L"Updater\\Date", L"last_updater", L"");
    PumpUntil([] {
      Json::Value report = webtest::Report();
      return webtest::Requests(report, "report").size() >= 1 && webtest::Requests(report, "manifest").size() >= 1;
    });
    g_startReport = webtest::Report();
    CAppSettings settings;
    settings.WriteInt(kSection, L"PollInterval", 200);
    settings.WriteInt(kSection, L"RequestTimeout", 8000);
  }
  void SetUp() override { ASSERT_TRUE(webtest::Reset()); }
  void TearDown() override {
    EXPECT_EQ(webtest::Faults(webtest::Report()), "") << "protocol faults the server found";
    g_app.CloseAllDocuments(FALSE);
    Frame()->ShowHomePage(1);
    CloseExplorerWindows();
    apptest::Pump(50);
  }
};

}  // namespace

// ---- start-up ---------------------------------------------------------------------------------------------

TEST_F(Online, TheStartUpReportIsSentOnceOnItsWorkerWithItsSignedQuery) {
  EXPECT_EQ(webtest::Faults(g_startReport), "");
  Json::Value reports = webtest::Requests(g_startReport, "report");
  ASSERT_EQ(reports.size(), 1u);
  // The server holds its answer for 8 s: start-up did not wait for it.
  EXPECT_LT(g_startMs, 7000u);
  EXPECT_EQ(CAppSettings().GetInt(L"Startup\\Record", L"StartupTimes", 0), 1);
  // The next start counts 2 and says so.
  Json::Value usage;
  usage["salt"] = "pKw7rTq2903Xz8H41MbNcYhJu3v";
  usage["opentype"] = 2;
  usage["lang"] = "en";
  Configure("usage", usage);
  std::thread([] { g_app.SendStartupReport(); }).join();
  EXPECT_EQ(CAppSettings().GetInt(L"Startup\\Record", L"StartupTimes", 0), 2);
  // A salt set in the settings signs the report instead of the built-in one.
  CAppSettings().WriteString(kSection, L"StartupSalt", L"another salt");
  usage["salt"] = "another salt";
  usage["opentype"] = 2;
  Configure("usage", usage);
  std::thread([] { g_app.SendStartupReport(); }).join();
  CAppSettings().WriteString(kSection, L"StartupSalt", nullptr);
  EXPECT_EQ(webtest::Requests(webtest::Report(), "report").size(), 2u);
}

// ---- the updater ------------------------------------------------------------------------------------------

TEST_F(Online, TheUpdateCheckRunsAWeekAfterTheLastOneOnly) {
  // At start-up, with the last check a week ago: one manifest request, and today is stored.
  EXPECT_EQ(webtest::Requests(g_startReport, "manifest").size(), 1u);
  EXPECT_EQ(g_startUpdaterDate, DaysAgo(0));
  // The frame's creation check, six days after the last check, asks for nothing; seven days
  // after, it does.
  for (int days : {6, 7}) {
    ASSERT_TRUE(webtest::Reset());
    Json::Value update;
    update["version"] = Utf8(GetFileVersionString(TRUE));
    Configure("update", update);
    CAppSettings().WriteString(L"Updater\\Date", L"last_updater", DaysAgo(days));
    Frame()->CheckForUpdatesWhenDue();
    // Not due: nothing may be asked for in the time a due check takes (its timer, then its worker).
    if (days == 6) apptest::Pump(1500);
    PumpUntil([&] { return days == 6 || !webtest::Requests(webtest::Report(), "manifest").empty(); }, 8000);
    EXPECT_EQ(webtest::Requests(webtest::Report(), "manifest").size(), days == 6 ? 0u : 1u) << days;
    EXPECT_EQ(CAppSettings().GetString(L"Updater\\Date", L"last_updater", L""), DaysAgo(days == 6 ? 6 : 0));
  }
}

namespace {
// Drops the frame's close while the hook lives: the installer's run closes the program.
HHOOK g_closeHook = nullptr;
HWND g_keepOpen = nullptr;
bool g_closeDropped = false;
LRESULT CALLBACK DropClose(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && wParam == PM_REMOVE && msg->hwnd == g_keepOpen && msg->message == WM_CLOSE) {
    msg->message = WM_NULL;
    g_closeDropped = true;
  }
  return CallNextHookEx(g_closeHook, code, wParam, lParam);
}
}  // namespace

TEST_F(Online, ANewerVersionIsOfferedDownloadedAndItsInstallerRunOnlyWithTheManifestsMd5) {
  CString own = GetFileVersionString(TRUE);
  CString newer = own.Left(own.GetLength() - 1) + static_cast<wchar_t>(own[own.GetLength() - 1] + 1);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string mark = Data("installer-ran.mark");
  DeleteFileA(mark.c_str());
  wchar_t pathVariable[32768] = {};
  GetEnvironmentVariableW(L"PATH", pathVariable, 32768);
  std::wstring oldPath = pathVariable;
  for (bool rightMd5 : {false, true}) {
    ASSERT_TRUE(webtest::Reset());
    Json::Value update;
    update["version"] = Utf8(newer);
    update["installer_path"] = doctest::PosixPath(doctest::Narrow(self));
    if (!rightMd5) update["md5"] = "00112233445566778899aabbccddeeff";
    Configure("update", update);
    SetEnvironmentVariableW(L"TOLMARK_TEST_INSTALLER_MARK", doctest::Wide(mark).c_str());
    // The downloaded copy of this program finds its libraries in this program's folder.
    std::wstring folderOfSelf(self, wcsrchr(self, L'\\'));
    SetEnvironmentVariableW(L"PATH", (folderOfSelf + L";" + oldPath).c_str());
    g_keepOpen = Frame()->GetSafeHwnd();
    g_closeDropped = false;
    g_closeHook = SetWindowsHookExW(WH_GETMESSAGE, &DropClose, nullptr, GetCurrentThreadId());
    std::vector<std::wstring> captions;
    bool installEnabled = false;
    {
      doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
        captions.push_back(caption);
        if (caption == L"Quandor") {
          if (!rightMd5) doctest::SaveScreenshot(h, "update-prompt-in-program");
          return doctest::PressButton(h, IDOK);
        }
        if (caption == L"Dowload") {
          // The right installer enables "Install"; another one never does, and is cancelled. The
          // download and its check take as long as a busy machine needs.
          for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
            if (IsWindowEnabled(GetDlgItem(h, IDOK))) {
              installEnabled = true;
              break;
            }
            if (!rightMd5 && doctest::WindowText(GetDlgItem(h, IDC_DOWNLOAD_PERCENT)) == L"100%") {
              Sleep(500);
              break;
            }
            Sleep(25);
          }
          doctest::SaveScreenshot(h, rightMd5 ? "update-download-in-program" : "update-download-wrong-md5");
          return doctest::PressButton(h, installEnabled ? IDOK : IDCANCEL);
        }
      });
      // The check's worker posts the prompt to the frame.
      std::thread(&CMainFrame::UpdateCheckThread, Frame()).join();
      PumpUntil([&] { return captions.size() >= 2 && FindWindowW(nullptr, L"Dowload") == nullptr; }, 60000);
      apptest::Pump(300);
    }
    UnhookWindowsHookEx(g_closeHook);
    SetEnvironmentVariableW(L"TOLMARK_TEST_INSTALLER_MARK", nullptr);
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Quandor", L"Dowload"}));
    EXPECT_EQ(installEnabled, rightMd5);
    Json::Value report = webtest::Report();
    EXPECT_EQ(webtest::Requests(report, "manifest").size(), 1u);
    EXPECT_EQ(webtest::Requests(report, "installer").size(), 1u);
    // The installer is gone after a cancel; after the run it is the installer that was asked for.
    CString installer = GetUpdaterFolder() + L"QndPDF_Setup.exe";
    if (rightMd5) {
      EXPECT_TRUE(g_closeDropped) << "the program closes for the installer";
      EXPECT_TRUE(PumpUntil([&] { return tolmark::test::FileExists(mark); }, 20000)) << "the installer ran";
      DeleteFileW(installer);
    } else {
      EXPECT_FALSE(g_closeDropped);
      PumpUntil([&] { return GetFileAttributesW(installer) == INVALID_FILE_ATTRIBUTES; }, 3000);
      EXPECT_EQ(GetFileAttributesW(installer), INVALID_FILE_ATTRIBUTES);
      EXPECT_FALSE(tolmark::test::FileExists(mark));
    }
  }
  DeleteFileA(mark.c_str());
}

// ---- recognition ------------------------------------------------------------------------------------------

TEST_F(Online, RecognitionOpensTheRecognisedPdf) {
  std::string folder = Scratch("ocr");
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  Json::Value job;
  job["kind"] = "ocr";
  job["fields"] = Fields({{"identifier", Utf8(GetMacAddress())}, {"languages", "English,German"}});
  job["file_b64"] = webtest::Base64(Bytes("report.pdf"));
  job["file_name"] = "report.pdf";
  job["pending"] = 2;
  job["result_b64"] = webtest::Base64(Bytes("letter.pdf"));
  Json::Value config;
  config["jobs"].append(job);
  config["poll_interval_ms"] = 200;
  Configure("conversion", config);
  CQndEdt_OCRProgressDlg dlg;
  dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
  dlg.m_strLanguages = L"English,German";
  dlg.m_nKind = kConversionOcr;
  std::wstring title;
  INT_PTR result;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      title = caption;
      doctest::SaveScreenshot(h, "ocr-progress");
    });
    result = dlg.DoModal();
  }
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(title, L"Text Recognizing...");
  std::string output = folder + "\\report_OCR.pdf";
  EXPECT_EQ(tolmark::test::ReadFile(output), Bytes("letter.pdf"));
  auto docs = Documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_STREQ(docs[0]->GetPathName(), doctest::Wide(output).c_str());
  EXPECT_EQ(docs[0]->GetPageCount(), 2);
}

// ---- the home page's jobs ---------------------------------------------------------------------------------

TEST_F(Online, HomePageConvertsEachChosenPdfToWordThroughTheService) {
  std::string folder = Scratch("convert");
  for (const char* f : {"letter.pdf", "locked.pdf"}) CopyFileA(Data(f).c_str(), (folder + "\\" + f).c_str(), FALSE);
  CString out = CHomePageWnd::GetConvertFolder();
  ASSERT_FALSE(out.IsEmpty());
  for (const char* f : {"letter.docx", "locked.docx"}) DeleteFileW(out + doctest::Wide(f).c_str());
  std::string mac = Utf8(GetMacAddress());
  Json::Value config;
  // The password goes only with the file that has one, as the user gave it.
  const char* files[] = {"letter.pdf", "locked.pdf"};
  for (int i = 0; i < 2; ++i) {
    Json::Value job;
    job["kind"] = "pdf2word";
    job["fields"] = i == 0 ? Fields({{"identifier", mac}}) : Fields({{"identifier", mac}, {"password", "secret"}});
    job["file_b64"] = webtest::Base64(Bytes(files[i]));
    job["file_name"] = files[i];
    job["pending"] = 2;
    job["download"] = "slow";
    job["result_b64"] = webtest::Base64(Bytes("result.docx"));
    config["jobs"].append(job);
  }
  config["poll_interval_ms"] = 200;
  config["slow_chunk"] = 16384;
  config["slow_delay"] = 0.1;
  Configure("conversion", config);
  Script script;
  script.folder = folder;
  script.names = Quoted({"letter.pdf", "locked.pdf"});
  script.count = 2;
  script.password = L"secret";
  script.messageAnswer = IDCANCEL;  // "open the target folder?": no
  bool shot = false;
  {
    JobDriver driver(script, "home-convert");
    ClickTile(ID_HOME_PDF_TO_WORD);
    EXPECT_EQ(Page()->GetConversionKind(), kConversionToWord);
    // A second start while the run goes on does nothing.
    Page()->SendMessage(WM_COMMAND, ID_HOME_PDF_TO_WORD, 0);
    EXPECT_TRUE(PumpUntil([&] {
      if (!shot && Page()->GetProgressWindow() != nullptr && Page()->GetProgressWindow()->GetPos() > 35) {
        doctest::SaveScreenshot(Page()->GetProgressWindow()->GetSafeHwnd(), "home-convert-progress");
        shot = true;
      }
      std::lock_guard<std::mutex> hold(script.lock);
      return !script.messages.empty();
    }, 60000));
  }
  EXPECT_EQ(Page()->GetConversionKind(), -1);
  EXPECT_EQ(Page()->GetProgressWindow(), nullptr);
  EXPECT_TRUE(shot);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_NE(script.messages[0].find(L"Converting Finished!"), std::wstring::npos);
  EXPECT_NE(script.messages[0].find(std::wstring(out) + L"locked.docx"), std::wstring::npos);
  for (const char* f : {"letter.docx", "locked.docx"}) {
    EXPECT_EQ(tolmark::test::ReadFile(doctest::Narrow(std::wstring(out)) + f), Bytes("result.docx")) << f;
  }
  Json::Value report = webtest::Report();
  EXPECT_EQ(webtest::Requests(report, "upload").size(), 2u);
  EXPECT_EQ(webtest::Requests(report, "download").size(), 2u);
  // The add-files dialog was the only dialog before the closing question.
  EXPECT_EQ(script.captions.front(), L"Add Files");
}

TEST_F(Online, HomePageConversionEndsOnAFailureAndOnCancel) {
  std::string folder = Scratch("convert-fail");
  CopyFileA(Data("letter.pdf").c_str(), (folder + "\\letter.pdf").c_str(), FALSE);
  CString out = CHomePageWnd::GetConvertFolder();
  DeleteFileW(out + L"letter.docx");
  std::string mac = Utf8(GetMacAddress());
  struct Case {
    const char* step;
    const char* mode;
    bool cancel;  // cancelled from the progress window during the download
  };
  const Case cases[] = {{"upload", "refuse", false}, {"upload", "broken", false}, {"upload", "status401", false},
                        {"poll", "fail", false},     {"download", "truncated", false}, {"download", "slow", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(webtest::Reset());
    Json::Value job;
    job["kind"] = "pdf2word";
    job["fields"] = Fields({{"identifier", mac}});
    job["file_b64"] = webtest::Base64(Bytes("letter.pdf"));
    job[c.step] = c.mode;
    job["result_b64"] = webtest::Base64(Bytes("result.docx"));
    Json::Value config;
    config["jobs"].append(job);
    config["slow_chunk"] = 4096;
    config["slow_delay"] = 0.3;
    Configure("conversion", config);
    Script script;
    script.folder = folder;
    script.names = Quoted({"letter.pdf"});
    script.count = 1;
    {
      JobDriver driver(script, std::string("home-convert-") + c.mode);
      ClickTile(ID_HOME_PDF_TO_WORD);
      if (c.cancel) {
        // The progress window's cancel button, once the download runs.
        ASSERT_TRUE(PumpUntil([] {
          CProgressWnd* progress = Page()->GetProgressWindow();
          return progress != nullptr && progress->GetPos() > 72;
        }, 20000));
        CProgressWnd* progress = Page()->GetProgressWindow();
        ASSERT_NE(progress, nullptr);
        CRect cancel = progress->GetCancelRect();
        LPARAM at = MAKELPARAM((cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2);
        DWORD start = GetTickCount();
        SendMessageW(progress->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(progress->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
        EXPECT_EQ(Page()->GetConversionKind(), -1);
        EXPECT_LT(GetTickCount() - start, 1000u);
        apptest::Pump(1500);
      } else {
        EXPECT_TRUE(PumpUntil([&] {
          std::lock_guard<std::mutex> hold(script.lock);
          return !script.messages.empty();
        }, 30000)) << c.mode;
      }
    }
    EXPECT_EQ(Page()->GetConversionKind(), -1) << c.mode;
    EXPECT_EQ(Page()->GetProgressWindow(), nullptr) << c.mode;
    EXPECT_EQ(script.messages, c.cancel ? std::vector<std::wstring>{} : std::vector<std::wstring>{kFailed}) << c.mode;
    // No half-written result, and the home page takes a new run.
    EXPECT_EQ(GetFileAttributesW(out + L"letter.docx"), INVALID_FILE_ATTRIBUTES) << c.mode;
    EXPECT_TRUE(FilesIn(doctest::Narrow(std::wstring(out)), "~dl*").empty()) << c.mode;
  }
}

TEST_F(Online, HomePageEditsCreatesCombinesAndSplits) {
  // Edit: the File Open dialog, then the paragraph tool, whether or not a file was opened.
  {
    Script script;
    script.openPath = WData("letter.pdf");
    JobDriver driver(script, "home-edit");
    ClickTile(ID_HOME_EDIT_PDF);
    PumpUntil([] { return !Documents().empty(); }, 10000);
  }
  ASSERT_EQ(Documents().size(), 1u);
  IQndEdt_Tool* tool = QndGetAppServices()->GetCurrentTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->GetName(), "EditPara");
  g_app.CloseAllDocuments(FALSE);
  Frame()->ShowHomePage(1);
  QndGetAppServices()->SetCurrentToolByName("Hand", 0);

  std::string folder = Scratch("jobs");
  for (const char* f : {"photo1.png", "photo2.jpg", "letter.pdf", "locked.pdf", "four.pdf"}) {
    CopyFileA(Data(f).c_str(), (folder + "\\" + f).c_str(), FALSE);
  }

  // Create, all into one: a new document of the two pictures.
  {
    Script script;
    script.folder = folder;
    script.names = Quoted({"photo1.png", "photo2.jpg"});
    script.count = 2;
    JobDriver driver(script, "home-create");
    ClickTile(ID_HOME_CREATE_PDF);
    PumpUntil([] { return !Documents().empty(); }, 10000);
  }
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_EQ(Documents()[0]->GetPageCount(), 2);
  ExpectPdf(WriteOut(Documents()[0], folder + "\\created.pdf"), 2);
  g_app.CloseAllDocuments(FALSE);
  Frame()->ShowHomePage(1);

  // Create, one PDF per picture, each beside its picture.
  {
    Script script;
    OnePdfPerPicture(script, folder);
    JobDriver driver(script, "home-create-each");
    ClickTile(ID_HOME_CREATE_PDF);
    PumpUntil([&] {
      std::lock_guard<std::mutex> hold(script.lock);
      return !script.messages.empty();
    }, 20000);
    EXPECT_EQ(script.messages, std::vector<std::wstring>{L"Creating Finished!"});
  }
  ExpectPdf(folder + "\\photo1.pdf", 1);
  ExpectPdf(folder + "\\photo2.pdf", 1);
  EXPECT_TRUE(Documents().empty());

  // Combine: two PDFs, one of them protected (its password given as it is listed).
  {
    Script script;
    script.folder = folder;
    script.names = Quoted({"letter.pdf", "locked.pdf"});
    script.count = 2;
    script.password = L"secret";
    JobDriver driver(script, "home-combine");
    ClickTile(ID_HOME_COMBINE_PDF);
    PumpUntil([] { return !Documents().empty(); }, 10000);
  }
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_EQ(Documents()[0]->GetPageCount(), 3);
  EXPECT_TRUE(Documents()[0]->IsModified());
  ExpectPdf(WriteOut(Documents()[0], folder + "\\combined.pdf"), 3);
  g_app.CloseAllDocuments(FALSE);
  Frame()->ShowHomePage(1);

  // Split: one page per part, into a new folder beside the file (a taken name gets a number).
  CreateDirectoryA((folder + "\\four").c_str(), nullptr);
  {
    Script script;
    script.folder = folder;
    script.names = Quoted({"four.pdf"});
    script.count = 1;
    script.split = [](HWND h) {
      doctest::SetControlText(h, IDC_PAGES_EDIT1, L"1");
      Sleep(100);
    };
    JobDriver driver(script, "home-split");
    ClickTile(ID_HOME_SPLIT_PDF);
    PumpUntil([&] { return FilesIn(folder + "\\four1").size() >= 4; }, 20000);
    apptest::Pump(500);
  }
  auto parts = FilesIn(folder + "\\four1");
  ASSERT_EQ(parts.size(), 4u);
  for (const std::string& part : parts) ExpectPdf(folder + "\\four1\\" + part, 1);
  EXPECT_TRUE(FilesIn(folder + "\\four").empty());

  // Compress, clicked with the mouse: one file goes to the compression dialog, whose copy lands in
  // the documents folder's "Quandor Compressed", checked by qpdf with its pages kept.
  CopyFileA(Data("photo-pages.pdf").c_str(), (folder + "\\photos.pdf").c_str(), FALSE);
  wchar_t documents[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
  std::string compressed = doctest::Narrow(documents) + "\\Quandor Compressed\\photos_Compressed.pdf";
  DeleteFileA(compressed.c_str());
  apptest::Pump(100);
  g_app.OnIdle(0);
  CSkinWidget* compress = Page()->GetTileRow()->FindById(ID_HOME_COMPRESS);
  ASSERT_NE(compress, nullptr);
  EXPECT_FALSE(compress->IsDisabled());
  {
    Script script;
    script.folder = folder;
    script.names = Quoted({"photos.pdf"});
    script.count = 1;
    bool done = false;
    script.other = [&](HWND h, const std::wstring& caption) {
      if (caption != L"Compress PDF") return;
      done = WaitForControl(h, IDC_COMPRESS_OPEN);
      doctest::SaveScreenshot(h, "home-compress-done");
      PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
    };
    JobDriver driver(script, "home-compress");
    RealClick(Page(), compress);
    PumpUntil([&] { return done; }, 30000);
    apptest::Pump(300);
    EXPECT_TRUE(done);
    EXPECT_EQ(script.captions.front(), L"Add Files");
  }
  // (Copied beside the input, where the outside tools reach it.)
  ASSERT_TRUE(CopyFileA(compressed.c_str(), (folder + "\\photos-compressed.pdf").c_str(), FALSE));
  ExpectPdf(folder + "\\photos-compressed.pdf", 2);
  EXPECT_LT(tolmark::test::ReadFile(compressed).size(), tolmark::test::ReadFile(folder + "\\photos.pdf").size());
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page-jobs");
}

// ---- the document's conversion, recognition and create commands ---------------------------------------------

namespace {

// Clicks the command pane's button, on its tab, with the mouse.
void ClickCommand(int tab, int id) {
  CQndEdt_ToolPane& pane = Frame()->GetToolPane();
  RealClick(&pane, pane.FindWidget(tab));
  g_app.OnIdle(0);
  apptest::Pump(100);
  CSkinWidget* button = pane.FindWidget(id);
  ASSERT_NE(button, nullptr) << id;
  EXPECT_FALSE(button->IsDisabled()) << id;
  RealClick(&pane, button);
}

// Clicks the item of the pop-up menu that shows next, with the mouse (on a thread of its own).
std::thread ClickMenuItemWhenShown(int position) {
  return std::thread([position] {
    for (int i = 0; i < 200; ++i) {
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && IsWindowVisible(menu)) {
        Sleep(200);
        HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, 0x01E1 /* MN_GETHMENU */, 0, 0));
        RECT r = {};
        if (items != nullptr && GetMenuItemRect(nullptr, items, position, &r)) {
          doctest::SaveScreenshot(GetDesktopWindow(), "view-create-pdf-menu");
          tolmark::test::xinput::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return;
      }
      Sleep(25);
    }
  });
}

}  // namespace

TEST_F(Online, TheDocumentsConvertRecognizeAndCreateCommandsTakeClicks) {
  std::string folder = Scratch("view-commands");
  for (const char* f : {"report.pdf", "photo1.png", "photo2.jpg"}) {
    CopyFileA(Data(f).c_str(), (folder + "\\" + f).c_str(), FALSE);
  }
  std::string mac = Utf8(GetMacAddress());
  Json::Value config;
  Json::Value excel;
  excel["kind"] = "pdf2excel";
  excel["fields"] = Fields({{"identifier", mac}});
  excel["file_b64"] = webtest::Base64(Bytes("report.pdf"));
  excel["file_name"] = "report.pdf";
  excel["result_b64"] = webtest::Base64(Bytes("result.docx"));
  config["jobs"].append(excel);
  // No language chosen: the recognition asks for English.
  Json::Value ocr = excel;
  ocr["kind"] = "ocr";
  ocr["fields"] = Fields({{"identifier", mac}, {"languages", "English"}});
  ocr["result_b64"] = webtest::Base64(Bytes("letter.pdf"));
  config["jobs"].append(ocr);
  config["poll_interval_ms"] = 200;
  Configure("conversion", config);
  ASSERT_NE(g_app.OpenDocumentFile(doctest::Wide(folder + "\\report.pdf").c_str()), nullptr);
  apptest::Pump(400);

  // To Excel: the conversion dialog runs to its end; the table lands beside the document.
  {
    Script script;
    bool done = false;
    script.other = [&](HWND h, const std::wstring& caption) {
      if (caption != L"PDF to Microsoft Excel") return;
      done = WaitForControl(h, IDC_OCR_OPEN_FOLDER);
      doctest::SaveScreenshot(h, "view-to-excel-done");
      PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
    };
    JobDriver driver(script, "view-to-excel");
    ClickCommand(ID_TAB_CONVERT, ID_TO_EXCEL);
    PumpUntil([&] { return done; }, 20000);
    apptest::Pump(200);
    EXPECT_TRUE(done);
    EXPECT_TRUE(script.messages.empty());
  }
  EXPECT_EQ(tolmark::test::ReadFile(folder + "\\report.xlsx"), Bytes("result.docx"));

  // Text Recognize: the language choice, then the recognition, whose result opens.
  {
    Script script;
    script.other = [&](HWND h, const std::wstring& caption) {
      doctest::SaveScreenshot(h, "view-recognize-" + doctest::Narrow(caption).substr(0, 6));
      if (caption == L"Select Language") doctest::PressButton(h, IDOK);
    };
    JobDriver driver(script, "view-recognize");
    ClickCommand(ID_TAB_TOOL, ID_TEXT_RECOGNIZE);
    PumpUntil([] { return Documents().size() == 2; }, 20000);
    EXPECT_EQ(script.captions.front(), L"Select Language");
  }
  std::string recognised = folder + "\\report_OCR.pdf";
  EXPECT_EQ(tolmark::test::ReadFile(recognised), Bytes("letter.pdf"));
  auto docs = Documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_STREQ(docs[1]->GetPathName(), doctest::Wide(recognised).c_str());
  EXPECT_EQ(webtest::Requests(webtest::Report(), "download").size(), 2u);

  // Create PDF, "Create From File...": one PDF per picture, beside each.
  {
    Script script;
    OnePdfPerPicture(script, folder);
    JobDriver driver(script, "view-create");
    std::thread menu = ClickMenuItemWhenShown(1);
    ClickCommand(ID_TAB_TOOL, ID_CREATE_PDF);
    PumpUntil([&] {
      std::lock_guard<std::mutex> hold(script.lock);
      return !script.messages.empty();
    }, 20000);
    menu.join();
    EXPECT_EQ(script.messages, std::vector<std::wstring>{L"Creating Finished!"});
  }
  ExpectPdf(folder + "\\photo1.pdf", 1);
  ExpectPdf(folder + "\\photo2.pdf", 1);
}
