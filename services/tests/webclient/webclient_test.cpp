// The web client, the conversion dialog and the updater against the local HTTPS server
// (testing/webserver), whose protocol checks are the assertions: every request's method, path,
// query, headers, multipart fields and encoding are checked there, and every fault it found must
// be empty here. Certificate checks stay on: the server's authority is added to the trusted roots,
// and a server under a certificate no trusted authority signed is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettings.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ProgramWindows.h"
#include "resources/resource.h"
#include "services/ConversionClient.h"
#include "services/HttpClient.h"
#include "services/OCRProgressDlg.h"
#include "services/ShellLaunch.h"
#include "services/TextConvert.h"
#include "services/Updater.h"
#include "ui/tests/support/UiTestSupport.h"
#include "webserver/WebServer.h"

namespace {

CQuandorApp g_app;

const wchar_t kSection[] = L"WebServices";

std::string Data(const std::string& name) { return tolmark::test::DataPath("services_webclient", name); }
CString WData(const std::string& name) { return CString(doctest::Wide(Data(name)).c_str()); }
std::string Bytes(const std::string& name) { return tolmark::test::ReadFile(Data(name)); }
CString Base() { return CString(webtest::Base().c_str()); }

void SetSetting(LPCWSTR name, int value) { CAppSettings().WriteInt(kSection, name, value); }

// The program, its settings pointed at the local server, and the server's authority trusted.
class WebEnvironment : public uitest::ProgramEnvironment {
 public:
  WebEnvironment() : uitest::ProgramEnvironment(&g_app) {}
  void SetUp() override {
    uitest::ProgramEnvironment::SetUp();
    g_app.SetRegistryKey(L"Quandor");
    ASSERT_FALSE(webtest::Base().empty()) << "run under testing/webserver/server.py";
    ASSERT_TRUE(webtest::InstallTestAuthority());
    CAppSettings settings;
    settings.DeleteSection(kSection);
    settings.WriteString(kSection, L"ServiceBase", Base());
    settings.WriteString(kSection, L"DownloadBase", Base());
    settings.WriteString(kSection, L"TrackingBase", Base());
    settings.WriteInt(kSection, L"PollInterval", 200);
    settings.WriteInt(kSection, L"RequestTimeout", 8000);
  }
  void TearDown() override {
    CAppSettings().DeleteSection(kSection);
    uitest::ProgramEnvironment::TearDown();
  }
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

// Each test starts from a server that has seen nothing, and ends with no fault found there.
class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webtest::Reset());
    SetSetting(L"RequestTimeout", 8000);
    SetSetting(L"PollInterval", 200);
  }
  void TearDown() override {
    Json::Value report = webtest::Report();
    EXPECT_EQ(webtest::Faults(report), "") << "protocol faults the server found";
  }
  static Json::Value Job(const char* kind, const std::string& file, Json::Value fields) {
    Json::Value job;
    job["kind"] = kind;
    job["fields"] = fields;
    job["file_b64"] = webtest::Base64(Bytes(file));
    job["file_name"] = file;
    return job;
  }
  static Json::Value Fields(std::initializer_list<std::pair<std::string, std::string>> fields) {
    Json::Value out(Json::arrayValue);
    for (const auto& f : fields) {
      Json::Value pair(Json::arrayValue);
      pair.append(f.first);
      pair.append(f.second);
      out.append(pair);
    }
    return out;
  }
  static void Configure(const char* protocol, const Json::Value& config) {
    Json::Value all;
    all[protocol] = config;
    ASSERT_TRUE(webtest::Configure(all));
  }
  static void ConfigureJobs(std::vector<Json::Value> jobs, Json::Value extra = Json::Value(Json::objectValue)) {
    Json::Value config = extra;
    for (auto& j : jobs) config["jobs"].append(j);
    Configure("conversion", config);
  }
  static std::string Identifier() { return Utf8(GetMacAddress()); }
  static std::string Utf8(const CString& text) { return std::string(WideToUtf8(text).GetString()); }
};

// Progress positions as a transfer reports them.
class Recorder : public IQndEdt_ProgressCallback {
 public:
  int IsCancelled() override { return cancelAfter >= 0 && static_cast<int>(positions.size()) > cancelAfter; }
  void SetRange(float, float) override {}
  int SetPos(float p) override {
    positions.push_back(p);
    return 0;
  }
  std::vector<float> positions;
  int cancelAfter = -1;
};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

// A fresh folder for a test's downloads.
std::string Scratch(const std::string& name) {
  std::string folder = Data("scratch-" + name);
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& f : FilesIn(folder)) DeleteFileA((folder + "\\" + f).c_str());
  return folder;
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << "cannot write " << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

}  // namespace

// ---- the three request functions ----------------------------------------------------------------------

TEST_F(Web, UploadSendsTheFileAndItsFieldsInTheServicesMultipartForm) {
  // Fields in order, each also as a header; a password with characters a header or a form must
  // carry in UTF-8; a path without a folder goes as "Unknow.pdf"; lists of different lengths send
  // no field at all; an empty file sends its head and the closing delimiter.
  struct Case {
    const char* file;
    CString path;
    std::vector<std::pair<CString, CString>> fields;
    bool unevenLists;
    Json::Value expected;
    const char* sentName;
  };
  std::string mac = Identifier();
  std::vector<Case> cases = {
      {"report.pdf", WData("report.pdf"), {{L"identifier", GetMacAddress()}, {L"password", L"s3cret"}}, false,
       Fields({{"identifier", mac}, {"password", "s3cret"}}), "report.pdf"},
      {"report.pdf", L"report.pdf", {{L"identifier", GetMacAddress()}}, false, Fields({{"identifier", mac}}),
       "Unknow.pdf"},
      {"report.pdf", WData("report.pdf"), {{L"identifier", GetMacAddress()}}, true, Json::Value(Json::arrayValue),
       "report.pdf"},
      {"empty.pdf", WData("empty.pdf"), {}, false, Json::Value(Json::arrayValue), "empty.pdf"},
  };
  std::vector<Json::Value> jobs;
  for (const Case& c : cases) {
    Json::Value job = Job("pdf2word", c.file, c.expected);
    job["file_name"] = c.sentName;
    jobs.push_back(job);
  }
  ConfigureJobs(jobs);
  // The relative path is read from the fixture folder.
  std::string folder = Data("");
  SetCurrentDirectoryA(folder.c_str());
  for (const Case& c : cases) {
    CWebFieldList names, values;
    for (const auto& f : c.fields) {
      names.Add(f.first);
      values.Add(f.second);
    }
    if (c.unevenLists) names.Add(L"languages");
    CStringA body;
    Recorder progress;
    ASSERT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), c.path, names, values, body, &progress), 1)
        << c.sentName;
    CUploadAnswer answer = ReadUploadAnswer(1, body);
    EXPECT_EQ(answer.outcome, CUploadAnswer::kAccepted);
    EXPECT_FALSE(answer.jobKey.IsEmpty());
    // An empty file reports no progress.
    if (std::string(c.file) == "empty.pdf") {
      EXPECT_TRUE(progress.positions.empty());
    }
  }
  Json::Value uploads = webtest::Requests(webtest::Report(), "upload");
  ASSERT_EQ(uploads.size(), cases.size());
  EXPECT_EQ(uploads[1]["file_name"].asString(), "Unknow.pdf");
  EXPECT_EQ(uploads[2]["fields"].size(), 0u);
}

TEST_F(Web, UploadProgressComesAfterWholeChunksAndDownloadProgressToTheEnd) {
  ConfigureJobs({Job("pdf2word", "big.bin", Fields({}))});
  CWebFieldList none;
  CStringA body;
  Recorder up;
  ASSERT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), WData("big.bin"), none, none, body, &up), 1);
  // 100 KB in 64 KB chunks: 64 percent, then 100.
  ASSERT_EQ(up.positions.size(), 2u);
  EXPECT_NEAR(up.positions[0], 64.0f, 0.01f);
  EXPECT_FLOAT_EQ(up.positions[1], 100.0f);
}

TEST_F(Web, GetJsonHandsBackJsonAndOnlyJson) {
  Json::Value job = Job("pdf2word", "report.pdf", Fields({}));
  job["pending"] = 1;
  ConfigureJobs({job});
  CWebFieldList none;
  CStringA body;
  ASSERT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), WData("report.pdf"), none, none, body, nullptr), 1);
  CString key = ReadUploadAnswer(1, body).jobKey;
  // The key carries "+", "/" and "=": the poll's query must encode them (the server checks).
  EXPECT_GE(key.FindOneOf(L"+/="), 0);
  CStringA reply;
  ASSERT_EQ(HttpGetJson(ConversionPollUrl(key), CString(), reply, nullptr), 1);
  EXPECT_EQ(ReadPollAnswer(1, reply, key).outcome, CPollAnswer::kPending);
  ASSERT_EQ(HttpGetJson(ConversionPollUrl(key), CString(), reply, nullptr), 1);
  CPollAnswer done = ReadPollAnswer(1, reply, key);
  EXPECT_EQ(done.outcome, CPollAnswer::kFinished);
  EXPECT_EQ(done.downloadKey, L"d0+R/x=");

  // A 200 reply that is not JSON: 1 and no body. A URL that does not parse: -1.
  Configure("update", Json::Value(Json::objectValue));
  ASSERT_EQ(HttpGetJson(Base() + L"/res/download/tolmarksetup.ini", CString(), reply, nullptr), 1);
  EXPECT_TRUE(reply.IsEmpty());
  EXPECT_EQ(HttpGetJson(L"not a url", CString(), reply, nullptr), -1);
  // A certificate that no trusted authority signed is refused: the request never gets through.
  DWORD start = GetTickCount();
  EXPECT_EQ(HttpGetJson(CString(webtest::UntrustedBase().c_str()) + L"/_test/report", CString(), reply, nullptr), 0);
  EXPECT_LT(GetTickCount() - start, 8000u);
}

TEST_F(Web, DownloadWritesOnlyWholeBodiesAndKeepsWhatWasThere) {
  std::string folder = Scratch("download");
  std::string target = folder + "\\result.docx";
  CString wtarget(doctest::Wide(target).c_str());
  std::string result = Bytes("result.docx");
  struct Case {
    const char* mode;
    int expected;
  };
  const Case cases[] = {{"truncated", 0}, {"http404", 0}, {"ok", 1}};
  std::vector<Json::Value> jobs;
  for (const Case& c : cases) {
    Json::Value job = Job("pdf2word", "report.pdf", Fields({}));
    job["download"] = c.mode;
    job["result_b64"] = webtest::Base64(result);
    jobs.push_back(job);
  }
  ConfigureJobs(jobs);
  for (const Case& c : cases) {
    WriteText(target, "what was there");
    CWebFieldList none;
    CStringA body;
    ASSERT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), WData("report.pdf"), none, none, body, nullptr), 1);
    CString key = ReadUploadAnswer(1, body).jobKey;
    CStringA reply;
    ASSERT_EQ(HttpGetJson(ConversionPollUrl(key), CString(), reply, nullptr), 1);
    CString downloadKey = ReadPollAnswer(1, reply, key).downloadKey;
    Recorder progress;
    EXPECT_EQ(HttpDownloadFile(ConversionDownloadUrl(downloadKey), wtarget, CString(), &progress), c.expected) << c.mode;
    EXPECT_EQ(tolmark::test::ReadFile(target), c.expected ? result : "what was there") << c.mode;
    // No temporary file is left beside it.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"result.docx"}) << c.mode;
    if (c.expected) {
      ASSERT_FALSE(progress.positions.empty());
      EXPECT_FLOAT_EQ(progress.positions.back(), 100.0f);
    }
  }
  // A destination without a folder, or a URL that does not parse, writes nothing.
  EXPECT_EQ(HttpDownloadFile(ConversionDownloadUrl(L"x"), L"nofolder.docx", CString(), nullptr), 0);
  EXPECT_EQ(HttpDownloadFile(L"::", wtarget, CString(), nullptr), 0);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"result.docx"});
}

TEST_F(Web, CancelAndTimeOutEndTransfersPromptly) {
  // A cancel during a slow download ends it at once and leaves no file.
  std::string folder = Scratch("cancel");
  std::string target = folder + "\\slow.docx";
  Json::Value job = Job("pdf2word", "report.pdf", Fields({}));
  job["download"] = "slow";
  job["result_b64"] = webtest::Base64(Bytes("result.docx"));
  Json::Value stalled = Job("pdf2word", "report.pdf", Fields({}));
  stalled["upload"] = "stall";
  Json::Value extra;
  extra["slow_chunk"] = 8192;
  extra["slow_delay"] = 0.3;
  extra["stall_seconds"] = 20;
  ConfigureJobs({job, stalled}, extra);
  CWebFieldList none;
  CStringA body;
  ASSERT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), WData("report.pdf"), none, none, body, nullptr), 1);
  CString key = ReadUploadAnswer(1, body).jobKey;
  CStringA reply;
  ASSERT_EQ(HttpGetJson(ConversionPollUrl(key), CString(), reply, nullptr), 1);
  Recorder progress;
  progress.cancelAfter = 2;
  DWORD start = GetTickCount();
  EXPECT_EQ(HttpDownloadFile(ConversionDownloadUrl(ReadPollAnswer(1, reply, key).downloadKey),
                             CString(doctest::Wide(target).c_str()), CString(), &progress),
            0);
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_TRUE(FilesIn(folder).empty());

  // A server that never answers: the upload ends with the request time-out.
  SetSetting(L"RequestTimeout", 1500);
  start = GetTickCount();
  EXPECT_EQ(HttpUploadFile(ConversionUploadUrl(kConversionToWord), WData("report.pdf"), none, none, body, nullptr), 0);
  EXPECT_LT(GetTickCount() - start, 10000u);
}

TEST(WebText, UrlEncodingAndTheDeviceIdentifier) {
  EXPECT_STREQ(UrlEncode(L"AB-12_x.~"), L"AB-12_x.~");
  EXPECT_STREQ(UrlEncode(L"a+b/c=d e&f"), L"a%2Bb%2Fc%3Dd%20e%26f");
  EXPECT_STREQ(UrlEncode(L"\u00e9"), L"%C3%A9");
  CString mac = GetMacAddress();
  // Six upper-case pairs, or nothing when no adapter answers.
  if (!mac.IsEmpty()) {
    ASSERT_EQ(mac.GetLength(), 17);
    for (int i = 0; i < 17; ++i) {
      wchar_t c = mac[i];
      if (i % 3 == 2) {
        EXPECT_EQ(c, L'-');
      } else {
        EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')) << i;
      }
    }
  }
}

// ---- the updater ----------------------------------------------------------------------------------------

TEST(Versions, CompareAsTextPartByPart) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int order;
  };
  const Case cases[] = {
      {L"1.2.3.0045", L"1.2.3.0046", -1}, {L"1.2.3.0045", L"1.2.3.0045", 0}, {L"1.2.3.0045", L"1.2.3.0044", 1},
      {L"1.2.3.0045", L"1.2.10.0000", 1},  // "10" is smaller than "3" as text
      {L"1.2.3.0045", L"1.2.3", 2},        {L"1.2.3.0045", L"", 2},
      {L"0012", L"12", -1},                {L"1.2", L"1.20", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << CStringA(c.a) << " " << CStringA(c.b);
  auto pieces = SplitVersion(L".a..b.", L'.');
  ASSERT_EQ(pieces.GetSize(), 5);
  EXPECT_STREQ(pieces[1], L"a");
  EXPECT_STREQ(pieces[4], L"");
  EXPECT_EQ(SplitVersion(L"", L'.').GetSize(), 1);
}

TEST_F(Web, TheCheckReadsTheManifestAndComparesItsVersion) {
  CString own = g_app.GetFileVersion(TRUE);
  std::string installer = Bytes("installer.exe");
  struct Case {
    Json::Value version;  // null: no "Version" key
    const char* manifest;
    int found;
  };
  CString ownPlusOne = own.Left(own.GetLength() - 1) + static_cast<wchar_t>(own[own.GetLength() - 1] + 1);
  const Case cases[] = {
      {Utf8(ownPlusOne), "ok", 1},
      {Utf8(own), "ok", 0},
      {Utf8(own.Left(own.ReverseFind(L'.'))), "ok", 1},  // three parts against four
      {Json::Value(), "ok", 1},                          // no version: the piece counts differ
      {Utf8(ownPlusOne), "nolength", 1},                 // the body ends where the reply ends
      {Utf8(ownPlusOne), "http404", 0},                  // an error page is no manifest
  };
  for (const Case& c : cases) {
    Json::Value config;
    config["version"] = c.version;
    config["manifest"] = c.manifest;
    config["installer_b64"] = webtest::Base64(installer);
    Configure("update", config);
    CString url = L"x", md5 = L"x", version = L"x", size = L"x";
    EXPECT_EQ(CheckForUpdate(url, md5, version, size), c.found) << c.version.toStyledString() << c.manifest;
    if (c.found) {
      EXPECT_EQ(url, Base() + L"/res/download/QndPDF_Setup.exe");
      EXPECT_EQ(md5.GetLength(), 32);
      EXPECT_EQ(_wtoi(size), static_cast<int>(installer.size()));
    } else if (std::string(c.manifest) == "ok") {
      EXPECT_TRUE(url.IsEmpty() && md5.IsEmpty() && version.IsEmpty() && size.IsEmpty());
    }
  }
  // The manifest never stays behind.
  EXPECT_EQ(GetFileAttributesW(GetUpdaterFolder() + L"setup.ini"), INVALID_FILE_ATTRIBUTES);
}

namespace {
class Listener : public IQndEdt_DownloadListener {
 public:
  void OnTotalSize(unsigned int t) override { total = t; }
  void OnProgress(int w, int) override {
    written.push_back(w);
    if (downloader && cancelAt > 0 && w >= cancelAt) downloader->Cancel();
  }
  void OnComplete() override { ++completed; }
  unsigned int total = 0;
  std::vector<int> written;
  int completed = 0;
  int cancelAt = 0;
  CHttpFileDownloader* downloader = nullptr;
};
}  // namespace

TEST_F(Web, TheDownloaderReportsEachPieceAndKeepsOnlyWholeFiles) {
  std::string installer = Bytes("installer.exe");
  std::string folder = Scratch("downloader");
  CString target(doctest::Wide(folder + "\\setup.exe").c_str());
  const char* modes[] = {"ok", "truncated", "slow"};
  for (const char* mode : modes) {
    Json::Value config;
    config["installer"] = mode;
    config["installer_b64"] = webtest::Base64(installer);
    config["slow_chunk"] = 16384;
    config["slow_delay"] = 0.2;
    Configure("update", config);
    Listener listener;
    CHttpFileDownloader downloader(&listener);
    listener.downloader = &downloader;
    // The slow one is cancelled after its first pieces.
    if (std::string(mode) == "slow") listener.cancelAt = 20000;
    DWORD start = GetTickCount();
    int result = downloader.Download(Base() + L"/res/download/QndPDF_Setup.exe", target);
    bool whole = std::string(mode) == "ok";
    EXPECT_EQ(result, whole ? 1 : 0) << mode;
    EXPECT_EQ(listener.total, installer.size()) << mode;
    EXPECT_EQ(listener.completed, whole ? 1 : 0) << mode;
    EXPECT_EQ(tolmark::test::FileExists(folder + "\\setup.exe"), whole) << mode;
    if (whole) {
      EXPECT_EQ(tolmark::test::ReadFile(folder + "\\setup.exe"), installer);
      // Pieces of at most 1024 bytes, each reported.
      EXPECT_GE(listener.written.size(), installer.size() / 1024);
      EXPECT_EQ(listener.written.back(), static_cast<int>(installer.size()));
      DeleteFileW(target);
    } else if (std::string(mode) == "slow") {
      EXPECT_LT(GetTickCount() - start, 3000u);
    }
  }
}

// ---- dialogs --------------------------------------------------------------------------------------------

namespace {

// Answers the message boxes a dialog shows (keeping their texts) and runs the steps given for the
// dialog of that caption.
struct Answers {
  std::vector<std::wstring> messages;
  std::mutex lock;
};

std::wstring MessageText(HWND box) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  return text;
}

bool IsMessageBox(HWND h) { return GetDlgItem(h, 0xFFFF) != nullptr; }

}  // namespace

class Dialogs : public Web {
 protected:
  // Runs the conversion dialog: its message boxes are answered with OK and their texts kept, and
  // the watcher runs on a thread of its own once the dialog shows (joined before returning).
  INT_PTR RunConversion(CQndEdt_OCRProgressDlg& dlg, std::vector<std::wstring>* messages,
                        const std::function<void(HWND)>& watch = nullptr) {
    Answers answers;
    std::thread watcher;
    INT_PTR result;
    {
      doctest::DialogDriver driver([&](HWND h, const std::wstring&) {
        if (IsMessageBox(h)) {
          std::lock_guard<std::mutex> hold(answers.lock);
          answers.messages.push_back(MessageText(h));
          PostMessageW(h, WM_COMMAND, IDOK, 0);
        } else if (h == dlg.m_hWnd && watch && !watcher.joinable()) {
          watcher = std::thread(watch, h);
        }
      });
      result = dlg.DoModal();
    }
    if (watcher.joinable()) watcher.join();
    std::lock_guard<std::mutex> hold(answers.lock);
    if (messages) *messages = answers.messages;
    return result;
  }
};

// What Explorer would have been started with.
std::wstring g_explorer;
void RecordExplorer(const wchar_t* parameters) { g_explorer = parameters; }

// A watcher that waited long enough for a dialog's state closes the dialog: the test then fails on
// what it finds, instead of waiting for ever on a dialog nobody closes.
void GiveUp(HWND h) {
  if (IsWindow(h)) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
}

// Closes the conversion dialog once it shows its completion (the bar hidden), or gives up.
void CloseWhenDone(HWND h) {
  for (int i = 0; i < 600 && IsWindow(h); ++i) {
    if (!IsWindowVisible(GetDlgItem(h, IDC_OCR_PROGRESS))) {
      PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    Sleep(25);
  }
  GiveUp(h);
}

TEST_F(Dialogs, ConversionUploadsPollsAndDownloadsBesideTheSource) {
  // The default poll interval of 2000 ms: the server checks the time between two polls.
  SetSetting(L"PollInterval", 2000);
  std::string folder = Scratch("convert");
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  Json::Value job = Job("pdf2word", "report.pdf", Fields({{"identifier", Identifier()}, {"password", "s3cret"}}));
  job["pending"] = 1;
  job["download"] = "slow";
  job["result_b64"] = webtest::Base64(Bytes("result.docx"));
  Json::Value extra;
  extra["poll_interval_ms"] = 2000;
  extra["slow_chunk"] = 16384;
  extra["slow_delay"] = 0.15;
  ConfigureJobs({job}, extra);
  SetExplorerStartHook(&RecordExplorer);
  CQndEdt_OCRProgressDlg dlg;
  dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
  dlg.m_strPassword = L"s3cret";
  dlg.m_nKind = kConversionToWord;
  std::vector<int> positions;
  std::atomic<bool> shotConverting{false}, shotDone{false};
  std::vector<std::wstring> messages;
  INT_PTR result = RunConversion(dlg, &messages, [&](HWND h) {
    // The bar as it moves, until the completion enables "Open Folder"; then the dialog is closed.
    HWND bar = GetDlgItem(h, IDC_OCR_PROGRESS);
    for (int i = 0; i < 800 && IsWindow(h); ++i) {
      int pos = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
      if (positions.empty() || positions.back() != pos) positions.push_back(pos);
      if (!shotConverting && pos >= 31 && pos < 71) {
        doctest::SaveScreenshot(h, "conversion-progress-converting");
        shotConverting = true;
      }
      if (IsWindowEnabled(GetDlgItem(h, IDC_OCR_OPEN_FOLDER))) {
        doctest::SaveScreenshot(h, "conversion-progress-done");
        shotDone = true;
        uitest::Click(GetDlgItem(h, IDC_OCR_OPEN_FOLDER), 5, 5);
        return;
      }
      Sleep(20);
    }
    GiveUp(h);
  });
  SetExplorerStartHook(nullptr);
  // "Open Folder": Explorer on the result, its path quoted.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(g_explorer, L"/select,\"" + doctest::Wide(folder + "\\report.docx") + L"\"");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(shotDone);
  EXPECT_EQ(dlg.m_bSucceeded, 1);
  EXPECT_EQ(dlg.m_strOutputPath, CString(doctest::Wide(folder + "\\report.docx").c_str()));
  EXPECT_EQ(tolmark::test::ReadFile(folder + "\\report.docx"), Bytes("result.docx"));
  // Three phases: the upload up to 30, the wait from 31, the download from 71 to the end.
  ASSERT_FALSE(positions.empty());
  bool sawDownload = false;
  for (int p : positions) sawDownload = sawDownload || (p > 71 && p < 100);
  EXPECT_TRUE(sawDownload);
  EXPECT_EQ(positions.back(), 100);
  Json::Value report = webtest::Report();
  ASSERT_EQ(webtest::Requests(report, "poll").size(), 2u);
  EXPECT_GE(webtest::Requests(report, "poll")[1]["waited_ms"].asInt(), 1700);
  EXPECT_EQ(webtest::Requests(report, "download").size(), 1u);
}

// A worker of an earlier conversion may post after its dialog is gone, to a window handle that
// is now a new dialog's: its upload, download and completion messages, with that run's serial
// number, must not end this run (the new dialog read them as its own failed upload).
TEST_F(Dialogs, AnEarlierConversionsLateMessagesAreNotTakenForThisOnes) {
  std::string folder = Scratch("late");
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  Json::Value job = Job("pdf2word", "report.pdf", Fields({{"identifier", Identifier()}}));
  job["pending"] = 1;
  job["result_b64"] = webtest::Base64(Bytes("result.docx"));
  ConfigureJobs({job});
  const LPARAM earlier = CConversionLink(nullptr, WM_OCR_PROGRESS).Serial();
  CQndEdt_OCRProgressDlg dlg;
  dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
  dlg.m_nKind = kConversionToWord;
  std::vector<std::wstring> messages;
  RunConversion(dlg, &messages, [&](HWND h) {
    PostMessageW(h, WM_OCR_UPLOADED, 0, earlier);
    PostMessageW(h, WM_OCR_DOWNLOADED, 0, earlier);
    PostMessageW(h, WM_OCR_DONE, 0, earlier);
    for (int i = 0; i < 600 && IsWindow(h); ++i) {
      if (IsWindowEnabled(GetDlgItem(h, IDC_OCR_OPEN_FOLDER))) {
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(25);
    }
    GiveUp(h);
  });
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : doctest::Narrow(messages[0]));
  EXPECT_EQ(dlg.m_bSucceeded, 1);
  EXPECT_EQ(tolmark::test::ReadFile(folder + "\\report.docx"), Bytes("result.docx"));
}

TEST_F(Dialogs, EveryFailureEndsWithItsMessageAndNoResult) {
  SetSetting(L"RequestTimeout", 2000);
  std::string folder = Scratch("failures");
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  std::string output = folder + "\\report.txt";
  struct Case {
    const char* step;
    const char* mode;
    std::wstring message;
    INT_PTR result;
  };
  auto fail = [](int code) {
    CString text;
    text.Format(L"Text recognize fail!(ErroCode=%d)", code);
    return std::wstring(text);
  };
  const Case cases[] = {
      {"upload", "refuse", L"Quota used up \u2013 \u8bf7\u7a0d\u540e", IDCANCEL},
      {"upload", "status401", fail(401), IDCANCEL},
      {"upload", "status403", fail(403), IDCANCEL},
      {"upload", "http401", fail(1010), IDCANCEL},
      {"upload", "broken", fail(1010), IDCANCEL},
      {"upload", "empty", fail(1010), IDCANCEL},
      {"upload", "nodata", fail(1010), IDCANCEL},
      {"upload", "stall", fail(1010), IDCANCEL},
      {"poll", "fail", L"Fail to convert to MS Word", IDOK},
      {"poll", "stop", fail(1012), IDCANCEL},
      {"download", "truncated", fail(1011), IDCANCEL},
      {"download", "http404", fail(1011), IDCANCEL},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(webtest::Reset());
    WriteText(output, "an earlier result");
    Json::Value job = Job("pdf2text", "report.pdf", Fields({{"identifier", Identifier()}}));
    job[c.step] = c.mode;
    job["message"] = Utf8(CString(c.message.c_str()));
    job["result_b64"] = webtest::Base64(Bytes("result.docx"));
    Json::Value extra;
    extra["stall_seconds"] = 6;
    ConfigureJobs({job}, extra);
    CQndEdt_OCRProgressDlg dlg;
    dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
    dlg.m_nKind = 9;
    std::vector<std::wstring> messages;
    // The dialog ends by itself, or stays on its completion until it is closed.
    INT_PTR result = RunConversion(dlg, &messages, &CloseWhenDone);
    EXPECT_EQ(result, c.result) << c.step << " " << c.mode;
    ASSERT_EQ(messages.size(), 1u) << c.step << " " << c.mode;
    EXPECT_EQ(messages[0], c.message) << c.step << " " << c.mode;
    EXPECT_EQ(dlg.m_bSucceeded, 0);
    EXPECT_TRUE(dlg.m_strOutputPath.IsEmpty());
    // No half-written result: what was there stays, and nothing else appears.
    EXPECT_EQ(tolmark::test::ReadFile(output), "an earlier result") << c.mode;
    auto files = FilesIn(folder);
    EXPECT_EQ(files.size(), 2u) << c.mode;
    EXPECT_EQ(webtest::Faults(webtest::Report()), "") << c.mode;
  }
}

TEST_F(Dialogs, CancelEndsAStalledDownloadAtOnce) {
  std::string folder = Scratch("cancel-dialog");
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  Json::Value job = Job("pdf2excel", "report.pdf", Fields({{"identifier", Identifier()}}));
  job["download"] = "stall";
  Json::Value extra;
  extra["stall_seconds"] = 15;
  ConfigureJobs({job}, extra);
  CQndEdt_OCRProgressDlg dlg;
  dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
  dlg.m_nKind = 3;
  DWORD cancelledAt = 0;
  std::wstring title;
  INT_PTR result = RunConversion(dlg, nullptr, [&](HWND h) {
    title = doctest::WindowText(h);
    // Once the download runs (the status says "Saving..."), Cancel.
    for (int i = 0; i < 400 && IsWindow(h); ++i) {
      wchar_t status[64] = {};
      GetDlgItemTextW(h, IDC_OCR_STATUS, status, 64);
      if (std::wstring(status) == L"Saving...") {
        Sleep(200);
        doctest::SaveScreenshot(h, "conversion-progress-saving");
        cancelledAt = GetTickCount();
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(25);
    }
    GiveUp(h);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_NE(cancelledAt, 0u);
  EXPECT_LT(GetTickCount() - cancelledAt, 1500u);
  EXPECT_EQ(title, L"PDF to Microsoft Excel");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.pdf"});
}

TEST_F(Dialogs, UpdatePromptAndInstallerDownload) {
  CUpdatePromptDlg prompt;
  bool done = false;
  INT_PTR answer = uitest::RunDialog(prompt,
                                     {[](HWND h) {
                                        uitest::SaveScreenshot(h, L"update-prompt");
                                        return true;
                                      },
                                      uitest::ClickButton(IDOK)},
                                     &done);
  EXPECT_EQ(answer, IDOK);
  EXPECT_TRUE(done);

  std::string installer = Bytes("installer.exe");
  Json::Value config;
  config["installer"] = "slow";
  config["installer_b64"] = webtest::Base64(installer);
  config["slow_chunk"] = 20000;
  config["slow_delay"] = 0.1;
  Configure("update", config);
  CString url = Base() + L"/res/download/QndPDF_Setup.exe";
  unsigned char digest[16];
  DERIR_MD5(reinterpret_cast<const unsigned char*>(installer.data()), static_cast<uint32_t>(installer.size()), digest);
  CString md5;
  for (unsigned char b : digest) md5.AppendFormat(L"%.2x", b);

  // A whole installer with the manifest's MD5: "Install" once it is there.
  {
    CDownloadUpdaterDlg download;
    download.m_strUrl = url;
    download.m_strExpectedMd5 = md5;
    bool shotMiddle = false;
    INT_PTR r = uitest::RunDialog(download,
                                  {[&](HWND h) {
                                     wchar_t percent[16] = {};
                                     GetDlgItemTextW(h, IDC_DOWNLOAD_PERCENT, percent, 16);
                                     if (_wtoi(percent) < 30 || _wtoi(percent) > 90) return false;
                                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
                                     uitest::SaveScreenshot(h, L"update-download");
                                     shotMiddle = true;
                                     return true;
                                   },
                                   [](HWND h) { return IsWindowEnabled(GetDlgItem(h, IDOK)) != FALSE; },
                                   [](HWND h) {
                                     uitest::SaveScreenshot(h, L"update-download-done");
                                     return true;
                                   },
                                   uitest::ClickButton(IDOK)},
                                  &done);
    EXPECT_EQ(r, IDOK);
    EXPECT_TRUE(shotMiddle);
    EXPECT_EQ(download.GetFilePath(), GetUpdaterFolder() + L"QndPDF_Setup.exe");
    EXPECT_TRUE(FileMatchesMd5(download.GetFilePath(), md5));
    DeleteFileW(download.GetFilePath());
  }
  // Another MD5 than the manifest's: never "Install", and the file goes.
  {
    config["installer"] = "ok";
    Configure("update", config);
    CDownloadUpdaterDlg download;
    download.m_strUrl = url;
    download.m_strExpectedMd5 = L"0123456789abcdef0123456789abcdef";
    INT_PTR r = uitest::RunDialog(download,
                                  {[](HWND h) {
                                     wchar_t percent[16] = {};
                                     GetDlgItemTextW(h, IDC_DOWNLOAD_PERCENT, percent, 16);
                                     return std::wstring(percent) == L"100%";
                                   },
                                   [](HWND) {
                                     Sleep(300);
                                     return true;
                                   },
                                   [](HWND h) {
                                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
                                     return true;
                                   },
                                   uitest::ClickButton(IDCANCEL)},
                                  &done);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(download.GetFilePath().IsEmpty());
    uitest::PumpUntil([] { return GetFileAttributesW(GetUpdaterFolder() + L"QndPDF_Setup.exe") == INVALID_FILE_ATTRIBUTES; },
                      3000);
    EXPECT_EQ(GetFileAttributesW(GetUpdaterFolder() + L"QndPDF_Setup.exe"), INVALID_FILE_ATTRIBUTES);
  }
  // Cancel in the middle: the dialog ends at once, the partial file goes.
  {
    config["installer"] = "slow";
    config["slow_delay"] = 0.5;
    Configure("update", config);
    CDownloadUpdaterDlg download;
    download.m_strUrl = url;
    DWORD cancelledAt = 0;
    INT_PTR r = uitest::RunDialog(download,
                                  {[](HWND h) {
                                     wchar_t percent[16] = {};
                                     GetDlgItemTextW(h, IDC_DOWNLOAD_PERCENT, percent, 16);
                                     return _wtoi(percent) > 0;
                                   },
                                   [&](HWND h) {
                                     cancelledAt = GetTickCount();
                                     PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
                                     return true;
                                   }},
                                  &done);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_LT(GetTickCount() - cancelledAt, 1000u);
    uitest::PumpUntil([] { return GetFileAttributesW(GetUpdaterFolder() + L"QndPDF_Setup.exe") == INVALID_FILE_ATTRIBUTES; },
                      3000);
    EXPECT_EQ(GetFileAttributesW(GetUpdaterFolder() + L"QndPDF_Setup.exe"), INVALID_FILE_ATTRIBUTES);
  }
}

// Only https: an address from the settings or from the manifest that is plain http is refused
// before anything is sent, and the user is told where the user looks: the conversion dialog in a
// message, the installer's download in its status line.
TEST_F(Dialogs, PlainHttpAddressesAreRefused) {
  CString plain = L"http://" + Base().Mid(8);
  CStringA body;
  CWebFieldList none;
  EXPECT_EQ(HttpGetJson(plain + L"/api/pdf/convert/result?signature=x", CString(), body, nullptr), -1);
  EXPECT_EQ(HttpUploadFile(plain + ConversionRequestPath(9), WData("report.pdf"), none, none, body, nullptr), 0);
  std::string folder = Scratch("plain");
  CString target(doctest::Wide(folder + "\\report.txt").c_str());
  EXPECT_EQ(HttpDownloadFile(plain + L"/api/pdf/convert/download?deleteAfter=0&signature=x", target, CString(), nullptr),
            0);
  CHttpFileDownloader downloader;
  EXPECT_EQ(downloader.Download(plain + L"/res/download/QndPDF_Setup.exe", target), 0);

  // A conversion service under http: the document and its password stay home.
  CopyFileA(Data("report.pdf").c_str(), (folder + "\\report.pdf").c_str(), FALSE);
  CAppSettings().WriteString(kSection, L"ServiceBase", plain);
  CQndEdt_OCRProgressDlg dlg;
  dlg.m_strInputPath = CString(doctest::Wide(folder + "\\report.pdf").c_str());
  dlg.m_strPassword = L"s3cret";
  dlg.m_nKind = 9;
  std::vector<std::wstring> messages;
  RunConversion(dlg, &messages, &CloseWhenDone);
  CAppSettings().WriteString(kSection, L"ServiceBase", Base());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::wstring(L"The address " + plain + L" is not a secure (https) address: nothing was sent to it."));
  EXPECT_EQ(dlg.m_bSucceeded, 0);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"report.pdf"});

  // An update server under http gives no manifest.
  Json::Value config;
  config["installer_b64"] = webtest::Base64(Bytes("installer.exe"));
  Configure("update", config);
  CAppSettings().WriteString(kSection, L"DownloadBase", plain);
  CString url, md5, version, size;
  EXPECT_EQ(CheckForUpdate(url, md5, version, size), 0);
  CAppSettings().WriteString(kSection, L"DownloadBase", Base());

  // A manifest that names an http installer: the download dialog fetches nothing and says why.
  CDownloadUpdaterDlg download;
  download.m_strUrl = plain + L"/res/download/QndPDF_Setup.exe";
  bool done = false;
  INT_PTR r = uitest::RunDialog(download,
                                {[](HWND h) {
                                   wchar_t status[128] = {};
                                   GetDlgItemTextW(h, IDC_DOWNLOAD_STATUS, status, 128);
                                   return std::wstring(status) == L"Refused: the installer's address is not https.";
                                 },
                                 [](HWND h) {
                                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
                                   uitest::SaveScreenshot(h, L"update-download-refused");
                                   return true;
                                 },
                                 uitest::ClickButton(IDCANCEL)},
                                &done);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(done);
  EXPECT_TRUE(download.GetFilePath().IsEmpty());
  EXPECT_EQ(GetFileAttributesW(GetUpdaterFolder() + L"QndPDF_Setup.exe"), INVALID_FILE_ATTRIBUTES);
  // Nothing reached the server.
  EXPECT_EQ(webtest::Report()["requests"].size(), 0u);
}

// The program ends without the C run time's exit-time clean-up: under Wine, the thread library's
// key deletion there sometimes waited for ever on its lock after every test had passed.
int main(int argc, char** argv) {
  // Unbuffered, so that a run stopped by its time limit shows how far it got.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  ::ExitProcess(static_cast<UINT>(result));
}
