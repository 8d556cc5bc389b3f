/*
 * Runs a print job's worker thread behind a small modal dialog and shows its progress. The
 * constructor registers the dialog as the job's Progress. OnInitDialog starts the worker, which
 * reports through four callbacks that only post messages; the handlers then run on the dialog's
 * thread and set the bar and the text. Cancel only raises the job's flag, so the dialog ends when
 * the finished message arrives or when no worker could be started. The destructor waits for the
 * worker and then unhooks itself from the job.
 */
#include "print/PrintProgressDlg.h"

#include <commctrl.h>

#include "classlib/CDataExchange.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CPrintProgressDlg, CDialogEx)
  ON_MESSAGE(WM_PRINT_PAGE_DONE, &CPrintProgressDlg::OnPageDone)
  ON_MESSAGE(WM_PRINT_FINISHED, &CPrintProgressDlg::OnPrintFinished)
  ON_MESSAGE(WM_PRINT_BAND_DONE, &CPrintProgressDlg::OnBandDone)
  ON_MESSAGE(WM_PRINT_STATUS, &CPrintProgressDlg::OnPrintStatus)
END_MESSAGE_MAP()

CPrintProgressDlg::CPrintProgressDlg(CPrintJob* job, CWnd* parent)
    : CDialogEx(IDD_PRINT_PROGRESS, parent), m_pJob(job) {
  if (job != nullptr) job->Progress = this;
}

// The wait is needed because the thread object is not auto-deleted (set in OnInitDialog), so the
// dialog must delete it itself.
CPrintProgressDlg::~CPrintProgressDlg() {
  // The worker may still be on its way out of the job (its last report posted): the job outlives
  // it.
  if (m_pThread != nullptr) {
    ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
  }
  // The job's back pointer is cleared only if it still names this dialog, which leaves another
  // progress sink that was set later in place.
  if (m_pJob != nullptr && m_pJob->Progress == this) m_pJob->Progress = nullptr;
}

void CPrintProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PRINT_PROGRESS_TEXT, m_text);
  DDX_Control(pDX, IDC_PRINT_PROGRESS_BAR, m_progress);
}

BOOL CPrintProgressDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // The thread is created suspended so that m_bAutoDelete is set to FALSE before it can run, and
  // so before it can end and delete itself.
  m_pThread = AfxBeginThread(&CPrintJob::PrintThreadProc, m_pJob, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (m_pThread != nullptr) {
    m_pThread->m_bAutoDelete = FALSE;
    m_pThread->ResumeThread();
  } else {
    // Without a worker nothing would ever end the dialog.
    EndDialog(2);
  }
  return TRUE;
}

// The base OnCancel is not called, so the dialog stays open until the worker posts
// WM_PRINT_FINISHED.
void CPrintProgressDlg::OnCancel() {
  if (m_pJob != nullptr) m_pJob->Cancel = 1;
}

void CPrintProgressDlg::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reports that arrive before the window exists, or after it is destroyed, are dropped.
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CPrintProgressDlg::OnPageProgress(int done, int total) {
  Post(WM_PRINT_PAGE_DONE, static_cast<WPARAM>(done), static_cast<LPARAM>(total));
}

void CPrintProgressDlg::OnFlattenProgress(int band, int bands) {
  Post(WM_PRINT_BAND_DONE, static_cast<WPARAM>(band), static_cast<LPARAM>(bands));
}

void CPrintProgressDlg::OnFinished() { Post(WM_PRINT_FINISHED, 0, 0); }

void CPrintProgressDlg::OnStatus(int kind, int value) {
  Post(WM_PRINT_STATUS, static_cast<WPARAM>(kind), static_cast<LPARAM>(value));
}

LRESULT CPrintProgressDlg::OnPageDone(WPARAM wParam, LPARAM lParam) {
  int done = static_cast<int>(wParam), total = static_cast<int>(lParam);
  // The bar's range is 16-bit; the text stays exact.
  m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(total)));
  // Here done is a zero-based sheet index, so done 0 of total 4 shows position 1 and 25 percent.
  m_progress.SetPos(done + 1);
  int percent = total > 0 ? static_cast<int>(static_cast<float>(done + 1) / total * 100) : 0;
  CString text;
  text.Format(GetPrintText(IDS_PRINT_PROGRESS), done + 1, total, percent);
  text += L"%";
  m_text.SetWindowText(text);
  return 0;
}

LRESULT CPrintProgressDlg::OnBandDone(WPARAM wParam, LPARAM lParam) {
  int band = static_cast<int>(wParam), bands = static_cast<int>(lParam);
  m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(bands)));
  m_progress.SetPos(band);
  // For example, band 3 of 4 gives 75 percent. A count of zero gives 0 instead of dividing by
  // zero.
  int percent = bands > 0 ? static_cast<int>(static_cast<float>(band) / bands * 100) : 0;
  CString text;
  text.Format(L"Flattening : %d", percent);
  text += L"%";
  m_text.SetWindowText(text);
  return 0;
}

LRESULT CPrintProgressDlg::OnPrintFinished(WPARAM, LPARAM) {
  EndDialog(2);
  return 0;
}

LRESULT CPrintProgressDlg::OnPrintStatus(WPARAM kind, LPARAM) {
  // Only page-failure reports are kept. Their count is what GetFailedPageCount returns.
  if (static_cast<int>(kind) == kPrintStatusPageFailed) ++m_failedPages;
  return 0;
}
