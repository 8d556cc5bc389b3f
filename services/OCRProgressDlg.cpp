/*
 * Dialog that converts a document through a web service in three phases. A worker thread uploads
 * the file, a timer on the dialog's thread polls for the job's result, and a second worker
 * downloads the result next to the source. The dialog and its workers share a CConversionLink,
 * which carries the run's serial, the cancel flag, and the upload result under a lock. Each posted
 * notice carries that serial, and each handler drops notices from another run or arriving after a
 * cancel. Fail and a successful download both end in WM_OCR_DONE, and an empty output path there
 * means the run failed.
 */
#include "services/OCRProgressDlg.h"

#include <memory>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDC.h"
#include "classlib/CWinThread.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "resources/resource.h"
#include "services/HttpClient.h"
#include "services/ShellLaunch.h"
#include "services/WebSettings.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

namespace {

// The only timer id this dialog sets; OnTimer passes any other id to the base class.
const UINT_PTR kPollTimer = 1;

// What a worker gets: the link it shares with the dialog and its own copies of the inputs.
struct UploadTask {
  // Shared ownership keeps the link alive for a worker that is still running after the dialog is
  // gone.
  std::shared_ptr<CConversionLink> link;
  CString url, path;
  CWebFieldList names, values;
};

struct DownloadTask {
  std::shared_ptr<CConversionLink> link;
  CString url, path;
};

}  // namespace

// The base class gets the raw pointer from the parameter before that pointer is moved into m_link,
// and m_link keeps the link alive for as long as this callback exists.
COCRProgressCallback::COCRProgressCallback(std::shared_ptr<CConversionLink> link)
    : CConversionProgress(link.get()), m_link(std::move(link)) {}

COCRProgressCallback::~COCRProgressCallback() = default;

IMPLEMENT_DYNAMIC(CQndEdt_OCRProgressDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CQndEdt_OCRProgressDlg, CDialogEx)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_OCR_OPEN_FOLDER, &CQndEdt_OCRProgressDlg::OnOpenFolder)
  ON_BN_CLICKED(IDC_OCR_PATH, &CQndEdt_OCRProgressDlg::OnPathClicked)
  ON_MESSAGE(WM_OCR_DONE, &CQndEdt_OCRProgressDlg::OnConversionDone)
  ON_MESSAGE(WM_OCR_PROGRESS, &CQndEdt_OCRProgressDlg::OnWorkerProgress)
  ON_MESSAGE(WM_OCR_STATUS, &CQndEdt_OCRProgressDlg::OnWorkerStatus)
  ON_MESSAGE(WM_OCR_PATH, &CQndEdt_OCRProgressDlg::OnWorkerPath)
  ON_MESSAGE(WM_OCR_UPLOADED, &CQndEdt_OCRProgressDlg::OnUploaded)
  ON_MESSAGE(WM_OCR_DOWNLOADED, &CQndEdt_OCRProgressDlg::OnDownloaded)
  ON_MESSAGE(WM_OCR_REFUSED, &CQndEdt_OCRProgressDlg::OnAddressRefused)
END_MESSAGE_MAP()

CQndEdt_OCRProgressDlg::CQndEdt_OCRProgressDlg(CWnd* pParent) : CDialogEx(IDD_OCR_PROGRESS, pParent) {}

CQndEdt_OCRProgressDlg::~CQndEdt_OCRProgressDlg() {
  // A worker still inside a network call keeps the link; it posts nothing once cancelled.
  if (m_link) m_link->Cancel();
}

BOOL CQndEdt_OCRProgressDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_OCR_PROGRESS);
  if (m_nKind >= 1 && m_nKind < kConversionKinds) {
    // For example, kind 2 reads the string IDS_CONVERT_TITLE_FIRST + 1. Kind 0 and kinds out of
    // range keep the resource's title.
    CString title = GetLangString("Quandor", IDS_CONVERT_TITLE_FIRST + m_nKind - 1);
    if (!title.IsEmpty()) SetWindowText(title);
  }
  m_pathDisplay.SubclassDlgItem(IDC_OCR_PATH, this);
  m_progress.SubclassDlgItem(IDC_OCR_PROGRESS, this);
  GetDlgItem(IDC_OCR_OPEN_FOLDER)->EnableWindow(FALSE);
  GetDlgItem(IDC_OCR_FOLDER_PICTURE)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_OCR_SUCCESS_PICTURE)->ShowWindow(SW_HIDE);
  m_progress.SetRange32(0, 100);

  // A fresh link for each run; progress from its workers arrives as WM_OCR_PROGRESS.
  m_link = std::make_shared<CConversionLink>(m_hWnd, WM_OCR_PROGRESS);
  // The document (and its password) never go to an address that is not https.
  if (!IsSecureWebAddress(WebServiceBase())) {
    // The refusal is posted, not shown here, so OnAddressRefused handles it with this run's serial
    // once the message loop is running.
    PostToThisRun(WM_OCR_REFUSED);
    return TRUE;
  }
  auto* task = new UploadTask;
  task->link = m_link;
  task->url = ConversionUploadUrl(m_nKind);
  task->path = m_strInputPath;
  task->names.Add(L"identifier");
  task->values.Add(GetMacAddress());
  if (m_nKind == kConversionOcr) {
    task->names.Add(L"languages");
    task->values.Add(m_strLanguages);
  }
  // The open password the user gave for this document, and nothing when there is none.
  if (!m_strPassword.IsEmpty()) {
    task->names.Add(L"password");
    task->values.Add(m_strPassword);
  }
  // Once the thread has started, the worker owns the task; it is deleted here only when no thread
  // could be started.
  if (AfxBeginThread(&CQndEdt_OCRProgressDlg::UploadForConversion, task) == nullptr) delete task;
  return TRUE;
}

// ---- upload --------------------------------------------------------------------------------------------

UINT CQndEdt_OCRProgressDlg::UploadForConversion(LPVOID pParam) {
  // The unique_ptr frees the task on every return path.
  std::unique_ptr<UploadTask> task(static_cast<UploadTask*>(pParam));
  CConversionLink& link = *task->link;
  // An empty input path ends the worker without posting anything.
  if (task->path.IsEmpty()) return 0;
  // wParam 0 tells OnWorkerPath to show the input path.
  link.Post(WM_OCR_PATH, 0);
  if (link.IsCancelled()) return 0;
  link.Post(WM_OCR_STATUS, IDS_OCR_ANALYZING);
  // Phase 0 marks progress reports as belonging to the upload; OnWorkerProgress ignores reports
  // from any other phase.
  link.m_nPhase = 0;
  COCRProgressCallback progress(task->link);
  CStringA body;
  int result = HttpUploadFile(task->url, task->path, task->names, task->values, body, &progress);
  {
    // OnUploaded reads both fields under the same lock.
    std::lock_guard<std::mutex> hold(link.m_lock);
    link.m_nResult = result;
    link.m_body = body;
  }
  link.Post(WM_OCR_UPLOADED);
  return 0;
}

LRESULT CQndEdt_OCRProgressDlg::OnAddressRefused(WPARAM, LPARAM serial) {
  if (m_bCancelled || !FromThisRun(serial)) return 0;
  MessageBox(InsecureAddressText(WebServiceBase()));
  // Code 0 shows no second box, because the refusal has already been shown.
  Fail(0);
  return 0;
}

LRESULT CQndEdt_OCRProgressDlg::OnUploaded(WPARAM, LPARAM serial) {
  if (m_bCancelled || !FromThisRun(serial)) return 0;
  CUploadAnswer answer;
  {
    std::lock_guard<std::mutex> hold(m_link->m_lock);
    answer = ReadUploadAnswer(m_link->m_nResult, m_link->m_body);
  }
  switch (answer.outcome) {
    case CUploadAnswer::kAccepted:
      m_nPhase = 1;
      m_link->m_nPhase = 1;
      m_strJobKey = answer.jobKey;
      SetDlgItemText(IDC_OCR_STATUS, GetLangString("Quandor", IDS_OCR_CONVERTING));
      // The timer belongs to this window's thread: set from the upload worker it would never fire.
      m_dwWaitStart = ::GetTickCount();
      m_bPolling = SetTimer(kPollTimer, static_cast<UINT>(ConversionPollInterval())) != 0;
      break;
    case CUploadAnswer::kRefused:
      MessageBox(answer.message);
      Fail(0);
      break;
    case CUploadAnswer::kDenied:
      Fail(answer.status);
      // Fail has already posted WM_OCR_DONE, but EndDialog closes the dialog right away.
      m_bSucceeded = 0;
      EndDialog(IDCANCEL);
      break;
    default:
      Fail(kUploadFailed);
      break;
  }
  return 0;
}

// ---- polling -------------------------------------------------------------------------------------------

void CQndEdt_OCRProgressDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kPollTimer) return CDialogEx::OnTimer(nIDEvent);
  PollConversionResult();
}

void CQndEdt_OCRProgressDlg::StopPolling() {
  // Calling this more than once is harmless, since the timer is killed only while polling is
  // marked active.
  if (m_bPolling) KillTimer(kPollTimer);
  m_bPolling = false;
}

void CQndEdt_OCRProgressDlg::PollConversionResult() {
  if (!m_bPolling) return;
  if (m_bCancelled) return StopPolling();
  // Unsigned subtraction survives GetTickCount's wrap: with a start of 0xFFFFFF00 and a current
  // value of 0x100, the elapsed time is 0x200.
  if (::GetTickCount() - m_dwWaitStart > static_cast<DWORD>(ConversionWaitLimit())) {
    StopPolling();
    return Fail(kTooLong);
  }
  // No second poll while this one waits for its answer (a message box or a slow reply).
  KillTimer(kPollTimer);
  COCRProgressCallback progress(m_link);
  CStringA body;
  int result = HttpGetJson(ConversionPollUrl(m_strJobKey), CString(), body, &progress);
  // A cancel or stop that came in during the request ends this poll without rearming the timer.
  if (m_bCancelled || !m_bPolling) return;
  CPollAnswer answer = ReadPollAnswer(result, body, m_strJobKey);
  switch (answer.outcome) {
    case CPollAnswer::kFinished:
      StopPolling();
      m_nPhase = 2;
      m_link->m_nPhase = 2;
      // From here on, m_strJobKey holds the key for the download, not the upload.
      m_strJobKey = answer.downloadKey;
      m_strResultName = answer.fileName;
      StartDownload();
      return;
    case CPollAnswer::kStopped:
      StopPolling();
      return Fail(kJobStopped);
    case CPollAnswer::kFailed:
      StopPolling();
      MessageBox(GetLangString("Quandor", IDS_CONVERT_FAILED));
      EndDialog(IDOK);
      return;
    default:
      // Still converting, or an answer that did not arrive or could not be read: ask again.
      SetTimer(kPollTimer, static_cast<UINT>(ConversionPollInterval()));
      return;
  }
}

// ---- download ------------------------------------------------------------------------------------------

void CQndEdt_OCRProgressDlg::StartDownload() {
  SetDlgItemText(IDC_OCR_STATUS, GetLangString("Quandor", IDS_OCR_SAVING));
  // Beside the source: its folder and name, the kind's suffix in place of its extension (after the
  // whole name when it has none).
  m_strOutputPath.Empty();
  int slash = m_strInputPath.ReverseFind(L'\\');
  // The source needs a folder part: no backslash, or one only at index 0, fails the download.
  if (slash <= 0) return Fail(kDownloadFailed);
  int dot = m_strInputPath.ReverseFind(L'.');
  // For example, "C:\scans\report.pdf" gives the stem "C:\scans\report". In "C:\a.b\file" the dot
  // comes before the last backslash, so the whole path is the stem.
  CString stem = dot > slash ? m_strInputPath.Left(dot) : m_strInputPath;
  m_strOutputPath = stem + MakeConversionOutputName(m_nKind);
  m_pathDisplay.SetWindowText(m_strOutputPath);
  m_progress.SetPos(72);
  // The worker owns the task once its thread has started.
  auto* task = new DownloadTask{m_link, ConversionDownloadUrl(m_strJobKey), m_strOutputPath};
  if (AfxBeginThread(&CQndEdt_OCRProgressDlg::DownloadConversionResult, task) == nullptr) {
    delete task;
    Fail(kDownloadFailed);
  }
}

UINT CQndEdt_OCRProgressDlg::DownloadConversionResult(LPVOID pParam) {
  std::unique_ptr<DownloadTask> task(static_cast<DownloadTask*>(pParam));
  CConversionLink& link = *task->link;
  if (link.IsCancelled()) return 0;
  COCRProgressCallback progress(task->link);
  int result = HttpDownloadFile(task->url, task->path, CString(), &progress);
  // The download result goes in wParam; OnDownloaded accepts only 1 as success.
  link.Post(WM_OCR_DOWNLOADED, static_cast<WPARAM>(result));
  return 0;
}

LRESULT CQndEdt_OCRProgressDlg::OnDownloaded(WPARAM wParam, LPARAM serial) {
  if (m_bCancelled || !FromThisRun(serial)) return 0;
  if (wParam != 1) {
    Fail(kDownloadFailed);
    return 0;
  }
  m_progress.SetPos(100);
  // Setting m_bSucceeded makes OnPaint draw the success picture.
  m_bSucceeded = 1;
  PostToThisRun(WM_OCR_DONE);
  return 0;
}

void CQndEdt_OCRProgressDlg::Fail(int code) {
  if (code != 0) {
    CString text;
    text.Format(GetLangString("Quandor", IDS_OCR_FAILED), code);
    MessageBox(text);
  }
  // Clearing the output path makes the done handler disable the open-folder button and skip
  // opening a result.
  m_strOutputPath.Empty();
  m_bSucceeded = 0;
  PostToThisRun(WM_OCR_DONE);
}

// With no link, nothing matches, because PostToThisRun then sends serial 0.
bool CQndEdt_OCRProgressDlg::FromThisRun(LPARAM serial) const { return m_link && serial == m_link->Serial(); }

void CQndEdt_OCRProgressDlg::PostToThisRun(UINT message, WPARAM wParam) {
  PostMessage(message, wParam, m_link ? m_link->Serial() : 0);
}

// ---- worker notices --------------------------------------------------------------------------------------

LRESULT CQndEdt_OCRProgressDlg::OnWorkerProgress(WPARAM wParam, LPARAM serial) {
  if (m_bCancelled || !FromThisRun(serial) || ProgressPhase(wParam) != m_nPhase) return 0;
  // Rounds to the nearest percent: 41.6 becomes 42.
  SetPhasePos(static_cast<int>(ProgressPercent(wParam) + 0.5f));
  return 0;
}

void CQndEdt_OCRProgressDlg::SetPhasePos(int percent) {
  int position = PhaseBarPosition(m_nPhase, percent);
  // A negative position from PhaseBarPosition leaves the bar where it is.
  if (position >= 0 && m_progress.m_hWnd != nullptr) m_progress.SetPos(position);
}

LRESULT CQndEdt_OCRProgressDlg::OnWorkerStatus(WPARAM wParam, LPARAM serial) {
  if (!FromThisRun(serial)) return 0;
  // This notice is not dropped after a cancel; the analyzing text also resets the phase to upload.
  if (wParam == IDS_OCR_ANALYZING) m_nPhase = 0;
  SetDlgItemText(IDC_OCR_STATUS, GetLangString("Quandor", static_cast<UINT>(wParam)));
  return 0;
}

LRESULT CQndEdt_OCRProgressDlg::OnWorkerPath(WPARAM wParam, LPARAM serial) {
  if (!FromThisRun(serial)) return 0;
  // wParam 0 selects the input path; any other value selects the output path.
  m_pathDisplay.SetWindowText(wParam == 0 ? m_strInputPath : m_strOutputPath);
  return 0;
}

// ---- completion, buttons and painting --------------------------------------------------------------------

LRESULT CQndEdt_OCRProgressDlg::OnConversionDone(WPARAM, LPARAM serial) {
  if (m_bCancelled || !FromThisRun(serial)) return 0;
  m_pathDisplay.SetWindowText(m_strOutputPath);
  GetDlgItem(IDC_OCR_OPEN_FOLDER)->EnableWindow(!m_strOutputPath.IsEmpty());
  GetDlgItem(IDC_OCR_STATUS)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_OCR_FOLDER_PICTURE)->ShowWindow(SW_HIDE);
  m_progress.ShowWindow(SW_HIDE);
  Invalidate();
  // An OCR result opens in the application and the dialog closes. Other kinds stay open, showing
  // the path and the open-folder button.
  if (!m_strOutputPath.IsEmpty() && m_nKind == kConversionOcr) {
    if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->OpenDocumentFile(m_strOutputPath);
    EndDialog(IDOK);
  }
  return 0;
}

void CQndEdt_OCRProgressDlg::ShowInExplorer() {
  if (!m_strOutputPath.IsEmpty()) ShowFileInExplorer(m_strOutputPath);
}

void CQndEdt_OCRProgressDlg::OnOpenFolder() {
  ShowInExplorer();
  EndDialog(IDOK);
}

void CQndEdt_OCRProgressDlg::OnPathClicked() { ShowInExplorer(); }

void CQndEdt_OCRProgressDlg::OnCancel() {
  StopPolling();
  m_bCancelled = 1;
  if (m_link) m_link->Cancel();
  // Success is set only once the result is in place: closing the dialog after that keeps it.
  CDialogEx::OnCancel();
}

void CQndEdt_OCRProgressDlg::OnDestroy() {
  StopPolling();
  m_bCancelled = 1;
  if (m_link) m_link->Cancel();
  CDialogEx::OnDestroy();
}

// The background is painted only in OnPaint, which fills the whole client area off-screen.
BOOL CQndEdt_OCRProgressDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_OCRProgressDlg::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Drawing goes to an off-screen bitmap first, then onto the window in one copy.
  CMemoryDC memory(paint.m_hDC, client.Width(), client.Height());
  ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  // The picture controls are never shown; their rectangles, in client coordinates, only mark where
  // the images go.
  auto placeOf = [this](int id) {
    CRect rc;
    GetDlgItem(id)->GetWindowRect(&rc);
    ScreenToClient(&rc);
    return rc;
  };
  DrawImageFitted(skins + L"CompressPDF\\cmps_folder.png", placeOf(IDC_OCR_FOLDER_PICTURE), memory, false);
  if (m_bSucceeded) {
    DrawImageFitted(skins + L"CompressPDF\\successIcon.png", placeOf(IDC_OCR_SUCCESS_PICTURE), memory, false);
  }
  memory.CopyTo(paint.m_hDC);
}

HBRUSH CQndEdt_OCRProgressDlg::OnCtlColor(CDC*, CWnd*, UINT) {
  // Every control gets the same white as the painted background; a stock brush never needs
  // deleting.
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}
