// The home page's tile commands: edit, create, combine, split, the online conversion to Word, and
// compress through the compression dialog.
#include <memory>

#include "app/HomePageWnd.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "classlib/CWinThread.h"
#include "document/IQndEdt_Document.h"
#include "app/CreatePDFOutPutDlg.h"
#include "pages/SplitPdf.h"
#include "resources/resource.h"
#include "services/CompressPDFDlg.h"
#include "services/ConversionClient.h"
#include "services/HttpClient.h"
#include "services/ShellLaunch.h"
#include "services/TextConvert.h"
#include "services/WebSettings.h"
#include "ui/AddFilesDlg.h"
#include "ui/ProgressWnd.h"

#include <shlobj.h>

namespace {

const UINT_PTR kPollTimer = 1;
// The fixed text of a failed conversion (not translated).
const wchar_t kConvertFailed[] = L"Sorry, Quandor occured some errors! Converting failed.";

// The phase text followed by "(file/count)".
CString ProgressLine(UINT textId, int number, int count) {
  // For a phase text T on file 2 of 5, this gives "T(2/5)", with no space before the bracket.
  CString line;
  line.Format(L"%s(%d/%d)", static_cast<LPCWSTR>(GetLangString("Quandor", textId)), number, count);
  return line;
}

// Passwords go to the split calls as UTF-8 bytes; OnSplitPdf passes nullptr in place of an empty
// result.
CStringA PasswordBytes(const CString& password) { return WideToUtf8(password); }

struct UploadTask {
  std::shared_ptr<CConversionLink> link;
  CString url, path, password;
};

struct DownloadTask {
  std::shared_ptr<CConversionLink> link;
  CString url, path;
};

// Runs on a worker thread and owns the task it is handed. It uploads one file with the machine's
// identifier and any password, then stores the result code and body on the shared link under its
// lock. It posts WM_HOME_UPLOADED, and OnUploaded reads those fields on the window's thread.
// Because the shared_ptr in the task holds the link, the link stays alive while this thread runs,
// even after the window has ended the run.
UINT ConvertUploadThread(LPVOID pParam) {
  std::unique_ptr<UploadTask> task(static_cast<UploadTask*>(pParam));
  CConversionLink& link = *task->link;
  CWebFieldList names, values;
  names.Add(L"identifier");
  values.Add(GetMacAddress());
  // The open password the user gave for this file, and nothing when it has none.
  if (!task->password.IsEmpty()) {
    names.Add(L"password");
    values.Add(task->password);
  }
  CConversionProgress progress(task->link.get());
  CStringA body;
  // This call blocks the worker until the upload finishes or fails; progress reports go through
  // the link rather than touching the window.
  int result = HttpUploadFile(task->url, task->path, names, values, body, &progress);
  {
    std::lock_guard<std::mutex> hold(link.m_lock);
    link.m_nResult = result;
    link.m_body = body;
  }
  link.Post(WM_HOME_UPLOADED);
  return 0;
}

// A cancelled link skips the request and reports 0. OnConvertStep treats only a wParam of 1 as
// success, so 0 counts as this file failing.
UINT ConvertDownloadThread(LPVOID pParam) {
  std::unique_ptr<DownloadTask> task(static_cast<DownloadTask*>(pParam));
  CConversionProgress progress(task->link.get());
  int result = task->link->IsCancelled() ? 0 : HttpDownloadFile(task->url, task->path, CString(), &progress);
  task->link->Post(WM_HOME_CONVERT_STEP, static_cast<WPARAM>(result));
  return 0;
}

}  // namespace

// ---- the progress callback ---------------------------------------------------------------------------

CConvertProgress::CConvertProgress() = default;
CConvertProgress::~CConvertProgress() = default;

// Without a progress window the conversion counts as not cancelled.
int CConvertProgress::IsCancelled() { return m_pProgress != nullptr && m_pProgress->IsCancelled() ? 1 : 0; }

void CConvertProgress::SetRange(float low, float high) {
  // The float bounds are cut to whole numbers; for example, 0.0 to 100.0 becomes 0 to 100.
  if (m_pProgress != nullptr) m_pProgress->SetRange(static_cast<int>(low), static_cast<int>(high), 1);
}

int CConvertProgress::SetPos(float percent) {
  // The percent is mapped onto the bar for the current phase (0 upload, 1 waiting, 2 download). A
  // negative result leaves the bar where it is.
  int position = PhaseBarPosition(m_nPhase, static_cast<int>(percent));
  if (position >= 0 && m_pProgress != nullptr) m_pProgress->SetPos(position);
  return 0;
}

int CConvertProgress::GetPos() const { return m_pProgress != nullptr ? m_pProgress->GetPos() : 0; }

// ---- edit, create, combine, split, compress --------------------------------------------------------------

void CHomePageWnd::OnEditPdf() {
  // SendMessage waits for the open command to finish, so the edit tool is chosen only after the
  // file dialog has closed.
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr) return;
  main->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
  // Whether or not a file was opened.
  if (IQndEdt_AppServices* services = QndGetAppServices()) services->SetCurrentToolByName("EditPara", 1);
}

void CHomePageWnd::OnCreatePdf() {
  CAddFilesDlg files(nullptr);
  files.m_strFilter = GetLangString("Quandor", IDS_IMAGE_FILTER);
  files.m_bShowBlank = TRUE;
  // Cancelling either dialog, or choosing no files, ends the command before any progress window
  // opens.
  if (files.DoModal() != IDOK || files.GetFileCount() == 0) return;
  CCreatePDFOutPutDlg output(nullptr);
  if (output.DoModal() != IDOK) return;
  int count = files.GetFileCount();
  // In merge mode, all files go into one combined document; otherwise each file becomes its own
  // PDF.
  if (output.m_bMerge) {
    CArray<CString, const CString&> paths, passwords;
    for (int i = 0; i < count; ++i) {
      paths.Add(files.GetFilePath(i));
      passwords.Add(files.GetFilePassword(i));
    }
    CProgressWnd progress(this, GetLangString("Quandor", IDS_COMBINING), 0, 1, 1);
    progress.SetRange(0, count, 1);
    progress.BeginModal(L"Progress");
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame != nullptr) frame->CombineFiles(paths, passwords, TRUE, &progress, nullptr);
    progress.DestroyWindow();
    return;
  }
  CString folder = output.m_strFolder;
  // The chosen folder gets a trailing backslash so file names can be appended; for example,
  // "C:\Out" becomes "C:\Out\". Same-folder mode passes an empty folder instead.
  if (!output.m_bSameFolder && (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')) folder += L'\\';
  CProgressWnd progress(this, GetLangString("Quandor", IDS_CREATING_PDF), 0, 1, 1);
  progress.SetRange(0, count, 1);
  progress.BeginModal(L"Progress");
  CArray<CString, const CString&> paths;
  for (int i = 0; i < count; ++i) paths.Add(files.GetFilePath(i));
  CreateOnePdfPerFile(paths, output.m_bSameFolder ? CString() : folder, &progress, IDS_CREATING_PDF, false, true);
  // The cancel state is read before DestroyWindow, so a cancelled run shows neither the message
  // nor the folder.
  bool cancelled = progress.IsCancelled() != FALSE;
  progress.DestroyWindow();
  if (cancelled) return;
  if (output.m_bSameFolder) {
    MessageBox(GetLangString("Quandor", IDS_CREATING_FINISHED), nullptr, MB_OK);
  } else {
    ShowFolderInExplorer(folder);
  }
}

void CHomePageWnd::OnCombinePdf() {
  CAddFilesDlg files(nullptr);
  files.m_strFilter = GetLangString("Quandor", IDS_ALL_SUPPORTED_FILTER);
  files.m_bCombine = TRUE;
  if (files.DoModal() != IDOK) return;
  int count = files.GetFileCount();
  if (count == 0) return;
  CArray<CString, const CString&> paths, passwords, failed;
  for (int i = 0; i < count; ++i) {
    paths.Add(files.GetFilePath(i));
    passwords.Add(files.GetFilePassword(i));
  }
  CProgressWnd progress(this, GetLangString("Quandor", IDS_COMBINING), 0, 1, 1);
  progress.SetRange(0, count, 1);
  progress.BeginModal(L"Progress");
  // A cancel combines the files added so far.
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Files that could not be added are collected in failed and reported only after the progress
  // window is gone.
  if (frame != nullptr) frame->CombineFiles(paths, passwords, FALSE, &progress, &failed);
  progress.DestroyWindow();
  if (frame != nullptr) frame->ReportFilesLeftOut(failed);
}

void CHomePageWnd::OnSplitPdf() {
  CAddFilesDlg files(nullptr);
  files.m_strFilter = GetLangString("Quandor", IDS_PDF_FILTER);
  if (files.DoModal() != IDOK) return;
  CSplitPDFDlg split(nullptr);
  if (split.DoModal() != IDOK) return;
  const CSplitOutputDlg& out = split.m_output;
  CProgressWnd progress(this, GetLangString("Quandor", IDS_SPLITTING), 0, 1, 1);
  progress.SetText(L"%s", static_cast<LPCWSTR>(GetLangString("Quandor", IDS_SPLITTING)));
  progress.BeginModal(L"Progress");
  int count = files.GetFileCount();
  CString lastFolder;
  // The progress window's cancel button stops the loop before the next file starts; the current
  // split runs to its end.
  for (int i = 0; i < count && !progress.IsCancelled(); ++i) {
    CString path = files.GetFilePath(i);
    CString base = DisplayNameOf(path);
    // A path with no folder part or no extension gives an empty display name, and that file is
    // skipped.
    if (base.IsEmpty()) continue;
    progress.SetText(L"%s", static_cast<LPCWSTR>(ProgressLine(IDS_SPLITTING, i + 1, count)));
    // A new folder named after the file, beside it or in the chosen folder; numbered when taken.
    CString parent = out.m_bSameFolder ? path.Left(path.ReverseFind(L'\\')) : out.m_strFolder;
    parent.TrimRight(L'\\');
    CString folder = parent + L"\\" + base;
    CString chosen = folder;
    for (int n = 1; n <= 1000 && ::GetFileAttributesW(chosen) != INVALID_FILE_ATTRIBUTES; ++n) {
      chosen.Format(L"%s%d", static_cast<LPCWSTR>(folder), n);
    }
    ::CreateDirectoryW(chosen, nullptr);
    lastFolder = chosen + L"\\";
    CStringA password = PasswordBytes(files.GetFilePassword(i));
    const char* pass = password.IsEmpty() ? nullptr : static_cast<const char*>(password);
    // Mode 0 splits by page count, mode 1 by megabytes per part, and any other mode at the
    // top-level bookmarks.
    switch (split.m_nMode) {
      case 0:
        SplitPdfByPageCount(path, pass, split.m_nPagesPerPart, lastFolder, out.m_bUseLabel, out.m_nNaming == 1,
                            out.m_strLabel, out.m_strSeparator, base, out.m_bOverwrite, &progress);
        break;
      case 1:
        SplitPdfBySize(path, pass, split.m_nMegabytesPerPart, lastFolder, out.m_bUseLabel, out.m_nNaming == 1,
                       out.m_strLabel, out.m_strSeparator, base, out.m_bOverwrite, &progress);
        break;
      default:
        SplitPdfByTopBookmarks(path, pass, out.m_bOverwrite, lastFolder, &progress);
        break;
    }
  }
  bool cancelled = progress.IsCancelled() != FALSE;
  progress.DestroyWindow();
  if (cancelled) return;
  // A chosen folder is opened; one file in place opens the folder made for it; several files in
  // place only get a message, since their folders are scattered.
  if (!out.m_bSameFolder) {
    ShowFolderInExplorer(out.m_strFolder);
  } else if (count == 1) {
    if (!lastFolder.IsEmpty()) ShowFolderInExplorer(lastFolder);
  } else {
    MessageBox(GetLangString("Quandor", IDS_SPLIT_FINISHED) + L" " + GetLangString("Quandor", IDS_SAME_FOLDER_TARGET),
               nullptr, MB_ICONINFORMATION);
  }
}

void CHomePageWnd::OnCompress() {
  // The job list belongs to a conversion while one runs.
  if (m_nConvertKind >= 0 || !ChooseJobFiles()) return;
  CArray<CString, const CString&> paths;
  for (int i = 0; i < m_jobFiles.GetSize(); ++i) paths.Add(m_jobFiles[i]->m_strPath);
  // One file: the dialog compresses it alone; several: a batch into a dated folder.
  CCompressPDFDlg compress(nullptr);
  compress.SetInputFiles(paths);
  compress.DoModal();
}

// ---- the online conversion ---------------------------------------------------------------------------

CString CHomePageWnd::GetConvertFolder() {
  LPITEMIDLIST list = nullptr;
  // This resolves the user's Documents folder; any failure returns an empty string, which
  // StartDownload treats as nowhere to write.
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list)) || list == nullptr) return CString();
  wchar_t documents[512] = {};
  BOOL found = ::SHGetPathFromIDListW(list, documents);
  ::CoTaskMemFree(list);
  if (!found) return CString();
  CString base(documents);
  base.TrimRight(L'\\');  // some systems end the folder with a backslash
  // The result always ends in a backslash so that a name can be appended directly. The folder is
  // created on first use.
  CString folder = base + L"\\Quandor Convert\\";
  if (::GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES && !::CreateDirectoryW(folder, nullptr)) return CString();
  return folder;
}

void CHomePageWnd::ClearJobFiles() {
  // The window owns the job items, so each one is deleted before the array is emptied.
  for (int i = 0; i < m_jobFiles.GetSize(); ++i) delete m_jobFiles[i];
  m_jobFiles.RemoveAll();
}

bool CHomePageWnd::ChooseJobFiles() {
  // Each choice starts a fresh list at the first file, even if the dialog is then cancelled.
  ClearJobFiles();
  m_nCurrentFile = 0;
  CAddFilesDlg files(nullptr);
  files.m_strFilter = GetLangString("Quandor", IDS_PDF_FILTER);
  if (files.DoModal() != IDOK) return false;
  files.GetFiles(m_jobFiles);
  // This is false when the dialog was cancelled or no file was chosen.
  return m_jobFiles.GetSize() > 0;
}

void CHomePageWnd::OnPdfToWord() {
  if (m_nConvertKind >= 0) return;  // a run is under way
  // The documents (and their passwords) never go to an address that is not https.
  if (!IsSecureWebAddress(WebServiceBase())) {
    MessageBox(InsecureAddressText(WebServiceBase()), nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  if (!ChooseJobFiles()) return;
  // A non-negative m_nConvertKind marks a run in progress; it blocks a second run and compression
  // until EndConversion sets it back to -1.
  m_nConvertKind = kConversionToWord;
  m_strOutputPath.Empty();
  // The progress window is created only once per run, and EndConversion hands it over for
  // deletion.
  if (m_pProgress == nullptr) {
    m_strProgressText = GetLangString("Quandor", IDS_HOME_CONVERTING);
    m_pProgress = new CProgressWnd(this, m_strProgressText, 0, 1, 1);
    m_pProgress->SetRange(0, 100, 1);
    m_pProgress->SetText(L"%s", static_cast<LPCWSTR>(m_strProgressText));
    m_pProgress->BeginModal(L"Progress");
  }
  m_progress.m_pProgress = m_pProgress;
  // Each run gets a new link. The handlers ignore messages whose lParam is not this link's serial,
  // so late posts from an earlier run's workers are dropped.
  m_link = std::make_shared<CConversionLink>(m_hWnd, WM_HOME_PROGRESS);
  StartUpload();
}

void CHomePageWnd::StartUpload() {
  // Once past the last file, or after the progress window has gone, the run ends without another
  // upload.
  if (m_nCurrentFile >= m_jobFiles.GetSize() || m_pProgress == nullptr) return EndConversion();
  const CAddFileItem* file = m_jobFiles[m_nCurrentFile];
  m_pProgress->SetText(L"%s", static_cast<LPCWSTR>(ProgressLine(IDS_HOME_CONVERTING, m_nCurrentFile + 1,
                                                                m_jobFiles.GetSize())));
  m_pProgress->SetRange(0, 100, 1);
  m_pProgress->SetPos(0);
  // Phase 0 is the upload, and both the window-side progress and the link must agree on it for
  // worker reports to reach the bar.
  m_progress.m_nPhase = 0;
  m_link->m_nPhase = 0;
  auto* task = new UploadTask{m_link, ConversionUploadUrl(m_nConvertKind), file->m_strPath, file->m_strPassword};
  m_pUploadThread = AfxBeginThread(&ConvertUploadThread, task);
  // If the thread could not start, the task was never taken over, so it is freed here and the run
  // fails.
  if (m_pUploadThread == nullptr) {
    delete task;
    FailConversion();
  }
}

LRESULT CHomePageWnd::OnUploaded(WPARAM, LPARAM lParam) {
  // Stale serials, or a run that has already ended, are ignored.
  if (!m_link || lParam != m_link->Serial() || m_nConvertKind < 0) return 0;
  m_pUploadThread = nullptr;
  CUploadAnswer answer;
  {
    // The worker wrote these fields under the same lock.
    std::lock_guard<std::mutex> hold(m_link->m_lock);
    answer = ReadUploadAnswer(m_link->m_nResult, m_link->m_body);
  }
  // A cancel made during the upload wins over any answer.
  if (m_progress.IsCancelled()) return OnConvertCancel(0, 0);
  if (answer.outcome != CUploadAnswer::kAccepted) {
    // Refused, failed, unreadable or without a job: the run ends with a message instead of
    // waiting for a job that will never come.
    if (answer.outcome == CUploadAnswer::kFailed) m_strOutputPath.Empty();
    FailConversion();
    return 0;
  }
  m_progress.m_nPhase = 1;
  m_link->m_nPhase = 1;
  m_strJobKey = answer.jobKey;
  // The timer belongs to this window's thread: started from the worker it would never fire.
  m_dwWaitStart = ::GetTickCount();
  // If SetTimer fails, m_bPolling stays false and no poll ever runs.
  m_bPolling = SetTimer(kPollTimer, static_cast<UINT>(ConversionPollInterval())) != 0;
  return 0;
}

void CHomePageWnd::StopPolling() {
  // KillTimer needs a live window; the flag is cleared either way so that any later poll returns
  // at once.
  if (m_bPolling && m_hWnd != nullptr) KillTimer(kPollTimer);
  m_bPolling = false;
}

void CHomePageWnd::OnTimer(UINT_PTR nIDEvent) {
  // Other timer ids go to the base class.
  if (nIDEvent != kPollTimer) return CWnd::OnTimer(nIDEvent);
  PollConversion();
}

void CHomePageWnd::PollConversion() {
  if (!m_bPolling) return;
  if (m_progress.IsCancelled()) {
    StopPolling();
    return EndConversion();
  }
  // The unsigned subtraction keeps the elapsed time right when the tick counter wraps. Once the
  // wait limit since OnUploaded is passed, the run fails.
  if (::GetTickCount() - m_dwWaitStart > static_cast<DWORD>(ConversionWaitLimit())) return FailConversion();
  // No second poll while this one waits for its answer.
  KillTimer(kPollTimer);
  CStringA body;
  // This request runs on the window's thread. The flag is checked again afterwards because
  // StopPolling may have cleared it while the request was under way, and then the run is already
  // over.
  int result = HttpGetJson(ConversionPollUrl(m_strJobKey), CString(), body, &m_progress);
  if (!m_bPolling) return;
  CPollAnswer answer = ReadPollAnswer(result, body, m_strJobKey);
  switch (answer.outcome) {
    case CPollAnswer::kFinished:
      StopPolling();
      m_progress.m_nPhase = 2;
      m_link->m_nPhase = 2;
      if (m_progress.IsCancelled()) return EndConversion();
      m_strJobKey = answer.downloadKey;
      // The bar is moved to 70 before phase 2 starts, the same ceiling the waiting steps stop at.
      m_progress.SetPos(70.0f);
      StartDownload();
      return;
    case CPollAnswer::kPending:
      // Each pending answer moves the bar forward by 1.5, but not past 70.
      if (m_progress.GetPos() < 70) m_progress.SetPos(static_cast<float>(m_progress.GetPos()) + 1.5f);
      break;
    case CPollAnswer::kStopped:
    case CPollAnswer::kFailed:
      return FailConversion();
    case CPollAnswer::kUnreadable:
      break;  // asked again at the next tick
  }
  if (m_progress.IsCancelled()) {
    StopPolling();
    return EndConversion();
  }
  // The timer is restarted only after this poll's answer, so polls never overlap.
  SetTimer(kPollTimer, static_cast<UINT>(ConversionPollInterval()));
}

void CHomePageWnd::StartDownload() {
  if (m_pProgress == nullptr) return;
  m_pProgress->SetText(L"%s", static_cast<LPCWSTR>(ProgressLine(IDS_HOME_CONVERTING, m_nCurrentFile + 1,
                                                                m_jobFiles.GetSize())));
  m_pProgress->SetRange(0, 100, 1);
  m_pProgress->SetPos(0);
  m_strOutputPath.Empty();
  // This download belongs to the same file the upload took, m_jobFiles[m_nCurrentFile].
  CString source = m_jobFiles[m_nCurrentFile]->m_strPath;
  CString base = DisplayNameOf(source);
  CString folder = GetConvertFolder();
  if (base.IsEmpty() || folder.IsEmpty()) {
    // Nowhere to put the result: the file is skipped.
    PostMessage(WM_HOME_CONVERT_STEP, 0, m_link->Serial());
    return;
  }
  // The result is written to the Documents convert folder, as the source's display name plus the
  // conversion's suffix.
  m_strOutputPath = folder + base + GetConversionSuffix(m_nConvertKind);
  m_progress.SetPos(72.0f);
  auto* task = new DownloadTask{m_link, ConversionDownloadUrl(m_strJobKey), m_strOutputPath};
  m_pDownloadThread = AfxBeginThread(&ConvertDownloadThread, task);
  if (m_pDownloadThread == nullptr) {
    delete task;
    PostMessage(WM_HOME_CONVERT_STEP, 0, m_link->Serial());
  }
}

// This handles the end of one file's download, or a skipped file, and starts the next file or
// closes the run.
LRESULT CHomePageWnd::OnConvertStep(WPARAM wParam, LPARAM lParam) {
  if (!m_link || lParam != m_link->Serial() || m_nConvertKind < 0) return 0;
  m_pDownloadThread = nullptr;
  if (m_progress.IsCancelled()) return OnConvertCancel(0, 0);
  if (wParam == 1) {
    m_progress.SetPos(100.0f);
  } else {
    // This file's result did not arrive: it is named nowhere, and the run goes on with the next.
    m_strOutputPath.Empty();
    MessageBox(kConvertFailed, nullptr, MB_OK);
  }
  ++m_nCurrentFile;
  if (m_nCurrentFile < m_jobFiles.GetSize()) {
    StartUpload();
    return 0;
  }
  // Only the last file's result path is named in the closing question; if that file failed, no
  // question is asked.
  CString output = m_strOutputPath;
  EndConversion();
  m_nCurrentFile = 0;
  if (output.IsEmpty()) return 0;
  CString question = GetLangString("Quandor", IDS_CONVERTING_FINISHED) + L"\r\n\r\n" + output;
  if (MessageBox(question, nullptr, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) ShowFileInExplorer(output);
  return 0;
}

LRESULT CHomePageWnd::OnWorkerProgress(WPARAM wParam, LPARAM lParam) {
  if (!m_link || lParam != m_link->Serial() || m_nConvertKind < 0) return 0;
  // A report from another phase is dropped, so a late upload report cannot move the bar once
  // waiting has begun.
  if (ProgressPhase(wParam) == m_progress.m_nPhase) m_progress.SetPos(ProgressPercent(wParam));
  return 0;
}

// The order matters here: polling stops, the link is cancelled so workers post nothing more, and
// the progress window closes before the modal message appears.
void CHomePageWnd::FailConversion() {
  StopPolling();
  if (m_link) m_link->Cancel();
  m_strOutputPath.Empty();
  EndConversion();
  MessageBox(kConvertFailed, nullptr, MB_OK);
}

LRESULT CHomePageWnd::OnConvertCancel(WPARAM, LPARAM) {
  // Also the progress window of creating, combining or splitting tells its owner: only a
  // conversion run listens.
  if (m_nConvertKind < 0) return 0;
  StopPolling();
  // A worker still inside a network call finishes on its own and posts nothing more.
  if (m_link) m_link->Cancel();
  m_pUploadThread = nullptr;
  m_pDownloadThread = nullptr;
  // The run is marked ended first, so that messages still queued for it are ignored.
  m_nConvertKind = -1;
  m_nCurrentFile = 0;
  // The job list is cleared only on cancel; after normal completion it stays until the next
  // ChooseJobFiles.
  ClearJobFiles();
  EndConversion();
  return 0;
}

void CHomePageWnd::EndConversion() {
  StopPolling();
  if (m_link) m_link->Cancel();
  if (m_pProgress != nullptr) {
    // The window may be in the middle of telling us of its cancel button: it is closed now and
    // deleted once that call has returned.
    CProgressWnd* progress = m_pProgress;
    m_pProgress = nullptr;
    m_progress.m_pProgress = nullptr;
    progress->DestroyWindow();
    PostMessage(WM_HOME_RELEASE_PROGRESS, 0, reinterpret_cast<LPARAM>(progress));
  }
  // Setting this back to -1 lets a new conversion or compression start.
  m_nConvertKind = -1;
}

LRESULT CHomePageWnd::OnReleaseProgress(WPARAM, LPARAM lParam) {
  // The lParam is the window pointer that EndConversion posted; by the time it arrives, the cancel
  // call that may have been under way has returned.
  delete reinterpret_cast<CProgressWnd*>(lParam);
  return 0;
}
