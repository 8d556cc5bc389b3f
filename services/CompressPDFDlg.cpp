/*
 * Compresses one PDF, or a batch of PDFs, into copies through the compression library on a worker
 * thread, while a dialog shows progress and then the outcome. The dialog builds a CompressJob,
 * names every output, and hands the job to the worker through a shared_ptr. The worker holds a
 * process-wide lock while inside the library, routes progress through a global job pointer, and
 * asks the dialog for passwords by sending it messages. The job's window handle is guarded by its
 * mutex and cleared when the window is destroyed, so a worker that outlives its dialog posts and
 * asks into nothing. Results return in each item's outcome, which the dialog reads once the done
 * message arrives.
 */
#include "services/CompressPDFDlg.h"

#include <shlobj.h>

#include <atomic>
#include <mutex>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CArray.h"
#include "classlib/CWinThread.h"
#include "classlib/MessageMap.h"
#include "densor/compressor/densor.h"
#include "resources/resource.h"
#include "services/DensorBinding.h"
#include "services/ShellLaunch.h"
#include "services/TextConvert.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

// What became of one input.
enum CompressOutcome {
  // Items the worker never reaches keep this value.
  kPending,
  kCompressed,
  kNoPassword,    // encrypted, and no correct password was given
  kCannotOpen,    // not a PDF the library reads
  kWriteFailed,   // the library could not write the copy
  kCancelled,
};

struct CompressItem {
  CString input;
  CString output;
  // Holds a CompressOutcome; only the worker writes it, and the dialog reads it after the done
  // message.
  int outcome = kPending;
  // OnAskPassword writes this while the worker is blocked in Ask, and the worker reads it after
  // Ask returns.
  CStringA password;  // UTF-8; asked for when the file needs one
};

// The work of one dialog, shared by the dialog and its worker: the worker may outlive a
// cancelled dialog, and then finds the window gone.
struct CompressJob {
  // Filled and named before the worker starts; afterwards the worker updates outcomes.
  std::vector<CompressItem> items;
  bool batch = false;
  // Set by the worker when the library cannot be loaded; ShowResult then reports failure instead
  // of outcomes.
  bool libraryMissing = false;
  // Empty for a single file.
  CString folderToRemove;  // a dated folder made for this batch, removed when it stays empty
  // The library's return value for the last file compressed; the dialog copies it on the done
  // message.
  std::atomic<int> lastResult{0};
  // Set by the dialog on cancel, or on destruction while working; the worker checks it between
  // files and after each library call.
  std::atomic<bool> cancel{false};
  // Guards only the dialog handle.
  std::mutex lock;
  HWND dialog = nullptr;

  HWND Dialog() {
    std::lock_guard<std::mutex> guard(lock);
    return dialog;
  }
  // The lock is held while posting, so OnDestroy, which takes the same lock, cannot clear the
  // handle between the check and the post.
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    std::lock_guard<std::mutex> guard(lock);
    if (dialog != nullptr) ::PostMessageW(dialog, message, wParam, lParam);
  }
  // A question to the interface thread; 0 when the dialog is gone.
  LRESULT Ask(UINT message, WPARAM wParam) {
    // The handle is copied and the lock released before SendMessageW, which blocks until the
    // interface thread answers; holding the lock would stall that thread if it reached OnDestroy.
    HWND h = Dialog();
    return h != nullptr ? ::SendMessageW(h, message, wParam, 0) : 0;
  }
};

namespace {

// One job at a time inside the library: it keeps process-wide state and serves one thread.
std::mutex g_libraryLock;
// The job inside the library, whose dialog receives its progress.
std::atomic<CompressJob*> g_progressJob{nullptr};
// Workers still running, cancelled dialogs' included.
std::atomic<int> g_workers{0};

// The callback receives no context, so the job is found through the global pointer; when no job is
// inside the library, nothing is posted.
void DENSOR_CALL OnCompressProgress(int percent) {
  if (CompressJob* job = g_progressJob.load()) job->Post(WM_QND_COMPRESS_PROGRESS, static_cast<WPARAM>(percent));
}

bool SamePath(const CString& a, const CString& b) {
  wchar_t fa[MAX_PATH] = {}, fb[MAX_PATH] = {};
  // When either path cannot be expanded to a full path, the raw strings are compared without
  // regard to case.
  if (::GetFullPathNameW(a, MAX_PATH, fa, nullptr) == 0 || ::GetFullPathNameW(b, MAX_PATH, fb, nullptr) == 0)
    return a.CompareNoCase(b) == 0;
  return ::lstrcmpiW(fa, fb) == 0;
}

bool Exists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The name with "_<n>" before its extension.
CString Numbered(const CString& name, int n) {
  // For example, "a.pdf" with 2 gives "a_2.pdf"; with no dot, or a dot only at the start, the
  // suffix goes at the end.
  int dot = name.ReverseFind(L'.');
  CString suffix;
  suffix.Format(L"_%d", n);
  if (dot <= 0) return name + suffix;
  return name.Left(dot) + suffix + name.Mid(dot);
}

// Without a backslash, ReverseFind gives -1 and the whole path is returned.
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind(L'\\') + 1); }

// Names the outputs: the rule's names, except that an output never is its own input, nor the
// output of an earlier file of the same batch.
void NameOutputs(std::vector<CompressItem>& items, const CString& folder) {
  for (size_t i = 0; i < items.size(); ++i) {
    CString name = CompressedFileName(items[i].input);
    CString output = folder + L"\\" + name;
    // The names coincide when the rule leaves the name unchanged, as for an input without an
    // extension that already sits in the folder; "_Compressed" is then appended.
    if (SamePath(output, items[i].input)) {
      name += L"_Compressed";
      output = folder + L"\\" + name;
    }
    // Numbering starts at 2. For example, two batch inputs both named "a.pdf" give
    // "a_Compressed.pdf" and "a_Compressed_2.pdf".
    for (int n = 2;; ++n) {
      bool taken = SamePath(output, items[i].input);
      for (size_t j = 0; j < i && !taken; ++j) taken = SamePath(output, items[j].output);
      if (!taken) break;
      output = folder + L"\\" + Numbered(name, n);
    }
    items[i].output = output;
  }
}

// Compresses one opened file into its output, through a name of our own in the same folder: the
// output appears only when the copy is whole and the job was not cancelled meanwhile.
int CompressOpened(CompressJob& job, CompressItem& item, void* handle) {
  // GetTempFileNameW creates a uniquely named empty file in the output's folder, so the final move
  // stays within one volume.
  CString folder = item.output.Left(item.output.ReverseFind(L'\\'));
  wchar_t temp[MAX_PATH] = {};
  if (::GetTempFileNameW(folder, L"cmp", 0, temp) == 0) return kWriteFailed;
  CString improc = ProgramFolderPath() + L"improc.api";
  // A result of 1 is success, as the check at 574 shows; progress reaches the dialog through
  // OnCompressProgress.
  int result = ZQSHRINK_DoOptimze(handle, improc, temp, &OnCompressProgress);
  job.lastResult = result;
  // Cancel is checked only after the call returns, because the library runs to completion; the
  // temporary copy is dropped.
  if (job.cancel) {
    ::DeleteFileW(temp);
    return kCancelled;
  }
  // MOVEFILE_REPLACE_EXISTING overwrites any existing file at the output path.
  if (result != 1 || !::MoveFileExW(temp, item.output, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temp);
    return kWriteFailed;
  }
  return kCompressed;
}

// Runs only under g_libraryLock; the environment set up by InitEnv is freed by FreeEnv after the
// last file.
void RunJob(CompressJob& job) {
  ZQSHRINK_InitEnv();
  int n = static_cast<int>(job.items.size());
  // Cancel is checked before each file, so files after a cancel keep kPending.
  for (int i = 0; i < n && !job.cancel; ++i) {
    CompressItem& item = job.items[static_cast<size_t>(i)];
    bool needsPassword = ZQSHRINK_NeedDocPassword(item.input) == 1;
    // A stored password is offered only when the file needs one; otherwise null is passed.
    void* handle = ZQSHRINK_OpenDocument(item.input, needsPassword && !item.password.IsEmpty()
                                                         ? static_cast<const char*>(item.password)
                                                         : nullptr);
    if (handle == nullptr && needsPassword && !job.cancel) {
      // The password the caller had does not open it (or there was none): the user is asked once.
      if (job.Ask(WM_QND_COMPRESS_ASK_PASSWORD, static_cast<WPARAM>(i)) == IDOK) {
        handle = ZQSHRINK_OpenDocument(item.input, item.password);
        // A wrong password is reported once, with no second prompt.
        if (handle == nullptr && !job.cancel) job.Ask(WM_QND_COMPRESS_WRONG_PASSWORD, static_cast<WPARAM>(i));
      }
    }
    if (handle == nullptr) {
      // Without a handle, cancel takes precedence, then a needed password, then the file being
      // unreadable.
      item.outcome = job.cancel ? kCancelled : (needsPassword ? kNoPassword : kCannotOpen);
      continue;
    }
    // In a batch, each file resets the bar to 0 and updates the counter, for example "(2/5)" for
    // the second of five files.
    if (job.batch) {
      job.Post(WM_QND_COMPRESS_PROGRESS, 0);
      job.Post(WM_QND_COMPRESS_COUNTER, static_cast<WPARAM>(i + 1), static_cast<LPARAM>(n));
    }
    item.outcome = CompressOpened(job, item, handle);
    // The document is closed whatever the compression outcome.
    QSHRINK_CloseDocument(handle);
  }
  ZQSHRINK_FreeEnv();
}

}  // namespace

// ---- output names ------------------------------------------------------------------------------------

CString CompressOutputFolder() {
  // Returns an empty string when the Documents folder cannot be found; the result keeps its
  // trailing backslash.
  wchar_t documents[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) return CString();
  CString folder = CString(documents) + L"\\Quandor Compressed\\";
  if (!Exists(folder)) ::CreateDirectoryW(folder, nullptr);
  return folder;
}

CString CompressedFileName(const CString& inputPath) {
  // For example, "C:\d\a.pdf" gives "a_Compressed.pdf"; a name without a dot stays as it is, and a
  // path with no backslash, or with one only at index 0, gives "Compressed.pdf".
  int slash = inputPath.ReverseFind(L'\\');
  if (slash <= 0) return L"Compressed.pdf";
  CString name = inputPath.Mid(slash + 1);
  int dot = name.ReverseFind(L'.');
  if (dot > 0) name.Insert(dot, L"_Compressed");
  return name;
}

CString MakeDatedFolder(const CString& outputFolder, const SYSTEMTIME& date) {
  CString base = outputFolder;
  // One trailing backslash is removed so that the format does not double it.
  if (!base.IsEmpty() && base[base.GetLength() - 1] == L'\\') base.Truncate(base.GetLength() - 1);
  CString candidate;
  // Year, month and day are written unpadded and run together.
  candidate.Format(L"%s\\%d%d%d", base.GetString(), date.wYear, date.wMonth, date.wDay);
  // Suffixes accumulate: the second retry tests "<date>_1_2". After 499 tries the last candidate
  // is used whether or not it exists.
  for (int tries = 1; tries < 500 && Exists(candidate); ++tries) candidate.AppendFormat(L"_%d", tries);
  if (!Exists(candidate)) ::CreateDirectoryW(candidate, nullptr);
  return candidate;
}

// ---- the dialog --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCompressPDFDlg, CDialogEx)
  ON_MESSAGE(WM_QND_COMPRESS_DONE, &CCompressPDFDlg::OnCompressDone)
  ON_MESSAGE(WM_QND_COMPRESS_PROGRESS, &CCompressPDFDlg::OnProgressMessage)
  ON_MESSAGE(WM_QND_COMPRESS_COUNTER, &CCompressPDFDlg::OnCounterMessage)
  ON_MESSAGE(WM_QND_COMPRESS_ASK_PASSWORD, &CCompressPDFDlg::OnAskPassword)
  ON_MESSAGE(WM_QND_COMPRESS_WRONG_PASSWORD, &CCompressPDFDlg::OnWrongPassword)
  ON_BN_CLICKED(IDC_COMPRESS_OPEN, &CCompressPDFDlg::OnOpenOutput)
  ON_CONTROL(STN_CLICKED, IDC_COMPRESS_PATH, &CCompressPDFDlg::OnPathClicked)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CCompressPDFDlg::CCompressPDFDlg(CWnd* pParent) : CDialogEx(IDD_COMPRESS_PDF, pParent) {}

CCompressPDFDlg::~CCompressPDFDlg() = default;

void CCompressPDFDlg::SetInputFiles(const std::vector<CString>& paths) {
  // One path selects single mode, several select batch mode, and an empty list changes nothing.
  if (paths.size() == 1) {
    m_bBatch = 0;
    m_strInputPath = paths[0];
  } else if (paths.size() > 1) {
    m_bBatch = 1;
    m_inputs = paths;
  }
}

void CCompressPDFDlg::SetInputFiles(const CArray<CString, const CString&>& paths) {
  std::vector<CString> list;
  for (int i = 0; i < paths.GetSize(); ++i) list.push_back(paths[i]);
  SetInputFiles(list);
}

BOOL CCompressPDFDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // With no input set, the dialog opens without a job or a worker.
  if (!m_bBatch && m_strInputPath.IsEmpty()) return TRUE;
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  if (icon != nullptr) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  TranslateDialog("Quandor", this, IDD_COMPRESS_PDF);
  m_pathDisplay.SubclassDlgItem(IDC_COMPRESS_PATH, this);

  m_job = std::make_shared<CompressJob>();
  m_job->batch = m_bBatch != 0;
  // Set before the thread starts, so this write needs no lock.
  m_job->dialog = m_hWnd;
  CString folder = CompressOutputFolder();
  // The trailing backslash is dropped because NameOutputs and MakeDatedFolder add their own
  // separator.
  if (!folder.IsEmpty()) folder.Truncate(folder.GetLength() - 1);
  if (m_bBatch) {
    SYSTEMTIME today;
    ::GetLocalTime(&today);
    m_strOutput = MakeDatedFolder(folder, today);
    m_job->folderToRemove = m_strOutput;
    for (const CString& input : m_inputs) m_job->items.push_back(CompressItem{input, CString(), kPending, CStringA()});
    NameOutputs(m_job->items, m_strOutput);
  } else {
    // In single mode the caller's password is tried on the first open.
    m_job->items.push_back(CompressItem{m_strInputPath, CString(), kPending, m_strPassword});
    NameOutputs(m_job->items, folder);
    m_strOutput = m_job->items[0].output;
  }

  SetState(1);
  ::SendDlgItemMessageW(m_hWnd, IDC_EXCHANGE_PROGRESS, PBM_SETRANGE32, 0, 100);
  ::SendDlgItemMessageW(m_hWnd, IDC_EXCHANGE_PROGRESS, PBM_SETPOS, 1, 0);
  // The count rises before the thread starts, so WaitForWorkers cannot see zero before the worker
  // runs. If the thread fails, the count is undone and the done message still moves the dialog to
  // its result state.
  ++g_workers;
  // A heap copy of the shared_ptr is passed as the raw parameter; the worker takes it over, which
  // keeps the job alive after the dialog is gone.
  m_pWorker = AfxBeginThread(&CCompressPDFDlg::CompressWorker, new std::shared_ptr<CompressJob>(m_job));
  if (m_pWorker == nullptr) {
    --g_workers;
    PostMessage(WM_QND_COMPRESS_DONE);
  }
  return TRUE;
}

UINT CCompressPDFDlg::CompressWorker(LPVOID pParam) {
  std::shared_ptr<CompressJob> job = *static_cast<std::shared_ptr<CompressJob>*>(pParam);
  delete static_cast<std::shared_ptr<CompressJob>*>(pParam);
  {
    // Only one job is inside the library at a time; a second dialog's worker waits here.
    std::lock_guard<std::mutex> inside(g_libraryLock);
    if (job->cancel) {
      // Cancelled while another job held the library: nothing was started.
    } else if (!LoadCompressionLibrary()) {
      job->libraryMissing = true;
    } else {
      // The pointer is set only while the lock is held, so progress always goes to the job in the
      // library.
      g_progressJob = job.get();
      RunJob(*job);
      g_progressJob = nullptr;
    }
  }
  if (job->cancel && !job->folderToRemove.IsEmpty()) ::RemoveDirectoryW(job->folderToRemove);  // only when empty
  // Posted after the library work; it is dropped if the dialog is gone.
  job->Post(WM_QND_COMPRESS_DONE);
  --g_workers;
  return 0;
}

// Returns true once no worker remains and false after the timeout. It pumps messages meanwhile, so
// workers' sent questions are answered. The unsigned tick subtraction stays correct across
// wraparound.
bool CCompressPDFDlg::WaitForWorkers(DWORD timeoutMs) {
  DWORD start = ::GetTickCount();
  while (g_workers > 0) {
    if (::GetTickCount() - start > timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    // A bounded batch: a fast timer (hover tracking) can keep the queue from ever being empty.
    MSG msg;
    for (int n = 0; n < 64 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

void CCompressPDFDlg::SetProgress(int percent) {
  HWND bar = ::GetDlgItem(m_hWnd, IDC_EXCHANGE_PROGRESS);
  int position = static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
  int upper = static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  // A positive percent not above the current position is ignored unless the bar is full, so
  // progress never moves backward. For example, at 40 a report of 30 is skipped, while 0 always
  // resets the bar.
  if (percent > 0 && position >= percent && position < upper) return;
  ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  CString text;
  text.Format(L"%d", percent);
  text += L"%";
  ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_PERCENT, text);
}

// State 1 shows the working controls; any other state shows the result controls, and the counter
// appears only while a batch is working.
void CCompressPDFDlg::SetState(int state) {
  m_nState = state;
  int working = state == 1 ? SW_SHOW : SW_HIDE;
  int done = state == 1 ? SW_HIDE : SW_SHOW;
  for (int id : {IDC_EXCHANGE_PROGRESS, IDC_COMPRESS_PERCENT, IDCANCEL}) ::ShowWindow(::GetDlgItem(m_hWnd, id), working);
  for (int id : {IDC_COMPRESS_SUCCESS_PICTURE, IDC_COMPRESS_RESULT, IDC_COMPRESS_FOLDER_PICTURE, IDC_COMPRESS_PATH,
                 IDC_COMPRESS_OPEN})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), done);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_COUNTER), state == 1 && m_bBatch ? SW_SHOW : SW_HIDE);
}

LRESULT CCompressPDFDlg::OnProgressMessage(WPARAM wParam, LPARAM) {
  // Progress arriving after the result state is ignored.
  if (m_nState == 1) SetProgress(static_cast<int>(wParam));
  return 0;
}

LRESULT CCompressPDFDlg::OnCounterMessage(WPARAM wParam, LPARAM lParam) {
  CString text;
  text.Format(L"(%d/%d)", static_cast<int>(wParam), static_cast<int>(lParam));
  ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_COUNTER, text);
  return 0;
}

LRESULT CCompressPDFDlg::OnAskPassword(WPARAM wParam, LPARAM) {
  // A bad index, missing services or a declined prompt all answer IDCANCEL, which the worker
  // treats as no password.
  if (!m_job || wParam >= m_job->items.size()) return IDCANCEL;
  CompressItem& item = m_job->items[wParam];
  IQndEdt_AppServices* hub = QndGetAppServices();
  CString password;
  if (hub == nullptr || !hub->AskOpenPassword(FileNameOf(item.input), this, password)) return IDCANCEL;
  item.password = WideToUtf8(password);
  return IDOK;
}

LRESULT CCompressPDFDlg::OnWrongPassword(WPARAM wParam, LPARAM) {
  if (!m_job || wParam >= m_job->items.size()) return 0;
  CString text;
  text.Format(GetLangString("Quandor", IDS_COMPRESS_WRONG_PASSWORD), FileNameOf(m_job->items[wParam].input).GetString());
  MessageBox(text, GetLangString("Quandor", IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
  return 0;
}

LRESULT CCompressPDFDlg::OnCompressDone(WPARAM, LPARAM) {
  // The two picture controls are hidden because OnPaint draws their images in those rectangles.
  SetState(2);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_SUCCESS_PICTURE), SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_FOLDER_PICTURE), SW_HIDE);
  m_pWorker = nullptr;
  if (m_job) m_nLastResult = m_job->lastResult;
  ShowResult();
  Invalidate();
  return 0;
}

void CCompressPDFDlg::ShowResult() {
  int total = m_job ? static_cast<int>(m_job->items.size()) : 0;
  m_nSucceeded = 0;
  CString leftOut;
  for (int i = 0; i < total; ++i) {
    const CompressItem& item = m_job->items[static_cast<size_t>(i)];
    if (item.outcome == kCompressed) {
      ++m_nSucceeded;
      continue;
    }
    // Every outcome other than no password or cannot open, including pending and cancelled, is
    // reported with the write-failure reason.
    UINT reason = item.outcome == kNoPassword ? IDS_COMPRESS_REASON_PASSWORD
                                              : (item.outcome == kCannotOpen ? IDS_COMPRESS_REASON_OPEN
                                                                             : IDS_COMPRESS_REASON_WRITE);
    leftOut += item.input + L" (" + GetLangString("Quandor", reason) + L")\n";
  }
  CString title = GetLangString("Quandor", IDR_MAINFRAME);
  if (m_job && m_job->libraryMissing) {
    ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_RESULT, GetLangString("Quandor", m_bBatch ? IDS_COMPRESS_NONE : IDS_COMPRESS_FAILED));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_OPEN), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_PATH), SW_HIDE);
    MessageBox(GetLangString("Quandor", IDS_COMPRESS_NO_LIBRARY), title, MB_OK | MB_ICONERROR);
    // -1 disables OnOpenOutput, OnPathClicked and the painted pictures.
    m_nSucceeded = -1;
    return;
  }
  if (m_nSucceeded == 0) {
    // Nothing to show in Explorer or to open.
    ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_RESULT, GetLangString("Quandor", m_bBatch ? IDS_COMPRESS_NONE : IDS_COMPRESS_FAILED));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_OPEN), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_COMPRESS_PATH), SW_HIDE);
    // RemoveDirectoryW removes the batch folder only if it is empty.
    if (m_job && !m_job->folderToRemove.IsEmpty()) ::RemoveDirectoryW(m_job->folderToRemove);
  } else {
    // When every file succeeded, the result control keeps its own text.
    if (m_nSucceeded < total) {
      CString text;
      text.Format(GetLangString("Quandor", IDS_COMPRESS_PARTLY), m_nSucceeded, total);
      ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_RESULT, text);
    }
    m_pathDisplay.SetWindowText(m_strOutput);
    if (m_bBatch) {
      ::SetDlgItemTextW(m_hWnd, IDC_COMPRESS_OPEN, GetLangString("Quandor", IDS_OPEN_FOLDER));
      // The output is shown in Explorer at once as well as offered through the open button.
      ShowFolderInExplorer(m_strOutput);
    } else {
      ShowFileInExplorer(m_strOutput);
    }
  }
  if (!leftOut.IsEmpty()) {
    CString text;
    text.Format(GetLangString("Quandor", IDS_COMPRESS_LEFT_OUT), leftOut.GetString());
    MessageBox(text, title, MB_OK | MB_ICONWARNING);
  }
}

void CCompressPDFDlg::OnOpenOutput() {
  // Acts only in the result state with at least one copy made; a batch shows its folder, a single
  // copy is opened in the program, and the dialog closes either way.
  if (m_nState != 2 || m_nSucceeded <= 0) return;
  if (m_bBatch) {
    ShowFolderInExplorer(m_strOutput);
  } else if (IQndEdt_AppServices* hub = QndGetAppServices()) {
    hub->OpenDocumentFile(m_strOutput);
  }
  EndDialog(IDOK);
}

void CCompressPDFDlg::OnPathClicked() {
  if (m_nState != 2 || m_strOutput.IsEmpty() || m_nSucceeded <= 0) return;
  if (m_bBatch) {
    ShowFolderInExplorer(m_strOutput);
  } else {
    ShowFileInExplorer(m_strOutput);
  }
}

void CCompressPDFDlg::OnCancel() {
  // The library cannot be interrupted: the worker finishes the file it is in, drops that copy and
  // stops; the dialog goes at once.
  if (m_job) m_job->cancel = true;
  EndDialog(IDCANCEL);
}

// Clearing the handle under the lock stops any further Post or Ask from reaching this window.
// Setting cancel covers a window destroyed while working without passing through OnCancel.
void CCompressPDFDlg::OnDestroy() {
  if (m_job) {
    std::lock_guard<std::mutex> guard(m_job->lock);
    m_job->dialog = nullptr;
    if (m_nState == 1) m_job->cancel = true;
  }
  m_pWorker = nullptr;
  m_brush.DeleteObject();
  CDialogEx::OnDestroy();
}

// Skipped because OnPaint fills the whole client area itself.
BOOL CCompressPDFDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCompressPDFDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC target = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  {
    // The off-screen bitmap is at least 1×1 so that a zero-sized client area still works.
    CMemoryDC memory(target, client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1);
    ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (m_nState == 2 && m_nSucceeded > 0) {
      CString skins = CSkinImageCache::Instance()->GetSkinFolder();
      struct {
        int id;
        const wchar_t* picture;
      } pictures[] = {{IDC_COMPRESS_SUCCESS_PICTURE, L"CompressPDF\\successIcon.png"},
                      {IDC_COMPRESS_FOLDER_PICTURE, L"CompressPDF\\cmps_folder.png"}};
      for (const auto& p : pictures) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(m_hWnd, p.id), &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        DrawImageFitted(skins + p.picture, r, memory, false);
      }
    }
    memory.CopyTo(target);
  }
  ::EndPaint(m_hWnd, &ps);
}

HBRUSH CCompressPDFDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  // Created once and deleted in OnDestroy; every control gets a white background.
  if (m_brush.m_hObject == nullptr) m_brush.CreateSolidBrush(RGB(255, 255, 255));
  pDC->SetBkColor(RGB(255, 255, 255));
  return static_cast<HBRUSH>(m_brush.m_hObject);
}
